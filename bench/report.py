#!/usr/bin/env python3
"""Turns zor_bench's JSON output into the markdown report and the plot data.

    report.py RESULTS.json OUTDIR [CALLGRIND.md [MESH.md [MEMORY.md]]]

Prints markdown: how to read it (lower is better, what a ratio means, a
glossary of key kinds and containers), one table per family and size with ns
per operation and the ratio to the family's baseline, the heap held per
element, then the project's own targets with the measured ratios. Writes
OUTDIR/plot.dat and OUTDIR/plot.gp for gnuplot: one panel per family and
operation (tables, bit set, time stamp, mesh workload), one legend, the
commit, compiler, processor and date on the image. A new section is a
function that returns markdown lines, called from main() in report order.
"""
import itertools
import json
import os
import platform
import re
import subprocess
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
    "ZorPointerSet": "the header-only typed set over ZorHashTable, walked by range-for",
    "ZorPointerMap": "the header-only typed map over ZorHashTableWithAssoc, walked by range-for",
    "ZorTagMap<ZorVertex>": "the header-only typed tag map over ZorVertexTagVertexHashTable, walked by "
                            "range-for",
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
    lines.append(f"{UNRELIABLE_MARK} marks a figure this run cannot measure reliably: its repetitions "
                 f"spread more than {UNRELIABLE_SPREAD:.0%} (standard deviation over mean), as short "
                 "operations do on a shared machine or in a quick run; no target is judged on it. "
                 "`bash scripts/report.sh --full` repeats every size on one pinned CPU.")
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
    results, spread = {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        name = re.sub(r"/(iterations|repeats|manual_time|real_time)(:\d+)?", "", name)
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") in ("mean", "stddev"):
            spread.setdefault(tuple(name.split("/")), {})[b["aggregate_name"]] = b["real_time"]
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "min":
            continue
        ops = b.get("ops", 1.0) or 1.0
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        entry = {"ns": b["real_time"] * scale / ops}
        for key in ("bytes_per_elem", "buckets_per_elem", "allocs"):
            if key in b:
                entry[key] = b[key]
        results[tuple(name.split("/"))] = entry
    # The spread of the repetitions, stddev over mean: the run's own noise.
    for key, agg in spread.items():
        if key in results and agg.get("mean"):
            results[key]["spread"] = agg.get("stddev", 0.0) / agg["mean"]
    return data.get("context", {}), results


# A figure whose repetitions spread more than this is not one the run could
# measure reliably: it is marked, and no target is judged on it.
UNRELIABLE_SPREAD = 0.10
UNRELIABLE_MARK = "†"


def unreliable(results, key):
    entry = results.get(key)
    return bool(entry) and entry.get("spread", 0.0) > UNRELIABLE_SPREAD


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


def cell(value, base, doubtful=False):
    if value is None:
        return "—"
    mark = UNRELIABLE_MARK if doubtful else ""
    if base:
        return f"{fmt_ns(value)}{mark} ({value / base:.2f})"
    return fmt_ns(value) + mark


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
                    key = ("tables", kind, group, c, op, str(n))
                    row.append(cell(ns(results, key), ns(results, ("tables", kind, group, base, op, str(n))),
                                    unreliable(results, key)))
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
            row = [c] + [cell(ns(results, ("bitset", c, op, str(m))), ns(results, ("bitset", base, op, str(m))),
                              unreliable(results, ("bitset", c, op, str(m))))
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
        key = ("timestamp", w, "call")
        lines.append(f"| {w} | {cell(ns(results, key), ns(results, ('timestamp', base, 'call')), unreliable(results, key))} |")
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
    "\"limit\" rows bound what this design can reach at all. Counts (bytes, operator new calls) "
    "are the same in every run and are judged in every run; time ratios are judged only by a "
    "`--full` run (more repetitions at every size), and then only when both figures spread less "
    f"than {UNRELIABLE_SPREAD:.0%} over the repetitions. A quick run shows them as indicative.")

# Why a target can be missed, by the kind of target: printed under the table
# for the notes that a row not met points to.
TARGET_NOTES = {
    "call": "Lookups against the inlined design pay what every call into a shared library pays "
            "(the call, the virtual EvalIndex check); the `limit-call` rows measure that part "
            "alone, and the \"Instructions per operation\" section counts it.",
    "insert": "An insertion allocates one atom (a 48-byte record in a 64-byte malloc chunk) and "
              "links it into its bucket chain and into the insertion order; compare the bytes/elem "
              "columns and the instruction counts.",
    "heap": "Heap keys: the mixed index spreads addresses over the buckets; a miss still walks a "
            "short chain where a mostly empty bucket answers at once, and the `limit-mixed` rows "
            "show what this index can reach inline.",
    "memory": "Bytes per element are the atom's malloc chunk plus the bucket array's share, from "
              "the allocator; the growth rule (ZorHashTableBase.h) sets the buckets.",
    "bitset": "Bit set operations are a few instructions each: differences of a nanosecond are "
              "within the noise of a shared machine; the exported rows add one call.",
    "timestamp": "The time stamp reads the clock and converts it with the C library, as the "
                 "baseline does; the difference is the std::string it returns.",
}


def targets_report(results, context):
    rows, notes = [], []
    full = context.get("zor_mode") == "full"
    # The containers each target compares, as zor_bench names them.
    role = {key[len("zor_role_"):]: value for key, value in context.items()
            if key.startswith("zor_role_")}

    def note(kind):
        if kind not in notes:
            notes.append(kind)
        return f"note {notes.index(kind) + 1}"

    def add(what, value, limit, sense="<=", count=False, keys=(), why="call"):
        """One target: a count is judged in every run, a time ratio by --full only."""
        judged = "every run" if count else "`--full`"
        if value is None:
            rows.append((what, "—", f"{sense} {limit}", judged, "not measured"))
            return
        ok = value <= limit if sense == "<=" else value < limit
        excess = (value - limit) / limit if limit else 0.0
        off = (f"{excess:+.0%}" if abs(excess) >= 0.1 else f"{excess:+.1%}") if limit else f"+{value:g}"
        noisy = [k for k in keys if unreliable(results, k)]
        shown = f"{value:.2f}" + (UNRELIABLE_MARK if noisy else "")
        if count or full:
            if noisy:
                worst = max(results[k]["spread"] for k in noisy)
                status = f"not judged: the figures spread {worst:.0%} over the repetitions"
            elif ok:
                status = "met"
            else:
                status = f"NOT met, by {off} ({note(why)})"
        else:
            status = ("indicative (not a --full run): within the bound" if ok
                      else f"indicative (not a --full run): {off} over the bound ({note(why)})")
        rows.append((what, shown, f"{sense} {limit}", judged, status))

    def bound_row(what, a, b, at_least_one=False):
        value = ratio(results, a, b)
        if value is None:
            return
        status = "bound"
        if at_least_one and value < 1.0:
            # The design inline cannot be slower than the same design behind a call.
            status = "not reliable in this run: the inline design measured slower than the call around it"
        elif unreliable(results, a) or unreliable(results, b):
            status = f"not reliable in this run: spread over {UNRELIABLE_SPREAD:.0%}"
        rows.append((what, f"{value:.2f}", "—", "—", status))

    sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "tags"})
    lib, limit, unordered, map_list = (role.get(k, k) for k in ("library", "limit", "unordered", "map-list"))
    limit_call = role.get("limit-call", "limit-call")
    tags = ("tables", "tags", "set")
    for n in sizes:
        # Lookups within 1.2 x the inlined design at N = 1,000; the walk is bound
        # by the iterator interface (three virtual calls per element) and has no
        # target. limit-call / limit is what any out-of-line call costs.
        for op in ("hit", "miss"):
            a, b = tags + (lib, op, str(n)), tags + (limit, op, str(n))
            if n == 1000:
                add(f"tags, N={n:,}: {OP_TITLES[op]}, {lib} / {limit}", ratio(results, a, b), 1.2,
                    keys=(a, b), why="call")
            bound_row(f"tags, N={n:,}: {OP_TITLES[op]}, {limit_call} / {limit} "
                      "(one out-of-line call around the design: the bound of any exported call)",
                      tags + (limit_call, op, str(n)), b, at_least_one=True)
        a, b = tags + (lib, "insert", str(n)), tags + (unordered, "insert", str(n))
        add(f"tags, N={n:,}: insert, {lib} / {unordered}", ratio(results, a, b), 1.0, keys=(a, b),
            why="insert")
        for op in ("insert", "remove"):
            a, b = tags + (lib, op, str(n)), tags + (map_list, op, str(n))
            add(f"tags, N={n:,}: {op}, {lib} / {map_list}", ratio(results, a, b), 1.0, "<", keys=(a, b),
                why="insert")
    heap_sizes = sorted({int(k[5]) for k in results if k[0] == "tables" and k[1] == "heap"})
    mixed, limit_mixed = role.get("mixed", "mixed"), role.get("limit-mixed", "limit-mixed")
    heap = ("tables", "heap", "set")
    for n in heap_sizes:
        entry = results.get(heap + (mixed, "insert", str(n)), {})
        add(f"heap, N={n:,}: {mixed} bytes per element", entry.get("bytes_per_elem"), 70, count=True,
            why="memory")
        for op in ("hit", "miss"):
            a, b = heap + (mixed, op, str(n)), heap + (unordered, op, str(n))
            add(f"heap, N={n:,}: contains {op}, {mixed} / {unordered}", ratio(results, a, b), 1.5,
                keys=(a, b), why="heap")
        for op in ("hit", "miss"):
            bound_row(f"heap, N={n:,}: contains {op}, {limit_mixed} / {unordered} "
                      "(the same index, inline: the bound of the design)",
                      heap + (limit_mixed, op, str(n)), heap + (unordered, op, str(n)))
        a, b = heap + (mixed, "insert", str(n)), heap + (map_list, "insert", str(n))
        add(f"heap, N={n:,}: insert, {mixed} / {map_list}", ratio(results, a, b), 1.0, "<", keys=(a, b),
            why="insert")
    bits, bits_peer = role.get("bitset", "bitset"), role.get("bitset-peer", "bitset-peer")
    stamp, stamp_peer = role.get("timestamp", "timestamp"), role.get("timestamp-peer", "timestamp-peer")
    bit_sizes = sorted({int(k[3]) for k in results if k[0] == "bitset" and k[2] != "small"})
    for m in bit_sizes:
        for op in ("test-seq", "test-rand", "set-seq", "set-rand"):
            a, b = ("bitset", bits, op, str(m)), ("bitset", bits_peer, op, str(m))
            add(f"bit set, {m:,} bits: {op}, {bits} / {bits_peer}", ratio(results, a, b), 1.2,
                keys=(a, b), why="bitset")
    a, b = ("bitset", bits, "small", "64"), ("bitset", bits_peer, "small", "64")
    add(f"bit set: small cycle, {bits} / {bits_peer}", ratio(results, a, b), 1.2, keys=(a, b), why="bitset")
    small = results.get(a)
    add("bit set: small cycle, operator new calls", small.get("allocs") if small else None, 0,
        count=True, why="bitset")
    a, b = ("timestamp", stamp, "call"), ("timestamp", stamp_peer, "call")
    add(f"time stamp: {stamp} / {stamp_peer}", ratio(results, a, b), 1.0, keys=(a, b), why="timestamp")

    lines = ["### Targets (this project's own goals)", "",
             TARGETS_SOURCE, "",
             "| target | measured | wanted | judged by | |", "|---|---|---|---|---|"]
    lines += [f"| {w} | {v} | {t} | {j} | {s} |" for w, v, t, j, s in rows]
    lines.append("")
    if notes:
        lines.append("Why a target can be missed:")
        lines.append("")
        lines += [f"{i + 1}. {TARGET_NOTES[k]}" for i, k in enumerate(notes)]
        lines.append("")
    return lines


