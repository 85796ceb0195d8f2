"""ktrandb.read against ktran: the records of CSV, vCard and iCalendar data
as `ktran dump --format json` gives them; pair() and diff() over paths as
over the rows read and as ktran over the files; and the errors of files
that cannot be read."""

import json
import os
import pathlib
import re
import sys
import tempfile
import threading
import unittest

import ktrandb
from ktran_support import EXAMPLES, REPO, ktran, parse_tsv_pairs

EXPORTS = os.path.join(REPO, "tests", "cli", "fixtures", "exports")
CONTACTS = os.path.join(EXAMPLES, "contacts")
SYNC = os.path.join(EXAMPLES, "sync")
NAME = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]

CARD = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s\r\nEMAIL:%s\r\nUID:%s\r\nEND:VCARD\r\n"
EVENT = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20261215T120000Z\r\n"
         "DTSTART:20261222T080000Z\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")


def write(folder, name, text, encoding="utf-8"):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)
    return path


def ktran_records(path, *options):
    return [json.loads(line) for line in ktran("dump", "--format", "json", *options, path).splitlines()]


def as_ktran_shows(schema, rows):
    """The rows as ktran's JSON dump gives the records: numbers and
    switches as JSON values, everything else as the text written."""
    types = {field["id"]: field["type"] for field in schema["fields"]}

    def shown(field, text):
        if text is None or types[field] not in ("integer", "float", "boolean"):
            return text
        if types[field] == "boolean":
            return text.lower() in ("true", "1")
        return int(text) if types[field] == "integer" else float(text)

    return [{"id": row["_id"], "status": row["_status"],
             "values": {field: shown(field, row[field]) for field in types}} for row in rows]


def filled(schema):
    """A schema's JSON form with every key given, as read() gives it back."""
    fields = []
    for i, field in enumerate(schema["fields"]):
        field = dict({"name": field["id"], "display_order": i}, **field)
        if not field.get("flags", True):
            del field["flags"]
        fields.append(field)
    return dict(schema, fields=fields)


class ReadLikeKtranTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        folder = cls.folder
        cls.cards = os.path.join(folder, "cards")
        write(folder, "cards/b.vcf", CARD % ("Bruno Lima", "bruno@example.com", "u-bruno"))
        write(folder, "cards/a.vcf", CARD % ("Ana Souza", "ana@example.com", "u-ana"))
        write(folder, "cards/notes.txt", "not a card")
        cls.cp1252 = write(folder, "legacy.vcf", CARD % ("José Müller", "jose@example.com", "u-jose"), "cp1252")
        cls.invitation = write(folder, "invitation.txt", EVENT % ("ev-1", "Budget review"))
        cls.semicolons = write(folder, "semicolons.csv", "_id;name;n\nr1;Ana;1\nr2;\"Li; Wei\";2\n")

    @classmethod
    def tearDownClass(cls):
        import shutil
        shutil.rmtree(cls.folder)

    def test_files_read_as_ktran_reads_them(self):
        # (label, path, schema for both, read()'s options, ktran's options)
        contacts_schema = os.path.join(CONTACTS, "schema.json")
        cases = [
            ("CSV", os.path.join(CONTACTS, "a.csv"), contacts_schema, {}, []),
            ("CSV of types", os.path.join(SYNC, "calendar-a.csv"), os.path.join(SYNC, "calendar.json"), {}, []),
            ("vCard 2.1", os.path.join(EXPORTS, "phone-v21.vcf"), None, {}, []),
            ("vCard 3.0", os.path.join(EXPORTS, "mail-v30.vcf"), None, {}, []),
            ("vCard 4.0", os.path.join(EXPORTS, "book-v40.vcf"), None, {}, []),
            ("iCalendar", os.path.join(EXPORTS, "team-berlin.ics"), None, {}, []),
            ("iCalendar in UTC", os.path.join(EXPORTS, "web-utc.ics"), None, {}, []),
            ("a directory of cards", self.cards, None, {}, []),
            ("an encoding", self.cp1252, None, {"encoding": "windows-1252"}, ["--encoding", "windows-1252"]),
            ("by the first line", self.invitation, None, {}, []),
            ("a chosen format", self.invitation, None, {"input_format": "ical"}, ["--input-format", "ical"]),
            ("a delimiter", self.semicolons, NAME, {"delimiter": ";"}, ["--delimiter", ";"]),
        ]
        for label, path, schema, options, ktran_options in cases:
            with self.subTest(label):
                with tempfile.TemporaryDirectory() as folder:
                    if isinstance(schema, list):
                        schema_file = write(folder, "schema.json", json.dumps(
                            {"application_type": 1, "exclusion": True, "fields": schema}))
                    else:
                        schema_file = schema
                    expected = ktran_records(path, *ktran_options, *(["--schema", schema_file] if schema_file else []))
                got_schema, rows = ktrandb.read(path, schema, **options)
                self.assertTrue(rows)
                self.assertEqual(as_ktran_shows(got_schema, rows), expected)

    def test_the_built_in_schemas_are_ktrans(self):
        for path, name in ((os.path.join(EXPORTS, "mail-v30.vcf"), "vcard"), (self.invitation, "ical")):
            with self.subTest(name):
                schema, _ = ktrandb.read(path)
                self.assertEqual(schema, filled(json.loads(ktran("schema", "show", name))))

    def test_the_schema_comes_back_whole_and_reads_back_the_same(self):
        given = {"application_type": 3, "exclusion": False, "fields": [
            {"id": "name", "name": "Full name", "type": "string", "code": 100, "display_order": 4},
            {"id": "n", "type": "integer", "code": 101, "flags": ["no_compare", "default_filter", 65536]},
            {"id": "day", "type": "date", "code": 8},
        ]}
        with tempfile.TemporaryDirectory() as folder:
            path = write(folder, "rows.csv", "name,n,day\nAna,1,2026-12-22\n")
            schema, rows = ktrandb.read(path, given)
            self.assertEqual(schema, filled(given))
            self.assertEqual(ktrandb.read(path, schema), (schema, rows))
            db = ktrandb.Database(schema)
            self.assertEqual((db.fields, db.application_type, db.exclusion), (("name", "n", "day"), 3, False))
            self.assertEqual(ktrandb.read(path, NAME + [{"id": "day", "type": "date", "code": 8}],
                                          application_type=2, exclusion=True)[0]["application_type"], 2)

    def test_rows_hold_the_id_the_status_and_each_cell_as_written(self):
        schema = NAME + [{"id": "x", "type": "float", "code": 102}, {"id": "note", "type": "string", "code": 103}]
        cases = [
            ("ids and statuses", "_id,_status,name,n,x,note\na1,3,Ana,1,1.50,\"\"\n,,Li,,,\n",
             [{"_id": "a1", "_status": 3, "name": "Ana", "n": "1", "x": "1.50", "note": ""},
              {"_id": "2", "_status": 1, "name": "Li", "n": None, "x": None, "note": None}]),
            ("numbered rows", "name,note\nAna,\"a \"\"quote\"\"\"\nLi,\n",
             [{"_id": "1", "_status": 1, "name": "Ana", "n": None, "x": None, "note": 'a "quote"'},
              {"_id": "2", "_status": 1, "name": "Li", "n": None, "x": None, "note": None}]),
            ("no records", "name,n\n", []),
        ]
        for label, text, expected in cases:
            with self.subTest(label):
                with tempfile.TemporaryDirectory() as folder:
                    path = write(folder, "rows.csv", text)
                    self.assertEqual(ktrandb.read(pathlib.Path(path), schema)[1], expected)

    def test_strict_and_fold_as_ktran_takes_them(self):
        with tempfile.TemporaryDirectory() as folder:
            path = write(folder, "rows.csv", "name,n,colour\nCafé Ötzi,1,red\n")
            self.assertEqual(ktrandb.read(path, NAME)[1][0]["name"], "Café Ötzi")
            with self.assertRaisesRegex(ValueError, "rows.csv:1:3: unknown field 'colour'"):
                ktrandb.read(path, NAME, strict=True)
            # The rows hold what the database compares.
            for fold, name in (("none", "Café Ötzi"), ("unicode", "café ötzi"), ("accents", "cafe otzi")):
                with self.subTest(fold=fold):
                    self.assertEqual(ktrandb.read(path, NAME, fold=fold)[1][0]["name"], name)


