"""ktrandb.dask on a LocalCluster of worker processes: its output is `ktran
pair`'s, byte for byte, for any number of workers, parts and blocks, on
data with records claimed twice, traps of the lenient rule and parts that
hold records of one side only; it survives a worker killed mid-run; its
diff is ktrandb.diff's."""

import json
import logging
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import ktrandb

# Where Dask is missing, or the module runs under AddressSanitizer (every
# worker process would then carry the sanitizer's runtime), every test is
# skipped with the reason.
SKIP_REASON = None
if "libasan" in os.environ.get("LD_PRELOAD", ""):
    SKIP_REASON = "not under AddressSanitizer: every worker process would carry the sanitizer's runtime"
else:
    try:
        import dask
        import dask.bag
        import dask.dataframe
        import pandas
        from distributed import Client, LocalCluster

        import ktrandb.dask
    except ImportError as missing:   # depends on the machine
        SKIP_REASON = ("Dask is not installed for %s (%s): apt-get install python3-dask python3-distributed "
                       "python3-pandas" % (sys.executable, missing))

SCHEMA = {"application_type": 1, "exclusion": True, "fields": [
    {"id": "name", "type": "string", "code": 100},
    {"id": "city", "type": "string", "code": 101},
    {"id": "n", "type": "integer", "code": 102},
    {"id": "note", "type": "string", "code": 103, "flags": ["no_compare"]},
]}
NAMES = ["Ana Souza", "Li", "Jean-Luc", "O'Neil", "Mary Ann", "Zoe"]
CITIES = ["Porto", "São Paulo", "New York", "Köln"]


def retyped(rng, text):
    """The same text under the lenient rule, or a trap that only looks so."""
    roll = rng.random()
    if roll < 0.25:
        return text.upper()
    if roll < 0.45:
        return text.replace(" ", "").replace("-", "").replace("'", "")
    if roll < 0.55:
        return text + "."
    if roll < 0.62:
        return text + "x"           # a trap: one letter more
    if roll < 0.68:
        return text.replace("a", "á")   # a trap: the rule keeps accents
    return text


def cell(text):
    if any(ch in text for ch in ',"\n\r'):
        return '"' + text.replace('"', '""') + '"'
    return text


def random_side(rng, count, source=None, ids=True):
    """count records as CSV text: each of B (with source) a retyped copy of
    a record of A, or a new one; A holds duplicates, so that several of its
    records are equal and the first must win."""
    lines = [("_id," if ids else "") + "name,city,n,note"]
    records = []
    for i in range(count):
        if source and rng.random() < 0.7:
            name, city, n = rng.choice(source)
            name, city = retyped(rng, name), retyped(rng, city)
        elif records and rng.random() < 0.15:
            name, city, n = rng.choice(records)
        else:
            name, city, n = rng.choice(NAMES), rng.choice(CITIES), str(rng.randrange(6))
        if rng.random() < 0.05:
            city = ""                       # no value: matches nothing
        if rng.random() < 0.03:
            name = "line one\nline, \"two\""   # a quoted cell across lines
        records.append((name, city, n))
        note = rng.choice(["", "a note", "x,y"])
        lines.append(("%s%d," % ("id", i + 1) if ids else "") + ",".join(cell(v) for v in (name, city, n, note)))
    return "\n".join(lines) + "\n", records


def ktran_pair(*args):
    exe = os.environ.get("KTRAN_EXE")
    if not exe:
        raise unittest.SkipTest("no ktran in this build (KTRAN_EXE is not set)")
    done = subprocess.run([exe, "pair", *args], capture_output=True, check=True)
    return done.stdout, done.stderr.decode().strip().splitlines()[-1]


def start_cluster(workers, folder):
    """A cluster of worker processes on localhost, spilling into folder."""
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                           dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                           local_directory=folder, silence_logs=logging.CRITICAL)
    return cluster, Client(cluster)


class Fixture:
    """The data files of the tests, written once."""

    def __init__(self):
        self.folder = tempfile.mkdtemp()
        rng = random.Random(21)
        text_a, records_a = random_side(rng, 400)
        text_b, _ = random_side(rng, 400, records_a)
        text_c, _ = random_side(rng, 300, records_a, ids=False)
        self.a = self.write("a.csv", text_a)
        self.b = self.write("b.csv", text_b)
        self.numbered = self.write("numbered.csv", text_c)
        # A second file of A in pieces, for a glob: records named by row
        # number in each.
        self.write("pieces/p1.csv", random_side(rng, 50, ids=False)[0])
        self.write("pieces/p2.csv", random_side(rng, 50, records_a, ids=False)[0])
        self.schema = self.write("schema.json", json.dumps(SCHEMA))
        cards_a, cards_b = [], []
        for i in range(60):
            name = rng.choice(NAMES) + " " + rng.choice(CITIES)
            uid = "UID:u%d\r\n" % i if rng.random() < 0.7 else ""
            cards_a.append("BEGIN:VCARD\r\nVERSION:3.0\r\n%sFN:%s\r\nEND:VCARD\r\n" % (uid, name))
            roll = rng.random()
            if roll < 0.4:
                cards_b.append(cards_a[-1])                    # the same card: by identity
            elif roll < 0.7:
                cards_b.append("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:%s\r\nEND:VCARD\r\n" % name.upper())
            else:
                cards_b.append("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u%d\r\nFN:Other %d\r\nEND:VCARD\r\n"
                               % (rng.randrange(60), i))
        self.vcf_a = self.write("a.vcf", "".join(cards_a))
        self.vcf_b = self.write("b.vcf", "".join(cards_b))

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def output(self):
        return os.path.join(tempfile.mkdtemp(dir=self.folder), "out")


