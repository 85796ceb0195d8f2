/*
 * Writes a finished diff as text, tsv or JSON lines. WriteDiff makes one CDiffWriter per thread
 * and gives each a block of B's records; the base class loads what an entry needs and the subclass
 * for the format appends it to the writer's own text. Each round of blocks goes to the sink in B's
 * order, and the one-sided records of A follow from the first writer. The writers share the diff
 * and read it without changing it, so they need no locks. The Append helpers quote and escape
 * values, and also serve ClosestText and ClosestJson.
 */
#include "DiffOutput.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "recordfiles/Parallel.h"

namespace {

using COrderedJson = nlohmann::ordered_json;

// Output is handed on once this much of it is made.
constexpr size_t g_nPieceBytes = size_t(1) << 20;

// How many entries ahead the records of A are asked for.
constexpr size_t g_nAhead = 8;

// Entries are written in blocks of this many, each block on one thread.
constexpr size_t g_nWriteBlock = 8192;

// Gives the "kind" of a JSON entry. The text and tsv writers spell these words out themselves, so
// a renamed kind has to change there as well. The word goes into the JSON unescaped and must stay
// free of quotes and backslashes.
const char* KindName(EDiffKind eKind)
{
    switch (eKind) {
    case EDiffKind::eSame: return "same";
    case EDiffKind::eChanged: return "changed";
    case EDiffKind::eNew: break;
    }
    return "new";
}

// The text as a JSON string, byte for byte as nlohmann::json serialises it
// (UTF-8 kept, invalid bytes replaced): printable ASCII without quotes or
// backslashes is copied as it is, which is most values; the rest goes
// through the library.
void AppendJsonString(std::string& strOut, std::string_view strText)
{
    bool bPlain = true;
    // Bytes from 0x80 up are caught whether char is signed or not: as negative numbers they fall
    // below 0x20, as positive ones they lie above 0x7E. So text that is not ASCII takes the
    // library's path.
    for (char ch : strText)
        if (ch < 0x20 || ch > 0x7E || ch == '"' || ch == '\\') {
            bPlain = false;
            break;
        }
    if (!bPlain) {
        // The replace handler puts U+FFFD for bytes that are not valid UTF-8; the default one
        // would throw in the middle of the output.
        strOut += COrderedJson(std::string(strText)).dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
        return;
    }
    strOut += '"';
    strOut.append(strText.data(), strText.size());
    strOut += '"';
}

// Values are quoted as JSON strings, so that blanks, tabs and line breaks
// inside them can be seen.
void AppendQuoted(std::string& strOut, const CValueView& value)
{
    // Unquoted, so that a missing value cannot be taken for an empty one, which shows as "".
    if (!value.bPresent)
        strOut += "(none)";
    else
        AppendJsonString(strOut, value.strRaw);
}

// A value as JSON: its text, or null for none.
void AppendJsonValue(std::string& strOut, const CValueView& value)
{
    if (!value.bPresent)
        strOut += "null";
    else
        AppendJsonString(strOut, value.strRaw);
}

// Tabs and line breaks would break the row apart.
void AppendTsvCell(std::string& strOut, std::string_view strText)
{
    // The backslash is doubled so that a reader can undo the escapes: a tab becomes \t, while a
    // backslash followed by the letter t becomes \\t.
    for (char ch : strText) {
        switch (ch) {
        case '\\': strOut += "\\\\"; break;
        case '\t': strOut += "\\t"; break;
        case '\n': strOut += "\\n"; break;
        case '\r': strOut += "\\r"; break;
        default: strOut += ch;
        }
    }
}

// A missing value and an empty one both give an empty cell; the text and JSON forms keep them
// apart.
void AppendTsvValue(std::string& strOut, const CValueView& value)
{
    if (value.bPresent)
        AppendTsvCell(strOut, value.strRaw);
}

// How a pair paired, when the diff pairs by identity first.
const char* ByName(const CDiffEntry& entry) { return entry.bByIdentity ? "identity" : "content"; }

// A property the record lacks reads as empty text, so one that a single side has can still be
// shown against the other. The result is a view and is appended at once, before the record is
// loaded anew.
std::string_view OtherText(const CRecordView& record, const std::string& strName)
{
    const COtherView* pOther = FindOther(record, strName);
    return pOther != nullptr ? pOther->strText : std::string_view();
}

// Fills the tsv column "why" for properties that are compared without being schema fields.
constexpr const char* g_pszNotInSchema = "not in the schema";

void AppendJsonNumber(std::string& strOut, size_t nValue) { strOut += std::to_string(nValue); }

// The record b must have its values loaded, since they are indexed by field. A's values come
// straight from the store, so the closest record need not be unpacked. With 4 of 5 compared fields
// agreeing, the heading is followed by a line for each entry of mismatches: field, A's value, B's
// value and the reason.
void AppendClosestText(std::string& strOut, const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                       const CClosest& closest, const std::string& strIndent)
{
    if (!closest.bFound) {
        strOut += strIndent + "A has no records\n";
        return;
    }
    strOut += strIndent;
    strOut += "closest ";
    strOut += recordsA.Id(closest.nA);
    strOut += ", agreeing on " + std::to_string(closest.nAgreeing) + " of " + std::to_string(closest.nCompared) +
              " compared fields\n";
    for (const CFieldMismatch& mismatch : closest.mismatches) {
        strOut += strIndent;
        strOut += schema.fields[mismatch.nField].strId;
        strOut += ": ";
        AppendQuoted(strOut, recordsA.Value(closest.nA, mismatch.nField));
        strOut += " vs ";
        AppendQuoted(strOut, b.values[mismatch.nField]);
        strOut += ": ";
        strOut += mismatch.strWhy;
        strOut += '\n';
    }
}

void AppendClosestJson(std::string& strOut, const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                       const CClosest& closest)
{
    // A null says that A had no record to offer. An entry without any "closest" key was not given
    // a closest record to explain.
    if (!closest.bFound) {
        strOut += "null";
        return;
    }
    strOut += "{\"a\":";
    AppendJsonString(strOut, recordsA.Id(closest.nA));
    strOut += ",\"agreeing\":";
    AppendJsonNumber(strOut, closest.nAgreeing);
    strOut += ",\"compared\":";
    AppendJsonNumber(strOut, closest.nCompared);
    strOut += ",\"fields\":[";
    for (size_t i = 0; i < closest.mismatches.size(); ++i) {
        const CFieldMismatch& mismatch = closest.mismatches[i];
        // The separator comes before each element but the first, so the list needs no trailing
        // comma removed.
        strOut += i == 0 ? "{\"field\":" : ",{\"field\":";
        AppendJsonString(strOut, schema.fields[mismatch.nField].strId);
        strOut += ",\"a\":";
        AppendJsonValue(strOut, recordsA.Value(closest.nA, mismatch.nField));
        strOut += ",\"b\":";
        AppendJsonValue(strOut, b.values[mismatch.nField]);
        strOut += ",\"why\":";
        AppendJsonString(strOut, mismatch.strWhy);
        strOut += '}';
    }
    strOut += "]}";
}

// What every form shares: the entries in B's order, each with both
// records unpacked where it shows their values, then the records one side
// holds.
class CDiffWriter {
public:
    // Only a reference to the diff is kept, so the diff must outlive the writer.
    explicit CDiffWriter(const CDiff& diff) : m_diff(diff) {}
    virtual ~CDiffWriter() = default;

