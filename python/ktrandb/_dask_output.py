"""The pairs in `ktran pair`'s output formats, byte for byte, piece by piece.

A piece is one partition of the ordered pairs (or of A's records no record
of B pairs with); the writer puts the pieces in order between what the
format opens and closes with. Ids are written as the files gave them: a str
that came from a file holds its bytes that are no UTF-8 as surrogates
(os.fsdecode), and they go back out as those bytes.
"""
import json

FORMATS = ("tsv", "csv", "json")


def _bytes(text):
    return str(text).encode("utf-8", "surrogateescape")


def _csv_cell(text):
    text = str(text)
    if not any(ch in text for ch in ',"\r\n'):
        return text
    return '"' + text.replace('"', '""') + '"'


def _json_text(text):
    # As the tool's JSON writer: no escapes beyond what JSON needs, bytes
    # that are no UTF-8 as U+FFFD.
    text = str(text).encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    return json.dumps(text, ensure_ascii=False)


def opening(fmt, header):
    if fmt == "csv":
        return b"b,a\r\n"
    if fmt == "tsv":
        return b"b\ta\n" if header else b""
    return b"["


def closing(fmt, any_entry):
    if fmt != "json":
        return b""
    return b"\n]\n" if any_entry else b"]\n"


def pair_lines(b_ids, a_ids, how, fmt, by_identity):
    """The lines of pairs (b id, a id or None, how they paired) as bytes:
    for json the entries, separated by commas."""
    lines = []
    if fmt == "tsv":
        for b, a in zip(b_ids, a_ids):
            lines.append(_bytes(b) + b"\t" + (_bytes(a) if a is not None else b"-") + b"\n")
    elif fmt == "csv":
        for b, a in zip(b_ids, a_ids):
            lines.append(_bytes(_csv_cell(b)) + b"," + (_bytes(_csv_cell(a)) if a is not None else b"") + b"\r\n")
    else:
        for b, a, by in zip(b_ids, a_ids, how):
            entry = '\n  {\n    "b": %s,\n    "a": %s' % (_json_text(b), _json_text(a) if a is not None else "null")
            if by_identity and a is not None:
                entry += ',\n    "by": "%s"' % by
            lines.append((entry + "\n  }").encode("utf-8"))
    return (b"," if fmt == "json" else b"").join(lines)


def unpaired_lines(a_ids, fmt):
    """The lines of A's records no record of B pairs with, as pair_lines."""
    if fmt == "tsv":
        return b"".join(b"-\t" + _bytes(a) + b"\n" for a in a_ids)
    if fmt == "csv":
        return b"".join(b"," + _bytes(_csv_cell(a)) + b"\r\n" for a in a_ids)
    return b",".join(('\n  {\n    "b": null,\n    "a": %s\n  }' % _json_text(a)).encode("utf-8") for a in a_ids)


def counted(count, noun):
    return "%d %s%s" % (count, noun, "" if count == 1 else "s")


def summary(records_a, records_b, paired, claimed_twice):
    """The counts line ktran pair prints on stderr after "ktran: "."""
    return "A: %s, B: %s, paired: %d, unpaired: %d, claimed twice: %d" % (
        counted(records_a, "record"), counted(records_b, "record"), paired, records_b - paired, claimed_twice)


class Writer:
    """Writes the pieces of one output in order."""

    def __init__(self, out, fmt, header):
        self._out = out
        self._fmt = fmt
        self._any = False
        out.write(opening(fmt, header))

    def write(self, piece):
        """One piece, as pair_lines or unpaired_lines give it."""
        if not piece:
            return
        if self._fmt == "json" and self._any:
            self._out.write(b",")
        self._out.write(piece)
        self._any = True

    def close(self):
        self._out.write(closing(self._fmt, self._any))
