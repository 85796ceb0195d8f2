#!/usr/bin/env python3
"""Generates two exports of the same contacts for `ktran pair`.

    gen_contacts.py N OUTDIR [--seed S] [--twins] [--stream [--jobs J]]

writes OUTDIR/schema.json, OUTDIR/a.csv and OUTDIR/b.csv with N records
each; with --twins also OUTDIR/twins.tsv, for every record of B the record
of A that must be its twin, or "-" for none, in the form of `ktran pair`'s
output (so that an output can be checked with cmp). Six fields: first and last name, e-mail, phone (never compared),
company and a modification time (its code is never compared). About half of
B are twins of a record of A, written as people retype them: other letter
case, punctuation and spacing added or dropped, another phone format and
time. Of the rest, some are near misses (one compared field one letter
off), the others new people. A few companies are missing on both sides, so
those records pair with nothing.

Without --stream every record of A is held in memory, and the files depend
on N and the seed alone (the runs of run.py use them). --stream makes
files too large for that (10^8 records per side, some 11 GB each): A is
made in chunks of its own seeds, and each chunk of B takes its twins and
near misses from one chunk of A made again, so that nothing is held whole;
the chunks are made by J processes at once. The two modes give different
files for the same N and seed.
"""
import argparse
import csv
import io
import json
import multiprocessing
import os
import random

COMPARED = ["first", "last", "email", "company"]

SCHEMA = {
    "application_type": 1,
    "exclusion": True,
    "fields": [
        {"id": "first", "name": "First name", "type": "string", "code": 100},
        {"id": "last", "name": "Last name", "type": "string", "code": 101},
        {"id": "email", "name": "E-mail", "type": "string", "code": 102},
        {"id": "phone", "name": "Phone", "type": "string", "code": 103, "flags": ["no_compare"]},
        {"id": "company", "name": "Company", "type": "string", "code": 104},
        {"id": "modified", "name": "Modified", "type": "datetime", "code": 7},
    ],
}

FIRST = ["Ana", "Pat", "Li", "Sam", "Maria", "John", "Wei", "Olga", "Kofi", "Ines", "Jean-Luc", "Mary Ann",
         "Ahmed", "Yuki", "Lars", "Chloe", "Raj", "Zoe", "Tomas", "Aisha", "Ivan", "Nora", "Diego", "Lea"]
SYLLABLES = ["ba", "ko", "ri", "san", "del", "mor", "ta", "vin", "lu", "gar", "chen", "ost", "par", "wil",
             "son", "berg", "ne", "da", "ho", "ley", "mac", "fitz", "er", "and"]
JOINS = ["", "", "", "", "'", "-", " "]
COMPANIES = ["Acme Ltd", "Globex Corp.", "Initech", "Umbrella plc", "Hooli", "Vandelay Ind.", "Stark & Co",
             "Wayne Ent.", "Soylent", "Tyrell", "Cyberdyne", "Wonka", "Oceanic", "Aperture", "Black Mesa"]
DOMAINS = ["example.com", "mail.example.org", "corp.example.net", "example.co.uk"]
PUNCT = [".", "-", " ", "'", ","]


def last_name(rng):
    parts = [rng.choice(SYLLABLES) for _ in range(rng.randint(2, 3))]
    text = parts[0].capitalize()
    for part in parts[1:]:
        join = rng.choice(JOINS)
        text += join + (part.capitalize() if join else part)
    return text


def person(rng, n):
    first = rng.choice(FIRST)
    last = last_name(rng)
    local = (first + "." + last).lower().replace(" ", "").replace("'", "")
    return {
        "first": first,
        "last": last,
        "email": "%s%d@%s" % (local, n, rng.choice(DOMAINS)),
        "phone": "+1 555 %03d %04d" % (rng.randrange(1000), rng.randrange(10000)),
        "company": "" if rng.random() < 0.03 else rng.choice(COMPANIES),
        "modified": "2026-%02d-%02d %02d:%02d:00" % (rng.randint(1, 12), rng.randint(1, 28),
                                                     rng.randrange(24), rng.randrange(60)),
    }


def retyped(rng, text):
    """The same text as the lenient comparison sees it, written otherwise."""
    if not text:
        return text
    kind = rng.randrange(5)
    if kind == 0:
        return text.upper()
    if kind == 1:
        return text.lower()
    if kind == 2:
        return "".join(ch for ch in text if ch not in ".-' ,")
    if kind == 3:
        at = rng.randrange(1, len(text) + 1)
        return text[:at] + rng.choice(PUNCT) + text[at:]
    return text


def twin(rng, source):
    record = {field: retyped(rng, source[field]) for field in COMPARED}
    digits = "".join(ch for ch in source["phone"] if ch.isdigit())
    record["phone"] = rng.choice(["(%s) %s-%s" % (digits[1:4], digits[4:7], digits[7:]), digits])
    record["modified"] = source["modified"] if rng.random() < 0.5 else "2026-12-20 18:45:00"
    return record


def near_miss(rng, source):
    record = twin(rng, source)
    field = rng.choice(COMPARED)
    text = record[field] or "x"
    at = rng.randrange(len(text))
    record[field] = text[:at] + ("q" if text[at].lower() != "q" else "z") + text[at + 1:]
    return record