FIXTURE = None


def setUpModule():
    global FIXTURE
    if SKIP_REASON:
        raise unittest.SkipTest(SKIP_REASON)
    FIXTURE = Fixture()


def tearDownModule():
    if FIXTURE is not None:
        shutil.rmtree(FIXTURE.folder, ignore_errors=True)


class ClusterCase(unittest.TestCase):
    WORKERS = 2

    @classmethod
    def setUpClass(cls):
        cls.spill = tempfile.mkdtemp()
        cls.cluster, cls.client = start_cluster(cls.WORKERS, cls.spill)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        shutil.rmtree(cls.spill, ignore_errors=True)

    def assertSameAsKtran(self, a, b, ktran_args, **options):
        out = FIXTURE.output()
        summary = ktrandb.dask.pair(a, b, output=out, **options)
        expected, expected_summary = ktran_pair(*ktran_args)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertEqual("ktran: " + summary, expected_summary)


class SameAsKtran(ClusterCase):
    """1, 2 and 4 workers, parts from 1 to more than records, blocks of a
    few hundred bytes: the output and the counts are ktran's."""

    def test_formats_and_parts(self):
        # With many parts the fixture holds parts with records of one side
        # only, of either side.
        parts_a = set(ktrandb.partition_keys(FIXTURE.a, SCHEMA, partitions=257))
        parts_b = set(ktrandb.partition_keys(FIXTURE.b, SCHEMA, partitions=257))
        self.assertTrue(parts_a - parts_b and parts_b - parts_a)
        # ... and records of A that several records of B claim.
        self.assertNotIn("claimed twice: 0", ktran_pair("--schema", FIXTURE.schema, FIXTURE.a, FIXTURE.b)[1])
        cases = [
            (1, None, "tsv", [], {}),
            (3, 700, "tsv", ["--header"], {"header": True}),
            (16, 700, "csv", ["--unpaired-a"], {"unpaired_a": True}),
            (257, 1500, "json", ["--unpaired-a"], {"unpaired_a": True}),
        ]
        for parts, blocksize, fmt, flags, options in cases:
            with self.subTest(parts=parts, format=fmt, blocksize=blocksize):
                self.assertSameAsKtran(FIXTURE.a, FIXTURE.b,
                                       ["--schema", FIXTURE.schema, "--format", fmt, *flags, FIXTURE.a, FIXTURE.b],
                                       schema=FIXTURE.schema, format=fmt, partitions=parts, blocksize=blocksize,
                                       **options)

    def test_numbered_rows(self):
        # Rows named by their number, counted over the whole file across
        # blocks, on either side.
        for a, b in ((FIXTURE.numbered, FIXTURE.b), (FIXTURE.a, FIXTURE.numbered)):
            with self.subTest(a=os.path.basename(a)):
                self.assertSameAsKtran(a, b, ["--schema", FIXTURE.schema, "--unpaired-a", a, b],
                                       schema=SCHEMA, partitions=5, blocksize=500, unpaired_a=True)

    def test_identity_first(self):
        for flags, by in (([], "auto"), (["--by-content"], "content")):
            for parts in (1, 7):
                with self.subTest(by=by, parts=parts):
                    self.assertSameAsKtran(FIXTURE.vcf_a, FIXTURE.vcf_b,
                                           ["--format", "json", "--unpaired-a", *flags, FIXTURE.vcf_a, FIXTURE.vcf_b],
                                           format="json", unpaired_a=True, by=by, partitions=parts)
        self.assertSameAsKtran(FIXTURE.a, FIXTURE.b,
                               ["--schema", FIXTURE.schema, "--by-id", "--format", "json", FIXTURE.a, FIXTURE.b],
                               schema=SCHEMA, format="json", by="identity", partitions=4, blocksize=900)

    def test_frame_and_collections(self):
        _, rows_a = ktrandb.read(FIXTURE.a, SCHEMA)
        _, rows_b = ktrandb.read(FIXTURE.b, SCHEMA)
        expected = ktrandb.pair(rows_a, rows_b, SCHEMA)
        frame = ktrandb.dask.pair(FIXTURE.a, FIXTURE.b, SCHEMA, partitions=6, blocksize=800).compute()
        self.assertEqual(list(zip(frame["b"], frame["a"])), expected)
        self.assertTrue(frame.index.is_monotonic_increasing)
        # Dask collections of rows: a DataFrame without ids (named by their
        # number from 1) and a bag of dicts.
        frame_a = dask.dataframe.from_pandas(pandas.DataFrame(rows_a).drop(columns=["_id"]), npartitions=3)
        bag_b = dask.bag.from_sequence(rows_b, npartitions=4)
        got = ktrandb.dask.pair(frame_a, bag_b, SCHEMA, partitions=5).compute()
        self.assertEqual(list(zip(got["b"], got["a"])),
                         ktrandb.pair([{k: v for k, v in r.items() if k != "_id"} for r in rows_a], rows_b, SCHEMA))

    def test_glob(self):
        pieces = os.path.join(FIXTURE.folder, "pieces", "p*.csv")
        got = ktrandb.dask.pair(pieces, FIXTURE.b, SCHEMA, partitions=3, blocksize=300).compute()
        rows = []
        for name in ("p1.csv", "p2.csv"):
            rows += ktrandb.read(os.path.join(FIXTURE.folder, "pieces", name), SCHEMA)[1]
        for number, row in enumerate(rows, 1):
            row["_id"] = str(number)   # one side: numbered over both files
        self.assertEqual(list(zip(got["b"], got["a"])), ktrandb.pair(rows, ktrandb.read(FIXTURE.b, SCHEMA)[1], SCHEMA))

    def test_diff(self):
        _, rows_a = ktrandb.read(FIXTURE.a, SCHEMA)
        _, rows_b = ktrandb.read(FIXTURE.b, SCHEMA)
        expected = ktrandb.diff(rows_a, rows_b, SCHEMA)
        for parts in (1, 9):
            with self.subTest(parts=parts):
                self.assertEqual(ktrandb.dask.diff(FIXTURE.a, FIXTURE.b, SCHEMA, partitions=parts,
                                                   blocksize=600).compute(), expected)

    def test_refusals(self):
        cases = [
            ({"format": "xml"}, ValueError),
            ({"by": "uid"}, ValueError),
        ]
        for options, error in cases:
            with self.subTest(**options):
                with self.assertRaises(error):
                    ktrandb.dask.pair(FIXTURE.a, FIXTURE.b, SCHEMA, output=FIXTURE.output(), **options)
        with self.assertRaises(TypeError):
            ktrandb.dask.pair(FIXTURE.a, FIXTURE.b)   # CSV needs a schema
        with self.assertRaises(FileNotFoundError):
            ktrandb.dask.pair(os.path.join(FIXTURE.folder, "none-*.csv"), FIXTURE.b, SCHEMA)
        # A cell the schema does not take, in a block past the first: the
        # message names the file and the block.
        bad = FIXTURE.write("bad.csv", "name,city,n\n" + "Li,Porto,1\n" * 40 + "Li,Porto,one\n")
        with self.assertRaisesRegex(ValueError, "bad.csv \\(the block from byte [1-9][0-9]*"):
            ktrandb.dask.pair(bad, FIXTURE.b, SCHEMA, output=FIXTURE.output(), blocksize=100)


