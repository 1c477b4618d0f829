#!/usr/bin/env bash
# Build with AddressSanitizer + UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
cmake --preset asan-gcc >/dev/null
cmake --build --preset asan-gcc -j "${ZOR_JOBS:-2}"
ctest --preset asan-gcc -j "${ZOR_JOBS:-2}"
