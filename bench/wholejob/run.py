#!/usr/bin/env python3
"""Times the whole job: `ktran pair` against the programs a user would pick instead, on the same files.

    run.py [--sizes 100000,1000000] [--runs 5] [--build build/default] [--workdir DIR]
           [--cores 9-14] [--duckdb-modules DIR] [--duckdb-threads N,1] [--contenders ...]

For each size it generates contacts data (gen_contacts.py; kept in the work
directory for later runs) and runs every contender on it, one after the
other and --runs times (each round starting with another contender), all
pinned to the same cores with taskset:

  ktran    `ktran pair`, once per thread count of --ktran-threads (the first
           is the one the ratios are for);
  fast     ktran_fastjoin, the bare join written for speed: its own reading
           of the files, only A's keys and ids kept, one open-addressing
           table; the baseline the ratios are taken against;
  duckdb   DuckDB through its Node package (duckdb_pair.mjs), once per
           thread count of --duckdb-threads (SET threads=N);
  stream   ktran_hashjoin --stream, a join over the tool's CSV library that
           keeps A's keys and ids;
  rows     ktran_hashjoin holding both files' rows.

It reports per contender the medians of wall time and of peak resident
memory (the child's, from wait4), ktran's time and memory divided by the
fast join's and by each contender's, the median one-minute load average
before its runs (the machine is shared), and whether its output equalled
ktran's byte for byte on every run.

DuckDB is installed with npm into a folder of the build tree, never into
the repository:

    mkdir -p build/wholejob-duckdb && cd build/wholejob-duckdb && npm install @duckdb/node-api

and is skipped (the script says so) when that folder or node is missing.
"""
import argparse
import os
import shutil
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
        print("generating %d records per side in %s" % (count, outdir), file=sys.stderr, flush=True)
        # In a process of its own: a child's peak resident memory counts
        # the memory of the process it was started from, so this one must
        # stay small.
        # Into a folder of its own first, so that an interrupted generation
        # is not taken for data.
        partial = outdir + ".part"
        shutil.rmtree(partial, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "gen_contacts.py"), str(count), partial, "--seed", "9"],
                       check=True)
        os.rename(partial, outdir)
    return outdir


def measure(argv, stdout_path):
    """Wall seconds, peak resident bytes and stderr of one run of argv."""
    with open(stdout_path, "wb") as out:
        start = time.monotonic()
        child = subprocess.Popen(argv, stdout=out, stderr=subprocess.PIPE)
        stderr = child.stderr.read()
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(argv), code, stderr.decode(errors="replace")))
    return seconds, usage.ru_maxrss * 1024, stderr.decode(errors="replace").strip()


def same_file(path_a, path_b):
    with open(path_a, "rb") as a, open(path_b, "rb") as b:
        while True:
            block_a, block_b = a.read(1 << 20), b.read(1 << 20)
            if block_a != block_b:
                return False
            if not block_a:
                return True


def parse_cores(text):
    cores = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cores += range(int(lo), int(hi or lo) + 1)
    return cores


def default_cores():
    """The last six of the cores this process may use (fewer on a small machine)."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[-min(6, len(allowed)):]


def duckdb_missing(modules):
    if shutil.which("node") is None:
        return "node is not installed"
    if not os.path.isdir(os.path.join(modules, "node_modules", "@duckdb", "node-api")):
        return "@duckdb/node-api is not installed in %s" % modules
    return None


def programs_for(outdir, args):
    """Each contender's name, threads and command line, ktran first."""
    a_csv, b_csv = os.path.join(outdir, "a.csv"), os.path.join(outdir, "b.csv")
    fields = ",".join(gen_contacts.COMPARED)
    bench = os.path.join(args.build, "bench")
    ktran = os.path.join(args.build, "tools", "ktran", "ktran")
    programs = [("ktran", threads, [ktran, "pair", "--threads", str(threads), "--schema",
                                    os.path.join(outdir, "schema.json"), a_csv, b_csv])
                for threads in args.ktran_threads]
    if "fast" in args.contenders:
        programs.append(("fast join", 1, [os.path.join(bench, "ktran_fastjoin"), a_csv, b_csv, fields]))
    if "duckdb" in args.contenders and args.duckdb_threads:
        for threads in args.duckdb_threads:
            programs.append(("DuckDB", threads, ["node", os.path.join(HERE, "duckdb_pair.mjs"), "--modules",
                                                 args.duckdb_modules, "--threads", str(threads), a_csv, b_csv,
                                                 fields]))
    if "stream" in args.contenders:
        programs.append(("hash join (CSV library), streaming B", 1,
                         [os.path.join(bench, "ktran_hashjoin"), "--stream", a_csv, b_csv, fields]))
    if "rows" in args.contenders:
        programs.append(("hash join (CSV library), rows held", 1,
                         [os.path.join(bench, "ktran_hashjoin"), a_csv, b_csv, fields]))
    return programs


