"""Pairing one part of the two sides, in a worker, through ktrandb.

Every record that can be equal to a record of B has B's partition key, so
the part of B's key holds B's twin, if it has one; with the part's records
of A added in A's order (by ordinal), the first twin in A's order that
ktrandb.pair finds in the part is the first of the whole of A. Each record
of A is in exactly one part, so its claims, counted in its part, are all
of its claims.
"""
import marshal

import numpy as np
import pandas as pd

import ktrandb

from ._dask_inputs import ID, IDENTITY, ORD, STATUS, VALUES, unpack_values

B_ORD = "b_ord"
A_ORD = "a_ord"
B_ID = "b"
A_ID = "a"
BY = "by"
NO_RECORD = -1


HOW = "_how"
IDS = "_ids"
# How a pair was made, as HOW holds it, and as the output says it.
HOW_NONE, HOW_CONTENT, HOW_IDENTITY = 0, 1, 2
HOW_LABELS = {HOW_NONE: None, HOW_CONTENT: "content", HOW_IDENTITY: "identity"}


def pairs_meta():
    """The pairs of a part as the shuffle moves them: indexed by the
    ordinal of B's record, the ordinal of its twin (NO_RECORD: none), how
    they paired (HOW_...), and both ids packed into one object (IDS), which
    is what the shuffle's serialisation costs."""
    return pd.DataFrame({A_ORD: pd.Series([], dtype=np.int64), HOW: pd.Series([], dtype=np.int8),
                         IDS: pd.Series([], dtype=object)}, index=pd.Index([], dtype=np.int64, name=B_ORD))


def named_meta():
    """The pairs with their ids: B's id, the twin's ordinal and id (None:
    none), and how they paired ("content", "identity" or None)."""
    return pd.DataFrame({B_ID: pd.Series([], dtype=object), A_ORD: pd.Series([], dtype=np.int64),
                         A_ID: pd.Series([], dtype=object), BY: pd.Series([], dtype=object)},
                        index=pd.Index([], dtype=np.int64, name=B_ORD))


def packed_pairs(b_ords, b_ids, a_ords, a_ids, how):
    ids = np.empty(len(b_ords), dtype=object)
    ids[:] = [marshal.dumps((b, a)) for b, a in zip(b_ids.tolist(), a_ids.tolist())]
    return pd.DataFrame({A_ORD: np.asarray(a_ords, dtype=np.int64), HOW: np.asarray(how, dtype=np.int8), IDS: ids},
                        index=pd.Index(np.asarray(b_ords, dtype=np.int64), name=B_ORD))


def unpacked_pairs(piece):
    """A frame of pairs_meta as named_meta (ids as packed, not yet numbered)."""
    ids = [marshal.loads(packed) for packed in piece[IDS].tolist()]
    b_ids = np.empty(len(ids), dtype=object)
    a_ids = np.empty(len(ids), dtype=object)
    b_ids[:] = [b for b, _ in ids]
    a_ids[:] = [a for _, a in ids]
    how = np.empty(len(ids), dtype=object)
    how[:] = [HOW_LABELS[code] for code in piece[HOW].tolist()]
    return pd.DataFrame({B_ID: b_ids, A_ORD: piece[A_ORD].to_numpy(), A_ID: a_ids, BY: how}, index=piece.index)


def unpaired_meta():
    return pd.DataFrame({A_ID: pd.Series([], dtype=object)}, index=pd.Index([], dtype=np.int64, name=A_ORD))


def part_rows(frame, field_ids):
    """The records of a part in ordinal order: the frame, ktrandb.pair's
    rows, without ids (ktrandb.pair names them by their place, from 1: ids
    may repeat across blocks until they are numbered), and their ids."""
    frame = frame.sort_index()
    rows = []
    ids = np.empty(len(frame), dtype=object)
    for n, (status, packed) in enumerate(zip(frame[STATUS].tolist(), frame[VALUES].tolist())):
        values = unpack_values(packed)
        ids[n] = values[0]
        row = dict(zip(field_ids, values[1:]))
        if status:
            row[STATUS] = status
        rows.append(row)
    return frame, rows, ids