    // The text made so far, which the caller takes and clears.
    std::string& Text() { return m_strOut; }

    // For what precedes the entries. WriteDiff calls it on the first writer alone, so a header
    // appears once however many threads write.
    virtual void Begin() {}

    // The entries of B's records [nBegin, nEnd).
    void Entries(size_t nBegin, size_t nEnd)
    {
        for (size_t nB = nBegin; nB < nEnd; ++nB) {
            // A's records come in B's order: each is asked for ahead,
            // its place in the index first, then the record.
            if (nB + 2 * g_nAhead < nEnd && m_diff.Twin(nB + 2 * g_nAhead) >= 0)
                m_diff.recordsA.PrefetchPlace(static_cast<size_t>(m_diff.Twin(nB + 2 * g_nAhead)));
            // The record is asked for 8 entries ahead and its place 16 ahead, so at entry 100 the
            // place for 116 and the record for 108 are fetched. By the time a record is asked for,
            // its place was requested 8 entries earlier. Records without a twin are passed over,
            // and so is anything beyond this block.
            if (nB + g_nAhead < nEnd && m_diff.Twin(nB + g_nAhead) >= 0)
                m_diff.recordsA.Prefetch(static_cast<size_t>(m_diff.Twin(nB + g_nAhead)));
            // Values only where they are shown (a changed record, a new
            // one explained): a record of A is found by its place, far
            // from the last one.
            const EDiffKind eKind = m_diff.Kind(nB);
            // When values are not loaded, just the id in m_b is replaced and its values may still
            // be those of an earlier entry. An Entry override may therefore read B's values for a
            // changed record, or for a new one when the diff explains, and not otherwise.
            const bool bChanged = eKind == EDiffKind::eChanged;
            const bool bValuesB = bChanged || (eKind == EDiffKind::eNew && m_diff.Explains());
            if (bValuesB)
                m_diff.recordsB.Get(nB, m_b);
            else
                m_b.strId = m_diff.recordsB.Id(nB);
            // GetEntry is given B's record only when its values were loaded just above; a null
            // pointer keeps it from being handed old ones.
            m_diff.GetEntry(nB, m_entry, bValuesB ? &m_b : nullptr);
            // A changed record needs A's values, an equal one just the id. For a new record m_a is
            // left as it was and means nothing, so overrides must not read it. The place of A's
            // record comes from m_entry, which is why GetEntry runs first.
            if (bChanged)
                m_diff.recordsA.Get(m_entry.nA, m_a);
            else if (m_entry.eKind == EDiffKind::eSame)
                m_a.strId = m_diff.recordsA.Id(m_entry.nA);
            Entry(m_entry);
        }
    }

