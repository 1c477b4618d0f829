#===- InterfaceTests.cmake - The exported interface and the package ------===#
#
# Tests of what clients depend on beyond behaviour:
#  * every public header compiles on its own, warnings as errors;
#  * the library exports exactly the interface its headers declare, its
#    marker under the plain C name, and runs nothing of its own at load;
#  * the vtables keep their slot order;
#  * the installed package alone serves a CMake client and a pkg-config one.
# Included by tests/CMakeLists.txt; the scripts live in tests/interface/.
#
#===----------------------------------------------------------------------===#
find_package(Python3 COMPONENTS Interpreter REQUIRED)

set(ZorInterfaceDir ${CMAKE_CURRENT_SOURCE_DIR}/interface)
set(ZorInterfaceWorkDir ${CMAKE_CURRENT_BINARY_DIR}/interface)
set(ZorPublicIncludeDirs ${PROJECT_SOURCE_DIR}/interfaces ${PROJECT_SOURCE_DIR}/SYSKERN.m/interfaces)
list(TRANSFORM ZorPublicIncludeDirs PREPEND -I OUTPUT_VARIABLE ZorPublicIncludeFlags)

# Sanitizer and coverage builds link runtime code with constructors and
# counters of its own into the library; the load-time checks skip those.
set(ZorInstrumented OFF)
if("${CMAKE_CXX_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}" MATCHES "-fsanitize|--coverage|-fprofile-arcs")
  set(ZorInstrumented ON)
endif()

# GNU binutils by name: their output formats are what the scripts read.
find_program(ZOR_NM nm)
find_program(ZOR_READELF readelf)
find_program(ZOR_CXXFILT c++filt)
# The build's own compiler when it is of kind Id, else one found by name.
function(zor_find_compiler Var Id)
  if(CMAKE_CXX_COMPILER_ID STREQUAL Id)
    set(${Var} ${CMAKE_CXX_COMPILER} PARENT_SCOPE)
  else()
    find_program(ZOR_${Id}_CXX NAMES ${ARGN})
    set(${Var} ${ZOR_${Id}_CXX} PARENT_SCOPE)
  endif()
endfunction()
zor_find_compiler(ZorClang Clang clang++ clang++-14)
zor_find_compiler(ZorGxx GNU g++ g++-12)
find_program(ZOR_PKG_CONFIG NAMES pkg-config pkgconf)

#--- Each public header on its own ----------------------------------------------
# One object per header, from a translation unit that includes only that
# header (twice, for the include guard).
foreach(Header IN LISTS ZORUTILITIES_PUBLIC_HEADERS)
  get_filename_component(HeaderName ${Header} NAME)
  get_filename_component(HeaderStem ${Header} NAME_WE)
  set(HeaderSource ${ZorInterfaceWorkDir}/headers/${HeaderStem}.cpp)
  file(CONFIGURE OUTPUT ${HeaderSource} @ONLY
       CONTENT "// Generated: @HeaderName@ compiles on its own.\n#include \"@HeaderName@\"\n#include \"@HeaderName@\"\n")
  add_test(NAME Interface.Header.${HeaderStem}
           COMMAND ${CMAKE_CXX_COMPILER} ${CMAKE_CXX17_STANDARD_COMPILE_OPTION}
                   -Wall -Wextra -Wpedantic -Werror ${ZorPublicIncludeFlags}
                   -c ${HeaderSource} -o ${ZorInterfaceWorkDir}/headers/${HeaderStem}.o)
  set_tests_properties(Interface.Header.${HeaderStem} PROPERTIES LABELS interface)
endforeach()

#--- The export surface -------------------------------------------------------------
# A DLL's export table is compared with the ELF library's export list.
if(WIN32)
  string(REGEX REPLACE "g\\+\\+(-posix)?$" "" ZorToolPrefix ${CMAKE_CXX_COMPILER})
  find_program(ZOR_OBJDUMP NAMES ${ZorToolPrefix}objdump objdump)
  find_program(ZOR_PE_NM NAMES ${ZorToolPrefix}nm nm)
  find_program(ZOR_PE_CXXFILT NAMES ${ZorToolPrefix}c++filt c++filt)
  add_test(NAME Interface.DllExports
           COMMAND ${Python3_EXECUTABLE} ${ZorInterfaceDir}/CheckDllExports.py
                   --library $<TARGET_FILE:ZorUtilities> --syskern $<TARGET_FILE:SYSKERN>
                   --expected ${PROJECT_SOURCE_DIR}/abi/ZorUtilities.symbols
                   --objdump ${ZOR_OBJDUMP} --nm ${ZOR_PE_NM} --cxxfilt ${ZOR_PE_CXXFILT})
  set_tests_properties(Interface.DllExports PROPERTIES LABELS interface)
