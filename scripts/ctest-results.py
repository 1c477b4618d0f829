#!/usr/bin/env python3
# The results of ctest runs, read from the JUnit files they wrote
# (ctest --output-junit, or a test preset's outputJUnitFile), for
# scripts/check.sh:
#
#   ctest-results.py failing FILE...   each failing test, with the tail of its output
#   ctest-results.py count FILE...     "PASSED FAILED SKIPPED", summed over the files
#
# A test ctest did not run counts as failed (a missing executable, a failed
# fixture), unless it was skipped on purpose (SKIP_RETURN_CODE,
# SKIP_REGULAR_EXPRESSION) or disabled, as ctest itself counts them.
import sys
import xml.etree.ElementTree as ElementTree

TAIL = 25


def outcome(case):
    """'passed', 'failed' or 'skipped'."""
    status = case.get("status")
    if status == "run":
        return "passed"
    if status == "notrun":
        skipped = case.find("skipped")
        message = skipped.get("message", "") if skipped is not None else ""
        if message.startswith("SKIP_") or message == "Disabled":
            return "skipped"
    return "failed"


def cases(paths):
    for path in paths:
        yield from ElementTree.parse(path).getroot().iter("testcase")


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("failing", "count"):
        print(f"usage: {sys.argv[0]} failing|count FILE...", file=sys.stderr)
        return 2
    mode, paths = sys.argv[1], sys.argv[2:]
    if mode == "count":
        totals = {"passed": 0, "failed": 0, "skipped": 0}
        for case in cases(paths):
            totals[outcome(case)] += 1
        print(totals["passed"], totals["failed"], totals["skipped"])
        return 0
    for case in cases(paths):
        if outcome(case) != "failed":
            continue
        reason = case.find("failure")
        if reason is None:
            reason = case.find("skipped")
        message = reason.get("message", "").strip() if reason is not None else ""
        time = float(case.get("time") or 0)
        print(f"  FAILED {case.get('name')} ({message or case.get('status')}, {time:.2f} s)")
        output = (case.findtext("system-out") or "").rstrip("\n").splitlines()
        for line in output[-TAIL:]:
            print(f"    | {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
