#!/usr/bin/env bash
# The asan-clang workflow preset: clang++ with AddressSanitizer and
# UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --workflow --preset asan-clang
