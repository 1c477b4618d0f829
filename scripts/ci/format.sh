#!/usr/bin/env bash
# Formatting and lint: clang-format (.clang-format) over every tracked C++
# file, then clang-tidy (.clang-tidy) over the library's sources with the dev
# preset's compile database, through run-clang-tidy. Both always run; any difference or finding fails.
#
# ZOR_DEV_BUILD_DIR overrides the build directory (default build/dev).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${ZOR_DEV_BUILD_DIR:-build/dev}

for tool in clang-format clang-tidy run-clang-tidy; do
  if ! command -v "$tool" >/dev/null; then
    echo "format: $tool is missing (bash scripts/ensure-packages.sh check installs it)" >&2
    exit 1
  fi
done

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print)
fi

status=0
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format: ${#files[@]} files formatted"
else
  echo "format: clang-format would change the files above (apply: clang-format -i FILE)" >&2
  status=1
fi

quiet cmake --preset dev -B "$build"
# Every library and platform source in the compile database, ZOR_JOBS at a
# time. The count of suppressed warnings from system headers, and
# run-clang-tidy's echo of each command, are noise.
log="$(mktemp)"
tidy_status=0
run-clang-tidy -p "$build" -quiet -j "$ZOR_JOBS" '/(ZorUtilities|SYSKERN)\.m/src/[^/]*\.cpp$' \
  >"$log" 2>&1 || tidy_status=$?
# run-clang-tidy always asks for colour; the log reads better without.
sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -Ev '^[0-9]+ warnings? generated\.$|^Running clang-tidy|clang-tidy.* -p=|^$' || true
rm -f "$log"
if ((tidy_status == 0)); then
  echo "format: clang-tidy clean"
else
  echo "format: clang-tidy findings above" >&2
  status=1
fi
exit "$status"
