"""Databases from Python: building one from a schema, adding, finding and
iterating records, the status walk, the dump, and the database's refusals
as KtranError."""

import datetime
import os
import pathlib
import re
import tempfile
import unittest

import ktrandb
from ktran_support import EXAMPLES, ktran, read_csv_rows, write_schema

NAME_ONLY = [{"id": "name", "type": "string", "code": 100}]
CALENDAR = os.path.join(EXAMPLES, "calendar")
CONTACTS = os.path.join(EXAMPLES, "contacts")


class SchemaFormsTest(unittest.TestCase):
    def test_every_form_gives_the_same_schema(self):
        full = {"application_type": 2, "exclusion": False, "fields": NAME_ONLY}
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "schema.json")
            write_schema(path, full)
            forms = [full, path, pathlib.Path(path)]
            for form in forms:
                with self.subTest(form=type(form).__name__):
                    db = ktrandb.Database(form)
                    self.assertEqual((db.fields, db.application_type, db.exclusion), (("name",), 2, False))

    def test_fields_alone_take_type_1_with_exclusion_unless_overridden(self):
        db = ktrandb.Database(NAME_ONLY)
        self.assertEqual((db.application_type, db.exclusion), (1, True))
        db = ktrandb.Database(os.path.join(CALENDAR, "schema.json"), application_type=3, exclusion=False)
        self.assertEqual((db.application_type, db.exclusion), (3, False))

    def test_a_bad_schema_raises_value_error_with_the_readers_message(self):
        cases = [
            ([{"id": "n", "type": "text", "code": 1}], "fields[0].type: expected one of integer"),
            ([{"id": "n", "type": "string"}], "fields[0].code: required key missing"),
            ([{"id": "_id", "type": "string", "code": 1}], "reserved"),
            ({"fields": NAME_ONLY, "colour": 1}, "colour: unknown key"),
            (NAME_ONLY * 2, "duplicate field id"),
        ]
        for schema, words in cases:
            with self.subTest(words=words):
                with self.assertRaisesRegex(ValueError, re.escape(words)):
                    ktrandb.Database(schema)
        with self.assertRaises(TypeError):
            ktrandb.Database(42)

    def test_a_schema_file_that_cannot_be_read_raises_os_error(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "schema.json")
            cases = [
                (missing, FileNotFoundError),
                (pathlib.Path(missing), FileNotFoundError),
                (folder, IsADirectoryError),
            ]
            for schema, error in cases:
                with self.subTest(schema=schema, error=error.__name__):
                    with self.assertRaises(error) as caught:
                        ktrandb.Database(schema)
                    self.assertEqual(caught.exception.filename, os.fspath(schema))


