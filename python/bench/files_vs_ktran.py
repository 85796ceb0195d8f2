#!/usr/bin/env python3
"""Pairing data files from Python against `ktran pair` on the same files, end to end.

    PYTHONPATH=build/default/python python3 python/bench/files_vs_ktran.py \\
        --ktran build/default/tools/ktran/ktran [--sizes 100000,1000000] [--runs 5] [--cores 6-8]

Takes the contacts data of bench/wholejob (generated there when missing)
and times, alternating, in rounds, each in a process of its own pinned to
the same cores with taskset:
  ktran       `ktran pair` on the two files (the baseline)
  paths       a fresh interpreter that imports ktrandb and pairs the paths
  read+pair   a fresh interpreter that reads both files with ktrandb.read,
              then pairs the rows read
and reports the medians of wall time and of peak resident memory (the
child's, from wait4), each divided by ktran's. Both Python runs are
checked once, untimed, to give ktran's pairs.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "wholejob"))
import run  # noqa: E402  (data_for, measure, parse_cores, default_cores)

PAIR_PATHS = """
import sys, ktrandb
pairs = ktrandb.pair(sys.argv[1], sys.argv[2], sys.argv[3])
"""
READ_AND_PAIR = """
import sys, ktrandb
schema, a = ktrandb.read(sys.argv[1], sys.argv[3])
schema, b = ktrandb.read(sys.argv[2], sys.argv[3])
pairs = ktrandb.pair(a, b, schema)
"""
# The pairs as `ktran pair` writes them, for the check.
WRITE = """
with open(sys.argv[4], "w", encoding="utf-8", newline="") as out:
    out.writelines("%s\\t%s\\n" % (b, "-" if a is None else a) for b, a in pairs)
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ktran", required=True, help="the ktran executable")
    parser.add_argument("--sizes", default="1000000", help="records per side, comma-separated")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--cores", help="cores to pin every run to, e.g. 6-8 (default: the last six)")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "wholejob-data"),
                        help="where the generated files are kept")
    parser.add_argument("--no-read", action="store_true", help="leave out read+pair")
    args = parser.parse_args()
    cores = run.parse_cores(args.cores) if args.cores else run.default_cores()
    pin = ["taskset", "-c", ",".join(str(c) for c in cores)]
    env_path = os.environ.get("PYTHONPATH", "")

    print("Machine: %d cores (os.cpu_count), runs pinned to cores %s; %d runs each, medians; PYTHONPATH=%s"
          % (os.cpu_count(), ",".join(str(c) for c in cores), args.runs, env_path))
    print()
    print("| records per side | run | time | peak RSS | ÷ ktran, time | ÷ ktran, RSS |")
    print("|---:|---|---:|---:|---:|---:|")
    for count in (int(n) for n in args.sizes.split(",")):
        outdir = run.data_for(count, os.path.abspath(args.workdir))
        files = [os.path.join(outdir, name) for name in ("a.csv", "b.csv", "schema.json")]
        programs = [("ktran", [os.path.abspath(args.ktran), "pair", "--schema", files[2], files[0], files[1]]),
                    ("paths", [sys.executable, "-c", PAIR_PATHS] + files)]
        if not args.no_read:
            programs.append(("read+pair", [sys.executable, "-c", READ_AND_PAIR] + files))
        with tempfile.TemporaryDirectory() as folder:
            expected = os.path.join(folder, "ktran.tsv")
            run.measure(programs[0][1], expected)
            for name, argv in programs[1:]:
                got = os.path.join(folder, name + ".tsv")
                run.measure(argv[:2] + [argv[2] + WRITE] + argv[3:] + [got], os.devnull)
                if not run.same_file(expected, got):
                    sys.exit("%s paired differently from ktran at %d records" % (name, count))
            samples = [[] for _ in programs]
            for round_ in range(args.runs):
                for step in range(len(programs)):
                    n = (round_ + step) % len(programs)
                    seconds, rss, _ = run.measure(pin + programs[n][1], os.path.join(folder, "out"))
                    samples[n].append((seconds, rss))
        medians = [(statistics.median(s for s, _ in runs), statistics.median(m for _, m in runs) / 1e6)
                   for runs in samples]
        for (name, _), (seconds, mb) in zip(programs, medians):
            print("| %d | %s | %.2f s | %.0f MB | %.2f | %.2f |"
                  % (count, name, seconds, mb, seconds / medians[0][0], mb / medians[0][1]), flush=True)


if __name__ == "__main__":
    main()
