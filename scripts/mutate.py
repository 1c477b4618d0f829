#!/usr/bin/env python3
"""Mutation testing of the library: does the test suite notice a small fault?

Two scopes make the default campaign, each with its own figures: the core
(the library's sources and internal headers, and the bit set's header) and
the typed layer (the header-only containers, ranges, iterator handle, bucket
counts, mixed-index tables, and the tag tables' inline templates).

Each mutant changes one token of one source file: a comparison (boundary
moved or negated), an arithmetic, shift or bitwise operator, an integer
constant (0 <-> 1, n -> n+1, n -> n-1), && <-> ||, a `!` removed, an early
`return` removed, a boolean literal flipped. Comments, strings, character
literals and preprocessor lines are never touched. The list of mutants
depends only on the files' text, so two runs over the same tree try the same
mutants in the same order.

Every worker (--jobs) has its own copy of the tree and its own configured
build (under the work directory, kept between runs). For each mutant it
writes the mutated file, rebuilds incrementally and runs the unit tests and
the fuzz corpus replays (ctest -L '^(unit|fuzz)$'), then restores the file.
A header's mutant reaches only the tests that include it; one that leaves
every binary as it was still goes through the compile-only diagnostics
tests, which see what a header template accepts.
Outcomes:
  killed      a test failed, crashed or timed out; the first failing test is
              recorded as the kill's reason
  survived    every test passed
  stillborn   the mutant does not compile (counted apart); a header's mutant
              that compiles alone and in the library, but not in a test
              (a static_assert there, say), is killed
  unchanged   the build's binaries are byte-identical to the unmutated ones
              (code this compiler's preprocessor branch leaves out, or an
              equivalent the optimiser proves); no test is run but, for a
              public header, the compile-only diagnostics tests
  explained   survived, and listed in the survivors file with its reason

Results go to <work>/results.tsv (one line per mutant) and a summary to
<work>/summary.txt, with a table per scope. --resume keeps the stillborn and
unchanged outcomes recorded there, re-checks every recorded kill by building
the mutant and running the test that killed it (a kill that does not fail
again, or has no test's name, runs in full), and runs the others again: after
a test is added, it re-runs the survivors and confirms the kills.

The survivors file (scripts/mutation-survivors.txt) explains survivors; an
entry matches a mutant by function, the text of its line and the change, so
that it still matches after lines move or code moves to another file.

Examples, from any directory:
  scripts/mutate.py --jobs 6                       # the whole campaign
  scripts/mutate.py --jobs 6 --resume              # kills re-checked, the rest re-run
  scripts/mutate.py --scope typed --jobs 4         # the typed layer only
  scripts/mutate.py --only ZorBitSet.cpp --jobs 2  # one file
  scripts/mutate.py --list                         # print the mutants only
  scripts/mutate.py --work-dir build/mutation-asan --cxx-flags=-fsanitize=address,undefined --link-flags=-fsanitize=address,undefined
Flags whose value starts with a dash take it after '=', as above.
"""

import argparse
import fnmatch
import glob
import hashlib
import os
import queue
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The campaign's scopes, each reported on its own; a file belongs to the first
# scope whose globs match it. The core: every source and internal header of
# the library, in any subfolder, and the bit set's header (its Set and Test
# are inline there). The typed layer: the header-only code clients compile,
# the tag tables' inline templates (the presizing constructors) among it.
SCOPES = [
    ("core", ["ZorUtilities.m/src/**/*.cpp", "ZorUtilities.m/src/**/*.h", "interfaces/ZorBitSet.h"]),
    ("typed", ["interfaces/ZorPointerSet.h", "interfaces/ZorPointerMap.h", "interfaces/ZorTagMap.h",
               "interfaces/ZorRange.h", "interfaces/ZorIteratorHandle.h", "interfaces/ZorBucketCount.h",
               "interfaces/ZorMixedIndex*.h", "interfaces/ZorVertexTagVertexHashTable.h",
               "interfaces/ZorFaceTagFaceHashTable.h"]),
]
OTHER_SCOPE = "other"
DEFAULT_FILES = [g for _, globs in SCOPES for g in globs]
DEFAULT_SURVIVORS = "scripts/mutation-survivors.txt"
TEST_LABELS = "^(unit|fuzz)$"
# Quick tests outside those labels that still judge the library's code.
EXTRA_TESTS = r"^Interface\.MarkerLoad$"
# The library's own target: a mutant that it builds with is no stillborn.
LIBRARY_TARGET = "ZorUtilities"
# Compile-only tests, run when a mutant leaves every binary unchanged: a
# header template's conditions change what compiles, not what runs.
COMPILE_TESTS = r"^Diagnostics\."
# Directories of the tree a worker's copy leaves out.
COPY_IGNORE = {".git", "build", "_install", "out", "__pycache__"}

#===-- Tokens ---------------------------------------------------------------===#

