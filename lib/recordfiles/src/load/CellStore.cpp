/*
 * Puts the text of one data-file cell into a field of a record. StoreCell skips cells that hold
 * nothing, hands string cells straight to the record, and sends other types through ParseValue and
 * then StoreValue, which picks the SetField call for the kind of value. Text that does not parse
 * is reported with its place, the expected form and a shortened copy.
 */
#include "recordfiles/Values.h"

#include "kvUtil.h"
#include "recordfiles/Error.h"

// What a cell of each type must look like, as the error message says it.
const char* ExpectedForm(KFIELDTYPE eType)
{
    switch (eType) {
    case KFT_INTEGER: return "an integer from -2147483648 to 2147483647";
    case KFT_FLOAT: return "a decimal number";
    case KFT_BOOLEAN: return "true, false, 1 or 0";
    case KFT_DATE: return "a date yyyy-mm-dd";
    case KFT_TIME: return "a time hh:mm:ss";
    case KFT_DATETIME: return "a date and time yyyy-mm-dd hh:mm:ss";
    case KFT_TIMESPAN: return "a time span d:hh:mm:ss";
    case KFT_BINARY: return "base64 data";
    default: return "a value";
    }
}

namespace {

// Owns a binary block of the utility library for the length of one store.
class CBinaryBlock {
public:
    CBinaryBlock() = default;
    ~CBinaryBlock() { FreeKestBinary(m_pbBlock); }
    // A copy would hold the same pointer, and both destructors would free it.
    CBinaryBlock(const CBinaryBlock&) = delete;
    CBinaryBlock& operator=(const CBinaryBlock&) = delete;
    KRETURNCODE Build(const std::string& strBytes)
    {
        return AllocKestBinary(m_pbBlock, strBytes.data(), static_cast<unsigned long>(strBytes.size()));
    }
    const unsigned char* Get() const { return m_pbBlock; }

private:
    unsigned char* m_pbBlock = nullptr;
};

} // namespace

std::string ShownCell(const std::string& strText)
{
    if (strText.size() <= 40)
        return strText;
    // 37 bytes and three dots make at most 40. If byte 37 lies inside a character that starts at
    // byte 36, the loop steps back to 36 and the whole character is left out.
    size_t nCut = 37;
    // Never cut a UTF-8 sequence in two.
    while (nCut > 0 && (static_cast<unsigned char>(strText[nCut]) & 0xC0) == 0x80)
        --nCut;
    return strText.substr(0, nCut) + "...";
}

// An eNone value leaves the record untouched and counts as success. pbBlockFailed may be null; it
// is set only when the binary block could not be built and is not cleared here, so the caller
// starts it at false.
KRETURNCODE StoreValue(CKTranRec& record, const CFieldDef& field, const CFieldValue& value, bool* pbBlockFailed)
{
    const char* pszId = field.strId.c_str();
    switch (value.eKind) {
    case CFieldValue::eNone: return KRC_OK;
    case CFieldValue::eInteger: return record.SetField(pszId, static_cast<int>(value.nValue));
    case CFieldValue::eDouble: return record.SetField(pszId, value.dValue);
    case CFieldValue::eBoolean: return record.SetField(pszId, static_cast<unsigned char>(value.nValue));
    case CFieldValue::eText: return record.SetField(pszId, value.strBytes.c_str());
    case CFieldValue::eMoment: return record.SetField(pszId, COleDateTime(value.dValue), field.eType);
    case CFieldValue::eSpan: return record.SetField(pszId, COleDateTimeSpan(value.dValue));
    case CFieldValue::eBytes: {
        CBinaryBlock block;
        const KRETURNCODE eBuilt = block.Build(value.strBytes);
        if (eBuilt != KRC_OK) {
            if (pbBlockFailed != nullptr)
                *pbBlockFailed = true;
            return eBuilt;
        }
        return record.SetField(pszId, block.Get());
    }
    }
    return KRC_OK;
}

void StoreCell(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place)
{
    // An empty text that is not marked bEmpty is still stored in a string field; for other types
    // there is nothing to parse.
    if (cell.bEmpty || (cell.strText.empty() && field.eType != KFT_STRING))
        return;
    KRETURNCODE eResult = KRC_OK;
    bool bBlockFailed = false;
    if (field.eType == KFT_STRING) {
        // A string cell is its own value: stored as it is, without a copy.
        eResult = record.SetField(field.strId.c_str(), cell.strText.c_str());
    } else {
        CFieldValue value;
        if (!ParseValue(field.eType, cell.strText, value))
            throw CKtranError(place.Where() + "expected " + ExpectedForm(field.eType) + " for field '" +
                              field.strId + "', got '" + ShownCell(cell.strText) + "'");
        eResult = StoreValue(record, field, value, &bBlockFailed);
    }
    // Tested first because eResult holds the build's failure too and would be reported as a
    // refused field.
    if (bBlockFailed)
        ThrowRefused("building a binary block");
    if (eResult != KRC_OK)
        ThrowRefused(place.Where() + "storing field '" + field.strId + "'");
}
