#===- EmbeddingTest.cmake - The library as embedders and packagers see it -===#
#
# Run by ctest as `cmake -DPARAMS=<file> -DCASE=<name> -P EmbeddingTest.cmake`;
# PARAMS is written by CMakeLists.txt here. Each case works in a directory of
# its own under WORK_ROOT and starts from scratch.
#
#===----------------------------------------------------------------------===#
cmake_minimum_required(VERSION 3.25)
include(${PARAMS})

set(Work ${WORK_ROOT}/${CASE})
file(REMOVE_RECURSE ${Work})
file(MAKE_DIRECTORY ${Work})

include(${CMAKE_CURRENT_LIST_DIR}/../support/ZorTestStep.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/gdb/CheckPrinted.cmake)

# Coverage counts of these scratch builds would add to the library's own
# under the build tree: the coverage flags are left out.
foreach(Flags CXX_FLAGS EXE_LINKER_FLAGS SHARED_LINKER_FLAGS)
  string(REGEX REPLACE "(^| )(--coverage|-fprofile-[a-z-]+(=[^ ]*)?)" "" ${Flags} "${${Flags}}")
endforeach()

# The compiler and flags of the build under test (sanitizer runtimes
# included); never a package registry entry.
set(Common
  -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
  "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DZOR_EXPECTED_VERSION=${VERSION})
if(MAKE_PROGRAM)
  list(APPEND Common -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
# Trees of the library itself: nothing but the library.
set(LibraryOnly -DZORUTILITIES_BUILD_TESTS=OFF -DZORUTILITIES_BUILD_EXAMPLES=OFF
    -DZORUTILITIES_BUILD_BENCHMARKS=OFF -DZORUTILITIES_BUILD_FUZZERS=OFF)

function(build Title Dir)
  # One job: ctest runs several of these tests at once.
  step("build ${Title}" COMMAND ${CMAKE_COMMAND} --build ${Dir} --parallel 1)
endfunction()

# The run's output must carry the client's success line.
function(run_client Title Program)
  step("run ${Title}" COMMAND ${Program} ${ARGN} OUTPUT Out)
  if(NOT Out MATCHES "client: ZorUtilities ${VERSION}, 2 elements in insertion order")
    message(FATAL_ERROR "${Title}: unexpected output:\n${Out}")
  endif()
endfunction()

function(cache_value Dir Name Out)
  file(STRINGS ${Dir}/CMakeCache.txt Line REGEX "^${Name}:")
  string(REGEX REPLACE "^[^=]*=" "" Value "${Line}")
  set(${Out} "${Value}" PARENT_SCOPE)
endfunction()

# The shared libraries a file names as NEEDED.
function(needed File Out)
  execute_process(COMMAND ${READELF} -dW ${File} OUTPUT_VARIABLE Dynamic)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]*\\]" Lines "${Dynamic}")
  set(Names "")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" Name "${Line}")
    list(APPEND Names ${Name})
  endforeach()
  set(${Out} "${Names}" PARENT_SCOPE)
endfunction()

