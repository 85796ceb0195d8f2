"""The matching rules as the module exposes them (MATCH_STRIP_SET,
ALWAYS_EXCLUDED_CODES, SUBJECT_CODE, SUBJECT_ONLY_TYPE): they are what the
database applies, and the docstrings that state them state these values."""

import re
import unittest

import ktrandb


def one_line(text):
    return re.sub(r"\s+", " ", text)


def matches(a_values, b_values, fields, **schema):
    """Whether a record of b_values finds the one of a_values as its twin."""
    a = ktrandb.Database(fields, **schema)
    a.add(a_values, id="a")
    return a.match(ktrandb.Database.sharing(a).add(b_values)) is not None


class RulesAreAppliedTest(unittest.TestCase):
    def test_exactly_the_always_excluded_codes_are_left_out(self):
        # Every code up to one past the highest excluded one, and the
        # subject code: a difference in that field alone stops the pair
        # unless the code is excluded, and only while exclusion is on.
        for code in [*range(max(ktrandb.ALWAYS_EXCLUDED_CODES) + 2), ktrandb.SUBJECT_CODE]:
            fields = [{"id": "key", "type": "string", "code": 1000},
                      {"id": "other", "type": "string", "code": code}]
            for exclusion in (True, False):
                with self.subTest(code=code, exclusion=exclusion):
                    self.assertEqual(
                        matches({"key": "k", "other": "one"}, {"key": "k", "other": "two"}, fields,
                                exclusion=exclusion),
                        exclusion and code in ktrandb.ALWAYS_EXCLUDED_CODES)

    def test_exactly_the_strip_set_is_ignored_in_strings(self):
        fields = [{"id": "name", "type": "string", "code": 100}]
        for ch in map(chr, range(1, 128)):
            with self.subTest(ch=ch):
                self.assertEqual(matches({"name": "ab"}, {"name": "a" + ch + "b"}, fields),
                                 ch in ktrandb.MATCH_STRIP_SET)

    def test_the_subject_code_and_the_subject_only_type(self):
        subject = {"id": "subject", "type": "string", "code": ktrandb.SUBJECT_CODE}
        plain = {"id": "subject", "type": "string", "code": ktrandb.SUBJECT_CODE + 1}
        other = {"id": "other", "type": "string", "code": 100}
        only = ktrandb.SUBJECT_ONLY_TYPE
        cases = [
            # (fields, application type, a, b, whether they match)
            ([subject, other], only, {"subject": "s", "other": "1"}, {"subject": "s", "other": "2"}, True),
            ([subject, other], only + 1, {"subject": "s", "other": "1"}, {"subject": "s", "other": "2"}, False),
            ([plain, other], only, {"subject": "s", "other": "1"}, {"subject": "s", "other": "1"}, False),
            ([subject], only + 1, {"subject": ""}, {"subject": ""}, False),
            ([plain], only + 1, {"subject": ""}, {"subject": ""}, True),
            ([dict(subject, flags=["no_compare"]), other], only + 1,
             {"subject": "s", "other": "1"}, {"subject": "t", "other": "1"}, False),
        ]
        for fields, app_type, a, b, expected in cases:
            with self.subTest(fields=[f["code"] for f in fields], app_type=app_type, a=a, b=b):
                self.assertEqual(matches(a, b, fields, application_type=app_type, exclusion=True), expected)


class DocstringsStateTheRulesTest(unittest.TestCase):
    def test_database_names_the_always_excluded_codes(self):
        codes = ", ".join(map(str, ktrandb.ALWAYS_EXCLUDED_CODES))
        self.assertIn("(and the codes %s) stay out of matching" % codes, one_line(ktrandb.Database.__doc__))

    def test_match_quotes_the_strip_set(self):
        shown = "".join(ch for ch in ktrandb.MATCH_STRIP_SET if ch.isprintable())
        hidden = "".join(ch for ch in ktrandb.MATCH_STRIP_SET if not ch.isprintable())
        doc = one_line(ktrandb.Database.match.__doc__)
        self.assertIn('without regard to letter case, spaces and the punctuation "%s",' % shown, doc)
        # The characters the quote leaves out are those the word "spaces" covers.
        self.assertTrue(hidden.isspace(), repr(hidden))


if __name__ == "__main__":
    unittest.main()
