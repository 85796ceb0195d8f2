"""One side of a pairing as a Dask DataFrame of records, keyed for pairing.

Files are read by ktrandb.read, as ktran reads them: a CSV file in blocks
cut at line ends outside quotes (each block read with the file's header
lines before it), any other file whole. The caller's own Dask DataFrames and
bags of rows are taken partition by partition.

Every record carries its ordinal, (block << 32) | place in the block, which
orders the records as the side lists them; the frame is indexed by it, one
partition per block, so that the divisions of the side are known without
reading anything. Records a CSV file names by their row number carry no id
(None) until the output numbers them, since a block does not know how many
rows came before it.
"""
import glob
import marshal
import os
import pickle

import dask
import numpy as np
import pandas as pd

import ktrandb

ORD = "_ord"
PARTITIONS = "_partitions"   # the column dask's shuffle reads as the target part
ID = "_id"
STATUS = "_status"
IDENTITY = "_identity"
VALUES = "_values"
BLOCK_SHIFT = 32
PLACE_MASK = (1 << BLOCK_SHIFT) - 1

_EXTENSIONS = {".csv": "csv", ".tsv": "csv", ".vcf": "vcard", ".vcard": "vcard", ".ics": "ical", ".ical": "ical"}
_GLOB_CHARS = "*?["
_SAMPLES = {
    "vcard": b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:x\r\nEND:VCARD\r\n",
    "ical": b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20260101T100000Z\r\n"
            b"END:VEVENT\r\nEND:VCALENDAR\r\n",
}
_SCAN_PIECE = 16 << 20


class Side:
    """The records of one side: frame (indexed by ORD, one partition per
    block, divisions known), the blocks' row counts as delayed ints (for
    the row numbers of CSV records without an id), and how such a record's
    id is written (str for a file, int for rows, as ktrandb.pair gives)."""

    def __init__(self, frame, counts, numbered_type, fmt):
        self.frame = frame
        self.counts = counts
        self.numbered_type = numbered_type
        self.format = fmt

    @property
    def blocks(self):
        return self.frame.npartitions


def expand_paths(arg):
    """The files a path, glob or list of them names, in order: a glob's
    matches sorted by name. FileNotFoundError for a glob matching nothing."""
    if isinstance(arg, (list, tuple)):
        return [path for item in arg for path in expand_paths(item)]
    path = os.fspath(arg)
    if isinstance(path, bytes):
        path = os.fsdecode(path)
    if os.path.exists(path) or not any(ch in path for ch in _GLOB_CHARS):
        return [path]
    matches = sorted(glob.glob(path))
    if not matches:
        raise FileNotFoundError("no file matches %r" % path)
    return matches


def is_paths(arg):
    if isinstance(arg, (str, bytes, os.PathLike)):
        return True
    return isinstance(arg, (list, tuple)) and len(arg) > 0 and all(is_paths(item) for item in arg)


def format_of(path, input_format):
    """"csv", "vcard" or "ical", as ktran tells it: the option, else the
    extension, else the first line."""
    if input_format:
        return input_format
    if os.path.isdir(path):
        names = sorted(os.listdir(path))
        return "ical" if any(n.lower().endswith(".ics") for n in names) and \
            not any(n.lower().endswith(".vcf") for n in names) else "vcard"
    ext = os.path.splitext(path)[1].lower()
    if ext in _EXTENSIONS:
        return _EXTENSIONS[ext]
    with open(path, "rb") as data:
        head = data.read(4096).lstrip(b"\xef\xbb\xbf").lstrip().upper()
    if head.startswith(b"BEGIN:VCARD"):
        return "vcard"
    if head.startswith(b"BEGIN:VCALENDAR"):
        return "ical"
    return "csv"


def resolve_schema(schema, fmt, options):
    """The schema's dict form: the one given, or the built-in one of the
    format (vCard, iCalendar); TypeError for CSV without one."""
    if fmt == "csv" and schema is None:
        raise TypeError("CSV data needs a schema (`ktran schema init FILE` drafts one)")
    sample = _SAMPLES.get(fmt, b"_id\n")
    overrides = {k: options[k] for k in ("application_type", "exclusion") if options.get(k) is not None}
    with _MemoryFile(sample) as path:
        return ktrandb.read(path, schema, input_format=fmt, **overrides)[0]


class _MemoryFile:
    """Bytes as a file that ktrandb.read can open by name."""

    def __init__(self, *pieces):
        self._fd = os.memfd_create("ktrandb-block")
        with open(self._fd, "wb", closefd=False) as out:
            for piece in pieces:
                out.write(piece)

    def __enter__(self):
        return "/proc/self/fd/%d" % self._fd

    def __exit__(self, *exc):
        os.close(self._fd)


class Block:
    """A file, or the bytes [start, stop) of a CSV file read after its header."""

    def __init__(self, path, fmt, header=None, start=0, stop=None):
        self.path, self.format, self.header, self.start, self.stop = path, fmt, header, start, stop


