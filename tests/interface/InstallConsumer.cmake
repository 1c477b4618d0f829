#===- InstallConsumer.cmake - A client of the installed package ----------===#
#
# Run by ctest as `cmake -DPARAMS=<file> -P InstallConsumer.cmake`; PARAMS is
# written by tests/CMakeLists.txt and sets the variables used below.
#
# Installs the build into a fresh prefix inside the build tree, checks that
# the prefix holds what a client needs and nothing else, then builds the
# example client twice against the installed package alone - once with
# find_package(ZorUtilities CONFIG), once with pkg-config - runs both and
# compares their output (time stamps masked).
#
#===----------------------------------------------------------------------===#
cmake_minimum_required(VERSION 3.20)
include(${PARAMS})

set(Prefix ${WORK_DIR}/prefix)
set(Problems "")

function(problem Text)
  message(STATUS "error: ${Text}")
  set(Problems "${Problems}x" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../support/ZorTestStep.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
step("install into ${Prefix}"
     COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${Prefix} --config ${CONFIG})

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

file(GLOB_RECURSE Installed LIST_DIRECTORIES false RELATIVE ${Prefix} ${Prefix}/*)
foreach(File IN LISTS Required)
  if(NOT EXISTS ${Prefix}/${File} AND NOT IS_SYMLINK ${Prefix}/${File})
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

# libX.so -> libX.so.SOVERSION -> libX.so.VERSION, the last a real file whose
# SONAME is libX.so.SOVERSION.
foreach(Library ZorUtilities SYSKERN)
  set(Base ${Prefix}/${LIBDIR}/lib${Library}.so)
  foreach(Link IN ITEMS ".so:.so.${SOVERSION}" ".so.${SOVERSION}:.so.${VERSION}")
    string(REPLACE ":" ";" Pair ${Link})
    list(GET Pair 0 From)
    list(GET Pair 1 To)
    set(FromPath ${Prefix}/${LIBDIR}/lib${Library}${From})
    if(NOT IS_SYMLINK ${FromPath})
      problem("lib${Library}${From} is not a symbolic link")
      continue()
    endif()
    file(READ_SYMLINK ${FromPath} Target)
    if(NOT Target STREQUAL "lib${Library}${To}")
      problem("lib${Library}${From} points at ${Target}, not lib${Library}${To}")
    endif()
  endforeach()
  set(Real ${Base}.${VERSION})
  if(IS_SYMLINK ${Real})
    problem("lib${Library}.so.${VERSION} is a link, not the library")
  elseif(EXISTS ${Real} AND READELF)
    execute_process(COMMAND ${READELF} -dW ${Real} OUTPUT_VARIABLE Dynamic)
    if(NOT Dynamic MATCHES "\\(SONAME\\)[^\n]*\\[lib${Library}\\.so\\.${SOVERSION}\\]")
      problem("lib${Library}.so.${VERSION} lacks the SONAME lib${Library}.so.${SOVERSION}")
    endif()
    if(Dynamic MATCHES "R(UN)?PATH\\)[^\n]*\\[([^]\n]*)\\]")
      set(RunPath "${CMAKE_MATCH_2}")
      string(FIND "${RunPath}" "${SOURCE_DIR}" InSource)
      string(FIND "${RunPath}" "${BUILD_DIR}" InBuild)
      if(NOT InSource EQUAL -1 OR NOT InBuild EQUAL -1)
        problem("lib${Library}.so.${VERSION} keeps a run path into the build: ${RunPath}")
      endif()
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

#--- A CMake client: find_package(ZorUtilities CONFIG REQUIRED) ----------------
set(CMakeClient ${WORK_DIR}/cmake-client)
set(ClientOptions
  -DCMAKE_BUILD_TYPE=${CONFIG}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
  -DCMAKE_PREFIX_PATH=${Prefix}
  # Only the prefix: never a registry entry that could lead to a build tree.
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
if(MAKE_PROGRAM)
  list(APPEND ClientOptions -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
step("configure the example against the installed package"
     COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${CMakeClient} -G ${GENERATOR}
             ${ClientOptions})
step("build the example" COMMAND ${CMAKE_COMMAND} --build ${CMakeClient} --config ${CONFIG})

file(STRINGS ${CMakeClient}/CMakeCache.txt PackageDir REGEX "^ZorUtilities_DIR:")
string(REGEX REPLACE "^[^=]*=" "" PackageDir "${PackageDir}")
if(NOT PackageDir STREQUAL "${Prefix}/${LIBDIR}/cmake/ZorUtilities")
  message(FATAL_ERROR "the example found the package in ${PackageDir}, not in the prefix")
endif()

set(CMakeExample ${CMakeClient}/zor_example)
if(NOT EXISTS ${CMakeExample})
  set(CMakeExample ${CMakeClient}/${CONFIG}/zor_example)
endif()
step("run the CMake-built example" COMMAND ${CMakeExample} OUTPUT CMakeOutput)

# The example must load the installed library, not the one in the build tree.
find_program(LDD ldd)
if(LDD)
  execute_process(COMMAND ${LDD} ${CMakeExample} OUTPUT_VARIABLE Loaded)
  if(NOT Loaded MATCHES "libZorUtilities\\.so\\.${SOVERSION} => ([^ \n]*)")
    message(FATAL_ERROR "ldd does not show libZorUtilities.so.${SOVERSION}:\n${Loaded}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL "${Prefix}/${LIBDIR}/libZorUtilities.so.${SOVERSION}")
    message(FATAL_ERROR "the example loads ${CMAKE_MATCH_1}, not the installed library")
  endif()
endif()

#--- A pkg-config client ---------------------------------------------------------
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found (bash scripts/ensure-packages.sh check installs it)")
endif()
# PKG_CONFIG_LIBDIR too, so that no ZorUtilities.pc elsewhere on the machine
# can stand in for the installed one.
set(ENV{PKG_CONFIG_PATH} ${Prefix}/${LIBDIR}/pkgconfig)
set(ENV{PKG_CONFIG_LIBDIR} ${Prefix}/${LIBDIR}/pkgconfig)
step("pkg-config --modversion" COMMAND ${PKG_CONFIG} --modversion ZorUtilities OUTPUT ModVersion)
string(STRIP "${ModVersion}" ModVersion)
if(NOT ModVersion STREQUAL VERSION)
  message(FATAL_ERROR "pkg-config reports version ${ModVersion}, the project is ${VERSION}")
endif()
step("pkg-config --cflags --libs"
     COMMAND ${PKG_CONFIG} --cflags --libs ZorUtilities OUTPUT PkgFlags)
string(STRIP "${PkgFlags}" PkgFlags)
message(STATUS "  ${PkgFlags}")
separate_arguments(PkgFlags UNIX_COMMAND "${PkgFlags}")
separate_arguments(CompileFlags UNIX_COMMAND "${CXX_FLAGS} ${CXX_STANDARD_FLAG}")
separate_arguments(LinkFlags UNIX_COMMAND "${EXE_LINKER_FLAGS}")
# A plain prefix comparison: the prefix may hold regex characters (a "c++"
# directory, say).
foreach(Flag IN LISTS PkgFlags)
  if(Flag MATCHES "^-[IL](.*)")
    string(FIND "${CMAKE_MATCH_1}/" "${Prefix}/" Where)
    if(NOT Where EQUAL 0)
      message(FATAL_ERROR "pkg-config points outside the prefix: ${Flag}")
    endif()
  endif()
endforeach()

set(PkgClient ${WORK_DIR}/pkg-config-client)
file(MAKE_DIRECTORY ${PkgClient})
step("build the example with pkg-config"
     COMMAND ${CXX_COMPILER} ${CompileFlags} ${SOURCE_DIR}/examples/zor_example.cpp ${PkgFlags}
             ${LinkFlags} -o ${PkgClient}/zor_example)
set(ENV{LD_LIBRARY_PATH} ${Prefix}/${LIBDIR})
step("run the pkg-config-built example" COMMAND ${PkgClient}/zor_example OUTPUT PkgOutput)

# Both clients use the same library the same way: the same output, apart from
# the time stamps they print.
set(TimeStamp "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]_[0-9][0-9][0-9][0-9][0-9][0-9]\\.[0-9][0-9][0-9]")
string(REGEX REPLACE "${TimeStamp}" "<time stamp>" CMakeOutput "${CMakeOutput}")
string(REGEX REPLACE "${TimeStamp}" "<time stamp>" PkgOutput "${PkgOutput}")
if(NOT CMakeOutput STREQUAL PkgOutput)
  message(FATAL_ERROR "the two clients differ:\n--- CMake ---\n${CMakeOutput}\n--- pkg-config ---\n${PkgOutput}")
endif()
if(CMakeOutput STREQUAL "")
  message(FATAL_ERROR "the example printed nothing")
endif()
message(STATUS "both clients built against ${Prefix} and ran alike")
