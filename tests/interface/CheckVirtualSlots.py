#!/usr/bin/env python3
# ===- CheckVirtualSlots.py - Vtable layout of the tables and iterators ----===#
#
# Clients derive from the tables and call through the vtables compiled into
# their own binaries, so the order of the virtual slots is part of the ABI.
# This compiles the public headers, together with the internal atoms and
# concrete iterators, with g++ -fdump-lang-class and compares every vtable
# with the layout below: the destructor pair first, then the operations in
# order, each filled by the class named (or pure).
#
# The dump prints both forms of operator++ under the same name; which of the
# two slots is the prefix form is pinned by the ABI check against the
# baseline (scripts/ci/abi.sh), where swapping them is an incompatible change.
#
# ===----------------------------------------------------------------------===#
import argparse
import os
import re
import subprocess
import sys

PURE = None

# class -> [(operation, class whose definition fills the slot, or PURE)];
# the destructor pair is the first entry.
LAYOUT = {
    "ZorHashTableAtomBase": [("~", "ZorHashTableAtomBase")],
    "ZorHashTableAtomWithAssoc": [("~", "ZorHashTableAtomWithAssoc")],
    "ZorHashTableBase": [
        ("~", "ZorHashTableBase"),
        ("Contains", "ZorHashTableBase"),
        ("Remove", "ZorHashTableBase"),
        ("Allocate", PURE),
        ("CreateNewAtom", PURE),
        ("EvalIndex", "ZorHashTableBase"),
    ],
    "ZorHashTable": [
        ("~", "ZorHashTable"),
        ("Contains", "ZorHashTable"),
        ("Remove", "ZorHashTable"),
        ("Allocate", "ZorHashTable"),
        ("CreateNewAtom", "ZorHashTable"),
        ("EvalIndex", "ZorHashTableBase"),
    ],
    "ZorHashTableBaseIterator": [
        ("~", "ZorHashTableBaseIterator"),
        ("operator++", "ZorHashTableBaseIterator"),
        ("operator++", "ZorHashTableBaseIterator"),
    ],
    "ZorHashTableIterator": [
        ("~", "ZorHashTableIterator"),
        ("operator++", PURE),
        ("operator++", PURE),
        ("Begin", PURE),
        ("End", PURE),
        ("GetElem", PURE),
    ],
    "ZorHashTableWithAssocIterator": [
        ("~", "ZorHashTableWithAssocIterator"),
        ("operator++", PURE),
        ("operator++", "ZorHashTableBaseIterator"),
        ("Begin", PURE),
        ("End", PURE),
        ("GetElem", PURE),
        ("GetAssoc", PURE),
        ("GetElemAndAssoc", PURE),
    ],
    "ZorHashTableIteratorImpl": [
        ("~", "ZorHashTableIteratorImpl"),
        ("operator++", "ZorHashTableIteratorImpl"),
        ("operator++", "ZorHashTableIteratorImpl"),
        ("Begin", "ZorHashTableIteratorImpl"),
        ("End", "ZorHashTableIteratorImpl"),
        ("GetElem", "ZorHashTableIteratorImpl"),
    ],
    "ZorHashTableWithAssocIteratorImpl": [
        ("~", "ZorHashTableWithAssocIteratorImpl"),
        ("operator++", "ZorHashTableWithAssocIteratorImpl"),
        ("operator++", "ZorHashTableBaseIterator"),
        ("Begin", "ZorHashTableWithAssocIteratorImpl"),
        ("End", "ZorHashTableWithAssocIteratorImpl"),
        ("GetElem", "ZorHashTableWithAssocIteratorImpl"),
        ("GetAssoc", "ZorHashTableWithAssocIteratorImpl"),
        ("GetElemAndAssoc", "ZorHashTableWithAssocIteratorImpl"),
    ],
}
# The exported tables not listed above take their layout from their primary
# base (derived_layouts): a table kind of its own, derived from the base, has
# the layout of the model table with its own name in place of the model's; a
# table derived from another adds no virtual operation and overrides only the
# destructor (the tag tables). A table that differs gets an entry above.
TABLE_BASE = "ZorHashTableBase"
MODEL_TABLE = "ZorHashTable"

# Beside the public headers (given by the build): the atoms and the concrete
# iterators.
INTERNAL_HEADERS = ["ZorHashTableAtoms.h", "ZorHashTableIteratorImpl.h"]

# The library reads two slots of the tables' vtables to recognise its own
# operations; the numbers it uses are stated once, in this header, and must
# be those of the layout above.
DISPATCH_HEADER = "ZorHashTableDispatch.h"
DISPATCH_SLOTS = {"CreateNewAtomSlot": "CreateNewAtom", "EvalIndexSlot": "EvalIndex"}


