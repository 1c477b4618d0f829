#!/usr/bin/env bash
# `scripts/check.sh --help` names every Debian package it would install (the
# lists in scripts/packages/ that it and its cross step read), and runs
# nothing. Run by the ctest test Tools.CheckHelp.
#
#   CheckHelpPackages.sh SOURCE_DIR
set -euo pipefail
(($# == 1)) || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source=$1
help="$(bash "$source/scripts/check.sh" --help)"
missing=()
for list in check cross; do
  while read -r package; do
    grep -qE "(^|[[:space:]])${package//+/\\+}([[:space:]]|$)" <<<"$help" || missing+=("$package")
  done < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$source/scripts/packages/$list.txt")
done
if ((${#missing[@]})); then
  echo "check.sh --help does not name: ${missing[*]}" >&2
  exit 1
fi
echo "check.sh --help names every package of scripts/packages/check.txt and cross.txt"
