#!/usr/bin/env python3
"""Compares vCard readers on address books in the shapes programs write.

Each reader is a ktran binary (any build: the one before the reader of our
own read 2.1/3.0 through libical's vCard parser and 4.0 through belcard) or,
with --evcard, the desktop contacts library (libebook-contacts) through
evcard_reader.c beside this script. For every file of the corpus it tells
whether the reader gives the values the file holds (yes/no and why), then
how the shapes that used to run without bound end, and the time and peak
memory on large files. Every run is bounded (CPU seconds, address space).

  bench/recordfiles/vcard_readers.py --ktran now=build/vcard/tools/ktran/ktran \\
      --ktran before=/path/to/older/ktran --evcard

The corpus: tests/cli/fixtures/vcard/*.vcf (values in the .json beside
each), tests/cli/fixtures/exports/*.vcf (values in the .dump), and files
made here (many properties in one card, the hostile shapes, the large files).
Not part of the test suite.
"""
import argparse
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "tests", "cli", "fixtures")
FIELDS = ["id", "fn", "n", "email", "tel", "org", "bday", "rev"]
SHAPE_FIELDS = ["fn", "n", "email", "tel", "org"]   # what every reader can give


def limits(cpu_seconds, memory_bytes):
    def apply():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds))
        resource.setrlimit(resource.RLIMIT_AS, (memory_bytes, memory_bytes))
    return apply


