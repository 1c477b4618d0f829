#!/usr/bin/env bash
# Build with AddressSanitizer + UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
quiet cmake --preset asan-gcc
cmake --build --preset asan-gcc -j "$ZOR_JOBS"
ctest --preset asan-gcc -j "$ZOR_JOBS"