    // The records of A that no record of B pairs with, then those that
    // more than one does, handed to write piece by piece.
    void OneSided(const COutputSink& write)
    {
        // These lists belong to the whole diff and not to a block, so one writer writes them after
        // all entries are out.
        for (size_t nA : m_diff.gone) {
            Gone(nA);
            Flush(write);
        }
        for (const CClaimedTwice& claimed : m_diff.claimedTwice) {
            ClaimedTwice(claimed);
            Flush(write);
        }
    }

protected:
    // Each override appends complete lines to m_strOut, because the text may be handed on after
    // any call of Gone or ClaimedTwice.
    virtual void Entry(const CDiffEntry& entry) = 0;
    virtual void Gone(size_t nA) = 0;
    virtual void ClaimedTwice(const CClaimedTwice& claimed) = 0;

    std::string_view IdA(size_t nA) const { return m_diff.recordsA.Id(nA); }
    std::string_view IdB(size_t nB) const { return m_diff.recordsB.Id(nB); }

    const CDiff& m_diff;
    CRecordView m_a, m_b;   // the entry's records: their ids, and their values where they are shown
    std::string m_strOut;

private:
    // Text below the limit of 1048576 bytes stays in the buffer, and WriteDiff hands on the rest
    // at the end. Entries does not flush: it can run beside other writers, and its text has to
    // wait for its turn.
    void Flush(const COutputSink& write)
    {
        if (m_strOut.size() < g_nPieceBytes)
            return;
        write(m_strOut);
        m_strOut.clear();
    }

