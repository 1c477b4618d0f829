# Tests that build small projects of their own against the library: clients
# of the installed package, embedding parents, packagers. Included by
# tests/CMakeLists.txt; used there and in tests/embedding/.
#
#  * zor_add_scratch_test: ctest configures, builds and tests a scratch
#    project itself (ctest --build-and-test), with the compiler and flags of
#    the build under test;
#  * ZorTestParams: the file of the same settings for the tests that remain
#    scripts (cmake -DPARAMS=... -P), which include ZorTestStep.cmake.
# Every scratch build lives under ZorScratchRoot, which the fixture
# ZorScratchFresh empties first: no file of an earlier run can stand in for
# what a test builds.

find_program(ZOR_PKG_CONFIG NAMES pkg-config pkgconf)
find_program(ZOR_READELF readelf)
find_program(ZOR_DPKG_DEB dpkg-deb)
find_program(ZOR_LINTIAN lintian)
set(ZorScratchRoot ${CMAKE_CURRENT_BINARY_DIR}/scratch)
set(ZorTestStep ${CMAKE_CURRENT_LIST_DIR}/ZorTestStep.cmake)

# Coverage counts of the scratch builds would add to the library's own under
# the build tree: the coverage flags are left out.
foreach(Flags CXX_FLAGS EXE_LINKER_FLAGS SHARED_LINKER_FLAGS)
  string(REGEX REPLACE "(^| )(--coverage|-fprofile-[a-z-]+(=[^ ]*)?)" "" ZorScratch_${Flags}
         "${CMAKE_${Flags}}")
endforeach()

# The compiler and flags of the build under test (sanitizer runtimes
# included), never a package registry entry, one job at a time (a job pool:
# ctest --build-and-test gives Ninja no -j, and ctest runs several of these
# tests at once), and no warning for a setting that a project does not read.
set(ZorScratchOptions
  --no-warn-unused-cli
  -DCMAKE_JOB_POOLS=ZorScratch=1
  -DCMAKE_JOB_POOL_COMPILE=ZorScratch
  -DCMAKE_JOB_POOL_LINK=ZorScratch
  -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${ZorScratch_CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${ZorScratch_EXE_LINKER_FLAGS}"
  "-DCMAKE_SHARED_LINKER_FLAGS=${ZorScratch_SHARED_LINKER_FLAGS}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DZOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DZOR_EXPECTED_VERSION=${PROJECT_VERSION}
  -DZOR_SOVERSION=${ZORUTILITIES_SOVERSION}
  -DZOR_TEST_STEP=${ZorTestStep}
  -DZOR_READELF=${ZOR_READELF})
# A tree of the library itself: nothing but the library.
set(ZorLibraryOnly -DZORUTILITIES_BUILD_TESTS=OFF -DZORUTILITIES_BUILD_EXAMPLES=OFF
    -DZORUTILITIES_BUILD_BENCHMARKS=OFF -DZORUTILITIES_BUILD_FUZZERS=OFF)

add_test(NAME ScratchFresh COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZorScratchRoot})
set_tests_properties(ScratchFresh PROPERTIES FIXTURES_SETUP ZorScratchFresh LABELS "embedding;interface")

# zor_add_scratch_test(Name SOURCE_DIR <dir> LABEL <label> [OPTIONS <-D...>...]
#                      [TEST_COMMAND <command>...] [SETUP <fixture>] [REQUIRES <fixture>...]
#                      [PROPERTIES <test properties>...])
# Configures, builds and tests the project in <dir> under ZorScratchRoot/Name.
# TEST_COMMAND runs in the build directory; by default, the project's own
# tests (ctest). SETUP and REQUIRES: the test's fixtures, which order the
# tests that build on each other.
function(zor_add_scratch_test Name)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;LABEL;SETUP" "OPTIONS;TEST_COMMAND;REQUIRES;PROPERTIES"
                        ${ARGN})
  if(NOT ARG_TEST_COMMAND)
    set(ARG_TEST_COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure)
  endif()
  set(MakeProgram "")
  if(CMAKE_MAKE_PROGRAM)
    set(MakeProgram --build-makeprogram ${CMAKE_MAKE_PROGRAM})
  endif()
  add_test(NAME ${Name}
           COMMAND ${CMAKE_CTEST_COMMAND} --build-and-test ${ARG_SOURCE_DIR} ${ZorScratchRoot}/${Name}
                   --build-generator ${CMAKE_GENERATOR} ${MakeProgram}
                   --build-options ${ZorScratchOptions} ${ARG_OPTIONS}
                   --test-command ${ARG_TEST_COMMAND})
  set_tests_properties(${Name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600
    FIXTURES_REQUIRED "ZorScratchFresh;${ARG_REQUIRES}" FIXTURES_SETUP "${ARG_SETUP}" ${ARG_PROPERTIES})
endfunction()

# The same settings for the scripts, and the names of the installed headers.
set(ZorPublicHeaderNames "")
foreach(Header IN LISTS ZORUTILITIES_INSTALLED_HEADERS)
  get_filename_component(HeaderName ${Header} NAME)
  list(APPEND ZorPublicHeaderNames ${HeaderName})
endforeach()
set(ZorTestParams ${CMAKE_CURRENT_BINARY_DIR}/ZorTestParams-$<CONFIG>.cmake)
file(GENERATE OUTPUT ${ZorTestParams} CONTENT "\
set(SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
set(BUILD_DIR [==[${PROJECT_BINARY_DIR}]==])
set(TEST_DIR [==[${CMAKE_CURRENT_SOURCE_DIR}/embedding]==])
set(WORK_ROOT [==[${ZorScratchRoot}]==])
set(CONFIG [==[$<CONFIG>]==])
set(GENERATOR [==[${CMAKE_GENERATOR}]==])
set(MAKE_PROGRAM [==[${CMAKE_MAKE_PROGRAM}]==])
set(CXX_COMPILER [==[${CMAKE_CXX_COMPILER}]==])
set(CXX_FLAGS [==[${ZorScratch_CXX_FLAGS}]==])
set(EXE_LINKER_FLAGS [==[${ZorScratch_EXE_LINKER_FLAGS}]==])
set(SHARED_LINKER_FLAGS [==[${ZorScratch_SHARED_LINKER_FLAGS}]==])
set(SANITIZER [==[${ZOR_SANITIZER}]==])
set(SCRATCH_OPTIONS [==[${ZorScratchOptions}]==])
set(LIBRARY_ONLY [==[${ZorLibraryOnly}]==])
set(LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])
set(VERSION [==[${PROJECT_VERSION}]==])
set(SOVERSION [==[${ZORUTILITIES_SOVERSION}]==])
set(PUBLIC_HEADERS [==[${ZorPublicHeaderNames}]==])
set(PKG_CONFIG [==[${ZOR_PKG_CONFIG}]==])
set(READELF [==[${ZOR_READELF}]==])
set(DPKG_DEB [==[${ZOR_DPKG_DEB}]==])
set(LINTIAN [==[${ZOR_LINTIAN}]==])
")