# Styles: the library's own rows filled symbols and thick lines in cold
# colours; the peers a client can pick open symbols in warm colours; the
# design's reference variants (limit, limit-call, limit-mixed: not containers)
# grey, dashed, with +, x and * symbols. One colour per series.
OWN_COLOURS = ["#1f77b4", "#2ca02c", "#17becf", "#08306b", "#00441b", "#6baed6", "#74c476", "#9ecae1"]
PEER_COLOURS = ["#d62728", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2", "#bcbd22", "#a65628",
                "#f781bf", "#e6ab02", "#984ea3", "#ff9896", "#c49c94", "#dbdb8d", "#fdae6b"]
REF_COLOURS = ["#000000", "#636363", "#a0a0a0", "#4d4d4d"]
FILLED_POINTS = [7, 5, 9, 11, 13, 15]
OPEN_POINTS = [6, 4, 8, 10, 12, 14]
REF_POINTS = [1, 2, 3]
MARKERS = ("Filled symbols, thick lines: ZorUtilities. Open symbols: peers a client can pick. "
           "Grey, dashed, + x *: the design's reference variants (limit*), not containers.")


def series_kind(name):
    if name.startswith("limit"):
        return "reference"
    # The mesh workload names the library's variants by how a client writes them.
    if (name.startswith(("Zor", "tables", "raw calls", "typed layer"))
            or "ZorUtilities" in name):
        return "own"
    return "peer"


