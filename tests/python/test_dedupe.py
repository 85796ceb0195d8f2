"""ktrandb.dedupe against ktran dedupe and against pairing the rows with
themselves: the same leaders for the same data, from rows and from files."""

import os
import tempfile
import unittest

import ktrandb
from ktran_support import PEOPLE_FIELDS, PEOPLE_SCHEMA, REPO, ktran, people, strings_of, write_csv, write_schema

# People with duplicates of every kind: A's exact copies, and B's lenient
# copies of A's people after them; KTRANDB_DEDUPE_ROWS makes a quicker run.
ROWS = int(os.environ.get("KTRANDB_DEDUPE_ROWS", "20000"))
NAME = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]
SAMPLES = os.path.join(REPO, "tests", "cli", "fixtures", "dedupe")


def parse_tsv_leaders(text, ids):
    """ktran dedupe's output, as [(id, leader or None)] for every id."""
    leaders = dict(line.split("\t") for line in text.splitlines())
    return [(record_id, leaders.get(record_id)) for record_id in ids]


def leaders_by_pairing(rows, schema):
    """Each row's first twin among the same rows, when it comes before it,
    followed to the first row of its chain."""
    places = {record_id: place for place, record_id in enumerate(ids_of(rows))}
    leaders = []
    for place, (_, twin) in enumerate(ktrandb.pair(rows, rows, schema)):
        twin_place = None if twin is None else places[twin]
        if twin_place is None or twin_place >= place:
            leaders.append(None)
        else:
            leaders.append(leaders[twin_place] if leaders[twin_place] is not None else twin)
    return leaders


def ids_of(rows):
    return [row["_id"] for row in rows]


class DedupeLikeKtranTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        a_rows, b_rows = people(ROWS // 2)
        # The CSV file writes an empty text as an empty cell, which is no
        # value; the rows must say the same.
        cls.rows = [{k: (None if v == "" else v) for k, v in row.items()} for row in a_rows + b_rows]
        with tempfile.TemporaryDirectory() as folder:
            schema_path, data_path = os.path.join(folder, "schema.json"), os.path.join(folder, "people.csv")
            write_schema(schema_path, PEOPLE_SCHEMA)
            write_csv(data_path, PEOPLE_FIELDS, cls.rows)
            cls.expected = parse_tsv_leaders(ktran("dedupe", "--schema", schema_path, data_path), ids_of(cls.rows))
            cls.from_file = ktrandb.dedupe(data_path, schema_path)

    def test_the_data_has_duplicates_and_strangers(self):
        duplicates = sum(1 for _, leader in self.expected if leader is not None)
        self.assertGreater(duplicates, ROWS // 5)
        self.assertLess(duplicates, ROWS * 2 // 3)

    def test_python_objects_dedupe_as_ktran_dedupes_the_file(self):
        self.assertEqual(ktrandb.dedupe(self.rows, PEOPLE_SCHEMA), self.expected)

    def test_cell_text_and_the_file_dedupe_alike(self):
        self.assertEqual(ktrandb.dedupe(strings_of(self.rows), PEOPLE_SCHEMA), self.expected)
        self.assertEqual(self.from_file, self.expected)

    def test_each_leader_is_the_first_of_a_chain_of_earlier_twins(self):
        count = min(len(self.rows), 3000)
        rows = self.rows[:count]
        got = [leader for _, leader in ktrandb.dedupe(rows, PEOPLE_SCHEMA)]
        self.assertEqual(got, leaders_by_pairing(rows, PEOPLE_SCHEMA))


class DedupeSamplesTest(unittest.TestCase):
    def test_address_books_and_calendars_dedupe_as_ktran_dedupes_them(self):
        cases = [("phone-v30.vcf", []), ("server-v40.vcf", []), ("caldav.ics", []),
                 ("server-v40.vcf", ["--by-content"])]
        for name, options in cases:
            with self.subTest(name=name, options=options):
                path = os.path.join(SAMPLES, name)
                by_identity = None if not options else False
                got = ktrandb.dedupe(path, by_identity=by_identity)
                self.assertEqual(got, parse_tsv_leaders(ktran("dedupe", *options, path), [i for i, _ in got]))

    def test_identity_first_is_the_default_for_address_books_only(self):
        server = os.path.join(SAMPLES, "server-v40.vcf")
        by_uid = [leader for _, leader in ktrandb.dedupe(server)]
        self.assertEqual(by_uid, [leader for _, leader in ktrandb.dedupe(server, by_identity=True)])
        self.assertNotEqual(by_uid, [leader for _, leader in ktrandb.dedupe(server, by_identity=False)])


class DedupeRowsTest(unittest.TestCase):
    def test_rows_without_id_are_numbered_from_1(self):
        rows = [("Ana", 1), {"name": "Li", "n": 2}, {"_id": "x", "name": "ANA", "n": 1}, ("a.n.a", 1), ("li", 3)]
        self.assertEqual(ktrandb.dedupe(rows, NAME), [(1, None), (2, None), ("x", 1), (4, 1), (5, None)])

    def test_a_row_without_a_compared_value_leads_alone(self):
        rows = [{"name": "Ana"}, {"name": "Ana"}, {"name": "Ana", "n": 1}]
        self.assertEqual(ktrandb.dedupe(rows, NAME), [(1, None), (2, None), (3, None)])

    def test_empty_rows(self):
        self.assertEqual(ktrandb.dedupe([], NAME), [])

    def test_mistakes(self):
        csv_path = os.path.join(SAMPLES, "mail-contacts.csv")
        cases = [
            (lambda: ktrandb.dedupe([("Ana", 1)], NAME, by_identity="yes"), TypeError, "by_identity takes a bool"),
            (lambda: ktrandb.dedupe(csv_path), TypeError, "is read as CSV, which needs a schema"),
            (lambda: ktrandb.dedupe(42, NAME), TypeError, "rows takes rows"),
            (lambda: ktrandb.dedupe([{"_id": "a"}, {"_id": "a"}], NAME), ktrandb.KtranError, "rows, row 2"),
            (lambda: ktrandb.dedupe(os.path.join(SAMPLES, "none.vcf")), FileNotFoundError, "none.vcf"),
        ]
        for call, error, words in cases:
            with self.subTest(words=words):
                with self.assertRaisesRegex(error, words):
                    call()


if __name__ == "__main__":
    unittest.main()
