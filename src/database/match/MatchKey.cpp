// The key under which the match index files a record. Two values that the
// value comparison calls equal always get the same key:
//   string            the text without the strip set, ASCII letters lowered;
//                     a null string keys as ""
//   integer, boolean  the 32-bit word
//   float, dates      the double's bits, -0.0 taken as +0.0; NaN equals
//                     nothing and has no key
//   binary            nothing but its presence
// Equal keys do not make values equal ("--" and a null string share the
// key ""), which is why every candidate is compared literally.
#include <array>
#include <cstring>

#include "database/match/ComparedCodes.h"
#include "database/match/MatchIndex.h"
#include "record/FieldSlots.h"

namespace {

// Each byte as the key reads it: 0 for the strip set (and the terminator),
// ASCII capitals lowered, every other byte as it is.
std::array<unsigned char, 256> FoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int ch = 1; ch < 256; ++ch)
        table[ch] = static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    for (const char* p = g_szMatchStripSet; *p != '\0'; ++p)
        table[static_cast<unsigned char>(*p)] = 0;
    return table;
}

const std::array<unsigned char, 256> g_abFold = FoldTable();

// A strong 64-bit finaliser, so that the low bits that pick a bucket
// depend on every bit of the key.
inline std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

inline std::uint64_t Combine(std::uint64_t qwKey, std::uint64_t qwPart)
{
    return Mix(qwKey + 0x9e3779b97f4a7c15ULL + qwPart);
}

constexpr std::uint64_t g_qwEmptyKey = 0xcbf29ce484222325ULL;
constexpr std::size_t g_nKeptChunk = 256;   // a multiple of eight

// Mixes in nBytes kept bytes (a multiple of eight), a word at a time.
std::uint64_t MixWords(std::uint64_t qwHash, const unsigned char* pb, std::size_t nBytes)
{
    for (std::size_t i = 0; i < nBytes; i += 8) {
        std::uint64_t qwWord = 0;
        std::memcpy(&qwWord, pb + i, 8);
        qwHash = (qwHash ^ qwWord) * 0x9e3779b97f4a7c15ULL;
        qwHash ^= qwHash >> 29;
    }
    return qwHash;
}

// The kept bytes are first gathered into a buffer, then mixed in a word at
// a time, so that no multiplication waits on each byte; the key depends on
// the kept bytes alone, not on where the gathering had to stop and mix.
std::uint64_t StringKey(const char* psz)
{
    if (psz == nullptr)
        return g_qwEmptyKey;
    unsigned char abKept[g_nKeptChunk + 8];
    std::size_t nKept = 0;
    std::uint64_t nTotal = 0;
    std::uint64_t qwHash = g_qwEmptyKey;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(psz); *p != 0; ++p) {
        const unsigned char ch = g_abFold[*p];
        abKept[nKept] = ch;
        nKept += ch != 0 ? 1 : 0;
        if (nKept == g_nKeptChunk) {
            qwHash = MixWords(qwHash, abKept, g_nKeptChunk);
            nTotal += g_nKeptChunk;
            nKept = 0;
        }
    }
    nTotal += nKept;
    if (nTotal == 0)
        return g_qwEmptyKey;   // as a null string: both key as ""
    const std::size_t nWhole = nKept & ~std::size_t(7);
    qwHash = MixWords(qwHash, abKept, nWhole);
    std::uint64_t qwLast = 0;
    std::memcpy(&qwLast, abKept + nWhole, nKept - nWhole);
    return Mix(qwHash ^ qwLast ^ (nTotal << 48));
}

// False for a value that equals nothing.
bool ValueKey(KFIELDTYPE eType, const tagKFIELD& value, std::uint64_t& qwPart)
{
    switch (eType) {
    case KFT_INTEGER:
    case KFT_BOOLEAN: {
        std::uint32_t dwWord = 0;
        std::memcpy(&dwWord, &value, sizeof dwWord);
        qwPart = dwWord;
        return true;
    }
    case KFT_FLOAT:
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN: {
        double d = eType == KFT_FLOAT ? value.dValue : value.dtValue;
        if (d != d)
            return false;
        if (d == 0.0)
            d = 0.0;
        std::memcpy(&qwPart, &d, sizeof qwPart);
        return true;
    }
    case KFT_STRING:
        qwPart = StringKey(value.pszValue);
        return true;
    case KFT_BINARY:
        qwPart = 0;
        return true;
    default:
        return false;
    }
}

}  // namespace

bool CKMatchIndex::KeyOf(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots,
                         std::uint64_t& qwKey)
{
    const CPtrArray* pValues = record.m_pValues;
    qwKey = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int nSlot = pSlots != nullptr ? pSlots[i] : fields[i].nSlot;
        if (!KRec::SlotInside(pValues, nSlot))
            return false;
        const tagKFIELD* pValue = KRec::SlotValue(*pValues, nSlot);
        std::uint64_t qwPart = 0;
        if (pValue == nullptr || !ValueKey(fields[i].eType, *pValue, qwPart))
            return false;
        qwKey = Combine(qwKey, qwPart);
    }
    return true;
}
