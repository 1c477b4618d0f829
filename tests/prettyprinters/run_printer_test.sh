#!/usr/bin/env bash
# Runs gdb in batch mode on the debuggee with a command file and compares what
# it prints between the "@@begin" and "@@end" lines with an expected text.
#
#   run_printer_test.sh explicit DEBUGGEE COMMANDS EXPECTED PRINTERS_DIR
#       loads zor_printers from PRINTERS_DIR (the source tree) by hand;
#   run_printer_test.sh stripped DEBUGGEE COMMANDS EXPECTED PRINTERS_DIR LIBRARY SONAME
#       the same, with the debuggee running against a copy of LIBRARY without
#       debug information or symbol table, installed under its SONAME;
#   run_printer_test.sh autoload DEBUGGEE COMMANDS EXPECTED PREFIX LIBDIR
#       runs the debuggee against the library installed in PREFIX/LIBDIR and
#       lets gdb auto-load the printers from PREFIX/share/gdb/auto-load.
#
# Exits 77 (ctest's skip code here) when gdb, or its Python, is missing.
set -euo pipefail

mode=$1 debuggee=$2 commands=$3 expected=$4 location=$5

gdb=$(command -v gdb) || { echo "gdb not found: skipping"; exit 77; }
"$gdb" -batch -nx -ex "python import gdb.printing" >/dev/null 2>&1 ||
  { echo "gdb has no Python support: skipping"; exit 77; }

# No __pycache__ in the source tree or the install.
export PYTHONDONTWRITEBYTECODE=1
explicit=(-iex "python import sys; sys.path.insert(0, '$location')"
          -iex "python import zor_printers; zor_printers.register_printers()")
case "$mode" in
  explicit)
    load=("${explicit[@]}") ;;
  stripped)
    library=$6 soname=$7
    command -v strip >/dev/null || { echo "strip not found: skipping"; exit 77; }
    stripped_dir=$(mktemp -d)
    trap 'rm -rf "$stripped_dir"' EXIT
    strip --strip-unneeded -o "$stripped_dir/$soname" "$library"
    export LD_LIBRARY_PATH="$stripped_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    load=("${explicit[@]}") ;;
  autoload)
    # The printers are found only through the auto-load tree of the install.
    libdir=$6
    export LD_LIBRARY_PATH="$location/$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export ZOR_PRINTER_PREFIX="$location"
    load=(-iex "set auto-load safe-path $location"
          -iex "set auto-load scripts-directory $location/share/gdb/auto-load") ;;
  *) echo "usage: $0 explicit|stripped|autoload DEBUGGEE COMMANDS EXPECTED DIR ..." >&2; exit 2 ;;
esac

output=$("$gdb" -batch -nx "${load[@]}" -x "$commands" "$debuggee" 2>&1) || true
actual=$(sed -n '/^@@begin$/,/^@@end$/{/^@@/d;p}' <<<"$output")

if ! diff -u "$expected" <(printf '%s\n' "$actual"); then
  echo "--- full gdb output:"
  printf '%s\n' "$output"
  exit 1
fi
echo "pretty-printer output matches $(basename "$expected")"
