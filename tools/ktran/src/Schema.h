// What a schema file describes: the database's application type, its
// exclusion switch, and its fields in the order they are defined.
#ifndef KTRAN_TOOL_SCHEMA_H
#define KTRAN_TOOL_SCHEMA_H

#include <cstdint>
#include <string>
#include <vector>

#include "KTypes.h"

struct CFieldDef {
    std::string strId;
    std::string strName;        // the id when the file gives no name
    KFIELDTYPE eType = KFT_STRING;
    std::uint32_t dwFlags = 0;  // field code in the low 16 bits, then the attribute bits
    std::uint16_t wDisplayOrder = 0;
};

struct CSchema {
    std::uint32_t dwApplicationType = 0;
    bool bExclusion = false;
    std::vector<CFieldDef> fields;

    // The field with this id, or null.
    const CFieldDef* Find(const std::string& strId) const;
};

// Reads and validates a schema file; throws CKtranError naming the file and
// the offending key on any problem.
CSchema LoadSchema(const std::string& strPath);
// The same for schema text that comes from elsewhere; strSource stands for
// the file name in the messages.
CSchema ParseSchema(const std::string& strText, const std::string& strSource);

// The names used in schema files, shared with messages that list them.
const char* FieldTypeName(KFIELDTYPE eType);

#endif
