"""ktrandb.dask: `ktran pair` and ktrandb.diff on a Dask cluster, with the same answer.

    import ktrandb.dask
    from distributed import Client
    client = Client("tcp://scheduler:8786")       # or LocalCluster(...)
    print(ktrandb.dask.pair("a-*.csv", "b.csv", "schema.json", output="pairs.tsv"))
    # A: 1000000 records, B: 1000000 records, paired: 500123, unpaired: 499877, claimed twice: 1204
    pairs = ktrandb.dask.pair("old.vcf", "new.vcf")   # a Dask DataFrame in B's order

Each side is read in parallel (a CSV file in blocks, every other file
whole), every record gets the record-files library's partition key
(ktrandb.partition_keys), both sides are shuffled by it with Dask's shuffle,
and each part is paired by ktrandb.pair with its records of A added in A's
order. Two records that can be equal always share a key, so the twin of a
record of B, if it has one, is in B's part, and the first one in A's order
there is the first one of the whole of A. Pairing by identity (the UIDs of
vCard and iCalendar data, as ktran pairs them by default) runs first, as
its own join on the identities, and takes its records out of the content
pairing, as ktran does. So the pairs, the counts and the output are those of
`ktran pair` on the same files, for any number of workers and parts.

The computation runs on Dask's current scheduler: the distributed Client
made last, else Dask's local one.
"""
import os

import dask
import numpy as np
import pandas as pd

import ktrandb

from . import _dask_inputs as inputs
from . import _dask_output as output_format
from . import _dask_pairing as pairing
from ._dask_inputs import BLOCK_SHIFT, IDENTITY, ORD, PARTITIONS, PLACE_MASK, VALUES

__all__ = ["pair", "diff"]

DEFAULT_BLOCKSIZE = 32 << 20
_READ_OPTIONS = ("input_format", "delimiter", "strict", "fold", "encoding", "application_type", "exclusion")


def _rearrange(frame, parts):
    """frame with each row moved to the part its PARTITIONS column names,
    by Dask's task shuffle (in stages past 32 parts, which keeps the
    number of tasks near linear in the parts)."""
    from dask.dataframe.shuffle import rearrange_by_column
    return rearrange_by_column(frame, PARTITIONS, npartitions=parts, shuffle="tasks")


def _to_blocks(frame, blocks):
    """frame (indexed by ordinals of one side) in that side's blocks: part i
    holds the rows of block i, in ordinal order."""
    moved = frame.map_partitions(lambda piece: piece.assign(**{PARTITIONS: piece.index.to_numpy() >> BLOCK_SHIFT}),
                                 meta=frame._meta.assign(**{PARTITIONS: np.int64(0)}))
    return _rearrange(moved, blocks).map_partitions(
        lambda piece: piece.drop(columns=[PARTITIONS]).sort_index(), meta=frame._meta)


def _first_rows(counts):
    """The number of records before each block."""
    return np.concatenate([[0], np.cumsum(counts)[:-1]]).astype(np.int64) if counts else np.zeros(0, np.int64)


def _names(ords, ids, first_rows, numbered_type):
    """The ids of records by ordinal: the id they carry, or their row
    number (counted from 1 over the whole side) when they carry none."""
    names = np.asarray(ids, dtype=object).copy()
    missing = np.flatnonzero(pd.isna(names)) if len(names) else []
    for n in missing:
        ordinal = int(ords[n])
        names[n] = numbered_type(int(first_rows[ordinal >> BLOCK_SHIFT]) + (ordinal & PLACE_MASK) + 1)
    return names


def _named_pairs(piece, first_rows_a, first_rows_b, type_a, type_b):
    piece = pairing.unpacked_pairs(piece)
    paired = piece[pairing.A_ORD].to_numpy() != pairing.NO_RECORD
    piece[pairing.B_ID] = _names(piece.index.to_numpy(), piece[pairing.B_ID].to_numpy(), first_rows_b, type_b)
    names = piece[pairing.A_ID].to_numpy(dtype=object).copy()
    if paired.any():
        names[paired] = _names(piece[pairing.A_ORD].to_numpy()[paired], names[paired], first_rows_a, type_a)
    piece[pairing.A_ID] = names
    return piece


