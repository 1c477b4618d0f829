#!/usr/bin/env bash
# Instructions per operation, counted by callgrind: a figure that does not
# move with the machine's load, beside the report's times. For each table it
# runs zor_bench --count, which switches collection on only around the N
# inserts, the N contains-hits, the N contains-misses and the walk over the
# N elements, and divides each phase's instruction count by N. The benchmark's own loop (load the key,
# call, count the result) is included for every container alike.
#
#   bash bench/callgrind.sh                 # tags keys, N = 100,000
#   bash bench/callgrind.sh heap 100000     # other keys or N
#
# Environment: ZOR_BENCH_BUILD (default build/bench) is the build tree;
# zor_bench is built there when missing (build/bench is configured first
# with the bench preset).
# Prints a markdown table on stdout.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

keys="${1:-tags}"
n="${2:-100000}"
build="${ZOR_BENCH_BUILD:-build/bench}"
bench="$build/bench/zor_bench"

if [[ ! -x "$bench" ]]; then
  if [[ -z "${ZOR_BENCH_BUILD:-}" ]]; then
    quiet cmake --preset bench
  elif [[ ! -f "$build/CMakeCache.txt" ]]; then
    echo "callgrind.sh: $build is not a configured build tree" >&2
    exit 1
  fi
  quiet cmake --build "$build" -j "$ZOR_JOBS" --target zor_bench
fi
[[ -x "$bench" ]] || { echo "callgrind.sh: no benchmark program at $bench" >&2; exit 1; }
if ! command -v valgrind >/dev/null; then
  echo "callgrind.sh: valgrind is not installed (Debian: valgrind); no instruction counts" >&2
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Phase counts are the "totals:" lines of the dumps the program asks for, in
# order: insert, hit, miss, walk.
count() {
  local container="$1"
  local out="$work/$container.out"
  if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$bench" "--count=$container:$keys:$n" >"$work/$container.log" 2>&1; then
    echo "| $container | failed (see valgrind's output) | | |"
    return
  fi
  local row="| $container"
  for part in 1 2 3 4; do
    local total
    total="$(awk '/^totals:/ {print $2}' "$out.$part")"
    row+=" | $(awk -v t="$total" -v n="$n" 'BEGIN {printf "%.1f", t / n}')"
  done
  echo "$row |"
}

echo "#### Instructions per operation (callgrind), $keys keys, N = $(echo "$n" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')"
echo
echo "| table | insert | contains hit | contains miss | walk (per element) |"
echo "|---|---|---|---|---|"
mapfile -t containers < <("$bench" --list-counters)
# The runs are independent and deterministic: side by side, then in order.
for container in "${containers[@]}"; do
  count "$container" >"$work/$container.row" &
done
wait
for container in "${containers[@]}"; do
  cat "$work/$container.row"
done
echo
echo "loop: the counting loop alone, with no table (subtract it for the operation by itself);"
echo "limit: the design with nothing around it (inline, no virtual call); limit-call: the same"
echo "behind one out-of-line call per operation; library: ZorHashTable;"
echo "mixed: ZorMixedIndexTable; tag-table: ZorVertexTagVertexHashTable."
