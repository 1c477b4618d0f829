#!/usr/bin/env bash
# The whole test suite, as CI runs it: every build of the matrix, each with
# its tests, then the tree-wide checks. Installs what it needs (Debian
# packages) when missing. Exits non-zero on the first failure.
#
#   bash scripts/check.sh              # everything
#   bash scripts/check.sh dev asan-gcc # only the named steps
#
# Steps, in order (each is scripts/ci/<step>.sh):
#   dev         g++ build, warnings as errors, ctest (unit, interface, install,
#               ABI, pretty-printer and benchmark smoke tests): workflow preset
#   clang       the default configuration built by clang++ (Debug, Release,
#               RelWithDebInfo), ctest
#   asan-gcc    g++ AddressSanitizer + UndefinedBehaviorSanitizer, ctest: workflow
#   asan-clang  clang++ AddressSanitizer + UndefinedBehaviorSanitizer, ctest: workflow
#   tsan        clang++ ThreadSanitizer, the multi-threaded tests: workflow
#   memcheck    valgrind memcheck over the unit tests of the dev build (ctest -T memcheck)
#   coverage    line and branch coverage of the library's sources (report only)
#   fuzz        corpus replay and the differential fuzzers for a bounded time (ctest)
#   abi         exported symbols and ABI against the checked-in baseline
#   docs        the API documentation, warnings as errors
#   format      clang-format and clang-tidy over the tree
#   cross       Windows x64 (MinGW-w64, Wine), 32-bit x86 and aarch64 Linux
#               (qemu-user) builds, each with its tests
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/common.sh"

ALL_STEPS=(dev clang asan-gcc asan-clang tsan memcheck coverage fuzz abi docs format cross)
if (($#)); then STEPS=("$@"); else STEPS=("${ALL_STEPS[@]}"); fi

bash scripts/ensure-packages.sh check

start_all=$SECONDS
for step in "${STEPS[@]}"; do
  script="scripts/ci/$step.sh"
  if [[ ! -f "$script" ]]; then
    echo "check: no such step: $step" >&2
    exit 2
  fi
  echo "=== $step ==="
  start=$SECONDS
  bash "$script"
  echo "=== $step passed in $((SECONDS - start)) s ==="
done
echo "check: all steps passed in $((SECONDS - start_all)) s"
