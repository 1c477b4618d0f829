#!/usr/bin/env python3
# ===- CheckDllExports.py - The export table of ZorUtilities.dll -----------===#
#
# The Windows build exports what the ELF library exports. Compares the export
# table of ZorUtilities.dll (objdump -p), demangled, with the ELF library's
# export list checked in as abi/ZorUtilities.symbols:
#
#  * every entry of the list is exported, apart from the typeinfo names: on
#    Windows each module keeps its own copy and type_info compares them by
#    content, so they are never exported;
#  * nothing else is exported: no member of an internal class, no typeinfo
#    of one, no foreign symbol;
#  * the marker is exported under its plain name, and only under it;
#  * SYSKERN.dll exports KivFatalError alone;
#  * the library runs nothing of its own at load: no static initialisation
#    or clean-up functions, no thread-local objects.
#
# Exit status 0 when all holds, 1 otherwise, 2 for a usage or tool error.
#
# ===----------------------------------------------------------------------===#
import argparse
import re
import sys

from ExportChecks import INTERNAL_CLASSES, MARKER, Tools

_TOOLS = Tools("CheckDllExports")
fail, run, demangle = _TOOLS.fail, _TOOLS.run, _TOOLS.demangle

SYSKERN_EXPORTS = {"KivFatalError(char const*, char const*, char const*, char const*, char const*, int)"}


def export_names(objdump, library):
    """The names of the export table, as objdump -p lists them."""
    names, in_table = [], False
    for line in run([objdump, "-p", library]).splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
            continue
        if in_table:
            match = re.match(r"^\s+\[\s*\d+\]\s+(\S+)$", line)
            if not match:
                break
            names.append(match.group(1))
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--library", required=True, help="ZorUtilities.dll")
    parser.add_argument("--syskern", required=True, help="SYSKERN.dll")
    parser.add_argument("--expected", required=True, help="abi/ZorUtilities.symbols")
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--cxxfilt", required=True)
    args = parser.parse_args()

    errors = []
    with open(args.expected) as expected_file:
        listed = {line.strip() for line in expected_file if line.strip()}
    # The ELF list spells the ABI tag of a std::string result; the mangled
    # names carry it on Windows too, so the demangled texts agree.
    expected = {name for name in listed if not name.startswith("typeinfo name for ")}

    mangled = export_names(args.objdump, args.library)
    if not mangled:
        fail(f"no export table in {args.library}")
    names = demangle(args.cxxfilt, mangled)
    exported = set(names.values())

    for name in sorted(expected - exported):
        errors.append(f"not exported: {name}")
    for name in sorted(exported - expected):
        owner = next((c for c in INTERNAL_CLASSES
                      if re.match(rf"^(?:vtable for |typeinfo for |typeinfo name for )?{c}(?:::|$)",
                                  name)), None)
        if owner:
            errors.append(f"symbol of internal class {owner} exported: {name}")
        else:
            errors.append(f"exported but not in the ELF export list: {name}")
    if MARKER not in mangled:
        errors.append(f"{MARKER} is not exported under its plain name")
    for name in mangled:
        if MARKER in name and name != MARKER:
            errors.append(f"the marker is also exported under a decorated name: {name}")

    syskern = set(demangle(args.cxxfilt, export_names(args.objdump, args.syskern)).values())
    if syskern != SYSKERN_EXPORTS:
        errors.append(f"SYSKERN.dll exports {sorted(syskern)}, not {sorted(SYSKERN_EXPORTS)}")

    # MinGW's g++ keeps thread_local objects in emulated TLS (__emutls_v.*);
    # the .tls section itself holds only the C runtime's start and end marks.
    for line in run([args.nm, args.library]).splitlines():
        fields = line.split()
        symbol = fields[-1] if fields else ""
        if symbol.startswith(("_GLOBAL__sub_I_", "_GLOBAL__sub_D_")):
            errors.append(f"static initialisation or clean-up function: {symbol}")
        elif symbol.startswith(("__emutls_v.", "_ZTH", "_ZTW")):
            errors.append(f"thread-local object in the library: {symbol}")

    print(f"exported: {len(mangled)} names, {len(exported)} after demangling; "
          f"{len(expected)} expected from {len(listed)} ELF exports")
    for error in errors:
        print(f"error: {error}")
    if errors:
        print(f"CheckDllExports: {len(errors)} problem(s) in the export table")
        return 1
    print("CheckDllExports: the export table matches the ELF export list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
