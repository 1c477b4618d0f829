#!/usr/bin/env bash
# g++ build with warnings as errors, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
quiet cmake --preset dev
cmake --build --preset dev -j "$ZOR_JOBS"
ctest --preset dev -j "$ZOR_JOBS"
