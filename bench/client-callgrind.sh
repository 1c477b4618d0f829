#!/usr/bin/env bash
# Instructions per insertion and per hit, counted by callgrind, of a table
# the client derives from ZorHashTable without overriding anything, and of
# ZorHashTable itself, each from a PIE and from a non-PIE executable
# (bench/ClientDerivedCost.cpp). Tags keys; the counting loop is included.
#
#   bash bench/client-callgrind.sh           # N = 100,000
#   bash bench/client-callgrind.sh 10000
#
# Environment: ZOR_BENCH_BUILD (default build/bench) is the build tree;
# it is configured with the release preset when missing. Prints a markdown
# table on stdout.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

n="${1:-100000}"
build="${ZOR_BENCH_BUILD:-build/bench}"

callgrind_targets client-callgrind.sh "$build" zor_client_cost_pie zor_client_cost_nopie

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

row() {
  local kind="$1" table="$2"
  local out="$work/$kind-$table.out"
  if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$build/bench/zor_client_cost_$kind" "$table" "$n" >"$work/$kind-$table.log" 2>&1; then
    cat "$work/$kind-$table.log" >&2
    echo "| $kind | $table | failed | |"
    return
  fi
  local line="| $kind | $table"
  for part in 1 2; do
    line+=" | $(awk '/^totals:/ {print $2}' "$out.$part" | awk -v n="$n" '{printf "%.1f", $1 / n}')"
  done
  echo "$line |"
}

echo "#### Instructions per operation (callgrind), client-derived table, tags keys, N = $n"
echo
echo "| executable | table | insert | contains hit |"
echo "|---|---|---|---|"
for kind in pie nopie; do
  for table in library derived; do
    row "$kind" "$table"
  done
done
echo
echo "derived: a class of the executable that derives from ZorHashTable and overrides nothing."
