#!/usr/bin/env python3
# ===- CheckExports.py - The export surface of libZorUtilities.so ----------===#
#
# Compares what the built library exports (nm -D --defined-only) with what the
# public headers declare. The declared interface is read from the headers
# themselves (clang's JSON AST gives every member with its mangled name), so a
# member added to a header without being exported is caught without a list to
# maintain:
#
#  * every member of every exported class is exported (constructors and
#    destructors in all the variants a client may call), with the vtable and
#    typeinfo of every polymorphic class; the functions of the Zor namespaces;
#  * the marker is exported under its plain C name;
#  * nothing else is exported: no symbol of an internal class, no internal
#    function, no foreign symbol (weak std template instances are reported);
#  * the library runs nothing of its own at load or unload and keeps no
#    writable static data (skipped for instrumented builds, whose runtime adds
#    constructors and counters of its own).
#
# Exit status 0 when all holds, 1 otherwise, 2 for a usage or tool error.
#
# ===----------------------------------------------------------------------===#
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

from ExportChecks import INTERNAL_CLASSES, MARKER, Tools

_TOOLS = Tools("CheckExports")
fail, run, demangle = _TOOLS.fail, _TOOLS.run, _TOOLS.demangle

# Every public header but the common one declares the exported class or
# namespace of its own name (the list of headers is the build's). That is
# the cross-check of what the headers annotate: losing an export annotation
# must fail here rather than pass with fewer checks.
COMMON_HEADER = "ZorUtilities"

# Pure virtual members that nevertheless have a body in the library, which
# derived tables call; a pure declaration alone says nothing about a body.
DEFINED_PURE = {"_ZNK16ZorHashTableBase8AllocateEi"}

# What the C runtime start files put into every shared library.
CRT_INIT = {"frame_dummy"}
CRT_FINI = {"__do_global_dtors_aux"}
CRT_DATA = {
    "__dso_handle", "__TMC_END__", "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_",
    "__frame_dummy_init_array_entry", "__do_global_dtors_aux_fini_array_entry",
    "__bss_start", "_edata", "_end",
}
CRT_DATA_PATTERN = re.compile(r"^(completed\.\d+|DW\.ref\..*)$")
# Sections that are read-only once the loader has relocated them.
RELRO_SECTIONS = {".init_array", ".fini_array", ".dynamic", ".got"}
# Vtables, typeinfo objects and their names.
RTTI_PATTERN = re.compile(r"^_ZT[VIS]")


class Report:
    def __init__(self):
        self.errors = []
        self.notes = []

    def error(self, text):
        self.errors.append(text)

    def note(self, text):
        self.notes.append(text)


# --- the declared interface ---------------------------------------------------

def has_child(node, kind):
    return any(child.get("kind") == kind for child in node.get("inner", []))


def ctor_dtor_variants(mangled, codes):
    """_ZN<len><name>C1E... -> the same name with each code (C1, C2, D0...)."""
    match = re.match(r"^_ZN(\d+)", mangled)
    length = int(match.group(1))
    start = match.end()
    split = start + length
    name, rest = mangled[:split], mangled[split + 2:]
    return [name + code + rest for code in codes]