class PathsTest(unittest.TestCase):
    """pair() and diff() over paths give what they give over the rows read
    from the same files, and what ktran gives."""

    CASES = [
        # (label, a, b, schema or None, ktran's options)
        ("CSV", os.path.join(CONTACTS, "a.csv"), os.path.join(CONTACTS, "b.csv"),
         os.path.join(CONTACTS, "schema.json"), []),
        ("CSV of every kind", os.path.join(SYNC, "contacts-a.csv"), os.path.join(SYNC, "contacts-b.csv"),
         os.path.join(SYNC, "contacts.json"), []),
        ("vCard", os.path.join(EXPORTS, "mail-v30.vcf"), os.path.join(EXPORTS, "phone-v21.vcf"), None, []),
        ("vCard folded", os.path.join(EXPORTS, "book-v40.vcf"), os.path.join(EXPORTS, "mail-v30.vcf"), None,
         ["--fold", "accents"]),
        ("iCalendar", os.path.join(EXPORTS, "team-berlin.ics"), os.path.join(EXPORTS, "web-utc.ics"), None, []),
    ]

    @staticmethod
    def options(ktran_options):
        return {"fold": ktran_options[1]} if ktran_options else {}

    @staticmethod
    def schema_args(schema):
        return ["--schema", schema] if schema else []

    def test_pair_of_paths(self):
        for label, a, b, schema, ktran_options in self.CASES:
            with self.subTest(label):
                options = self.options(ktran_options)
                # The module pairs by content; ktran pairs cards and events
                # by UID first unless told not to.
                expected = parse_tsv_pairs(ktran("pair", "--by-content", *ktran_options, *self.schema_args(schema), a, b))
                self.assertTrue(any(a_id for _, a_id in expected))
                self.assertEqual(ktrandb.pair(a, b, schema, **options), expected)
                read_schema, a_rows = ktrandb.read(a, schema, **options)
                b_rows = ktrandb.read(b, read_schema, **options)[1]
                self.assertEqual(ktrandb.pair(a_rows, b_rows, read_schema), expected)
                # A path on one side, rows on the other.
                self.assertEqual(ktrandb.pair(pathlib.Path(a), b_rows, read_schema, **options), expected)
                self.assertEqual(ktrandb.pair(a_rows, pathlib.Path(b), read_schema, **options), expected)

    def test_diff_of_paths(self):
        for label, a, b, schema, ktran_options in self.CASES:
            if ktran_options:
                continue   # the rows read under a fold hold the folded text, which diff shows
            with self.subTest(label):
                out = ktran("diff", "--by-content", "--format", "json", "--explain", *self.schema_args(schema), a, b)
                expected = [json.loads(line) for line in out.splitlines()]
                self.assertEqual(ktrandb.diff(a, b, schema, explain=True), expected)
                read_schema, a_rows = ktrandb.read(a, schema)
                b_rows = ktrandb.read(b, read_schema)[1]
                self.assertEqual(ktrandb.diff(a_rows, b_rows, read_schema, explain=True), expected)
                self.assertEqual(ktrandb.diff(a_rows, b, read_schema, explain=True), expected)

    def test_the_options_apply_to_the_files(self):
        with tempfile.TemporaryDirectory() as folder:
            a = write(folder, "a.txt", "_id;name;n\na1;Ana;1\na2;Li;2\n")
            b = write(folder, "b.txt", "name\tn\nLI\t2\n")
            self.assertEqual(ktrandb.pair(a, b, NAME, delimiter=None), [("1", "a2")])
            self.assertEqual(ktrandb.pair(a, [("ana", 1)], NAME, delimiter=";"), [(1, "a1")])
            with self.assertRaisesRegex(ValueError, "b.txt:1:1"):
                ktrandb.pair(a, b, NAME, delimiter=";", strict=True)

    def test_reading_files_lets_other_threads_run(self):
        # As test_pair's test of rows: with a switch interval this long the
        # interpreter never takes the lock from a thread, so this thread runs
        # again before the work is done only if the work gives it up.
        with tempfile.TemporaryDirectory() as folder:
            path = write(folder, "rows.csv", "name,n\n" + "".join("Ana %d,%d\n" % (i, i) for i in range(20000)))
            for label, run in (("read", lambda: ktrandb.read(path, NAME)),
                               ("pair", lambda: ktrandb.pair(path, path, NAME)),
                               ("diff", lambda: ktrandb.diff(path, path, NAME))):
                with self.subTest(label):
                    state = {"done": False}

                    def work():
                        run()
                        state["done"] = True

                    interval = sys.getswitchinterval()
                    sys.setswitchinterval(1000)
                    try:
                        worker = threading.Thread(target=work)
                        worker.start()
                        ran_meanwhile = not state["done"]
                        worker.join()
                    finally:
                        sys.setswitchinterval(interval)
                    self.assertTrue(ran_meanwhile)


class FileErrorsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.rows = write(self.folder, "rows.csv", "_id,name,n\nr1,Ana,1\n")
        self.missing = os.path.join(self.folder, "missing.csv")

    def tearDown(self):
        import shutil
        shutil.rmtree(self.folder)

    def calls(self, path):
        """Every function that reads a file, given path in its place."""
        return [
            ("read", lambda: ktrandb.read(path, NAME)),
            ("read's schema", lambda: ktrandb.read(self.rows, path)),
            ("Database", lambda: ktrandb.Database(path)),
            ("pair a_rows", lambda: ktrandb.pair(path, [], NAME)),
            ("pair b_rows", lambda: ktrandb.pair([], path, NAME)),
            ("pair schema", lambda: ktrandb.pair(self.rows, self.rows, path)),
            ("diff a_rows", lambda: ktrandb.diff(path, self.rows, NAME)),
            ("diff b_rows", lambda: ktrandb.diff(self.rows, path, NAME)),
        ]

    def test_a_missing_file_raises_file_not_found(self):
        for given in (self.missing, pathlib.Path(self.missing)):
            for label, call in self.calls(given):
                with self.subTest(label, given=type(given).__name__):
                    with self.assertRaises(FileNotFoundError) as caught:
                        call()
                    self.assertEqual(caught.exception.filename, os.fspath(given))

    def test_a_path_that_cannot_be_read_raises_its_os_error(self):
        loop = os.path.join(self.folder, "loop")
        os.symlink(loop, loop)
        cases = [
            (os.path.join(self.rows, "inside"), NotADirectoryError),
            (loop, OSError),
        ]
        for path, error in cases:
            for label, call in self.calls(path):
                with self.subTest(label, error=error.__name__):
                    with self.assertRaises(error) as caught:
                        call()
                    self.assertEqual(caught.exception.filename, path)
        with self.assertRaises(IsADirectoryError):
            ktrandb.Database(self.folder)

    def test_what_a_file_gets_wrong_is_a_value_error_naming_the_place(self):
        bad = write(self.folder, "bad.csv", "_id,name,n\nr1,Ana,one\n")
        twice = write(self.folder, "twice.csv", "_id,name,n\nr1,Ana,1\nr1,Li,2\n")
        cases = [
            ("read", lambda: ktrandb.read(bad, NAME), "bad.csv:2:3: "),
            ("pair a_rows", lambda: ktrandb.pair(bad, self.rows, NAME), "bad.csv:2:3: "),
            ("diff b_rows", lambda: ktrandb.diff(self.rows, bad, NAME), "bad.csv:2:3: "),
            # Refused by the loader, not by the database: still the file's fault.
            ("a repeated id", lambda: ktrandb.pair(self.rows, twice, NAME), "twice.csv:3:1: duplicate record id"),
            ("a directory of no cards", lambda: ktrandb.read(self.folder), self.folder),
        ]
        for label, call, words in cases:
            with self.subTest(label):
                with self.assertRaises(ValueError) as caught:
                    call()
                self.assertNotIsInstance(caught.exception, ktrandb.KtranError)
                self.assertIn(words, str(caught.exception))

    def test_csv_data_needs_a_schema(self):
        for label, call, words in (("read", lambda: ktrandb.read(self.rows), "read(): "),
                                   ("pair", lambda: ktrandb.pair([], self.rows), "b_rows: "),
                                   ("diff", lambda: ktrandb.diff(self.rows, self.rows), "a_rows: ")):
            with self.subTest(label):
                pattern = re.escape(words) + ".*rows.csv' is read as CSV, which needs a schema"
                with self.assertRaisesRegex(TypeError, pattern):
                    call()

    def test_bad_arguments_are_refused(self):
        cases = [
            ({"input_format": "xml"}, ValueError, "input_format takes 'csv', 'vcard' or 'ical'"),
            ({"input_format": 1}, TypeError, "input_format takes"),
            ({"delimiter": ";;"}, ValueError, "delimiter takes one ASCII character"),
            ({"delimiter": '"'}, ValueError, "delimiter takes one ASCII character"),
            ({"delimiter": "\0"}, ValueError, "delimiter takes one ASCII character"),
            ({"delimiter": "§"}, ValueError, "delimiter takes one ASCII character"),
            ({"fold": "upper"}, ValueError, "fold takes 'none', 'unicode' or 'accents'"),
            ({"encoding": "no-such-encoding"}, ValueError, "unknown encoding 'no-such-encoding'"),
            ({"encoding": b"utf-8"}, TypeError, "encoding takes"),
        ]
        for options, error, words in cases:
            for name, function in (("read", ktrandb.read), ("pair", ktrandb.pair), ("diff", ktrandb.diff)):
                args = (self.rows, NAME) if name == "read" else (self.rows, self.rows, NAME)
                with self.subTest(name, options=options):
                    with self.assertRaisesRegex(error, words):
                        function(*args, **options)
        for call, words in ((lambda: ktrandb.read(42), "read\\(\\) takes the path of a data file"),
                            (lambda: ktrandb.pair(42, [], NAME), "a_rows takes rows .* or the path"),
                            (lambda: ktrandb.diff([], 4.5, NAME), "b_rows takes rows")):
            with self.subTest(words):
                with self.assertRaisesRegex(TypeError, words):
                    call()


if __name__ == "__main__":
    unittest.main()
