/*
 * Decides when two values of a field count as equal and puts a reason into words when they do not.
 * Strings are judged by a lenient key, with stripped characters dropped and A to Z lowered; other
 * types by their parsed value, except that matching looks at no binary content. The same rule
 * exists in three forms, as a key, as a direct comparison and as a hash, and they have to change
 * together: the explanation index finds a key by its hash and then confirms it by comparison, so
 * equal keys with unequal hashes would be missed.
 */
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

const std::array<bool, 256> g_abStripped = StripTable();

// Where char is signed, bytes from 0x80 up are negative, so the cast keeps the index within 0 to
// 255.
bool IsStripped(char ch) { return g_abStripped[static_cast<unsigned char>(ch)]; }

// Independent of the locale; bytes outside A to Z, including those of multi-byte characters, pass
// unchanged.
char Lowered(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::string LenientKeyOf(std::string_view strText)
{
    std::string strKey;
    strKey.reserve(strText.size());
    for (char ch : strText) {
        if (IsStripped(ch))
            continue;
        strKey += Lowered(ch);
    }
    return strKey;
}

// LenientKeyOf(a) == LenientKeyOf(b), walking both texts at once; with
// chAlso, that character is left out as well.
bool SameLenientKey(std::string_view strA, std::string_view strB, char chAlso = '\0', bool bAlso = false)
{
    size_t nA = 0, nB = 0;
    for (;;) {
        // Both sides skip ahead before anything is compared, so ignored characters at the end of
        // one text cannot make it look longer. With ':' as chAlso, "a:b" and "ab" both come down
        // to a, b.
        while (nA < strA.size() && (IsStripped(strA[nA]) || (bAlso && strA[nA] == chAlso)))
            ++nA;
        while (nB < strB.size() && (IsStripped(strB[nB]) || (bAlso && strB[nB] == chAlso)))
            ++nB;
        // Equal only when both texts run out together; a kept character left on one side is a
        // difference.
        if (nA == strA.size() || nB == strB.size())
            return nA == strA.size() && nB == strB.size();
        if (Lowered(strA[nA]) != Lowered(strB[nB]))
            return false;
        ++nA;
        ++nB;
    }
}

constexpr std::uint64_t g_qwFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t g_qwFnvPrime = 0x100000001b3ULL;

// FNV-1a spreads its low bits poorly for tables indexed by them.
std::uint64_t Finished(std::uint64_t qwHash)
{
    qwHash ^= qwHash >> 33;
    qwHash *= 0xff51afd7ed558ccdULL;
    qwHash ^= qwHash >> 33;
    qwHash *= 0xc4ceb9fe1a85ec53ULL;
    qwHash ^= qwHash >> 33;
    // 0 is reserved: it marks an empty slot in the explanation index and a field without a key in
    // its queries. Sharing 1 with another key costs just one more comparison there.
    return qwHash != 0 ? qwHash : 1;
}

std::uint64_t HashOf(std::string_view strBytes)
{
    std::uint64_t qwHash = g_qwFnvOffset;
    for (char ch : strBytes)
        qwHash = (qwHash ^ static_cast<unsigned char>(ch)) * g_qwFnvPrime;
    return Finished(qwHash);
}

bool IsAscii(std::string_view strText)
{
    for (char ch : strText)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// Compares exact bits, with no tolerance: 0.1 + 0.2 and 0.3 get different keys.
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
    // Going back from number to text gives one spelling per value, however the cell wrote it.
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

std::string ParsedKey(const CFieldDef& field, std::string_view strText) { return ParsedKey(field, std::string(strText)); }

bool SameDay(const CFieldDef& field, const CValueView& a, const CValueView& b)
{
    COleDateTime dtA, dtB;
    // Other types and texts that do not parse give false, which leaves the caller with its general
    // reason.
    if (field.eType != KFT_DATETIME || !ParseDateTime(std::string(a.strRaw), dtA) ||
        !ParseDateTime(std::string(b.strRaw), dtB))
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
std::string StringReason(std::string_view strViewA, std::string_view strViewB)
{
    // The lenient keys are already known to differ, so if leaving out colons makes them equal,
    // colons are the whole difference.
    if (SameLenientKey(strViewA, strViewB, ':', true))
        return "a colon counts: only the strip set is ignored";
    if (IsAscii(strViewA) && IsAscii(strViewB))
        return "the texts differ";
    const std::string strA(strViewA), strB(strViewB);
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
    // The first fold that makes the keys equal names the reason, so the order of the rows matters:
    // a pair that the Unicode fold already joins is never put down to accents. Within a row, the
    // colon is blamed only when the fold alone was not enough.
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

// The code is the low 16 bits of the flags: 0x00030037 gives 0x0037.
std::uint16_t FieldCode(const CFieldDef& field) { return static_cast<std::uint16_t>(field.dwFlags & 0xFFFF); }

std::string LenientKey(const std::string& strText) { return LenientKeyOf(strText); }

// Does not look at bPresent, so an absent value has to be ruled out by the caller.
std::string MatchingKey(const CFieldDef& field, const CValueView& value)
{
    if (field.eType == KFT_STRING)
        return LenientKeyOf(value.Stored());
    // The database looks only at whether a binary value is there.
    if (field.eType == KFT_BINARY)
        return std::string();
    return ParsedKey(field, value.strRaw);
}

std::string MatchingKey(const CFieldDef& field, const CLoadedValue& value) { return MatchingKey(field, ViewOf(value)); }

bool MatchingValues(const CFieldDef& field, const CValueView& a, const std::string& strKeyA, const CValueView& b,
                    const std::string& strKeyB)
{
    if (!a.bPresent || !b.bPresent || strKeyA != strKeyB)
        return false;
    // Tests the stored texts, not the keys: two texts made up of stripped characters alone have
    // empty keys too, yet still match under this code.
    return !(field.eType == KFT_STRING && FieldCode(field) == g_wSubjectCode && a.Stored().empty() &&
             b.Stored().empty());
}

bool MatchingValues(const CFieldDef& field, const CLoadedValue& a, const std::string& strKeyA,
                    const CLoadedValue& b, const std::string& strKeyB)
{
    return MatchingValues(field, ViewOf(a), strKeyA, ViewOf(b), strKeyB);
}

// Stricter than matching: strings must be equal byte for byte, so "Ab" and "ab" differ here though
// their keys agree, and binary values are compared by content. Two absent values are the same
// here, while MatchingValues never pairs them.
bool SameValues(const CFieldDef& field, const CValueView& a, const CValueView& b)
{
    if (a.bPresent != b.bPresent)
        return false;
    if (!a.bPresent || a.strRaw == b.strRaw)
        return true;
    return field.eType != KFT_STRING && ParsedKey(field, a.strRaw) == ParsedKey(field, b.strRaw);
}

bool SameValues(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b)
{
    return SameValues(field, ViewOf(a), ViewOf(b));
}

std::string MismatchReason(const CFieldDef& field, const CValueView& a, const CValueView& b)
{
    if (!a.bPresent || !b.bPresent)
        return !a.bPresent && !b.bPresent ? "no value on either side" : !a.bPresent ? "no value in A" : "no value in B";
    // An empty result means the values match, and AddMismatches leaves such fields out. Settling
    // this first lets StringReason and SameDay assume that the keys differ.
    if (SameMatchingKey(field, a, b)) {
        if (!(field.eType == KFT_STRING && FieldCode(field) == g_wSubjectCode && a.Stored().empty() &&
              b.Stored().empty()))
            return std::string();
        return "code " + std::to_string(g_wSubjectCode) + ": two empty texts never match";
    }
    if (field.eType == KFT_STRING)
        return StringReason(a.Stored(), b.Stored());
    if (SameDay(field, a, b))
        return "the same day at another time";
    return "the values differ";
}

std::string MismatchReason(const CFieldDef& field, const CLoadedValue& a, const CLoadedValue& b)
{
    return MismatchReason(field, ViewOf(a), ViewOf(b));
}

bool SameMatchingKey(const CFieldDef& field, const CValueView& a, const CValueView& b)
{
    if (field.eType == KFT_STRING)
        return SameLenientKey(a.Stored(), b.Stored());
    // Equal raw texts have equal keys, which saves parsing both.
    if (field.eType == KFT_BINARY || a.strRaw == b.strRaw)
        return true;
    return ParsedKey(field, a.strRaw) == ParsedKey(field, b.strRaw);
}

std::uint64_t MatchingKeyHash(const CFieldDef& field, const CValueView& value)
{
    if (field.eType != KFT_STRING)
        return HashOf(MatchingKey(field, value));
    // Hashes the lenient key without building it, and has to give what HashOf gives for
    // LenientKeyOf of the same text.
    std::uint64_t qwHash = g_qwFnvOffset;
    for (char ch : value.Stored())
        if (!IsStripped(ch))
            qwHash = (qwHash ^ static_cast<unsigned char>(Lowered(ch))) * g_qwFnvPrime;
    return Finished(qwHash);
}
