#!/usr/bin/env python3
# The results of ctest runs, read from the JUnit files they wrote
# (ctest --output-junit, or a test preset's outputJUnitFile) and, for
# ctest -T memcheck, which writes none, from its dashboard file
# Testing/<tag>/DynamicAnalysis.xml; for scripts/check.sh:
#
#   ctest-results.py failing FILE...   each failing test, with the tail of its output
#   ctest-results.py count FILE...     "PASSED FAILED SKIPPED", summed over the files
#
# A test ctest did not run counts as failed (a missing executable, a failed
# fixture), unless it was skipped on purpose (SKIP_RETURN_CODE,
# SKIP_REGULAR_EXPRESSION) or disabled, as ctest itself counts them.
import base64
import sys
import xml.etree.ElementTree as ElementTree
import zlib

TAIL = 25


class Result:
    def __init__(self, name, outcome, message, time, output):
        self.name, self.outcome, self.message = name, outcome, message
        self.time, self.output = time, output


def junit_outcome(case):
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


def junit_results(root):
    for case in root.iter("testcase"):
        outcome = junit_outcome(case)
        reason = case.find("failure")
        if reason is None:
            reason = case.find("skipped")
        message = reason.get("message", "").strip() if reason is not None else ""
        yield Result(case.get("name"), outcome, message or case.get("status"),
                     float(case.get("time") or 0), case.findtext("system-out") or "")


def log_text(log):
    """A dashboard log's text: ctest compresses the long ones."""
    if log is None:
        return ""
    text = log.text or ""
    if log.get("encoding") == "base64":
        data = base64.b64decode(text)
        text = (zlib.decompress(data) if log.get("compression") else data).decode(errors="replace")
    return text


def memcheck_results(analysis):
    """Every test of the list; a test that failed or has defects is listed
    again, with valgrind's log and the test's output."""
    found = {}
    for test in analysis.findall("Test"):
        defects = [f"{d.get('type')}: {d.text}" for d in test.iter("Defect")]
        if test.get("Status") != "passed" or defects:
            found[test.findtext("FullName")] = Result(
                test.findtext("Name"), "failed", ", ".join(defects) or test.get("Status"), 0,
                log_text(test.find("Log")))
    for full_name in analysis.find("TestList").findall("Test"):
        name = full_name.text.rsplit("/", 1)[-1]
        yield found.get(full_name.text, Result(name, "passed", "", 0, ""))


def results(paths):
    for path in paths:
        root = ElementTree.parse(path).getroot()
        analysis = root.find("DynamicAnalysis")
        yield from memcheck_results(analysis) if analysis is not None else junit_results(root)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("failing", "count"):
        print(f"usage: {sys.argv[0]} failing|count FILE...", file=sys.stderr)
        return 2
    mode, paths = sys.argv[1], sys.argv[2:]
    if mode == "count":
        totals = {"passed": 0, "failed": 0, "skipped": 0}
        for result in results(paths):
            totals[result.outcome] += 1
        print(totals["passed"], totals["failed"], totals["skipped"])
        return 0
    for result in results(paths):
        if result.outcome == "failed":
            print(f"  FAILED {result.name} ({result.message}, {result.time:.2f} s)")
            for line in result.output.rstrip("\n").splitlines()[-TAIL:]:
                print(f"    | {line}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
