#!/usr/bin/env bash
# Build with AddressSanitizer + UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
quiet cmake --preset asan-clang
cmake --build --preset asan-clang -j "$ZOR_JOBS"
ctest --preset asan-clang -j "$ZOR_JOBS"
