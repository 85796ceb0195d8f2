// A data file written back from the text its load kept: records left out or
// merged, everything else byte for byte.
#include "recordfiles/RecordWriter.h"

#include <algorithm>
#include <set>

#include "formats/CsvMerge.h"
#include "formats/IcalMerge.h"
#include "formats/VcardMerge.h"
#include "recordfiles/Error.h"
#include "recordfiles/Values.h"

namespace {

// The fields of the built-in schemas that a merge unites, and those that
// only say when a copy was written.
bool IsMergedField(const std::string& strId)
{
    for (const char* pszId : {"email", "more_email", "tel", "more_tel", "adr", "url", "categories"})
        if (strId == pszId)
            return true;
    return false;
}

bool IsBookkeepingField(const std::string& strId)
{
    return strId == "rev" || strId == "dtstamp" || strId == "last_modified";
}

// The properties no field holds that a merge of events unites.
bool IsMergedOther(EInputFormat eFormat, const std::string& strName)
{
    return eFormat == EInputFormat::eIcal && (strName == "ATTENDEE" || strName == "CATEGORIES");
}

std::vector<std::string> LinesOf(const std::string& strText)
{
    std::vector<std::string> lines;
    // The "<=" lets a last pass run at the very end: "a\nb\n" gives "a", "b" and "", and an empty
    // text gives one empty line. Callers skip empty lines themselves; a CR before the LF stays in
    // its line.
    for (size_t nStart = 0; nStart <= strText.size();) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        lines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return lines;
}

// A value the leader holds the same, or (a string) the same under the
// lenient rule, letter case and the characters it strips aside, loses
// nothing worth a line when it goes.
bool SameAsLeaders(const CFieldDef& field, const CLoadedValue& leaders, const CLoadedValue& value)
{
    // The lenient comparison asks for bPresent first, so that a value whose key comes out empty
    // does not match a leader that has no value at all.
    return SameValues(field, leaders, value) ||
           (field.eType == KFT_STRING && leaders.bPresent && LenientKey(leaders.strRaw) == LenientKey(value.strRaw));
}

// Binary search, so record.others must be sorted by strName in plain byte order. Gives null when
// there is no such name; the pointer goes into the record and lasts only as long as its list is
// left unchanged.
const CLoadedOther* FindOther(const CLoadedRecord& record, const std::string& strName)
{
    const auto it = std::lower_bound(record.others.begin(), record.others.end(), strName,
                                     [](const CLoadedOther& other, const std::string& strWanted) {
                                         return other.strName < strWanted;
                                     });
    return it != record.others.end() && it->strName == strName ? &*it : nullptr;
}

// What a card's or event's duplicate holds that the record it is merged
// into does not, and the merge does not carry over.
void DroppedOfRecord(const CWriteRequest& request, const CLoadedRecord& into, const CLoadedRecord& member,
                     std::vector<CDroppedValue>& dropped)
{
    const CSchema& schema = *request.pSchema;
    // Values are matched to the schema by place. A member with fewer values than the schema has
    // fields simply ends the loop early.
    for (size_t nField = 0; nField < schema.fields.size() && nField < member.values.size(); ++nField) {
        const CFieldDef& field = schema.fields[nField];
        const CLoadedValue& value = member.values[nField];
        // A leader whose values stop short of nField holds nothing there, so the member's value is
        // reported as dropped.
        if (IsMergedField(field.strId) || IsBookkeepingField(field.strId) || !value.bPresent ||
            value.strRaw.empty() || (nField < into.values.size() && SameAsLeaders(field, into.values[nField], value)))
            continue;
        dropped.push_back({member.strId, into.strId, field.strId, value.strRaw});
    }
    for (const CLoadedOther& other : member.others) {
        if (IsMergedOther(request.text.eFormat, other.strName))
            continue;
        const CLoadedOther* pHeld = FindOther(into, other.strName);
        // The comparison goes line by line, as one property may hold several: a leader with "A"
        // and "B" and a member with "B" and "C" report only "C".
        std::set<std::string> held;
        if (pHeld != nullptr)
            for (const std::string& strLine : LinesOf(pHeld->strText))
                held.insert(strLine);
        for (const std::string& strLine : LinesOf(other.strText))
            if (!strLine.empty() && held.count(strLine) == 0)
                dropped.push_back({member.strId, into.strId, other.strName, strLine});
    }
}

// Good for one Write: IndexRecords adds to m_records without clearing it. The request and the list
// of dropped values are held by reference and must outlive the writer, and the request must have
// at least one file, which WriteRecordFile checks beforehand.
class CWriter {
public:
    CWriter(const CWriteRequest& request, std::vector<CDroppedValue>& dropped)
        : m_request(request), m_file(request.text.files.front()), m_dropped(dropped)
    {
    }