def pair_part(a, b, schema, field_ids, by_code):
    """The pairs of one part (pairs_meta, each paired one made as by_code
    says), its records of A no record of B pairs with (unpaired_meta), and
    its counts: records of A, records of A claimed more than once."""
    a, a_rows, a_ids = part_rows(a, field_ids)
    b, b_rows, b_ids = part_rows(b, field_ids)
    found = ktrandb.pair(a_rows, b_rows, schema) if b_rows else []
    twins = np.fromiter((NO_RECORD if twin is None else twin - 1 for _, twin in found), dtype=np.int64,
                        count=len(found))
    paired = twins != NO_RECORD
    a_ords = a.index.to_numpy()
    twin_ords = np.full(len(b), NO_RECORD, dtype=np.int64)
    twin_ids = np.full(len(b), None, dtype=object)
    how = np.full(len(b), HOW_NONE, dtype=np.int8)
    if len(a):
        twin_ords[paired] = a_ords[twins[paired]]
        twin_ids[paired] = a_ids[twins[paired]]
    how[paired] = by_code
    pairs = packed_pairs(b.index.to_numpy(), b_ids, twin_ords, twin_ids, how)
    claims = np.bincount(twins[paired], minlength=len(a)) if len(a) else np.zeros(0, dtype=np.int64)
    unclaimed = claims == 0
    unpaired = pd.DataFrame({A_ID: a_ids[unclaimed]}, index=pd.Index(a_ords[unclaimed], name=A_ORD))
    counts = np.array([len(a), int(np.count_nonzero(claims > 1))], dtype=np.int64)
    return pairs, unpaired, counts


def identity_part(a, b):
    """Pairing by identity within one part of identities: each identity's
    first holder in B's order pairs with its first holder in A's order.
    Gives the pairs (pairs_meta, "identity") and the ordinals of the
    records of A they took."""
    a = a.sort_values(ORD).drop_duplicates(IDENTITY)
    b = b.sort_values(ORD).drop_duplicates(IDENTITY)
    a, b = (side.assign(**{ID: [unpack_values(packed)[0] for packed in side[VALUES].tolist()]}) for side in (a, b))
    both = b.merge(a, on=IDENTITY, suffixes=("_b", "_a"))
    return packed_pairs(both[ORD + "_b"].to_numpy(), both[ID + "_b"].to_numpy(dtype=object),
                        both[ORD + "_a"].to_numpy(), both[ID + "_a"].to_numpy(dtype=object),
                        np.full(len(both), HOW_IDENTITY, dtype=np.int8))


def without(frame, ords):
    """frame without the records whose ordinals ords holds."""
    if len(ords) == 0:
        return frame
    return frame[~frame.index.isin(ords)]


def diff_part(a, b, schema, field_ids):
    """ktrandb.diff over one part: the entries for its records of B, as
    (B's ordinal, entry), and for its records of A, as (A's ordinal, 0 for
    "gone" or 1 for "claimed twice", entry). Each id in an entry is
    (ordinal, id or None until numbered)."""
    a, a_rows, a_ids = part_rows(a, field_ids)
    b, b_rows, b_ids = part_rows(b, field_ids)
    entries = ktrandb.diff(a_rows, b_rows, schema)
    a_ords, b_ords = a.index.to_numpy(), b.index.to_numpy()

    def name_a(number):
        return int(a_ords[number - 1]), a_ids[number - 1]

    def name_b(number):
        return int(b_ords[number - 1]), b_ids[number - 1]

    b_entries, a_entries = [], []
    for entry in entries:
        if entry["kind"] == "claimed twice":
            entry["a"] = name_a(entry["a"])
            entry["b"] = [name_b(number) for number in entry["b"]]
            a_entries.append((entry["a"][0], 1, entry))
        elif entry["kind"] == "gone":
            entry["a"] = name_a(entry["a"])
            a_entries.append((entry["a"][0], 0, entry))
        else:
            entry["b"] = name_b(entry["b"])
            if "a" in entry:
                entry["a"] = name_a(entry["a"])
            b_entries.append((entry["b"][0], entry))
    return b_entries, a_entries


__all__ = ["pair_part", "identity_part", "diff_part", "without", "pairs_meta", "named_meta", "unpacked_pairs",
           "unpaired_meta"]
