#!/usr/bin/env bash
# The library and its tests on the platforms other than x86-64 Linux, each
# cross-built with Debian's toolchains and tested under an emulator:
#
#   windows-x64    MinGW-w64 (LLP64), ZorUtilities.dll, tests under Wine
#   linux-i686     g++ -m32 (ILP32), tests run natively
#   linux-aarch64  aarch64-linux-gnu-g++ (LP64), tests under qemu-user
#
#   bash scripts/ci/cross.sh                 # all three
#   bash scripts/ci/cross.sh linux-aarch64   # only the named ones
#
# Each platform is a configure, build and test preset of its own name
# (CMakePresets.json: its toolchain file, build/<platform>). This script adds
# what presets cannot do: GoogleTest built for each target from Debian's
# sources (googletest) into build/googletest-<platform>/install, where the
# preset looks for it, and for Windows the Wine prefix and server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$PWD

all=(windows-x64 linux-i686 linux-aarch64)
if (($#)); then platforms=("$@"); else platforms=("${all[@]}"); fi

bash scripts/ensure-packages.sh cross

for platform in "${platforms[@]}"; do
  [[ " ${all[*]} " == *" $platform "* ]] ||
    { echo "cross: unknown platform $platform (one of: ${all[*]})" >&2; exit 2; }
done

wine_prefixes=()
stop_wine() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

for platform in "${platforms[@]}"; do
  gtest_build="build/googletest-$platform"
  gtest_prefix="$root/$gtest_build/install"
  build="build/$platform"
  mkdir -p "$build"
  echo "--- $platform"
  start=$SECONDS
  # The preset's toolchain file, for GoogleTest's build.
  toolchain="$(cmake --preset "$platform" -N |
    sed -n 's/^ *CMAKE_TOOLCHAIN_FILE[^=]*="\(.*\)"$/\1/p')"

  if [[ ! -f $gtest_prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
    quiet cmake -S /usr/src/googletest -B "$gtest_build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest_prefix"
    quiet cmake --build "$gtest_build" -j "$ZOR_JOBS" --target install
  fi

  if [[ $platform == windows-x64 ]]; then
    # A Wine prefix of the build's own and one Wine server for the whole
    # step: left to itself, the server quits a few seconds after its last
    # program, and a test starting just then fails with "wine client error:
    # recvmsg: Connection reset by peer".
    export WINEPREFIX="$root/$build/wine" WINEDEBUG=-all
    wine_prefixes+=("$WINEPREFIX")
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver -p
    # Set the prefix up once, before the build runs the test programs (to
    # list their tests) several at a time.
    quiet /usr/lib/wine/wine64 wineboot --init
  fi
  quiet cmake --preset "$platform"
  cmake --build --preset "$platform"
  ctest --preset "$platform"
  echo "--- $platform passed in $((SECONDS - start)) s"
done
