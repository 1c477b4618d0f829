#!/usr/bin/env bash
# The dev workflow preset: g++ with warnings as errors, then every ctest test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --workflow --preset dev
