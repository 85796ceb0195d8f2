"""ktrandb.pair against ktran pair: the same pairs for the same data, from
rows of Python objects and from rows of cell text."""

import json  # noqa: F401  (imported before any pairing, so that none of them imports)
import os
import sys
import tempfile
import threading
import unittest

import ktrandb
from ktran_support import (PEOPLE_FIELDS, PEOPLE_SCHEMA, ktran, parse_tsv_pairs, people, strings_of,
                           write_csv, write_schema)

# 10^5 rows a side by default; KTRANDB_PAIR_ROWS makes a quicker run.
ROWS = int(os.environ.get("KTRANDB_PAIR_ROWS", "100000"))
NAME = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]


class PairLikeKtranTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.a_rows, cls.b_rows = people(ROWS)
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("schema.json", "a.csv", "b.csv")]
            write_schema(paths[0], PEOPLE_SCHEMA)
            write_csv(paths[1], PEOPLE_FIELDS, cls.a_rows)
            write_csv(paths[2], PEOPLE_FIELDS, cls.b_rows)
            cls.expected = parse_tsv_pairs(ktran("pair", "--schema", *paths))

    def test_the_data_has_twins_and_strangers(self):
        paired = sum(1 for _, a_id in self.expected if a_id is not None)
        self.assertGreater(paired, ROWS // 3)
        self.assertLess(paired, ROWS * 9 // 10)

    def test_python_objects_pair_as_ktran_pairs_the_files(self):
        self.assertEqual(ktrandb.pair(self.a_rows, self.b_rows, PEOPLE_SCHEMA), self.expected)

    def test_cell_text_pairs_as_ktran_pairs_the_files(self):
        got = ktrandb.pair(strings_of(self.a_rows), strings_of(self.b_rows), PEOPLE_SCHEMA)
        self.assertEqual(got, self.expected)

    def test_paths_pair_as_ktran_on_every_thread_count(self):
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("schema.json", "a.csv", "b.csv")]
            write_schema(paths[0], PEOPLE_SCHEMA)
            write_csv(paths[1], PEOPLE_FIELDS, self.a_rows)
            write_csv(paths[2], PEOPLE_FIELDS, self.b_rows)
            for threads in (None, 1, 3, 8):
                got = ktrandb.pair(paths[1], paths[2], paths[0], threads=threads)
                self.assertEqual(got, self.expected, threads)
            for threads, error in ((0, ValueError), (1025, ValueError), ("2", TypeError), (2.0, TypeError),
                                   (True, TypeError)):
                with self.assertRaises(error, msg=repr(threads)):
                    ktrandb.pair(paths[1], paths[2], paths[0], threads=threads)

    def test_rows_without_ids_are_numbered_as_ktran_numbers_them(self):
        count = min(ROWS, 1000)
        a_rows = [dict(row, _id=None) for row in self.a_rows[:count]]
        b_rows = [dict(row, _id=None) for row in self.b_rows[:count]]
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, name) for name in ("schema.json", "a.csv", "b.csv")]
            write_schema(paths[0], PEOPLE_SCHEMA)
            write_csv(paths[1], PEOPLE_FIELDS, a_rows, ids=False)
            write_csv(paths[2], PEOPLE_FIELDS, b_rows, ids=False)
            expected = parse_tsv_pairs(ktran("pair", "--schema", *paths))
        got = ktrandb.pair(a_rows, b_rows, PEOPLE_SCHEMA)
        self.assertEqual([(str(b), a if a is None else str(a)) for b, a in got], expected)
        self.assertTrue(all(isinstance(b, int) for b, _ in got))

    def test_tuple_rows_pair_alike(self):
        def tuples(rows):
            return [tuple(row[name] for name in PEOPLE_FIELDS) for row in rows]
        count = min(ROWS, 1000)
        got = ktrandb.pair(tuples(self.a_rows[:count]), tuples(self.b_rows[:count]), PEOPLE_SCHEMA)
        by_dict = ktrandb.pair([dict(r, _id=None) for r in self.a_rows[:count]],
                               [dict(r, _id=None) for r in self.b_rows[:count]], PEOPLE_SCHEMA)
        self.assertEqual(got, by_dict)
        self.assertEqual(got[0][0], 1)