def plot_styles(names):
    """(colour, point, width, dash) per series name, in legend order."""
    styles, counters = {}, {"own": 0, "peer": 0, "reference": 0}
    pools = {"own": (OWN_COLOURS, FILLED_POINTS, 2, 1), "peer": (PEER_COLOURS, OPEN_POINTS, 1, 1),
             "reference": (REF_COLOURS, REF_POINTS, 1, 2)}
    spare = itertools.cycle(["#393b79", "#637939", "#8c6d31", "#843c39", "#7b4173", "#5254a3",
                             "#8ca252"])
    for name in names:
        kind = series_kind(name)
        colours, points, width, dash = pools[kind]
        i = counters[kind]
        counters[kind] += 1
        colour = colours[i] if i < len(colours) else next(spare)
        styles[name] = (colour, points[i % len(points)], width, dash)
    return styles


def short_count(x):
    """An axis label that stays narrow: 1,000, 100k, 1.81M."""
    if x >= 1_000_000:
        return f"{x / 1e6:.3g}M"
    if x >= 100_000:
        return f"{x / 1e3:.3g}k"
    return f"{x:,}"


def mesh_series(path):
    """The mesh workload's tables as plot series: {column: {variant: {vertices: value}}},
    the vertices those of the mesh a step makes,
    for every column in ms or KiB, whatever variants the run has."""
    columns = {}
    if not path or not os.path.exists(path):
        return columns
    vertices, header = None, None
    with open(path) as f:
        for line in f:
            # One table a step, placed by the vertices of the mesh it makes.
            # Another heading (the cache misses) ends the step's table.
            if line.startswith("#"):
                heading = re.match(r"#### Step from .* to ([\d,]+) vertices", line)
                vertices = int(heading.group(1).replace(",", "")) if heading else None
                header = None
                continue
            if not line.startswith("|") or vertices is None or set(line.strip()) <= set("|-"):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if header is None:
                header = cells
                continue
            for title, value in zip(header[1:], cells[1:]):
                if not (title.endswith(" ms") or "KiB" in title) or "new[]" in title:
                    continue
                try:
                    columns.setdefault(title, {}).setdefault(cells[0], {})[vertices] = float(value)
                except ValueError:
                    pass
    return columns


