#!/usr/bin/env bash
# The default configuration, as a user builds it with clang++: no preset, no
# option but the build type, tests on (their default), then every ctest test.
# Each build type, since only Release links with link-time optimisation.
#
#   bash scripts/ci/clang.sh                 # Debug, Release, RelWithDebInfo
#   bash scripts/ci/clang.sh Release         # only the named ones
#
# Builds go to build/clang-<type>.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if (($#)); then types=("$@"); else types=(Debug Release RelWithDebInfo); fi
for type in "${types[@]}"; do
  build="build/clang-$type"
  echo "--- clang++ $type"
  start=$SECONDS
  CXX=clang++ quiet cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type"
  quiet cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 600
  echo "--- clang++ $type passed in $((SECONDS - start)) s"
done
