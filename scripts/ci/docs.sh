#!/usr/bin/env bash
# The API reference, warnings as errors: the ctest test Docs.Reference (label
# docs; tests/docs/CheckDocs.sh) of the dev preset's build.
#
# ZOR_DEV_BUILD_DIR overrides the build directory (default build/dev).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if ! command -v doxygen >/dev/null; then
  echo "docs: doxygen is missing (bash scripts/ensure-packages.sh check installs it)" >&2
  exit 1
fi
build=${ZOR_DEV_BUILD_DIR:-build/dev}
quiet cmake --preset dev -B "$build"
ctest --test-dir "$build" -L '^docs$' --output-on-failure --no-tests=error \
  --output-junit ctest-junit.xml