PUNCTUATORS = sorted(
    """<<= >>= ... -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= ::
    { } [ ] ( ) ; : , . ? ~ ! + - * / % ^ & | = < > #""".split(),
    key=len, reverse=True)

TOKEN_RE = re.compile(
    r"""(?P<ws>[ \t]+)
    |(?P<nl>\r?\n)
    |(?P<comment>//[^\n]*|/\*.*?\*/)
    |(?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"
        |(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
        |(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
    |(?P<number>\.?[0-9](?:'?[0-9a-zA-Z_]|[eEpP][+-]|\.)*)
    |(?P<ident>[A-Za-z_][A-Za-z_0-9]*)
    |(?P<punct>""" + "|".join(re.escape(p) for p in PUNCTUATORS) + r""")
    |(?P<other>.)""", re.S | re.X)


class Token:
    __slots__ = ("kind", "text", "start", "end", "line", "space_before", "space_after")

    def __init__(self, kind, text, start, line):
        self.kind, self.text, self.start, self.end, self.line = kind, text, start, start + len(text), line
        self.space_before = self.space_after = False


def tokenize(text):
    """The significant tokens of text: no whitespace, comment, string or
    character literal, nor anything on a preprocessor line."""
    tokens, line, at_line_start, in_directive, pos = [], 1, True, False, 0
    prev_space = True
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        kind, value = m.lastgroup, m.group(0)
        if kind == "delim":
            kind = "string"
        pos = m.end()
        newlines = value.count("\n")
        if kind == "nl":
            # A directive runs on over lines that end in a backslash.
            if not (in_directive and text[m.start() - 1:m.start()] == "\\"):
                in_directive = False
            at_line_start = True
        elif kind in ("ws", "comment"):
            pass
        elif at_line_start and value == "#":
            in_directive = True
            at_line_start = False
        else:
            at_line_start = False
            if not in_directive:
                tok = Token(kind, value, m.start(), line)
                tok.space_before = prev_space
                if tokens and tokens[-1].end == tok.start:
                    tokens[-1].space_after = False
                tokens.append(tok)
        if kind in ("ws", "nl", "comment"):
            prev_space = True
            if tokens and tokens[-1].end <= m.start():
                tokens[-1].space_after = True
        else:
            prev_space = False
        line += newlines
    if tokens:
        tokens[-1].space_after = True
    return tokens


#===-- Structure: enclosing functions and blocks ----------------------------===#

CONTROL = {"if", "for", "while", "switch", "catch"}
SCOPE_KEYWORDS = {"class", "struct", "union", "namespace", "enum"}
SUFFIXES = {"const", "noexcept", "override", "final", "mutable", "volatile", "&", "&&"}


def analyse(tokens):
    """For each token: the name of the enclosing function (or '-'), the kind
    of the innermost brace block ('function', 'control', 'scope', 'init' or
    None), and for each '{' / '(' its match. Also the index of the first
    token of the innermost enclosing function body."""
    n = len(tokens)
    match = [None] * n
    stack = []
    for i, t in enumerate(tokens):
        if t.text in "({[" and t.kind == "punct":
            stack.append(i)
        elif t.text in ")}]" and t.kind == "punct" and stack:
            j = stack.pop()
            match[i], match[j] = j, i

    def head_start(i):
        # First token of the declaration or statement that ends at token i.
        j = i
        while j > 0 and tokens[j - 1].text not in (";", "{", "}") and not (
                tokens[j - 1].text == ":" and j >= 2 and tokens[j - 2].text in ("public", "private", "protected")):
            j -= 1
            if tokens[j].text in (")", "]") and match[j] is not None:
                j = match[j]
        return j

    def function_name(start, end):
        # The identifier before the first '(' at depth 0 in tokens[start:end],
        # with its qualifiers.
        k = start
        while k < end:
            t = tokens[k]
            if t.text == "(":
                j = k - 1
                if j >= start and tokens[j].kind == "punct" and j - 1 >= start and tokens[j - 1].text == "operator":
                    name = "operator" + tokens[j].text
                    j -= 2
                elif j >= start and tokens[j].kind == "ident":
                    name = tokens[j].text
                    j -= 1
                    if j >= start and tokens[j].text == "~":
                        name = "~" + name
                        j -= 1
                else:
                    return None
                while j - 1 >= start and tokens[j].text == "::" and tokens[j - 1].kind == "ident":
                    name = tokens[j - 1].text + "::" + name
                    j -= 2
                return name
            if t.text in ("(", "[", "{") and match[k] is not None:
                k = match[k]
            k += 1
        return None

    kinds = [None] * n
    funcs = ["-"] * n
    body_of = [None] * n
    block = []  # (kind, name, open index)
    scopes = []
    for i, t in enumerate(tokens):
        if t.text == "{" and t.kind == "punct":
            j = i - 1
            while j >= 0 and tokens[j].text in SUFFIXES:
                j -= 1
            prev = tokens[j] if j >= 0 else None
            start = head_start(i)
            head = {tok.text for tok in tokens[start:i]}
            kind, name = "init", None
            if prev is None:
                kind = "init"
            elif prev.text == ")" and match[j] is not None:
                before = tokens[match[j] - 1] if match[j] > 0 else None
                if before is not None and before.text in CONTROL:
                    kind = "control"
                else:
                    kind = "function"
                    if before is not None and before.text == "]":
                        name = "<lambda>"
                    else:
                        name = function_name(start, i) or "-"
            elif prev.text in ("else", "do", "try") or (prev.text == ":" and "case" in head) or (
                    prev.text == ":" and "default" in head):
                kind = "control"
            elif prev.text in ("{", ";", "}"):
                kind = "control"  # a plain block
            elif head & SCOPE_KEYWORDS and "=" not in head:
                kind = "scope"
                keyword = next(k for k in range(start, i) if tokens[k].text in SCOPE_KEYWORDS)
                # The class's name: the last identifier before its bases,
                # past export macros (all capitals) and `final`.
                name = None
                for tok in tokens[keyword + 1:i]:
                    if tok.text in (":", "{"):
                        break
                    if tok.kind == "ident" and tok.text != "final" and not re.fullmatch(r"[A-Z0-9_]+", tok.text):
                        name = tok.text
                if tokens[keyword].text in ("namespace", "enum"):
                    name = None
            if kind == "function" and name and name != "<lambda>":
                qual = [s for s in scopes if s]
                if qual and "::" not in name:
                    name = "::".join(qual) + "::" + name
            block.append((kind, name, i))
            if kind == "scope":
                scopes.append(name)
        elif t.text == "}" and t.kind == "punct" and block:
            kind, name, _ = block.pop()
            if kind == "scope":
                scopes.pop()
        kinds[i] = block[-1][0] if block else None
        for kind, name, open_index in reversed(block):
            if kind == "function":
                funcs[i] = name
                body_of[i] = open_index
                break
    return match, kinds, funcs, body_of


