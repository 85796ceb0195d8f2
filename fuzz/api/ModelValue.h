// Field values as the reference model keeps them, decoded from the fuzz
// input, turned into the cells the generic setter takes, and compared with
// what the module hands back.
#ifndef KTRAN_FUZZ_MODELVALUE_H
#define KTRAN_FUZZ_MODELVALUE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "KTypes.h"
#include "OpReader.h"

struct SModelValue {
    KFIELDTYPE eType = KFT_INTEGER;
    std::int32_t nValue = 0;
    unsigned char bValue = 0;
    double dValue = 0.0;      // floats, day numbers and spans
    std::string strBytes;     // string text (no NUL) or binary payload
};

using OptValue = std::optional<SModelValue>;

// A value as a caller passes it: dates and spans also carry their status,
// and one that is not valid is stored as KDATE_NONE.
struct SArgValue {
    SModelValue value;
    bool bValidStatus = true;

    SModelValue Stored() const;
};

// A value of the type's kind (any type outside 1 to 9 gives an empty one).
SArgValue DecodeValue(COpReader& reader, KFIELDTYPE eType);

// What a setter of that kind stores in a field of that type.
bool SameValue(const SModelValue& a, const SModelValue& b);

// Whether the module's value equals the model's, for a field of the type.
bool RealMatches(const SModelValue& model, const tagKFIELD& real);

// One line for failure reports.
std::string Describe(const OptValue& value);

// The generic setter's argument, with the storage its pointers refer to.
class CFieldCell {
public:
    explicit CFieldCell(const SModelValue& value);
    CFieldCell(const CFieldCell&) = delete;
    CFieldCell& operator=(const CFieldCell&) = delete;

    const tagKFIELD& Field() const { return m_field; }
    const unsigned char* Block() const { return m_block.data(); }
    const char* Text() const { return m_strText.c_str(); }

private:
    tagKFIELD m_field;
    std::string m_strText;
    std::vector<unsigned char> m_block;   // 32-bit length, then the payload
};

#endif