def ticks_for(values, own=()):
    """Labelled ticks that fall among the values plotted (log scale), and a
    range: 1-2-5 steps, and the library's own values, so that its points
    can be read off the axis."""
    finite = [v for v in values if v is not None and v == v and v > 0]
    if not finite:
        return [1, 10], (0.5, 20)
    lo, hi = min(finite), max(finite)
    if hi / lo < 1.05:
        lo, hi = lo / 1.5, hi * 1.5
    bottom, top = lo / 1.4, hi * 1.4
    ticks = [m * 10.0 ** e for e in range(-3, 10) for m in (1, 2, 5) if bottom <= m * 10.0 ** e <= top]
    if len(ticks) > 7:
        ticks = [t for t in ticks if str(f"{t:g}")[0] == "1"] or ticks[::2]
    if len(ticks) < 3:
        # Within less than a 1-2-5 step: the ends and the middle, rounded.
        ticks = sorted({float(f"{t:.2g}") for t in (lo, (lo * hi) ** 0.5, hi)})
    marks = sorted({float(f"{v:.2g}") for v in own if v is not None and v == v and v > 0})
    thinned = []
    for m in marks:  # one mark where the library's values lie close together
        if not thinned or m / thinned[-1] >= 1.25:
            thinned.append(m)
    ticks = sorted(set(t for t in ticks if all(max(t, m) / min(t, m) >= 1.25 for m in thinned)) | set(thinned))
    if len(ticks) < 2:  # the ends, or a little beyond them when they round alike
        ends = {float(f"{lo:.2g}"), float(f"{hi:.2g}")}
        ticks = sorted(set(ticks) | (ends if len(ends) > 1 else {float(f"{lo / 1.2:.2g}"), float(f"{hi * 1.2:.2g}")}))
    return ticks, (bottom, top)


