#include "recordfiles/Values.h"

#include <array>
#include <cstring>
#include <vector>

#include "KMatchRules.h"
#include "text/TextFold.h"

namespace {

// One lookup per character: the keys are made for every compared value of
// both files.
std::array<bool, 256> StripTable()
{
    std::array<bool, 256> table{};
    for (const char* pch = g_szMatchStripSet; *pch != '\0'; ++pch)
        table[static_cast<unsigned char>(*pch)] = true;
    return table;
}

bool IsStripped(char ch)
{
    static const std::array<bool, 256> s_table = StripTable();
    return s_table[static_cast<unsigned char>(ch)];
}

bool IsAscii(const std::string& strText)
{
    for (char ch : strText)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

std::string BitsOf(double dValue)
{
    // 0 and -0 are the same number.
    if (dValue == 0)
        dValue = 0;
    char ach[sizeof dValue];
    std::memcpy(ach, &dValue, sizeof dValue);
    return std::string(ach, sizeof dValue);
}

// The parsed value of a present cell, as bytes that are equal exactly when
// the values are; binary values by their decoded bytes. Text the type does
// not take is its own key.
std::string ParsedKey(const CFieldDef& field, const std::string& strText)
{
    CFieldValue value;
    if (!ParseValue(field.eType, strText, value))
        return strText;
    switch (value.eKind) {
    case CFieldValue::eInteger: return std::to_string(value.nValue);
    case CFieldValue::eBoolean: return value.nValue != 0 ? "1" : "0";
    case CFieldValue::eDouble:
    case CFieldValue::eMoment:
    case CFieldValue::eSpan: return BitsOf(value.dValue);
    case CFieldValue::eText:
    case CFieldValue::eBytes: return value.strBytes;
    case CFieldValue::eNone: break;
    }
    return strText;
}

bool SameDay(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b)
{
    COleDateTime dtA, dtB;
    if (field.eType != KFT_DATETIME || !ParseDateTime(a.strRaw, dtA) || !ParseDateTime(b.strRaw, dtB))
        return false;
    return dtA.GetYear() == dtB.GetYear() && dtA.GetMonth() == dtB.GetMonth() && dtA.GetDay() == dtB.GetDay();
}

std::string WithoutColons(const std::string& strText)
{
    std::string strOut;
    for (char ch : strText)
        if (ch != ':')
            strOut += ch;
    return strOut;
}

// Why two texts that the lenient rule keeps apart differ. They are the texts
// the database holds, folded when the data was loaded with a fold, so each
// reason is one that fold leaves: letter case beyond A to Z, which Unicode
// case folding removes, counts only in unfolded texts, and an accent, which
// only the accent fold removes, in texts that are not folded so far.
std::string StringReason(const std::string& strA, const std::string& strB)
{
    if (LenientKey(WithoutColons(strA)) == LenientKey(WithoutColons(strB)))
        return "a colon counts: only the strip set is ignored";
    if (IsAscii(strA) && IsAscii(strB))
        return "the texts differ";
    struct CFoldReason {
        EFold eFold;
        const char* pszAlone;
        const char* pszWithColon;
    };
    static const CFoldReason s_aReasons[] = {
        {EFold::eUnicode, "a non-ASCII letter counts: case is ignored for A to Z only",
         "a colon and a non-ASCII letter count"},
        {EFold::eAccents, "an accent counts: letters with and without accents differ", "a colon and an accent count"},
    };
    for (const CFoldReason& reason : s_aReasons) {
        const std::string strFoldedA = FoldText(strA, reason.eFold);
        const std::string strFoldedB = FoldText(strB, reason.eFold);
        if (LenientKey(strFoldedA) == LenientKey(strFoldedB))
            return reason.pszAlone;
        if (LenientKey(WithoutColons(strFoldedA)) == LenientKey(WithoutColons(strFoldedB)))
            return reason.pszWithColon;
    }
    return "the texts differ";
}

} // namespace

std::uint16_t FieldCode(const CFieldDef& field) { return static_cast<std::uint16_t>(field.dwFlags & 0xFFFF); }

std::string LenientKey(const std::string& strText)
{
    std::string strKey;
    strKey.reserve(strText.size());
    for (char ch : strText) {
        if (IsStripped(ch))
            continue;
        strKey += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return strKey;
}

std::string MatchingKey(const CFieldDef& field, const CLoadedValue& value)
{
    if (field.eType == KFT_STRING)
        return LenientKey(value.Stored());
    // The database looks only at whether a binary value is there.
    if (field.eType == KFT_BINARY)
        return std::string();
    return ParsedKey(field, value.strRaw);
}

bool MatchingValues(const CFieldDef& field, const CLoadedValue& a, const std::string& strKeyA,
                    const CLoadedValue& b, const std::string& strKeyB)
{
    if (!a.bPresent || !b.bPresent || strKeyA != strKeyB)
        return false;
    return !(field.eType == KFT_STRING && FieldCode(field) == g_wSubjectCode && a.Stored().empty() &&
             b.Stored().empty());
}

bool SameValues(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b)
{
    if (a.bPresent != b.bPresent)
        return false;
    if (!a.bPresent || a.strRaw == b.strRaw)
        return true;
    return field.eType != KFT_STRING && ParsedKey(field, a.strRaw) == ParsedKey(field, b.strRaw);
}

std::string MismatchReason(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b)
{
    if (!a.bPresent || !b.bPresent)
        return !a.bPresent && !b.bPresent ? "no value on either side" : !a.bPresent ? "no value in A" : "no value in B";
    const std::string strKeyA = MatchingKey(field, a);
    const std::string strKeyB = MatchingKey(field, b);
    if (MatchingValues(field, a, strKeyA, b, strKeyB))
        return std::string();
    if (strKeyA == strKeyB)
        return "code " + std::to_string(g_wSubjectCode) + ": two empty texts never match";
    if (field.eType == KFT_STRING)
        return StringReason(a.Stored(), b.Stored());
    if (SameDay(field, a, b))
        return "the same day at another time";
    return "the values differ";
}
