"""What the docs checks read: the prose of the markdown files and of the
headers' comments, and the growth rule's constants from the library's
internal header."""
import os
import re

HEADER = os.path.join("ZorUtilities.m", "src", "ZorHashTableGrowth.h")


def prose_lines(path):
    """(line number, text) of what a reader reads as prose in a markdown file."""
    fence = None
    with open(path) as f:
        for number, line in enumerate(f, 1):
            match = re.match(r"^(```+|~~~+)", line)
            if fence is None and match:
                fence = match.group(1)
            elif fence is not None and line.strip() == fence:
                fence = None
            elif fence is None:
                yield number, line


def comment_lines(path):
    """(line number, text) of a header's comments."""
    with open(path) as f:
        for number, line in enumerate(f, 1):
            at = line.find("//")
            if at >= 0:
                yield number, line[at:]


def growth_constants(root):
    """The constants of the growth rule, by name, from the internal header."""
    with open(os.path.join(root, HEADER)) as f:
        text = f.read()
    found = {name: int(value) for name, value in
             re.findall(r"static constexpr (?:int|long long) (\w+) = (\d+);", text)}
    for name in ("GrowthChainLength", "GrowthFloor", "MaxBucketsPerElem"):
        if name not in found:
            raise SystemExit(f"{HEADER}: no constant {name}")
    return found