def run(argv, cpu_seconds=10, memory_bytes=2 << 30):
    """Runs argv bounded; gives (status or signal name, stdout, stderr,
    seconds, peak RSS in MB)."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                preexec_fn=limits(cpu_seconds, memory_bytes))
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = 0
        seconds = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    if os.WIFSIGNALED(status):
        code = {24: "killed: CPU limit", 9: "killed", 6: "aborted", 11: "crashed"}.get(os.WTERMSIG(status),
                                                                                        "signal %d" % os.WTERMSIG(status))
    else:
        code = os.WEXITSTATUS(status)
    return code, stdout, stderr, seconds, usage.ru_maxrss / 1024.0


class KtranReader:
    def __init__(self, name, path):
        self.name, self.path = name, path

    def read(self, path, **bounds):
        code, out, err, seconds, mb = run([self.path, "dump", "--format", "json", path], **bounds)
        records = []
        if code == 0:
            for line in out.decode("utf-8", "replace").splitlines():
                item = json.loads(line)
                values = {k: ("" if v is None else v) for k, v in item["values"].items()}
                values["id"] = item["id"]
                records.append(values)
        return code, records, err.decode("utf-8", "replace").strip(), seconds, mb


class EvcardReader:
    name = "evcard"

    def __init__(self, work):
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "evcard_reader.c")
        self.path = os.path.join(work, "evcard_reader")
        subprocess.run(["cc", "-O2", "-o", self.path, source, "-ldl"], check=True)

    def read(self, path, **bounds):
        code, out, err, seconds, mb = run([self.path, path], **bounds)
        records = []
        if code == 0:
            for line in out.decode("utf-8", "replace").splitlines():
                if line == "!":
                    records.append(None)
                    continue
                parts = (line.split("\t") + [""] * 5)[:5]
                record = dict(zip(SHAPE_FIELDS, [p.strip() for p in parts]))
                # What ktran adds to what a card holds: the full name from
                # the name's parts, a number without its tel: URI scheme.
                names = record["n"].split(";")
                if not record["fn"]:
                    record["fn"] = " ".join(names[i].strip() for i in (3, 1, 2, 0, 4)
                                            if i < len(names) and names[i].strip())
                if record["tel"].startswith("tel:"):
                    record["tel"] = record["tel"][4:]
                records.append(record)
        return code, records, err.decode("utf-8", "replace").strip(), seconds, mb


def expected_of(vcf):
    base = vcf[:-4]
    if os.path.exists(base + ".json"):
        records = []
        for line in open(base + ".json", encoding="utf-8"):
            item = json.loads(line)
            values = {k: ("" if v is None else v) for k, v in item["values"].items()}
            values["id"] = item["id"]
            records.append(values)
        return records
    records = []
    for line in open(base + ".dump", encoding="utf-8"):
        found = re.match(r"\s*\*+ Record Data :\s+Record Id - (.*) \*+$", line)
        if found:
            records.append({"id": found.group(1)})
        found = re.match(r"Field Id : (\w+) , .* Field Data : (.*)$", line)
        if found and records:
            records[-1][found.group(1)] = found.group(2)
    return records


def verdict(reader, result, expected):
    code, records, err, _, _ = result
    if code != 0:
        return "no (%s)" % (err.splitlines()[0] if err else code)
    fields = FIELDS if isinstance(reader, KtranReader) else SHAPE_FIELDS
    if len(records) != len(expected):
        return "no (%d of %d cards)" % (len(records), len(expected))
    for number, (got, want) in enumerate(zip(records, expected), 1):
        if got is None:
            return "no (card %d not parsed)" % number
        for field in fields:
            if got.get(field, "") != want.get(field, ""):
                return "no (card %d %s: %r, not %r)" % (number, field, got.get(field, ""), want.get(field, ""))
    return "yes" + (" (warned: %s)" % err.splitlines()[0] if err else "")


def many_properties(version, count):
    lines = ["BEGIN:VCARD", "VERSION:" + version, "FN:Many Props", "N:Props;Many;;;"]
    lines += ["item%d.X-ABLabel;TYPE=x:label %d" % (i, i) for i in range(count)]
    lines += ["EMAIL:many@example.org", "END:VCARD", ""]
    return "\r\n".join(lines)


HOSTILE = [
    # name, card text, what a reader should end with
    ("QP alias", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;QP:a=zz\r\nEND:VCARD\r\n"),
    ("QP parameters go on without a blank", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;QUOTED-PRINTABLE\r\n:=I\r\nEND:VCARD\r\n"),
    ("empty QP value, no line break at the end", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;QUOTED-PRINTABLE:\r\nEND:VCARD"),
    ("base64 parameters go on without a blank", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nPHOTO;BASE64\r\n:QUJD\r\nEND:VCARD\r\n"),
    ("BASE64 and QUOTED-PRINTABLE at once", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;BASE64;QUOTED-PRINTABLE:2\r\nEND:VCARD\r\n"),
]


def big_file(count):
    """count cards in the shapes every reader reads: 2.1 with
    quoted-printable and a photo ended by its empty line, 3.0 and 4.0."""
    photo = "\r\n ".join(["/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoH"] * 12)
    cards = []
    for i in range(count):
        kind = i % 3
        if kind == 0:
            cards.append("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller%d;J=C3=BCrgen;;;\r\n"
                         "TEL;CELL;PREF:+49 170 %07d\r\nEMAIL;INTERNET:j%d@example.de\r\n"
                         "PHOTO;ENCODING=BASE64;JPEG:\r\n %s\r\n\r\nEND:VCARD\r\n" % (i, i, i, photo))
        elif kind == 1:
            cards.append("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u%d\r\nFN:Ana Souza %d\r\nN:Souza;Ana;;;\r\n"
                         "EMAIL;type=INTERNET;type=WORK:ana%d@acme.example\r\nORG:Acme\\, Ltd.;Sales\r\n"
                         "NOTE:Likes tea\\, not coffee\\nand folded over t\r\n wo lines\r\nEND:VCARD\r\n" % (i, i, i))
        else:
            cards.append("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:%d\r\nFN:Pat O'Brien %d\r\nN:O'Brien;Pat;;;\r\n"
                         "EMAIL;TYPE=work:pat%d@example.org\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-%04d\r\n"
                         "BDAY;VALUE=DATE:19850720\r\nEND:VCARD\r\n" % (i, i, i, i % 10000))
    return "".join(cards)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ktran", action="append", default=[], metavar="NAME=PATH", help="a ktran binary to compare")
    parser.add_argument("--evcard", action="store_true", help="also the desktop contacts library (libebook-contacts)")
    parser.add_argument("--cards", type=int, default=30000, help="cards in the large file")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="vcard-readers-")
    readers = [KtranReader(*named.split("=", 1)) for named in args.ktran]
    if args.evcard:
        readers.append(EvcardReader(work))
    if not readers:
        parser.error("name at least one reader")
    try:
        files = []
        for folder in ("vcard", "exports"):
            for name in sorted(os.listdir(os.path.join(FIXTURES, folder))):
                if name.endswith(".vcf"):
                    path = os.path.join(FIXTURES, folder, name)
                    files.append((folder + "/" + name, path, expected_of(path)))
        for version in ("2.1", "3.0", "4.0"):
            path = os.path.join(work, "many-%s.vcf" % version)
            open(path, "w").write(many_properties(version, 600))
            files.append(("600 properties in one %s card" % version, path,
                          [{"id": "1", "fn": "Many Props", "n": "Props;Many", "email": "many@example.org"}]))

        print("## Read correctly (values as the file holds them)\n")
        print("| file | " + " | ".join(r.name for r in readers) + " |")
        print("|---|" + "---|" * len(readers))
        for label, path, expected in files:
            row = [verdict(r, r.read(path, cpu_seconds=10, memory_bytes=1 << 30), expected) for r in readers]
            print("| %s | %s |" % (label, " | ".join(row)))

        print("\n## Shapes that ran without bound (10 s CPU, 1 GB address space)\n")
        print("| shape | " + " | ".join(r.name for r in readers) + " |")
        print("|---|" + "---|" * len(readers))
        for label, text in HOSTILE:
            path = os.path.join(work, "hostile.vcf")
            open(path, "w").write(text)
            row = []
            for reader in readers:
                code, records, err, seconds, mb = reader.read(path, cpu_seconds=10, memory_bytes=1 << 30)
                what = ("%d card(s)" % len(records)) if code == 0 else (err.splitlines()[0][:70] if err else str(code))
                row.append("%s; %.2f s, %.0f MB" % (what, seconds, mb))
            print("| %s | %s |" % (label, " | ".join(row)))

        print("\n## Time and peak memory\n")
        print("| file | " + " | ".join(r.name for r in readers) + " |")
        print("|---|" + "---|" * len(readers))
        sizes = []
        for count in (3000, 30000):
            for version in ("3.0", "4.0"):
                path = os.path.join(work, "one-card-%s-%d.vcf" % (version, count))
                open(path, "w").write(many_properties(version, count))
                sizes.append(("one %s card, %d properties" % (version, count), path))
        path = os.path.join(work, "big.vcf")
        open(path, "w").write(big_file(args.cards))
        sizes.append(("%d cards (%.0f MB), 2.1/3.0/4.0 with photos" % (args.cards, os.path.getsize(path) / 1e6), path))
        for label, path in sizes:
            row = []
            for reader in readers:
                code, records, err, seconds, mb = reader.read(path, cpu_seconds=60, memory_bytes=4 << 30)
                what = ("%d card(s)" % len(records)) if code == 0 else (err.splitlines()[0][:50] if err else str(code))
                row.append("%.2f s, %.0f MB (%s)" % (seconds, mb, what))
            print("| %s | %s |" % (label, " | ".join(row)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
