#!/usr/bin/env bash
# Every unit test of the dev build (ctest label unit) under valgrind's
# memcheck, through ctest -T memcheck: invalid reads and writes, uses of
# uninitialised values, mismatched or double frees, and definite or indirect
# leaks fail the test. valgrind's options are set where the tests are
# registered (MEMORYCHECK_COMMAND_OPTIONS in tests/CMakeLists.txt). Death
# tests use the threadsafe style, whose child re-executes the binary outside
# valgrind (the child is meant to abort).
#
#   bash scripts/ci/memcheck.sh
#   bash scripts/ci/memcheck.sh -R 'ZorBitSet'   # further ctest options
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v valgrind >/dev/null || bash scripts/ensure-packages.sh check
command -v valgrind >/dev/null || { echo "memcheck: valgrind is missing" >&2; exit 1; }

quiet cmake --preset dev
cmake --build --preset dev

export GTEST_DEATH_TEST_STYLE=threadsafe
status=0
ctest --test-dir build/dev -T memcheck -L unit --output-on-failure --timeout 600 "$@" || status=$?
if ((status != 0)); then
  # valgrind's report of every test that found something.
  for log in build/dev/Testing/Temporary/MemoryChecker.*.log; do
    if grep -qE 'ERROR SUMMARY: [1-9]|(definitely|indirectly) lost: [1-9]' "$log"; then
      echo "=== $log"
      grep -v '^==[0-9]*== *$' "$log" | tail -n 80
    fi
  done
fi
exit "$status"
