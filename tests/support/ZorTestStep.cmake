#===- ZorTestStep.cmake - The checks that test scripts share ---------------===#
#
# Included by the test scripts that ctest runs with `cmake -P`
# (tests/interface/InstallConsumer.cmake, tests/embedding/EmbeddingTest.cmake),
# and run by the tests of the scratch projects in tests/embedding, one check
# per test:
#
#   cmake -DZOR_CHECK=<name> -D<ARGUMENT>=<value>... -P ZorTestStep.cmake
#
# with <name> one of those listed at the end of this file. Every check stops
# the test with FATAL_ERROR, saying what it found.
#
#===----------------------------------------------------------------------===#

cmake_policy(VERSION 3.25)

# Runs a command (in WORKING_DIRECTORY, if given) and stops the test when it
# fails; its standard output goes to the variable named by OUTPUT, if given.
function(step Title)
  cmake_parse_arguments(ARG "" "OUTPUT;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  message(STATUS "${Title}")
  set(Where "")
  if(ARG_WORKING_DIRECTORY)
    set(Where WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  endif()
  execute_process(COMMAND ${ARG_COMMAND} ${Where} RESULT_VARIABLE Result
                  OUTPUT_VARIABLE Out ERROR_VARIABLE Err)
  if(NOT Result EQUAL 0)
    message(FATAL_ERROR "${Title}: failed (${Result})\n${Out}\n${Err}")
  endif()
  if(ARG_OUTPUT)
    set(${ARG_OUTPUT} "${Out}" PARENT_SCOPE)
  endif()
endfunction()

# A value of a build directory's cache, as CMake reads it.
function(cache_value Dir Name Out)
  load_cache(${Dir} READ_WITH_PREFIX Cached. ${Name})
  set(${Out} "${Cached.${Name}}" PARENT_SCOPE)
endfunction()

# Every file under Dir (symbolic links included), relative to it, sorted.
function(tree Dir Out)
  file(GLOB_RECURSE Files LIST_DIRECTORIES false RELATIVE ${Dir} ${Dir}/*)
  list(SORT Files)
  set(${Out} "${Files}" PARENT_SCOPE)
endfunction()

# Dir holds exactly the files Expected, no more.
function(zor_check_tree Dir Expected)
  tree(${Dir} Files)
  list(SORT Expected)
  if(NOT Files STREQUAL Expected)
    message(FATAL_ERROR "${Dir} holds\n  ${Files}\nnot only\n  ${Expected}")
  endif()
endfunction()

# The shared libraries File names as NEEDED. READELF, or readelf on the PATH.
function(needed File Out)
  if(NOT READELF)
    find_program(READELF readelf REQUIRED)
  endif()
  execute_process(COMMAND ${READELF} -dW ${File} OUTPUT_VARIABLE Dynamic)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]*\\]" Lines "${Dynamic}")
  set(Names "")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" Name "${Line}")
    list(APPEND Names ${Name})
  endforeach()
  set(${Out} "${Names}" PARENT_SCOPE)
endfunction()

# File names every library of Needs as NEEDED, and none of Lacks.
function(zor_check_needed File Needs Lacks)
  needed(${File} Names)
  foreach(Name IN LISTS Needs)
    if(NOT Name IN_LIST Names)
      message(FATAL_ERROR "${File} does not need ${Name}: it needs ${Names}")
    endif()
  endforeach()
  foreach(Name IN LISTS Lacks)
    if(Name IN_LIST Names)
      message(FATAL_ERROR "${File} needs ${Name}: ${Names}")
    endif()
  endforeach()
endfunction()

# In LibDir, lib<Name>.so.<VERSION> is the library, with the SONAME
# lib<Name>.so.<SOVERSION>, which is a link to it; with NAMELINK, lib<Name>.so
# is a link to lib<Name>.so.<SOVERSION>.
function(zor_check_shared_library LibDir Name Version Soversion)
  cmake_parse_arguments(ARG "NAMELINK" "" "" ${ARGN})
  # Each link's suffix, and the suffix of the file it points at.
  set(Links .so.${Soversion})
  set(Targets .so.${Version})
  if(ARG_NAMELINK)
    list(APPEND Links .so)
    list(APPEND Targets .so.${Soversion})
  endif()
  foreach(From To IN ZIP_LISTS Links Targets)
    set(FromPath ${LibDir}/lib${Name}${From})
    if(NOT IS_SYMLINK ${FromPath})
      message(FATAL_ERROR "${FromPath} is not a symbolic link")
    endif()
    file(READ_SYMLINK ${FromPath} Target)
    if(NOT Target STREQUAL "lib${Name}${To}")
      message(FATAL_ERROR "${FromPath} points at ${Target}, not lib${Name}${To}")
    endif()
  endforeach()
  set(Real ${LibDir}/lib${Name}.so.${Version})
  if(IS_SYMLINK ${Real} OR NOT EXISTS ${Real})
    message(FATAL_ERROR "${Real} is not the library itself")
  endif()
  if(NOT READELF)
    find_program(READELF readelf REQUIRED)
  endif()
  execute_process(COMMAND ${READELF} -dW ${Real} OUTPUT_VARIABLE Dynamic)
  if(NOT Dynamic MATCHES "\\(SONAME\\)[^\n]*\\[lib${Name}\\.so\\.${Soversion}\\]")
    message(FATAL_ERROR "${Real} lacks the SONAME lib${Name}.so.${Soversion}")
  endif()
endfunction()

# Program's output carries the line every client of tests/embedding/client
# prints on success.
function(zor_check_client_output Title Output Version)
  if(NOT Output MATCHES "client: ZorUtilities ${Version}, 2 elements in insertion order")
    message(FATAL_ERROR "${Title}: unexpected output:\n${Output}")
  endif()
endfunction()

# Builds tests/embedding/client/main.cpp with the flags pkg-config gives for
# the ZorUtilities.pc in PcDir (and no other .pc file), runs it with
# LD_LIBRARY_PATH=LibDir and checks its output. Uses PKG_CONFIG, CXX_COMPILER,
# CXX_FLAGS, EXE_LINKER_FLAGS, SOURCE_DIR and VERSION of the caller. With
# INSIDE, every -I and -L must lie under that directory. With SYSROOT, the
# .pc file's absolute prefix is taken below that directory (an unpacked
# package's /usr). With DEFINE_PREFIX, pkg-config takes the prefix from where
# the .pc file lies (<prefix>/lib/pkgconfig: a moved tree).
function(zor_pkg_config_client PcDir LibDir Program)
  cmake_parse_arguments(ARG "DEFINE_PREFIX" "INSIDE;SYSROOT" "" ${ARGN})
  set(Define "")
  if(ARG_DEFINE_PREFIX)
    set(Define --define-prefix)
  endif()
  if(NOT PKG_CONFIG)
    message(FATAL_ERROR "pkg-config not found (bash scripts/ensure-packages.sh check installs it)")
  endif()
  set(ENV{PKG_CONFIG_PATH} ${PcDir})
  set(ENV{PKG_CONFIG_LIBDIR} ${PcDir})
  if(ARG_SYSROOT)
    set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ARG_SYSROOT})
    # /usr/include and /usr/lib below the sysroot are not the system's own.
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_CFLAGS} 1)
    set(ENV{PKG_CONFIG_ALLOW_SYSTEM_LIBS} 1)
  endif()
  step("pkg-config --modversion" COMMAND ${PKG_CONFIG} ${Define} --modversion ZorUtilities OUTPUT ModVersion)
  string(STRIP "${ModVersion}" ModVersion)
  if(NOT ModVersion STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config reports version ${ModVersion}, the project is ${VERSION}")
  endif()
  step("pkg-config --cflags --libs" COMMAND ${PKG_CONFIG} ${Define} --cflags --libs ZorUtilities OUTPUT Flags)
  string(STRIP "${Flags}" Flags)
  message(STATUS "  ${Flags}")
  separate_arguments(Flags UNIX_COMMAND "${Flags}")
  # A plain prefix comparison: the directory may hold regex characters.
  foreach(Flag IN LISTS Flags)
    if(ARG_INSIDE AND Flag MATCHES "^-[IL](.*)")
      string(FIND "${CMAKE_MATCH_1}/" "${ARG_INSIDE}/" Where)
      if(NOT Where EQUAL 0)
        message(FATAL_ERROR "pkg-config points outside ${ARG_INSIDE}: ${Flag}")
      endif()
    endif()
  endforeach()
  separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(LinkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
  step("build the client with pkg-config"
       COMMAND ${CXX_COMPILER} -std=c++17 ${CompileFlags} -DZOR_CLIENT_EXPECTED_VERSION="${VERSION}"
               ${SOURCE_DIR}/tests/embedding/client/main.cpp ${Flags} ${LinkFlags} -o ${Program})
  set(ENV{LD_LIBRARY_PATH} ${LibDir})
  step("run the pkg-config client" COMMAND ${Program} OUTPUT Output)
  unset(ENV{LD_LIBRARY_PATH})
  zor_check_client_output("the pkg-config client" "${Output}" ${VERSION})
endfunction()

#--- Run as a script: one check ----------------------------------------------
# Lists are given with | between their items (a ; would split the argument).
#   tree     DIR holds exactly the files EXPECTED (a list)
#   needed   FILE needs every library of NEEDS and none of LACKS
#   absent   no file matches the globbing expressions GLOBS
#   loads    the loader resolves LIBRARY of FILE to the file LOADED (ldd)
#   shared   DIR holds the shared library NAME of VERSION and SOVERSION, and
#            its link lib<NAME>.so too with NAMELINK=ON
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  foreach(List EXPECTED NEEDS LACKS GLOBS)
    string(REPLACE "|" ";" ${List} "${${List}}")
  endforeach()
  if(ZOR_CHECK STREQUAL "tree")
    zor_check_tree(${DIR} "${EXPECTED}")
  elseif(ZOR_CHECK STREQUAL "needed")
    zor_check_needed(${FILE} "${NEEDS}" "${LACKS}")
  elseif(ZOR_CHECK STREQUAL "absent")
    file(GLOB_RECURSE Found ${GLOBS})
    if(Found)
      message(FATAL_ERROR "should not exist: ${Found}")
    endif()
  elseif(ZOR_CHECK STREQUAL "loads")
    find_program(LDD ldd REQUIRED)
    execute_process(COMMAND ${LDD} ${FILE} OUTPUT_VARIABLE Loaded)
    string(REPLACE "." "\\." Pattern "${LIBRARY}")
    if(NOT Loaded MATCHES "${Pattern} => ([^ \n]*)" OR NOT CMAKE_MATCH_1 STREQUAL LOADED)
      message(FATAL_ERROR "${FILE} does not load ${LIBRARY} from ${LOADED}:\n${Loaded}")
    endif()
  elseif(ZOR_CHECK STREQUAL "shared")
    if(NAMELINK)
      zor_check_shared_library(${DIR} ${NAME} ${VERSION} ${SOVERSION} NAMELINK)
    else()
      zor_check_shared_library(${DIR} ${NAME} ${VERSION} ${SOVERSION})
    endif()
  else()
    message(FATAL_ERROR "ZOR_CHECK: no check named '${ZOR_CHECK}'")
  endif()
endif()
