#!/usr/bin/env python3
"""Compiles every C++ block of the given markdown files against an installed
package, as a reader who pastes them would, and runs the whole programs.

    CheckDocBlocks.py --prefix PREFIX --work DIR --cxx CXX [--cxx CXX] FILE.md...

A C++ block is a fenced block whose info string is cpp, c++ or {.cpp}:

  * A whole program (it defines main) is compiled, linked and run by every
    compiler given. When a ```text block follows it before the next C++
    block, that is its shown output and must equal what the program prints;
    time stamps (YYYYMMDD_HHMMSS.mmm) match any time stamp.
  * A fragment says so: the word "fragment" in its info string, or a first
    line that starts with "// fragment". It is compiled at namespace scope
    after the first whole program of its file, so it may use what that
    program declares, and must declare everything else itself.

Every block is compiled with -std=c++17 -Wall -Wextra -Wpedantic -Werror and
the flags pkg-config gives for the installed package (and --flags, which an
instrumented build needs for its clients). Exits 1 with the
compiler's or the program's output for each block that fails.
"""
import argparse
import difflib
import os
import re
import subprocess
import sys

CPP_INFO = {"cpp", "c++", "{.cpp}"}
FENCE = re.compile(r"^(```+|~~~+)\s*(.*)$")
STAMP = re.compile(r"\d{8}_\d{6}\.\d{3}")
STRICT = ["-std=c++17", "-Wall", "-Wextra", "-Wpedantic", "-Werror"]


class Block:
    def __init__(self, path, line, info, text):
        self.path, self.line, self.info, self.text = path, line, info, text
        words = info.split()
        self.lang = words[0] if words else ""
        self.fragment = "fragment" in words[1:] or text.lstrip().startswith("// fragment")
        self.output = None

    @property
    def is_cpp(self):
        return self.lang in CPP_INFO

    @property
    def where(self):
        return f"{os.path.basename(self.path)}:{self.line}"


def blocks_of(path):
    """Every fenced block of a markdown file, in order."""
    blocks, fence, start, info, body = [], None, 0, "", []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            match = FENCE.match(line.rstrip("\n"))
            if fence is None and match:
                fence, start, info, body = match.group(1), number, match.group(2).strip(), []
            elif fence is not None and line.strip() == fence:
                blocks.append(Block(path, start, info, "".join(body)))
                fence = None
            elif fence is not None:
                body.append(line)
    if fence is not None:
        blocks.append(Block(path, start, info, "".join(body)))
        print(f"{path}:{start}: fence never closed", file=sys.stderr)
    # A program's shown output: the first text block before the next C++ block.
    program = None
    for b in blocks:
        if b.is_cpp:
            program = None if b.fragment else b
        elif b.lang == "text" and program is not None and program.output is None:
            program.output = b.text
    return [b for b in blocks if b.is_cpp]


def run(command, env=None):
    return subprocess.run(command, capture_output=True, text=True, env=env)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--pkg-config", default="pkg-config")
    parser.add_argument("--cxx", action="append", required=True, help="a compiler; may repeat")
    parser.add_argument("--flags", default="", help="more compile and link flags (the build's own)")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    env = dict(os.environ)
    libdirs = [os.path.join(args.prefix, d) for d in ("lib", "lib64")]
    libdirs += [os.path.join(args.prefix, "lib", d) for d in os.listdir(os.path.join(args.prefix, "lib"))
                if os.path.isdir(os.path.join(args.prefix, "lib", d, "pkgconfig"))]
    env["PKG_CONFIG_PATH"] = os.pathsep.join(os.path.join(d, "pkgconfig") for d in libdirs)
    env["LD_LIBRARY_PATH"] = os.pathsep.join(libdirs + [env.get("LD_LIBRARY_PATH", "")])
    cflags = run([args.pkg_config, "--cflags", "ZorUtilities"], env)
    libs = run([args.pkg_config, "--libs", "ZorUtilities"], env)
    if cflags.returncode != 0 or libs.returncode != 0:
        print("pkg-config does not find the installed package:", cflags.stderr)
        return 1
    cflags, libs = cflags.stdout.split() + args.flags.split(), libs.stdout.split()

    failures, checked = [], 0
    for path in args.files:
        blocks = blocks_of(path)
        programs = [b for b in blocks if not b.fragment]
        for b in programs:
            if not re.search(r"\bint\s+main\s*\(", b.text):
                failures.append(f"{b.where}: neither a whole program (no main) nor marked as a fragment")
        context = f"#line {programs[0].line + 1} \"{path}\"\n{programs[0].text}" if programs else None
        for index, b in enumerate(blocks):
            stem = f"{os.path.splitext(os.path.basename(path))[0]}-{index + 1}"
            source = os.path.join(args.work, stem + ".cpp")
            if b.fragment:
                if context is None:
                    failures.append(f"{b.where}: a fragment in a file without a whole program")
                    continue
                text = f"{context}\n// The fragment at {b.where}:\n#line {b.line + 1} \"{b.path}\"\n{b.text}"
            else:
                text = f"#line {b.line + 1} \"{b.path}\"\n{b.text}"
            with open(source, "w") as f:
                f.write(text)
            for cxx in args.cxx:
                checked += 1
                name = os.path.basename(cxx)
                exe = os.path.join(args.work, f"{stem}-{name}")
                if b.fragment:
                    build = run([cxx] + STRICT + cflags + ["-fsyntax-only", source])
                else:
                    build = run([cxx] + STRICT + cflags + [source] + libs + ["-o", exe])
                if build.returncode != 0:
                    failures.append(f"{b.where}: does not compile with {name}:\n{build.stderr}")
                    continue
                if b.fragment:
                    continue
                ran = run([exe], env)
                if ran.returncode != 0:
                    failures.append(f"{b.where}: built with {name}, exits {ran.returncode}:\n"
                                    f"{ran.stdout}{ran.stderr}")
                elif b.output is not None and STAMP.sub("<time stamp>", ran.stdout) != \
                        STAMP.sub("<time stamp>", b.output):
                    diff = difflib.unified_diff(STAMP.sub("<time stamp>", b.output).splitlines(True),
                                                STAMP.sub("<time stamp>", ran.stdout).splitlines(True),
                                                "shown", "printed")
                    failures.append(f"{b.where}: built with {name}, prints what the text does not show:\n"
                                    + "".join(diff))
    for failure in failures:
        print("error:", failure)
    print(f"{checked} block builds checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
