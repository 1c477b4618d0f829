#!/usr/bin/env bash
# Line and branch coverage of the library's sources (ZorUtilities.m/src/) by
# the ctest suite, from the coverage preset (g++ --coverage, -O0). Prints a
# per-file line report, a per-file branch report and the totals. It reports
# only: no coverage figure fails the step, but a failing build or test does.
#
# Branches that only exception unwinding can take, and branches on lines
# without useful source (compiler-generated), are left out of the figures.
# build/coverage/coverage.json keeps the data for other reports, e.g.
#   gcovr -a build/coverage/coverage.json --html-details coverage.html
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

command -v gcovr >/dev/null || bash scripts/ensure-packages.sh check
command -v gcovr >/dev/null || { echo "coverage: gcovr is missing" >&2; exit 1; }

build=build/coverage
# Counts from earlier runs would add up with this one.
[[ -d $build ]] && find "$build" -name '*.gcda' -delete
cmake --workflow --preset coverage

gcovr --root . --filter 'ZorUtilities\.m/src/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json "$build/coverage.json" "$build"
echo "=== line coverage of ZorUtilities.m/src/"
gcovr --add-tracefile "$build/coverage.json" --txt
echo "=== branch coverage of ZorUtilities.m/src/"
gcovr --add-tracefile "$build/coverage.json" --txt --branches --print-summary
