"""Records keep their database alive, and a database on another one's
field map keeps that one alive: nothing Python holds can point into a
released database."""

import gc
import unittest

import ktrandb

FIELDS = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]


def churn():
    """Collects and then allocates, so that memory released too early is
    reused (and overwritten) before the test looks at it again."""
    gc.collect()
    scratch = [ktrandb.Database(FIELDS).add({"name": "x" * 64, "n": i}) for i in range(200)]
    del scratch
    gc.collect()


class LifetimeTest(unittest.TestCase):
    def test_a_record_outlives_every_other_reference_to_its_database(self):
        record = ktrandb.Database(FIELDS).add({"name": "Ana", "n": 1}, id="a1")
        churn()
        self.assertEqual((record.id, record["name"], record["n"]), ("a1", "Ana", 1))
        record["name"] = "Ana Souza"
        self.assertEqual(len(record.database), 1)
        self.assertEqual(record.database["a1"]["name"], "Ana Souza")

    def test_records_from_walk_iteration_and_match_keep_the_database(self):
        db = ktrandb.Database(FIELDS)
        db.add({"name": "Ana", "n": 1}, id="a1")
        walked = db.walk()
        iterator = iter(db)
        twin = db.match(db["a1"])
        del db
        churn()
        self.assertEqual([r.id for r in walked], ["a1"])
        self.assertEqual(next(iterator)["name"], "Ana")
        self.assertEqual(twin["n"], 1)

    def test_a_sharing_database_keeps_the_schema_owner(self):
        owner = ktrandb.Database(FIELDS)
        owner.add({"name": "Li Wei", "n": 2}, id="a1")
        sharing = ktrandb.Database.sharing(owner)
        del owner
        churn()
        record = sharing.add({"name": "LI WEI", "n": 2}, id="b1")
        self.assertEqual(record.to_dict(), {"name": "LI WEI", "n": 2})
        self.assertIn("Field Id : name", sharing.dump())

    def test_a_chain_of_sharing_databases_keeps_the_first(self):
        owner = ktrandb.Database(FIELDS)
        owner.add({"name": "Li Wei", "n": 2}, id="a1")
        last = ktrandb.Database.sharing(ktrandb.Database.sharing(owner))
        twin = owner.match(last.add({"name": "li wei", "n": 2}))
        del owner
        churn()
        self.assertEqual(twin.id, "a1")
        self.assertEqual(last.add({"name": "Sam", "n": 3})["name"], "Sam")

    def test_the_iterator_meets_records_added_while_it_runs(self):
        db = ktrandb.Database(FIELDS)
        db.add(id="a1")
        seen = []
        for record in db:
            seen.append(record.id)
            if len(db) < 3:
                db.add(id="a%d" % (len(db) + 1))
        self.assertEqual(seen, ["a1", "a2", "a3"])


if __name__ == "__main__":
    unittest.main()
