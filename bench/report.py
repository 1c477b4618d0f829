#!/usr/bin/env python3
"""Turns zor_bench's JSON output into the markdown report and the plot data.

    report.py RESULTS.json OUTDIR [CALLGRIND.md [MESH.md]]

Prints markdown: one table per family and size with ns per operation and the
ratio to the family's baseline, the heap held per element, then the targets
with the measured ratios. Writes OUTDIR/plot.dat and OUTDIR/plot.gp for
gnuplot (ns/op against N, insert and contains).
"""
import json
import os
import re
import sys

TABLE_OPS = ["insert", "hit", "miss", "remove", "walk", "elem-at", "index-of"]
OP_TITLES = {"insert": "insert", "hit": "contains hit", "miss": "contains miss",
             "remove": "remove", "walk": "walk", "elem-at": "elem at pos",
             "index-of": "pos of elem"}
BASELINES = {"set": "std::unordered_set", "map": "std::unordered_map"}
BITSET_OPS = ["test-seq", "test-rand", "set-seq", "set-rand", "grow", "set-all"]


def load(path):
    with open(path) as f:
        data = json.load(f)
    results = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "min":
            continue
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        name = re.sub(r"/(iterations|repeats|manual_time|real_time)(:\d+)?", "", name)
        ops = b.get("ops", 1.0) or 1.0
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        entry = {"ns": b["real_time"] * scale / ops}
        for key in ("bytes_per_elem", "buckets_per_elem", "allocs"):
            if key in b:
                entry[key] = b[key]
        results[tuple(name.split("/"))] = entry
    return data.get("context", {}), results


def fmt_ns(value):
    if value is None:
        return "—"
    if value >= 1000:
        return f"{value:,.0f}"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def cell(value, base):
    if value is None:
        return "—"
    if base:
        return f"{fmt_ns(value)} ({value / base:.2f})"
    return fmt_ns(value)


def ns(results, key):
    entry = results.get(key)
    return entry["ns"] if entry else None


def table_reports(results):
    lines = []
    keys = sorted({(k[1], k[2]) for k in results if k[0] == "tables"},
                  key=lambda kg: (kg[0] != "tags", kg[1] != "set"))
    for kind, group in keys:
        sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == kind and k[2] == group})
        containers = []
        for k in results:
            if k[0] == "tables" and k[1] == kind and k[2] == group and k[3] not in containers:
                containers.append(k[3])
        base = BASELINES[group]
        what = "sets" if group == "set" else "maps"
        for n in sizes:
            lines.append(f"#### Tables, {kind} keys, {what}, N = {n:,}")
            lines.append("")
            lines.append(f"ns per operation (ratio to {base}); bytes and buckets per element after N insertions.")
            lines.append("")
            head = ["container"] + [OP_TITLES[o] for o in TABLE_OPS] + ["bytes/elem", "buckets/elem"]
            lines.append("| " + " | ".join(head) + " |")
            lines.append("|" + "---|" * len(head))
            for c in containers:
                row = [c]
                for op in TABLE_OPS:
                    row.append(cell(ns(results, ("tables", kind, group, c, op, str(n))),
                                    ns(results, ("tables", kind, group, base, op, str(n)))))
                insert = results.get(("tables", kind, group, c, "insert", str(n)), {})
                bytes_per = insert.get("bytes_per_elem")
                buckets = insert.get("buckets_per_elem", -1)
                row.append(f"{bytes_per:.1f}" if bytes_per is not None else "—")
                row.append(f"{buckets:.3f}" if buckets is not None and buckets >= 0 else "—")
                lines.append("| " + " | ".join(row) + " |")
            lines.append("")
    lines.append("Walk: in insertion order, except for std::unordered_set/map and absl (their own order). "
                 "Positions: ordered containers only. Remove: tsl and llvm erase in order by moving "
                 "the elements behind (O(N) each), timed only up to N = 10,000.")
    lines.append("")
    return lines


