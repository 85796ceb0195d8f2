#!/usr/bin/python3
"""Turns Google Benchmark results of ktran_bench into a Markdown report.

Runs the benchmark binary with --benchmark_format=json (or reads JSON that
such a run wrote) and writes, for every benchmark family (the name before
the first '/'):

  * a table of N, the median time, and every user counter of the run
    (ratios to a baseline among them);
  * a log-log plot of time against N (PNG, with matplotlib);
  * the growth exponent fitted by least squares on log time against log N,
    over all N and, when asked, over a given range of N.

Names are taken apart generically: the family is the text before the first
'/', N the first numeric argument after it, further numeric arguments make
separate series of the family, and suffixes such as manual_time, real_time,
threads:1 or repeats:3 are dropped. With repetitions the median of the runs
is reported (the benchmark's own median aggregate when only aggregates were
written).

Examples:
  scripts/bench-report.py                          # run everything, write bench/REPORT.md
  scripts/bench-report.py --filter 'StatusDelete' --repetitions 3
  scripts/bench-report.py --json results.json --output /tmp/report.md
  scripts/bench-report.py --json after.json --compare before.json
  scripts/bench-report.py --fit-range 10000:1000000 --fit-range BM_Pair_Scan=1000:30000
  scripts/bench-report.py --overlay BM_Pair_      # one more plot: every BM_Pair_* family
"""

import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
from collections import OrderedDict

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BENCH = os.path.join(REPO_ROOT, "build", "default", "bench", "ktran_bench")
DEFAULT_OUTPUT = os.path.join(REPO_ROOT, "bench", "REPORT.md")

# Keys of a benchmark entry that are not user counters.
STANDARD_KEYS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type",
    "repetitions", "repetition_index", "threads", "iterations", "real_time",
    "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "big_o", "rms",
    "label", "error_occurred", "error_message", "complexity_n",
}

TIME_UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


# --------------------------------------------------------------------------
# Reading results

def run_benchmarks(bench, bench_filter, repetitions, extra_args):
    if not os.access(bench, os.X_OK):
        sys.exit(f"bench-report: no benchmark binary at {bench} (build it, or give --bench or --json)")
    command = [bench, "--benchmark_format=json"]
    if bench_filter:
        command.append(f"--benchmark_filter={bench_filter}")
    if repetitions and repetitions > 1:
        command.append(f"--benchmark_repetitions={repetitions}")
    command.extend(extra_args)
    print("bench-report: running " + " ".join(command), file=sys.stderr)
    result = subprocess.run(command, stdout=subprocess.PIPE, check=False)
    if result.returncode != 0:
        sys.exit(f"bench-report: {bench} exited with {result.returncode}")
    return json.loads(result.stdout.decode("utf-8"))


def load_json(path):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def split_name(run_name):
    """(family, N, series) from a run name such as BM_X/1024/manual_time."""
    parts = run_name.split("/")
    family = parts[0]
    numbers = []
    for part in parts[1:]:
        if re.fullmatch(r"-?\d+", part):
            numbers.append(int(part))
        elif ":" in part:
            # named argument (n:1024) counts, options (threads:1) do not
            key, _, value = part.partition(":")
            if re.fullmatch(r"-?\d+", value) and key not in ("threads", "repeats", "iterations", "min_time",
                                                            "min_warmup_time"):
                numbers.append(int(value))
    if not numbers:
        return family, None, family
    series = family if len(numbers) == 1 else family + "/" + "/".join(str(n) for n in numbers[1:])
    return family, numbers[0], series


def counters_of(entry):
    return {k: v for k, v in entry.items()
            if k not in STANDARD_KEYS and isinstance(v, (int, float)) and not isinstance(v, bool)}


class Row:
    """One benchmark instance: the median over its repetitions."""

    def __init__(self, run_name, family, n, series, seconds, unit, counters, repetitions):
        self.run_name = run_name
        self.family = family
        self.n = n
        self.series = series
        self.seconds = seconds
        self.unit = unit
        self.counters = counters
        self.repetitions = repetitions