def read_declared_interface(args, report):
    """Runs clang over the public headers; returns {mangled: owner}."""
    if not args.clang:
        fail("clang++ is needed to read the declared interface "
             "(bash scripts/ensure-packages.sh check installs it)")
    with tempfile.TemporaryDirectory() as directory:
        source = os.path.join(directory, "AllPublicHeaders.cpp")
        with open(source, "w") as out:
            for header in args.headers:
                out.write(f'#include "{os.path.basename(header)}"\n')
        command = [args.clang, "-std=c++17", "-fsyntax-only", "-Xclang", "-ast-dump=json"]
        command += [f"-I{directory}" for directory in args.include]
        ast = json.loads(run(command + [source]))

    records = {}
    functions = {}  # mangled -> owner
    for node in ast.get("inner", []):
        kind, name = node.get("kind"), node.get("name", "")
        if (kind == "CXXRecordDecl" and name.startswith("Zor") and node.get("completeDefinition")
                and has_child(node, "VisibilityAttr")):
            records[name] = node
        elif kind == "NamespaceDecl" and name.startswith("Zor"):
            for child in node.get("inner", []):
                if child.get("kind") == "FunctionDecl" and has_child(child, "VisibilityAttr"):
                    functions[child["mangledName"]] = name
        elif kind == "LinkageSpecDecl" and node.get("language") == "C":
            for child in node.get("inner", []):
                if (child.get("kind") == "FunctionDecl" and has_child(child, "VisibilityAttr")
                        and child.get("name", "").startswith("NORVALE_")):
                    functions[child["mangledName"]] = "extern \"C\""

    declared = set(records)
    namespaces = {owner for owner in functions.values() if owner != "extern \"C\""}
    expected = {os.path.splitext(os.path.basename(header))[0] for header in args.headers}
    expected.discard(COMMON_HEADER)
    for missing in sorted(expected - declared - namespaces):
        report.error(f"{missing}.h declares no exported class or namespace {missing}")
    for extra in sorted((declared | namespaces) - expected):
        report.error(f"{extra} is marked for export but has no public header of its name")
    if MARKER not in functions:
        report.error(f"the headers do not declare {MARKER} as an exported C function")

    # Polymorphism and abstractness follow the bases, so walk them in order.
    polymorphic, pure_left = {}, {}

    def classify(name):
        if name in polymorphic:
            return
        node = records[name]
        bases = [base["type"]["qualType"] for base in node.get("bases", [])]
        is_polymorphic, pure = False, set()
        for base in bases:
            if base in records:
                classify(base)
                is_polymorphic |= polymorphic[base]
                pure |= pure_left[base]
        for member in node.get("inner", []):
            if member.get("kind") not in ("CXXMethodDecl", "CXXDestructorDecl"):
                continue
            if member.get("virtual") or member.get("pure") or has_child(member, "OverrideAttr"):
                is_polymorphic = True
            signature = (member.get("name"), member.get("type", {}).get("qualType"))
            pure.discard(signature)
            if member.get("pure"):
                pure.add(signature)
        polymorphic[name], pure_left[name] = is_polymorphic, pure

    required, optional = dict(functions), {}
    for name, node in records.items():
        classify(name)
        abstract = bool(pure_left[name])
        for member in node.get("inner", []):
            kind = member.get("kind")
            if kind not in ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl"):
                continue
            if member.get("isImplicit") or member.get("explicitlyDeleted"):
                continue
            mangled = member["mangledName"]
            if member.get("pure") and mangled not in DEFINED_PURE:
                continue
            if kind == "CXXConstructorDecl":
                # No complete object of an abstract class exists, so clang
                # emits only its base-object constructor; g++ emits both.
                variants = ctor_dtor_variants(mangled, ["C2"] if abstract else ["C1", "C2"])
                if abstract:
                    optional.update(dict.fromkeys(ctor_dtor_variants(mangled, ["C1"]), name))
            elif kind == "CXXDestructorDecl":
                codes = ["D0", "D1", "D2"] if polymorphic[name] else ["D1", "D2"]
                variants = ctor_dtor_variants(mangled, codes)
            else:
                variants = [mangled]
            for variant in variants:
                required[variant] = name
        if polymorphic[name]:
            length_name = f"{len(name)}{name}"
            for prefix in ("_ZTV", "_ZTI", "_ZTS"):
                required[prefix + length_name] = name
    return required, optional, records


# --- what the library exports ---------------------------------------------------

def read_symbols(nm, library, dynamic):
    command = [nm, "--defined-only"] + (["-D"] if dynamic else []) + [library]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        if "no symbols" in result.stderr:
            return []
        fail(f"{' '.join(command)} failed:\n{result.stderr}")
    symbols = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) == 3:
            symbols.append((int(fields[0], 16), fields[1], fields[2]))
    return symbols


