#!/usr/bin/python3
"""Growth exponents of the readers' time and peak memory, from the JSON of
ktran_bench_readers (bench/recordfiles/ReaderBench.cpp).

For every family (BM_Vcard_ManyCards, ...) it fits log(value) against
log(MiB) by least squares, over all sizes and over a range of them (default 16 to
64 MiB, where neither the file nor what the load makes of it fits in the
cache), for the load's time, the baseline's time and the load's peak
memory, and prints a Markdown table with them and the per-byte figures. An exponent near 1 is linear growth, near 2
quadratic. With repetitions, the median of the runs is used.

  build/rbench/bench/ktran_bench_readers --benchmark_repetitions=3 \\
      --benchmark_out=readers.json --benchmark_out_format=json
  bench/recordfiles/fit_readers.py readers.json [--range 16:64]
"""

import argparse
import json
import math
import statistics
import sys
from collections import OrderedDict


def fit(points):
    """Slope of log y on log x, or None with fewer than two points."""
    points = [(math.log(x), math.log(y)) for x, y in points if x > 0 and y > 0]
    if len(points) < 2:
        return None
    mx = statistics.fmean(p[0] for p in points)
    my = statistics.fmean(p[1] for p in points)
    sxx = sum((p[0] - mx) ** 2 for p in points)
    sxy = sum((p[0] - mx) * (p[1] - my) for p in points)
    return sxy / sxx if sxx else None


def load(paths):
    """{family: {mib: {key: [values]}}} of the iteration runs."""
    runs = OrderedDict()
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for entry in data.get("benchmarks", []):
            if entry.get("run_type") == "aggregate" or entry.get("error_occurred"):
                continue
            parts = entry["run_name"].split("/")
            family, mib = parts[0], int(parts[1])
            values = runs.setdefault(family, OrderedDict()).setdefault(mib, {})
            values.setdefault("time_ms", []).append(entry["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]])
            for key in ("baseline_ms", "peak_MiB", "peak_per_byte", "ns_per_byte", "ratio", "records"):
                if key in entry:
                    values.setdefault(key, []).append(entry[key])
    return runs


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("json", nargs="+")
    parser.add_argument("--range", default="16:64",
                        help="LO:HI in MiB of the second fit (default 16:64: files that no longer fit in the cache)")
    args = parser.parse_args()
    lo, hi = (int(v) for v in args.range.split(":"))
    runs = load(args.json)
    if not runs:
        sys.exit("fit_readers: no benchmark runs in the input")
    print(f"| family | time exp. all | time exp. {lo}–{hi} | baseline exp. {lo}–{hi} | peak exp. all "
          f"| ns/byte (smallest, {lo}, largest) | ratio ({lo}, largest) | peak/byte (smallest, largest) |")
    print("|---|---|---|---|---|---|---|---|")
    for family, sizes in runs.items():
        med = {mib: {k: statistics.median(v) for k, v in vals.items()} for mib, vals in sorted(sizes.items())}
        small, large = min(med), max(med)

        def exponent(key, a=small, b=large):
            e = fit([(mib, m[key]) for mib, m in med.items() if a <= mib <= b and key in m])
            return "—" if e is None else f"{e:.2f}"

        def at(key, mibs, fmt):
            return ", ".join(fmt.format(med[m][key]) if m in med and key in med[m] else "—" for m in mibs)

        print(f"| {family} | {exponent('time_ms')} | {exponent('time_ms', lo, hi)} "
              f"| {exponent('baseline_ms', lo, hi)} | {exponent('peak_MiB')} "
              f"| {at('ns_per_byte', (small, lo, large), '{:.2f}')} | {at('ratio', (lo, large), '{:.1f}')} "
              f"| {at('peak_per_byte', (small, large), '{:.2f}')} |")


if __name__ == "__main__":
    main()
