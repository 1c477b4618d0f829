#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, when they are missing: those
# listed in scripts/packages/<purpose>.txt, in one apt-get install.
#   bash scripts/ensure-packages.sh check   # what scripts/check.sh needs
#   bash scripts/ensure-packages.sh bench   # the benchmark peers and the plot
#   bash scripts/ensure-packages.sh cross   # cross toolchains and emulators
# Needs root for apt-get; without it, says what is missing and goes on, so
# that the steps that need a missing tool can report it themselves.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit

list="scripts/packages/${1:-}.txt"
if [[ -z "${1:-}" || ! -f "$list" ]]; then
  echo "usage: $0 check|bench|cross (the lists in scripts/packages/)" >&2
  exit 2
fi
mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list")

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
((${#missing[@]})) || exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "ensure-packages: missing (not root, not installing): ${missing[*]}" >&2
  exit 0
fi
echo "ensure-packages: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
log="$(mktemp)"
if ! { apt-get update -qq && apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
  >"$log" 2>&1; then
  cat "$log" >&2
  echo "ensure-packages: could not install all of: ${missing[*]}" >&2
fi
# apt's own account of the disk space the packages took.
sed -n 's/^After this operation, /ensure-packages: /p' "$log"
rm -f "$log"
exit 0