# Every file under Dir, relative to it.
function(tree Dir Out)
  file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE ${Dir} ${Dir}/*)
  list(SORT Files)
  set(${Out} "${Files}" PARENT_SCOPE)
endfunction()

#--- A parent project that embeds the library ---------------------------------
# Its install holds its own two files and nothing of ZorUtilities.
function(check_parent_install Build)
  set(Prefix ${Work}/parent-install)
  step("install the parent" COMMAND ${CMAKE_COMMAND} --install ${Build} --prefix ${Prefix})
  tree(${Prefix} Installed)
  set(Expected bin/zor_parent_client lib/libParentSYSKERN.so)
  if(NOT Installed STREQUAL Expected)
    message(FATAL_ERROR "the parent's install holds\n  ${Installed}\nnot only\n  ${Expected}")
  endif()
endfunction()

if(CASE STREQUAL "Embedding.FetchContent")
  # FetchContent from the local source; a Debug parent. The parent's target
  # SYSKERN and the library's stand-in live side by side.
  set(Build ${Work}/parent-build)
  step("configure the parent"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/parent -B ${Build} ${Common}
               -DCMAKE_BUILD_TYPE=Debug -DZOR_EMBED_MODE=FetchContent -DZOR_SOURCE_DIR=${SOURCE_DIR})
  cache_value(${Build} CMAKE_BUILD_TYPE BuildType)
  if(NOT BuildType STREQUAL "Debug")
    message(FATAL_ERROR "the parent's build type became '${BuildType}'")
  endif()
  build("the parent" ${Build})
  run_client("the parent's client" ${Build}/zor_parent_client)
  file(READ ${Build}/zor-library.txt Library)
  needed(${Library} Needed)
  if(NOT "libSYSKERN.so.${SOVERSION}" IN_LIST Needed OR "libParentSYSKERN.so" IN_LIST Needed)
    message(FATAL_ERROR "the library should link its stand-in, not the parent's SYSKERN: ${Needed}")
  endif()
  check_parent_install(${Build})

elseif(CASE STREQUAL "Embedding.AddSubdirectory")
  # add_subdirectory; a parent that names no build type, and the parent's
  # SYSKERN target as the library's platform library.
  set(Build ${Work}/parent-build)
  step("configure the parent"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/parent -B ${Build} ${Common}
               -DZOR_EMBED_MODE=add_subdirectory -DZOR_SOURCE_DIR=${SOURCE_DIR}
               -DZORUTILITIES_USE_EXTERNAL_SYSKERN=ON -DZORUTILITIES_SYSKERN_TARGET=SYSKERN)
  cache_value(${Build} CMAKE_BUILD_TYPE BuildType)
  if(NOT BuildType STREQUAL "")
    message(FATAL_ERROR "the parent named no build type, yet it became '${BuildType}'")
  endif()
  build("the parent" ${Build})
  run_client("the parent's client" ${Build}/zor_parent_client)
  file(READ ${Build}/zor-library.txt Library)
  needed(${Library} Needed)
  if(NOT "libParentSYSKERN.so" IN_LIST Needed OR "libSYSKERN.so.${SOVERSION}" IN_LIST Needed)
    message(FATAL_ERROR "the library should link the parent's SYSKERN: ${Needed}")
  endif()
  file(GLOB_RECURSE StandIn ${Build}/libSYSKERN.so*)
  if(StandIn)
    message(FATAL_ERROR "the stand-in SYSKERN was built: ${StandIn}")
  endif()
  check_parent_install(${Build})

elseif(CASE STREQUAL "Embedding.BuildTreePackage")
  # find_package with a build directory as the prefix: a fresh one, so that
  # no file left by an earlier configure can stand in for the export.
  set(Library ${Work}/library-build)
  step("configure the library"
       COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Library} ${Common} ${LibraryOnly}
               -DCMAKE_BUILD_TYPE=Debug)
  build("the library" ${Library})
  set(Build ${Work}/client-build)
  step("configure a client against the build tree"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/client -B ${Build} ${Common}
               -DCMAKE_PREFIX_PATH=${Library})
  cache_value(${Build} ZorUtilities_DIR PackageDir)
  if(NOT PackageDir STREQUAL Library)
    message(FATAL_ERROR "the client found the package in ${PackageDir}, not in ${Library}")
  endif()
  build("the client" ${Build})
  run_client("the client" ${Build}/zor_client)

elseif(CASE STREQUAL "Embedding.VersionHeader")
  # The header for versions other than the project's: every part distinct,
  # and one without a patch number.
  foreach(Try IN ITEMS "2.13.7:2:13:7:2.13.7" "3.1:3:1:0:3.1.0" "0.999.998:0:999:998:0.999.998")
    string(REPLACE ":" ";" Try "${Try}")
    list(GET Try 0 Version)
    list(GET Try 1 Major)
    list(GET Try 2 Minor)
    list(GET Try 3 Patch)
    list(GET Try 4 String)
    set(Build ${Work}/${Version})
    step("configure the version check for ${Version}"
         COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/version -B ${Build} ${Common}
                 -DZOR_SOURCE_DIR=${SOURCE_DIR} -DZOR_TRY_VERSION=${Version}
                 -DZOR_EXPECT_MAJOR=${Major} -DZOR_EXPECT_MINOR=${Minor}
                 -DZOR_EXPECT_PATCH=${Patch} -DZOR_EXPECT_STRING=${String})
    build("the version check for ${Version}" ${Build})
    step("run the version check for ${Version}" COMMAND ${Build}/version_check)
  endforeach()

elseif(CASE STREQUAL "Embedding.ExternalSyskernPackage")
  # A platform SYSKERN package; the library built against it and installed;
  # a client that finds both packages.
  set(Syskern ${Work}/syskern-install)
  step("configure the SYSKERN package"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/syskern-package -B ${Work}/syskern-build ${Common})
  build("the SYSKERN package" ${Work}/syskern-build)
  step("install the SYSKERN package"
       COMMAND ${CMAKE_COMMAND} --install ${Work}/syskern-build --prefix ${Syskern})
  set(Library ${Work}/library-install)
  step("configure the library against it"
       COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Work}/library-build ${Common} ${LibraryOnly}
               -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH=${Syskern}
               -DZORUTILITIES_USE_EXTERNAL_SYSKERN=ON)
  build("the library" ${Work}/library-build)
  step("install the library"
       COMMAND ${CMAKE_COMMAND} --install ${Work}/library-build --prefix ${Library})
  file(GLOB_RECURSE StandIn ${Library}/*libSYSKERN.so* ${Library}/include/SYSKERN/*)
  if(StandIn)
    message(FATAL_ERROR "the stand-in SYSKERN was installed: ${StandIn}")
  endif()
  set(Build ${Work}/client-build)
  file(GLOB_RECURSE SyskernConfig ${Syskern}/SYSKERNConfig.cmake)
  get_filename_component(SyskernDir "${SyskernConfig}" DIRECTORY)
  step("configure a client against both packages"
       COMMAND ${CMAKE_COMMAND} -S ${TEST_DIR}/client -B ${Build} ${Common}
               -DCMAKE_PREFIX_PATH=${Library} -DSYSKERN_DIR=${SyskernDir})
  build("the client" ${Build})
  # The platform's library is the loader's to find, as on a real platform:
  # the installed library's run path covers only its own directory.
  set(ENV{LD_LIBRARY_PATH} ${SyskernDir}/../..)
  run_client("the client" ${Build}/zor_client)
  file(GLOB Installed ${Library}/lib*/libZorUtilities.so.${VERSION})
  needed(${Installed} Needed)
  if(NOT "libPlatformSYSKERN.so" IN_LIST Needed)
    message(FATAL_ERROR "the installed library does not link the platform's SYSKERN: ${Needed}")
  endif()

