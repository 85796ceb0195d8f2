#!/usr/bin/env python3
"""Times the whole job: `ktran pair` against a bare hash join on the same files.

    run.py [--sizes 100000,1000000] [--runs 3] [--build build/default] [--workdir DIR]

For each size it generates contacts data (gen_contacts.py; kept in the work
directory for later runs), runs `ktran pair` and the hash join in its two
forms (holding both files' rows; streaming B against A's keys) one after the
other, --runs times each, and reports the medians of wall time and peak
resident memory with their ratios (ktran / hash join), and whether all three
gave the same pairs.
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
        # In a process of its own: a child's peak resident memory counts
        # the memory of the process it was started from, so this one must
        # stay small.
        subprocess.run([sys.executable, os.path.join(HERE, "gen_contacts.py"), str(count), outdir, "--seed", "9"],
                       check=True)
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
    join = os.path.join(args.build, "bench", "ktran_hashjoin")
    fields = ",".join(gen_contacts.COMPARED)
    programs = {
        "ktran": [os.path.join(args.build, "tools", "ktran", "ktran"), "pair", "--schema",
                  os.path.join(outdir, "schema.json"), a_csv, b_csv],
        "join": [join, a_csv, b_csv, fields],
        "stream": [join, "--stream", a_csv, b_csv, fields],
    }
    runs = {name: [] for name in programs}
    for _ in range(args.runs):
        for name, argv in programs.items():
            runs[name].append(measure(argv, os.path.join(outdir, name + ".out")))
    result = {"count": count, "summary": runs["join"][-1][2]}
    for name in programs:
        result[name + "_s"] = statistics.median(r[0] for r in runs[name])
        result[name + "_mb"] = statistics.median(r[1] for r in runs[name]) / 1e6
    result["same"] = all(same_file(os.path.join(outdir, "ktran.out"), os.path.join(outdir, name + ".out"))
                         for name in ("join", "stream"))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="100000,1000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "wholejob"))
    args = parser.parse_args()

    print("| records per side | ktran pair | hash join, rows held | time ratio | RSS ratio "
          "| hash join, streaming B | time ratio | RSS ratio | same pairs |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|:---:|")
    for count in (int(n) for n in args.sizes.split(",")):
        r = run_size(count, args)
        cells = ["%d" % count, "%.2f s, %.0f MB" % (r["ktran_s"], r["ktran_mb"])]
        for name in ("join", "stream"):
            cells += ["%.2f s, %.0f MB" % (r[name + "_s"], r[name + "_mb"]),
                      "%.2f" % (r["ktran_s"] / r[name + "_s"]), "%.2f" % (r["ktran_mb"] / r[name + "_mb"])]
        cells.append("yes" if r["same"] else "NO")
        print("| " + " | ".join(cells) + " |", flush=True)
        print("  %d: %s" % (count, r["summary"]), file=sys.stderr)

if __name__ == "__main__":
    main()
