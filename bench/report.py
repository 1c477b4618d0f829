#!/usr/bin/env python3
"""Turns zor_bench's JSON output into the markdown report and the plot data.

    report.py RESULTS.json OUTDIR [CALLGRIND.md [MESH.md]]

Prints markdown: how to read it (lower is better, what a ratio means, a
glossary of key kinds and containers), one table per family and size with ns
per operation and the ratio to the family's baseline, the heap held per
element, then the project's own targets with the measured ratios. Writes
OUTDIR/plot.dat and OUTDIR/plot.gp for gnuplot (insert and contains times and
bytes per element against N, one legend). A new section is a function that
returns markdown lines, called from main() in report order.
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


# Short descriptions of every key kind, variant and peer, printed before the
# first table for the names the run contains. A name missing here is listed
# with "(no description)" so that a new row never goes unexplained silently.
KEY_KINDS = {
    "tags": "the integers 1..N used as pointer values, inserted in order (the tag tables' keys; "
            "the library's default index, pointer value modulo the bucket count, spreads them perfectly)",
    "heap": "the addresses of N separately allocated 48-byte objects, inserted shuffled (a client's "
            "element pointers; the default index reaches one bucket in 64 of them, see README)",
}
GLOSSARY = {
    "ZorHashTable": "this library's element set, as clients call it (exported, out-of-line calls)",
    "ZorVertexTagVertexHashTable": "this library's tag table (maps)",
    "ZorMixedIndexTable": "the installed heap-key set (ZorMixedIndexTable.h), whose EvalIndex mixes the address bits",
    "limit": "the same table design written inline in the benchmark (no exported call, no virtual "
             "EvalIndex): the fastest this design can be; not a usable container",
    "limit-call": "limit behind one out-of-line call per operation, as every call into a shared "
                  "library is: what the call boundary alone costs",
    "limit-mixed": "limit with ZorMixedIndexTable's bucket index",
    "std::unordered_set": "the standard hash set: the baseline of the set tables",
    "std::unordered_map": "the standard hash map: the baseline of the map tables",
    "std::unordered_map+list": "std::unordered_map into a std::list: the one standard combination with "
                               "the library's guarantees (insertion order, O(1) erase, stable iterators)",
    "tsl::ordered_set": "insertion-ordered hash set over a vector (erase in order is O(N))",
    "tsl::ordered_map": "insertion-ordered hash map over a vector (erase in order is O(N))",
    "llvm::SetVector": "LLVM's set plus vector, insertion-ordered (erase is O(N))",
    "llvm::MapVector": "LLVM's map plus vector, insertion-ordered (erase is O(N))",
    "absl::flat_hash_set": "open-addressing hash set, unordered",
    "absl::flat_hash_map": "open-addressing hash map, unordered",
    "ZorBitSet": "this library's bit set, Test and Set inline from the header",
    "ZorBitSet-exported": "ZorBitSet through the exported out-of-line Test and Set, as binaries "
                          "built against older headers call them",
    "boost::dynamic_bitset": "Boost's growable bit set: the baseline of the bit sets",
    "llvm::SmallBitVector": "LLVM's bit vector with inline storage for small sizes",
    "std::vector<bool>": "the standard packed bit vector (the baseline when Boost is missing)",
    "ZorDebugUtilities::GetTimeStampString": "this library's time stamp",
    "clock_gettime+localtime_r+snprintf": "the same text written by hand with snprintf: the baseline",
    "clock_gettime+localtime_r+strftime": "the same text with strftime",
}


def names_in_run(results):
    """Every container, way and key kind of the run, in first-seen order."""
    names, kinds = [], []
    for k in results:
        name = k[3] if k[0] == "tables" else k[1]
        if name not in names:
            names.append(name)
        if k[0] == "tables" and k[1] not in kinds:
            kinds.append(k[1])
    return names, kinds


def reading_notes(context, results):
    """How to read the tables, and what every name means."""
    lines = ["### How to read this report", ""]
    lines.append("Lower is better in every column: times are ns per operation, memory is bytes per "
                 "element. A ratio in parentheses is the row's time divided by the baseline's (named "
                 "above each table); a ratio below 1 is faster than the baseline, above 1 slower. "
                 "N is the number of elements in the table.")
    lines.append("")
    if context.get("library_build_type") == "debug":
        lines.append("The benchmark program's console shows \"Library was built as DEBUG\": that is "
                     "the Google Benchmark library Debian ships (libbenchmark, compiled without "
                     "NDEBUG), not ZorUtilities, which the release preset builds with -O3 -DNDEBUG.")
        lines.append("")
    lines.append("Table columns: insert (N keys into an empty table), contains hit and miss (every "
                 "key; N absent keys), remove (every key, in random order), walk (the whole table, "
                 "per element), elem at pos (the element at a random position) and pos of elem (the "
                 "position of a random element); \"—\" where a container has no such operation.")
    lines.append("")
    names, kinds = names_in_run(results)
    lines.append("Key kinds:")
    lines.append("")
    for kind in kinds:
        lines.append(f"- **{kind} keys**: {KEY_KINDS.get(kind, '(no description)')}")
    lines.append("")
    lines.append("Containers and ways:")
    lines.append("")
    for name in names:
        lines.append(f"- **{name}**: {GLOSSARY.get(name, '(no description)')}")
    lines.append("")
    return lines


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


TARGETS_SOURCE = (
    "These are ZorUtilities' own performance goals, set by its developers for the benchmark work "
    "in the project's issue tracker; no standard or client requires them. Each is a ratio of "
    "two rows above (or a count), \"met\" when the measured value is within the wanted bound. "
    "\"limit\" rows bound what this design can reach at all.")


def targets_report(results, context):
    rows = []
    # The containers each target compares, as zor_bench names them.
    role = {key[len("zor_role_"):]: value for key, value in context.items()
            if key.startswith("zor_role_")}

    def add(what, value, limit, sense="<="):
        if value is None:
            rows.append((what, "—", f"{sense} {limit}", "not measured"))
            return
        ok = value <= limit if sense == "<=" else value < limit
        rows.append((what, f"{value:.2f}", f"{sense} {limit}", "met" if ok else "NOT met"))

    sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "tags"})
    lib, limit, unordered, map_list = (role.get(k, k) for k in ("library", "limit", "unordered", "map-list"))
    limit_call = role.get("limit-call", "limit-call")
    for n in sizes:
        # Lookups within 1.2 x the inlined design at N = 1,000; the walk is bound
        # by the iterator interface (three virtual calls per element) and has no
        # target. limit-call / limit is what any out-of-line call costs.
        for op in ("hit", "miss"):
            key = ("tables", "tags", "set")
            if n == 1000:
                add(f"tags, N={n:,}: {OP_TITLES[op]}, {lib} / {limit}",
                    ratio(results, key + (lib, op, str(n)), key + (limit, op, str(n))), 1.2)
            bound = ratio(results, key + (limit_call, op, str(n)), key + (limit, op, str(n)))
            if bound is not None:
                rows.append((f"tags, N={n:,}: {OP_TITLES[op]}, {limit_call} / {limit} "
                             "(one out-of-line call around the design: the bound of any exported call)",
                             f"{bound:.2f}", "—", "bound"))
        add(f"tags, N={n:,}: insert, {lib} / {unordered}",
            ratio(results, ("tables", "tags", "set", lib, "insert", str(n)),
                  ("tables", "tags", "set", unordered, "insert", str(n))), 1.0)
        for op in ("insert", "remove"):
            add(f"tags, N={n:,}: {op}, {lib} / {map_list}",
                ratio(results, ("tables", "tags", "set", lib, op, str(n)),
                      ("tables", "tags", "set", map_list, op, str(n))), 1.0, "<")
    heap_sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "heap"})
    mixed, limit_mixed = role.get("mixed", "mixed"), role.get("limit-mixed", "limit-mixed")
    for n in heap_sizes:
        entry = results.get(("tables", "heap", "set", mixed, "insert", str(n)), {})
        add(f"heap, N={n:,}: {mixed} bytes per element", entry.get("bytes_per_elem"), 70)
        for op in ("hit", "miss"):
            add(f"heap, N={n:,}: contains {op}, {mixed} / {unordered}",
                ratio(results, ("tables", "heap", "set", mixed, op, str(n)),
                      ("tables", "heap", "set", unordered, op, str(n))), 1.5)
        for op in ("hit", "miss"):
            bound = ratio(results, ("tables", "heap", "set", limit_mixed, op, str(n)),
                          ("tables", "heap", "set", unordered, op, str(n)))
            if bound is not None:
                rows.append((f"heap, N={n:,}: contains {op}, {limit_mixed} / {unordered} "
                             "(the same index, inline: the bound of the design)", f"{bound:.2f}", "—", "bound"))
        add(f"heap, N={n:,}: insert, {mixed} / {map_list}",
            ratio(results, ("tables", "heap", "set", mixed, "insert", str(n)),
                  ("tables", "heap", "set", map_list, "insert", str(n))), 1.0, "<")
    bits, bits_peer = role.get("bitset", "bitset"), role.get("bitset-peer", "bitset-peer")
    stamp, stamp_peer = role.get("timestamp", "timestamp"), role.get("timestamp-peer", "timestamp-peer")
    bit_sizes = sorted({int(k[3]) for k in results if k[0] == "bitset" and k[2] != "small"})
    for m in bit_sizes:
        for op in ("test-seq", "test-rand", "set-seq", "set-rand"):
            add(f"bit set, {m:,} bits: {op}, {bits} / {bits_peer}",
                ratio(results, ("bitset", bits, op, str(m)), ("bitset", bits_peer, op, str(m))), 1.2)
    add(f"bit set: small cycle, {bits} / {bits_peer}",
        ratio(results, ("bitset", bits, "small", "64"), ("bitset", bits_peer, "small", "64")), 1.2)
    small = results.get(("bitset", bits, "small", "64"))
    add("bit set: small cycle, operator new calls", small.get("allocs") if small else None, 0)
    add(f"time stamp: {stamp} / {stamp_peer}",
        ratio(results, ("timestamp", stamp, "call"), ("timestamp", stamp_peer, "call")), 1.0)

    lines = ["### Targets (this project's own goals)", "",
             TARGETS_SOURCE, "",
             "| target | measured | wanted | |", "|---|---|---|---|"]
    lines += [f"| {w} | {v} | {t} | {s} |" for w, v, t, s in rows]
    lines.append("")
    return lines


# One colour and one point type per container, the same in every panel: the
# library's own rows filled symbols, the peers open ones.
PLOT_COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2",
                "#7f7f7f", "#bcbd22", "#17becf", "#000000", "#aec7e8"]
FILLED_POINTS = [7, 5, 9, 11, 13, 15]
OPEN_POINTS = [6, 4, 8, 10, 12, 14, 1, 2, 3]
OWN_ROWS = ("Zor", "limit")


def plot_styles(containers):
    styles, filled, hollow = {}, iter(FILLED_POINTS), iter(OPEN_POINTS)
    for i, c in enumerate(containers):
        own = c.startswith(OWN_ROWS)
        point = next(filled if own else hollow, 1 + i)
        styles[c] = (PLOT_COLOURS[i % len(PLOT_COLOURS)], point, 2 if own else 1)
    return styles


def write_plot(results, outdir):
    """Sets on both key kinds: insert and contains-hit times, and bytes per
    element, against N; one legend for all panels."""
    series = {}
    for k, entry in results.items():
        if k[0] != "tables" or k[2] != "set":
            continue
        if k[4] in ("insert", "hit"):
            series.setdefault((k[1], k[4]), {}).setdefault(k[3], {})[int(k[5])] = entry["ns"]
        if k[4] == "insert" and entry.get("bytes_per_elem") is not None:
            series.setdefault((k[1], "bytes"), {}).setdefault(k[3], {})[int(k[5])] = entry["bytes_per_elem"]
    if not series:
        return None
    containers = []
    for k in results:
        if k[0] == "tables" and k[2] == "set" and k[3] not in containers:
            containers.append(k[3])
    sizes = sorted({int(k[5]) for k in results if k[0] == "tables"})
    # Two sizes show no trend: points only then, and the title says so.
    style = "linespoints" if len(sizes) > 2 else "points"
    styles = plot_styles(containers)
    dat = os.path.join(outdir, "plot.dat")
    panels = [("tags", "insert"), ("tags", "hit"), ("tags", "bytes"),
              ("heap", "insert"), ("heap", "hit"), ("heap", "bytes")]
    titles = {"insert": "insert, ns per operation", "hit": "contains (hit), ns per operation",
              "bytes": "memory, bytes per element"}
    with open(dat, "w") as f:
        for kind, op in panels:
            for c in containers:
                points = series.get((kind, op), {}).get(c, {})
                f.write(f"# {kind} {op} {c}\n")
                for n in sorted(points):
                    f.write(f"{n} {points[n]}\n")
                # An empty block still takes its index; gnuplot warns about it, so a NaN.
                if not points:
                    f.write(f"{sizes[0] if sizes else 1} NaN\n")
                f.write("\n\n")
    png = os.path.join(outdir, "tables.png")
    gp = os.path.join(outdir, "plot.gp")
    with open(gp, "w") as f:
        f.write(f'set terminal pngcairo noenhanced size 1800,1050 font ",10"\nset output "{png}"\n')
        for c in containers:
            colour, point, width = styles[c]
            f.write(f'set linetype {containers.index(c) + 1} lc rgb "{colour}" pt {point} ps 1.6 lw {width}\n')
        f.write("set multiplot\n")
        note = "quick mode: two sizes, points only" if style == "points" else "lines join the sizes"
        f.write(f"set label 1 'Sets: lower is better in every panel; log scales; {note}.' "
                "at screen 0.01, screen 0.985 font ',12'\n")
        f.write("set logscale xy\nset grid\nset key off\nset offsets graph 0.1, graph 0.1, graph 0.06, graph 0.06\n"
                "set autoscale yfix\n")
        # 1-2-5 tics: a panel within one decade still has labelled values.
        ticks = [m * 10 ** e for e in range(-2, 6) for m in (1, 2, 5)]
        f.write("set ytics (" + ", ".join(f"'{t:g}' {t:g}" for t in ticks) + ")\nset mytics default\n")
        f.write(f"set xtics ({', '.join(f'{chr(39)}{n:,}{chr(39)} {n}' for n in sizes)})\n")
        width, height = 0.27, 0.45
        index = 0
        for p, (kind, op) in enumerate(panels):
            row, col = divmod(p, 3)
            f.write(f"set origin {0.01 + col * width:.3f}, {0.50 - row * 0.48:.3f}\n")
            f.write(f"set size {width:.3f}, {height:.3f}\n")
            f.write(f"set title '{kind} keys: {titles[op]}'\nset xlabel 'N'\n")
            plots = []
            for i, c in enumerate(containers):
                # Points only: each container a little to the side of N, so
                # that equal values stay visible.
                shift = 1.0 + 0.07 * (i - (len(containers) - 1) / 2) if style == "points" else 1.0
                plots.append(f'"{dat}" index {index} using ($1*{shift:.3f}):2 with {style} '
                             f'lt {i + 1} notitle')
                index += 1
            f.write("plot " + ", ".join(plots) + "\n")
            if p == 0:
                f.write("unset label 1\n")
        # The one legend, in a panel of its own on the right.
        f.write("set origin 0.82, 0.05\nset size 0.18, 0.9\nunset logscale\nunset grid\n")
        f.write("unset title\nunset xlabel\nunset border\nunset tics\nset xrange [0:1]\nset yrange [0:1]\n")
        f.write("set key inside left center vertical Left reverse spacing 1.6 font ',11' title 'container'\n")
        f.write("plot " + ", ".join(f'NaN with {style} lt {containers.index(c) + 1} title "{c}"'
                                    for c in containers) + "\n")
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
    lines += reading_notes(context, results)
    lines += table_reports(results)
    lines += bitset_report(results)
    lines += timestamp_report(results)
    if len(sys.argv) > 3 and os.path.exists(sys.argv[3]):
        with open(sys.argv[3]) as f:
            lines += f.read().rstrip("\n").split("\n")
        lines.append("")
    lines += targets_report(results, context)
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
    return ["### Client workload: a subdivision step", "",
            "The same algorithm (adjacency, edge vertices, the output vertex and face "
            "tables by tag) on std::unordered_map/set, with vectors for the creation "
            "order, and on the library's tables as a user would write it: raw calls, "
            "the typed layer with the mixed index, and the same presized "
            "(ZorBucketCount.h); the variants' results are checked to agree. Time is the "
            "best of the runs, all variants in one pinned process; container heap is "
            "what the build holds at its end, in malloc chunks. The targets line is for "
            "the presized typed-layer variant; the last table gives last-level misses "
            "under cachegrind.", "", text, ""]


if __name__ == "__main__":
    sys.exit(main())