def check_dispatch_slots(include_dirs):
    """Problems with the slot numbers of the dispatch header, as text lines."""
    path = next(
        (os.path.join(d, DISPATCH_HEADER) for d in include_dirs
         if os.path.exists(os.path.join(d, DISPATCH_HEADER))),
        None,
    )
    if path is None:
        return [f"{DISPATCH_HEADER} not found in the include directories"]
    with open(path) as header:
        text = header.read()
    # The destructor fills two slots, every other operation one.
    slots, index = {}, 0
    for operation, _ in LAYOUT["ZorHashTableBase"]:
        slots[operation] = index
        index += 2 if operation == "~" else 1
    problems = []
    for constant, operation in DISPATCH_SLOTS.items():
        found = re.search(rf"constexpr int {constant} = (\d+);", text)
        if not found:
            problems.append(f"{DISPATCH_HEADER}: no constant {constant}")
        elif int(found.group(1)) != slots[operation]:
            problems.append(
                f"{DISPATCH_HEADER}: {constant} is {found.group(1)}, "
                f"but {operation} fills slot {slots[operation]}"
            )
        else:
            print(f"ok: {DISPATCH_HEADER}: {constant} = {slots[operation]}")
    return problems


def expected_entries(layout):
    """The vtable entries after offset-to-top and typeinfo, as g++ prints them."""
    abstract = any(owner is PURE for _, owner in layout)
    entries = []
    for operation, owner in layout:
        if operation == "~":
            # g++ leaves the destructor slots of an abstract class empty: no
            # object of that dynamic type can be destroyed.
            entries += ["0", "0"] if abstract else [f"{owner}::~{owner}"] * 2
        else:
            entries.append("__cxa_pure_virtual" if owner is PURE else f"{owner}::{operation}")
    return entries


def primary_bases(path):
    """class -> its primary base, for the classes of the dump that have one."""
    bases, current, previous = {}, None, None
    for line in open(path):
        header = re.match(r"^Class (\S+)$", line)
        if header:
            current = header.group(1)
            continue
        primary = re.match(r"^\s+primary-for (\S+) ", line)
        if primary and primary.group(1) == current and current not in bases:
            bases[current] = previous
        base = re.match(r"^(\S+) \(0x", line)
        if base:
            previous = base.group(1)
    return bases


def derived_layouts(classes, bases):
    """LAYOUT with the layouts of the exported tables it leaves out, taken
    from their primary bases."""
    def is_table(name):
        return name == TABLE_BASE or (name in bases and is_table(bases[name]))

    layouts = dict(LAYOUT)
    pending = [name for name in classes if name not in layouts and is_table(name)]
    while pending:
        # A base before the tables derived from it.
        name = next((n for n in pending if bases[n] in layouts), None)
        if name is None:
            break
        base = bases[name]
        if base == TABLE_BASE:
            layouts[name] = [(operation, name if owner == MODEL_TABLE else owner)
                             for operation, owner in layouts[MODEL_TABLE]]
        else:
            layouts[name] = [("~", name)] + layouts[base][1:]
        pending.remove(name)
    return layouts


def read_dump(path):
    vtables, current = {}, None
    for line in open(path):
        line = line.rstrip("\n")
        header = re.match(r"^Vtable for (\S+)$", line)
        if header:
            current = vtables.setdefault(header.group(1), [])
            continue
        if current is None:
            continue
        entry = re.match(r"^\d+\s+(.*)$", line)
        if entry:
            current.append(entry.group(1).replace("(int (*)(...))", "").strip())
        elif not line.strip():
            current = None
    # Drop the offset-to-top and typeinfo entries.
    return {name: entries[2:] for name, entries in vtables.items()}


def main():
    parser = argparse.ArgumentParser(description="Checks the vtable layouts against the ABI.")
    parser.add_argument("--gxx", required=True, help="g++ (8 or later)")
    parser.add_argument("--headers", nargs="+", required=True, help="the public headers")
    parser.add_argument("--include", nargs="+", required=True)
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()

    os.makedirs(args.work_dir, exist_ok=True)
    source = os.path.join(args.work_dir, "VirtualSlots.cpp")
    dump = os.path.join(args.work_dir, "VirtualSlots.class")
    with open(source, "w") as out:
        headers = [os.path.basename(header) for header in args.headers] + INTERNAL_HEADERS
        out.writelines(f'#include "{header}"\n' for header in headers)
    command = [args.gxx, "-std=c++17", "-fsyntax-only", f"-fdump-lang-class={dump}", source]
    command += [f"-I{directory}" for directory in args.include]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or not os.path.exists(dump):
        print(f"CheckVirtualSlots: {' '.join(command)} failed:\n{result.stderr}")
        return 2

    vtables = read_dump(dump)
    classes = [os.path.splitext(os.path.basename(header))[0] for header in args.headers]
    layouts = derived_layouts(classes, primary_bases(dump))
    problems = 0
    for problem in check_dispatch_slots(args.include):
        problems += 1
        print(f"error: {problem}")
    for name in layouts:
        expected = expected_entries(layouts[name])
        actual = vtables.get(name)
        if actual == expected:
            print(f"ok: {name}: {len(expected)} entries")
            continue
        problems += 1
        print(f"error: {name}: vtable differs")
        if actual is None:
            print("  no vtable in the dump")
            continue
        for index in range(max(len(expected), len(actual))):
            want = expected[index] if index < len(expected) else "(none)"
            have = actual[index] if index < len(actual) else "(none)"
            mark = "  " if want == have else "!="
            print(f"  {mark} slot {index}: expected {want}, got {have}")
    # A polymorphic class of the library that the layout does not know of
    # would escape the check.
    for name in sorted(set(vtables) - set(layouts)):
        if name.startswith("Zor"):
            problems += 1
            print(f"error: {name}: polymorphic class without an expected layout")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