else()
  set(ZorExportsArgs
    --library $<TARGET_FILE:ZorUtilities>
    --headers ${ZORUTILITIES_PUBLIC_HEADERS}
    --include ${ZorPublicIncludeDirs}
    --nm ${ZOR_NM} --readelf ${ZOR_READELF} --cxxfilt ${ZOR_CXXFILT})
  if(ZorClang)
    list(APPEND ZorExportsArgs --clang ${ZorClang})
  endif()
  if(ZorInstrumented)
    list(APPEND ZorExportsArgs --instrumented)
  endif()
  add_test(NAME Interface.Exports
           COMMAND ${Python3_EXECUTABLE} ${ZorInterfaceDir}/CheckExports.py ${ZorExportsArgs})
  set_tests_properties(Interface.Exports PROPERTIES LABELS interface)
endif()

# The marker, found at run time by its plain name; silent load and unload.
add_executable(ZorMarkerLoad interface/MarkerLoad.cpp)
target_link_libraries(ZorMarkerLoad PRIVATE ZorUtilitiesWarnings ${CMAKE_DL_LIBS})
add_dependencies(ZorMarkerLoad ZorUtilities)
# Windows looks for the DLL by name beside the executable, as a client would.
if(WIN32)
  set(ZorMarkerLoadPath $<TARGET_FILE_NAME:ZorUtilities>)
else()
  set(ZorMarkerLoadPath $<TARGET_FILE:ZorUtilities>)
endif()
add_test(NAME Interface.MarkerLoad COMMAND ZorMarkerLoad ${ZorMarkerLoadPath})
set_tests_properties(Interface.MarkerLoad PROPERTIES LABELS interface FAIL_REGULAR_EXPRESSION ".")

#--- Virtual slot order ------------------------------------------------------------
add_test(NAME Interface.VirtualSlotOrder
         COMMAND ${Python3_EXECUTABLE} ${ZorInterfaceDir}/CheckVirtualSlots.py
                 --gxx ${ZorGxx}
                 --include ${ZorPublicIncludeDirs} ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src
                 --work-dir ${ZorInterfaceWorkDir}/slots)
set_tests_properties(Interface.VirtualSlotOrder PROPERTIES LABELS interface)

zor_add_test(ZorVirtualSlotTest SOURCES interface/VirtualSlotTest.cpp)
target_include_directories(ZorVirtualSlotTest PRIVATE ${PROJECT_SOURCE_DIR}/ZorUtilities.m/src)

#--- The installed package, used by clients ------------------------------------------
# The test installs an ELF shared library and runs its clients natively: it
# needs a build for the host (or one the host runs, such as -m32).
if(WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "Interface.InstallConsumer left out: the host does not run this build's clients")
  return()
endif()
set(ZorPublicHeaderNames "")
foreach(Header IN LISTS ZORUTILITIES_PUBLIC_HEADERS)
  get_filename_component(HeaderName ${Header} NAME)
  list(APPEND ZorPublicHeaderNames ${HeaderName})
endforeach()
set(ZorInstallParams ${ZorInterfaceWorkDir}/InstallConsumerParams-$<CONFIG>.cmake)
file(GENERATE OUTPUT ${ZorInstallParams} CONTENT "\
set(BUILD_DIR [==[${CMAKE_BINARY_DIR}]==])
set(SOURCE_DIR [==[${PROJECT_SOURCE_DIR}]==])
set(WORK_DIR [==[${ZorInterfaceWorkDir}/install]==])
set(CONFIG [==[$<CONFIG>]==])
set(GENERATOR [==[${CMAKE_GENERATOR}]==])
set(MAKE_PROGRAM [==[${CMAKE_MAKE_PROGRAM}]==])
set(CXX_COMPILER [==[${CMAKE_CXX_COMPILER}]==])
set(CXX_FLAGS [==[${CMAKE_CXX_FLAGS}]==])
set(CXX_STANDARD_FLAG [==[${CMAKE_CXX17_STANDARD_COMPILE_OPTION}]==])
set(EXE_LINKER_FLAGS [==[${CMAKE_EXE_LINKER_FLAGS}]==])
set(LIBDIR [==[${CMAKE_INSTALL_LIBDIR}]==])
set(VERSION [==[${PROJECT_VERSION}]==])
set(SOVERSION [==[${ZORUTILITIES_SOVERSION}]==])
set(PUBLIC_HEADERS [==[${ZorPublicHeaderNames}]==])
set(PKG_CONFIG [==[${ZOR_PKG_CONFIG}]==])
set(READELF [==[${ZOR_READELF}]==])
")
add_test(NAME Interface.InstallConsumer
         COMMAND ${CMAKE_COMMAND} -DPARAMS=${ZorInstallParams} -P ${ZorInterfaceDir}/InstallConsumer.cmake)
# Tests that install the build share the lock: one install at a time.
set_tests_properties(Interface.InstallConsumer PROPERTIES
  LABELS interface RESOURCE_LOCK ZorUtilitiesInstall TIMEOUT 300)