def _header_end(data):
    """Where a CSV file's header ends: after its first line, and a "sep="
    line before it, each ended outside quotes; None when not in data."""
    pos = 0
    for _ in range(2):
        found = _line_end(data, pos, 0)
        if found is None:
            return None
        line = data[pos:found[0]].lstrip(b"\xef\xbb\xbf")
        pos = found[0]
        if not line.lower().startswith(b"sep="):
            return pos
    return pos


def _line_end(data, pos, quotes):
    """(the position after the first line end at or past pos that is
    outside quotes, the quotes before it), given the quotes before pos;
    None when data holds no such line end."""
    while True:
        newline = data.find(b"\n", pos)
        if newline < 0:
            return None
        quotes += data.count(b'"', pos, newline)
        if quotes % 2 == 0:
            return newline + 1, quotes
        pos = newline + 1


def _cuts(data, start, size, blocksize):
    """The places from start on where blocks of about blocksize bytes
    begin, each after a line end outside quotes, then size. Quotes are
    counted from start, which is where a line begins."""
    cuts = [start]
    quotes, pos, target = 0, start, start + blocksize
    data.seek(start)
    buf, buf_start = b"", start
    while target < size:
        if target >= buf_start + len(buf):
            quotes += buf.count(b'"', pos - buf_start)
            pos = buf_start = buf_start + len(buf)
            buf = data.read(_SCAN_PIECE)
            if not buf:
                break
            continue
        quotes += buf.count(b'"', pos - buf_start, target - buf_start)
        pos = target
        found = _line_end(buf, target - buf_start, quotes)
        if found is None:
            more = data.read(_SCAN_PIECE)
            if not more:
                break
            buf, buf_start = buf[pos - buf_start:] + more, pos
            continue
        end, quotes = found
        pos = buf_start + end
        cuts.append(pos)
        target = pos + blocksize
    if cuts[-1] < size:
        cuts.append(size)
    return cuts


def csv_blocks(path, blocksize, encoding):
    """The blocks of a CSV file of about blocksize bytes each, cut at line
    ends outside quotes; the whole file as one block when it is small, has
    no blocksize, or is in an encoding whose line ends are not the byte
    "\\n" (UTF-16)."""
    size = os.path.getsize(path)
    whole = [Block(path, "csv")]
    if not blocksize or size <= blocksize or (encoding and encoding.lower().replace("-", "") != "utf8"):
        return whole
    with open(path, "rb") as data:
        head = data.read(1 << 20)
        if head[:2] in (b"\xff\xfe", b"\xfe\xff"):
            return whole
        header_end = _header_end(head)
        if header_end is None or header_end >= size:
            return whole
        cuts = _cuts(data, header_end, size, blocksize)
    header = head[:header_end]
    return [Block(path, "csv", header, start, stop) for start, stop in zip(cuts, cuts[1:])]


def read_block(block, schema, options):
    """The rows of one block as ktrandb.read reads them (without their
    identities), their ids (None for a CSV record named by its row number,
    which only the whole file knows) and their identities."""
    if block.header is None:
        rows = ktrandb.read(block.path, schema, identity=True, **options)[1]
    else:
        with open(block.path, "rb") as data:
            data.seek(block.start)
            body = data.read(block.stop - block.start)
        with _MemoryFile(block.header, body) as path:
            del body
            try:
                rows = ktrandb.read(path, schema, identity=True, **dict(options, input_format="csv"))[1]
            except ValueError as error:
                # The reader names the block's stand-in, and its lines
                # from the block's start: say which file and block.
                raise ValueError(str(error).replace(path, "%s (the block from byte %d; its header counts as "
                                                          "line 1)" % (block.path, block.start))) from None
    numbered = block.format == "csv"
    identities = [row.pop(IDENTITY) for row in rows]
    ids = [row[ID] if ident is not None or not numbered else None for row, ident in zip(rows, identities)]
    return rows, ids, identities


def pack_values(values):
    """A record's values (a tuple) as one bytes object: the shuffle then
    moves one object per record instead of one per value, which is what
    its serialisation costs. Values of a file are str or None (marshal);
    a caller's rows may hold any object that pickles."""
    try:
        return b"m" + marshal.dumps(values)
    except ValueError:
        return b"p" + pickle.dumps(values, protocol=pickle.HIGHEST_PROTOCOL)


def unpack_values(packed):
    return marshal.loads(packed[1:]) if packed[:1] == b"m" else pickle.loads(packed[1:])


def records_frame(rows, ids, identities, index, field_ids, schema, parts, with_identity):
    """The frame of a block's rows: ORD as index, PARTITIONS (the row's
    part among parts, by the library's partition key), STATUS, IDENTITY
    (with_identity), and VALUES: the record's id (None for a row number)
    and its values of field_ids, packed (pack_values)."""
    columns = {PARTITIONS: np.asarray(ktrandb.partition_keys(rows, schema, partitions=parts), dtype=np.int64)
               if rows else np.zeros(0, dtype=np.int64)}
    columns[STATUS] = np.asarray([row.get(STATUS, 0) for row in rows], dtype=np.int64)
    if with_identity:
        columns[IDENTITY] = pd.Series(identities, dtype=object, index=index)
    packed = np.empty(len(rows), dtype=object)
    packed[:] = [pack_values((given,) + tuple(row.get(field) for field in field_ids))
                 for given, row in zip(ids, rows)]
    columns[VALUES] = pd.Series(packed, dtype=object, index=index)
    return pd.DataFrame(columns, index=index)