#===-- Mutants --------------------------------------------------------------===#

COMPARE_BOUNDARY = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
COMPARE_NEGATE = {"<": ">=", "<=": ">", ">": "<=", ">=": "<", "==": "!=", "!=": "=="}
ARITH = {"+": "-", "-": "+", "*": "/", "/": "*", "%": "*", "<<": ">>", ">>": "<<", "&": "|", "|": "&",
         "^": "|", "+=": "-=", "-=": "+=", "*=": "/=", "/=": "*=", "%=": "*=", "<<=": ">>=",
         ">>=": "<<=", "&=": "|=", "|=": "&=", "^=": "|="}
LOGIC = {"&&": "||", "||": "&&"}
SHORT_LINE = 20
INT_RE = re.compile(r"^(0[xX][0-9a-fA-F']+|0[bB][01']+|[0-9][0-9']*)([uUlLzZ]*)$")


class Mutant:
    __slots__ = ("file", "line", "column", "function", "operator", "original", "mutated", "start", "end",
                 "line_text")

    def key(self):
        return f"{self.file}:{self.line}:{self.column}:{self.operator}:{self.original}:{self.mutated}"


def int_value(text):
    digits = text.replace("'", "")
    if digits[:2] in ("0x", "0X"):
        return int(digits, 16), "x"
    if digits[:2] in ("0b", "0B"):
        return int(digits, 2), "b"
    if len(digits) > 1 and digits[0] == "0":
        return int(digits, 8), "o"
    return int(digits), "d"


def int_text(value, base):
    if base == "x":
        return hex(value)
    if base == "b":
        return bin(value)
    if base == "o":
        return "0" + oct(value)[2:] if value else "0"
    return str(value)


def is_binary(tokens, i):
    # clang-format keeps a space on each side of a binary operator and none
    # between a unary one (or a pointer or reference declarator, or a
    # template's angle brackets) and its operand.
    t = tokens[i]
    return t.space_before and t.space_after and i > 0 and tokens[i - 1].text not in ("operator", "template")


def early_return(tokens, i, match, kinds, body_of):
    """True when the return statement at i is not the last statement of its
    function: inside a control block, the body of an if, or followed by more
    statements."""
    j = i + 1
    while j < len(tokens) and tokens[j].text != ";":
        if tokens[j].text in ("(", "[", "{") and match[j] is not None:
            j = match[j]
        j += 1
    if j >= len(tokens):
        return None
    prev = tokens[i - 1] if i > 0 else None
    if prev is not None and (prev.text == "else" or (prev.text == ")" and match[i - 1] is not None and
                                                      match[i - 1] > 0 and tokens[match[i - 1] - 1].text in CONTROL)):
        return j
    if kinds[i] == "control":
        return j
    if kinds[i] == "function":
        nxt = tokens[j + 1] if j + 1 < len(tokens) else None
        if nxt is not None and not (nxt.text == "}" and match[j + 1] == body_of[i]):
            return j
    return None


