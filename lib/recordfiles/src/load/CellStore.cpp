#include "recordfiles/Values.h"

#include <vector>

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
    explicit CBinaryBlock(const std::vector<unsigned char>& vbData)
    {
        CheckResult(AllocKestBinary(m_pbBlock, vbData.data(), vbData.size()), "building a binary block");
    }
    ~CBinaryBlock() { FreeKestBinary(m_pbBlock); }
    CBinaryBlock(const CBinaryBlock&) = delete;
    CBinaryBlock& operator=(const CBinaryBlock&) = delete;
    const unsigned char* Get() const { return m_pbBlock; }

private:
    unsigned char* m_pbBlock = nullptr;
};

bool ParseDateOfType(KFIELDTYPE eType, const std::string& strText, COleDateTime& dtValue)
{
    if (eType == KFT_DATE)
        return ParseDate(strText, dtValue);
    if (eType == KFT_TIME)
        return ParseTime(strText, dtValue);
    return ParseDateTime(strText, dtValue);
}

// Parses the text and stores it, leaving the database's answer in eResult;
// false when the text does not parse.
bool ParseAndStore(CKTranRec& record, const CFieldDef& field, const std::string& strText, KRETURNCODE& eResult)
{
    const char* pszId = field.strId.c_str();
    std::int32_t nValue = 0;
    double dValue = 0;
    unsigned char bValue = 0;
    COleDateTime dtValue;
    COleDateTimeSpan tsValue;
    std::vector<unsigned char> vbData;
    switch (field.eType) {
    case KFT_INTEGER:
        if (!ParseInteger(strText, nValue))
            return false;
        eResult = record.SetField(pszId, static_cast<int>(nValue));
        return true;
    case KFT_FLOAT:
        if (!ParseDecimal(strText, dValue))
            return false;
        eResult = record.SetField(pszId, dValue);
        return true;
    case KFT_BOOLEAN:
        if (!ParseBoolean(strText, bValue))
            return false;
        eResult = record.SetField(pszId, bValue);
        return true;
    case KFT_STRING:
        eResult = record.SetField(pszId, strText.c_str());
        return true;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
        if (!ParseDateOfType(field.eType, strText, dtValue))
            return false;
        eResult = record.SetField(pszId, dtValue, field.eType);
        return true;
    case KFT_TIMESPAN:
        if (!ParseTimeSpan(strText, tsValue))
            return false;
        eResult = record.SetField(pszId, tsValue);
        return true;
    case KFT_BINARY: {
        if (!DecodeBase64(strText, vbData))
            return false;
        CBinaryBlock block(vbData);
        eResult = record.SetField(pszId, block.Get());
        return true;
    }
    default:
        return false;
    }
}

} // namespace

std::string ShownCell(const std::string& strText)
{
    if (strText.size() <= 40)
        return strText;
    size_t nCut = 37;
    // Never cut a UTF-8 sequence in two.
    while (nCut > 0 && (static_cast<unsigned char>(strText[nCut]) & 0xC0) == 0x80)
        --nCut;
    return strText.substr(0, nCut) + "...";
}

void StoreCell(CKTranRec& record, const CFieldDef& field, const CCsvCell& cell, const CPlace& place)
{
    if (cell.bEmpty || (cell.strText.empty() && field.eType != KFT_STRING))
        return;
    KRETURNCODE eResult = KRC_OK;
    if (!ParseAndStore(record, field, cell.strText, eResult))
        throw CKtranError(place.Where() + "expected " + ExpectedForm(field.eType) + " for field '" + field.strId +
                          "', got '" + ShownCell(cell.strText) + "'");
    if (eResult != KRC_OK)
        ThrowRefused(place.Where() + "storing field '" + field.strId + "'");
}