def bitset_report(results):
    lines = []
    sizes = sorted({int(k[3]) for k in results if k[0] == "bitset" and k[2] != "small"})
    containers = []
    for k in results:
        if k[0] == "bitset" and k[1] not in containers:
            containers.append(k[1])
    if not containers:
        return lines
    base = "boost::dynamic_bitset" if "boost::dynamic_bitset" in containers else "std::vector<bool>"
    for m in sizes:
        lines.append(f"#### Bit sets, {m:,} bits")
        lines.append("")
        lines.append(f"ns per operation (ratio to {base}); set-all: ns per call.")
        lines.append("")
        head = ["container"] + BITSET_OPS
        lines.append("| " + " | ".join(head) + " |")
        lines.append("|" + "---|" * len(head))
        for c in containers:
            row = [c] + [cell(ns(results, ("bitset", c, op, str(m))), ns(results, ("bitset", base, op, str(m))))
                         for op in BITSET_OPS]
            lines.append("| " + " | ".join(row) + " |")
        lines.append("")
    lines.append("#### Bit sets, a small set made, used below bit 64 and destroyed")
    lines.append("")
    lines.append("| container | ns per cycle (ratio) | operator new calls |")
    lines.append("|---|---|---|")
    for c in containers:
        entry = results.get(("bitset", c, "small", "64"))
        if entry:
            row = [c, cell(entry["ns"], ns(results, ("bitset", base, "small", "64"))),
                   f"{entry.get('allocs', 0):.0f}"]
            lines.append("| " + " | ".join(row) + " |")
    lines.append("")
    return lines


def timestamp_report(results):
    lines = []
    ways = [k[1] for k in results if k[0] == "timestamp"]
    if not ways:
        return lines
    base = "clock_gettime+localtime_r+snprintf"
    lines.append("#### Time stamp, one call")
    lines.append("")
    lines.append(f"| way | ns per call (ratio to {base}) |")
    lines.append("|---|---|")
    for w in ways:
        lines.append(f"| {w} | {cell(ns(results, ('timestamp', w, 'call')), ns(results, ('timestamp', base, 'call')))} |")
    lines.append("")
    return lines


def ratio(results, a, b):
    va, vb = ns(results, a), ns(results, b)
    if va is None or vb is None or vb == 0:
        return None
    return va / vb


def targets_report(results):
    rows = []

    def add(what, value, limit, sense="<="):
        if value is None:
            rows.append((what, "—", f"{sense} {limit}", "not measured"))
            return
        ok = value <= limit if sense == "<=" else value < limit
        rows.append((what, f"{value:.2f}", f"{sense} {limit}", "met" if ok else "NOT met"))

    sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "tags"})
    lib = "ZorHashTable"
    for n in sizes:
        for op in TABLE_OPS:
            r = ratio(results, ("tables", "tags", "set", lib, op, str(n)), ("tables", "tags", "set", "limit", op, str(n)))
            add(f"tags, N={n:,}: {OP_TITLES[op]}, {lib} / limit", r, 1.3)
        add(f"tags, N={n:,}: insert, {lib} / std::unordered_set",
            ratio(results, ("tables", "tags", "set", lib, "insert", str(n)),
                  ("tables", "tags", "set", "std::unordered_set", "insert", str(n))), 1.0)
        for op in ("insert", "remove"):
            add(f"tags, N={n:,}: {op}, {lib} / std::unordered_map+list",
                ratio(results, ("tables", "tags", "set", lib, op, str(n)),
                      ("tables", "tags", "set", "std::unordered_map+list", op, str(n))), 1.0, "<")
    heap_sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "heap"})
    mixed = "ZorMixedIndexTable"
    for n in heap_sizes:
        entry = results.get(("tables", "heap", "set", mixed, "insert", str(n)), {})
        add(f"heap, N={n:,}: {mixed} bytes per element", entry.get("bytes_per_elem"), 70)
        for op in ("hit", "miss"):
            add(f"heap, N={n:,}: contains {op}, {mixed} / std::unordered_set",
                ratio(results, ("tables", "heap", "set", mixed, op, str(n)),
                      ("tables", "heap", "set", "std::unordered_set", op, str(n))), 1.5)
        for op in ("hit", "miss"):
            bound = ratio(results, ("tables", "heap", "set", "limit-mixed", op, str(n)),
                          ("tables", "heap", "set", "std::unordered_set", op, str(n)))
            if bound is not None:
                rows.append((f"heap, N={n:,}: contains {op}, limit-mixed / std::unordered_set "
                             "(the same index, inline: the bound of the design)", f"{bound:.2f}", "—", "bound"))
        add(f"heap, N={n:,}: insert, {mixed} / std::unordered_map+list",
            ratio(results, ("tables", "heap", "set", mixed, "insert", str(n)),
                  ("tables", "heap", "set", "std::unordered_map+list", "insert", str(n))), 1.0, "<")
    bit_sizes = sorted({int(k[3]) for k in results if k[0] == "bitset" and k[2] != "small"})
    for m in bit_sizes:
        for op in ("test-seq", "test-rand", "set-seq", "set-rand"):
            add(f"bit set, {m:,} bits: {op}, ZorBitSet / boost::dynamic_bitset",
                ratio(results, ("bitset", "ZorBitSet", op, str(m)), ("bitset", "boost::dynamic_bitset", op, str(m))), 1.2)
    add("bit set: small cycle, ZorBitSet / boost::dynamic_bitset",
        ratio(results, ("bitset", "ZorBitSet", "small", "64"), ("bitset", "boost::dynamic_bitset", "small", "64")), 1.2)
    small = results.get(("bitset", "ZorBitSet", "small", "64"))
    add("bit set: small cycle, operator new calls", small.get("allocs") if small else None, 0)
    add("time stamp: ZorDebugUtilities::GetTimeStampString / snprintf way",
        ratio(results, ("timestamp", "ZorDebugUtilities::GetTimeStampString", "call"),
              ("timestamp", "clock_gettime+localtime_r+snprintf", "call")), 1.0)

    lines = ["### Targets", "", "| target | measured | wanted | |", "|---|---|---|---|"]
    lines += [f"| {w} | {v} | {t} | {s} |" for w, v, t, s in rows]
    lines.append("")
    return lines


