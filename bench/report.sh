#!/usr/bin/env bash
# The benchmark report: the library beside the containers a client would pick
# instead, measured on the same keys in one run, as markdown on stdout, with
# instruction counts from callgrind and a plot of ns/op against N.
#
#   bash bench/report.sh          # quick: N = 1,000 and 100,000 (about a minute)
#   bash bench/report.sh --full   # N up to 1,000,000 (several minutes)
#
# Installs the peers and gnuplot when it can (root), builds the release
# preset when needed, and leaves everything under build/bench/bench-report/
# (report.md, results.json, tables.png). ZOR_BENCH_BUILD names another
# build tree that already has bench/zor_bench.
set -euo pipefail
for arg in "$@"; do
  if [[ $arg == -h || $arg == --help ]]; then
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -e '$d' -e 's/^# \{0,1\}//'
    exit 0
  fi
done
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

mode=--quick
for arg in "$@"; do
  case "$arg" in
    --full | --quick) mode="$arg" ;;
    *) echo "usage: $0 [--quick | --full | --help]" >&2; exit 2 ;;
  esac
done

bash scripts/ensure-packages.sh bench

build="${ZOR_BENCH_BUILD:-build/bench}"
if [[ -z "${ZOR_BENCH_BUILD:-}" ]]; then
  # Cheap when up to date; a configure also picks up peers installed since.
  quiet cmake --preset bench
  quiet cmake --build --preset bench -j "$ZOR_JOBS" --target zor_bench zor_mesh_bench
  # The layer's cost program needs valgrind's headers; without them it is not built.
  quiet cmake --build --preset bench -j "$ZOR_JOBS" --target zor_layer_cost || true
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
# Progress on stderr while the benchmarks run (about a minute in quick mode): the
# benchmark that is running, how many of how many are done. One line per
# family and size in a log, one updated line on a terminal.
total=$("$bench" "$mode" --benchmark_list_tests=true 2>/dev/null | wc -l)
echo "report.sh: running $total benchmarks (${mode#--} sizes), about a minute in quick mode..." >&2
progress() {
  local count=0 last="" group="" line name start=$SECONDS
  while IFS= read -r line; do
    name=${line%% *}
    [[ $name == */* ]] || continue
    name=${name%_mean}; name=${name%_median}; name=${name%_stddev}; name=${name%_cv}
    name=${name%_min}; name=${name%_max}
    name=${name%%/iterations:*}; name=${name%%/repeats:*}; name=${name%%/manual_time*}
    [[ $name == "$last" ]] && continue
    last=$name
    count=$((count + 1))
    if [[ -t 2 ]]; then
      printf '\r\033[K[%3d/%d] %s' "$count" "$total" "$name" >&2
    else
      # One line per table key kind and size, one for the bit sets, one for
      # the time stamp (tables/<kind>/<set|map>/<container>/<op>/<N>).
      IFS=/ read -r -a parts <<<"$name"
      local now
      case ${parts[0]} in
        tables) now="tables, ${parts[1]} keys, N = ${parts[5]:-?}" ;;
        bitset) now="bit sets" ;;
        timestamp) now="time stamp" ;;
        *) now=${parts[0]} ;;
      esac
      if [[ $now != "$group" ]]; then
        group=$now
        printf '[%3d/%d] %s\n' "$count" "$total" "$now" >&2
      fi
    fi
  done
  [[ -t 2 ]] && printf '\r\033[K' >&2
  echo "report.sh: $count of $total benchmarks done in $((SECONDS - start)) s" >&2
}
if ! "${pin[@]}" "$bench" "$mode" --benchmark_out="$out/results.json" --benchmark_out_format=json \
  2>&1 | tee "$out/console.txt" | progress; then
  tail -20 "$out/console.txt" >&2
  exit 1
fi
if grep -q "Library was built as DEBUG" "$out/console.txt"; then
  echo "report.sh: the benchmark output's \"Library was built as DEBUG\" warning is about the" \
    "Google Benchmark library Debian ships (libbenchmark, built without NDEBUG), not about" \
    "ZorUtilities, which the bench preset builds with -O3 -DNDEBUG." >&2
fi

: >"$out/callgrind.md"
if command -v valgrind >/dev/null; then
  echo "report.sh: counting instructions with callgrind..." >&2
  ZOR_BENCH_BUILD="$build" bash bench/callgrind.sh >"$out/callgrind.md"
  # The header-only layer beside the raw calls it wraps.
  if [[ -x "$build/bench/zor_layer_cost" ]]; then
    echo >>"$out/callgrind.md"
    ZOR_BENCH_BUILD="$build" bash bench/layer-callgrind.sh >>"$out/callgrind.md"
  fi
else
  echo "report.sh: valgrind is missing: no instruction counts" >&2
fi

# The client workload: mesh adjacency beside the standard containers.
: >"$out/mesh.md"
if [[ -x "$build/bench/zor_mesh_bench" ]]; then
  echo "report.sh: running the mesh workload..." >&2
  "${pin[@]}" "$build/bench/zor_mesh_bench" >"$out/mesh.md"
  if command -v valgrind >/dev/null; then
    echo "report.sh: last-level misses of the mesh step with cachegrind..." >&2
    bash bench/mesh-cachegrind.sh "$build/bench/zor_mesh_bench" >>"$out/mesh.md"
  fi
fi

# Heap bytes and buckets per element by key kind, from the allocator.
: >"$out/memory.md"
if [[ -x "$build/bench/zor_layer_cost" ]]; then
  for n in 1000 65535; do
    "$build/bench/zor_layer_cost" memory "$n" >>"$out/memory.md"
    echo >>"$out/memory.md"
  done
fi

python3 bench/report.py "$out/results.json" "$out" "$out/callgrind.md" "$out/mesh.md" \
  "$out/memory.md" >"$out/report.md"
cat "$out/report.md"
if command -v gnuplot >/dev/null; then
  gnuplot "$out/plot.gp" && echo "plot: $out/tables.png"
else
  echo "report.sh: gnuplot is missing: no plot (Debian: gnuplot-nox)" >&2
fi
echo "report: $out/report.md"