    std::string Write()
    {
        // IndexRecords comes first because CheckFates compares the number of fates with m_records.
        // Both run before text is built, so the loop below can index fates and m_members by record
        // number unchecked.
        IndexRecords();
        CheckFates();
        std::string strText;
        strText.reserve(m_file.strText.size());
        for (const CTextSegment& segment : m_file.segments) {
            if (segment.nRecord == g_nKeptBytes) {
                strText.append(m_file.strText, segment.nBegin, segment.nEnd - segment.nBegin);
                continue;
            }
            const size_t nRecord = static_cast<size_t>(segment.nRecord);
            // A duplicate's own place stays empty; what it adds appears where its leader stands.
            // With the fates {kept, 0, kept} a merge writes record 0 united with record 1, then
            // record 2.
            if (m_request.fates[nRecord] != g_nWriteKept)
                continue;
            // In other modes the duplicates just go and their leader is copied unchanged, as is a
            // record without members.
            if (m_request.eMode == EWriteMode::eMerge && !m_members[nRecord].empty())
                strText += Merged(nRecord);
            else
                strText.append(m_file.strText, segment.nBegin, segment.nEnd - segment.nBegin);
        }
        return EncodedFileBytes(m_file, strText);
    }

private:
    void IndexRecords()
    {
        for (const CTextSegment& segment : m_file.segments) {
            if (segment.nRecord == g_nKeptBytes)
                continue;
            // Records must be numbered 0, 1, 2 and so on in segment order, since the same number
            // indexes m_records, the fates and the loaded records.
            if (segment.nRecord != static_cast<long>(m_records.size()))
                throw CKtranError(m_file.strPath + ": its records are not in load order");
            m_records.push_back(&segment);
        }
    }

    void CheckFates()
    {
        const std::vector<long>& fates = m_request.fates;
        if (fates.size() != m_records.size())
            throw CKtranError(m_file.strPath + ": expected what becomes of each of its " +
                              std::to_string(m_records.size()) + " records, got " + std::to_string(fates.size()));
        m_members.assign(fates.size(), {});
        for (size_t i = 0; i < fates.size(); ++i) {
            const long nFate = fates[i];
            if (nFate == g_nWriteKept || nFate == g_nWriteLeftOut)
                continue;
            // The record named must itself be kept, which rules out chains and a record that names
            // itself: with the fates {kept, 0, 1} the third entry names record 1, which is not
            // kept, and the message speaks of record 3. The sign is tested before the cast, which
            // would turn a negative number into a huge one.
            if (nFate < 0 || static_cast<size_t>(nFate) >= fates.size() || fates[static_cast<size_t>(nFate)] != g_nWriteKept)
                throw CKtranError(m_file.strPath + ": record " + std::to_string(i + 1) +
                                  " duplicates a record that is not kept");
            // Going up through i keeps each member list in file order. A leader may stand after
            // its members; only its fate matters.
            m_members[static_cast<size_t>(nFate)].push_back(i);
        }
        // Merged, MergedRow and DroppedOfRecord use both pointers and index the records without a
        // check of their own, so a merge is refused here even if no record has a duplicate.
        if (m_request.eMode == EWriteMode::eMerge &&
            (m_request.pRecords == nullptr || m_request.pSchema == nullptr || m_request.pRecords->size() != fates.size()))
            throw CKtranError(m_file.strPath + ": a merge needs the values of each of its records");
    }

    std::string Text(size_t nRecord) const { return SegmentText(m_file, *m_records[nRecord]); }

