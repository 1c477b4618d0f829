#===- InstallConsumer.cmake - The installed package, as a client sees it --===#
#
# Run by ctest as `cmake -DPARAMS=<file> -P InstallConsumer.cmake`; PARAMS is
# written by tests/support/ZorScratchTests.cmake.
#
# Installs the build twice, as users type it: into a relative prefix, and
# into an absolute one under DESTDIR; both trees must be the same. Checks
# that the prefix holds what a client needs and nothing else, and builds and
# runs a pkg-config client against it, and against the tree under DESTDIR as
# a moved one (pkg-config --define-prefix). The CMake clients of the prefix are
# scratch projects of their own (tests/CMakeLists.txt).
#
#===----------------------------------------------------------------------===#
cmake_minimum_required(VERSION 3.25)
include(${PARAMS})
include(${CMAKE_CURRENT_LIST_DIR}/../support/ZorTestStep.cmake)

set(Work ${WORK_ROOT}/Interface.InstallConsumer)
set(Prefix ${Work}/prefix)
set(Staged ${Work}/staged)
set(Problems "")

function(problem Text)
  message(STATUS "error: ${Text}")
  set(Problems "${Problems}x" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${Work})
file(MAKE_DIRECTORY ${Work})
step("install into the relative prefix prefix"
     COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix prefix --config ${CONFIG}
     WORKING_DIRECTORY ${Work})
step("install into /zor under DESTDIR"
     COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${Staged}
             ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /zor --config ${CONFIG})

#--- Both installs alike -------------------------------------------------------
# The same files with the same contents, but for GDB's auto-load tree, whose
# place and hook's path back to the printers follow the absolute prefix, and
# the pkg-config file, which names the prefix itself.
tree(${Prefix} Installed)
tree(${Staged}/zor StagedFiles)
string(REPLACE "auto-load${Prefix}/" "auto-load<prefix>/" Relative "${Installed}")
string(REPLACE "auto-load/zor/" "auto-load<prefix>/" StagedNames "${StagedFiles}")
if(NOT Relative STREQUAL StagedNames)
  message(FATAL_ERROR "the two installs differ:\n  ${Relative}\n  ${StagedNames}")
endif()
foreach(File StagedFile IN ZIP_LISTS Installed StagedFiles)
  if(File MATCHES "^share/gdb/auto-load/")
    continue()
  elseif(File MATCHES "\\.pc$")
    file(STRINGS ${Prefix}/${File} A REGEX "^prefix=")
    file(STRINGS ${Staged}/zor/${StagedFile} B REGEX "^prefix=")
    if(NOT A STREQUAL "prefix=${Prefix}" OR NOT B STREQUAL "prefix=/zor")
      problem("${File} names the prefixes ${A} and ${B}")
    endif()
    file(READ ${Prefix}/${File} A)
    file(READ ${Staged}/zor/${StagedFile} B)
    string(REPLACE "${Prefix}" "<prefix>" A "${A}")
    string(REPLACE "/zor" "<prefix>" B "${B}")
  elseif(IS_SYMLINK ${Prefix}/${File})
    file(READ_SYMLINK ${Prefix}/${File} A)
    file(READ_SYMLINK ${Staged}/zor/${StagedFile} B)
  else()
    file(SHA256 ${Prefix}/${File} A)
    file(SHA256 ${Staged}/zor/${StagedFile} B)
  endif()
  if(NOT A STREQUAL B)
    problem("${File} differs between the two installs")
  endif()
endforeach()

#--- What the prefix holds ----------------------------------------------------
set(Required "")
foreach(Header IN LISTS PUBLIC_HEADERS)
  list(APPEND Required include/ZorUtilities/${Header})
endforeach()
list(APPEND Required include/SYSKERN/SYSKERN.h
     ${LIBDIR}/cmake/ZorUtilities/ZorUtilitiesConfig.cmake
     ${LIBDIR}/cmake/ZorUtilities/ZorUtilitiesConfigVersion.cmake
     ${LIBDIR}/cmake/ZorUtilities/ZorUtilitiesTargets.cmake
     ${LIBDIR}/pkgconfig/ZorUtilities.pc)
foreach(Library ZorUtilities SYSKERN)
  list(APPEND Required ${LIBDIR}/lib${Library}.so ${LIBDIR}/lib${Library}.so.${SOVERSION}
       ${LIBDIR}/lib${Library}.so.${VERSION})
endforeach()
foreach(File IN LISTS Required)
  if(NOT File IN_LIST Installed)
    problem("not installed: ${File}")
  endif()
endforeach()
foreach(File IN LISTS Installed)
  if(File IN_LIST Required
     OR File MATCHES "^${LIBDIR}/cmake/ZorUtilities/ZorUtilitiesTargets-[A-Za-z]*\\.cmake$"
     OR File MATCHES "-gdb\\.py$"
     OR File MATCHES "^share/")
    continue()
  endif()
  problem("installed but not needed by a client: ${File}")
endforeach()

# The internal headers stay in the source tree.
file(GLOB InternalHeaders RELATIVE ${SOURCE_DIR}/ZorUtilities.m/src ${SOURCE_DIR}/ZorUtilities.m/src/*.h)
foreach(File IN LISTS Installed)
  get_filename_component(Name ${File} NAME)
  if(Name IN_LIST InternalHeaders)
    problem("internal header installed: ${File}")
  endif()
endforeach()

# The libraries and their links; no run path into the build.
foreach(Library ZorUtilities SYSKERN)
  zor_check_shared_library(${Prefix}/${LIBDIR} ${Library} ${VERSION} ${SOVERSION} NAMELINK)
  execute_process(COMMAND ${READELF} -dW ${Prefix}/${LIBDIR}/lib${Library}.so.${VERSION}
                  OUTPUT_VARIABLE Dynamic)
  if(Dynamic MATCHES "R(UN)?PATH\\)[^\n]*\\[([^]\n]*)\\]")
    set(RunPath "${CMAKE_MATCH_2}")
    string(FIND "${RunPath}" "${SOURCE_DIR}" InSource)
    string(FIND "${RunPath}" "${BUILD_DIR}" InBuild)
    if(NOT InSource EQUAL -1 OR NOT InBuild EQUAL -1)
      problem("lib${Library}.so.${VERSION} keeps a run path into the build: ${RunPath}")
    endif()
  endif()
endforeach()

# Installed text files must not refer to the source or build tree.
foreach(File IN LISTS Installed)
  if(File MATCHES "\\.(h|cmake|pc|py)$")
    file(READ ${Prefix}/${File} Text)
    string(REPLACE "${Prefix}" "" Text "${Text}")
    foreach(Tree IN ITEMS ${SOURCE_DIR} ${BUILD_DIR})
      string(FIND "${Text}" "${Tree}" Found)
      if(NOT Found EQUAL -1)
        problem("${File} refers to ${Tree}")
      endif()
    endforeach()
  endif()
endforeach()

if(Problems)
  message(FATAL_ERROR "the installed tree is not what a client needs")
endif()

#--- A pkg-config client --------------------------------------------------------
zor_pkg_config_client(${Prefix}/${LIBDIR}/pkgconfig ${Prefix}/${LIBDIR} ${Work}/pkg-config-client
                      INSIDE ${Prefix})
# The tree under DESTDIR, whose .pc file names /zor, is a moved tree.
zor_pkg_config_client(${Staged}/zor/${LIBDIR}/pkgconfig ${Staged}/zor/${LIBDIR} ${Work}/moved-client
                      INSIDE ${Staged}/zor DEFINE_PREFIX)
message(STATUS "the installed package serves a pkg-config client, in place and moved")