def mutants_of(path, rel):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    tokens = tokenize(text)
    match, kinds, funcs, body_of = analyse(tokens)
    out = []

    def add(i, operator, replacement, end=None):
        t = tokens[i]
        m = Mutant()
        m.file, m.line, m.function, m.operator = rel, t.line, funcs[i], operator
        m.column = t.start - (text.rfind("\n", 0, t.start) + 1) + 1
        m.start, m.end = t.start, end if end is not None else t.end
        m.original = " ".join(text[m.start:m.end].split())
        m.mutated = replacement
        m.line_text = lines[t.line - 1].strip()
        if m.line_text.startswith("return") and len(m.line_text) < SHORT_LINE:
            # A short return ("return;") says little: its context is the line
            # before it too.
            before = next((x.strip() for x in reversed(lines[:t.line - 1]) if x.strip()), "")
            m.line_text = f"{before} / {m.line_text}"
        out.append(m)

    skip_until = -1
    for i, t in enumerate(tokens):
        if i <= skip_until:
            continue
        if t.text == "static_assert" and i + 1 < len(tokens) and match[i + 1] is not None:
            skip_until = match[i + 1]
            continue
        if t.kind == "punct":
            if t.text in COMPARE_NEGATE and is_binary(tokens, i):
                if t.text in COMPARE_BOUNDARY:
                    add(i, "compare-boundary", COMPARE_BOUNDARY[t.text])
                add(i, "compare-negate", COMPARE_NEGATE[t.text])
            elif t.text in ARITH and is_binary(tokens, i):
                add(i, "arithmetic", ARITH[t.text])
            elif t.text in ("++", "--") and i > 0 and tokens[i - 1].text != "operator":
                add(i, "arithmetic", "--" if t.text == "++" else "++")
            elif t.text in LOGIC and is_binary(tokens, i):
                add(i, "logical", LOGIC[t.text])
            elif t.text == "!" and not t.space_after:
                add(i, "not-removed", "")
        elif t.kind == "ident":
            if t.text in ("true", "false"):
                add(i, "boolean", "false" if t.text == "true" else "true")
            elif t.text == "return":
                end = early_return(tokens, i, match, kinds, body_of)
                if end is not None:
                    add(i, "return-removed", "{}", tokens[end].end)
        elif t.kind == "number":
            m = INT_RE.match(t.text)
            if not m:
                continue
            value, base = int_value(m.group(1))
            suffix = m.group(2)
            changes = [1] if value == 0 else [0] if value == 1 else [value + 1, value - 1]
            for new in changes:
                add(i, "constant", int_text(new, base) + suffix)
    return text, out


def select_files(patterns, only):
    files = []
    for pattern in patterns:
        for path in sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True)):
            rel = os.path.relpath(path, ROOT)
            if rel not in files and os.path.isfile(path):
                files.append(rel)
    if only:
        files = [f for f in files if any(fnmatch.fnmatch(f, o) or fnmatch.fnmatch(os.path.basename(f), o)
                                         or f == os.path.normpath(o) for o in only)]
    return files


def scope_of(rel):
    """The name of the first scope whose globs match the file rel."""
    for name, globs in SCOPES:
        if any(fnmatch.fnmatch(rel, g.replace("**/", "*")) or fnmatch.fnmatch(rel, g) for g in globs):
            return name
    return OTHER_SCOPE


#===-- Explained survivors -------------------------------------------------===#


def normalise(text):
    # Storage and inline specifiers come and go as code moves into a class.
    return " ".join(w for w in text.split() if w not in ("static", "inline", "constexpr"))


def read_survivors(path):
    """Entries: 'function | line text | original -> mutated | reason', the
    file name in a '# file:' line above a group (informational)."""
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [x.strip() for x in line.split(" | ")]
            if len(fields) != 4 or " -> " not in fields[2]:
                sys.exit(f"{path}:{number}: expected 'function | line | original -> mutated | reason'")
            original, mutated = fields[2].split(" -> ", 1)
            entries.append({"function": fields[0], "line": normalise(fields[1]), "text": fields[1],
                            "original": original.strip(),
                            "mutated": "" if mutated.strip() == "''" else mutated.strip(), "reason": fields[3],
                            "used": False})
    return entries


def explain(entries, m):
    for e in entries:
        if (e["function"] == m.function and e["line"] == normalise(m.line_text) and
                e["original"] == m.original and e["mutated"] == m.mutated):
            e["used"] = True
            return e["reason"]
    return None


#===-- Workers ---------------------------------------------------------------===#


