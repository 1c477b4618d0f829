#!/usr/bin/env bash
# The library's main job, from a fresh clone: a Release build installed to a
# local prefix, the example client built and run against the installed
# package, then the benchmark report beside the usual alternatives.
#
#   bash scripts/report.sh          # quick report (N up to 100,000, about a minute)
#   bash scripts/report.sh --full   # N up to 1,000,000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ci/common.sh"

bash scripts/ensure-packages.sh bench

prefix="$PWD/build/bench/install"
quiet cmake --preset bench
cmake --build --preset bench -j "$ZOR_JOBS"
quiet cmake --install build/bench --prefix "$prefix"
echo "installed to build/bench/install"

quiet cmake -S examples -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix"
cmake --build build/example
echo "--- example client, linked against the installed package ---"
build/example/zor_example

if [[ -f bench/report.sh ]]; then
  bash bench/report.sh "$@"
fi