def collect_rows(results):
    """Rows in the order the benchmarks ran, one per run name."""
    iterations = OrderedDict()
    aggregates = OrderedDict()
    skipped = []
    for entry in results.get("benchmarks", []):
        run_name = entry.get("run_name", entry.get("name"))
        if entry.get("error_occurred"):
            skipped.append(f"{run_name}: {entry.get('error_message', 'error')}")
            continue
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") in ("median", "mean"):
                aggregates.setdefault(run_name, {})[entry["aggregate_name"]] = entry
            continue
        iterations.setdefault(run_name, []).append(entry)

    rows = []
    for run_name in list(OrderedDict.fromkeys(list(iterations) + list(aggregates))):
        runs = iterations.get(run_name)
        if runs:
            unit = runs[0].get("time_unit", "ns")
            seconds = statistics.median(r["real_time"] * TIME_UNIT_SECONDS[unit] for r in runs)
            names = OrderedDict.fromkeys(k for r in runs for k in counters_of(r))
            counters = OrderedDict(
                (k, statistics.median(r[k] for r in runs if k in r)) for k in names)
            count = len(runs)
        else:
            entry = aggregates[run_name].get("median") or aggregates[run_name]["mean"]
            unit = entry.get("time_unit", "ns")
            seconds = entry["real_time"] * TIME_UNIT_SECONDS[unit]
            counters = OrderedDict(counters_of(entry))
            count = entry.get("repetitions", 1)
        family, n, series = split_name(run_name)
        rows.append(Row(run_name, family, n, series, seconds, unit, counters, count))
    return rows, skipped


# --------------------------------------------------------------------------
# Fitting

def fit_exponent(points):
    """Slope of log(seconds) against log(N) by least squares, or None."""
    points = [(n, s) for n, s in points if n and n > 0 and s > 0]
    if len(set(n for n, _ in points)) < 2:
        return None
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(s) for _, s in points]
    mean_x = sum(xs) / len(xs)
    mean_y = sum(ys) / len(ys)
    sxx = sum((x - mean_x) ** 2 for x in xs)
    sxy = sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys))
    return sxy / sxx


def parse_fit_ranges(range_args):
    """{family or None: (lo, hi)} from LO:HI or FAMILY=LO:HI."""
    ranges = {}
    for range_arg in range_args or []:
        family, _, bounds = range_arg.rpartition("=")
        lo_text, sep, hi_text = bounds.partition(":")
        if not sep:
            sys.exit(f"bench-report: --fit-range wants LO:HI or FAMILY=LO:HI, not {range_arg}")
        lo = parse_count(lo_text) if lo_text else 0
        hi = parse_count(hi_text) if hi_text else math.inf
        ranges[family or None] = (lo, hi)
    return ranges


def parse_count(text):
    """1000, 1e6, 10^5, 2^20."""
    text = text.strip()
    match = re.fullmatch(r"(\d+)\^(\d+)", text)
    if match:
        return int(match.group(1)) ** int(match.group(2))
    return float(text)


# --------------------------------------------------------------------------
# Writing

def format_time(seconds):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if seconds >= scale:
            return f"{seconds / scale:.3g} {unit}"
    return f"{seconds / 1e-9:.3g} ns"


def format_number(value):
    if float(value).is_integer() and abs(value) < 1e15:
        return str(int(value))
    if abs(value) >= 1e5 or abs(value) < 1e-3:
        return f"{value:.3e}"
    return f"{value:.4g}"


def format_n(n):
    return "—" if n is None else f"{n:,}".replace(",", " ")


def format_exponent(value):
    return "—" if value is None else f"{value:.2f}"


def group_by(rows, key):
    groups = OrderedDict()
    for row in rows:
        groups.setdefault(key(row), []).append(row)
    return groups


