#!/usr/bin/env bash
# Instructions per operation, counted by callgrind: a figure that does not
# move with the machine's load, beside the report's times. For each table it
# runs zor_bench --count, which switches collection on only around the N
# inserts, the N contains-hits, the N contains-misses and the walk over the
# N elements, and divides each phase's instruction count by N. The benchmark's own loop (load the key,
# call, count the result) is included for every container alike. The last
# column is the part of the insertion that runs inside the library's own
# object (callgrind_annotate by object): what the library adds to the
# allocator and the loop.
#
#   bash bench/callgrind.sh                 # tags keys, N = 100,000
#   bash bench/callgrind.sh heap 100000     # other keys or N
#   bash bench/callgrind.sh --gate [keys N] # the gate below
#
# --gate counts the library's own tables, the typed containers, their
# references and the standard containers, and fails when, in the same run:
#  * library or tag-table: an insert, hit or miss exceeds limit-call's count
#    by more than ZOR_GATE_MARGIN percent (default 5). limit-call is the
#    design behind one out-of-line call, what the library's inline paths
#    cost at best; a table that silently lost them (every operation through
#    the virtual calls) costs far more;
#  * typed-set, typed-map, typed-tag-map: range-for costs more per element
#    than the walk of the standard container with the same elements, at the
#    one decimal printed: std::unordered_set of the pointers (the set),
#    std::unordered_map of the pointers (the map), std::unordered_map of the
#    32-bit tags (the tag map, whose walk hands on tags);
#  * library-presized: the instructions its insertion runs inside the
#    library exceed 100 - ZOR_GATE_INDEX_MARGIN percent (default 2) of those
#    of library-presized-virtual-index, the same table with the same index
#    behind a virtual EvalIndex override, on tags keys that never grow
#    either table. An insertion that stopped computing the library's index
#    inline runs exactly the reference's code inside the library, which the
#    allocator's share would hide in the totals.
# Relative to references compiled and counted alongside, the gate holds
# across compilers and their versions. Without valgrind it exits 77
# (skipped).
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
# order: insert, hit, miss, walk; the insertion's part in the library is the
# library's object in callgrind_annotate's listing of the first dump. Each
# container's figures per operation go to $work/<container>.figures, one
# line; its table row to stdout.
count() {
  local container="$1" with_keys="${2:-$keys}"
  local out="$work/$container.out"
  if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$bench" "--count=$container:$with_keys:$n" >"$work/$container.log" 2>&1; then
    echo "| $container | failed (see valgrind's output) | | | | |"
    cat "$work/$container.log" >&2
    return
  fi
  local figures=""
  for part in 1 2 3 4; do
    local total
    total="$(awk '/^totals:/ {print $2}' "$out.$part")"
    figures+="$(awk -v t="$total" -v n="$n" 'BEGIN {printf "%.1f ", t / n}')"
  done
  figures+="$(callgrind_annotate --inclusive=no --threshold=100 "$out.1" |
    awk -v n="$n" '/\[.*libZorUtilities[^]]*\]$/ { gsub(",", "", $1); own += $1 }
                   END { printf "%.1f", own / n }')"
  echo "$figures" >"$work/$container.figures"
  echo "| $container | $figures |" | sed 's/ \([0-9]\)/ | \1/2g'
}

echo "#### Instructions per operation (callgrind), $keys keys, N = $(echo "$n" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')"
echo
echo "| table | insert | contains hit | contains miss | walk (per element) | insert, inside the library |"
echo "|---|---|---|---|---|---|"
typed=(typed-set typed-map typed-tag-map)
index_pair=(library-presized library-presized-virtual-index)
if ((gate)); then
  containers=(library tag-table limit-call "${typed[@]}" unordered_set unordered_map
    unordered_map-tag "${index_pair[@]}")
else
  mapfile -t containers < <("$bench" --list-counters)
fi
# The runs are independent and deterministic: a few side by side, then the
# rows in order. The presized pair is counted on tags keys, which it is
# built for.
running=0
for container in "${containers[@]}"; do
  with_keys="$keys"
  [[ " ${index_pair[*]} " == *" $container "* ]] && with_keys=tags
  count "$container" "$with_keys" >"$work/$container.row" &
  if ((++running >= 3)); then
    wait -n
    running=$((running - 1))
  fi
done
wait
for container in "${containers[@]}"; do
  cat "$work/$container.row"
done
echo
if ((gate)); then
  status=0
  # figure CONTAINER COLUMN: one figure of a container's line (1 insert,
  # 2 hit, 3 miss, 4 walk, 5 insertion inside the library).
  figure() {
    [[ -f "$work/$1.figures" ]] || { echo "gate: no figures for $1" >&2; return 1; }
    awk -v i="$2" '{ print $i }' "$work/$1.figures"
  }
  # check WHAT VALUE REFERENCE LIMIT: one line, and the status.
  check() {
    awk -v what="$1" -v v="$2" -v ref="$3" -v limit="$4" 'BEGIN {
      ok = v + 0 <= limit + 0
      printf "gate: %s %s (%s), at most %s: %s\n", what, v, ref, limit, ok ? "ok" : "FAILED"
      exit !ok }' || status=1
  }
  margin="${ZOR_GATE_MARGIN:-5}"
  phases=(insert hit miss)
  for container in library tag-table; do
    for i in 1 2 3; do
      if ! value="$(figure "$container" "$i")" || ! ref="$(figure limit-call "$i")"; then
        status=1
        continue
      fi
      check "$container ${phases[i - 1]}" "$value" "limit-call $ref" \
        "$(awk -v r="$ref" -v m="$margin" 'BEGIN { printf "%.1f", r * (1 + m / 100) }')"
    done
  done
  declare -A std_of=([typed-set]=unordered_set [typed-map]=unordered_map
    [typed-tag-map]=unordered_map-tag)
  for container in "${typed[@]}"; do
    std="${std_of[$container]}"
    if ! value="$(figure "$container" 4)" || ! ref="$(figure "$std" 4)"; then
      status=1
      continue
    fi
    check "$container walk per element" "$value" "$std $ref" "$ref"
  done
  index_margin="${ZOR_GATE_INDEX_MARGIN:-2}"
  if value="$(figure "${index_pair[0]}" 5)" && ref="$(figure "${index_pair[1]}" 5)"; then
    check "${index_pair[0]} insertion inside the library" "$value" \
      "${index_pair[1]} $ref" "$(awk -v r="$ref" -v m="$index_margin" 'BEGIN { printf "%.1f", r * (1 - m / 100) }')"
  else
    status=1
  fi
  exit "$status"
fi
echo "loop: the counting loop alone, with no table (subtract it for the operation by itself);"
echo "limit: the design with nothing around it (inline, no virtual call); limit-call: the same"
echo "behind one out-of-line call per operation; library: ZorHashTable;"
echo "mixed: ZorMixedIndexTable; tag-table: ZorVertexTagVertexHashTable;"
echo "typed-set, typed-map, typed-tag-map: ZorPointerSet, ZorPointerMap and ZorTagMap<ZorVertex>,"
echo "walked by range-for; unordered_set, unordered_map: the standard containers of the"
echo "pointers; unordered_map-tag: std::unordered_map from the 32-bit tag to the vertex;"
echo "library-presized: ZorHashTable built for the N tags (no growth while inserting);"
echo "library-presized-virtual-index: the same with its index behind a virtual EvalIndex"
echo "override, the insertion a table with an index of its own takes."
