#!/usr/bin/env python3
# ===- CheckStrictClient.py - The installed headers in a strict client -----===#
#
# Installs the build into a fresh prefix and compiles what a client with
# strict warnings compiles, with the include flags that the installed
# pkg-config file gives, warnings as errors:
#
#  * every installed header alone (included twice, for its guard), in the
#    flat form "ZorHashTable.h";
#  * all of them together, in the form <ZorUtilities/ZorHashTable.h>;
#  * the example client, whose templates instantiate the typed layer, and
#    any other client source given (--example may be repeated);
#
# by each compiler given, in C++17 and C++20. Below C++17 (-std=c++14, the
# default of older compilers) every header alone, and all of them together,
# must stop with the one #error line that names the requirement, before any
# other diagnostic. Also checked: the pkg-config flags are plain absolute
# paths into the prefix (no "..", no "//"), and every header of the source
# tree's interfaces/ is installed.
#
# Exit status 0 when all holds, 1 otherwise, 2 for a usage or tool error.
#
# ===----------------------------------------------------------------------===#
import argparse
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys

STRICT_FLAGS = [
    "-Wall", "-Wextra", "-Wpedantic", "-Wshadow", "-Woverloaded-virtual", "-Wconversion",
    "-Wsign-conversion", "-Wold-style-cast", "-Wnon-virtual-dtor", "-Werror",
]
STANDARDS = ["c++17", "c++20"]
# What a translation unit below C++17 must see first, and only once.
TOO_OLD_STANDARD = "c++14"
TOO_OLD_MESSAGE = "ZorUtilities needs C++17 or later"


def run(command, env=None):
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, check=False)
    if result.returncode != 0:
        print(f"CheckStrictClient: failed: {' '.join(command)}\n{result.stdout}")
        sys.exit(2)
    return result.stdout


def pkg_config_flags(pkg_config, prefix):
    pc_files = glob.glob(os.path.join(prefix, "**", "pkgconfig", "ZorUtilities.pc"),
                         recursive=True)
    if len(pc_files) != 1:
        print(f"CheckStrictClient: expected one installed ZorUtilities.pc, found {pc_files}")
        sys.exit(1)
    env = dict(os.environ, PKG_CONFIG_LIBDIR=os.path.dirname(pc_files[0]))
    env.pop("PKG_CONFIG_PATH", None)
    return run([pkg_config, "--cflags", "ZorUtilities"], env).split()


def check_paths(flags, prefix):
    problems = []
    for flag in flags:
        if not flag.startswith("-I"):
            continue
        path = flag[2:]
        if not os.path.isabs(path) or os.path.normpath(path) != path:
            problems.append(f"pkg-config gives a path that is not plain: {flag}")
        elif os.path.commonpath([path, prefix]) != prefix:
            problems.append(f"pkg-config points outside the prefix: {flag}")
        elif not os.path.isdir(path):
            problems.append(f"pkg-config names a missing directory: {flag}")
    return problems


def too_old_problem(status, output):
    """What is wrong with the compiler's answer to a unit below C++17, or None."""
    if status == 0:
        return "compiles below C++17"
    # The diagnostics themselves, not the source lines g++ quotes under them.
    errors = [line for line in output.splitlines() if re.search(r": (fatal )?error: ", line)]
    named = [line for line in errors if TOO_OLD_MESSAGE in line]
    if len(named) != 1:
        return f"{len(named)} lines name the requirement, one expected"
    if errors[0] != named[0]:
        return "another error comes before the one that names the requirement"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--config", default="")
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--pkg-config", required=True)
    parser.add_argument("--interfaces", required=True, help="the source tree's interfaces/")
    parser.add_argument("--example", action="append", required=True,
                        help="a client source to compile too (repeatable)")
    parser.add_argument("--compiler", action="append", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()

    work = os.path.abspath(args.work_dir)
    prefix = os.path.join(work, "prefix")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    install = [args.cmake, "--install", args.build_dir, "--prefix", prefix]
    if args.config:
        install += ["--config", args.config]
    run(install)

    flags = pkg_config_flags(args.pkg_config, prefix)
    print(f"pkg-config --cflags: {' '.join(flags)}")
    problems = check_paths(flags, prefix)

    installed_dir = os.path.join(prefix, "include", "ZorUtilities")
    installed = sorted(os.path.basename(h) for h in glob.glob(os.path.join(installed_dir, "*.h")))
    for header in sorted(glob.glob(os.path.join(args.interfaces, "*.h"))):
        if os.path.basename(header) not in installed:
            problems.append(f"not installed: {os.path.basename(header)}")

    units = {}
    for header in installed:
        units[header] = f'#include "{header}"\n#include "{header}"\n'
    units["all headers"] = "".join(f"#include <ZorUtilities/{h}>\n" for h in installed)
    examples = {os.path.basename(path) for path in args.example}
    for path in args.example:
        with open(path, encoding="utf-8") as example:
            units[os.path.basename(path)] = example.read()
    example_dirs = ["-I" + d for d in sorted({os.path.dirname(os.path.abspath(p))
                                              for p in args.example})]

    jobs = []
    for compiler in args.compiler:
        for standard in [*STANDARDS, TOO_OLD_STANDARD]:
            for name, text in units.items():
                if standard == TOO_OLD_STANDARD and name in examples:
                    continue
                command = [compiler, f"-std={standard}", *STRICT_FLAGS, *flags,
                           *example_dirs,
                           "-fsyntax-only", "-x", "c++", "-"]
                jobs.append((f"{os.path.basename(compiler)} -std={standard}: {name}", standard,
                             command, text))

    def compile_one(job):
        label, standard, command, text = job
        result = subprocess.run(command, input=text, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, check=False)
        return label, standard, result.returncode, result.stdout

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for label, standard, status, output in pool.map(compile_one, jobs):
            if standard == TOO_OLD_STANDARD:
                problem = too_old_problem(status, output)
                if problem:
                    problems.append(f"{label}: {problem}:\n{output}")
            elif status != 0 or output.strip():
                problems.append(f"{label}:\n{output}")

    for problem in problems:
        print(f"error: {problem}")
    print(f"CheckStrictClient: {len(jobs)} compilations by {len(args.compiler)} compiler(s), "
          f"{len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