class PairRowsTest(unittest.TestCase):
    def test_rows_without_id_are_numbered_from_1(self):
        a_rows = [{"name": "Ana", "n": 1}, ("Li", 2), {"_id": "x", "name": "Pat", "n": 3}]
        b_rows = iter([("pat", 3), {"name": "li", "n": 2, "_status": 2}, {"_id": "q", "name": "Sam", "n": 4}])
        self.assertEqual(ktrandb.pair(a_rows, b_rows, NAME), [(1, "x"), (2, 2), ("q", None)])

    def test_the_first_twin_in_a_wins(self):
        a_rows = [("Ana", 1), ("ANA", 1), ("Ana", 2)]
        self.assertEqual(ktrandb.pair(a_rows, [("ana", 1), ("ana", 2)], NAME), [(1, 1), (2, 3)])

    def test_failures_name_the_list_and_row(self):
        cases = [
            ([("Ana", 1), {"_id": "a", "name": "x"}, {"_id": "a"}], [], ktrandb.KtranError,
             "a_rows, row 3: adding record 'a'"),
            ([], [("Ana", 1), ("Li", "two")], ValueError, "b_rows, row 2: field 'n' \\(integer\\)"),
            ([], [("Ana", 1), ("Li", 2.5)], TypeError, "b_rows, row 2: field 'n'"),
            ([{"nam": "Ana"}], [], KeyError, "a_rows, row 1: no field 'nam'"),
        ]
        for a_rows, b_rows, error, words in cases:
            with self.subTest(words=words):
                with self.assertRaisesRegex(error, words):
                    ktrandb.pair(a_rows, b_rows, NAME)

    def test_a_duplicate_id_reports_the_databases_code_and_message(self):
        # B's records are let go once paired, so a repeated id in b_rows must
        # be refused all the same, and in the same words as one in a_rows.
        cases = [
            ([{"_id": "a"}, {"_id": "a"}], [], "a_rows, row 2"),
            ([{"_id": "x", "name": "Ana"}], [{"_id": "a", "name": "ANA"}, {"_id": "b"}, {"_id": "a"}], "b_rows, row 3"),
        ]
        for a_rows, b_rows, where in cases:
            with self.subTest(where=where):
                with self.assertRaises(ktrandb.KtranError) as caught:
                    ktrandb.pair(a_rows, b_rows, NAME)
                self.assertEqual(caught.exception.code, ktrandb.KERR_BAD_RECORD_ID)
                self.assertEqual(caught.exception.message, "CKTranDB::AddNew : Duplicate record Id - a")
                self.assertIn(where + ": adding record 'a'", str(caught.exception))

    def test_pairing_lets_other_threads_run(self):
        # With a switch interval this long the interpreter never takes the
        # lock from a thread: this thread gets it back from the pairing
        # thread only when pair() gives it up, before it is done.
        # Enough rows that the pairing outlasts a busy machine's delay in
        # waking this thread once the lock is given up.
        a_rows = [("Ana %d" % i, i) for i in range(20000)]
        for run in (ktrandb.pair, ktrandb.diff):
            with self.subTest(run.__name__):
                state = {"done": False}

                def work():
                    run(a_rows, a_rows, NAME)
                    state["done"] = True

                interval = sys.getswitchinterval()
                sys.setswitchinterval(1000)
                try:
                    worker = threading.Thread(target=work)
                    worker.start()
                    ran_while_pairing = not state["done"]
                    worker.join()
                finally:
                    sys.setswitchinterval(interval)
                self.assertTrue(ran_while_pairing)

    def test_pairs_run_side_by_side_in_threads(self):
        # Each pairing has databases of its own, and the messages and error
        # codes are per thread, so concurrent runs must not disturb one
        # another.
        a_rows = [("Ana %d" % i, i) for i in range(300)]
        b_rows = [("ANA %d" % i, i) for i in reversed(range(300))]
        expected = [(i + 1, 300 - i) for i in range(300)]
        results = []
        threads = [threading.Thread(target=lambda: results.append(ktrandb.pair(a_rows, b_rows, NAME)))
                   for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(results, [expected] * 4)


if __name__ == "__main__":
    unittest.main()
