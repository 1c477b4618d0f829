# Writes the symbols control file of a library package (run at build time,
# by the zor_deb_symbols target; see ZorUtilitiesPackaging.cmake):
#
#   cmake -DNM=<nm> -DLIBRARY=<file> -DSONAME=<soname> -DPACKAGE=<dependency>
#         -DVERSION=<minimal version> -DBUILD_DEPENDS=<-dev package>
#         [-DBASELINE=<demangled symbol list>] -DOUTPUT=<file> -P MakeSymbols.cmake
#
# The names are the mangled ones, as dpkg-gensymbols writes them; the
# baseline, in demangled form, must all be exported.
foreach(Form Mangled Demangled)
  set(Option "")
  if(Form STREQUAL "Demangled")
    set(Option -C)
  endif()
  execute_process(COMMAND ${NM} -D --defined-only ${Option} ${LIBRARY}
                  OUTPUT_VARIABLE Text COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "\n$" "" Text "${Text}")
  string(REPLACE ";" "\\;" Text "${Text}")
  string(REPLACE "\n" ";" ${Form} "${Text}")
  list(TRANSFORM ${Form} REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "")
endforeach()

set(Listed "")
if(BASELINE)
  file(STRINGS ${BASELINE} Listed)
endif()
set(Lines "")
list(LENGTH Mangled Count)
math(EXPR Last "${Count} - 1")
foreach(Index RANGE ${Last})
  list(GET Mangled ${Index} Name)
  list(GET Demangled ${Index} Readable)
  list(REMOVE_ITEM Listed "${Readable}")
  list(APPEND Lines " ${Name}@Base ${VERSION}")
endforeach()
if(Listed)
  message(FATAL_ERROR "${LIBRARY} does not export: ${Listed}")
endif()
list(SORT Lines)
list(JOIN Lines "\n" Lines)
file(WRITE ${OUTPUT}.new "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${BUILD_DEPENDS}\n${Lines}\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
