#!/usr/bin/env bash
# g++ build with warnings as errors, then every ctest test.
set -euo pipefail
cmake --preset dev >/dev/null
cmake --build --preset dev -j "${ZOR_JOBS:-2}"
ctest --preset dev -j "${ZOR_JOBS:-2}"