def gnuplot_text(text):
    return text.replace("\\", "\\\\").replace("'", "''")


def write_plot(results, outdir, context=None, mesh_path=None):
    """One panel per family and operation: table insert, hit, miss, remove
    and walk times and bytes per element per key kind and group, every bit
    set operation, the time stamp and the mesh workload. One legend."""
    context = context or {}
    panels = []  # (title, ylabel, xkind, {series: {x: y}})
    groups = sorted({(k[1], k[2]) for k in results if k[0] == "tables"},
                    key=lambda kg: (kg[1] != "set", kg[0] != "tags"))
    table_ops = [("insert", "ns per operation"), ("hit", "ns per operation"),
                 ("miss", "ns per operation"), ("remove", "ns per operation"),
                 ("walk", "ns per element"), ("bytes", "bytes per element")]
    for kind, group in groups:
        what = "sets" if group == "set" else ("tag tables and maps" if kind == "tags" else "maps")
        for op, ylabel in table_ops:
            series = {}
            for k, entry in results.items():
                if k[0] != "tables" or (k[1], k[2]) != (kind, group):
                    continue
                if op == "bytes" and k[4] == "insert" and entry.get("bytes_per_elem") is not None:
                    series.setdefault(k[3], {})[int(k[5])] = entry["bytes_per_elem"]
                elif k[4] == op:
                    series.setdefault(k[3], {})[int(k[5])] = entry["ns"]
            title = f"{what}, {kind} keys: {OP_TITLES.get(op, 'memory')}"
            panels.append((title, ylabel, "N", series))
    bit_ops = [op for op in BITSET_OPS if any(k[0] == "bitset" and k[2] == op for k in results)]
    for op in bit_ops:
        series = {}
        for k, entry in results.items():
            if k[0] == "bitset" and k[2] == op:
                series.setdefault(k[1], {})[int(k[3])] = entry["ns"]
        panels.append((f"bit set: {op}", "ns per call" if op == "set-all" else "ns per operation",
                       "bits", series))
    ways = [k[1] for k in results if k[0] == "timestamp"]
    if ways:
        series = {w: {i + 1: results[("timestamp", w, "call")]["ns"]} for i, w in enumerate(ways)}
        panels.append(("time stamp: one call", "ns per call", "way", series))
    for column, series in mesh_series(mesh_path).items():
        unit = "KiB" if "KiB" in column else "ms"
        panels.append((f"mesh workload: {column.replace(' ms', '').replace(' KiB', '')}",
                       f"{unit} per run" if unit == "ms" else unit, "vertices", series))
    if not panels:
        return None

    names = []
    for _, _, _, series in panels:
        names += [n for n in series if n not in names]
    styles = plot_styles(names)
    sizes = sorted({x for _, _, xkind, series in panels if xkind == "N" for pts in series.values() for x in pts})
    style = "linespoints" if len(sizes) > 2 else "points"
    dat = os.path.join(outdir, "plot.dat")
    png = os.path.join(outdir, "tables.png")
    gp = os.path.join(outdir, "plot.gp")
    columns = 6
    rows = (len(panels) + columns - 1) // columns
    width_px, height_px = 2700, 150 + rows * 360
    facts = run_facts(context)
    index = 0
    with open(dat, "w") as d, open(gp, "w") as f:
        f.write(f'set terminal pngcairo noenhanced size {width_px},{height_px} font ",10"\nset output "{png}"\n')
        for i, name in enumerate(names):
            colour, point, lw, dash = styles[name]
            f.write(f'set linetype {i + 1} lc rgb "{colour}" pt {point} ps 1.5 lw {lw} dt {dash}\n')
        f.write("set multiplot\n")
        note = (f"{len(sizes)} size{'s' if len(sizes) != 1 else ''} of N, points only" if style == "points"
                else "lines join the sizes")
        top = 1 - 40 / height_px
        f.write(f"set label 1 '{gnuplot_text('Lower is better in every panel; log scales; ' + note + '. ' + MARKERS)}' "
                f"at screen 0.01, screen {top + 20 / height_px:.4f} font ',12'\n")
        stamp = f"commit {facts['commit']}; {facts['compiler']}; {facts['processor']}; {facts['date']}"
        f.write(f"set label 2 '{gnuplot_text(stamp)}' at screen 0.01, screen {top:.4f} font ',10'\n")
        f.write("set grid\nset key off\n")
        cell_w, cell_h = 0.84 / columns, (top - 0.01) / rows
        for p, (title, ylabel, xkind, series) in enumerate(panels):
            row, col = divmod(p, columns)
            f.write(f"set origin {0.005 + col * cell_w:.4f}, {top - (row + 1) * cell_h:.4f}\n")
            f.write(f"set size {cell_w:.4f}, {cell_h * 0.97:.4f}\n")
            f.write(f"set title '{gnuplot_text(title)}'\nset ylabel '{ylabel}'\n")
            values = [v for pts in series.values() for v in pts.values()]
            own = [v for name, pts in series.items() if series_kind(name) == "own" for v in pts.values()]
            ticks, (bottom, ceiling) = ticks_for(values, own)
            f.write(f"set logscale y\nset yrange [{bottom:.6g}:{ceiling:.6g}]\n")
            f.write("set ytics (" + ", ".join(f"'{t:g}' {t:g}" for t in ticks) + ")\nset mytics default\n")
            xs = sorted({x for pts in series.values() for x in pts})
            if xkind == "way":
                f.write(f"unset logscale x\nset xrange [0.5:{len(xs) + 0.5}]\nset xlabel 'way (see legend)'\n")
                f.write("set xtics (" + ", ".join(f"'{x}' {x}" for x in xs) + ")\n")
            else:
                lo, hi = (xs[0], xs[-1]) if xs else (1, 10)
                f.write(f"set logscale x\nset xrange [{lo / 2:g}:{hi * 2:g}]\nset xlabel '{xkind}'\n")
                f.write("set xtics (" + ", ".join(f"'{short_count(x)}' {x}" for x in xs) + ")\n")
            plots = []
            members = list(series)
            for i, name in enumerate(members):
                points = series[name]
                d.write(f"# {title} | {name}\n")
                for x in sorted(points):
                    d.write(f"{x} {points[x]}\n")
                d.write("\n\n")
                # Points only: each series a little to the side, so that equal values stay visible.
                shift = 1.0 + 0.06 * (i - (len(members) - 1) / 2) if style == "points" and xkind != "way" else 1.0
                how = "points" if xkind == "way" else style
                plots.append(f'"{dat}" index {index} using ($1*{shift:.3f}):2 with {how} '
                             f'lt {names.index(name) + 1} notitle')
                index += 1
            f.write("plot " + (", ".join(plots) if plots else "NaN notitle") + "\n")
            if p == 0:
                f.write("unset label 1\nunset label 2\n")
        # The one legend, in a panel of its own on the right.
        f.write(f"set origin 0.845, 0.02\nset size 0.155, {top - 0.03:.4f}\nunset logscale\nunset grid\n")
        f.write("unset title\nunset xlabel\nunset ylabel\nunset border\nunset tics\nset xrange [0:1]\nset yrange [0:1]\n")
        f.write("set key inside left center vertical Left reverse spacing 1.5 font ',11' title 'series'\n")
        f.write("plot " + ", ".join(f'NaN with {style} lt {names.index(n) + 1} title "{n}"' for n in names) + "\n")
        f.write("unset multiplot\n")
    return gp


