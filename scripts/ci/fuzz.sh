#!/usr/bin/env bash
# The differential fuzzers, each for a bounded time, as ctest tests. Builds
# the fuzz preset (clang++, libFuzzer, AddressSanitizer + UndefinedBehavior-
# Sanitizer) and runs the tests labelled fuzz in build/fuzz/fuzz: each
# target's corpus replay, then fuzz.<target>.run, which fuzzes on a working
# corpus under build/fuzz/fuzz/fuzz-run/<target>/ seeded from
# fuzz/corpus/<target>/ (fuzz/CMakeLists.txt). Fails on any crash,
# library/model mismatch, leak, sanitizer report or slow input; ctest shows
# that test's output and the input is left in its artifacts/ folder.
#
#   bash scripts/ci/fuzz.sh                                 # 60 s per target, two at a time
#   ZOR_FUZZ_SECONDS=3600 bash scripts/ci/fuzz.sh           # an hour per target
#   ZOR_FUZZ_TARGETS=FuzzBitSet ZOR_FUZZ_SECONDS=600 bash scripts/ci/fuzz.sh
#
# Environment: ZOR_FUZZ_SECONDS (per target, default 60), ZOR_FUZZ_JOBS
# (targets at once, default 2), ZOR_FUZZ_MAX_LEN (bytes, default 4096),
# ZOR_FUZZ_TARGETS (a ctest -R regex of target names; default all).
#
# Without clang's fuzzer runtime the targets build as replay executables;
# the step then replays the checked-in corpus and says so.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${ZOR_FUZZ_SECONDS:-60}"
targets="${ZOR_FUZZ_TARGETS:-.}"
tests=build/fuzz/fuzz

quiet cmake --preset fuzz -DZORUTILITIES_FUZZ_SECONDS="$seconds" \
  -DZORUTILITIES_FUZZ_MAX_LEN="${ZOR_FUZZ_MAX_LEN:-4096}"
# Only the fuzz targets: they carry their own instrumented copy of the library.
cmake --build --preset fuzz --target fuzzers

if ctest --test-dir "$tests" -N -L fuzz-run | grep -q 'Total Tests: 0'; then
  echo "fuzz: clang's libFuzzer runtime is not available (libclang-rt-14-dev);" \
       "replaying the checked-in corpus only"
else
  echo "fuzz: ${seconds} s per target, ${ZOR_FUZZ_JOBS:-2} at a time"
fi
rm -rf "$tests"/fuzz-run/*/artifacts/*
ctest --test-dir "$tests" -L fuzz -R "$targets" -j "${ZOR_FUZZ_JOBS:-2}" --output-on-failure \
  --no-tests=error --output-junit ctest-junit.xml
# What each run reached: executions, speed and coverage (libFuzzer's last line).
grep -E '^[0-9]+/[0-9]+ Test: fuzz\..*\.run|^#[0-9]+[[:space:]]+DONE' \
  "$tests/Testing/Temporary/LastTest.log" 2>/dev/null | sed -E 's/^[0-9]+\/[0-9]+ Test: //' || true
