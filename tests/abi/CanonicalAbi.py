#!/usr/bin/env python3
"""Puts an abidw description in one order, whatever the path it was built at.

abidw lists the namespaces that a translation unit declares in an order that
follows the debug information's layout, and that layout moves with the
length of the build's paths: two clones of one commit describe the same ABI
in different orders. Within each <abi-instr>, the top-level <namespace-decl>
blocks are put after the unit's other declarations, sorted by their text, so
that the stored baseline compares equal from any clone. The blocks' contents
and every other line keep their order: abidiff reads the declarations by
their ids, not by their place.

  CanonicalAbi.py IN OUT
"""

import sys

OPEN = "    <namespace-decl "
CLOSE = "    </namespace-decl>"


def canonical(lines):
    out, blocks, block = [], [], None
    for line in lines:
        if block is not None:
            block.append(line)
            if line.rstrip("\n") == CLOSE:
                blocks.append("".join(block))
                block = None
        elif line.startswith(OPEN):
            block = [line]
            if line.rstrip("\n").endswith("/>"):
                blocks.append("".join(block))
                block = None
        elif line.strip() == "</abi-instr>":
            out.extend(sorted(blocks))
            blocks = []
            out.append(line)
        else:
            out.append(line)
    if block is not None or blocks:
        raise SystemExit("CanonicalAbi.py: a namespace block outside a translation unit")
    return out


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: CanonicalAbi.py IN OUT")
    with open(sys.argv[1], encoding="utf-8") as source:
        lines = source.readlines()
    with open(sys.argv[2], "w", encoding="utf-8") as target:
        target.writelines(canonical(lines))


if __name__ == "__main__":
    main()
