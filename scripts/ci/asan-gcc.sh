#!/usr/bin/env bash
# The asan-gcc workflow preset: g++ with AddressSanitizer and
# UndefinedBehaviorSanitizer, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --workflow --preset asan-gcc
