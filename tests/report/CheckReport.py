#!/usr/bin/env python3
"""Runs bench/report.py on a smoke run's results and checks that the report
reads on its own: how to read it, every name explained, the targets labelled
as the project's own, and a plot with one legend and distinct styles.

    CheckReport.py REPORT_PY RESULTS_JSON WORK_DIR
"""
import os
import re
import subprocess
import sys


def main():
    report_py, results, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    run = subprocess.run([sys.executable, report_py, results, work], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr)
        return 1
    report = run.stdout
    problems = []
    first_table = report.find("\n#### ")
    notes = report[:first_table] if first_table >= 0 else report
    for text in ("Lower is better", "a ratio below 1 is faster than the baseline", "Key kinds:",
                 "**tags keys**", "**heap keys**", "Containers and ways:"):
        if text not in notes:
            problems.append(f"not before the first table: {text!r}")
    if "(no description)" in report:
        names = re.findall(r"- \*\*([^*]+)\*\*: \(no description\)", report)
        problems.append(f"names without a description in bench/report.py: {names}")
    if "### Targets (this project's own goals)" not in report:
        problems.append("the targets are not labelled as the project's own")

    with open(os.path.join(work, "plot.gp")) as f:
        plot = f.read()
    titles = re.findall(r'title "([^"]+)"', plot)
    if not titles or len(titles) != len(set(titles)):
        problems.append(f"the plot needs one legend entry per container: {titles}")
    styles = re.findall(r'set linetype \d+ lc rgb "(#[0-9a-f]{6})" pt (\d+)', plot)
    if len(styles) != len(titles) or len(set(styles)) != len(styles):
        problems.append(f"the plot's series need distinct colour and point pairs: {styles}")
    if len({c for c, _ in styles}) != len(styles):
        problems.append(f"two series share a colour: {styles}")
    sizes = {int(n) for n in re.findall(r"^(\d+) ", open(os.path.join(work, "plot.dat")).read(), re.M)}
    if len(sizes) <= 2 and "linespoints" in plot:
        problems.append("lines drawn through two sizes or fewer")
    if "bytes per element" not in plot:
        problems.append("no bytes-per-element panel")

    for p in problems:
        print("error:", p)
    if not problems:
        print("the report reads on its own")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
