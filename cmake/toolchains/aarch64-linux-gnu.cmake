# 64-bit ARM Linux (LP64) with Debian's aarch64 cross compiler; the tests run
# under qemu-user with the cross sysroot as the dynamic loader's prefix.
#
#   cmake -S . -B build/linux-aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZOR_CROSS_TRIPLE aarch64-linux-gnu)
set(ZOR_CROSS_SYSROOT /usr/${ZOR_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${ZOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZOR_CROSS_TRIPLE}-g++)
# The interface checks read the binaries with the target's binutils.
set(ZOR_NM ${ZOR_CROSS_TRIPLE}-nm CACHE FILEPATH "nm for the target")
set(ZOR_READELF ${ZOR_CROSS_TRIPLE}-readelf CACHE FILEPATH "readelf for the target")
set(ZOR_CXXFILT ${ZOR_CROSS_TRIPLE}-c++filt CACHE FILEPATH "c++filt for the target")

set(CMAKE_FIND_ROOT_PATH ${ZOR_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(ZOR_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(ZOR_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOR_QEMU_AARCH64} -L ${ZOR_CROSS_SYSROOT})
endif()
