"""Field values between Python and records: every type in and out, the CSV
cell forms, and the errors for what a field cannot take."""

import datetime
import unittest

import ktrandb
from ktran_support import PEOPLE_SCHEMA

D = datetime


class RoundTripTest(unittest.TestCase):
    def setUp(self):
        self.db = ktrandb.Database(PEOPLE_SCHEMA)
        self.record = self.db.add(id="r1")

    # (field, value written, value read back)
    CASES = [
        ("visits", 42, 42),
        ("visits", -2147483648, -2147483648),
        ("visits", 2147483647, 2147483647),
        ("visits", True, 1),
        ("visits", "-17", -17),
        ("balance", 0.1, 0.1),
        ("balance", -1e300, -1e300),
        ("balance", 3, 3.0),
        ("balance", "-1.5e3", -1500.0),
        ("vip", True, True),
        ("vip", False, False),
        ("vip", 1, True),
        ("vip", "FALSE", False),
        ("name", "O'Brien, Pat", "O'Brien, Pat"),
        ("name", "Zoë Müller ✓", "Zoë Müller ✓"),
        ("name", "", ""),
        ("name", "42", "42"),
        ("born", D.date(2026, 12, 22), D.date(2026, 12, 22)),
        ("born", D.date(100, 1, 1), D.date(100, 1, 1)),
        ("born", D.date(1899, 12, 29), D.date(1899, 12, 29)),
        ("born", "1970-01-01", D.date(1970, 1, 1)),
        ("slot", D.time(13, 5, 9), D.time(13, 5, 9)),
        ("slot", D.time(23, 59, 59, 999999), D.time(23, 59, 59)),
        ("slot", "00:00:01", D.time(0, 0, 1)),
        ("modified", D.datetime(2026, 12, 22, 13, 5, 9), D.datetime(2026, 12, 22, 13, 5, 9)),
        ("modified", D.datetime(1850, 6, 1, 6, 0, 0), D.datetime(1850, 6, 1, 6, 0, 0)),
        ("modified", D.datetime(9999, 12, 31, 23, 59, 59, 5), D.datetime(9999, 12, 31, 23, 59, 59)),
        ("modified", "2026-12-22T13:05:09", D.datetime(2026, 12, 22, 13, 5, 9)),
        # A moment with a zone is kept in UTC, in an object as in text.
        ("modified", D.datetime(2026, 1, 1, 0, 30, tzinfo=D.timezone(D.timedelta(hours=1))),
         D.datetime(2025, 12, 31, 23, 30)),
        ("modified", "2026-01-01T00:30:00+01:00", D.datetime(2025, 12, 31, 23, 30)),
        ("tenure", D.timedelta(days=3, hours=4, minutes=5, seconds=6), D.timedelta(days=3, seconds=14706)),
        ("tenure", D.timedelta(seconds=-90), D.timedelta(seconds=-90)),
        ("tenure", D.timedelta(days=40000), D.timedelta(days=40000)),
        ("tenure", "1:02:03:04", D.timedelta(days=1, hours=2, minutes=3, seconds=4)),
        ("photo", b"\x00\xffab", b"\x00\xffab"),
        ("photo", bytearray(b"xy"), b"xy"),
        ("photo", memoryview(b"xyz"), b"xyz"),
        ("photo", b"", b""),
        ("photo", "AP8=", b"\x00\xff"),
    ]

    def test_values_read_back_as_written(self):
        for field, written, expected in self.CASES:
            with self.subTest(field=field, value=written):
                self.record[field] = written
                got = self.record[field]
                self.assertEqual(got, expected)
                self.assertIs(type(got), type(expected))

    def test_a_field_never_written_reads_none(self):
        for field in self.db.fields:
            with self.subTest(field=field):
                self.assertIsNone(self.record[field])
                self.assertEqual(self.record.get(field, "none"), "none")

    def test_none_and_empty_text_leave_a_field_empty(self):
        self.record["visits"] = None
        self.record["visits"] = ""
        self.assertIsNone(self.record["visits"])
        # Only a string field takes "" as a value, the empty text.
        self.record["name"] = ""
        self.assertEqual(self.record["name"], "")

    def test_a_value_cannot_be_removed(self):
        self.record["visits"] = 1
        with self.assertRaisesRegex(ValueError, "'visits' holds a value"):
            self.record["visits"] = None
        self.assertEqual(self.record["visits"], 1)

    def test_python_values_equal_their_cell_text_in_matching(self):
        # The same value given as an object and as text must match exactly,
        # or pairing Python data against files would silently fail.
        typed = {"name": "x", "born": D.date(1999, 2, 3), "slot": D.time(7, 8, 9),
                 "modified": D.datetime(2001, 2, 3, 4, 5, 6), "tenure": D.timedelta(days=2, seconds=61),
                 "balance": 0.3, "visits": 7, "vip": True, "photo": b"\x01", "email": "e", "phone": "p"}
        text = {"name": "x", "born": "1999-02-03", "slot": "07:08:09", "modified": "2001-02-03 04:05:06",
                "tenure": "2:00:01:01", "balance": "0.3", "visits": "7", "vip": "true", "photo": "AQ==",
                "email": "e", "phone": "p"}
        db = ktrandb.Database(PEOPLE_SCHEMA, exclusion=False)
        db.add(typed, id="typed")
        other = ktrandb.Database.sharing(db)
        self.assertEqual(db.match(other.add(text)).id, "typed")

    def test_to_dict_and_text(self):
        self.record["name"] = "Ana"
        self.record["born"] = D.date(2026, 1, 2)
        values = self.record.to_dict()
        self.assertEqual(tuple(values), self.db.fields)
        self.assertEqual((values["name"], values["born"], values["visits"]), ("Ana", D.date(2026, 1, 2), None))
        self.assertEqual(self.record.text("born"), "2026-01-02")


