#!/usr/bin/env bash
# The API reference: doxygen over the exported headers and docs/mainpage.md,
# through the dev preset's target "docs". The Doxyfile makes every warning an
# error. Then a look at the result: the main page is the introduction and
# every exported class and namespace has its page.
#
# ZOR_DEV_BUILD_DIR overrides the build directory (default build/dev).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build=${ZOR_DEV_BUILD_DIR:-build/dev}

if ! command -v doxygen >/dev/null; then
  echo "docs: doxygen is missing (bash scripts/ensure-packages.sh check installs it)" >&2
  exit 1
fi
quiet cmake --preset dev -B "$build"
cmake --build "$build" --target docs

html="$build/docs/html"
missing=0
grep -q "The contract in brief" "$html/index.html" ||
  { echo "docs: the main page is not the introduction" >&2; missing=1; }
# Each public header but the common one is named after its class or namespace.
for header in interfaces/*.h; do
  name="$(basename "$header" .h)"
  [[ $name == ZorUtilities ]] && continue
  [[ -f "$html/class$name.html" || -f "$html/namespace$name.html" ]] ||
    { echo "docs: no page for $name" >&2; missing=1; }
done
((missing == 0)) || exit 1
echo "docs: $html/index.html"
