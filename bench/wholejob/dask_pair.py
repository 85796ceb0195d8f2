#!/usr/bin/env python3
"""Pairs generated contacts data through ktrandb.dask on a local cluster, and measures it.

    dask_pair.py DATADIR OUTPUT --workers 6 --memory-limit 1.4GB --spill DIR
                 [--partitions N] [--blocksize BYTES] [--threads 1]

DATADIR holds gen_contacts.py's schema.json, a.csv and b.csv (and, with
--twins, twins.tsv). Starts a LocalCluster of worker processes, each with
the memory limit and spilling to the folder --spill, pairs b.csv with a.csv
into OUTPUT in `ktran pair`'s tsv form, and reports the wall time, the peak
resident memory of every process (this one, which holds the client and the
scheduler, and each worker; sampled twice a second), the peak disk use of
the spill folder, and whether OUTPUT equals twins.tsv byte for byte. Pin it
with taskset: the workers inherit the cores.

Run it with the interpreter the module is built for (/usr/bin/python3) and
PYTHONPATH naming the build's python folder.
"""
import argparse
import filecmp
import json
import os
import shutil
import sys
import threading
import time


def folder_bytes(path):
    total = 0
    for root, _, files in os.walk(path):
        for name in files:
            try:
                total += os.lstat(os.path.join(root, name)).st_blocks * 512
            except OSError:
                pass
    return total


class Sampler(threading.Thread):
    """Peak resident memory per process and peak disk use of a folder."""

    def __init__(self, pids, folder):
        super().__init__(daemon=True)
        import psutil
        self.processes = {name: psutil.Process(pid) for name, pid in pids.items()}
        self.folder = folder
        self.peaks = {name: 0 for name in pids}
        self.peak_disk = 0
        self.peak_total = 0
        self.stopped = threading.Event()

    def run(self):
        rounds = 0
        while not self.stopped.wait(0.5):
            total = 0
            for name, process in self.processes.items():
                try:
                    rss = process.memory_info().rss
                except Exception:
                    continue
                self.peaks[name] = max(self.peaks[name], rss)
                total += rss
            self.peak_total = max(self.peak_total, total)
            rounds += 1
            if rounds % 4 == 0:
                self.peak_disk = max(self.peak_disk, folder_bytes(self.folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("datadir")
    parser.add_argument("output")
    parser.add_argument("--workers", type=int, default=6)
    parser.add_argument("--threads", type=int, default=1, help="threads per worker")
    parser.add_argument("--memory-limit", default="1.4GB")
    parser.add_argument("--spill", required=True)
    parser.add_argument("--partitions", type=int)
    parser.add_argument("--blocksize", type=int, default=16 << 20)
    parser.add_argument("--profile", action="store_true", help="also report the seconds spent per kind of task")
    parser.add_argument("--expect", help="a file OUTPUT must equal (default: DATADIR/twins.tsv)")
    args = parser.parse_args()

    import dask
    from distributed import Client, LocalCluster
    import ktrandb.dask

    shutil.rmtree(args.spill, ignore_errors=True)
    os.makedirs(args.spill)
    dask.config.set({"temporary-directory": args.spill,
                     "distributed.worker.memory.target": 0.5,
                     "distributed.worker.memory.spill": 0.6,
                     "distributed.worker.memory.pause": 0.8,
                     "distributed.comm.timeouts.connect": "60s",
                     "distributed.comm.timeouts.tcp": "120s"})
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=args.threads, processes=True,
                           memory_limit=args.memory_limit, local_directory=args.spill,
                           host="127.0.0.1", dashboard_address="127.0.0.1:0",
                           worker_dashboard_address="127.0.0.1:0")
    client = Client(cluster)
    pids = {"client+scheduler": os.getpid()}
    for address, pid in client.run(os.getpid).items():
        pids["worker " + address.rsplit(":", 1)[-1]] = pid
    sampler = Sampler(pids, args.spill)
    sampler.start()
    import contextlib
    from distributed import get_task_stream
    stream = get_task_stream() if args.profile else contextlib.nullcontext()
    start = time.monotonic()
    with stream:
        summary = ktrandb.dask.pair(os.path.join(args.datadir, "a.csv"), os.path.join(args.datadir, "b.csv"),
                                os.path.join(args.datadir, "schema.json"), output=args.output,
                                    partitions=args.partitions, blocksize=args.blocksize)
    seconds = time.monotonic() - start
    sampler.stopped.set()
    sampler.join()
    twins = args.expect or os.path.join(args.datadir, "twins.tsv")
    report = {
        "summary": summary,
        "wall_seconds": round(seconds, 1),
        "workers": args.workers,
        "memory_limit": args.memory_limit,
        "blocksize": args.blocksize,
        "partitions": args.partitions,
        "peak_rss_bytes": sampler.peaks,
        "peak_rss_sum_bytes": sampler.peak_total,
        "peak_spill_bytes": sampler.peak_disk,
        "output_bytes": os.path.getsize(args.output),
        "equals_expected": filecmp.cmp(args.output, twins, shallow=False) if os.path.exists(twins) else None,
    }
    if args.profile:
        spent = {}
        for task in stream.data:
            kind = task["key"].strip("('").split("-")[0]
            for phase in task["startstops"]:
                spent.setdefault(kind + " " + phase["action"], 0.0)
                spent[kind + " " + phase["action"]] += phase["stop"] - phase["start"]
        report["task_seconds"] = {k: round(v, 1) for k, v in sorted(spent.items(), key=lambda kv: -kv[1])}
    print(json.dumps(report, indent=2))
    client.close()
    cluster.close()
    sys.stdout.flush()


if __name__ == "__main__":
    main()