def sync_tree(src, dst):
    """Make dst a copy of src's files (build outputs left out), rewriting only
    the files that differ so that the build stays incremental."""
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames[:] = [d for d in dirnames if d not in COPY_IGNORE and not d.startswith("build-")]
        rel = os.path.relpath(dirpath, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in filenames:
            s, d = os.path.join(dirpath, name), os.path.join(dst, rel, name)
            if os.path.islink(s):
                continue
            try:
                with open(s, "rb") as a, open(d, "rb") as b:
                    if a.read() == b.read():
                        continue
            except OSError:
                pass
            shutil.copy2(s, d)
            os.utime(d)
    # Files gone from src (a rename, say) go from dst too.
    for dirpath, dirnames, filenames in os.walk(dst):
        dirnames[:] = [d for d in dirnames if d not in COPY_IGNORE and not d.startswith("build-")]
        rel = os.path.relpath(dirpath, dst)
        if not os.path.isdir(os.path.join(src, rel)):
            shutil.rmtree(dirpath)
            dirnames[:] = []
            continue
        for name in filenames:
            if not os.path.lexists(os.path.join(src, rel, name)):
                os.remove(os.path.join(dirpath, name))


def run(cmd, cwd, timeout, log):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                           text=True, errors="replace")
        with open(log, "w") as f:
            f.write(p.stdout)
        return p.returncode, p.stdout
    except subprocess.TimeoutExpired as e:
        out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        with open(log, "w") as f:
            f.write(out + "\n[timed out]\n")
        return None, out


class Worker:

    def __init__(self, index, args):
        self.index, self.args = index, args
        self.dir = os.path.join(args.work_dir, f"worker{index}")
        self.tree = os.path.join(self.dir, "tree")
        self.build = os.path.join(self.dir, "build")
        self.log = os.path.join(self.dir, "last.log")

    def binaries(self):
        digests = {}
        for dirpath, dirnames, filenames in os.walk(self.build):
            dirnames[:] = [d for d in dirnames if d not in ("CMakeFiles", "Testing", "install")]
            for name in filenames:
                path = os.path.join(dirpath, name)
                if os.path.islink(path) or not os.access(path, os.X_OK) and ".so" not in name:
                    continue
                with open(path, "rb") as f:
                    head = f.read(4)
                    if head != b"\x7fELF":
                        continue
                    digests[path] = hashlib.sha1(head + f.read()).hexdigest()
        return digests

    def build_tree(self, target=None):
        return run(["cmake", "--build", self.build, "-j", str(self.args.build_jobs)] +
                   (["--target", target] if target else []), self.dir, self.args.build_timeout, self.log)

    def unbuildable(self, m, out):
        """Why a mutant whose tree does not build is stillborn, or None when
        the library and the mutated header alone compile and only tests'
        code refuses it (a static_assert on a constexpr function, a call
        that a changed template condition no longer accepts): a kill."""
        if not m.file.startswith("interfaces/"):
            return "does not compile"
        header = subprocess.run([self.args.cxx, "-std=c++17", "-fsyntax-only", "-x", "c++", "-",
                                 "-I" + os.path.join(self.tree, "interfaces"),
                                 "-I" + os.path.join(self.tree, "SYSKERN.m", "interfaces"),
                                 "-I" + os.path.join(self.build, "include", "ZorUtilities")],
                                input=f'#include "{os.path.basename(m.file)}"\n', stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        if header.returncode != 0:
            return "does not compile"
        status, _ = self.build_tree(LIBRARY_TARGET)
        if status != 0:
            return "the library does not compile"
        return None

    def test_tree(self, selections=(["-L", TEST_LABELS], ["-R", EXTRA_TESTS])):
        """ctest over each selection in turn, up to the first that fails:
        its status (None on a timeout) and output."""
        common = ["ctest", "--test-dir", self.build, "-j", str(self.args.build_jobs), "--timeout",
                  str(self.args.timeout), "--stop-on-failure", "--output-on-failure", "--no-tests=ignore"]
        status, out = 0, ""
        for selection in selections:
            status, out = run(common + list(selection), self.dir, self.args.timeout * 4 + 60, self.log)
            if status != 0:
                break
        return status, out

    def setup(self):
        os.makedirs(self.dir, exist_ok=True)
        sync_tree(ROOT, self.tree)
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")) or self.args.reconfigure:
            flags = "-O2" if self.args.build_type == "RelWithDebInfo" else "-O0"
            cmd = ["cmake", "-S", self.tree, "-B", self.build, "-G", "Ninja",
                   f"-DCMAKE_CXX_FLAGS={self.args.cxx_flags}",
                   f"-DCMAKE_EXE_LINKER_FLAGS={self.args.link_flags}",
                   f"-DCMAKE_SHARED_LINKER_FLAGS={self.args.link_flags}",
                   f"-DCMAKE_BUILD_TYPE={self.args.build_type}",
                   f"-DCMAKE_CXX_COMPILER={self.args.cxx}",
                   # No debug information: an unchanged binary then means
                   # unchanged code, whatever columns the mutant moved.
                   f"-DCMAKE_CXX_FLAGS_{self.args.build_type.upper()}={flags}",
                   "-DCMAKE_LINK_DEPENDS_NO_SHARED=ON",
                   "-DZORUTILITIES_BUILD_TESTS=ON", "-DZORUTILITIES_BUILD_FUZZERS=ON",
                   "-DZORUTILITIES_BUILD_EXAMPLES=OFF", "-DZORUTILITIES_BUILD_BENCHMARKS=OFF",
                   "-DZORUTILITIES_WARNINGS_AS_ERRORS=OFF"]
            status, out = run(cmd, self.dir, 600, self.log)
            if status != 0:
                raise RuntimeError(f"worker {self.index}: configure failed, see {self.log}")
        status, _ = self.build_tree()
        if status != 0:
            raise RuntimeError(f"worker {self.index}: the unmutated tree does not build, see {self.log}")
        status, _ = self.test_tree([["-L", TEST_LABELS], ["-R", EXTRA_TESTS], ["-R", COMPILE_TESTS]])
        if status != 0:
            raise RuntimeError(f"worker {self.index}: the unmutated tree fails its tests, see {self.log}")
        self.baseline = self.binaries()

    def try_mutant(self, m, text, recheck=None):
        """The mutant's outcome and its detail. With recheck, the name of the
        test recorded as killing it: that test runs first, and the whole
        selection only when it passes now."""
        path = os.path.join(self.tree, m.file)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:m.start] + m.mutated + text[m.end:])
        try:
            status, out = self.build_tree()
            if status is None:
                return "stillborn", "build timed out"
            if status != 0:
                reason = self.unbuildable(m, out)
                if reason:
                    return "stillborn", reason
                return "killed", f"a test does not compile: {failed_source(out) or 'see the build log'}"
            if self.binaries() == self.baseline:
                if m.file.startswith("interfaces/"):
                    status, out = self.test_tree([["-R", COMPILE_TESTS]])
                    if status != 0:
                        return kill_outcome(status, out)
                return "unchanged", "binaries identical"
            if recheck:
                status, out = self.test_tree([["-R", test_regex(recheck)]])
                if status != 0:
                    return kill_outcome(status, out)
            status, out = self.test_tree()
            if status == 0:
                return "survived", ""
            return kill_outcome(status, out)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)


