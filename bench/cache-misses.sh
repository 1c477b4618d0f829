#!/usr/bin/env bash
# Last-level cache misses per operation, from valgrind's cache simulator
# (callgrind --cache-sim=yes, the simulator cachegrind uses, with the
# last level given below), for the insert and hit phases of zor_bench --count: the
# library's tag table, unsized and built for N, beside std::unordered_set and
# the inline limit table.
# Counts are deterministic: any core gives the same figures.
#
#   bash bench/cache-misses.sh [tags|heap] [N...]   # default: tags 100000 1000000
#
# ZOR_BENCH_BUILD names the build tree (default build/bench). ZOR_LL is the
# simulated last level, size,associativity,line (default 32 MiB, 16-way, 64-byte
# lines): valgrind would read the host's, which a virtual machine may report
# as hundreds of MiB, where nothing but the first touch misses.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

keys="${1:-tags}"
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(100000 1000000)
bench="${ZOR_BENCH_BUILD:-build/bench}/bench/zor_bench"
ll="${ZOR_LL:-33554432,16,64}"
[[ -x "$bench" ]] || { echo "cache-misses.sh: no benchmark program at $bench" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "cache-misses.sh: valgrind is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One row: LL misses (instruction reads, data reads and writes) and
# instructions per operation, for phases 1 (insert) and 2 (hit).
row() {
  local container="$1" n="$2" out="$work/$1.$2.out"
  if ! valgrind --tool=callgrind --cache-sim=yes "--LL=$ll" --collect-atstart=no --callgrind-out-file="$out" \
      "$bench" "--count=$container:$keys:$n" >"$work/$container.$n.log" 2>&1; then
    echo "| $container | $n | failed | | | |"
    return
  fi
  local cells=""
  for part in 1 2; do
    cells+="$(awk -v n="$n" '
      /^events:/ { for (i = 2; i <= NF; ++i) at[$i] = i }
      /^totals:/ { printf " %.2f | %.1f |", ($at["ILmr"] + $at["DLmr"] + $at["DLmw"]) / n, $at["Ir"] / n }
    ' "$out.$part")"
  done
  echo "| $container | $n |$cells"
}

echo "#### Last-level misses and instructions per operation, $keys keys (callgrind cache simulation, LL $ll)"
echo
echo "| table | N | insert LL misses | insert instructions | hit LL misses | hit instructions |"
echo "|---|---|---|---|---|---|"
for n in "${sizes[@]}"; do
  for container in tag-table tag-table-presized limit unordered_set; do
    row "$container" "$n" >"$work/$container.$n.row" &
  done
done
wait
for n in "${sizes[@]}"; do
  for container in tag-table tag-table-presized limit unordered_set; do
    cat "$work/$container.$n.row"
  done
done