def _named_unpaired(piece, first_rows_a, type_a):
    piece = piece.copy()
    piece[pairing.A_ID] = _names(piece.index.to_numpy(), piece[pairing.A_ID].to_numpy(), first_rows_a, type_a)
    return piece


class _Source:
    """One side before it is read: its blocks (files) or partitions (a
    collection), which fix how many there are."""

    def __init__(self, arg, options, blocksize):
        self.arg = arg
        self.blocks = inputs.file_blocks(arg, options, blocksize) if inputs.is_paths(arg) else None
        self.count = len(self.blocks) if self.blocks is not None else arg.npartitions

    def side(self, schema, options, parts, with_identity, field_ids):
        if self.blocks is not None:
            return inputs.side_from_files(self.blocks, schema, options, parts, with_identity, field_ids)
        return inputs.side_from_collection(self.arg, schema, parts, with_identity, field_ids)


def _schema_of(a, b, schema, options):
    """The schema's dict form, and the format of A's first file ("rows"
    for a collection): the built-in schema of the first file's format when
    schema is None, as ktrandb.pair takes it."""
    first = next((arg for arg in (a, b) if inputs.is_paths(arg)), None)
    fmt_a = inputs.format_of(inputs.expand_paths(a)[0], options.get("input_format")) \
        if inputs.is_paths(a) else "rows"
    if first is None:
        return inputs.resolve_schema(schema, "csv", options), fmt_a
    fmt = inputs.format_of(inputs.expand_paths(first)[0], options.get("input_format"))
    return inputs.resolve_schema(schema, fmt, options), fmt_a


