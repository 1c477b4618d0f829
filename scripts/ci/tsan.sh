#!/usr/bin/env bash
# clang++ ThreadSanitizer build of the tests in which several threads use the
# library at once, then those tests: the concurrent reads of shared
# containers and the time stamp (ctest names ConcurrentRead.* and
# TimeStampFormat*/TimeStampString*). A reported race fails its test
# (halt_on_error in the tsan test preset). Only these targets are built: the
# step stays quick, and the allocation-failure tests, whose operator new
# clashes with the sanitizer's, are not needed here.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
quiet cmake --preset tsan
cmake --build --preset tsan -j "$ZOR_JOBS" --target ZorConcurrentReadTest ZorDebugUtilitiesTest
ctest --preset tsan -j "$ZOR_JOBS" -R 'ConcurrentRead|TimeStamp(Format|String)'
