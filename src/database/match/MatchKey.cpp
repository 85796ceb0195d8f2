// The key under which the match index files a record. Two values that the
// value comparison calls equal always get the same key:
//   string            the text without the strip set, ASCII letters lowered;
//                     a null string keys as ""
//   integer, boolean  the 32-bit word
//   float, dates      the double's bits, -0.0 taken as +0.0; NaN equals
//                     nothing and has no key
//   binary            nothing but its presence
// Two strings of the same non-empty stripped, folded text are always equal
// (the lenient rule; unless the comparison runs out of memory), with one
// exception: a string too long for the
// comparison's stripped copy (INT_MAX bytes or more) is only ever equal to
// a string equal to it but for letter case, so such a string keys by all
// its bytes, folded, and apart from every shorter one. Strings that strip
// to nothing are equal or not by what they are: a null string equals a
// null string and "", "" equals "" (not under the subject code) and any
// string of stripped characters only, and those equal each other; a null
// string and "--" are not equal. They all key as "", and their classes
// tell them apart (CMatchKey::qwKey); the query decides which classes can
// be equal to its own.
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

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
constexpr std::uint64_t g_qwClassSalt = 0x6a09e667f3bcc909ULL;
constexpr std::uint64_t g_qwLongSalt = 0xbb67ae8584caa73bULL;
constexpr std::size_t g_nKeptChunk = 256;   // a multiple of eight
// The comparison strips a copy of each string, and a string this long has
// none: it is equal only to a string that is the same but for case.
constexpr std::size_t g_nLongestStripped = static_cast<std::size_t>(std::numeric_limits<int>::max());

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

// What the string keys of one record share: the seeded state before the
// first byte, and whether some string keyed as "".
struct CStringKeys {
    std::uint64_t qwStart;
    bool bEmptyKeyed;
};

// A string too long to be stripped: every byte counts, letters folded.
// Never met in practice; kept simple, and out of the way.
[[gnu::cold, gnu::noinline]] std::uint64_t LongStringKey(const unsigned char* pb, std::size_t nLength,
                                                         std::uint64_t qwStart)
{
    std::uint64_t qwHash = g_qwLongSalt ^ qwStart;
    for (std::size_t i = 0; i < nLength; ++i) {
        const unsigned char ch = pb[i] >= 'A' && pb[i] <= 'Z' ? static_cast<unsigned char>(pb[i] - 'A' + 'a') : pb[i];
        qwHash = (qwHash ^ ch) * 0x9e3779b97f4a7c15ULL;
        qwHash ^= qwHash >> 29;
    }
    return Mix(qwHash ^ nLength);
}

// The kept bytes are first gathered into a buffer, then mixed in a word at
// a time, so that no multiplication waits on each byte; the key depends on
// the kept bytes alone, not on where the gathering had to stop and mix.
std::uint64_t StringKey(const char* psz, CStringKeys& keys)
{
    if (psz == nullptr) {
        keys.bEmptyKeyed = true;
        return g_qwEmptyKey;
    }
    unsigned char abKept[g_nKeptChunk + 8];
    std::size_t nKept = 0;
    std::uint64_t nTotal = 0;
    std::uint64_t qwHash = keys.qwStart;
    const unsigned char* const pbStart = reinterpret_cast<const unsigned char*>(psz);
    const unsigned char* p = pbStart;
    for (; *p != 0; ++p) {
        const unsigned char ch = g_abFold[*p];
        abKept[nKept] = ch;
        nKept += ch != 0 ? 1 : 0;
        if (nKept == g_nKeptChunk) {
            qwHash = MixWords(qwHash, abKept, g_nKeptChunk);
            nTotal += g_nKeptChunk;
            nKept = 0;
        }
    }
    const std::size_t nLength = static_cast<std::size_t>(p - pbStart);
    if (nLength >= g_nLongestStripped)
        return LongStringKey(pbStart, nLength, keys.qwStart);
    nTotal += nKept;
    if (nTotal == 0) {
        keys.bEmptyKeyed = true;
        return g_qwEmptyKey;   // as a null string: both key as ""
    }
    const std::size_t nWhole = nKept & ~std::size_t(7);
    qwHash = MixWords(qwHash, abKept, nWhole);
    // The last bytes padded with zeros to a word: one store and one load
    // of a fixed size, where a copy of nKept - nWhole bytes is a call.
    std::memset(abKept + nKept, 0, 8);
    std::uint64_t qwLast = 0;
    std::memcpy(&qwLast, abKept + nWhole, 8);
    return Mix(qwHash ^ qwLast ^ (nTotal << 48));
}

