#!/usr/bin/env python3
"""Runs bench/report.py on a smoke run's results and checks that the report
reads on its own: how to read it, every name explained, the run's commit,
compiler, processor and date, the targets labelled as the project's own and
each saying how it is judged, and a plot with a panel for every family and
operation in the results, labelled axes, one legend, distinct styles, the
reference variants set apart and the marker convention explained.

    CheckReport.py REPORT_PY RESULTS_JSON WORK_DIR [MESH_BENCH]

MESH_BENCH, the mesh workload's program, is run with --smoke for the mesh
panels and section.
"""
import json
import os
import re
import subprocess
import sys


def expected_panels(results_json, with_mesh):
    """The panel titles a plot of these results must have."""
    with open(results_json) as f:
        names = [b.get("run_name", b["name"]).split("/") for b in json.load(f)["benchmarks"]]
    wanted = set()
    for n in names:
        if n[0] == "tables":
            what = "sets" if n[2] == "set" else ("tag tables and maps" if n[1] == "tags" else "maps")
            for op in ("insert", "contains hit", "contains miss", "remove", "walk", "memory"):
                wanted.add(f"{what}, {n[1]} keys: {op}")
        elif n[0] == "bitset" and n[2] != "small":
            wanted.add(f"bit set: {n[2]}")
        elif n[0] == "timestamp":
            wanted.add("time stamp: one call")
    if with_mesh:
        wanted |= {"mesh workload: build", "mesh workload: walk", "mesh workload: reads by tag"}
    return wanted


def check_panels(plot, results_json, with_mesh):
    problems = []
    panels = re.findall(r"^set title '([^']*)'\nset ylabel '([^']*)'", plot, re.M)
    titles = {t for t, _ in panels}
    missing = sorted(expected_panels(results_json, with_mesh) - titles)
    if missing:
        problems.append(f"panels missing from the plot: {missing}")
    if len(panels) != plot.count("\nplot ") - 1:
        problems.append("a panel without a y axis label")
    for text in ("Filled symbols", "Open symbols", "reference variants", "commit "):
        if text not in plot:
            problems.append(f"the image does not explain its markers or stamp the run: {text!r}")
    # Each panel's labelled ticks fall inside the range it shows.
    for title, low, high, tics in re.findall(
            r"^set title '([^']*)'\n(?:.*\n)*?set yrange \[([^:]+):([^\]]+)\]\nset ytics \(([^)]*)\)", plot, re.M):
        inside = [float(v) for v in re.findall(r"' ([\d.e+-]+)", tics) if float(low) <= float(v) <= float(high)]
        if len(inside) < 2:
            problems.append(f"panel {title!r} has fewer than two labelled ticks among its values")
    legend = re.findall(r'lt (\d+) title "([^"]+)"', plot)
    dashes = dict(re.findall(r"set linetype (\d+) .* dt (\d+)", plot))
    for number, name in legend:
        reference = name.startswith("limit")
        if (dashes.get(number) == "2") != reference:
            problems.append(f"{name!r} is {'not ' if reference else ''}drawn apart as a reference variant")
    return problems


def main():
    report_py, results, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    command = [sys.executable, report_py, results, work]
    if len(sys.argv) > 4:
        mesh = os.path.join(work, "mesh.md")
        with open(mesh, "w") as f:
            subprocess.run([sys.argv[4], "--smoke"], stdout=f, check=True)
            # bench/report.sh appends the cache misses' tables after the steps.
            f.write("\n#### Last-level misses of the step (cachegrind)\n\n"
                    "| variant | LL misses (millions) | x std | instructions (millions) |\n"
                    "|---|---|---|---|\n| cachegrind-variant | 22.47 | 1.34 | 1653 |\n"
                    "\n#### The walk of that step, per element walked (cachegrind)\n\n"
                    "| variant | LL misses per element | x std | the atom's floor | instructions per element |\n"
                    "|---|---|---|---|---|\n| cachegrind-walk-variant | 1.74 | 1.88 | 1.00 | 52.7 |\n")
        command += ["", mesh]
    run = subprocess.run(command, capture_output=True, text=True)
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
    head = report[:report.find("Peers built in")]
    for text in ("Commit ", "CPUs", "tables.png"):
        if text not in head:
            problems.append(f"the report's top lacks {text!r} (commit, compiler, processor, date, plot)")
    if "| judged by |" not in report or "marks a figure this run cannot measure reliably" not in report:
        problems.append("the targets do not say how each is judged, or unreliable figures are unexplained")
    if re.search(r"\| `--full` \| (met|NOT met)", report) and "full mode." not in report:
        problems.append("a run other than --full judges a time target")
    if re.search(r"NOT met(?!, by [+-][\d.]+% \(note \d+\))", report):
        problems.append("a target reads NOT met without by how much and a note")

    with open(os.path.join(work, "plot.gp")) as f:
        plot = f.read()
    titles = re.findall(r'title "([^"]+)"', plot)
    if {"cachegrind-variant", "cachegrind-walk-variant"} & set(titles):
        problems.append("a table after the mesh steps is plotted as a step's")
    if len(sys.argv) > 4:
        steps = re.findall(r"^#### Step from .*\n\n(?:.*\n)*?(\| variant \|.*)$", report, re.M)
        if not steps or any("| walk ns per element | x std walk |" not in h for h in steps):
            problems.append("a mesh step's table lacks the walk per element beside std's")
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
    problems += check_panels(plot, results, len(sys.argv) > 4)

    for p in problems:
        print("error:", p)
    if not problems:
        print("the report reads on its own")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
