#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_api_sequence: operation sequences laid out
as ApiSequenceFuzz.cpp decodes them, weighted so that every operation, both
databases, statuses, dates and faults come up. libFuzzer mutates from here;
the seeds only spare it from discovering the layout byte by byte.

    fuzz/api/make_seeds.py fuzz/corpus/fuzz_api_sequence
"""
import os
import random
import sys

OPS = ["add_id", "add", "copy", "delete", "delete_all", "first", "last", "next", "prev", "goto",
       "current", "set", "get", "status", "match", "begin", "end", "open", "close", "fault",
       "check", "dump", "set_id"]
WEIGHTS = {"add_id": 8, "add": 5, "copy": 3, "delete": 4, "delete_all": 1, "first": 3, "last": 2,
           "next": 5, "prev": 3, "goto": 3, "current": 2, "set": 14, "get": 3, "status": 6,
           "match": 5, "begin": 4, "end": 2, "open": 1, "close": 1, "fault": 4, "check": 1, "dump": 1,
           "set_id": 3}
SETTER_TYPES = [1, 2, 3, None, 8, 4, 9, None]   # int, double, bool, date, span, text, block, generic


def value(rng, field_type):
    if field_type == 1:
        return [rng.randrange(0xC0), rng.randrange(4)]
    if field_type == 2:
        return [rng.randrange(10)]
    if field_type == 3:
        return [rng.randrange(0x80), rng.randrange(2)]
    if field_type in (4, ):
        n = rng.randrange(7)
        return [n] + [rng.randrange(256) for _ in range(n)]
    if field_type in (5, 6, 7, 8):
        return [rng.randrange(16), rng.choice([1, 1, 1, 0])]
    if field_type == 9:
        n = rng.randrange(6)
        return [n] + [rng.randrange(256) for _ in range(n)]
    return []


FIELD_TYPES = [1, 2, 3, 4, 4, 5, 6, 7, 8, 9]


def op_bytes(rng, name, two_dbs):
    db = 0x80 if two_dbs and rng.random() < 0.35 else 0
    out = [OPS.index(name) | db]
    if name in ("add_id", "add", "goto"):
        out.append(rng.randrange(256))
    elif name == "set_id":
        out += [rng.randrange(256), rng.randrange(256)]
    elif name in ("copy", "match"):
        out.append(rng.randrange(256))
    elif name == "set":
        field = rng.randrange(10) if rng.random() < 0.95 else 10
        setter = rng.randrange(8)
        if rng.random() < 0.8 and field < 10:   # mostly the field's own setter
            setter = {1: 0, 2: 1, 3: 2, 4: 5, 5: 3, 6: 3, 7: 3, 8: 4, 9: 6}[FIELD_TYPES[field]]
        out += [rng.randrange(256), setter, field]
        ftype = SETTER_TYPES[setter]
        if setter == 3:
            ftype = FIELD_TYPES[field] if field < 10 and 5 <= FIELD_TYPES[field] <= 7 else rng.randrange(10)
            out.append(ftype)
        elif setter == 7:
            ftype = FIELD_TYPES[field] if field < 10 and rng.random() < 0.8 else rng.randrange(11)
            out.append(ftype)
        if setter == 3 and not 5 <= ftype <= 7:
            ftype = 5
        out += value(rng, ftype)
    elif name == "get":
        out += [rng.randrange(256), rng.randrange(8), rng.randrange(11)]
    elif name == "status":
        out += [rng.randrange(256), rng.choice([1, 2, 2, 3, 3, 4, 0, 5])]
    elif name in ("begin", "end"):
        out.append(rng.choice([0, 1, 5, 5, 13]))
    elif name == "fault":
        out += [rng.randrange(6), rng.randrange(24)]
    elif name == "dump":
        out += [rng.randrange(256), rng.randrange(4), rng.randrange(11), rng.randrange(2)]
    return out


def seed(rng, n_ops):
    header = rng.randrange(256) & 0x3F   # two databases, primed sort fields
    if rng.random() < 0.2:
        header |= 0x80
    if rng.random() < 0.1:
        header |= 0x40
    out = [header]
    names = list(WEIGHTS)
    weights = [WEIGHTS[n] for n in names]
    for _ in range(n_ops):
        out += op_bytes(rng, rng.choices(names, weights)[0], not header & 0x80)
    return bytes(out)


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    rng = random.Random(20261225)
    for i in range(24):
        with open(os.path.join(target, "seed-%02d" % i), "wb") as f:
            f.write(seed(rng, rng.choice([20, 60, 120, 200])))


if __name__ == "__main__":
    main()