class OneWorker(SameAsKtran):
    WORKERS = 1

    # The cases of more workers are enough for these.
    test_frame_and_collections = test_glob = test_diff = test_refusals = None


class FourWorkers(SameAsKtran):
    WORKERS = 4

    test_frame_and_collections = test_glob = test_refusals = None


class KilledWorker(ClusterCase):
    """A worker process killed in the middle of a run: Dask computes its
    lost parts again on the others and the output is the same."""

    WORKERS = 3

    def test_killed_worker(self):
        args = ["--schema", FIXTURE.schema, "--format", "csv", "--unpaired-a", FIXTURE.a, FIXTURE.b]
        expected, expected_summary = ktran_pair(*args)
        pids = self.client.run(os.getpid)
        victim = sorted(pids.values())[0]
        scheduler = self.cluster.scheduler
        out = FIXTURE.output()
        answer = {}

        def run():
            answer["summary"] = ktrandb.dask.pair(FIXTURE.a, FIXTURE.b, SCHEMA, output=out, format="csv",
                                                  unpaired_a=True, partitions=40, blocksize=250)

        worker = threading.Thread(target=run)
        worker.start()
        killed_mid_run = False
        deadline = time.monotonic() + 30
        while worker.is_alive() and time.monotonic() < deadline:
            done = sum(1 for task in list(scheduler.tasks.values()) if task.state == "memory")
            if done >= 30:
                os.kill(victim, signal.SIGKILL)
                killed_mid_run = worker.is_alive()
                break
            time.sleep(0.005)
        worker.join(60)
        self.assertTrue(killed_mid_run, "the run ended before the worker was killed")
        self.assertNotIn(victim, self.client.run(os.getpid).values())
        with open(out, "rb") as f:
            self.assertEqual(f.read(), expected)
        self.assertEqual("ktran: " + answer["summary"], expected_summary)


if __name__ == "__main__":
    unittest.main()
