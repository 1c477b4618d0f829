#!/usr/bin/env bash
# The whole test suite, as CI runs it: every build of the matrix, each with
# its tests, then the tree-wide checks. Installs what it needs (Debian
# packages) when missing. Stops at the first failing step.
#
#   bash scripts/check.sh              # everything
#   bash scripts/check.sh dev asan-gcc # only the named steps
#   bash scripts/check.sh --help       # this text
#
# Steps, in order (each is scripts/ci/<step>.sh):
#   dev         g++ build, warnings as errors, ctest (unit, interface, install,
#               ABI, documentation, pretty-printer and benchmark smoke tests)
#   clang       the default configuration built by clang++ (Debug, Release,
#               RelWithDebInfo), ctest
#   asan-gcc    g++ AddressSanitizer + UndefinedBehaviorSanitizer, ctest: workflow
#   asan-clang  clang++ AddressSanitizer + UndefinedBehaviorSanitizer, ctest: workflow
#   tsan        clang++ ThreadSanitizer, the multi-threaded tests: workflow
#   memcheck    valgrind memcheck over the unit tests of the dev build (ctest -T memcheck)
#   coverage    line and branch coverage of the library's sources (report only)
#   fuzz        corpus replay and the differential fuzzers for a bounded time (ctest)
#   abi         exported symbols and ABI against the checked-in baseline
#   docs        the API documentation, warnings as errors
#   format      clang-format and clang-tidy over the tree
#   cross       Windows x64 (MinGW-w64, Wine), 32-bit x86 and aarch64 Linux
#               (qemu-user) builds, each with its tests
#
# Knobs (environment):
#   ZOR_JOBS    build and test parallelism (default: the CPUs this process may use)
#   CTEST_PARALLEL_LEVEL, CMAKE_BUILD_PARALLEL_LEVEL   default to ZOR_JOBS
#
# Installs, as root and only what is missing, with apt-get: the Debian
# packages of scripts/packages/check.txt (and cross.txt for the cross step);
# ensure-packages.sh prints the disk space apt reports for them.
#
# Output: one line per step, one per failing test with the tail of its
# output, and at the end the duration of the run and the tests that ctest
# counted ("N passed, N failed"). Each step's full output goes to
# build/check-logs/<step>.log, whose path is printed.
set -euo pipefail
case "${1:-}" in
  -h | --help)
    sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed -e '$d' -e 's/^# \{0,1\}//'
    # The packages themselves, from the lists ensure-packages.sh reads.
    here="$(dirname "${BASH_SOURCE[0]}")"
    for list in "check.txt:" "cross.txt: (the cross step)"; do
      echo
      echo "Debian packages it installs when missing, scripts/packages/${list%%:*}${list#*:}:"
      sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/packages/${list%%:*}" | xargs | fmt -w 76 |
        sed 's/^/  /'
    done
    exit 0
    ;;
esac
source "$(dirname "${BASH_SOURCE[0]}")/ci/common.sh"

ALL_STEPS=(dev clang asan-gcc asan-clang tsan memcheck coverage fuzz abi docs format cross)
if (($#)); then STEPS=("$@"); else STEPS=("${ALL_STEPS[@]}"); fi
shopt -s nullglob
for step in "${STEPS[@]}"; do
  if [[ ! -f "scripts/ci/$step.sh" ]]; then
    echo "check: no such step: $step (steps: ${ALL_STEPS[*]}; --help says more)" >&2
    exit 2
  fi
done

logs=build/check-logs
mkdir -p "$logs"
bash scripts/ensure-packages.sh check

# Every ctest run of a step writes its results to ctest-junit.xml in its build
# directory (scripts/ci/common.sh), or with -T memcheck to
# Testing/<tag>/DynamicAnalysis.xml; the ones a step wrote are kept beside
# its log, in $logs/<step>.junit/.
collect_results() {
  local step=$1 stamp=$2 file n=0
  rm -rf "$logs/$step.junit"
  mkdir -p "$logs/$step.junit"
  while IFS= read -r file; do
    n=$((n + 1))
    cp "$file" "$logs/$step.junit/$n.xml"
  done < <(find build -path "$logs" -prune -o \( -name ctest-junit.xml -o -name DynamicAnalysis.xml \) \
    -newer "$stamp" -print)
}
results() { python3 scripts/ctest-results.py "$@"; }

echo "check: steps ${STEPS[*]}; ZOR_JOBS=$ZOR_JOBS; full logs in $logs/<step>.log"
start_all=$SECONDS
for step in "${STEPS[@]}"; do
  log="$logs/$step.log"
  start=$SECONDS
  status=0
  touch "$logs/$step.started"
  bash "scripts/ci/$step.sh" >"$log" 2>&1 || status=$?
  collect_results "$step" "$logs/$step.started"
  if ((status == 0)); then
    printf 'check: %-10s passed in %4d s\n' "$step" $((SECONDS - start))
    continue
  fi
  printf 'check: %-10s FAILED in %4d s (status %d); full log: %s\n' "$step" $((SECONDS - start)) \
    "$status" "$log"
  report="$(results failing "$logs/$step.junit"/*.xml)"
  if [[ -n $report ]]; then
    echo "$report"
  else
    tail -n 40 "$log" | sed 's/^/    | /'
  fi
  exit 1
done
echo "check: all steps passed in $((SECONDS - start_all)) s ($(nproc) CPUs, ZOR_JOBS=$ZOR_JOBS)"
# The tests every ctest run of the steps counted, as one closing line.
junit_files=()
for step in "${STEPS[@]}"; do junit_files+=("$logs/$step.junit"/*.xml); done
read -r passed failed skipped < <(results count "${junit_files[@]}")
if ((skipped)); then echo "check: $skipped skipped"; fi
echo "check: $passed passed, $failed failed"
