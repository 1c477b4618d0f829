#!/usr/bin/env bash
# The default configuration, as a user builds it with clang++: CXX=clang++,
# no option but the build type, tests on (their default), then every ctest
# test. Each build type, since only Release links with link-time
# optimisation: the presets clang-debug, clang-release and
# clang-relwithdebinfo (CMakePresets.json).
#
#   bash scripts/ci/clang.sh                 # Debug, Release, RelWithDebInfo
#   bash scripts/ci/clang.sh Release         # only the named ones
#
# Builds go to build/clang-<type, in lower case>.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if (($#)); then types=("$@"); else types=(Debug Release RelWithDebInfo); fi
for type in "${types[@]}"; do
  preset="clang-${type,,}"
  echo "--- clang++ $type"
  start=$SECONDS
  quiet cmake --preset "$preset"
  quiet cmake --build --preset "$preset"
  ctest --preset "$preset"
  echo "--- clang++ $type passed in $((SECONDS - start)) s"
done