FIELDS = [field["id"] for field in SCHEMA["fields"]]


def pack(record):
    """A record as one string: ten million of them fit in memory."""
    return "\x1f".join(record[field] for field in FIELDS)


def unpack(text):
    return dict(zip(FIELDS, text.split("\x1f")))


def write_csv(path, prefix, records):
    with open(path, "w", newline="", encoding="utf-8") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["_id"] + FIELDS)
        for n, record in enumerate(records, 1):
            writer.writerow(["%s%d" % (prefix, n)] + [record[field] for field in FIELDS])


def twin_of(source_index, source):
    """The line of twins.tsv for a record of B made from A's record
    source_index (None: none) as its twin: a record with no company
    matches nothing."""
    if source_index is None or not source["company"]:
        return "-"
    return "a%d" % (source_index + 1)


def generate(count, outdir, seed, twins):
    rng = random.Random(seed)
    people = [pack(person(rng, n)) for n in range(count)]
    planted = []

    def others():
        # B is written as it is made; A's records stay packed.
        for n in range(count):
            roll = rng.random()
            if roll < 0.5:
                index = rng.randrange(len(people))
                source = unpack(people[index])
                planted.append(twin_of(index, source))
                yield twin(rng, source)
            elif roll < 0.7:
                planted.append("-")
                yield near_miss(rng, unpack(people[rng.randrange(len(people))]))
            else:
                planted.append("-")
                yield person(rng, count + n)

    os.makedirs(outdir, exist_ok=True)
    write_schema(outdir)
    write_csv(os.path.join(outdir, "a.csv"), "a", (unpack(text) for text in people))
    write_csv(os.path.join(outdir, "b.csv"), "b", others())
    if twins:
        with open(os.path.join(outdir, "twins.tsv"), "w", encoding="utf-8") as out:
            for n, line in enumerate(planted, 1):
                out.write("b%d\t%s\n" % (n, line))


def write_schema(outdir):
    with open(os.path.join(outdir, "schema.json"), "w", encoding="utf-8") as out:
        json.dump(SCHEMA, out, indent=2)


CHUNK = 100000


def _chunk_people(seed, chunk, count):
    """The records of A's chunk, each with its number."""
    rng = random.Random("%d/a/%d" % (seed, chunk))
    first = chunk * CHUNK
    return [(n, person(rng, n)) for n in range(first, min(first + CHUNK, count))]


def _csv_text(prefix, numbered):
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    for n, record in numbered:
        writer.writerow(["%s%d" % (prefix, n + 1)] + [record[field] for field in FIELDS])
    return text.getvalue()


def _a_chunk(job):
    seed, chunk, count = job
    return _csv_text("a", _chunk_people(seed, chunk, count))


def _b_chunk(job):
    """A chunk of B, and its lines of twins.tsv."""
    seed, chunk, count = job
    rng = random.Random("%d/b/%d" % (seed, chunk))
    chunks = (count + CHUNK - 1) // CHUNK
    sources = _chunk_people(seed, rng.randrange(chunks), count)
    records, planted = [], []
    first = chunk * CHUNK
    for n in range(first, min(first + CHUNK, count)):
        roll = rng.random()
        if roll < 0.5:
            index, source = rng.choice(sources)
            planted.append("b%d\t%s\n" % (n + 1, twin_of(index, source)))
            records.append((n, twin(rng, source)))
        elif roll < 0.7:
            planted.append("b%d\t-\n" % (n + 1))
            records.append((n, near_miss(rng, rng.choice(sources)[1])))
        else:
            planted.append("b%d\t-\n" % (n + 1))
            records.append((n, person(rng, count + n)))
    return _csv_text("b", records), "".join(planted)


def generate_streamed(count, outdir, seed, twins, jobs):
    os.makedirs(outdir, exist_ok=True)
    write_schema(outdir)
    chunks = [(seed, chunk, count) for chunk in range((count + CHUNK - 1) // CHUNK)]
    header = ",".join(["_id"] + FIELDS) + "\n"
    with multiprocessing.Pool(jobs) as pool:
        with open(os.path.join(outdir, "a.csv"), "w", encoding="utf-8", newline="") as out:
            out.write(header)
            for text in pool.imap(_a_chunk, chunks, chunksize=1):
                out.write(text)
        twins_out = open(os.path.join(outdir, "twins.tsv"), "w", encoding="utf-8") if twins else None
        with open(os.path.join(outdir, "b.csv"), "w", encoding="utf-8", newline="") as out:
            out.write(header)
            for text, planted in pool.imap(_b_chunk, chunks, chunksize=1):
                out.write(text)
                if twins_out:
                    twins_out.write(planted)
        if twins_out:
            twins_out.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("count", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--seed", type=int, default=9)
    parser.add_argument("--twins", action="store_true", help="also write twins.tsv, the twin each record of B must get")
    parser.add_argument("--stream", action="store_true", help="hold nothing whole, for sizes past memory")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="processes of --stream")
    args = parser.parse_args()
    if args.stream:
        generate_streamed(args.count, args.outdir, args.seed, args.twins, args.jobs)
    else:
        generate(args.count, args.outdir, args.seed, args.twins)


if __name__ == "__main__":
    main()