elseif(CASE STREQUAL "Gdb.MovedPrefix")
  # The printers auto-load from a Release install that was moved after the
  # install, with nothing but the new place in GDB's auto-load safe-path, and
  # print through references and typed wrappers without debug information.
  find_program(GDB gdb)
  if(NOT GDB OR CXX_FLAGS MATCHES "-fsanitize")
    message(STATUS "no gdb, or a sanitizer build (no ptrace under LeakSanitizer): skipped")
    return()
  endif()
  set(Library ${Work}/library-build)
  step("configure the library"
       COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${Library} ${Common} ${LibraryOnly}
               -DCMAKE_BUILD_TYPE=Release)
  build("the library" ${Library})
  step("install the library" COMMAND ${CMAKE_COMMAND} --install ${Library} --prefix ${Work}/first)
  file(RENAME ${Work}/first ${Work}/moved)
  set(Prefix ${Work}/moved)
  cache_value(${Library} CMAKE_INSTALL_LIBDIR Libdir)
  separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(LinkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
  step("build the debuggee against the moved tree"
       COMMAND ${CXX_COMPILER} -std=c++17 -O0 -g ${CompileFlags} -I${Prefix}/include
               -I${Prefix}/include/SYSKERN ${TEST_DIR}/gdb/Debuggee.cpp ${LinkFlags}
               -L${Prefix}/${Libdir} -lZorUtilities -lSYSKERN -o ${Work}/debuggee)
  set(ENV{LD_LIBRARY_PATH} ${Prefix}/${Libdir})
  step("print the table in gdb"
       COMMAND ${GDB} -batch -nx -iex "set auto-load safe-path ${Prefix}" -x ${TEST_DIR}/gdb/print.gdb
               ${Work}/debuggee
       OUTPUT Printed)
  check_gdb_output("${Printed}")

elseif(CASE STREQUAL "Packaging.Debian")
  include(${TEST_DIR}/DebianPackages.cmake)

else()
  message(FATAL_ERROR "no such case: ${CASE}")
endif()
message(STATUS "${CASE}: passed")