def meta_frame(field_ids, with_identity):
    columns = {PARTITIONS: pd.Series([], dtype=np.int64), STATUS: pd.Series([], dtype=np.int64)}
    if with_identity:
        columns[IDENTITY] = pd.Series([], dtype=object)
    columns[VALUES] = pd.Series([], dtype=object)
    return pd.DataFrame(columns, index=pd.Index([], dtype=np.int64, name=ORD))


def ordinals(block_number, count):
    return pd.Index(np.arange(count, dtype=np.int64) + (block_number << BLOCK_SHIFT), name=ORD)


def _file_block_frame(block, block_number, schema, options, parts, field_ids, with_identity):
    rows, ids, identities = read_block(block, schema, options)
    return records_frame(rows, ids, identities, ordinals(block_number, len(rows)), field_ids, schema, parts,
                         with_identity)


def divisions_of(blocks):
    return tuple(n << BLOCK_SHIFT for n in range(blocks)) + (((blocks - 1) << BLOCK_SHIFT) | PLACE_MASK,)


def file_blocks(arg, options, blocksize):
    """The blocks of paths or globs of data files, in order."""
    blocks = []
    for path in expand_paths(arg):
        fmt = format_of(path, options.get("input_format"))
        if fmt == "csv" and not os.path.isdir(path):
            blocks.extend(csv_blocks(path, blocksize, options.get("encoding")))
        else:
            blocks.append(Block(path, fmt))
    return blocks


def side_from_files(blocks, schema, options, parts, with_identity, field_ids):
    """The Side of the blocks of data files (file_blocks), with the fields
    field_ids (the others are left behind once the records are keyed)."""
    import dask.dataframe as dd
    make = dask.delayed(_file_block_frame, pure=True)
    pieces = [make(block, n, schema, options, parts, field_ids, with_identity) for n, block in enumerate(blocks)]
    frame = dd.from_delayed(pieces, meta=meta_frame(field_ids, with_identity), divisions=divisions_of(len(blocks)),
                            verify_meta=False)
    counts = [dask.delayed(len, pure=True)(piece) for piece in frame.to_delayed()]
    return Side(frame, counts, str, blocks[0].format)


def _rows_frame(rows, block_number, schema, parts, field_ids, with_identity):
    all_ids = [field["id"] for field in schema["fields"]]
    rows = [_as_dict(row, all_ids) for row in rows]
    identities = [row.pop(IDENTITY, None) for row in rows]
    ids = [row.get(ID) for row in rows]
    return records_frame(rows, ids, identities, ordinals(block_number, len(rows)), field_ids, schema, parts,
                         with_identity)


def _as_dict(row, field_ids):
    if isinstance(row, dict):
        return dict(row)
    if isinstance(row, tuple):
        return dict(zip(field_ids, row))
    raise TypeError("a row is a dict or a tuple, got %s" % type(row).__name__)


def _frame_rows(frame):
    """A caller's DataFrame partition as rows: pandas' missing values
    (NaN, NaT, None) as no value, numpy scalars as Python ones."""
    columns = list(frame.columns)
    values = []
    for column in columns:
        series = frame[column]
        missing = series.isna().to_numpy()
        items = series.astype(object).tolist()
        values.append([None if gone else item for item, gone in zip(items, missing)])
    return [dict(zip(columns, items)) for items in zip(*values)] if columns else [{} for _ in range(len(frame))]


def _dataframe_piece(frame, block_number, schema, parts, field_ids, with_identity):
    return _rows_frame(_frame_rows(frame), block_number, schema, parts, field_ids, with_identity)


def side_from_collection(arg, schema, parts, with_identity, field_ids):
    """The Side of a Dask DataFrame (one column per field, "_id" and
    "_status" optional) or a Dask Bag of rows (dicts or tuples), with the
    fields field_ids."""
    import dask.bag as db
    import dask.dataframe as dd
    if isinstance(arg, dd.DataFrame):
        convert = dask.delayed(_dataframe_piece, pure=True)
    elif isinstance(arg, db.Bag):
        convert = dask.delayed(_rows_frame, pure=True)
    else:
        raise TypeError("a side is paths of data files, a Dask DataFrame or a Dask Bag of rows, got %s"
                        % type(arg).__name__)
    pieces = [convert(piece, n, schema, parts, field_ids, with_identity) for n, piece in enumerate(arg.to_delayed())]
    frame = dd.from_delayed(pieces, meta=meta_frame(field_ids, with_identity), divisions=divisions_of(len(pieces)),
                            verify_meta=False)
    counts = [dask.delayed(len, pure=True)(piece) for piece in frame.to_delayed()]
    return Side(frame, counts, int, "rows")
