#!/usr/bin/env python3
"""Fails when prose states the growth rule with other numbers than the code.

    CheckGrowthProse.py ROOT

The rule's constants live in ZorUtilities.m/src/ZorHashTableGrowth.h. The
README, the API reference's main page, the fuzzers' README and the public
headers' comments state them in words ("more than 4096 buckets", "a chain
that already held six atoms"). Each such statement is a phrase of STATEMENTS
below, with the number left open: every place a phrase is found must give the
constant's value, and every phrase must be found somewhere, so that prose
reworded past its phrase is noticed too. Changing a constant is then a
one-line edit that names every sentence gone stale.
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DocProse import HEADER, comment_lines, growth_constants, prose_lines  # noqa: E402

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
         "eleven", "twelve"]


def expected_values(constants):
    """What each placeholder of STATEMENTS stands for."""
    chain = constants["GrowthChainLength"]
    return {
        "Floor": constants["GrowthFloor"],
        "PerElem": constants["MaxBucketsPerElem"],
        "Chain": chain,            # the longest chain that asks no growth
        "Full": chain + 1,         # the chain length that asks growth
        "Beyond": chain + 2,       # a chain past that
    }


# Phrases that state the rule; {Name} is a number, in figures or in words.
STATEMENTS = [
    "more than {Floor} buckets and more than {PerElem} per element",
    "the count the table was built with, {Floor} buckets, and {PerElem} x the largest",
    "far more than {PerElem} buckets per live element",
    "not {PerElem} per element held",
    r"well under {PerElem} \(zor_growth_figures",
    "more than {Chain} atoms",
    "already (?:held|holds) {Full} atoms",
    "a chain of up to {Full} atoms",
    "far from the {Full} that ask for growth",
    "a run of up to {Full} x N tags",
    "a chain of {Full} or more takes a new atom",
    "a chain may reach {Beyond}",
]

NUMBER = r"(\d[\d,]*|[a-z]+)"


def statement_pattern(statement):
    names = re.findall(r"\{(\w+)\}", statement)
    pattern = re.sub(r"\{\w+\}", lambda _: NUMBER, statement.replace(" ", r"\s+"))
    return names, re.compile(pattern, re.IGNORECASE)


def value_of(text):
    text = text.lower().replace(",", "")
    if text.isdigit():
        return int(text)
    return WORDS.index(text) if text in WORDS else None


def prose(root):
    """(path, lines) of each document, prose only: markdown outside fences
    (other lines left empty, so that numbering holds), and the comments of
    the public headers without their slashes."""
    documents = []
    for name in ("README.md", os.path.join("docs", "mainpage.md"), os.path.join("fuzz", "README.md")):
        path = os.path.join(root, name)
        documents.append((name, numbered(path, prose_lines(path))))
    for header in sorted(glob.glob(os.path.join(root, "interfaces", "*.h"))):
        comments = ((n, re.sub(r"^/+!?<?[ \t]?", "", text)) for n, text in comment_lines(header))
        documents.append((os.path.relpath(header, root), numbered(header, comments)))
    return documents


def numbered(path, lines):
    """The (number, text) pairs as a list of lines, empty where none was given."""
    with open(path) as f:
        out = ["\n"] * sum(1 for _ in f)
    for number, text in lines:
        out[number - 1] = text
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    expected = expected_values(growth_constants(root))
    documents = prose(root)
    failures = 0
    for statement in STATEMENTS:
        names, pattern = statement_pattern(statement)
        seen = 0
        for path, lines in documents:
            text = "".join(lines)
            for match in pattern.finditer(text):
                seen += 1
                number = text.count("\n", 0, match.start()) + 1
                for name, written in zip(names, match.groups()):
                    if value_of(written) != expected[name]:
                        failures += 1
                        print(f"{path}:{number}: '{written}' where the growth rule gives "
                              f"{expected[name]} ({name}, {HEADER}): "
                              f"{' '.join(match.group(0).split())!r}")
        if not seen:
            failures += 1
            print(f"no prose states {statement!r} any more: reword the phrase in "
                  f"tests/docs/CheckGrowthProse.py to the sentence that now states it, or drop it")
    if failures:
        print(f"{failures} statements of the growth rule disagree with {HEADER}")
        return 1
    print("the prose states the growth rule as the code has it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