def kill_outcome(status, out):
    """("killed", the first failing test's name and how it failed) from a
    failing ctest's status and output."""
    if status is None:
        return "killed", "timeout"
    failed = re.findall(r"^\s*\d+ - (.+?) \((\w[\w ]*)\)\s*$", out, re.M)
    if failed:
        # A typed or value-parameterised test's name ends in its parameter.
        return "killed", f"{failed[0][0].split('  # ')[0]} ({failed[0][1]})"
    return "killed", f"ctest status {status}"


def failed_source(out):
    """The source of the first object a failed build names, or None."""
    failed = re.search(r"^FAILED: \S*?([\w.+-]+\.(?:cpp|cc))\.o\b", out, re.M)
    return failed.group(1) if failed else None


def killing_test(detail):
    """The name of the test a recorded kill names, or None (a timeout, or a
    failure ctest gave no test's name for)."""
    m = re.fullmatch(r"(.+) \((\w[\w ]*)\)", detail)
    return m.group(1) if m else None


def test_regex(name):
    """A ctest -R expression that selects the test called name (a typed
    test's name may go on with its parameter)."""
    return "^" + re.sub(r"([][^$.*+?()|\\])", r"\\\1", name) + "($|  #)"


def plan(mutants, recorded):
    """What a resumed run does with each mutant: the outcomes it keeps
    (stillborn, unchanged), the kills it re-checks (mutant key -> the name of
    the test that killed it) and the mutants it runs in full."""
    kept, recheck, todo = {}, {}, []
    for m in mutants:
        outcome, detail = recorded.get(m.key(), ("", ""))
        if outcome in ("stillborn", "unchanged"):
            kept[m.key()] = (outcome, detail)
        elif outcome == "killed" and killing_test(detail):
            recheck[m.key()] = killing_test(detail)
            todo.append(m)
        else:
            todo.append(m)
    return kept, recheck, todo


#===-- Results ---------------------------------------------------------------===#

FIELDS = ["file", "line", "column", "function", "operator", "original", "mutated", "outcome", "detail"]


def read_results(path):
    results = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            header = f.readline().rstrip("\n").split("\t")
            for line in f:
                row = dict(zip(header, line.rstrip("\n").split("\t")))
                if "outcome" in row:
                    row["mutated"] = "" if row["mutated"] == "''" else row["mutated"]
                    key = ":".join(row[k] for k in ("file", "line", "column", "operator", "original", "mutated"))
                    results[key] = (row["outcome"], row.get("detail", ""))
    return results


def write_results(path, mutants, outcomes):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\t".join(FIELDS) + "\n")
        for m in mutants:
            if m.key() not in outcomes:
                continue
            outcome, detail = outcomes[m.key()]
            row = [m.file, str(m.line), str(m.column), m.function, m.operator, m.original, m.mutated or "''",
                   outcome, detail]
            f.write("\t".join(x.replace("\t", " ") for x in row) + "\n")
    os.replace(tmp, path)