def write_plot(results, outdir):
    series = {}
    for k, entry in results.items():
        if k[0] == "tables" and k[2] == "set" and k[4] in ("insert", "hit"):
            series.setdefault((k[1], k[4]), {}).setdefault(k[3], {})[int(k[5])] = entry["ns"]
    if not series:
        return None
    containers = []
    for k in results:
        if k[0] == "tables" and k[2] == "set" and k[3] not in containers:
            containers.append(k[3])
    dat = os.path.join(outdir, "plot.dat")
    panels = [("tags", "insert"), ("tags", "hit"), ("heap", "insert"), ("heap", "hit")]
    with open(dat, "w") as f:
        for kind, op in panels:
            for c in containers:
                points = series.get((kind, op), {}).get(c, {})
                f.write(f"# {kind} {op} {c}\n")
                for n in sorted(points):
                    f.write(f"{n} {points[n]}\n")
                f.write("\n\n")
    png = os.path.join(outdir, "tables.png")
    gp = os.path.join(outdir, "plot.gp")
    with open(gp, "w") as f:
        f.write(f'set terminal png noenhanced size 1600,1100\nset output "{png}"\n')
        f.write("set logscale xy\nset xlabel 'N'\nset ylabel 'ns per operation'\nset grid\n")
        f.write("set offsets graph 0.05, graph 0.05, 0, 0\n")
        f.write("set key outside right top font ',9'\nset multiplot layout 2,2\n")
        index = 0
        for kind, op in panels:
            title = f"{kind} keys, {'insert' if op == 'insert' else 'contains (hit)'}"
            plots = []
            for c in containers:
                plots.append(f'"{dat}" index {index} using 1:2 with linespoints title "{c}"')
                index += 1
            f.write(f"set title '{title}'\nplot " + ", ".join(plots) + "\n")
        f.write("unset multiplot\n")
    return gp


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    context, results = load(sys.argv[1])
    outdir = sys.argv[2]
    lines = []
    peers = context.get("zor_peers", "")
    missing = context.get("zor_missing_peers", "")
    lines.append(f"Peers built in: {peers or 'none'}.")
    if missing:
        lines.append(f"Peers skipped (not found at configure time): {missing}.")
    host = context.get("host_name", "")
    cpus = context.get("num_cpus", "")
    mhz = context.get("mhz_per_cpu", "")
    lines.append(f"Run: {context.get('zor_mode', '')} sizes, {context.get('date', '')}, {cpus} CPUs at {mhz} MHz {host}.")
    lines.append("Times are the fastest of the repetitions; every container's results were checked first.")
    lines.append("")
    lines += table_reports(results)
    lines += bitset_report(results)
    lines += timestamp_report(results)
    if len(sys.argv) > 3 and os.path.exists(sys.argv[3]):
        with open(sys.argv[3]) as f:
            lines += f.read().rstrip("\n").split("\n")
        lines.append("")
    lines += targets_report(results)
    lines += mesh_report(sys.argv[4] if len(sys.argv) > 4 else None)
    gp = write_plot(results, outdir)
    print("\n".join(lines))
    if gp:
        print(f"(plot script: {gp})", file=sys.stderr)
    return 0


# -- The client workload (zor_mesh_bench's markdown, appended as it stands) --

def mesh_report(path):
    """The mesh adjacency workload's section, or nothing when it did not run."""
    if not path or not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read().strip()
    if not text:
        return []
    return ["### Client workload: mesh adjacency", "",
            "The same algorithm on the library's tables and on std::unordered_map/set "
            "(with vectors for the creation order); the variants' results are checked "
            "to agree. Container heap is what the build asked of operator new, in "
            "malloc chunks.", "", text, ""]


if __name__ == "__main__":
    sys.exit(main())