def owner_pattern(name):
    return re.compile(
        r"^(?:(?:vtable|VTT|typeinfo|typeinfo name|construction vtable) for "
        r"|(?:non-)?virtual thunk to |covariant return thunk to |guard variable for )?"
        + re.escape(name) + r"(?:::|<|$)")


def check_exports(args, report):
    required, optional, records = read_declared_interface(args, report)
    exported = read_symbols(args.nm, args.library, dynamic=True)
    kinds = {name: kind for _, kind, name in exported}
    names = demangle(args.cxxfilt, sorted(set(kinds) | set(required)))

    for mangled in sorted(set(required) - set(kinds), key=lambda m: names[m]):
        report.error(f"not exported: {names[mangled]}   [{mangled}]")

    if MARKER in kinds:
        if kinds[MARKER] != "T":
            report.error(f"{MARKER} is exported as '{kinds[MARKER]}', not as a function (T)")
    decorated = [m for m in kinds if MARKER in m and m != MARKER]
    for mangled in decorated:
        report.error(f"the marker is also exported under a decorated name: {mangled}")

    internal = {name: owner_pattern(name) for name in INTERNAL_CLASSES}
    foreign = []
    for mangled in sorted(set(kinds) - set(required) - set(optional), key=lambda m: names[m]):
        text = names[mangled]
        owners = [name for name, pattern in internal.items() if pattern.match(text)]
        exported_owner = [name for name in records if owner_pattern(name).match(text)]
        if owners:
            report.error(f"symbol of internal class {owners[0]} exported: {text}")
        elif exported_owner and mangled.startswith(("_ZTI", "_ZTS")):
            report.note(f"typeinfo of a non-polymorphic class exported: {text}")
        elif text.startswith(("Zor", "Kiv", "NORVALE")) or re.search(r"\bfor Zor", text):
            report.error(f"exported but not part of the interface: {text}")
        else:
            foreign.append((mangled, text))

    for mangled, text in foreign:
        weak = kinds[mangled] in "VWuvw"
        if (weak and text.startswith(("std::", "void std::", "__gnu_cxx::"))) or args.instrumented:
            report.note(f"foreign symbol ({kinds[mangled]}): {text}")
        else:
            report.error(f"foreign symbol exported ({kinds[mangled]}): {text}")

    functions = sum(1 for m in kinds if not RTTI_PATTERN.match(m))
    weak = sorted(names[m] for m, k in kinds.items() if k in "VWvw" and not RTTI_PATTERN.match(m))
    print(f"exported: {len(kinds)} dynamic symbols: {functions} functions "
          f"({len(weak)} weak: {', '.join(weak) or 'none'}), "
          f"{sum(1 for m in kinds if m.startswith('_ZTV'))} vtables, "
          f"{sum(1 for m in kinds if m.startswith('_ZTI'))} typeinfo, "
          f"{sum(1 for m in kinds if m.startswith('_ZTS'))} typeinfo names; "
          f"{len(foreign)} outside the Zor/Kiv/marker set")


# --- load-time behaviour ---------------------------------------------------------

def read_sections(readelf, library):
    sections = {}
    pattern = re.compile(r"\]\s+(\S+)\s+(\S+)\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)")
    for line in run([readelf, "-SW", library]).splitlines():
        match = pattern.search(line)
        if match:
            sections[match.group(1)] = (int(match.group(3), 16), int(match.group(4), 16))
    return sections


def read_pointer_size(readelf, library):
    """4 for an ELF32 library, 8 for ELF64."""
    header = run([readelf, "-hW", library])
    return 4 if re.search(r"Class:\s+ELF32", header) else 8


