"""What the Python tests share: the ktran executable, CSV files written and
read the way ktran reads them, and a generated pair of data sets."""

import base64
import csv
import datetime
import io
import json
import os
import random
import subprocess
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(REPO, "examples")


def ktran(*args):
    """Runs ktran (the build's, from KTRAN_EXE) and returns its stdout."""
    exe = os.environ.get("KTRAN_EXE")
    if not exe:
        # A build without the command line (KTRANDB_BUILD_TOOLS=OFF) has no
        # ktran to compare with.
        raise unittest.SkipTest("no ktran in this build (KTRAN_EXE is not set)")
    done = subprocess.run([exe, *args], capture_output=True, text=True, check=True)
    return done.stdout


def parse_tsv_pairs(text):
    """ktran pair's output as [(b_id, a_id or None)]."""
    pairs = []
    for line in text.splitlines():
        b_id, a_id = line.split("\t")
        pairs.append((b_id, None if a_id == "-" else a_id))
    return pairs


def read_csv_rows(path):
    """Rows of a data file as dicts of str, with no key for an empty cell
    (which ktran reads as no value). Files with a quoted "" are not for this
    reader: the csv module cannot tell it from an empty cell."""
    with open(path, newline="", encoding="utf-8") as f:
        return [{k: v for k, v in row.items() if v != ""} for row in csv.DictReader(f)]


def cell(value):
    """A Python value in the CSV cell form ktran reads."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    if isinstance(value, datetime.timedelta):
        hours, rest = divmod(value.seconds, 3600)
        return "%d:%02d:%02d:%02d" % (value.days, hours, rest // 60, rest % 60)
    if isinstance(value, bytes):
        return base64.b64encode(value).decode("ascii")
    return str(value)


def write_csv(path, fields, rows, ids=True):
    """Writes dict rows (typed values) as a data file, with an _id column
    unless ids is false."""
    with open(path, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow((["_id"] if ids else []) + fields)
        for row in rows:
            writer.writerow(([row["_id"]] if ids else []) + [cell(row.get(name)) for name in fields])


def write_schema(path, schema):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(schema, f)


# Every type, a no_compare field and an always-excluded code (7).
PEOPLE_SCHEMA = {
    "application_type": 1,
    "exclusion": True,
    "fields": [
        {"id": "name", "type": "string", "code": 100},
        {"id": "email", "type": "string", "code": 102},
        {"id": "phone", "type": "string", "code": 101, "flags": ["no_compare"]},
        {"id": "born", "type": "date", "code": 103},
        {"id": "visits", "type": "integer", "code": 104},
        {"id": "balance", "type": "float", "code": 105},
        {"id": "vip", "type": "boolean", "code": 106},
        {"id": "slot", "type": "time", "code": 107},
        {"id": "tenure", "type": "timespan", "code": 108},
        {"id": "photo", "type": "binary", "code": 109},
        {"id": "modified", "type": "datetime", "code": 7},
    ],
}
PEOPLE_FIELDS = [field["id"] for field in PEOPLE_SCHEMA["fields"]]

_FIRST = ["Ana", "Pat", "Li", "Sam", "Noor", "Jean-Luc", "Zoë", "Kai", "Ravi", "Olga", "Tom", "Mia"]
_LAST = ["Souza", "O'Brien", "Wei", "Taylor", "Haddad", "Dubois", "Müller", "Tanaka", "Iyer", "Petrov"]


def _person(rng, n):
    name = "%s %s %d" % (rng.choice(_FIRST), rng.choice(_LAST), rng.randrange(1000))
    return {
        "name": name,
        "email": "p%d@example.com" % rng.randrange(n * 4),
        "phone": "+1 555 %04d" % rng.randrange(10000),
        "born": datetime.date(1940, 1, 1) + datetime.timedelta(days=rng.randrange(25000)),
        "visits": rng.randrange(-5, 500),
        "balance": round(rng.uniform(-1000, 1000), rng.choice([0, 2, 5])),
        "vip": rng.random() < 0.3,
        "slot": datetime.time(rng.randrange(24), rng.randrange(60), rng.randrange(60)),
        "tenure": datetime.timedelta(days=rng.randrange(3000), seconds=rng.randrange(86400)),
        "photo": bytes(rng.randrange(256) for _ in range(1 + rng.randrange(3))),
        "modified": datetime.datetime(2026, 1, 1) + datetime.timedelta(seconds=rng.randrange(30000000)),
    }


def _leave_some_empty(rng, row):
    # An empty field takes a record out of every pairing; a few do.
    if rng.random() < 0.02:
        row[rng.choice(PEOPLE_FIELDS)] = None
    return row


def _lenient_copy(rng, row):
    """The same person as another export writes it: other case and
    punctuation, another phone and modification time."""
    copy = dict(row)
    name = copy["name"] or ""
    copy["name"] = rng.choice([name.upper(), name.lower(), name.replace(" ", ", ", 1), " " + name + "."])
    copy["phone"] = "555-%04d" % rng.randrange(10000)
    if row["modified"] is not None:
        copy["modified"] = row["modified"] + datetime.timedelta(hours=1)
    return copy


def people(n, seed=13):
    """Two data sets of n rows each: B holds lenient copies of about 60% of
    A's people, some with a changed e-mail address or birth date (no twin),
    and new people; A holds a few exact duplicates, so that the first one
    in A's order must be the twin."""
    rng = random.Random(seed)
    a_rows = [_leave_some_empty(rng, _person(rng, n)) for _ in range(n)]
    for i in rng.sample(range(1, n), n // 100):
        a_rows[i] = dict(a_rows[i - 1])
    b_rows = []
    while len(b_rows) < n:
        roll = rng.random()
        if roll < 0.6:
            row = _lenient_copy(rng, rng.choice(a_rows))
        elif roll < 0.7:
            row = _lenient_copy(rng, rng.choice(a_rows))
            row["email"] = "other." + (row["email"] or "x@example.com")
        elif roll < 0.75:
            row = _lenient_copy(rng, rng.choice(a_rows))
            if row["born"] is not None:
                row["born"] += datetime.timedelta(days=1)
        else:
            row = _person(rng, n)
        b_rows.append(row)
    for i, row in enumerate(a_rows):
        row["_id"] = "a%d" % (i + 1)
    for i, row in enumerate(b_rows):
        row["_id"] = "b%d" % (i + 1)
    return a_rows, b_rows


def strings_of(rows):
    """The rows as a CSV reader gives them: every value in its cell form."""
    return [{k: cell(v) for k, v in row.items() if v is not None} for row in rows]