// The class of a string: one that keys as "" is null, "" or stripped
// characters only.
EMatchClass StringClass(const char* psz)
{
    if (psz == nullptr)
        return eMatchNull;
    if (*psz == '\0')
        return eMatchEmpty;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(psz);
    while (*p != 0 && g_abFold[*p] == 0)
        ++p;
    if (*p != 0 || static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(psz)) >= g_nLongestStripped)
        return eMatchOrdinary;
    return eMatchStripped;
}

// False for a value that equals nothing.
bool ValueKey(KFIELDTYPE eType, const tagKFIELD& value, CStringKeys& keys, std::uint64_t& qwPart)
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
        qwPart = StringKey(value.pszValue, keys);
        return true;
    case KFT_BINARY:
        qwPart = 0;
        return true;
    default:
        return false;
    }
}

}  // namespace

bool CKMatchIndex::KeyOfValues(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots,
                               std::uint64_t& qwKey, bool& bEmptyKeyed)
{
    const CPtrArray* pValues = record.m_pValues;
    CStringKeys keys{g_qwEmptyKey ^ qwKey, false};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int nSlot = pSlots != nullptr ? pSlots[i] : fields[i].nSlot;
        if (!KRec::SlotInside(pValues, nSlot))
            return false;
        const tagKFIELD* pValue = KRec::SlotValue(*pValues, nSlot);
        std::uint64_t qwPart = 0;
        if (pValue == nullptr || !ValueKey(fields[i].eType, *pValue, keys, qwPart))
            return false;
        qwKey = Combine(qwKey, qwPart);
    }
    bEmptyKeyed = keys.bEmptyKeyed;
    return true;
}

// Rarely: the classes of the values that key as "", each read again.
void CKMatchIndex::AddClasses(const CKTranRec& record, const KMatchVector<CMatchField>& fields, const int* pSlots,
                              std::uint64_t qwKey, CMatchKey& key, std::uint8_t* pClasses) const
{
    const CPtrArray* pValues = record.m_pValues;
    std::uint64_t qwClasses = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int nSlot = pSlots != nullptr ? pSlots[i] : fields[i].nSlot;
        const tagKFIELD* pValue = KRec::SlotValue(*pValues, nSlot);
        const EMatchClass eClass = fields[i].eType == KFT_STRING ? StringClass(pValue->pszValue) : eMatchOrdinary;
        pClasses[i] = eClass;
        if (eClass != eMatchOrdinary) {
            key.bOrdinary = false;
            qwClasses = Combine(qwClasses, (static_cast<std::uint64_t>(i) << 2) | eClass);
        }
    }
    if (!key.bOrdinary)
        key.qwKey = Combine(qwKey, qwClasses ^ g_qwClassSalt) & m_qwKeyMask;
}

// Only a hint against values made to share keys: the address of the state
// and the clock differ from run to run.
std::uint64_t CKMatchIndex::NewSeed(const void* pSalt)
{
    static std::atomic<std::uint64_t> s_nIndexes{0};
    const std::uint64_t nIndex = s_nIndexes.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t qwClock =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix(Combine(qwClock, reinterpret_cast<std::uintptr_t>(pSalt) ^ (nIndex << 32)));
}