OUTCOMES = ("killed", "survived", "explained", "stillborn", "unchanged")


def scope_table(mutants, outcomes):
    """Lines of a markdown table: per scope, and in all, how many mutants had
    each outcome, and the shares killed, and killed or explained, of those
    judged (that compile and change the binary)."""
    names = [name for name, _ in SCOPES] + [OTHER_SCOPE]
    counts = {name: dict.fromkeys(("generated",) + OUTCOMES, 0) for name in names + ["all"]}
    for m in mutants:
        outcome = outcomes.get(m.key(), ("",))[0]
        for name in (scope_of(m.file), "all"):
            counts[name]["generated"] += 1
            if outcome in OUTCOMES:
                counts[name][outcome] += 1
    lines = ["| scope | generated | " + " | ".join(OUTCOMES) + " | killed of judged | killed or explained |",
             "|---" * (len(OUTCOMES) + 4) + "|"]
    for name in names + ["all"]:
        c = counts[name]
        if not c["generated"]:
            continue
        judged = c["killed"] + c["survived"] + c["explained"]
        score = f"{c['killed'] / judged:.1%} | {(c['killed'] + c['explained']) / judged:.1%}" if judged else "- | -"
        lines.append(f"| {name} | {c['generated']} | " + " | ".join(str(c[k]) for k in OUTCOMES) +
                     f" | {score} |")
    return lines


def summary(mutants, outcomes, seconds, entries, args):
    tried = sum(1 for m in mutants if m.key() in outcomes)
    lines = [f"mutants: {len(mutants)} generated, {tried} with an outcome", *scope_table(mutants, outcomes),
             f"compiler: {args.cxx}, {args.build_type}; jobs: {args.jobs} x {args.build_jobs}; "
             f"this run: {seconds / 60:.1f} min"]
    survivors = [m for m in mutants if outcomes.get(m.key(), ("",))[0] == "survived"]
    if survivors:
        lines.append("survivors (not explained):")
        lines += [f"  {m.file}:{m.line} {m.function} [{m.operator}] {m.original} -> {m.mutated or chr(39) * 2}"
                  f"   | {m.line_text}" for m in survivors]
    unused = [e for e in entries if not e["used"]]
    if unused and not args.only and not args.scope:
        lines.append("survivors-file entries that matched no surviving mutant (killed now, or code gone):")
        lines += [f"  {e['function']} | {e['text']} | {e['original']} -> {e['mutated'] or chr(39) * 2}"
                  for e in unused]
    return "\n".join(lines) + "\n"


class HelpFormatter(argparse.RawDescriptionHelpFormatter):
    """Shows an option of one value as --name=VALUE, a form the parser takes
    for every value, and the only one for a value that starts with a dash
    (compiler flags)."""

    def _format_action_invocation(self, action):
        if not action.option_strings or action.nargs is not None or action.const is not None:
            return super()._format_action_invocation(action)
        value = self._format_args(action, self._get_default_metavar_for_optional(action))
        return ", ".join(f"{option}={value}" for option in action.option_strings)


def build_parser():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0], usage="%(prog)s [option ...]",
                                     epilog="\n".join(__doc__.split("\n")[2:]),
                                     formatter_class=HelpFormatter)
    parser.add_argument("--files", nargs="+", default=DEFAULT_FILES, metavar="GLOB",
                        help="files to mutate, globs relative to the repository root "
                        "(default: those of every scope)")
    parser.add_argument("--scope", choices=[name for name, _ in SCOPES],
                        help="only the files of this scope among --files")
    parser.add_argument("--only", nargs="+", metavar="FILE",
                        help="only the mutants of these files (path, name or glob) among --files")
    parser.add_argument("--lines", metavar="A-B", help="only mutants on these lines (with --only)")
    parser.add_argument("--jobs", type=int, default=1, help="parallel workers, each with its tree and build")
    parser.add_argument("--build-jobs", type=int, default=2, help="build and ctest jobs of each worker")
    parser.add_argument("--timeout", type=int, default=30, help="seconds a single test may run (default 30)")
    parser.add_argument("--build-timeout", type=int, default=600, help="seconds a rebuild may take")
    parser.add_argument("--resume", action="store_true",
                        help="keep recorded stillborn/unchanged outcomes, re-check recorded kills with the "
                        "test that killed them, run the rest")
    parser.add_argument("--limit", type=int, help="stop after this many mutants (a smoke run)")
    parser.add_argument("--list", action="store_true", help="print the mutants and exit")
    parser.add_argument("--expect", metavar="FILE", help="with --list: compare the list with FILE instead")
    parser.add_argument("--work-dir", default=os.path.join(ROOT, "build", "mutation"),
                        help="workers' trees and builds, results and summary (default: build/mutation)")
    parser.add_argument("--survivors", default=os.path.join(ROOT, DEFAULT_SURVIVORS),
                        help="explained survivors (default: %s)" % DEFAULT_SURVIVORS)
    parser.add_argument("--cxx", default="g++", help="compiler of the workers' builds (default g++)")
    parser.add_argument("--cxx-flags", default="", metavar="FLAGS",
                        help="extra compiler flags of the workers' builds, after '=': "
                        "--cxx-flags=-fsanitize=address,undefined (give --link-flags too); "
                        "with --work-dir elsewhere")
    parser.add_argument("--link-flags", default="", metavar="FLAGS",
                        help="linker flags of the workers' builds, after '=': --link-flags=-fsanitize=address")
    parser.add_argument("--build-type", default="RelWithDebInfo", choices=["RelWithDebInfo", "Debug"])
    parser.add_argument("--reconfigure", action="store_true", help="configure the workers' builds again")
    return parser


