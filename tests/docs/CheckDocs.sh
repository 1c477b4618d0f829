#!/usr/bin/env bash
# The API reference: builds target docs (doxygen over the exported headers and
# docs/mainpage.md; the Doxyfile makes every warning an error), then looks at
# the result: the main page is the introduction and every exported class and
# namespace has its page. Run by the ctest test Docs.Reference (label docs).
#
#   CheckDocs.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
(($# == 3)) || { echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR" >&2; exit 2; }
cmake=$1 build=$2 source=$3

"$cmake" --build "$build" --target docs

html="$build/docs/html"
missing=0
grep -q "The contract in brief" "$html/index.html" ||
  { echo "docs: the main page is not the introduction" >&2; missing=1; }
# Each public header but the common one is named after its class or namespace.
for header in "$source"/interfaces/*.h; do
  name="$(basename "$header" .h)"
  [[ $name == ZorUtilities ]] && continue
  [[ -f "$html/class$name.html" || -f "$html/namespace$name.html" ]] ||
    { echo "docs: no page for $name" >&2; missing=1; }
done
((missing == 0)) || exit 1
echo "docs: $html/index.html"
