#!/usr/bin/env bash
# Every GoogleTest executable of the dev build under valgrind's memcheck:
# invalid reads and writes, uses of uninitialised values, mismatched or
# double frees, and definite or indirect leaks fail the step.
#
# The executables are found from ctest's own list (every test that
# gtest_discover_tests registered), so a new test executable joins without
# a change here. Each runs once, all its tests in one process; death tests
# use the threadsafe style, whose child re-executes the binary outside
# valgrind (the child is meant to abort). Executables run ZOR_JOBS at a time.
# Needs valgrind and nm (binutils).
#
#   bash scripts/ci/memcheck.sh
#   ZOR_MEMCHECK_FILTER='ZorBitSet*' bash scripts/ci/memcheck.sh   # a gtest filter
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/parallel.sh"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

jobs="$ZOR_JOBS"
filter="${ZOR_MEMCHECK_FILTER:-*}"

command -v valgrind >/dev/null || bash scripts/ensure-packages.sh check
command -v valgrind >/dev/null || { echo "memcheck: valgrind is missing" >&2; exit 1; }

quiet cmake --preset dev
cmake --build --preset dev -j "$jobs"

mapfile -t executables < <(
  ctest --preset dev --show-only=json-v1 | python3 -c '
import json, sys
seen = []
for test in json.load(sys.stdin).get("tests", []):
    command = test.get("command") or []
    if any(a.startswith("--gtest_filter=") for a in command[1:]) and command[0] not in seen:
        seen.append(command[0])
print("\n".join(seen))')
if ((${#executables[@]} == 0)); then
  echo "memcheck: no GoogleTest executables registered with ctest" >&2
  exit 1
fi

logs=build/dev/memcheck
rm -rf "$logs"
mkdir -p "$logs"

# Runs one executable under memcheck; leaves its logs and status in $logs.
check_one() {
  local executable="$1"
  local name
  name="$(basename "$executable")"
  local begin=$SECONDS status=0
  # An executable that replaces operator new (the allocation-failure
  # injector) keeps its own: memcheck then sees the malloc and free beneath
  # it, and the injector still counts and fails allocations.
  local own_new=()
  if nm -D --defined-only "$executable" 2>/dev/null | grep -qw _Znwm; then
    own_new=(--soname-synonyms=somalloc=nouserintercepts)
  fi
  valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --num-callers=30 "${own_new[@]}" --log-file="$logs/$name.valgrind" \
    "$executable" --gtest_death_test_style=threadsafe --gtest_filter="$filter" \
    >"$logs/$name.out" 2>&1 || status=$?
  echo "$status $((SECONDS - begin))" >"$logs/$name.status"
}

echo "memcheck: ${#executables[@]} executables, $jobs at a time"
start=$SECONDS
run_parallel "$jobs" check_one "${executables[@]}"

failed=()
printf '%-44s %-6s %6s %7s %s\n' executable result tests seconds valgrind
for executable in "${executables[@]}"; do
  name="$(basename "$executable")"
  read -r status took <"$logs/$name.status" || { status=missing; took=?; }
  errors="$(grep -o 'ERROR SUMMARY: [0-9]* errors' "$logs/$name.valgrind" | tail -n 1 || true)"
  lost="$(grep -E 'definitely lost:|indirectly lost:' "$logs/$name.valgrind" |
          sed 's/.*\(definitely\|indirectly\) lost: \([0-9,]*\) bytes.*/\1 \2/' | tr '\n' ' ' || true)"
  tests="$(grep -o '^\[  PASSED  \] [0-9]*' "$logs/$name.out" | grep -o '[0-9]*$' || echo 0)"
  result=ok
  [[ "$status" == 0 ]] || { result=FAILED; failed+=("$name"); }
  printf '%-44s %-6s %6s %7s %s\n' "$name" "$result" "$tests" "$took" \
    "${errors:-no summary}${lost:+, lost: $lost}"
done
echo "memcheck: $((SECONDS - start)) s"

for name in "${failed[@]}"; do
  echo "=== $name failed; valgrind's report:"
  grep -v '^==[0-9]*== *$' "$logs/$name.valgrind" | tail -n 80
  echo "=== end of its output:"
  tail -n 30 "$logs/$name.out"
done
((${#failed[@]} == 0))
