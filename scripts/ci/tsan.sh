#!/usr/bin/env bash
# The tsan workflow preset: a clang++ ThreadSanitizer build of the tests in
# which several threads use the library at once (zor_add_test(... THREADS)
# in tests/CMakeLists.txt: the concurrent reads of shared containers and the
# time stamp tests), then those tests. A reported race fails its test
# (halt_on_error in the tsan test preset). Only these targets are built: the
# step stays quick, and the allocation-failure tests, whose operator new
# clashes with the sanitizer's, are not needed here.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --workflow --preset tsan