def run_facts(context):
    """Commit, compiler, processor and date of the run, for the report and the plot."""
    here = os.path.dirname(os.path.abspath(__file__))
    commit = "unknown commit"
    try:
        commit = subprocess.run(["git", "-C", here, "rev-parse", "--short", "HEAD"], capture_output=True,
                                text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", here, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True).stdout.strip()
        if dirty:
            commit += " with local changes"
    except (OSError, subprocess.CalledProcessError):
        pass
    processor = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            models = re.findall(r"^model name\s*:\s*(.+)$", f.read(), re.M)
        if models:
            processor = models[0].strip()
    except OSError:
        pass
    return {"commit": commit, "compiler": context.get("zor_compiler", "unknown compiler"),
            "processor": f"{processor}, {context.get('num_cpus', '?')} CPUs",
            "date": context.get("date", "")}


def heading(context, outdir):
    facts = run_facts(context)
    lines = ["## ZorUtilities benchmark report", "",
             f"Commit {facts['commit']}; {facts['compiler']}; {facts['processor']}; {facts['date']}; "
             f"{context.get('zor_mode', '')} mode.", "",
             "Every figure below was computed in this run. The plot of every family: "
             "[tables.png](tables.png)", "", "![every family against its peers](tables.png)", ""]
    return lines


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    context, results = load(sys.argv[1])
    outdir = sys.argv[2]
    lines = heading(context, outdir)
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
    lines += memory_report(sys.argv[5] if len(sys.argv) > 5 else None)
    gp = write_plot(results, outdir, context, sys.argv[4] if len(sys.argv) > 4 else None)
    print("\n".join(lines))
    if gp:
        print(f"(plot script: {gp})", file=sys.stderr)
    return 0


def appended_section(path, heading, intro):
    """A section around the markdown another program wrote, or nothing when
    that program did not run."""
    if not path or not os.path.exists(path):
        return []
    with open(path) as f:
        text = f.read().strip()
    if not text:
        return []
    return [heading, "", intro, "", text, ""]


# -- The client workload (zor_mesh_bench's markdown, appended as it stands) --

def mesh_report(path):
    """The subdivision workload's section, or nothing when it did not run."""
    return appended_section(
        path, "### Client workload: a subdivision step",
        "The same algorithm (adjacency, edge vertices, the output vertex and face "
        "tables by tag) on std::unordered_map/set, with vectors for the creation "
        "order, and on the library's tables as a user would write it: raw calls, "
        "the typed layer with the mixed index, and the same presized "
        "(ZorBucketCount.h); the variants' results are checked to agree. Time is the "
        "best of the runs, all variants in one pinned process; the walk (every vertex "
        "and its neighbours, every edge, every output vertex, in creation order) is "
        "also given per element walked, against std's, apart from the reads by tag "
        "that follow it; container heap is what the build holds at its end, in malloc "
        "chunks. The targets line is for the presized typed-layer variant; the last two "
        "tables give last-level misses under cachegrind, of the whole step and of the "
        "walk alone per element walked, against the atom's floor.")


def memory_report(path):
    """Heap bytes and buckets per element by key kind (zor_layer_cost memory N)."""
    return appended_section(
        path, "### Memory by key kind",
        "Heap bytes and buckets per element after N insertions, from the allocator "
        "(`zor_layer_cost memory N`; heap keys are 48-byte objects allocated in order). "
        "Tags `Id << 16` share their low bits, as heap addresses do.")


if __name__ == "__main__":
    sys.exit(main())