    // Reused from entry to entry. Like the two record views and the text it belongs to one writer,
    // so threads working on other blocks do not touch it.
    CDiffEntry m_entry;
};

class CTextDiff : public CDiffWriter {
public:
    CTextDiff(const CDiff& diff, bool bColor) : CDiffWriter(diff), m_bColor(bColor) {}

private:
    // Just the word for the kind is coloured, through a terminal escape sequence: with "32" the
    // code writes ESC[32m, the word and the reset ESC[0m. The reset keeps the colour from running
    // into the ids.
    void Kind(const char* pszKind, const char* pszColor)
    {
        if (!m_bColor) {
            m_strOut += pszKind;
            return;
        }
        m_strOut += "\x1b[";
        m_strOut += pszColor;
        m_strOut += 'm';
        m_strOut += pszKind;
        m_strOut += "\x1b[0m";
    }

    void Entry(const CDiffEntry& entry) override
    {
        if (entry.eKind == EDiffKind::eNew) {
            Kind("new", "32");
            m_strOut += ' ';
            m_strOut += m_b.strId;
            m_strOut += '\n';
            // Here m_b has its values if the diff explains, which is when a closest record can be
            // shown.
            if (entry.closest)
                AppendClosestText(m_strOut, m_diff.schema, m_diff.recordsA, m_b, *entry.closest, "    ");
            return;
        }
        if (entry.eKind == EDiffKind::eSame)
            Kind("same", "2");
        else
            Kind("changed", "33");
        m_strOut += ' ';
        m_strOut += m_b.strId;
        m_strOut += " = ";
        m_strOut += m_a.strId;
        // Written for pairs alone, and only when identity was tried first; otherwise it would tell
        // nothing.
        if (m_diff.bByIdentity) {
            m_strOut += " (by ";
            m_strOut += ByName(entry);
            m_strOut += ')';
        }
        m_strOut += '\n';
        for (size_t nField : entry.changed) {
            m_strOut += "    ";
            m_strOut += m_diff.schema.fields[nField].strId;
            m_strOut += ": ";
            AppendQuoted(m_strOut, m_a.values[nField]);
            m_strOut += " -> ";
            AppendQuoted(m_strOut, m_b.values[nField]);
            m_strOut += '\n';
        }
        // The text form names these properties without their values; the tsv and JSON forms show
        // both sides.
        if (entry.others.empty())
            return;
        m_strOut += "    other properties differ: ";
        for (size_t i = 0; i < entry.others.size(); ++i) {
            if (i != 0)
                m_strOut += ", ";
            AppendShownName(entry.others[i]);
        }
        m_strOut += '\n';
    }

    void Gone(size_t nA) override
    {
        Kind("gone", "31");
        m_strOut += ' ';
        m_strOut += IdA(nA);
        m_strOut += '\n';
    }

    void ClaimedTwice(const CClaimedTwice& claimed) override
    {
        Kind("claimed twice", "35");
        m_strOut += ' ';
        m_strOut += IdA(claimed.nA);
        m_strOut += " by ";
        for (size_t i = 0; i < claimed.claimants.size(); ++i) {
            if (i != 0)
                m_strOut += ", ";
            m_strOut += IdB(claimed.claimants[i]);
        }
        m_strOut += '\n';
    }

    // A name as a CSV header gives it may hold anything.
    void AppendShownName(const std::string& strName)
    {
        // A comma, blank, tab, line break or quote in a name would blur the list, which is joined
        // by a comma and a blank. The names NOTE and "Work, home" appear as NOTE, "Work, home",
        // the second as a JSON string.
        if (strName.find_first_of(", \t\r\n\"") == std::string::npos)
            m_strOut += strName;
        else
            m_strOut += COrderedJson(strName).dump(-1, ' ', false, COrderedJson::error_handler_t::replace);
    }