class _Plan:
    """The graph of one pairing, before anything runs."""

    def __init__(self, a, b, schema, by, partitions, blocksize, options, all_fields=False):
        if by not in ("auto", "identity", "content"):
            raise ValueError("by takes 'auto', 'identity' or 'content', got %r" % (by,))
        self.schema, fmt_a = _schema_of(a, b, schema, options)
        self.by_identity = by == "identity" or (by == "auto" and fmt_a in ("vcard", "ical"))
        # Pairing needs the compared fields alone; the others are left
        # behind as soon as the records are keyed.
        self.field_ids = [field["id"] for field in self.schema["fields"]] if all_fields \
            else ktrandb.compared_fields(self.schema)
        read_options = {key: options[key] for key in _READ_OPTIONS if options.get(key) is not None}
        source_a = _Source(a, read_options, blocksize)
        source_b = _Source(b, read_options, blocksize)
        # The parts are fixed before anything is read: by default as many
        # as A's blocks.
        self.parts = partitions or max(source_a.count, 1)
        self.side_a = source_a.side(self.schema, read_options, self.parts, self.by_identity, self.field_ids)
        self.side_b = source_b.side(self.schema, read_options, self.parts, self.by_identity, self.field_ids)
        self.first_rows_a = dask.delayed(_first_rows, pure=True)(self.side_a.counts)
        self.first_rows_b = dask.delayed(_first_rows, pure=True)(self.side_b.counts)

    def content_inputs(self):
        """Both sides' frames, without what pairing by identity took, and
        the pairs it made (None without identity)."""
        import dask.dataframe as dd
        frame_a, frame_b = self.side_a.frame, self.side_b.frame
        if not self.by_identity:
            return frame_a, frame_b, None
        ident_a = frame_a[[IDENTITY, VALUES]].dropna(subset=[IDENTITY]).reset_index()
        ident_b = frame_b[[IDENTITY, VALUES]].dropna(subset=[IDENTITY]).reset_index()
        parts = self.parts
        ident_a = ident_a.shuffle(IDENTITY, npartitions=parts, shuffle="tasks")
        ident_b = ident_b.shuffle(IDENTITY, npartitions=parts, shuffle="tasks")
        join = dask.delayed(pairing.identity_part, pure=True)
        found = [join(x, y) for x, y in zip(ident_a.to_delayed(), ident_b.to_delayed())]
        id_pairs = dd.from_delayed(found, meta=pairing.pairs_meta(), verify_meta=False)
        # The records paired by identity, by ordinal (A's taken, B's
        # paired), moved to their blocks and left out of content pairing.
        taken_a = id_pairs[[pairing.A_ORD]].map_partitions(
            lambda piece: piece.set_index(pairing.A_ORD), meta=pairing.unpaired_meta()[[]])
        paired_b = id_pairs[[pairing.A_ORD]]
        drop = dask.delayed(_without_ords, pure=True)
        rest_a = [drop(piece, taken) for piece, taken in
                  zip(frame_a.to_delayed(), _to_blocks(taken_a, self.side_a.blocks).to_delayed())]
        rest_b = [drop(piece, paired) for piece, paired in
                  zip(frame_b.to_delayed(), _to_blocks(paired_b, self.side_b.blocks).to_delayed())]
        frame_a = dd.from_delayed(rest_a, meta=frame_a._meta, divisions=frame_a.divisions, verify_meta=False)
        frame_b = dd.from_delayed(rest_b, meta=frame_b._meta, divisions=frame_b.divisions, verify_meta=False)
        return frame_a, frame_b, id_pairs

    def parts_pairs(self):
        """The delayed answers of every part: (pairs, unpaired, counts)."""
        import dask.dataframe as dd
        frame_a, frame_b, id_pairs = self.content_inputs()
        moved_a = _rearrange(frame_a, self.parts)
        moved_b = _rearrange(frame_b, self.parts)
        run = dask.delayed(pairing.pair_part, pure=True, nout=3)
        how = pairing.HOW_CONTENT if self.by_identity else pairing.HOW_NONE
        answers = [run(x, y, self.schema, self.field_ids, how)
                   for x, y in zip(moved_a.to_delayed(), moved_b.to_delayed())]
        pairs = dd.from_delayed([answer[0] for answer in answers], meta=pairing.pairs_meta(), verify_meta=False)
        if id_pairs is not None:
            pairs = dd.concat([pairs, id_pairs])
        unpaired = dd.from_delayed([answer[1] for answer in answers], meta=pairing.unpaired_meta(),
                                   verify_meta=False)
        claimed_twice = dask.delayed(lambda counts: int(sum(c[1] for c in counts)), pure=True)(
            [answer[2] for answer in answers])
        return pairs, unpaired, claimed_twice

    def ordered(self):
        """The pairs in B's order, named; A's records no record of B pairs
        with, in A's order, named; the count of A's records claimed twice."""
        import dask.dataframe as dd
        pairs, unpaired, claimed_twice = self.parts_pairs()
        name = dask.delayed(_named_pairs, pure=True)
        pieces = [name(piece, self.first_rows_a, self.first_rows_b, self.side_a.numbered_type,
                       self.side_b.numbered_type)
                  for piece in _to_blocks(pairs, self.side_b.blocks).to_delayed()]
        ordered = dd.from_delayed(pieces, meta=pairing.named_meta(), divisions=self.side_b.frame.divisions,
                                  verify_meta=False)
        name_a = dask.delayed(_named_unpaired, pure=True)
        pieces = [name_a(piece, self.first_rows_a, self.side_a.numbered_type)
                  for piece in _to_blocks(unpaired, self.side_a.blocks).to_delayed()]
        unpaired = dd.from_delayed(pieces, meta=pairing.unpaired_meta(), divisions=self.side_a.frame.divisions,
                                   verify_meta=False)
        return ordered, unpaired, claimed_twice


def _without_ords(piece, taken):
    return pairing.without(piece, taken.index.to_numpy())


def _answer_frame(ordered, by_identity):
    columns = [pairing.B_ID, pairing.A_ID] + ([pairing.BY] if by_identity else [])
    return ordered[columns]


def _pair_piece(piece, fmt, by_identity):
    return output_format.pair_lines(piece[pairing.B_ID].tolist(), piece[pairing.A_ID].tolist(),
                                    piece[pairing.BY].tolist(), fmt, by_identity)


