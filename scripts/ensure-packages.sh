#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, when they are missing.
#   bash scripts/ensure-packages.sh check   # what scripts/check.sh needs
#   bash scripts/ensure-packages.sh bench   # the benchmark peers and the plot
#   bash scripts/ensure-packages.sh cross   # cross toolchains and emulators
# Needs root for apt-get; without it, says what is missing and goes on, so
# that the steps that need a missing tool can report it themselves.
set -uo pipefail

case "${1:-}" in
  check) wanted=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
                 libbenchmark-dev valgrind gdb gcovr abigail-tools doxygen pkg-config
                 clang-format clang-tidy python3) ;;
  bench) wanted=(libbenchmark-dev libtsl-ordered-map-dev llvm-14-dev libabsl-dev libboost-dev
                 gnuplot-nox valgrind python3) ;;
  # g++-12-multilib rather than g++-multilib: Debian's gcc-multilib conflicts
  # with its cross compilers (cmake/toolchains/linux-i686.cmake copes).
  cross) wanted=(cmake ninja-build python3 googletest binutils-mingw-w64-x86-64
                 g++-mingw-w64-x86-64-posix wine64 g++-12-multilib g++-aarch64-linux-gnu
                 qemu-user) ;;
  *) echo "usage: $0 check|bench|cross" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "ensure-packages: missing (not root, not installing): ${missing[*]}" >&2
  exit 0
fi
echo "ensure-packages: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null || true
for package in "${missing[@]}"; do
  apt-get install -y -qq --no-install-recommends "$package" >/dev/null ||
    echo "ensure-packages: could not install $package" >&2
done
exit 0
