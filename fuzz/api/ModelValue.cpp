/*
 * Turns fuzz bytes into typed values and compares them with each other and with the module's
 * cells. DecodeValue fills the member that belongs to the type and leaves the others at their
 * defaults, which SameValue relies on, since it compares the members without looking at the type.
 * Doubles are compared by their bits. CFieldCell lays a value out as a cell whose pointers lead
 * into storage of its own.
 */
#include "ModelValue.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "kvUtil.h"

namespace {

// Day numbers that reach the interesting places: the zero point, times of
// day, negative days (whose fraction counts forwards), the no-date marker,
// days outside the calendar, and values that are not numbers at all.
constexpr double kDays[] = {
    0.0, 700.2, 700.75, 700.2, 45000.5, 45000.25, -1.25, -700.5, 1.0 / 3.0, 0.75,
    KDATE_NONE, 3.0e6, -7.0e5, std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -0.0,
};

constexpr double kFloats[] = {
    0.0, -0.0, 1.5, -2.25, 1e300, -1e-310, 0.1, 42.0,
    std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
};

// Letters in both cases, characters that the lenient comparison strips,
// and some it keeps, so that strings meet as equal, leniently equal and
// different.
constexpr char kAlphabet[] = "aAbB .,-()':\\\xC3\xA9\x01";

// A byte from 0xF0 up takes the next eight bytes as a raw double; a lower one is reduced to a
// table index. With the 16 entries of kDays, 0x25 is 37, and 37 % 16 = 5 picks 45000.25. Past the
// end of the input the byte is 0, which gives the first entry.
template <size_t N>
double PickOrRaw(COpReader& reader, const double (&table)[N])
{
    const std::uint8_t bChoice = reader.Byte();
    if (bChoice >= 0xF0)
        return reader.RawDouble();
    return table[bChoice % N];
}

std::string DecodeText(COpReader& reader)
{
    std::string str;
    const unsigned nLength = reader.Pick(7);
    // The size less one leaves out the terminating NUL, so a text has no NUL inside and survives
    // the trip through a C string.
    for (unsigned i = 0; i < nLength; ++i)
        str += kAlphabet[reader.Pick(sizeof kAlphabet - 1)];
    return str;
}

std::string DecodeBlock(COpReader& reader)
{
    std::string str;
    const unsigned nLength = reader.Pick(6);
    for (unsigned i = 0; i < nLength; ++i)
        str += static_cast<char>(reader.Byte());
    return str;
}

// With == a NaN would differ from itself and -0.0 would equal 0.0; the bytes tell exactly whether
// the same number came back.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

SModelValue SArgValue::Stored() const
{
    SModelValue stored = value;
    if (!bValidStatus)
        stored.dValue = KDATE_NONE;
    return stored;
}

SArgValue DecodeValue(COpReader& reader, KFIELDTYPE eType)
{
    SArgValue arg;
    arg.value.eType = eType;
    switch (eType) {
    // The first byte only chooses the range: below 0xC0 the value is 0 to 3, so that equal
    // integers turn up often, otherwise four more bytes give the full 32 bits.
    case KFT_INTEGER: arg.value.nValue = static_cast<std::int32_t>(reader.Byte() < 0xC0 ? reader.Pick(4) : reader.Word()); break;
    case KFT_FLOAT: arg.value.dValue = PickOrRaw(reader, kFloats); break;
    case KFT_BOOLEAN: arg.value.bValue = reader.Byte() < 0x80 ? reader.Pick(2) : reader.Byte(); break;
    case KFT_STRING: arg.value.strBytes = DecodeText(reader); break;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN:
        arg.value.dValue = PickOrRaw(reader, kDays);
        // One pick in eight marks the date or span as not valid. Exhausted input picks 0 too, so
        // it gives a value that Stored turns into KDATE_NONE.
        arg.bValidStatus = reader.Pick(8) != 0;
        break;
    case KFT_BINARY: arg.value.strBytes = DecodeBlock(reader); break;
    default: break;
    }
    return arg;
}

bool SameValue(const SModelValue& a, const SModelValue& b)
{
    return a.nValue == b.nValue && a.bValue == b.bValue && SameBits(a.dValue, b.dValue) && a.strBytes == b.strBytes;
}

bool RealMatches(const SModelValue& model, const tagKFIELD& real)
{
    switch (model.eType) {
    case KFT_INTEGER: return real.nValue == model.nValue;
    case KFT_FLOAT: return SameBits(real.dValue, model.dValue);
    case KFT_BOOLEAN: {
        // The byte is held zero-extended in the first 32 bits.
        std::uint32_t dwWord = 0;
        // Reading the whole word also catches leftovers in the three bytes beside the boolean.
        std::memcpy(&dwWord, &real, sizeof dwWord);
        return dwWord == model.bValue;
    }
    case KFT_STRING: return real.pszValue != nullptr && model.strBytes == real.pszValue;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN: return SameBits(real.dtValue, model.dValue);
    case KFT_BINARY:
        // The lengths must agree before the payloads are compared, or memcmp could read past the
        // end of the shorter one.
        return real.pbValue != nullptr && GetKestBinarySize(real.pbValue) == model.strBytes.size() &&
               std::memcmp(real.pbValue + 4, model.strBytes.data(), model.strBytes.size()) == 0;
    }
    return false;
}

std::string Describe(const OptValue& value)
{
    if (!value)
        return "(no value)";
    char ach[64];
    switch (value->eType) {
    case KFT_INTEGER: std::snprintf(ach, sizeof ach, "int %d", value->nValue); return ach;
    case KFT_BOOLEAN: std::snprintf(ach, sizeof ach, "bool %u", value->bValue); return ach;
    case KFT_STRING: return "text '" + value->strBytes + "'";
    case KFT_BINARY: return "block of " + std::to_string(value->strBytes.size()) + " bytes";
    default: std::snprintf(ach, sizeof ach, "number %.17g", value->dValue); return ach;
    }
}

CFieldCell::CFieldCell(const SModelValue& value) : m_strText(value.strBytes)
{
    // Clearing the cell first gives a boolean its zero upper bytes, as RealMatches expects them.
    std::memset(&m_field, 0, sizeof m_field);
    switch (value.eType) {
    case KFT_INTEGER: m_field.nValue = value.nValue; break;
    case KFT_FLOAT: m_field.dValue = value.dValue; break;
    case KFT_BOOLEAN: m_field.bValue = value.bValue; break;
    case KFT_STRING: m_field.pszValue = m_strText.c_str(); break;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN: m_field.dtValue = value.dValue; break;
    case KFT_BINARY: {
        const std::uint32_t dwLength = static_cast<std::uint32_t>(value.strBytes.size());
        // A payload of 3 bytes makes a block of 7, and an empty one still has its 4 length bytes.
        m_block.resize(4 + dwLength);
        std::memcpy(m_block.data(), &dwLength, 4);
        std::memcpy(m_block.data() + 4, value.strBytes.data(), dwLength);
        m_field.pbValue = m_block.data();
        break;
    }
    default: break;
    }
}