def _unpaired_piece(piece, fmt):
    return output_format.unpaired_lines(piece[pairing.A_ID].tolist(), fmt)


def _paired_count(piece):
    return int(np.count_nonzero(piece[pairing.A_ORD].to_numpy() != pairing.NO_RECORD))


def _current_client():
    try:
        from distributed import get_client
        return get_client()
    except (ImportError, ValueError):
        return None


def _write(path, fmt, header, pieces, totals):
    """Computes the pieces of the output in order and writes them to path
    (through a temporary file beside it, renamed when complete); gives the
    totals."""
    client = _current_client()
    partial = "%s.part-%d" % (path, os.getpid())
    try:
        with open(partial, "wb") as out:
            writer = output_format.Writer(out, fmt, header)
            if client is not None:
                futures = client.compute(pieces + [totals])
                for future in futures[:-1]:
                    writer.write(future.result())
                    future.release()
                result = futures[-1].result()
            else:
                computed = dask.compute(*pieces, totals)
                for piece in computed[:-1]:
                    writer.write(piece)
                result = computed[-1]
            writer.close()
        os.replace(partial, path)
    finally:
        if os.path.exists(partial):
            os.remove(partial)
    return result


def pair(a, b, schema=None, *, output=None, format="tsv", header=False, unpaired_a=False, by="auto",
         partitions=None, blocksize=DEFAULT_BLOCKSIZE, application_type=None, exclusion=None,
         input_format=None, delimiter=None, strict=False, fold=None, encoding=None):
    """Pairs each record of b with its twin among a, as `ktran pair a b` does.

    a, b         paths or globs of data files (or lists of them) in any
                 format ktrandb.read reads, a glob's files in name order
                 one after the other; or a Dask DataFrame (one column per
                 field, "_id" and "_status" optional, missing values as no
                 value) or a Dask Bag of rows as ktrandb.pair takes them
    schema       as for ktrandb.pair; None takes the built-in schema of
                 vCard or iCalendar data
    output       None: give the pairs as a Dask DataFrame in B's order,
                 indexed by B's ordinal, columns "b" and "a" (None for no
                 twin), and "by" ("identity" or "content") when pairing by
                 identity. A path: write them there in `ktran pair`'s
                 format, byte for byte, and give the counts line that
                 ktran prints on stderr after "ktran: "
    format       "tsv", "csv" or "json", with header (tsv) and
                 unpaired_a (A's records without a twin after B's) as
                 ktran's --header and --unpaired-a
    by           "auto" (by identity first for vCard and iCalendar data,
                 as ktran does), "identity" (--by-id) or "content"
                 (--by-content)
    partitions   the number of parts pairing is split into (default: as
                 many as A's blocks); the answer never depends on it
    blocksize    bytes of a CSV file per block read (None: whole files)

    The reading options are ktrandb.read's. Records a CSV file names by
    row number are numbered over the whole file. Not as ktran: a record
    id repeated in two blocks or files of one side is not refused, and
    records that could not be read are warned about but not counted in a
    ", skipped: N" note.
    """
    if format not in output_format.FORMATS:
        raise ValueError("format takes 'tsv', 'csv' or 'json', got %r" % (format,))
    options = dict(application_type=application_type, exclusion=exclusion, input_format=input_format,
                   delimiter=delimiter, strict=strict, fold=fold, encoding=encoding)
    plan = _Plan(a, b, schema, by, partitions, blocksize, options)
    ordered, unpaired, claimed_twice = plan.ordered()
    if output is None:
        return _answer_frame(ordered, plan.by_identity)
    pieces = [dask.delayed(_pair_piece, pure=True)(piece, format, plan.by_identity) for piece in ordered.to_delayed()]
    if unpaired_a:
        pieces += [dask.delayed(_unpaired_piece, pure=True)(piece, format) for piece in unpaired.to_delayed()]
    paired = [dask.delayed(_paired_count, pure=True)(piece) for piece in ordered.to_delayed()]
    totals = dask.delayed(lambda na, nb, np_, nc: (sum(na), sum(nb), sum(np_), nc), pure=True)(
        plan.side_a.counts, plan.side_b.counts, paired, claimed_twice)
    records_a, records_b, n_paired, n_claimed = _write(os.fspath(output), format, header, pieces, totals)
    return output_format.summary(records_a, records_b, n_paired, n_claimed)


