# cmake -DNM=<nm> -DLIBRARY=<plain library> -P CheckPlainNames.cmake
# Fails when the plain rebuild of the library exports a name of the library
# that PlainLibraryNames.h did not rename: in one process with the real
# library, one of the two would then bind the other's symbol.
execute_process(COMMAND ${NM} -DC --defined-only ${LIBRARY}
                OUTPUT_VARIABLE Symbols RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" " " Symbols " ${Symbols}")
string(REGEX MATCHALL "[^A-Za-z_](Zor[A-Za-z]+|NORVALE_[A-Za-z0-9_]+)" Found "${Symbols}")
set(Unrenamed "")
foreach(Match IN LISTS Found)
  string(SUBSTRING "${Match}" 1 -1 Name)
  # The model classes the tag tables point at belong to no library.
  if(NOT Name MATCHES "^(ZorVertex|ZorFace)$")
    list(APPEND Unrenamed ${Name})
  endif()
endforeach()
list(REMOVE_DUPLICATES Unrenamed)
if(Unrenamed)
  message(FATAL_ERROR "not renamed in PlainLibraryNames.h: ${Unrenamed}")
endif()
