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
#   bash bench/callgrind.sh --gate [keys N] # the gate below
#
# --gate counts only the library's own tables (library, tag-table) and
# limit-call, and fails when a table's insert, hit or miss exceeds
# limit-call's count of the same run by more than ZOR_GATE_MARGIN percent
# (default 5). limit-call is the design behind one out-of-line call, what the
# library's inline paths cost at best; a table that silently lost them (every
# operation through the virtual calls) costs some 35% more. Relative to a
# reference compiled and counted alongside, the gate holds across compilers
# and their versions. Without valgrind it exits 77 (skipped).
#
# Environment: ZOR_BENCH_BUILD (default build/bench) is the build tree;
# zor_bench is built there when missing (build/bench is configured first
# with the bench preset).
# Prints a markdown table on stdout.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

gate=0
if [[ "${1:-}" == "--gate" ]]; then
  gate=1
  shift
fi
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
  exit $((gate ? 77 : 0))
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Phase counts are the "totals:" lines of the dumps the program asks for, in
# order: insert, hit, miss, walk. Each container's figures per operation go
# to $work/<container>.figures, one line; its table row to stdout.
count() {
  local container="$1"
  local out="$work/$container.out"
  if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$bench" "--count=$container:$keys:$n" >"$work/$container.log" 2>&1; then
    echo "| $container | failed (see valgrind's output) | | |"
    cat "$work/$container.log" >&2
    return
  fi
  local figures=""
  for part in 1 2 3 4; do
    local total
    total="$(awk '/^totals:/ {print $2}' "$out.$part")"
    figures+="$(awk -v t="$total" -v n="$n" 'BEGIN {printf "%.1f ", t / n}')"
  done
  echo "$figures" >"$work/$container.figures"
  echo "| $container | ${figures% } |" | sed 's/ \([0-9]\)/ | \1/2g'
}

echo "#### Instructions per operation (callgrind), $keys keys, N = $(echo "$n" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')"
echo
echo "| table | insert | contains hit | contains miss | walk (per element) |"
echo "|---|---|---|---|---|"
if ((gate)); then
  containers=(library tag-table limit-call)
else
  mapfile -t containers < <("$bench" --list-counters)
fi
# The runs are independent and deterministic: side by side, then in order.
for container in "${containers[@]}"; do
  count "$container" >"$work/$container.row" &
done
wait
for container in "${containers[@]}"; do
  cat "$work/$container.row"
done
echo
if ((gate)); then
  margin="${ZOR_GATE_MARGIN:-5}"
  status=0
  for container in library tag-table; do
    if [[ ! -f "$work/$container.figures" || ! -f "$work/limit-call.figures" ]]; then
      echo "gate: no figures for $container or limit-call" >&2
      status=1
      continue
    fi
    awk -v c="$container" -v m="$margin" '
      NR == FNR { for (i = 1; i <= 3; ++i) ref[i] = $i; next }
      { split("insert hit miss", phase, " ")
        for (i = 1; i <= 3; ++i) {
          limit = ref[i] * (1 + m / 100)
          verdict = $i <= limit ? "ok" : "FAILED"
          printf "gate: %s %s %.1f, limit-call %.1f, at most %.1f: %s\n", c, phase[i], $i, ref[i], limit, verdict
          if ($i > limit) bad = 1
        }
        exit bad }' "$work/limit-call.figures" "$work/$container.figures" || status=1
  done
  exit "$status"
fi
echo "loop: the counting loop alone, with no table (subtract it for the operation by itself);"
echo "limit: the design with nothing around it (inline, no virtual call); limit-call: the same"
echo "behind one out-of-line call per operation; library: ZorHashTable;"
echo "mixed: ZorMixedIndexTable; tag-table: ZorVertexTagVertexHashTable."
