# Windows x64 (LLP64) with Debian's MinGW-w64 cross compiler, POSIX threads
# flavour; the tests run under Wine.
#
#   cmake -S . -B build/windows-x64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
#
# Windows finds a DLL beside the executable: every executable and DLL of the
# build goes to <build>/bin, and so do the compiler's runtime DLLs (libstdc++,
# libgcc, winpthread) that they load.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZOR_CROSS_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZOR_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOR_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZOR_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
file(GLOB ZorMingwRuntime
     /usr/lib/gcc/${ZOR_CROSS_TRIPLE}/*-posix/libstdc++-6.dll
     /usr/lib/gcc/${ZOR_CROSS_TRIPLE}/*-posix/libgcc_s_seh-1.dll
     /usr/${ZOR_CROSS_TRIPLE}/lib/libwinpthread-1.dll)
if(ZorMingwRuntime)
  file(COPY ${ZorMingwRuntime} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

find_program(ZOR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ZOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEDEBUG=-all ${ZOR_WINE})
endif()