def run_size(count, args):
    outdir = data_for(count, args.workdir)
    programs = programs_for(outdir, args)
    pin = ["taskset", "-c", ",".join(str(c) for c in args.cores)]
    runs = [[] for _ in programs]
    same = [True for _ in programs]
    stderr = ["" for _ in programs]
    for round_ in range(args.runs):
        # Each round starts with another contender, so that none always runs
        # right after the same neighbour.
        for step in range(len(programs)):
            n = (round_ + step) % len(programs)
            name, threads, argv = programs[n]
            out = os.path.join(outdir, "out-%d.txt" % n)
            load = os.getloadavg()[0]
            seconds, rss, err = measure(pin + argv, out)
            runs[n].append((seconds, rss, load))
            stderr[n] = err
        reference = os.path.join(outdir, "out-0.txt")
        for n in range(1, len(programs)):
            same[n] = same[n] and same_file(reference, os.path.join(outdir, "out-%d.txt" % n))
    results = []
    for n, (name, threads, _) in enumerate(programs):
        results.append({
            "name": name,
            "threads": threads,
            "s": statistics.median(r[0] for r in runs[n]),
            "mb": statistics.median(r[1] for r in runs[n]) / 1e6,
            "load": statistics.median(r[2] for r in runs[n]),
            "same": same[n],
            "stderr": stderr[n],
        })
    return results


def startup_cost(args):
    """Time and memory of the DuckDB contender on files with a header only."""
    outdir = os.path.join(args.workdir, "contacts-empty")
    os.makedirs(outdir, exist_ok=True)
    header = ",".join(["_id"] + [f["id"] for f in gen_contacts.SCHEMA["fields"]]) + "\n"
    for name in ("a.csv", "b.csv"):
        with open(os.path.join(outdir, name), "w", encoding="utf-8") as out:
            out.write(header)
    argv = ["taskset", "-c", ",".join(str(c) for c in args.cores), "node", os.path.join(HERE, "duckdb_pair.mjs"),
            "--modules", args.duckdb_modules, "--threads", str(args.duckdb_threads[0]),
            os.path.join(outdir, "a.csv"), os.path.join(outdir, "b.csv"), ",".join(gen_contacts.COMPARED)]
    samples = [measure(argv, os.path.join(outdir, "out.txt")) for _ in range(3)]
    return statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples) / 1e6


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sizes", default="100000,1000000", help="records per side, comma-separated")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"),
                        help="build tree with tools/ktran/ktran and bench/ktran_fastjoin, bench/ktran_hashjoin")
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "wholejob-data"),
                        help="where the generated files are kept")
    parser.add_argument("--cores", help="cores to pin every contender to, e.g. 9-14 (default: the last six)")
    parser.add_argument("--duckdb-modules", default=os.path.join(ROOT, "build", "wholejob-duckdb"),
                        help="folder into which `npm install @duckdb/node-api` was run")
    parser.add_argument("--duckdb-threads", help="DuckDB's thread counts, e.g. 6,1 (default: the pinned cores', and 1)")
    parser.add_argument("--ktran-threads", help="ktran's thread counts, e.g. 6,1 (default: the pinned cores', and 1)")
    parser.add_argument("--contenders", default="fast,duckdb,stream,rows",
                        help="besides ktran, any of fast, duckdb, stream, rows")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.workdir = os.path.abspath(args.workdir)
    args.cores = parse_cores(args.cores) if args.cores else default_cores()
    args.contenders = set(args.contenders.split(",")) if args.contenders else set()
    args.duckdb_threads = ([int(n) for n in args.duckdb_threads.split(",")] if args.duckdb_threads
                           else sorted({len(args.cores), 1}, reverse=True))
    args.ktran_threads = ([int(n) for n in args.ktran_threads.split(",")] if args.ktran_threads
                          else sorted({len(args.cores), 1}, reverse=True))
    if "duckdb" in args.contenders:
        missing = duckdb_missing(args.duckdb_modules)
        if missing:
            print("DuckDB skipped: %s (see the top of %s)" % (missing, __file__), file=sys.stderr)
            args.contenders.discard("duckdb")

    print("Machine: %d cores (os.cpu_count), contenders pinned to cores %s; %d runs each, medians."
          % (os.cpu_count(), ",".join(str(c) for c in args.cores), args.runs))
    if "duckdb" in args.contenders:
        seconds, mb = startup_cost(args)
        print("DuckDB on empty files (node, the engine and its start): %.2f s, %.0f MB." % (seconds, mb))
    print()
    print("| records per side | program | threads | time | peak RSS | ktran ÷ it, time | ktran ÷ it, RSS "
          "| load avg (1 min) | same pairs as ktran |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|:---:|")
    for count in (int(n) for n in args.sizes.split(",")):
        results = run_size(count, args)
        ktran = results[0]
        for r in results:
            cells = ["%d" % count, r["name"], "%d" % r["threads"], "%.2f s" % r["s"], "%.0f MB" % r["mb"],
                     "%.2f" % (ktran["s"] / r["s"]), "%.2f" % (ktran["mb"] / r["mb"]), "%.1f" % r["load"],
                     "—" if r is ktran else ("yes" if r["same"] else "NO")]
            print("| " + " | ".join(cells) + " |", flush=True)
        for r in results:
            print("  %d, %s (%d): %s" % (count, r["name"], r["threads"], r["stderr"].replace("\n", "; ")),
                  file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