class RefusedValueTest(unittest.TestCase):
    def setUp(self):
        self.record = ktrandb.Database(PEOPLE_SCHEMA).add()

    # (field, value, exception, words the message must hold)
    CASES = [
        ("visits", 1.5, TypeError, ["'visits'", "integer", "int", "float"]),
        ("visits", b"1", TypeError, ["'visits'", "int", "bytes"]),
        ("visits", 2**31, OverflowError, ["'visits'", "32 bits"]),
        ("visits", -2**31 - 1, OverflowError, ["'visits'"]),
        ("visits", 10**30, OverflowError, ["'visits'"]),
        ("visits", "4.0", ValueError, ["'visits'", "expected an integer", "'4.0'"]),
        ("balance", "1,5", ValueError, ["'balance'", "a decimal number"]),
        ("balance", "nan", ValueError, ["'balance'"]),
        ("balance", 10**400, OverflowError, ["'balance' (float)", "too large to convert to float"]),
        ("vip", 2, ValueError, ["'vip'", "True, False, 1 or 0"]),
        ("vip", "yes", ValueError, ["'vip'", "true, false, 1 or 0"]),
        ("vip", 1.0, TypeError, ["'vip'", "bool"]),
        ("name", 42, TypeError, ["'name'", "string", "str", "int"]),
        ("name", b"x", TypeError, ["'name'", "str", "bytes"]),
        ("name", "a\0b", ValueError, ["'name'", "NUL"]),
        ("name", "a\udc80", ValueError, ["'name' (string)", "surrogates not allowed"]),
        ("visits", "1\udc80", ValueError, ["'visits' (integer)", "surrogates not allowed"]),
        ("born", D.datetime(2026, 1, 1), TypeError, ["'born'", "datetime.date", "datetime"]),
        ("born", D.date(99, 12, 31), ValueError, ["'born'", "100 to 9999"]),
        ("born", "2026-02-30", ValueError, ["'born'", "yyyy-mm-dd"]),
        ("slot", D.timedelta(hours=1), TypeError, ["'slot'", "datetime.time"]),
        ("slot", D.time(1, tzinfo=D.timezone.utc), ValueError, ["'slot'", "time zone"]),
        ("modified", D.date(2026, 1, 1), TypeError, ["'modified'", "datetime.datetime"]),
        ("modified", "2026-01-01", ValueError, ["'modified'", "yyyy-mm-dd hh:mm:ss"]),
        ("modified", D.datetime(100, 1, 1, tzinfo=D.timezone(D.timedelta(hours=1))), ValueError,
         ["'modified'", "100 to 9999"]),
        # Moved to UTC, these leave the calendar Python knows.
        ("modified", D.datetime(9999, 12, 31, 23, tzinfo=D.timezone(-D.timedelta(hours=2))), OverflowError,
         ["'modified' (datetime)", "out of range"]),
        ("modified", D.datetime(1, 1, 1, tzinfo=D.timezone(D.timedelta(hours=1))), OverflowError,
         ["'modified' (datetime)", "out of range"]),
        ("tenure", 3600, TypeError, ["'tenure'", "datetime.timedelta"]),
        ("tenure", "-1:00:00:00", ValueError, ["'tenure'", "d:hh:mm:ss"]),
        ("photo", "not base64!", ValueError, ["'photo'", "base64"]),
        ("photo", 7, TypeError, ["'photo'", "bytes"]),
    ]

    def test_refused_values_name_the_field_and_what_it_takes(self):
        for field, value, error, words in self.CASES:
            with self.subTest(field=field, value=value):
                with self.assertRaises(error) as caught:
                    self.record[field] = value
                for word in words:
                    self.assertIn(word, str(caught.exception))
                self.assertIsNone(self.record[field])

    def test_unknown_field(self):
        for action in (lambda: self.record["nope"], lambda: self.record.__setitem__("nope", 1),
                       lambda: self.record.text("nope")):
            with self.subTest(action=action):
                with self.assertRaises(ktrandb.NotFoundError) as caught:
                    action()
                self.assertIsInstance(caught.exception, KeyError)
                self.assertEqual(caught.exception.code, ktrandb.KERR_FIELD_NOT_FOUND)
                self.assertIn("'nope'", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