    const bool m_bColor;
};

// The tsv rows, with the column "by" when the diff pairs by identity first.
class CTsvDiff : public CDiffWriter {
public:
    explicit CTsvDiff(const CDiff& diff) : CDiffWriter(diff) {}

public:
    // The column "by" comes last, so the first seven columns keep their places with or without it.
    // Start and End write rows to match, and the three must change together.
    void Begin() override
    {
        m_strOut += m_diff.bByIdentity ? "kind\tb\ta\tfield\ta_value\tb_value\twhy\tby\n"
                                       : "kind\tb\ta\tfield\ta_value\tb_value\twhy\n";
    }

private:
    // The columns kind, b and a of a row.
    void Start(const char* pszKind, std::string_view strB, std::string_view strA)
    {
        m_strOut += pszKind;
        m_strOut += '\t';
        m_strOut += strB;
        m_strOut += '\t';
        m_strOut += strA;
        m_strOut += '\t';
    }

    // The end of a row: the column "by", when there is one.
    void End(const char* pszBy)
    {
        if (m_diff.bByIdentity) {
            m_strOut += '\t';
            m_strOut += pszBy;
        }
        m_strOut += '\n';
    }

    void Entry(const CDiffEntry& entry) override
    {
        if (entry.eKind == EDiffKind::eNew) {
            Start("new", m_b.strId, std::string_view());
            // Start ends with the tab after column a. Three more tabs close the empty field,
            // a_value and b_value and leave "why" empty: 6 tabs for 7 columns. End adds a seventh
            // tab when there is a "by".
            m_strOut += "\t\t\t";
            End("");
            // No closest rows follow when nothing was explained or A has no records.
            if (!entry.closest || !entry.closest->bFound)
                return;
            const size_t nA = entry.closest->nA;
            const std::string_view strA = IdA(nA);
            // One row per mismatch, with A's closest record in column a. The counts of agreeing
            // and compared fields have no column and are left out of this form.
            for (const CFieldMismatch& mismatch : entry.closest->mismatches) {
                Start("closest", m_b.strId, strA);
                m_strOut += m_diff.schema.fields[mismatch.nField].strId;
                m_strOut += '\t';
                AppendTsvValue(m_strOut, m_diff.recordsA.Value(nA, mismatch.nField));
                m_strOut += '\t';
                AppendTsvValue(m_strOut, m_b.values[mismatch.nField]);
                m_strOut += '\t';
                m_strOut += mismatch.strWhy;
                End("");
            }
            return;
        }
        const char* pszBy = ByName(entry);
        // An equal pair gets one row with empty field columns. A changed pair has no row of its
        // own: it gets one for each differing field and one for each differing property, so 2
        // fields and 1 property give 3 rows.
        if (entry.eKind == EDiffKind::eSame) {
            Start("same", m_b.strId, m_a.strId);
            m_strOut += "\t\t\t";
            End(pszBy);
        }
        for (size_t nField : entry.changed) {
            Start("changed", m_b.strId, m_a.strId);
            m_strOut += m_diff.schema.fields[nField].strId;
            m_strOut += '\t';
            AppendTsvValue(m_strOut, m_a.values[nField]);
            m_strOut += '\t';
            AppendTsvValue(m_strOut, m_b.values[nField]);
            // The "why" of a schema field stays empty: End follows straight after its tab.
            m_strOut += '\t';
            End(pszBy);
        }
        for (const std::string& strName : entry.others) {
            Start("changed", m_b.strId, m_a.strId);
            // The name goes through the escaping too, as it comes from the data and not from the
            // schema.
            AppendTsvCell(m_strOut, strName);
            m_strOut += '\t';
            AppendTsvCell(m_strOut, OtherText(m_a, strName));
            m_strOut += '\t';
            AppendTsvCell(m_strOut, OtherText(m_b, strName));
            m_strOut += '\t';
            m_strOut += g_pszNotInSchema;
            End(pszBy);
        }
    }

    void Gone(size_t nA) override
    {
        // Column b is empty, as no record of B pairs with this one.
        Start("gone", std::string_view(), IdA(nA));
        m_strOut += "\t\t\t";
        End("");
    }

