#!/usr/bin/env bash
# The ABI of libZorUtilities.so against the checked-in baseline in abi/: the
# ctest test Abi.Baseline (label abi; tests/abi/CheckAbi.sh says what it
# compares) of the dev preset's build (build/dev, RelWithDebInfo: abidw reads
# the debug information), configuring and building the library when needed.
#
#   bash scripts/ci/abi.sh            # compare the dev build with the baseline
#   bash scripts/ci/abi.sh --update   # rewrite the baseline from the dev build
#
# Changing the exported interface:
#  * compatible (additions), or any change of the description abidw writes
#    (the check fails until the baseline is exactly what --update writes):
#    run --update and commit the new baseline with the change;
#  * incompatible (a removed or changed symbol, a changed layout or vtable):
#    run --update and raise ZORUTILITIES_SOVERSION in the top CMakeLists.txt,
#    both in the same commit as the change.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

mode=check
case "${1:-}" in
  "") ;;
  --update) mode=update ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

for tool in abidw abidiff nm c++filt; do
  command -v "$tool" >/dev/null || bash scripts/ensure-packages.sh check
  command -v "$tool" >/dev/null || { echo "abi: $tool not found" >&2; exit 1; }
done

build=build/dev
quiet cmake --preset dev
quiet cmake --build --preset dev --target ZorUtilities
if [[ $mode == update ]]; then
  bash tests/abi/CheckAbi.sh "$build/ZorUtilities.m/libZorUtilities.so" . "$build/abi" --update
else
  ctest --preset dev -L '^abi$'
fi