def read_section_words(readelf, library, section, size):
    """The little-endian words of a section, from readelf's hex dump."""
    data = bytearray()
    for line in run([readelf, "-x", section, library]).splitlines():
        match = re.match(r"^\s+0x[0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line + " ")
        if match:
            data += bytes.fromhex(match.group(1).replace(" ", ""))
    return [int.from_bytes(data[i:i + size], "little") for i in range(0, len(data) - size + 1, size)]


def read_pointer_relocations(readelf, library):
    """{offset: target address or symbol name} of the dynamic relocations.

    A RELATIVE relocation with an addend (RELA, the 64-bit targets) gives its
    target; without one (REL, 32-bit x86) the target is the word in place,
    given here as None for the caller to read."""
    relocations = {}
    for line in run([readelf, "-rW", library]).splitlines():
        fields = line.split()
        if len(fields) < 3 or not re.fullmatch(r"[0-9a-f]{8,16}", fields[0]):
            continue
        offset = int(fields[0], 16)
        if fields[2].endswith("_RELATIVE"):
            relocations[offset] = int(fields[3], 16) if len(fields) >= 4 else None
        elif len(fields) >= 5:
            relocations[offset] = fields[4]
    return relocations


def check_load_time(args, report):
    if args.instrumented:
        report.note("load-time checks skipped: instrumented build")
        return
    symbols = read_symbols(args.nm, args.library, dynamic=False)
    if not symbols:
        report.note("load-time checks skipped: the library has no symbol table")
        return
    by_address = {}
    for address, _, name in symbols:
        by_address.setdefault(address, []).append(name)

    for _, _, name in symbols:
        if name.startswith(("_GLOBAL__sub_I_", "_GLOBAL__sub_D_", "_GLOBAL__I_", "_GLOBAL__D_")):
            report.error(f"static initialisation or clean-up function: {name}")

    sections = read_sections(args.readelf, args.library)
    for section in (".tdata", ".tbss"):
        if section in sections:
            report.error(f"thread-local storage ({section}) in the library")
    relocations = read_pointer_relocations(args.readelf, args.library)
    pointer_size = read_pointer_size(args.readelf, args.library)
    for section, allowed in ((".init_array", CRT_INIT), (".fini_array", CRT_FINI)):
        if section not in sections:
            continue
        address, size = sections[section]
        in_place = read_section_words(args.readelf, args.library, section, pointer_size)
        for index, entry in enumerate(range(address, address + size, pointer_size)):
            target = relocations.get(entry)
            if target is None and entry in relocations and index < len(in_place):
                target = in_place[index]
            targets = by_address.get(target, []) if isinstance(target, int) else [target]
            if not targets or not set(targets) & allowed:
                shown = ", ".join(str(t) for t in targets) or f"unresolved entry at {entry:#x}"
                report.error(f"{section} runs code of the library's own: {shown}")

    # Objects in the RELRO sections (vtables, typeinfo, constant pointers) are
    # read-only once relocated; what lies in .data or .bss is state.
    def section_of(address):
        for section, (start, size) in sections.items():
            # Sections at 0 are not loaded; thread-local symbols hold offsets.
            if start and start <= address < start + size:
                return section
        return None

    for address, kind, name in symbols:
        if kind not in "bBdDgGsS" or name in CRT_DATA or CRT_DATA_PATTERN.match(name):
            continue
        section = section_of(address)
        if section is None or section.startswith(".data.rel.ro") or section in RELRO_SECTIONS:
            continue
        report.error(f"writable static data in the library: {name} ({kind}, {section})")


def main():
    parser = argparse.ArgumentParser(
        description="Checks the exported symbols of libZorUtilities.so against its headers.")
    parser.add_argument("--library", required=True)
    parser.add_argument("--headers", nargs="+", required=True)
    parser.add_argument("--include", nargs="+", required=True)
    parser.add_argument("--clang")
    parser.add_argument("--nm", default="nm")
    parser.add_argument("--readelf", default="readelf")
    parser.add_argument("--cxxfilt", default="c++filt")
    parser.add_argument("--instrumented", action="store_true",
                        help="sanitizer or coverage build: runtime additions are tolerated")
    args = parser.parse_args()

    report = Report()
    check_exports(args, report)
    check_load_time(args, report)
    for note in report.notes:
        print(f"note: {note}")
    for error in report.errors:
        print(f"error: {error}")
    if report.errors:
        print(f"CheckExports: {len(report.errors)} problem(s) in the export surface")
        return 1
    print("CheckExports: the export surface matches the public headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
