"""ktrandb.partition_keys: a row's key is the key the library gives the same
record read from a file, equal values always share a key (the lenient rule,
typed values and their cell text alike), and identities come with read()."""

import datetime
import os
import tempfile
import unittest

import ktrandb

SCHEMA = {"application_type": 1, "exclusion": True, "fields": [
    {"id": "name", "type": "string", "code": 100},
    {"id": "n", "type": "integer", "code": 101},
    {"id": "x", "type": "float", "code": 102},
    {"id": "on", "type": "boolean", "code": 103},
    {"id": "when", "type": "datetime", "code": 104},
    {"id": "day", "type": "date", "code": 105},
    {"id": "blob", "type": "binary", "code": 106},
    {"id": "note", "type": "string", "code": 107, "flags": ["no_compare"]},
]}

# Data rows whose cells exercise every type, absent values, the lenient
# rule and quoting; read back from the file, each must key as the library
# keys the file's records.
CSV = ("_id,name,n,x,on,when,day,blob,note\n"
       "r1,Ana Souza,1,1.5,true,2026-12-20 18:45:00,2026-12-20,aGk=,first\n"
       "r2,\"ANA, SOUZA\",01,1.50,1,2026-12-20 18:45:00,2026-12-20,aGk=,other note\n"
       "r3,,2,,false,,,,\n"
       "r4,\"\",2,-0.0,0,2026-01-01 00:00:00,2026-01-01,,\n"
       "r5,Li,3,0,false,2026-01-01 00:00:00,2026-01-01,,\n")
CARDS = ("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nEMAIL:ana@example.com\r\nUID:u-1\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Li Wei\r\nTEL:+1 555 0100\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana  Souza\r\nUID:u-1\r\nEND:VCARD\r\n")


class FileKeys(unittest.TestCase):
    """Rows read from a file key as the file's records do."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp()
        cls.csv = os.path.join(cls.folder, "data.csv")
        with open(cls.csv, "w", encoding="utf-8", newline="") as f:
            f.write(CSV)
        cls.vcf = os.path.join(cls.folder, "cards.vcf")
        with open(cls.vcf, "w", encoding="utf-8", newline="") as f:
            f.write(CARDS)

    def test_rows_read_key_as_the_file(self):
        cases = [(self.csv, SCHEMA, {}), (self.csv, SCHEMA, {"fold": "accents"}), (self.vcf, None, {})]
        for path, schema, options in cases:
            with self.subTest(path=os.path.basename(path), **options):
                schema_read, rows = ktrandb.read(path, schema, **options)
                from_file = ktrandb.partition_keys(path, schema, **options)
                self.assertEqual(ktrandb.partition_keys(rows, schema_read), from_file)
                self.assertEqual(len(from_file), len(rows))
                self.assertTrue(all(0 <= key < 2 ** 64 for key in from_file))

    def test_equal_records_share_a_key(self):
        keys = ktrandb.partition_keys(self.csv, SCHEMA)
        # r1 and r2 differ in case, punctuation, number forms and a field
        # left out of matching; r4's quoted "" and -0.0 key apart from r3's
        # absent values.
        self.assertEqual(keys[0], keys[1])
        self.assertNotEqual(keys[2], keys[3])
        self.assertEqual(len(set(keys)), 4)

    def test_typed_values_key_as_their_text(self):
        _, rows = ktrandb.read(self.csv, SCHEMA)
        typed = {"_id": "t", "name": "ana souza", "n": 1, "x": 1.5, "on": True,
                 "when": datetime.datetime(2026, 12, 20, 18, 45), "day": datetime.date(2026, 12, 20),
                 "blob": b"hi", "note": "ignored"}
        as_tuple = tuple(typed[f["id"]] for f in SCHEMA["fields"])
        keys = ktrandb.partition_keys([rows[0], typed, as_tuple], SCHEMA)
        self.assertEqual(keys, [keys[0]] * 3)

    def test_partitions(self):
        keys = ktrandb.partition_keys(self.csv, SCHEMA)
        for parts in (1, 3, 64):
            with self.subTest(parts=parts):
                self.assertEqual(ktrandb.partition_keys(self.csv, SCHEMA, partitions=parts),
                                 [key % parts for key in keys])

    def test_refusals(self):
        cases = [
            (([{"name": "x"}], SCHEMA), {"partitions": 0}, ValueError),
            (([{"name": "x"}], SCHEMA), {"partitions": "2"}, TypeError),
            (([{"name": "x"}], SCHEMA), {"partitions": True}, TypeError),
            ((42, SCHEMA), {}, TypeError),
            (([{"nope": "x"}], SCHEMA), {}, ktrandb.NotFoundError),
            (([{"n": "one"}], SCHEMA), {}, ValueError),
            ((os.path.join(self.folder, "missing.csv"), SCHEMA), {}, FileNotFoundError),
            ((self.csv, None), {}, TypeError),   # CSV needs a schema
        ]
        for args, options, error in cases:
            with self.subTest(args=args[0], **options):
                with self.assertRaises(error):
                    ktrandb.partition_keys(*args, **options)


class Identities(unittest.TestCase):
    """read(identity=True) gives what pairing by identity pairs by."""

    def test_identities(self):
        folder = tempfile.mkdtemp()
        vcf = os.path.join(folder, "cards.vcf")
        with open(vcf, "w", encoding="utf-8", newline="") as f:
            f.write(CARDS)
        csv_path = os.path.join(folder, "data.csv")
        with open(csv_path, "w", encoding="utf-8", newline="") as f:
            f.write("_id,name\nk1,Ana\n,Li\n")
        _, cards = ktrandb.read(vcf, identity=True)
        # The second card has no UID: its digest is its id and identity; the
        # third repeats u-1 and so has none.
        self.assertEqual([row["_identity"] for row in cards], ["u-1", cards[1]["_id"], None])
        self.assertEqual(cards[2]["_id"], "u-1#2")
        _, rows = ktrandb.read(csv_path, [{"id": "name", "type": "string", "code": 100}], identity=True)
        self.assertEqual([(row["_id"], row["_identity"]) for row in rows], [("k1", "k1"), ("2", None)])
        self.assertNotIn("_identity", ktrandb.read(csv_path, [{"id": "name", "type": "string", "code": 100}])[1][0])


if __name__ == "__main__":
    unittest.main()