    void ClaimedTwice(const CClaimedTwice& claimed) override
    {
        // One row per claimant, each repeating A's id: a record claimed by b1 and b4 gives two
        // rows. The text and JSON forms put the claimants together on one line.
        for (size_t nB : claimed.claimants) {
            Start("claimed twice", IdB(nB), IdA(claimed.nA));
            m_strOut += "\t\t\t";
            End("");
        }
    }
};

// One object per line, as nlohmann::json writes it compactly.
class CJsonDiff : public CDiffWriter {
public:
    explicit CJsonDiff(const CDiff& diff) : CDiffWriter(diff) {}

private:
    // The object is put together by hand, so the order of the appends is the order of the keys,
    // and each optional part brings its own leading comma. Ids, field names and values go through
    // AppendJsonString; the words from KindName and ByName are fixed and need no escaping.
    void Entry(const CDiffEntry& entry) override
    {
        m_strOut += "{\"kind\":\"";
        m_strOut += KindName(entry.eKind);
        m_strOut += "\",\"b\":";
        AppendJsonString(m_strOut, m_b.strId);
        if (entry.eKind != EDiffKind::eNew) {
            m_strOut += ",\"a\":";
            AppendJsonString(m_strOut, m_a.strId);
            if (m_diff.bByIdentity) {
                m_strOut += ",\"by\":\"";
                m_strOut += ByName(entry);
                m_strOut += '"';
            }
            // A changed entry has "fields" even when the list is empty, as it is if only other
            // properties differ. The key "others" appears only when there is something in it.
            if (entry.eKind == EDiffKind::eChanged) {
                m_strOut += ",\"fields\":[";
                for (size_t i = 0; i < entry.changed.size(); ++i) {
                    const size_t nField = entry.changed[i];
                    m_strOut += i == 0 ? "{\"field\":" : ",{\"field\":";
                    AppendJsonString(m_strOut, m_diff.schema.fields[nField].strId);
                    m_strOut += ",\"a\":";
                    AppendJsonValue(m_strOut, m_a.values[nField]);
                    m_strOut += ",\"b\":";
                    AppendJsonValue(m_strOut, m_b.values[nField]);
                    m_strOut += '}';
                }
                m_strOut += ']';
            }
            if (!entry.others.empty()) {
                m_strOut += ",\"others\":[";
                for (size_t i = 0; i < entry.others.size(); ++i) {
                    const std::string& strName = entry.others[i];
                    m_strOut += i == 0 ? "{\"name\":" : ",{\"name\":";
                    AppendJsonString(m_strOut, strName);
                    m_strOut += ",\"a\":";
                    AppendJsonString(m_strOut, OtherText(m_a, strName));
                    m_strOut += ",\"b\":";
                    AppendJsonString(m_strOut, OtherText(m_b, strName));
                    m_strOut += '}';
                }
                m_strOut += ']';
            }
        } else if (entry.closest) {
            // Written for a new record alone, and only if a closest one was looked for.
            m_strOut += ",\"closest\":";
            AppendClosestJson(m_strOut, m_diff.schema, m_diff.recordsA, m_b, *entry.closest);
        }
        m_strOut += "}\n";
    }

    void Gone(size_t nA) override
    {
        m_strOut += "{\"kind\":\"gone\",\"a\":";
        AppendJsonString(m_strOut, IdA(nA));
        m_strOut += "}\n";
    }

    void ClaimedTwice(const CClaimedTwice& claimed) override
    {
        m_strOut += "{\"kind\":\"claimed twice\",\"a\":";
        AppendJsonString(m_strOut, IdA(claimed.nA));
        m_strOut += ",\"b\":[";
        for (size_t i = 0; i < claimed.claimants.size(); ++i) {
            if (i != 0)
                m_strOut += ',';
            AppendJsonString(m_strOut, IdB(claimed.claimants[i]));
        }
        m_strOut += "]}\n";
    }
};

// Each call makes a separate writer with its own buffer. Colour concerns the text form alone,
// which is also what any other format value falls back to.
std::unique_ptr<CDiffWriter> NewWriter(const CDiff& diff, EDiffFormat eFormat, bool bColor)
{
    switch (eFormat) {
    case EDiffFormat::eTsv: return std::make_unique<CTsvDiff>(diff);
    case EDiffFormat::eJson: return std::make_unique<CJsonDiff>(diff);
    case EDiffFormat::eText: break;
    }
    return std::make_unique<CTextDiff>(diff, bColor);
}

} // namespace

