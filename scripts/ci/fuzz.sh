#!/usr/bin/env bash
# The differential fuzzers, each for a bounded time. Builds the fuzz preset
# (clang++, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every target on its own working corpus under build/fuzz/fuzz-run/<target>/,
# seeded from fuzz/corpus/<target>/ (the repository's corpus is only read).
# Fails on any crash, library/model mismatch, leak, sanitizer report or slow
# input; the input that caused it is left in build/fuzz/fuzz-run/<target>/artifacts/.
#
#   bash scripts/ci/fuzz.sh                                 # 60 s per target, two at a time
#   ZOR_FUZZ_SECONDS=3600 bash scripts/ci/fuzz.sh           # an hour per target
#   ZOR_FUZZ_TARGETS=FuzzBitSet ZOR_FUZZ_SECONDS=600 bash scripts/ci/fuzz.sh
#
# Environment: ZOR_FUZZ_SECONDS (per target, default 60), ZOR_FUZZ_JOBS
# (targets at once, default 2), ZOR_FUZZ_MAX_LEN (bytes, default 4096),
# ZOR_FUZZ_TARGETS (default: all four), ZOR_JOBS (build parallelism).
#
# Without clang's fuzzer runtime the targets build as replay executables;
# the step then replays the checked-in corpus and says so.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/parallel.sh"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${ZOR_FUZZ_SECONDS:-60}"
parallel="${ZOR_FUZZ_JOBS:-2}"
max_len="${ZOR_FUZZ_MAX_LEN:-4096}"
read -r -a targets <<<"${ZOR_FUZZ_TARGETS:-FuzzHashTables FuzzIterators FuzzTagTables FuzzBitSet}"

build=build/fuzz
quiet cmake --preset fuzz
# Only the fuzz targets: they carry their own instrumented copy of the library.
cmake --build --preset fuzz --target fuzzers -j "$ZOR_JOBS"
mode="$(cat "$build/fuzz/fuzz-mode.txt")"

if [[ "$mode" != libfuzzer ]]; then
  echo "fuzz: clang's libFuzzer runtime is not available (libclang-rt-14-dev);" \
       "replaying the checked-in corpus only"
  for target in "${targets[@]}"; do
    "$build/fuzz/$target" "fuzz/corpus/$target"
  done
  exit 0
fi

export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Runs one target; leaves its log, exit status and any artifact in its folder.
fuzz_one() {
  local target="$1"
  local work="$build/fuzz-run/$target"
  rm -rf "$work/artifacts"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp "fuzz/corpus/$target"/* "$work/corpus/"
  local status=0
  "$build/fuzz/$target" "$work/corpus" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

echo "fuzz: ${targets[*]}: ${seconds} s each, ${parallel} at a time, max_len ${max_len}"
start=$SECONDS
run_parallel "$parallel" fuzz_one "${targets[@]}"

failed=()
printf '%-16s %-6s %12s %9s %6s %8s\n' target result executions exec/s cov corpus
for target in "${targets[@]}"; do
  work="$build/fuzz-run/$target"
  status="$(cat "$work/status" 2>/dev/null || echo missing)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)"
  done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -n 1 || true)"
  rate="$(sed -n 's/.*exec\/s: \([0-9]*\).*/\1/p' <<<"$done_line")"
  cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$done_line")"
  corpus="$(find "$work/corpus" -type f | wc -l)"
  result=ok
  [[ "$status" == 0 ]] || { result=FAILED; failed+=("$target"); }
  printf '%-16s %-6s %12s %9s %6s %8s\n' "$target" "$result" "${runs:-?}" "${rate:-?}" \
    "${cov:-?}" "$corpus"
done
echo "fuzz: $((SECONDS - start)) s"

for target in "${failed[@]}"; do
  work="$build/fuzz-run/$target"
  echo "=== $target failed (exit status $(cat "$work/status")); end of its log:"
  tail -n 60 "$work/log"
  echo "=== reproduce with: $build/fuzz/$target $(ls -d "$work"/artifacts/* 2>/dev/null | head -n 1)"
done
((${#failed[@]} == 0))
