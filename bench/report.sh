#!/usr/bin/env bash
# The benchmark report: the library beside the containers a client would pick
# instead, measured on the same keys in one run, as markdown on stdout, with
# instruction counts from callgrind and a plot of ns/op against N.
#
#   bash bench/report.sh          # quick: N = 1,000 and 100,000 (about a minute)
#   bash bench/report.sh --full   # N up to 1,000,000 (several minutes)
#
# Installs the peers and gnuplot when it can (root), builds the release
# preset when needed, and leaves everything under build/release/bench-report/
# (report.md, results.json, tables.png). ZOR_BENCH_BUILD names another
# build tree that already has bench/zor_bench.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=--quick
for arg in "$@"; do
  case "$arg" in
    --full | --quick) mode="$arg" ;;
    *) echo "usage: $0 [--quick | --full]" >&2; exit 2 ;;
  esac
done

bash scripts/ensure-packages.sh bench

build="${ZOR_BENCH_BUILD:-build/release}"
if [[ -z "${ZOR_BENCH_BUILD:-}" ]]; then
  # Cheap when up to date; a configure also picks up peers installed since.
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zor_bench zor_mesh_bench >/dev/null
fi
bench="$build/bench/zor_bench"
if [[ ! -x "$bench" ]]; then
  echo "report.sh: no benchmark program at $bench" >&2
  exit 1
fi

out="$build/bench-report"
mkdir -p "$out"

# One CPU for the whole run, when the machine has more than one: fewer
# migrations, less noise between containers that are compared.
pin=()
if command -v taskset >/dev/null && (($(nproc) > 1)); then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
echo "report.sh: running the benchmarks (${mode#--} sizes)..." >&2
if ! "${pin[@]}" "$bench" "$mode" --benchmark_out="$out/results.json" --benchmark_out_format=json \
  >"$out/console.txt" 2>&1; then
  tail -20 "$out/console.txt" >&2
  exit 1
fi

: >"$out/callgrind.md"
if command -v valgrind >/dev/null; then
  echo "report.sh: counting instructions with callgrind..." >&2
  ZOR_BENCH_BUILD="$build" bash bench/callgrind.sh >"$out/callgrind.md"
else
  echo "report.sh: valgrind is missing: no instruction counts" >&2
fi

# The client workload: mesh adjacency beside the standard containers.
: >"$out/mesh.md"
if [[ -x "$build/bench/zor_mesh_bench" ]]; then
  echo "report.sh: running the mesh workload..." >&2
  "${pin[@]}" "$build/bench/zor_mesh_bench" >"$out/mesh.md"
fi

python3 bench/report.py "$out/results.json" "$out" "$out/callgrind.md" "$out/mesh.md" \
  >"$out/report.md" 2>/dev/null
cat "$out/report.md"
if command -v gnuplot >/dev/null; then
  gnuplot "$out/plot.gp" && echo "plot: $out/tables.png"
else
  echo "report.sh: gnuplot is missing: no plot (Debian: gnuplot-nox)" >&2
fi
echo "report: $out/report.md"
