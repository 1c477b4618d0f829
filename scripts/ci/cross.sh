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
# GoogleTest is built for each target from Debian's sources (googletest).
# Builds go to build/<platform>, GoogleTest to build/googletest-<platform>.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$PWD

all=(windows-x64 linux-i686 linux-aarch64)
if (($#)); then platforms=("$@"); else platforms=("${all[@]}"); fi

bash scripts/ensure-packages.sh cross

toolchain_of() {
  case "$1" in
    windows-x64) echo mingw-w64-x86_64 ;;
    linux-i686) echo linux-i686 ;;
    linux-aarch64) echo aarch64-linux-gnu ;;
    *) echo "cross: unknown platform $1 (one of: ${all[*]})" >&2; return 1 ;;
  esac
}

wine_prefixes=()
stop_wine() {
  local prefix
  for prefix in "${wine_prefixes[@]}"; do
    WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

for platform in "${platforms[@]}"; do
  toolchain="$root/cmake/toolchains/$(toolchain_of "$platform").cmake"
  gtest_build="build/googletest-$platform"
  gtest_prefix="$root/$gtest_build/install"
  build="build/$platform"
  mkdir -p "$build"
  echo "--- $platform"
  start=$SECONDS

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
  quiet cmake -S . -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORUTILITIES_WARNINGS_AS_ERRORS=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest"
  cmake --build "$build" -j "$ZOR_JOBS"
  ctest --test-dir "$build" -j "$ZOR_JOBS" --output-on-failure --no-tests=error --timeout 600
  echo "--- $platform passed in $((SECONDS - start)) s"
done
