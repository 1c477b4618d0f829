#!/usr/bin/env bash
# Instructions per element, counted by callgrind, of the header-only layer
# beside the raw calls it wraps: walks (range-for against the hand-written
# iterator loop), lookups (typed against GetAssoc and a cast) and
# insertion that says whether the key was new (present keys, new keys); and
# lookups of heap keys with the default and the mixed index. Each job runs on its own under callgrind
# with collection only around the measured rounds (bench/LayerCost.cpp).
#
#   bash bench/layer-callgrind.sh            # N = 10,000, 10 rounds
#   bash bench/layer-callgrind.sh 100000 5
#
# Environment: ZOR_BENCH_BUILD (default build/bench) is the build tree;
# it is configured with the bench preset when missing. Prints a markdown
# table on stdout.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/ci/common.sh"

n="${1:-10000}"
rounds="${2:-10}"
build="${ZOR_BENCH_BUILD:-build/bench}"
program="$build/bench/zor_layer_cost"

callgrind_targets layer-callgrind.sh "$build" zor_layer_cost

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

per_element() {
  local job="$1"
  local out="$work/$job.out"
  if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" \
      "$program" "$job" "$n" "$rounds" >"$work/$job.log" 2>&1; then
    cat "$work/$job.log" >&2
    echo "failed"
    return
  fi
  awk -v n="$n" -v r="$rounds" '/^(summary|totals):/ {t = $2} END {printf "%.2f", t / (n * r)}' "$out"
}

echo "#### Instructions per element (callgrind), N = $n, $rounds rounds"
echo
echo "| job | raw | layer | layer / raw |"
echo "|---|---|---|---|"
for job in walk-set walk-pairs walk-tags lookup lookup-tag insert-present insert-new; do
  raw="$(per_element "$job-raw")"
  layer="$(per_element "$job-layer")"
  ratio="$(awk -v a="$layer" -v b="$raw" 'BEGIN {printf "%.3f", a / b}')"
  echo "| $job | $raw | $layer | $ratio |"
done
echo
echo "#### Contains of heap keys (48-byte objects in allocation order), N = $n"
echo
echo "| table | default index | mixed index | mixed / default |"
echo "|---|---|---|---|"
for table in heap heap-assoc; do
  default="$(per_element "$table-contains-default")"
  mixed="$(per_element "$table-contains-mixed")"
  ratio="$(awk -v a="$mixed" -v b="$default" 'BEGIN {printf "%.3f", a / b}')"
  echo "| $table | $default | $mixed | $ratio |"
done
