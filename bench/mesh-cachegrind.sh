#!/usr/bin/env bash
# Last-level cache misses of each variant of the mesh workload, for the step
# to the second-largest mesh, under cachegrind: the whole step less the run
# that only makes the mesh, and the walk alone (the run up to the walk less
# the run up to the build), per element walked, against std's and against
# the atom's floor. Markdown on stdout. ZOR_LL is the simulated last level as
# in cache-misses.sh (default 32 MiB, 16-way, 64-byte lines); ZOR_JOBS runs
# that many at once (default: the CPUs).
#
#   bash bench/mesh-cachegrind.sh path/to/zor_mesh_bench
set -euo pipefail
mesh="${1:?usage: mesh-cachegrind.sh path/to/zor_mesh_bench}"
ll="${ZOR_LL:-33554432,16,64}"
jobs="${ZOR_JOBS:-$(nproc)}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# misses NAME OPTION VARIANT: LL misses (instruction reads, data reads and
# writes) and instructions of one run, then what the program printed.
misses() {
  local name="$1" option="$2" variant="$3"
  valgrind --tool=cachegrind --cache-sim=yes "--LL=$ll" --cachegrind-out-file="$work/$name.out" \
    "$mesh" "$option" "$variant" >"$work/$name.log" 2>&1 || { echo "failed"; return; }
  awk '/^events:/ { for (i = 2; i <= NF; ++i) at[$i] = i - 1 }
       /^summary:/ { printf "%d %d", $(at["ILmr"] + 1) + $(at["DLmr"] + 1) + $(at["DLmw"] + 1), $(at["Ir"] + 1) }' \
    "$work/$name.out"
  echo " $(grep -v '^==' "$work/$name.log" | tail -1)"
}

mapfile -t variants < <("$mesh" --list-variants)
runs=("none --only none")
for variant in "${variants[@]}"; do
  runs+=("$variant --only $variant" "$variant-walk --only-walk $variant"
    "$variant-build --only-build $variant")
done
running=0
for run in "${runs[@]}"; do
  read -r name option variant <<<"$run"
  misses "$name" "$option" "$variant" >"$work/$name.row" &
  if ((++running >= jobs)); then
    wait -n
    running=$((running - 1))
  fi
done
wait
# A row: misses, instructions, then the program's line (variant, edges,
# elements walked).
figure() { awk -v i="$2" '{ print $i }' "$work/$1.row"; }
base_misses="$(figure none 1)"
base_ir="$(figure none 2)"
std_misses=$(($(figure std 1) - base_misses))
std_walk_misses=$(($(figure std-walk 1) - $(figure std-build 1)))
walked="$(figure std-walk 5)"
echo "#### Last-level misses of the step to the second-largest mesh (cachegrind, LL $ll)"
echo
echo "| variant | LL misses (millions) | x std | instructions (millions) |"
echo "|---|---|---|---|"
for variant in "${variants[@]}"; do
  awk -v v="$variant" -v m="$(($(figure "$variant" 1) - base_misses))" \
    -v ir="$(($(figure "$variant" 2) - base_ir))" -v s="$std_misses" \
    'BEGIN { printf "| %s | %.2f | %.2f | %.0f |\n", v, m / 1e6, m / s, ir / 1e6 }'
done
echo
echo "#### The walk of that step, per element walked (cachegrind, LL $ll)"
echo
echo "$(echo "$walked" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta') elements walked: every vertex by tag, each of its neighbours, every"
echo "edge and every output vertex, in creation order. The atom's floor: each element the"
echo "library walks is a 64-byte atom, one line of the last level, which a walk over more"
echo "atoms than the last level holds reads at least once: 1.00 miss per element."
echo
echo "| variant | LL misses per element | x std | the atom's floor | instructions per element |"
echo "|---|---|---|---|---|"
for variant in "${variants[@]}"; do
  if [[ "$(figure "$variant-walk" 5)" != "$walked" ]]; then
    echo "mesh-cachegrind.sh: $variant walks $(figure "$variant-walk" 5) elements, std $walked" >&2
    exit 1
  fi
  awk -v v="$variant" -v m="$(($(figure "$variant-walk" 1) - $(figure "$variant-build" 1)))" \
    -v ir="$(($(figure "$variant-walk" 2) - $(figure "$variant-build" 2)))" \
    -v s="$std_walk_misses" -v n="$walked" -v floor="$([[ $variant == std ]] && echo "—" || echo 1.00)" \
    'BEGIN { printf "| %s | %.2f | %.2f | %s | %.1f |\n", v, m / n, m / s, floor, ir / n }'
done
echo