def _named_entries(piece, first_rows_a, first_rows_b, type_a, type_b):
    """The entries of diff_part in one block's part, in ordinal order, each
    (ordinal, id) named."""
    entries = piece["entry"].tolist()

    def name(pair, first_rows, numbered_type):
        ordinal, given = pair
        if given is not None:
            return given
        return numbered_type(int(first_rows[ordinal >> BLOCK_SHIFT]) + (ordinal & PLACE_MASK) + 1)

    named = []
    for item in sorted(entries, key=lambda item: item[0]):
        entry = item[-1]
        for key, side in (("a", "a"), ("b", "b")):
            if key not in entry:
                continue
            first_rows, numbered_type = (first_rows_a, type_a) if side == "a" else (first_rows_b, type_b)
            if isinstance(entry[key], list):
                entry[key] = [name(each, first_rows, numbered_type) for each in entry[key]]
            elif isinstance(entry[key], tuple):
                entry[key] = name(entry[key], first_rows, numbered_type)
        named.append(entry)
    return named


def diff(a, b, schema=None, *, partitions=None, blocksize=DEFAULT_BLOCKSIZE, application_type=None,
         exclusion=None, input_format=None, delimiter=None, strict=False, fold=None, encoding=None):
    """ktrandb.diff over the two sides, on the cluster: a Dask Bag of its
    entries in its order (those of b's records in b's order, then "gone"
    in a's order, then "claimed twice" in a's order).

    Takes a, b, the schema and the options as pair() does; pairs by content
    only, as ktrandb.diff does, and without explain (the closest record of
    A is a question for the whole of A, not for one part). Values are as
    ktrandb.diff shows rows' values: the text ktrandb.read gives.
    """
    import dask.bag as db
    import dask.dataframe as dd
    options = dict(application_type=application_type, exclusion=exclusion, input_format=input_format,
                   delimiter=delimiter, strict=strict, fold=fold, encoding=encoding)
    plan = _Plan(a, b, schema, "content", partitions, blocksize, options, all_fields=True)
    moved_a = _rearrange(plan.side_a.frame, plan.parts)
    moved_b = _rearrange(plan.side_b.frame, plan.parts)
    run = dask.delayed(pairing.diff_part, pure=True, nout=2)
    answers = [run(x, y, plan.schema, plan.field_ids) for x, y in zip(moved_a.to_delayed(), moved_b.to_delayed())]

    def keyed(entries, blocks, kind=None):
        rows = [item for item in entries if kind is None or item[1] == kind]
        ords = np.asarray([item[0] for item in rows], dtype=np.int64)
        entries = np.empty(len(rows), dtype=object)
        entries[:] = rows
        return pd.DataFrame({"entry": entries, PARTITIONS: ords >> BLOCK_SHIFT}, index=pd.Index(ords, name=ORD))

    meta = pd.DataFrame({"entry": pd.Series([], dtype=object), PARTITIONS: pd.Series([], dtype=np.int64)},
                        index=pd.Index([], dtype=np.int64, name=ORD))
    sequences = []
    for which, kind, side in ((0, None, "b"), (1, 0, "a"), (1, 1, "a")):
        blocks = plan.side_b.blocks if side == "b" else plan.side_a.blocks
        frame = dd.from_delayed([dask.delayed(keyed, pure=True)(answer[which], blocks, kind) for answer in answers],
                                meta=meta, verify_meta=False)
        moved = _rearrange(frame, blocks)
        name = dask.delayed(_named_entries, pure=True)
        sequences += [name(piece, plan.first_rows_a, plan.first_rows_b, plan.side_a.numbered_type,
                           plan.side_b.numbered_type) for piece in moved.to_delayed()]
    return db.from_delayed(sequences)
