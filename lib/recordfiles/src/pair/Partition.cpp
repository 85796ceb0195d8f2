#include "recordfiles/Partition.h"

#include <array>
#include <cstring>

#include "KMatchRules.h"
#include <string>

namespace {

constexpr std::uint64_t g_qwFnvOffset = 0xcbf29ce484222325ULL;
constexpr std::uint64_t g_qwFnvPrime = 0x100000001b3ULL;
// Marks that keep "no value" apart from every present value, and one
// value's bytes apart from the next one's.
constexpr unsigned char g_bAbsent = 0;
constexpr unsigned char g_bPresent = 1;

std::uint64_t HashBytes(std::uint64_t qwHash, const void* pv, size_t nBytes)
{
    const unsigned char* pb = static_cast<const unsigned char*>(pv);
    for (size_t i = 0; i < nBytes; ++i)
        qwHash = (qwHash ^ pb[i]) * g_qwFnvPrime;
    return qwHash;
}

// The bytes of a key, then its length: any fixed reading would do, since
// keys only have to be equal for equal values.
std::uint64_t HashKey(std::uint64_t qwHash, const std::string& strKey)
{
    qwHash = HashBytes(qwHash, &g_bPresent, 1);
    qwHash = HashBytes(qwHash, strKey.data(), strKey.size());
    const std::uint64_t qwLength = strKey.size();
    return HashBytes(qwHash, &qwLength, sizeof qwLength);
}

// Mixes nBytes (a multiple of eight) a word at a time.
std::uint64_t MixWords(std::uint64_t qwHash, const unsigned char* pb, size_t nBytes)
{
    for (size_t i = 0; i < nBytes; i += 8) {
        std::uint64_t qwWord = 0;
        std::memcpy(&qwWord, pb + i, 8);
        qwHash = (qwHash ^ qwWord) * 0x9e3779b97f4a7c15ULL;
        qwHash ^= qwHash >> 29;
    }
    return qwHash;
}

std::array<unsigned char, 256> FoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int ch = 1; ch < 256; ++ch)
        table[ch] = static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    for (const char* p = g_szMatchStripSet; *p != '\0'; ++p)
        table[static_cast<unsigned char>(*p)] = 0;
    return table;
}

// The key of LenientKey(strText) without building it: the kept bytes are
// gathered a chunk at a time and mixed a word at a time, since a string is
// keyed for every record read. Any fixed reading would do (see HashKey).
std::uint64_t HashLenient(std::uint64_t qwHash, const std::string& strText)
{
    static const std::array<unsigned char, 256> s_abFold = FoldTable();
    constexpr size_t g_nChunk = 64;
    unsigned char abKept[g_nChunk + 8];
    size_t nKept = 0;
    std::uint64_t qwLength = 0;
    qwHash ^= g_bPresent;
    for (char ch : strText) {
        const unsigned char bFolded = s_abFold[static_cast<unsigned char>(ch)];
        abKept[nKept] = bFolded;
        // The table's 0 is the strip set; a NUL byte of the text keys as itself.
        nKept += bFolded != 0 || ch == '\0' ? 1 : 0;
        if (nKept == g_nChunk) {
            qwHash = MixWords(qwHash, abKept, g_nChunk);
            qwLength += g_nChunk;
            nKept = 0;
        }
    }
    qwLength += nKept;
    std::memset(abKept + nKept, 0, 8);
    qwHash = MixWords(qwHash, abKept, (nKept + 7) & ~size_t(7));
    return (qwHash ^ qwLength) * g_qwFnvPrime;
}

std::string BitsOf(double dValue)
{
    if (dValue == 0)
        dValue = 0;   // 0 and -0 are the same number
    char ach[sizeof dValue];
    std::memcpy(ach, &dValue, sizeof dValue);
    return std::string(ach, sizeof dValue);
}

// The matching key of a typed value: what MatchingKey gives for the text
// that value is written as.
std::string KeyOfValue(const CFieldDef& field, const CFieldValue& value)
{
    if (field.eType == KFT_BINARY)
        return std::string();
    switch (value.eKind) {
    case CFieldValue::eText: {
        CLoadedValue text;
        text.bPresent = true;
        text.strRaw = value.strBytes;
        return MatchingKey(field, text);
    }
    case CFieldValue::eInteger: return std::to_string(value.nValue);
    case CFieldValue::eBoolean: return value.nValue != 0 ? "1" : "0";
    case CFieldValue::eDouble:
    case CFieldValue::eMoment:
    case CFieldValue::eSpan: return BitsOf(value.dValue);
    case CFieldValue::eBytes: return std::string();
    case CFieldValue::eNone: break;
    }
    return std::string();
}

} // namespace

CPartitionKeys::CPartitionKeys(const CSchema& schema) : m_schema(schema)
{
    const std::vector<bool> compared = ComparedFields(schema);
    for (size_t i = 0; i < compared.size(); ++i)
        if (compared[i])
            m_compared.push_back(i);
}

std::uint64_t CPartitionKeys::Start() { return g_qwFnvOffset; }

std::uint64_t CPartitionKeys::Mix(std::uint64_t qwKey, size_t nField, const CLoadedValue& value) const
{
    return MixText(qwKey, nField, value.bPresent, m_schema.fields[nField].eType == KFT_STRING ? value.Stored()
                                                                                              : value.strRaw);
}

std::uint64_t CPartitionKeys::MixText(std::uint64_t qwKey, size_t nField, bool bPresent,
                                      const std::string& strText) const
{
    if (!bPresent)
        return HashBytes(qwKey, &g_bAbsent, 1);
    const CFieldDef& field = m_schema.fields[nField];
    if (field.eType == KFT_STRING)
        return HashLenient(qwKey, strText);
    CLoadedValue value;
    value.bPresent = true;
    value.strRaw = strText;
    return HashKey(qwKey, MatchingKey(field, value));
}

std::uint64_t CPartitionKeys::Mix(std::uint64_t qwKey, size_t nField, const CFieldValue& value) const
{
    if (value.eKind == CFieldValue::eNone)
        return HashBytes(qwKey, &g_bAbsent, 1);
    if (value.eKind == CFieldValue::eText && m_schema.fields[nField].eType == KFT_STRING)
        return HashLenient(qwKey, value.strBytes);
    return HashKey(qwKey, KeyOfValue(m_schema.fields[nField], value));
}

std::uint64_t CPartitionKeys::Finish(std::uint64_t qwKey)
{
    // FNV's low bits mix poorly; PartitionOf reads the high ones as well.
    qwKey ^= qwKey >> 30;
    qwKey *= 0xbf58476d1ce4e5b9ULL;
    qwKey ^= qwKey >> 27;
    qwKey *= 0x94d049bb133111ebULL;
    qwKey ^= qwKey >> 31;
    return qwKey;
}

std::uint64_t CPartitionKeys::KeyOf(const std::vector<CLoadedValue>& values) const
{
    std::uint64_t qwKey = Start();
    for (size_t nField : m_compared)
        qwKey = Mix(qwKey, nField, nField < values.size() ? values[nField] : CLoadedValue());
    return Finish(qwKey);
}

std::uint64_t CPartitionKeys::KeyOf(const std::vector<CFieldValue>& values) const
{
    std::uint64_t qwKey = Start();
    for (size_t nField : m_compared)
        qwKey = Mix(qwKey, nField, nField < values.size() ? values[nField] : CFieldValue());
    return Finish(qwKey);
}

size_t PartitionOf(std::uint64_t qwKey, size_t nPartitions)
{
    return nPartitions <= 1 ? 0 : static_cast<size_t>(qwKey % nPartitions);
}
