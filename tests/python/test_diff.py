"""ktrandb.diff against ktran diff --format json: the same objects for the
same data, from rows of Python objects and from rows of cell text."""

import csv
import json
import os
import tempfile
import unittest

import ktrandb
from ktran_support import (EXAMPLES, PEOPLE_FIELDS, PEOPLE_SCHEMA, REPO, ktran, people, read_csv_rows,
                           strings_of, write_csv, write_schema)

ROWS = 3000
NAME = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]
EXPLAIN = os.path.join(REPO, "tests", "cli", "fixtures", "explain")


def ktran_diff(schema, a_path, b_path, *options):
    out = ktran("diff", "--format", "json", *options, "--schema", schema, a_path, b_path)
    return [json.loads(line) for line in out.splitlines()]


def read_quoted_csv_rows(path):
    """Rows of a data file as dicts of str, where (unlike read_csv_rows) a
    quoted "" is kept as an empty text and only a bare empty cell dropped."""
    with open(path, newline="", encoding="utf-8") as f:
        lines = f.read().splitlines()
    header = next(csv.reader(lines[:1]))
    rows = []
    for line in lines[1:]:
        raw = line.split(",")   # the fixture quotes no commas
        cells = next(csv.reader([line]))
        rows.append({k: v for k, v, r in zip(header, cells, raw) if v != "" or r == '""'})
    return rows


class DiffLikeKtranTest(unittest.TestCase):
    def test_examples_diff_as_ktran_diffs_them(self):
        for name in ("contacts", "calendar"):
            paths = [os.path.join(EXAMPLES, "sync", name + suffix) for suffix in (".json", "-a.csv", "-b.csv")]
            a_rows, b_rows = read_csv_rows(paths[1]), read_csv_rows(paths[2])
            for explain in (False, True):
                with self.subTest(name=name, explain=explain):
                    expected = ktran_diff(*paths, *(["--explain"] if explain else []))
                    self.assertEqual(ktrandb.diff(a_rows, b_rows, paths[0], explain), expected)
                    kinds = {entry["kind"] for entry in expected}
                    self.assertEqual(kinds, {"same", "changed", "new", "gone", "claimed twice"})

    def test_explanations_give_each_reason_as_ktran_does(self):
        paths = [os.path.join(EXPLAIN, name) for name in ("schema.json", "a.csv", "b.csv")]
        a_rows, b_rows = read_quoted_csv_rows(paths[1]), read_quoted_csv_rows(paths[2])
        expected = ktran_diff(*paths, "--explain")
        got = ktrandb.diff(a_rows, b_rows, paths[0], explain=True)
        self.assertEqual(got, expected)
        reasons = {field["why"] for entry in got if entry.get("closest") for field in entry["closest"]["fields"]}
        self.assertIn("code 711: two empty texts never match", reasons)
        self.assertIn("the same day at another time", reasons)

    def test_generated_rows_diff_as_ktran_diffs_the_files(self):
        # An empty str is an empty text, and a data file writes it as an
        # empty cell, which is no value: such rows leave it out.
        a_rows, b_rows = ([{k: v for k, v in row.items() if v != ""} for row in rows] for rows in people(ROWS))
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("schema.json", "a.csv", "b.csv")]
            write_schema(paths[0], PEOPLE_SCHEMA)
            write_csv(paths[1], PEOPLE_FIELDS, a_rows)
            write_csv(paths[2], PEOPLE_FIELDS, b_rows)
            expected = ktran_diff(*paths, "--explain")
        for label, a, b in (("objects", a_rows, b_rows), ("cell text", strings_of(a_rows), strings_of(b_rows))):
            with self.subTest(label):
                self.assertEqual(ktrandb.diff(a, b, PEOPLE_SCHEMA, explain=True), expected)

    def test_rows_without_ids_are_named_by_number(self):
        a_rows = [("Ana", 1), ("Ana", 1), ("Li", 2)]
        b_rows = [("ANA", 1), ("Sam", 3), ("ana.", 1)]
        self.assertEqual(ktrandb.diff(a_rows, b_rows, NAME), [
            {"kind": "changed", "b": 1, "a": 1, "fields": [{"field": "name", "a": "Ana", "b": "ANA"}]},
            {"kind": "new", "b": 2},
            {"kind": "changed", "b": 3, "a": 1, "fields": [{"field": "name", "a": "Ana", "b": "ana."}]},
            {"kind": "gone", "a": 2},
            {"kind": "gone", "a": 3},
            {"kind": "claimed twice", "a": 1, "b": [1, 3]},
        ])

    def test_values_come_back_as_the_text_ktran_shows(self):
        schema = [{"id": "name", "type": "string", "code": 100},
                  {"id": "x", "type": "float", "code": 101, "flags": ["no_compare"]},
                  {"id": "photo", "type": "binary", "code": 102, "flags": ["no_compare"]}]
        got = ktrandb.diff([{"name": "Ana", "x": "1.50", "photo": b"\x00\xff"}],
                           [{"name": "Ana", "x": 2.0, "photo": None}], schema)
        self.assertEqual(got[0]["fields"], [{"field": "x", "a": "1.50", "b": "2.0"},
                                            {"field": "photo", "a": "AP8=", "b": None}])
        # Equal as parsed values is the same, whatever the spelling.
        self.assertEqual(ktrandb.diff([("Ana", "1.50", None)], [("Ana", 1.5, None)], schema),
                         [{"kind": "same", "b": 1, "a": 1}])

    def test_bad_rows_raise_as_for_pair(self):
        cases = [
            ([("Ana", 1)], [("Li", 2.5)], TypeError, "b_rows, row 1: field 'n'"),
            ([("Ana", "one")], [], ValueError, "a_rows, row 1: field 'n'"),
            (["Ana"], [], TypeError, "a row is a dict"),
            ([{"nam": "Ana"}], [], ktrandb.NotFoundError, "no field 'nam'"),
        ]
        for a_rows, b_rows, error, words in cases:
            with self.subTest(words=words):
                with self.assertRaisesRegex(error, words):
                    ktrandb.diff(a_rows, b_rows, NAME)


if __name__ == "__main__":
    unittest.main()