def family_fits(rows, fit_range):
    """[(series, full exponent, ranged exponent or None)] of one family."""
    fits = []
    for series, members in group_by(rows, lambda r: r.series).items():
        points = [(r.n, r.seconds) for r in members]
        full = fit_exponent(points)
        ranged = None
        if fit_range is not None:
            lo, hi = fit_range
            ranged = fit_exponent([(n, s) for n, s in points if n is not None and lo <= n <= hi])
        fits.append((series, full, ranged))
    return fits


def largest_n_ratios(rows):
    """The ratio counters (any counter named *ratio*) of the row with the largest N."""
    sized = [r for r in rows if r.n is not None]
    if not sized:
        return "—"
    row = max(sized, key=lambda r: r.n)
    ratios = [f"{k} {format_number(v)}" for k, v in row.counters.items() if "ratio" in k.lower()]
    return ", ".join(ratios) if ratios else "—"


def plot_family(family, rows, path):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return False
    figure, axes = plt.subplots(figsize=(6.4, 4.4))
    for series, members in group_by(rows, lambda r: r.series).items():
        points = sorted((r.n, r.seconds) for r in members if r.n is not None)
        if not points:
            continue
        slope = fit_exponent(points)
        label = series if slope is None else f"{series} (exponent {slope:.2f})"
        axes.loglog([n for n, _ in points], [s for _, s in points], marker="o", label=label)
    axes.set_xlabel("N")
    axes.set_ylabel("time (s)")
    axes.set_title(family)
    axes.grid(True, which="both", linestyle=":", linewidth=0.5)
    axes.legend(fontsize="small")
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)
    return True


def plot_name(output, family):
    stem = os.path.splitext(os.path.basename(output))[0]
    safe = re.sub(r"[^A-Za-z0-9_.-]", "_", family)
    return f"{stem}-{safe}.png"


