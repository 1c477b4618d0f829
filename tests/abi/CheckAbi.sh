#!/usr/bin/env bash
# The ABI of libZorUtilities.so against the checked-in baseline in abi/:
#
#   abi/ZorUtilities.symbols  the exported dynamic symbols, demangled, sorted;
#                             any difference fails, with the diff.
#   abi/ZorUtilities.abi      the ABI description written by libabigail's
#                             abidw; abidiff against the current build fails
#                             on an incompatible change. The file itself must
#                             be what --update writes for the tree, so that a
#                             compatible change (an added function, say), or
#                             one abidiff does not report, fails until the
#                             baseline is updated, and the next update carries
#                             only that change.
#   abi/ZorUtilities.tools    the abidw and compiler that wrote the baseline:
#                             with others, the description differs in text
#                             alone, and only abidiff's verdict counts.
#
#   CheckAbi.sh LIBRARY SOURCE_DIR WORK_DIR [--update]
#
# --update rewrites the baseline from LIBRARY first. Run by the ctest test
# Abi.Baseline (label abi) and by scripts/ci/abi.sh, which says when to update.
# Exits 77 (skipped) when a tool is missing. The baseline holds no absolute
# path, so any clone compares equal.
set -euo pipefail

if (($# < 3 || $# > 4)) || [[ ${4:-} != "" && ${4:-} != --update ]]; then
  echo "usage: $0 LIBRARY SOURCE_DIR WORK_DIR [--update]" >&2
  exit 2
fi
library=$(realpath "$1")
root=$(realpath "$2")
current=$3
mode=${4:+update}
mkdir -p "$current"
current=$(realpath "$current")

for tool in abidw abidiff nm c++filt readelf python3; do
  command -v "$tool" >/dev/null || { echo "abi: $tool not found: skipped"; exit 77; }
done
cd "$root"

# Every variant of a constructor or destructor demangles alike; one line each.
nm -D --defined-only "$library" | awk '{ print $3 }' | c++filt | LC_ALL=C sort -u \
  >"$current/ZorUtilities.symbols"

# Only the types of the public headers are described; the source paths that
# abidw keeps are made relative to the repository.
abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
  --headers-dir interfaces --headers-dir SYSKERN.m/interfaces --drop-private-types \
  --out-file "$current/ZorUtilities.abi.raw" "$library"
# The namespaces of a unit come in an order that moves with the paths' length:
# put in one order (CanonicalAbi.py), so that every clone writes the same file.
sed "s|path='$root/|path='|g" "$current/ZorUtilities.abi.raw" >"$current/ZorUtilities.abi.paths"
python3 "$root/tests/abi/CanonicalAbi.py" "$current/ZorUtilities.abi.paths" "$current/ZorUtilities.abi"
rm -f "$current/ZorUtilities.abi.raw" "$current/ZorUtilities.abi.paths"
{
  abidw --version
  readelf -p .comment "$library" | sed -n 's/^ *\[ *[0-9a-f]*\] *//p' | LC_ALL=C sort -u
} >"$current/ZorUtilities.tools"

if [[ $mode == update ]]; then
  mkdir -p abi
  cp "$current/ZorUtilities.symbols" "$current/ZorUtilities.abi" "$current/ZorUtilities.tools" abi/
  echo "abi: baseline updated: $(wc -l <abi/ZorUtilities.symbols) exported symbols"
fi

status=0
if diff -u abi/ZorUtilities.symbols "$current/ZorUtilities.symbols"; then
  echo "abi: exported symbols match the baseline ($(wc -l <abi/ZorUtilities.symbols))"
else
  echo "abi: exported symbols differ from abi/ZorUtilities.symbols (diff above)" >&2
  status=1
fi

# abidiff's exit status is a bit field: 1 tool error, 2 usage error, 4 ABI
# change, 8 incompatible ABI change.
set +e
report=$(abidiff abi/ZorUtilities.abi "$current/ZorUtilities.abi" 2>&1)
abidiff_status=$?
set -e
if ((abidiff_status & 3)); then
  echo "$report"
  echo "abi: abidiff failed (status $abidiff_status)" >&2
  status=1
elif ((abidiff_status & 8)); then
  echo "$report"
  echo "abi: incompatible ABI change: see above; a deliberate one updates the baseline" \
    "and ZORUTILITIES_SOVERSION together" >&2
  status=1
elif ((abidiff_status & 4)); then
  echo "$report"
  echo "abi: compatible ABI change (reported above); bash scripts/ci/abi.sh --update records it"
else
  echo "abi: ABI matches the baseline"
fi

if [[ ! -f abi/ZorUtilities.tools ]]; then
  echo "abi: no abi/ZorUtilities.tools: bash scripts/ci/abi.sh --update writes it" >&2
  status=1
elif ! cmp -s abi/ZorUtilities.tools "$current/ZorUtilities.tools"; then
  echo "abi: the baseline was written by other tools; its text is not compared:"
  diff abi/ZorUtilities.tools "$current/ZorUtilities.tools" || true
elif cmp -s abi/ZorUtilities.abi "$current/ZorUtilities.abi"; then
  echo "abi: abi/ZorUtilities.abi is what --update writes for this tree"
else
  echo "abi: abi/ZorUtilities.abi is not what --update writes for this tree" \
    "($(diff abi/ZorUtilities.abi "$current/ZorUtilities.abi" | grep -c '^[<>]') lines differ):" \
    "bash scripts/ci/abi.sh --update records it" >&2
  status=1
fi
exit $status
