#===- EmbeddingTest.cmake - The library as packagers and debuggers see it -===#
#
# Run by ctest as `cmake -DPARAMS=<file> -DCASE=<name> -P EmbeddingTest.cmake`;
# PARAMS is written by tests/support/ZorScratchTests.cmake. Each case works in
# a directory of its own under WORK_ROOT and starts from scratch.
#
#===----------------------------------------------------------------------===#
cmake_minimum_required(VERSION 3.25)
include(${PARAMS})
include(${CMAKE_CURRENT_LIST_DIR}/../support/ZorTestStep.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/gdb/CheckPrinted.cmake)

set(Work ${WORK_ROOT}/${CASE})
file(REMOVE_RECURSE ${Work})
file(MAKE_DIRECTORY ${Work})

# The options of every scratch build (ZorScratchTests.cmake).
set(Common -G ${GENERATOR} ${SCRATCH_OPTIONS})
if(MAKE_PROGRAM)
  list(APPEND Common -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
set(LibraryOnly ${LIBRARY_ONLY})

function(build Title Dir)
  # One job: ctest runs several of these tests at once.
  step("build ${Title}" COMMAND ${CMAKE_COMMAND} --build ${Dir} --parallel 1)
endfunction()

function(run_client Title Program)
  step("run ${Title}" COMMAND ${Program} ${ARGN} OUTPUT Out)
  zor_check_client_output("${Title}" "${Out}" ${VERSION})
endfunction()

if(CASE STREQUAL "Gdb.MovedPrefix")
  # The printers auto-load from a Release install that was moved after the
  # install, with nothing but the new place in GDB's auto-load safe-path, and
  # print through references and typed wrappers without debug information.
  find_program(GDB gdb)
  if(NOT GDB OR SANITIZER)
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
