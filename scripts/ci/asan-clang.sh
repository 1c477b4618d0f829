#!/usr/bin/env bash
# Build with AddressSanitizer + UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
cmake --preset asan-clang >/dev/null
cmake --build --preset asan-clang -j "${ZOR_JOBS:-2}"
ctest --preset asan-clang -j "${ZOR_JOBS:-2}"