def write_report(rows, skipped, compare, fit_ranges, output, context, make_plots, overlays=()):
    out_dir = os.path.dirname(os.path.abspath(output))
    os.makedirs(out_dir, exist_ok=True)
    lines = ["# Benchmark report", ""]
    if context:
        lines.append(f"Run on {context.get('host_name', '?')}, {context.get('num_cpus', '?')} CPUs, "
                     f"{context.get('date', '')}.")
        lines.append("")
    lines.append("Times are medians over the repetitions; the exponent is the least-squares slope "
                 "of log time against log N (1 linear, 2 quadratic; n log n fits slightly above 1).")
    lines.append("")

    summary = ["| family | series | exponent (all N) | exponent (range) | range | ratios at largest N |",
               "|---|---|---|---|---|---|"]
    sections = []
    plots_missing = False
    for family, members in group_by(rows, lambda r: r.family).items():
        fit_range = fit_ranges.get(family, fit_ranges.get(None))
        range_text = "—" if fit_range is None else f"{format_n(int(fit_range[0]))} – " + (
            "∞" if fit_range[1] == math.inf else format_n(int(fit_range[1])))
        for series, full, ranged in family_fits(members, fit_range):
            summary.append(f"| {family} | {series} | {format_exponent(full)} | "
                           f"{format_exponent(ranged) if fit_range else '—'} | {range_text} | "
                           f"{largest_n_ratios([r for r in members if r.series == series])} |")

        counter_names = list(OrderedDict.fromkeys(k for r in members for k in r.counters))
        header = ["benchmark", "N", "time"]
        if compare:
            header += ["before", "speed-up"]
        header += counter_names
        section = [f"## {family}", "", "| " + " | ".join(header) + " |",
                   "|" + "---|" * len(header)]
        for r in members:
            cells = [r.run_name, format_n(r.n), format_time(r.seconds)]
            if compare:
                old = compare.get(r.run_name)
                cells += ["—", "—"] if old is None else [format_time(old.seconds),
                                                         f"{old.seconds / r.seconds:.3g}×"]
            cells += [format_number(r.counters[k]) if k in r.counters else "" for k in counter_names]
            section.append("| " + " | ".join(cells) + " |")
        section.append("")
        if compare:
            old_fits = family_fits([r for r in compare.values() if r.family == family], fit_range)
            for series, full, ranged in old_fits:
                section.append(f"Before: exponent {format_exponent(full)} over all N"
                               + (f", {format_exponent(ranged)} over the range" if fit_range else "")
                               + f" ({series}).")
            if old_fits:
                section.append("")
        if make_plots and any(r.n is not None for r in members):
            name = plot_name(output, family)
            if plot_family(family, members, os.path.join(out_dir, name)):
                section += [f"![{family}]({name})", ""]
            else:
                plots_missing = True
        sections.append(section)

    lines += ["## Growth exponents", ""] + summary + [""]
    for section in sections:
        lines += section
    for prefix in overlays:
        members = [r for r in rows if r.family.startswith(prefix) and r.n is not None]
        if not members:
            continue
        name = plot_name(output, prefix + "-overlay")
        lines += [f"## Families starting with {prefix}", ""]
        if make_plots and plot_family(f"{prefix}*", members, os.path.join(out_dir, name)):
            lines += [f"![{prefix}*]({name})", ""]
    if skipped:
        lines += ["## Not reported", ""] + [f"- {s}" for s in skipped] + [""]
    with open(output, "w", encoding="utf-8") as handle:
        handle.write("\n".join(lines))
    if plots_missing:
        print("bench-report: matplotlib is missing, no plots written "
              "(apt-get install python3-matplotlib, and run with /usr/bin/python3)", file=sys.stderr)
    print(f"bench-report: wrote {output}", file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog="Arguments after -- go to the benchmark binary.")
    parser.add_argument("--json", action="append", metavar="FILE",
                        help="read results from FILE instead of running (repeatable; merged in order)")
    parser.add_argument("--bench", default=DEFAULT_BENCH, help=f"benchmark binary (default {DEFAULT_BENCH})")
    parser.add_argument("--filter", help="--benchmark_filter for the run")
    parser.add_argument("--repetitions", type=int, default=1, help="--benchmark_repetitions for the run")
    parser.add_argument("--save-json", metavar="FILE", help="keep the JSON of the run in FILE")
    parser.add_argument("--compare", metavar="FILE",
                        help="JSON of an earlier run: adds its times and the speed-up per benchmark")
    parser.add_argument("--fit-range", action="append", metavar="[FAMILY=]LO:HI",
                        help="also fit the exponent over LO <= N <= HI (2^20, 10^6, 1e6 accepted; "
                             "either end may be left empty); repeatable per family")
    parser.add_argument("--output", default=DEFAULT_OUTPUT, help=f"Markdown file (default {DEFAULT_OUTPUT})")
    parser.add_argument("--no-plots", action="store_true", help="write the tables only")
    parser.add_argument("--overlay", action="append", default=[], metavar="PREFIX",
                        help="also draw one plot of every family whose name starts with PREFIX "
                             "(e.g. BM_Pair_ for index, scan and baseline together); repeatable")
    args, extra = parser.parse_known_args()
    extra = [a for a in extra if a != "--"]

    if args.json:
        results = {"benchmarks": [], "context": None}
        for path in args.json:
            loaded = load_json(path)
            results["benchmarks"] += loaded.get("benchmarks", [])
            results["context"] = results["context"] or loaded.get("context")
    else:
        results = run_benchmarks(args.bench, args.filter, args.repetitions, extra)
        if args.save_json:
            with open(args.save_json, "w", encoding="utf-8") as handle:
                json.dump(results, handle, indent=1)

    rows, skipped = collect_rows(results)
    if not rows:
        sys.exit("bench-report: no benchmark results")
    compare = None
    if args.compare:
        old_rows, _ = collect_rows(load_json(args.compare))
        compare = OrderedDict((r.run_name, r) for r in old_rows)
    write_report(rows, skipped, compare, parse_fit_ranges(args.fit_range), args.output,
                 results.get("context"), not args.no_plots, args.overlay)


if __name__ == "__main__":
    main()
