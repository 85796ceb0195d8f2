"""ktrandb.write: a file written back from the rows read() gave, byte for
byte, with the records left out that are not given; every sample file of
the tree round trips; what write() cannot write back it refuses."""

import os
import pickle
import tempfile
import unittest

import ktrandb
from ktran_support import EXAMPLES, REPO, ktran

FIXTURES = os.path.join(REPO, "tests", "cli", "fixtures")
NO_DATA = (".json", ".dump", ".md", ".cpp")
# Sample files the readers refuse, by their path under the tree, and why;
# each must still be refused, so that the list stays true.
REFUSED = {}

CARDS = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ana\r\nX-SKYPE:ana.s\r\nEND:VCARD\r\n"
         "\r\n"
         "BEGIN:VCARD\nVERSION:2.1\nUID:b\nN:Souza;Bruno\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\n two\nEND:VCARD\n"
         "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:c\r\nFN:Carla\r\n  Dias\r\nEND:VCARD\r\n")


def sample_files():
    for root in (EXAMPLES, FIXTURES):
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if not name.endswith(NO_DATA) and name != "CMakeLists.txt":
                    yield os.path.join(folder, name)


def is_csv(path):
    """Whether the file is read as CSV: no address book or calendar by its
    name or its first line."""
    if path.endswith((".vcf", ".vcard", ".ics", ".ical")):
        return False
    with open(path, "rb") as f:
        head = f.read(4096).lstrip(b"\xef\xbb\xbf\r\n \t").upper()
    return not head.startswith((b"BEGIN:VCARD", b"BEGIN:VCALENDAR"))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class WriteTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name, data=None):
        path = os.path.join(self.folder.name, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
        return path

    def test_every_sample_file_comes_back_byte_for_byte(self):
        written = 0
        for path in sample_files():
            name = os.path.relpath(path, REPO)
            with self.subTest(name):
                options = {"encoding": "windows-1252"} if "cp1252" in name else {}
                try:
                    schema = None
                    if is_csv(path):
                        schema = self.path("schema.json", ktran("schema", "init", path))
                    _, rows = ktrandb.read(path, schema, **options)
                except ValueError as error:
                    self.assertIn(name, REFUSED, "refused: %s" % error)
                    continue
                self.assertNotIn(name, REFUSED, "listed as refused, but read")
                out = self.path("out")
                self.assertEqual(ktrandb.write(out, rows), len(rows))
                self.assertEqual(read_bytes(out), read_bytes(path))
                written += 1
        self.assertGreater(written, 40)

    def test_records_not_given_are_left_out_and_the_rest_stays_byte_for_byte(self):
        source = self.path("book.vcf", CARDS)
        _, rows = ktrandb.read(source)
        self.assertEqual([row["_id"] for row in rows], ["a", "b", "c"])
        first, second, third = CARDS.split("\r\n\r\n")[0] + "\r\n", "\r\n", CARDS[CARDS.index("BEGIN:VCARD\nVERSION:2.1"):]
        out = self.path("out.vcf")
        # The file's order, whatever the order given.
        self.assertEqual(ktrandb.write(out, [rows[2], rows[0]]), 2)
        self.assertEqual(read_bytes(out).decode(), first + second + third[third.index("BEGIN:VCARD\r\nVERSION:4.0"):])
        ktrandb.write(out, [row for row in rows if row["_id"] != "c"])
        self.assertEqual(read_bytes(out).decode(), first + second + third[:third.index("BEGIN:VCARD\r\nVERSION:4.0")])
        ktrandb.write(out, [], source=rows[0])
        self.assertEqual(read_bytes(out).decode(), "\r\n")

    def test_the_file_read_can_be_written_over(self):
        schema = [{"id": "name", "type": "string", "code": 100}]
        source = self.path("people.csv", "\ufeffsep=;\r\n_id;name\r\nr1;Ana\r\nr2;\"Bruno\r\nSouza\"\r\n")
        _, rows = ktrandb.read(source, schema)
        ktrandb.write(source, rows[1:])
        self.assertEqual(read_bytes(source), "\ufeffsep=;\r\n_id;name\r\nr2;\"Bruno\r\nSouza\"\r\n".encode())
        self.assertEqual(os.listdir(self.folder.name), ["people.csv"])

    def test_utf16_comes_back_in_utf16(self):
        text = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:José\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë\r\nEND:VCARD\r\n"
        source = self.path("book.vcf", "\ufeff".encode("utf-16-le") + text.encode("utf-16-le"))
        _, rows = ktrandb.read(source)
        out = self.path("out.vcf")
        ktrandb.write(out, rows[:1])
        self.assertEqual(read_bytes(out), "\ufeff".encode("utf-16-le") + text[:text.index("BEGIN", 5)].encode("utf-16-le"))

    def test_what_cannot_be_written_back_is_refused(self):
        source = self.path("book.vcf", CARDS)
        _, rows = ktrandb.read(source)
        _, others = ktrandb.read(self.path("other.vcf", CARDS))
        edited = ktrandb.read(source)[1]
        edited[1]["fn"] = "Bruno S."
        renamed = ktrandb.read(source)[1]
        renamed[0]["_id"] = "z"
        grown = ktrandb.read(source)[1]
        grown[0]["extra"] = 1
        out = self.path("out.vcf")
        cases = [
            ("a plain dict", [dict(rows[0])], TypeError, "ktrandb.Row"),
            ("a copy", [pickle.loads(pickle.dumps(rows[0]))], TypeError, "got dict"),
            ("rows of two files", [rows[0], others[1]], ValueError, "write() writes one file"),
            ("a row twice", [rows[0], rows[0]], ValueError, "given twice"),
            ("an edited value", edited, ValueError, "not as read() read it (fn)"),
            ("another id", renamed, ValueError, "_id 'z' is no record of"),
            ("another key", grown, ValueError, "not as read() read it (its keys)"),
            ("no rows and no source", [], ValueError, "needs source="),
            ("not readable without writable", ktrandb.read(source, writable=False)[1], TypeError, "got dict"),
        ]
        for label, given, error, text in cases:
            with self.subTest(label):
                with self.assertRaises(error) as raised:
                    ktrandb.write(out, given)
                self.assertIn(text, str(raised.exception))
                self.assertFalse(os.path.exists(out))
        with self.assertRaises(ValueError) as raised:
            ktrandb.write(out, ktrandb.read(os.path.join(FIXTURES, "input", "cards"))[1])
        self.assertIn("directory", str(raised.exception))
        with self.assertRaises(FileNotFoundError):
            ktrandb.write(os.path.join(self.folder.name, "missing", "out.vcf"), rows)

    def test_rows_are_dicts_that_pickle_as_dicts(self):
        schema, rows = ktrandb.read(self.path("book.vcf", CARDS))
        self.assertIsInstance(rows[0], dict)
        self.assertIsInstance(rows[0], ktrandb.Row)
        self.assertEqual(type(pickle.loads(pickle.dumps(rows[0]))), dict)
        self.assertEqual(pickle.loads(pickle.dumps(rows[0])), rows[0])
        self.assertEqual(ktrandb.pair(rows, rows, schema)[0], ("a", "a"))


if __name__ == "__main__":
    unittest.main()
