#!/usr/bin/env python3
"""Pairing from Python against `ktran pair` on the same data.

Generates N rows per side (every field type, lenient copies, strangers),
writes them as CSV for ktran, then times, alternating, in rounds:
  ktran      `ktran pair` on the CSV files (the whole process)
  objects    ktrandb.pair on rows of Python objects already in memory
  text       ktrandb.pair on rows of cell text already in memory
  csv+pair   reading the CSV files with the csv module, then ktrandb.pair
and prints the best time of each with its ratio to ktran. Every run's pairs
are checked against ktran's.

    PYTHONPATH=build/default/python python3 python/bench/pair_vs_ktran.py \\
        --ktran build/default/tools/ktran/ktran --rows 100000
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "python"))

import ktrandb  # noqa: E402
from ktran_support import (PEOPLE_FIELDS, PEOPLE_SCHEMA, parse_tsv_pairs, people, read_csv_rows,  # noqa: E402
                           strings_of, write_csv, write_schema)


def timed(run):
    start = time.perf_counter()
    result = run()
    return time.perf_counter() - start, result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ktran", required=True, help="the ktran executable")
    parser.add_argument("--rows", type=int, default=100000, help="rows per side (default 100000)")
    parser.add_argument("--rounds", type=int, default=3, help="timed rounds (default 3)")
    args = parser.parse_args()

    a_rows, b_rows = people(args.rows)
    a_text, b_text = strings_of(a_rows), strings_of(b_rows)
    with tempfile.TemporaryDirectory() as folder:
        schema, a_csv, b_csv = (os.path.join(folder, name) for name in ("schema.json", "a.csv", "b.csv"))
        write_schema(schema, PEOPLE_SCHEMA)
        write_csv(a_csv, PEOPLE_FIELDS, a_rows)
        write_csv(b_csv, PEOPLE_FIELDS, b_rows)

        def run_ktran():
            out = subprocess.run([args.ktran, "pair", "--schema", schema, a_csv, b_csv],
                                 capture_output=True, text=True, check=True).stdout
            return parse_tsv_pairs(out)

        runs = {
            "ktran": run_ktran,
            "objects": lambda: ktrandb.pair(a_rows, b_rows, PEOPLE_SCHEMA),
            "text": lambda: ktrandb.pair(a_text, b_text, PEOPLE_SCHEMA),
            "csv+pair": lambda: ktrandb.pair(read_csv_rows(a_csv), read_csv_rows(b_csv), schema),
        }
        best = {name: float("inf") for name in runs}
        expected = None
        for _ in range(args.rounds):
            for name, run in runs.items():
                seconds, pairs = timed(run)
                if expected is None:
                    expected = pairs
                if pairs != expected:
                    sys.exit("%s paired differently from ktran" % name)
                best[name] = min(best[name], seconds)

    paired = sum(1 for _, a_id in expected if a_id is not None)
    print("%d rows per side, %d paired, best of %d rounds" % (args.rows, paired, args.rounds))
    print("| run | seconds | ratio to ktran |")
    print("|---|---|---|")
    for name, seconds in best.items():
        print("| %s | %.3f | %.2f |" % (name, seconds, seconds / best["ktran"]))


if __name__ == "__main__":
    main()