// The sink is called from this function and not from the block threads, so it needs no lock of its
// own. It gets a reference to a buffer that is cleared or destroyed afterwards, so it must use or
// copy the text before it returns.
void WriteDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor, const COutputSink& write, size_t nThreads)
{
    // The entries in blocks, a round of blocks at a time, one thread per
    // block; each round's text goes out in B's order before the next.
    const size_t nWriters = nThreads > 1 ? nThreads : 1;
    // One writer per thread, at least one even for nThreads of 0, since the header and the
    // one-sided records go through writers[0].
    std::vector<std::unique_ptr<CDiffWriter>> writers;
    for (size_t i = 0; i < nWriters; ++i)
        writers.push_back(NewWriter(diff, eFormat, bColor));
    // The header stays in the buffer of writers[0], which also takes the first block, so it comes
    // out ahead of the first entry.
    writers[0]->Begin();
    const size_t nEntries = diff.EntryCount();
    // Rounded up, so a last partial block counts. For 20000 entries it is 28191 / 8192 = 3 blocks;
    // two writers take blocks 0 and 1 in the first round, and block 2, entries 16384 to 19999, in
    // the second.
    const size_t nBlocks = (nEntries + g_nWriteBlock - 1) / g_nWriteBlock;
    for (size_t nRound = 0; nRound < nBlocks; nRound += nWriters) {
        const size_t nInRound = std::min(nWriters, nBlocks - nRound);
        // Within a round writer i works on block nRound + i and no other, so no two threads share
        // a buffer. The loop below needs every block of the round to be finished when this
        // returns.
        ForEachBlock(nInRound, nWriters, [&](size_t i) {
            const size_t nBegin = (nRound + i) * g_nWriteBlock;
            writers[i]->Entries(nBegin, std::min(nEntries, nBegin + g_nWriteBlock));
        });
        for (size_t i = 0; i < nInRound; ++i) {
            std::string& strText = writers[i]->Text();
            if (!strText.empty())
                write(strText);
            // Without this the next round would send the same text again.
            strText.clear();
        }
    }
    // By now the buffer is empty, or holds just what Begin wrote if there were no entries; the
    // last write below then still sends a tsv header for an empty diff.
    writers[0]->OneSided(write);
    if (!writers[0]->Text().empty())
        write(writers[0]->Text());
}

std::string FormatDiff(const CDiff& diff, EDiffFormat eFormat, bool bColor)
{
    std::string strOut;
    // The pieces are joined in the order they arrive, so the string holds the same bytes a sink
    // would have received, all in memory at once.
    WriteDiff(diff, eFormat, bColor, [&strOut](const std::string& strPiece) { strOut += strPiece; });
    return strOut;
}

// Gives the same lines as an explained new record in the text form, with the indent chosen by the
// caller. The record b needs its values loaded.
std::string ClosestText(const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                        const CClosest& closest, const std::string& strIndent)
{
    std::string strOut;
    AppendClosestText(strOut, schema, recordsA, b, closest, strIndent);
    return strOut;
}

// Gives the bare value, an object or null, without a key or a line end, for the caller to place in
// JSON of its own.
std::string ClosestJson(const CSchema& schema, const CRecordStore& recordsA, const CRecordView& b,
                        const CClosest& closest)
{
    std::string strOut;
    AppendClosestJson(strOut, schema, recordsA, b, closest);
    return strOut;
}
