# shellcheck shell=bash
# Sourced by scripts/check.sh, every CI step and the bench scripts:
#  * the caller runs from the repository root, wherever it was started;
#  * ZOR_JOBS (build and test parallelism) has its one default here, and
#    reaches cmake --build and ctest through their environment variables;
#  * every ctest run writes its results to ctest-junit.xml in its build
#    directory (the test presets' outputJUnitFile, else --output-junit),
#    where scripts/check.sh reads each step's (ctest -T memcheck writes its
#    own Testing/<tag>/DynamicAnalysis.xml instead);
#  * quiet COMMAND... runs COMMAND with its output kept aside, and prints
#    that output only when COMMAND fails: a failed build shows its errors;
#  * callgrind_targets SCRIPT BUILD TARGET... (the callgrind bench scripts)
#    fails unless valgrind is installed, configures BUILD with the bench
#    preset when it is not configured, and builds the TARGETs there.
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit
export ZOR_JOBS="${ZOR_JOBS:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$ZOR_JOBS}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$ZOR_JOBS}"

quiet() {
  local log status=0
  log="$(mktemp)"
  "$@" >"$log" 2>&1 || status=$?
  ((status == 0)) || { cat "$log" >&2; echo "failed (status $status): $*" >&2; }
  rm -f "$log"
  return "$status"
}

callgrind_targets() {
  local script="$1" build="$2"
  shift 2
  if ! command -v valgrind >/dev/null; then
    echo "$script: valgrind is not installed (Debian: valgrind)" >&2
    exit 1
  fi
  if [[ ! -f $build/CMakeCache.txt ]]; then
    quiet cmake --preset bench
  fi
  quiet cmake --build "$build" -j "$ZOR_JOBS" --target "$@"
}
