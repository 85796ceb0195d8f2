"""None in the place of any argument of any bound function is refused with
an exception, never a crash of the interpreter.

The calls are generated from the module itself: every function of ktrandb
and every method, static method and property of its classes, with the
parameters its signature lists. Each is first called with valid arguments
(so that a refusal of None is not a refusal of another argument), then
once per parameter with None in its place. The calls run in a child
interpreter; after a crash the sweep goes on in a new one from the next
call, so that one run names every call that crashes."""

import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import ktrandb

FIELDS = [{"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]

# Where None has a meaning of its own, the call may succeed; where a
# function documents a refusal other than TypeError for None, it is listed
# here with that exception.
DOCUMENTED = {
    # "None is accepted only for a field that has no value yet".
    ("Record.__setitem__", "value"): "ValueError",
}


def fresh_database(folder):
    db = ktrandb.Database(FIELDS)
    db.add({"name": "Ana", "n": 1}, id="r1")
    return db


def data_file(folder):
    path = os.path.join(folder, "rows.csv")
    if not os.path.exists(path):
        with open(path, "w", encoding="utf-8") as f:
            f.write("_id,name,n\nr1,Ana,1\n")
    return path


# A valid value for each parameter, by name, made anew for every call (a
# call may change what it is given); (function, parameter) entries come
# before the parameter's name alone.
VALID = {
    "self:Database": fresh_database,
    "self:Record": lambda folder: fresh_database(folder)["r1"],
    "self:_RecordIterator": lambda folder: iter(fresh_database(folder)),
    "fields": lambda folder: FIELDS,
    "application_type": lambda folder: 1,
    "exclusion": lambda folder: True,
    "other": fresh_database,
    "values": lambda folder: {"name": "Li", "n": 2},
    "id": lambda folder: "r1",
    ("Database.add", "id"): lambda folder: "x1",
    "rows": lambda folder: [{"name": "Li", "n": 2}],
    "record": lambda folder: fresh_database(folder)["r1"],
    "sort": lambda folder: True,
    "records": lambda folder: -1,
    ("Database.dump", "fields"): lambda folder: -1,
    ("Record.dump", "fields"): lambda folder: -1,
    "field": lambda folder: "name",
    "value": lambda folder: "Pat",
    "default": lambda folder: "none",
    "short": lambda folder: False,
    ("Record.__eq__", "arg0"): lambda folder: fresh_database(folder)["r1"],
    ("Record.status", "arg1"): lambda folder: 2,
    "a_rows": lambda folder: [{"name": "Ana", "n": 1}],
    ("read", "path"): data_file,
    "b_rows": data_file,
    "schema": lambda folder: FIELDS,
    "explain": lambda folder: True,
    "by_identity": lambda folder: True,
    "identity": lambda folder: True,
    "partitions": lambda folder: 2,
    "threads": lambda folder: 2,
    "input_format": lambda folder: "csv",
    "delimiter": lambda folder: ",",
    "strict": lambda folder: True,
    "fold": lambda folder: "unicode",
    "encoding": lambda folder: "utf-8",
    "writable": lambda folder: True,
    "self:_ReadFile": lambda folder: ktrandb.read(data_file(folder), FIELDS)[1]._file,
    ("write", "path"): lambda folder: os.path.join(folder, "written.csv"),
    ("write", "rows"): lambda folder: read_for_write(folder, True),
    ("write", "source"): lambda folder: read_for_write(folder, False)[0],
}

_READ_FOR_WRITE = {}


def read_for_write(folder, fresh):
    """The rows write() is given, and a row of the same read for its
    source."""
    if fresh or folder not in _READ_FOR_WRITE:
        _READ_FOR_WRITE[folder] = ktrandb.read(data_file(folder), FIELDS)[1]
    return _READ_FOR_WRITE[folder]

_SIGNATURE = re.compile(r"^[\w.]*\((?P<params>.*)\)( -> .*)?$")


def parameters(function):
    """The parameters pybind11 lists on the first line of the docstring, as
    (name, keyword only); a slot wrapper takes self alone."""
    if type(function).__name__ == "wrapper_descriptor":
        return [("self", False)]
    match = _SIGNATURE.match((function.__doc__ or "").split("\n", 1)[0])
    if match is None:
        raise AssertionError("no signature on the first line of %r" % function.__doc__)
    found, keyword_only, depth, part = [], False, 0, ""
    for char in match.group("params") + ",":
        if char in "[(":
            depth += 1
        elif char in "])":
            depth -= 1
        if char != "," or depth:
            part += char
            continue
        name = part.strip().split(":")[0].split("=")[0].strip()
        part = ""
        if name == "*":
            keyword_only = True
        elif name:
            found.append((name, keyword_only))
    return found


def callables():
    """(name, function, its class or None) for every bound callable."""
    found = []
    for name, value in sorted(vars(ktrandb).items()):
        if type(value).__name__ == "builtin_function_or_method":
            found.append((name, value, None))
        elif type(value).__name__ == "pybind11_type":
            for attribute, member in sorted(vars(value).items()):
                label = value.__name__ + "." + attribute
                if isinstance(member, property):
                    found.append((label + ".fget", member.fget, value))
                    if member.fset is not None:
                        found.append((label + ".fset", member.fset, value))
                elif isinstance(member, staticmethod):
                    found.append((label, member.__func__, None))
                elif callable(member) and attribute != "__doc__":
                    found.append((label, member, value))
    return found


def cases():
    """One case per call: (label, parameter given None or None for the
    valid call)."""
    found = []
    for label, function, _ in callables():
        # A class made only by the module has the interpreter's slot for a
        # constructor, which refuses any call.
        if type(function).__name__ != "wrapper_descriptor":
            found.append((label, None))
        for name, _ in parameters(function):
            found.append((label, name))
    return found


def valid_value(label, name, owner, first, folder):
    base = re.sub(r"\.f[gs]et$", "", label)
    if first and owner is not None:
        key = "self:" + owner.__name__
    else:
        key = (base, name) if (base, name) in VALID else name
    if key not in VALID:
        raise LookupError("no valid value for parameter %r of %s: add one to VALID" % (name, label))
    return VALID[key](folder)


def call(label, none_at, folder):
    """Calls the function with valid arguments, None at none_at."""
    function, owner = next((f, o) for name, f, o in callables() if name == label)
    args, kwargs = [], {}
    for position, (name, keyword_only) in enumerate(parameters(function)):
        value = None if name == none_at else valid_value(label, name, owner, position == 0, folder)
        if keyword_only:
            kwargs[name] = value
        else:
            args.append(value)
    if label == "Database.__init__" and none_at != "self":
        # A new object for the constructor, as Database(...) makes one.
        return ktrandb.Database(*args[1:], **kwargs)
    return function(*args, **kwargs)


def sweep(start):
    """The child's part: runs the cases from start on, one JSON line each,
    the case's number written before the call so that a crash names it."""
    with tempfile.TemporaryDirectory() as folder:
        for number, (label, none_at) in enumerate(cases()):
            if number < start:
                continue
            print(json.dumps({"start": number}), flush=True)
            try:
                result = call(label, none_at, folder)
                outcome = {"number": number, "error": None}
                if result is NotImplemented:
                    outcome["returned"] = "NotImplemented"
            except Exception as error:  # every kind is reported
                outcome = {"number": number, "error": type(error).__name__, "message": str(error)}
            print(json.dumps(outcome), flush=True)


def run_sweep():
    """Every case's outcome, by number; a crash is {"crashed": returncode}."""
    outcomes, start = {}, 0
    while True:
        done = subprocess.run([sys.executable, os.path.abspath(__file__), "--sweep", str(start)],
                              capture_output=True, text=True, timeout=300)
        started = None
        for line in done.stdout.splitlines():
            entry = json.loads(line)
            if "start" in entry:
                started = entry["start"]
            else:
                outcomes[entry["number"]] = entry
                started = None
        if done.returncode == 0:
            return outcomes
        if started is None:
            raise AssertionError("the sweep failed outside any call:\n" + done.stderr)
        outcomes[started] = {"crashed": done.returncode, "stderr": done.stderr[-2000:]}
        start = started + 1


class NoneArgumentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cases = cases()
        cls.outcomes = run_sweep()

    def test_the_sweep_reaches_the_module_and_its_classes(self):
        labels = {label for label, _ in self.cases}
        for expected in ("read", "pair", "diff", "Database.sharing", "Database.match", "Record.text",
                         "Record.status.fset", "_RecordIterator.__next__"):
            self.assertIn(expected, labels)

    def test_every_function_takes_its_valid_arguments(self):
        for number, (label, none_at) in enumerate(self.cases):
            if none_at is None:
                with self.subTest(label):
                    self.assertEqual(self.outcomes[number], {"number": number, "error": None})

    def test_none_anywhere_is_refused_without_a_crash(self):
        for number, (label, none_at) in enumerate(self.cases):
            if none_at is None:
                continue
            with self.subTest(function=label, parameter=none_at):
                outcome = self.outcomes[number]
                self.assertNotIn("crashed", outcome, outcome.get("stderr"))
                allowed = {None, "TypeError", DOCUMENTED.get((label, none_at))}
                self.assertIn(outcome["error"], allowed, outcome.get("message"))

    def test_a_database_or_record_argument_must_not_be_none(self):
        # Where the function needs an object of the module, None is a
        # TypeError, never a call on nothing; an operator answers
        # NotImplemented, as Python's protocol has it.
        for number, (label, none_at) in enumerate(self.cases):
            is_property = label.endswith((".fget", ".fset"))
            if none_at in ("self", "other", "record") or (is_property and none_at == "arg0"):
                with self.subTest(function=label, parameter=none_at):
                    outcome = self.outcomes[number]
                    refused = outcome.get("error") == "TypeError" or outcome.get("returned") == "NotImplemented"
                    self.assertTrue(refused, outcome)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--sweep"]:
        sweep(int(sys.argv[2]))
    else:
        unittest.main()