    std::string Merged(size_t nRecord)
    {
        const std::string strText = Text(nRecord);
        std::vector<std::string> memberTexts;
        for (size_t nMember : m_members[nRecord])
            memberTexts.push_back(Text(nMember));
        // The pointers are taken only once memberTexts is complete; while it still grows, its
        // strings may move and leave earlier pointers dangling.
        std::vector<const std::string*> members;
        for (const std::string& strMember : memberTexts)
            members.push_back(&strMember);
        const CLoadedRecords& records = *m_request.pRecords;
        // For cards and events the losses are worked out from the loaded values, apart from the
        // merging of the text. For rows MergeCsvRows reports the cells it dropped itself.
        switch (m_request.text.eFormat) {
        case EInputFormat::eVcard:
            for (size_t nMember : m_members[nRecord])
                DroppedOfRecord(m_request, records[nRecord], records[nMember], m_dropped);
            return MergeCards(strText, members, m_file.strEncoding == "UTF-8");
        case EInputFormat::eIcal:
            for (size_t nMember : m_members[nRecord])
                DroppedOfRecord(m_request, records[nRecord], records[nMember], m_dropped);
            return MergeEvents(strText, members);
        default:
            return MergedRow(nRecord, strText, members);
        }
    }

    std::string MergedRow(size_t nRecord, const std::string& strText, const std::vector<const std::string*>& members)
    {
        // Read at the first merged row and kept for the later ones, as the header and the fillable
        // columns are the same for the whole file.
        if (m_header.empty())
            ReadHeader();
        std::vector<std::vector<CCsvDroppedCell>> droppedCells;
        const std::string strMerged = MergeCsvRows(strText, members, m_file.chDelimiter, m_fillable, droppedCells);
        const CLoadedRecords& records = *m_request.pRecords;
        std::string strLineEnd;
        // The dropped cells are compared with the merged row, not with the leader's own, so that a
        // column filled from a member counts as held.
        const std::vector<CCsvRawCell> merged = SplitCsvRow(strMerged, m_file.chDelimiter, strLineEnd);
        // droppedCells runs parallel to members, so entry i belongs to the record
        // m_members[nRecord][i].
        for (size_t i = 0; i < droppedCells.size(); ++i) {
            for (const CCsvDroppedCell& cell : droppedCells[i]) {
                // As for the fields of cards: the same under the lenient rule
                // loses nothing worth a line.
                if (cell.nColumn < merged.size() && LenientKey(merged[cell.nColumn].strText) == LenientKey(cell.strText))
                    continue;
                // A row may have more cells than the header. With four header cells, the cell at
                // nColumn 4 is reported as "column 5".
                const std::string strColumn =
                    cell.nColumn < m_header.size() ? m_header[cell.nColumn] : "column " + std::to_string(cell.nColumn + 1);
                m_dropped.push_back({records[m_members[nRecord][i]].strId, records[nRecord].strId, strColumn, cell.strText});
            }
        }
        return strMerged;
    }

    // The columns as written, and which of them a merge fills: not the
    // record's id or status, under whatever name the load took them.
    void ReadHeader()
    {
        // The header is looked for in whatever stands before the first record, or in the whole
        // text when the file has no records.
        const size_t nFirst = m_records.empty() ? m_file.strText.size() : m_records.front()->nBegin;
        m_header = CsvHeaderCells(m_file.strText.substr(0, nFirst), m_file.chDelimiter);
        std::vector<std::string> names = ColumnIds(m_header);
        // Renames apply one after another, so a column renamed to a name that a later rename takes
        // up ends under the last one. The id and status are tested only after this, while m_header
        // keeps the names as written for messages.
        if (m_request.pInput != nullptr)
            for (const auto& rename : m_request.pInput->renames)
                std::replace(names.begin(), names.end(), rename.first, rename.second);
        for (const std::string& strName : names)
            m_fillable.push_back(strName != "_id" && strName != "_status");
    }

    const CWriteRequest& m_request;
    const CFileText& m_file;
    std::vector<CDroppedValue>& m_dropped;
    std::vector<const CTextSegment*> m_records;   // by place in load order
    std::vector<std::vector<size_t>> m_members;   // of each record, the records it is merged with, in order
    std::vector<std::string> m_header;
    std::vector<bool> m_fillable;
};

} // namespace

// The list is emptied even when the file is then refused. Encoding comes last, so if that throws,
// the list already holds the values dropped by the merge.
std::string WriteRecordFile(const CWriteRequest& request, std::vector<CDroppedValue>& dropped)
{
    dropped.clear();
    // A directory is refused even when it holds a single file.
    if (request.text.bDirectory || request.text.files.size() != 1) {
        const std::string strPath = request.text.files.empty() ? std::string("the input") : request.text.files.front().strPath;
        throw CKtranError("a directory is not written back as one file (" + std::to_string(request.text.files.size()) +
                          " files, the first '" + strPath + "'); write back one file at a time");
    }
    return CWriter(request, dropped).Write();
}
