"""Matching from Python: the database's lenient rules, the code sets that
leave fields out, and records of a database sharing the schema."""

import datetime
import os
import unittest

import ktrandb
from ktran_support import EXAMPLES, ktran, parse_tsv_pairs, read_csv_rows

MEETINGS = [
    {"id": "subject", "type": "string", "code": 711},
    {"id": "location", "type": "string", "code": 712},
    {"id": "start", "type": "datetime", "code": 5},
]
CONTACTS = [
    {"id": "name", "type": "string", "code": 100},
    {"id": "phone", "type": "string", "code": 101, "flags": ["no_compare"]},
    {"id": "photo", "type": "binary", "code": 102},
    {"id": "modified", "type": "datetime", "code": 7},
]


class MatchTest(unittest.TestCase):
    def test_only_the_included_subject_counts_for_application_type_20(self):
        a = ktrandb.Database(MEETINGS, application_type=20)
        a.add({"subject": "Budget review Q2", "location": "Room 4"}, id="r1")
        a.add({"subject": "budget-review q3", "location": "Room 7"}, id="r2")
        b = ktrandb.Database.sharing(a)
        given = b.add({"subject": "Budget review (Q3)", "location": "Room 4",
                       "start": datetime.datetime(2026, 9, 10, 10)})
        self.assertEqual(a.match(given).id, "r2")

    def test_empty_subjects_of_code_711(self):
        a = ktrandb.Database(MEETINGS, application_type=20)
        a.add({"subject": ""}, id="empty")
        a.add({"subject": "--"}, id="dashes")
        b = ktrandb.Database.sharing(a)
        self.assertEqual(a.match(b.add({"subject": ""})).id, "dashes")
        self.assertIsNone(a.match(b.add({"location": "Room 4"})))

    def test_exclusion_leaves_out_no_compare_fields_and_code_7(self):
        for exclusion, expected in ((True, "a1"), (False, None)):
            with self.subTest(exclusion=exclusion):
                a = ktrandb.Database(CONTACTS, exclusion=exclusion)
                a.add({"name": "O'Brien, Pat", "phone": "555 0101", "photo": b"\x01",
                       "modified": "2026-01-01 00:00:00"}, id="a1")
                b = ktrandb.Database.sharing(a)
                # Binary values only count for being there.
                given = b.add({"name": "OBrien Pat", "phone": "555-0199", "photo": b"\x02",
                               "modified": "2026-02-02 00:00:00"})
                match = a.match(given)
                self.assertEqual(match.id if match else None, expected)

    def test_a_missing_value_makes_records_unequal(self):
        a = ktrandb.Database(CONTACTS)
        a.add({"name": "Ana", "photo": b"\x01"}, id="a1")
        a.add({"name": "Ana"}, id="a2")
        self.assertIsNone(a.match(ktrandb.Database.sharing(a).add({"name": "ana"})))
        self.assertEqual(a.match(a["a1"]).id, "a1")

    def test_the_first_equal_record_in_added_order_is_the_twin(self):
        a = ktrandb.Database(CONTACTS)
        for record_id in ("z", "m", "a"):
            a.add({"name": "Li Wei", "photo": b"\x00"}, id=record_id)
        self.assertEqual(a.match(a["a"]).id, "z")

    def test_a_record_of_another_schema_is_refused(self):
        # The database finds no twin for such a record without a word; the
        # binding refuses it, naming the first field that differs.
        a = ktrandb.Database(CONTACTS)
        a.add({"name": "Ana", "photo": b"\x01"})
        as_text = dict(CONTACTS[2], type="string")
        cases = [
            ("fewer fields", CONTACTS[:1], "it has 1 field, this database 4"),
            ("more fields", CONTACTS + [{"id": "x", "type": "string", "code": 103}], "it has 5 fields"),
            ("another type", CONTACTS[:2] + [as_text] + CONTACTS[3:],
             "its field 3 is 'photo' (string), this database's 'photo' (binary)"),
            ("another order", [CONTACTS[1], CONTACTS[0]] + CONTACTS[2:], "its field 1 is 'phone'"),
        ]
        for label, fields, words in cases:
            with self.subTest(label):
                other = ktrandb.Database(fields)
                with self.assertRaises(ktrandb.KtranError) as caught:
                    a.match(other.add({"name": "Ana"}))
                self.assertEqual(caught.exception.code, ktrandb.KERR_TYPE_MISMATCH)
                self.assertIn("another schema: " + words, str(caught.exception))

    def test_a_database_of_the_same_ids_and_types_is_compatible(self):
        # Names and display orders are not the record's layout.
        a = ktrandb.Database(CONTACTS)
        a.add({"name": "Ana", "photo": b"\x01"}, id="a1")
        renamed = [dict(field, name="other " + field["id"], display_order=9 - i) for i, field in enumerate(CONTACTS)]
        other = ktrandb.Database(renamed)
        self.assertEqual(a.match(other.add({"name": "ANA", "photo": b"\x02"})).id, "a1")

    def test_match_takes_records_only(self):
        with self.assertRaises(TypeError):
            ktrandb.Database(CONTACTS).match({"name": "Ana"})


class ExampleFilesTest(unittest.TestCase):
    def test_pair_gives_ktrans_pairs_for_the_contacts_example(self):
        folder = os.path.join(EXAMPLES, "contacts")
        schema = os.path.join(folder, "schema.json")
        a_path, b_path = os.path.join(folder, "a.csv"), os.path.join(folder, "b.csv")
        expected = parse_tsv_pairs(ktran("pair", "--schema", schema, a_path, b_path))
        got = ktrandb.pair(read_csv_rows(a_path), read_csv_rows(b_path), schema)
        self.assertEqual(got, expected)
        self.assertEqual(got, [("b1", "a2"), ("b2", "a1"), ("b3", "a4"), ("b4", None)])
        # The tool's overrides, as keywords.
        for exclusion in ("on", "off"):
            with self.subTest(exclusion=exclusion):
                expected = parse_tsv_pairs(ktran("pair", "--schema", schema, "--exclusion", exclusion,
                                                 a_path, b_path))
                got = ktrandb.pair(read_csv_rows(a_path), read_csv_rows(b_path), schema,
                                   exclusion=exclusion == "on")
                self.assertEqual(got, expected)


if __name__ == "__main__":
    unittest.main()