def main():
    args = build_parser().parse_args()
    args.work_dir = os.path.abspath(args.work_dir)

    files = select_files(args.files, args.only)
    if args.scope:
        files = [f for f in files if scope_of(f) == args.scope]
    if not files:
        sys.exit("mutate: no file matches")
    mutants, texts = [], {}
    for rel in files:
        texts[rel], found = mutants_of(os.path.join(ROOT, rel), rel)
        if args.lines:
            a, _, b = args.lines.partition("-")
            found = [m for m in found if int(a) <= m.line <= int(b or a)]
        mutants += found
    entries = read_survivors(args.survivors)
    if args.list:
        listing = "".join(f"{m.file}:{m.line}:{m.column}\t{m.function}\t{m.operator}\t{m.original} -> "
                          f"{m.mutated or chr(39) * 2}\n" for m in mutants)
        if args.expect:
            with open(args.expect, encoding="utf-8") as f:
                expected = f.read()
            if listing != expected:
                import difflib
                sys.stdout.writelines(difflib.unified_diff(expected.splitlines(True), listing.splitlines(True),
                                                           args.expect, "generated"))
                return 1
            print(f"mutate: the {len(mutants)} mutants expected")
            return 0
        sys.stdout.write(listing)
        print(f"{len(mutants)} mutants in {len(files)} files", file=sys.stderr)
        return 0

    os.makedirs(args.work_dir, exist_ok=True)
    results_path = os.path.join(args.work_dir, "results.tsv")
    recorded = read_results(results_path) if args.resume else {}
    kept, recheck, todo = plan(mutants, recorded)
    if args.limit is not None:
        todo = todo[:args.limit]
    # What is not run again keeps its record (a run cut short by --limit
    # keeps the rest of the last one's).
    running = {m.key() for m in todo}
    outcomes = {k: v for k, v in recorded.items() if k not in running}
    outcomes.update(kept)
    print(f"mutate: {len(mutants)} mutants in {len(files)} files; {len(todo)} to run with {args.jobs} workers "
          f"({sum(1 for m in todo if m.key() in recheck)} kills to re-check first)", flush=True)

    start = time.time()
    workers = [Worker(i, args) for i in range(args.jobs)]
    errors = []

    def setup(w):
        try:
            w.setup()
        except RuntimeError as e:
            errors.append(str(e))

    threads = [threading.Thread(target=setup, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        sys.exit("mutate: " + "\n".join(errors))
    print(f"mutate: workers ready in {time.time() - start:.0f} s", flush=True)

    work, lock, done = queue.Queue(), threading.Lock(), [0]
    for m in todo:
        work.put(m)

    def loop(w):
        while True:
            try:
                m = work.get_nowait()
            except queue.Empty:
                return
            began = time.time()
            outcome, detail = w.try_mutant(m, texts[m.file], recheck.get(m.key()))
            if outcome == "survived":
                reason = explain(entries, m)
                if reason:
                    outcome, detail = "explained", reason
            with lock:
                outcomes[m.key()] = (outcome, detail)
                done[0] += 1
                print(f"[{done[0]}/{len(todo)}] {m.file}:{m.line} {m.operator} {m.original} -> "
                      f"{m.mutated or chr(39) * 2}: {outcome} {detail} ({time.time() - began:.1f} s)", flush=True)
                if done[0] % 20 == 0:
                    write_results(results_path, mutants, outcomes)

    threads = [threading.Thread(target=loop, args=(w,)) for w in workers]
    for t in threads:
        t.start()
    try:
        for t in threads:
            t.join()
    except KeyboardInterrupt:
        while not work.empty():
            work.get_nowait()
        for t in threads:
            t.join()
    # Outcomes kept from an earlier run are judged again against the file.
    for m in mutants:
        if outcomes.get(m.key(), ("",))[0] == "explained" and not explain(entries, m):
            outcomes[m.key()] = ("survived", "")
    write_results(results_path, mutants, outcomes)
    text = summary(mutants, outcomes, time.time() - start, entries, args)
    with open(os.path.join(args.work_dir, "summary.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text + f"results: {results_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
