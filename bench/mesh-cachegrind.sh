#!/usr/bin/env bash
# Last-level cache misses of each variant of the mesh workload, for the step
# to the second-largest mesh, under cachegrind: one run a variant, less the
# run that only makes the mesh. Markdown on stdout. ZOR_LL is the simulated
# last level as in cache-misses.sh (default 32 MiB, 16-way, 64-byte lines).
#
#   bash bench/mesh-cachegrind.sh path/to/zor_mesh_bench
set -euo pipefail
mesh="${1:?usage: mesh-cachegrind.sh path/to/zor_mesh_bench}"
ll="${ZOR_LL:-33554432,16,64}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# LL misses (instruction reads, data reads and writes) and instructions.
misses() {
  valgrind --tool=cachegrind --cache-sim=yes "--LL=$ll" --cachegrind-out-file="$work/$1.out" \
    "$mesh" --only "$1" >"$work/$1.log" 2>&1 || { echo "failed"; return; }
  awk '/^events:/ { for (i = 2; i <= NF; ++i) at[$i] = i - 1 }
       /^summary:/ { printf "%d %d\n", $(at["ILmr"] + 1) + $(at["DLmr"] + 1) + $(at["DLmw"] + 1), $(at["Ir"] + 1) }' \
    "$work/$1.out"
}

mapfile -t variants < <("$mesh" --list-variants)
for variant in none "${variants[@]}"; do
  misses "$variant" >"$work/$variant.row" &
done
wait
read -r base_misses base_ir <"$work/none.row"
read -r std_misses _ <"$work/std.row"
std_misses=$((std_misses - base_misses))
echo "#### Last-level misses of the step to the second-largest mesh (cachegrind, LL $ll)"
echo
echo "| variant | LL misses (millions) | x std | instructions (millions) |"
echo "|---|---|---|---|"
for variant in "${variants[@]}"; do
  read -r m ir <"$work/$variant.row"
  awk -v v="$variant" -v m="$((m - base_misses))" -v ir="$((ir - base_ir))" -v s="$std_misses" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.0f |\n", v, m / 1e6, m / s, ir / 1e6 }'
done
echo
