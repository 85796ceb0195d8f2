#!/usr/bin/env python3
"""Times the whole job: `ktran pair` against a bare hash join on the same files.

    run.py [--sizes 100000,1000000] [--runs 3] [--build build/default] [--workdir DIR]

For each size it generates contacts data (gen_contacts.py; kept in the work
directory for later runs), checks that both programs give the same pairs,
then runs them alternately, --runs times each, and reports the medians of
wall time and peak resident memory with their ratios (ktran / hash join).
"""
import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import gen_contacts  # noqa: E402


def data_for(count, workdir):
    outdir = os.path.join(workdir, "contacts-%d" % count)
    if not os.path.exists(os.path.join(outdir, "b.csv")):
        print("generating %d records per side in %s" % (count, outdir), file=sys.stderr)
        gen_contacts.generate(count, outdir, 9)
    return outdir


def measure(argv, stdout_path):
    """Wall seconds and peak resident bytes of one run of argv."""
    with open(stdout_path, "wb") as out:
        start = time.monotonic()
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.PIPE)
        stderr = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("%s failed (%d): %s" % (argv[0], child.returncode, stderr.decode(errors="replace")))
    return seconds, usage.ru_maxrss * 1024, stderr.decode().strip()


def same_file(path_a, path_b):
    with open(path_a, "rb") as a, open(path_b, "rb") as b:
        while True:
            block_a, block_b = a.read(1 << 20), b.read(1 << 20)
            if block_a != block_b:
                return False
            if not block_a:
                return True


def run_size(count, args):
    outdir = data_for(count, args.workdir)
    a_csv, b_csv = os.path.join(outdir, "a.csv"), os.path.join(outdir, "b.csv")
    ktran = [os.path.join(args.build, "tools", "ktran", "ktran"), "pair", "--schema",
             os.path.join(outdir, "schema.json"), a_csv, b_csv]
    join = [os.path.join(args.build, "bench", "ktran_hashjoin"), a_csv, b_csv,
            ",".join(gen_contacts.COMPARED)]
    ktran_out, join_out = os.path.join(outdir, "ktran.out"), os.path.join(outdir, "join.out")
    runs = {"ktran": [], "join": []}
    summary = ""
    for _ in range(args.runs):
        runs["ktran"].append(measure(ktran, ktran_out))
        runs["join"].append(measure(join, join_out))
        summary = runs["join"][-1][2]
    same = same_file(ktran_out, join_out)
    k_time = statistics.median(r[0] for r in runs["ktran"])
    j_time = statistics.median(r[0] for r in runs["join"])
    k_rss = statistics.median(r[1] for r in runs["ktran"])
    j_rss = statistics.median(r[1] for r in runs["join"])
    return {
        "count": count, "ktran_s": k_time, "join_s": j_time, "time_ratio": k_time / j_time,
        "ktran_mb": k_rss / 1e6, "join_mb": j_rss / 1e6, "rss_ratio": k_rss / j_rss,
        "same": same, "summary": summary,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "wholejob"))
    args = parser.parse_args()

    print("| records per side | ktran pair (s) | hash join (s) | time ratio | ktran peak RSS (MB) "
          "| hash join peak RSS (MB) | RSS ratio | same pairs |")
    print("|---:|---:|---:|---:|---:|---:|---:|:---:|")
    for count in (int(n) for n in args.sizes.split(",")):
        r = run_size(count, args)
        print("| %d | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f | %s |" % (
            r["count"], r["ktran_s"], r["join_s"], r["time_ratio"], r["ktran_mb"], r["join_mb"],
            r["rss_ratio"], "yes" if r["same"] else "NO"), flush=True)
        print("  %d: %s" % (count, r["summary"]), file=sys.stderr)


if __name__ == "__main__":
    main()
