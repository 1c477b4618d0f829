#!/usr/bin/env python3
# ===- CheckVersionMentions.py - Every mention of the version agrees ------===#
#
# project(VERSION) is where the version lives; the documents that name it must
# follow it:
#
#  * README.md: find_package(ZorUtilities X.Y ...) names the current
#    major.minor, and the Debian package names and dependency the full version;
#  * CHANGELOG.md: the newest released section is the current version.
#
# Exit status 0 when all agree, 1 otherwise.
#
# ===----------------------------------------------------------------------===#
import argparse
import re
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--changelog", required=True)
    args = parser.parse_args()
    version = args.version
    major_minor = ".".join(version.split(".")[:2])
    problems = []

    with open(args.readme, encoding="utf-8") as readme:
        text = readme.read()
    mentions = [(m, major_minor) for m in re.findall(r"find_package\(ZorUtilities ([0-9.]+)", text)]
    mentions += [(m, version) for m in re.findall(r"libzorutilities[a-z0-9-]*_([0-9.]+)_", text)]
    mentions += [(m, version) for m in re.findall(r"libzorutilities[0-9]+ \(= ([0-9.]+)\)", text)]
    if not mentions:
        problems.append(f"{args.readme}: names no version; the check reads nothing")
    for found, expected in mentions:
        if found != expected:
            problems.append(f"{args.readme}: names {found} where the project is {expected}")

    with open(args.changelog, encoding="utf-8") as changelog:
        released = re.findall(r"^## \[([0-9][^\]]*)\]", changelog.read(), re.MULTILINE)
    if not released or released[0] != version:
        newest = released[0] if released else "nothing"
        problems.append(f"{args.changelog}: the newest release is {newest}, the project {version}")

    for problem in problems:
        print(f"error: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