class RecordStoreTest(unittest.TestCase):
    def setUp(self):
        self.db = ktrandb.Database(os.path.join(CALENDAR, "schema.json"))

    def test_add_find_and_iterate(self):
        first = self.db.add({"subject": "Dentist", "start_date": "2026-12-22"}, id="c1")
        second = self.db.add(("Review", datetime.date(2026, 12, 21), None))
        third = self.db.add({"_id": "c3", "_status": 4, "subject": "Offsite"})
        self.assertEqual(len(self.db), 3)
        self.assertEqual([r.id for r in self.db], ["c1", second.id, "c3"])
        self.assertEqual(self.db["c1"], first)
        self.assertEqual(self.db["c1"]["start_date"], datetime.date(2026, 12, 22))
        self.assertEqual(third.status, 4)
        self.assertTrue(second.id)  # generated
        self.assertIn("c3", self.db)
        self.assertNotIn("c9", self.db)
        with self.assertRaises(KeyError) as caught:
            self.db["c9"]
        self.assertEqual(caught.exception.code, ktrandb.KERR_RECORD_NOT_FOUND)

    def test_add_many_takes_any_iterable_and_names_the_failing_row(self):
        added = self.db.add_many(({"_id": "r%d" % i, "subject": str(i)} for i in range(5)))
        self.assertEqual([r.id for r in added], ["r0", "r1", "r2", "r3", "r4"])
        with self.assertRaisesRegex(ValueError, r"rows, row 2: field 'start_date'"):
            self.db.add_many([{"_id": "s1"}, {"_id": "s2", "start_date": "tomorrow"}])
        # Rows before the failing one stay added.
        self.assertEqual(len(self.db), 6)

    def test_rows_are_checked_against_the_schema(self):
        cases = [
            ({"subject": "x", "colour": "red"}, ktrandb.NotFoundError, "no field 'colour'"),
            (("only one",), ValueError, "one value per field \\(3\\), got 1"),
            ({"_status": 5}, ValueError, "_status takes a record status from 1 to 4"),
            ({"_id": 7}, TypeError, "a record id is a str"),
            ({"_id": "a\0b"}, ValueError, "NUL"),
            ({"_id": "a\udc80"}, ValueError, "^record id: .*surrogates not allowed"),
            ("subject", TypeError, "a row is a dict"),
            ({1: "x"}, TypeError, "row keys are field ids"),
        ]
        for row, error, words in cases:
            with self.subTest(row=row):
                with self.assertRaisesRegex(error, words):
                    self.db.add(row)
        self.assertEqual(len(self.db), 0)

    def test_an_id_that_no_record_can_have(self):
        # A lone surrogate is no UTF-8 text; the database keeps ids up to
        # their first NUL, so "c1\0x" must not find "c1".
        self.db.add(id="c1")
        for bad_id in ("c\udc80", "c1\0x"):
            with self.subTest(bad_id=bad_id):
                self.assertNotIn(bad_id, self.db)
                for action in (lambda: self.db[bad_id], lambda: self.db.add(id=bad_id)):
                    with self.assertRaisesRegex(ValueError, "^record id: "):
                        action()
        self.assertEqual(len(self.db), 1)

    def test_a_refusal_carries_the_last_error_code_and_the_logged_message(self):
        self.db.add(id="c1")
        with self.assertRaises(ktrandb.KtranError) as caught:
            self.db.add({"subject": "again"}, id="c1")
        error = caught.exception
        self.assertEqual(error.code, ktrandb.KERR_BAD_RECORD_ID)
        self.assertEqual(error.message, "CKTranDB::AddNew : Duplicate record Id - c1")
        self.assertEqual(error.args, (ktrandb.KERR_BAD_RECORD_ID, error.message))
        self.assertIn("KERR_BAD_RECORD_ID, 0x3650", str(error))
        self.assertNotIsInstance(error, KeyError)
        # A later refusal reports its own message, not the earlier one's.
        with self.assertRaises(ktrandb.KtranError) as caught:
            self.db.add(id="c1")
        self.assertEqual(caught.exception.message, "CKTranDB::AddNew : Duplicate record Id - c1")

    def test_status_walk_matches_ktran_walk(self):
        rows = read_csv_rows(os.path.join(CALENDAR, "events.csv"))
        self.db.add_many(rows)
        for sort in (True, False):
            with self.subTest(sort=sort):
                args = ["walk", "--schema", os.path.join(CALENDAR, "schema.json"),
                        os.path.join(CALENDAR, "events.csv")] + (["--sort"] if sort else [])
                self.assertEqual([r.id for r in self.db.walk(sort=sort)], ktran(*args).split())
        # The walk leaves the records and their order as they were.
        self.assertEqual([r.id for r in self.db], [row["_id"] for row in rows])

    def test_an_empty_database_walks_and_iterates_to_nothing(self):
        self.assertEqual((self.db.walk(), list(self.db), len(self.db)), ([], [], 0))

    def test_status_can_be_changed(self):
        record = self.db.add(id="c1")
        self.assertEqual(record.status, 1)
        record.status = 3
        self.assertEqual(self.db["c1"].status, 3)


class DumpTest(unittest.TestCase):
    def test_dump_is_ktrans_dump(self):
        schema = os.path.join(CONTACTS, "schema.json")
        data = os.path.join(CONTACTS, "a.csv")
        db = ktrandb.Database(schema)
        db.add_many(read_csv_rows(data))
        self.assertEqual(db.dump(), ktran("dump", "--schema", schema, data))
        self.assertEqual(db.dump(records=1, fields=2),
                         ktran("dump", "--schema", schema, data, "--records", "1", "--fields", "2"))

    def test_record_dump_shows_its_values(self):
        record = ktrandb.Database(NAME_ONLY).add({"name": "Ana"}, id="a1")
        dump = record.dump()
        self.assertIn("Record Id - a1", dump)
        self.assertIn("Field Data : Ana", dump)


if __name__ == "__main__":
    unittest.main()
