#!/usr/bin/env python3
"""Fails on a measured-looking figure typed into the prose of the README, the
API reference's main page or a public header's comments. Figures live in the
benchmark report, which computes each one in the run that prints it; prose
states what is stable and points to the report and the command.

    CheckFigures.py ROOT

Measured-looking: a time (ns, ms, s), a ratio (1.3 x), a percentage, a count
of instructions, bytes or buckets, or a decimal number. A design constant
that reads like one (the 31 buckets a table starts with) is in ALLOWED, with
its reason. Fenced blocks are left out (the README's code is compiled and its
shown output compared by CheckDocBlocks.py); so are lines of header code.
"""
import glob
import os
import re
import sys

NUMBER = r"\d[\d,]*(?:\.\d+)?"
MEASURED = [
    ("a time", re.compile(rf"\b{NUMBER}\s*(?:ns|µs|us|ms|s|seconds?|minutes?)\b")),
    ("a ratio", re.compile(rf"\b{NUMBER}\s*(?:x|×)(?=[\s,;.)]|$)")),
    ("a percentage", re.compile(rf"\b{NUMBER}\s*%")),
    ("a count", re.compile(rf"\b{NUMBER}\s*(?:instructions?|bytes|buckets|[KMG]i?B|kB)\b")),
    ("a decimal number", re.compile(r"(?<![\d.])\d+\.\d+(?![\d.])")),
]

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DocProse import comment_lines, growth_constants, prose_lines  # noqa: E402


def growth_allowed(root):
    """The growth rule's constants as prose states them, from the code: a
    constant changed there turns its old figure in the prose into a finding."""
    rule = growth_constants(root)
    floor, per_elem = rule["GrowthFloor"], rule["MaxBucketsPerElem"]
    return {
        f"{floor} buckets": "the growth bound's floor",
        f"{per_elem} x": "the growth bound's ratio (per element, of the largest element count)",
        f"{per_elem} buckets": "the growth bound's ratio, per element",
        f"{rule['GrowthChainLength'] + 1} x N": "atoms a chain before growth, from the growth rule",
    }


# Design constants and facts of the interface, not measurements (with those
# of growth_allowed).
ALLOWED = {
    "31 buckets": "the bucket count a table starts with",
    "48 or 56 bytes": "the size of an atom on a 64-bit target (three or four pointers and a vtable)",
    "8 bytes a tag": "one chain head (a pointer) per bucket, one bucket a tag",
    "12 bytes an element": "one and a half chain heads per element",
    "2^30 buckets (8 GiB": "the largest bucket count and its array of pointers",
    "N + N / 2 buckets": "the mixed index's presized count, a formula",
    "512 bytes": "the record stride from which the growth bound keeps chains long (2^9, nine low zero bits)",
    "2^29 bytes": "the bit set's largest block",
    "2^30 bytes": "the bit set's largest block",
    "8 bytes": "the bit set's inline storage",
    "1 bytes": "NbBits / 8 + 1 bytes, the bit set's size rule",
    "2^s / 3 buckets": "the growth peak of keys on a stride of 2^s bytes, from the growth rule",
    "CMake 3.25": "the oldest CMake the presets accept",
    "CMake 3.20": "the oldest CMake that release 1.0.0 accepted (the upgrade notes)",
    "GDB 13.1": "the debugger version the debugging notes were tried with",
}


def figures(text, allowed_phrases):
    for allowed in allowed_phrases:
        text = text.replace(allowed, " " * len(allowed))
    text = re.sub(r"\b\d+\.\d+\.\d+\b", "", text)  # version numbers
    text = re.sub(r"\b\d{8}_\d{6}\.\d{3}\b", "", text)  # the time stamp's format
    for what, pattern in MEASURED:
        for match in pattern.finditer(text):
            yield what, match.group(0).strip()


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    sources = [(os.path.join(root, "README.md"), prose_lines),
               (os.path.join(root, "docs", "mainpage.md"), prose_lines)]
    sources += [(h, comment_lines) for h in sorted(glob.glob(os.path.join(root, "interfaces", "*.h")))]
    # Longest first, so that no phrase is blanked inside a longer one.
    allowed = sorted({**ALLOWED, **growth_allowed(root)}, key=len, reverse=True)
    found = 0
    for path, lines in sources:
        for number, line in lines(path):
            for what, figure in figures(line, allowed):
                found += 1
                print(f"{os.path.relpath(path, root)}:{number}: {what} typed by hand: {figure!r}")
    if found:
        print(f"{found} hand-typed figures: state what holds and point to the report section and "
              "the command; a design constant goes into ALLOWED (tests/docs/CheckFigures.py) "
              "with its reason")
    else:
        print("no hand-typed figures")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
