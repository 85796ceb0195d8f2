// Reading a schema file: JSON in, a validated CSchema out. Every problem is
// reported with the file name and the path of the offending key, so that a
// user can find it without reading the tool's source.
#include <cstdio>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KtranError.h"
#include "Schema.h"
#include "TextFile.h"

namespace {

using json = nlohmann::json;

struct CTypeName {
    const char* pszName;
    KFIELDTYPE eType;
};

// ReadType looks a type word up here, TypeNameList lists the words for its error message, and
// FieldTypeName goes from the type back to the word, so an entry added here reaches all three. The
// match is exact, including case.
constexpr CTypeName g_aTypeNames[] = {
    {"integer", KFT_INTEGER}, {"float", KFT_FLOAT},       {"boolean", KFT_BOOLEAN},
    {"string", KFT_STRING},   {"date", KFT_DATE},         {"time", KFT_TIME},
    {"datetime", KFT_DATETIME}, {"timespan", KFT_TIMESPAN}, {"binary", KFT_BINARY},
};

struct CFlagName {
    const char* pszName;
    std::uint32_t dwBit;
};

// ReadFlag's error message spells these names out itself, so a name added here has to be added
// there too.
constexpr CFlagName g_aFlagNames[] = {
    {"mandatory", KFF_MANDATORY},
    {"no_compare", KFF_NO_COMPARE},
    {"default_filter", KFF_DEFAULT_FILTER},
};

// The record id and status columns share the header with the field ids.
constexpr const char* g_apszReservedIds[] = {"_id", "_status"};

std::string TypeNameList()
{
    std::string strList;
    for (const CTypeName& entry : g_aTypeNames)
        strList += std::string(strList.empty() ? "" : ", ") + entry.pszName;
    return strList;
}

// A JSON value as the user wrote it, shortened so that a message stays one
// readable line.
std::string Shown(const json& value)
{
    std::string strText = value.dump();
    // Text of 40 bytes stays whole; 41 bytes become the first 37 and three dots, 40 again.
    if (strText.size() > 40)
        strText = strText.substr(0, 37) + "...";
    return strText;
}

// nlohmann keeps the last of two equal keys without a word; a schema with a
// key given twice is almost certainly a mistake, so the parse stops on it.
class CDuplicateKeyCheck {
public:
    // Runs on each parse event. An object's start opens a new key set and its end drops it, so
    // keys clash only within one object: two fields may each have an "id", while one field with
    // two is caught.
    bool operator()(int, json::parse_event_t eEvent, json& parsed)
    {
        if (eEvent == json::parse_event_t::object_start) {
            m_keysByDepth.emplace_back();
        } else if (eEvent == json::parse_event_t::object_end) {
            m_keysByDepth.pop_back();
        } else if (eEvent == json::parse_event_t::key && !m_keysByDepth.empty()) {
            const std::string& strKey = parsed.get_ref<const std::string&>();
            if (!m_keysByDepth.back().insert(strKey).second && m_strDuplicate.empty())
                m_strDuplicate = strKey;
        }
        // True keeps the value in the parsed result; false would drop it.
        return true;
    }
    const std::string& Duplicate() const { return m_strDuplicate; }

private:
    std::vector<std::set<std::string>> m_keysByDepth;
    std::string m_strDuplicate;
};

// Reads one schema file from the top down. The helpers return a checked value or throw, so a
// half-filled schema never reaches the caller. Their strAt parameter carries the path of the key
// being read, such as fields[2].code, for the message.
class CSchemaReader {
public:
    explicit CSchemaReader(const std::string& strPath) : m_strPath(strPath) {}

    CSchema Read() const
    {
        const json root = Parse(ReadWholeFile(m_strPath));
        if (!root.is_object())
            Fail("", "expected a JSON object with application_type, exclusion and fields, got " + Shown(root));
        // Unknown keys are refused before required ones are looked for, so a misspelt key is
        // reported as the user wrote it and not as a missing one.
        CheckKeys(root, "", {"application_type", "exclusion", "fields"});

        CSchema schema;
        schema.dwApplicationType =
            static_cast<std::uint32_t>(ReadUnsigned(Require(root, "", "application_type"), "application_type", 0xFFFFFFFFu));
        const json& exclusion = Require(root, "", "exclusion");
        if (!exclusion.is_boolean())
            Fail("exclusion", "expected true or false, got " + Shown(exclusion));
        schema.bExclusion = exclusion.get<bool>();

        const json& fields = Require(root, "", "fields");
        if (!fields.is_array())
            Fail("fields", "expected an array of fields, got " + Shown(fields));
        // File order matters: AddField compares each id with those already in the schema and takes
        // the index as the default display order.
        for (size_t i = 0; i < fields.size(); ++i)
            AddField(schema, fields[i], i);
        return schema;
    }

private:
    // [[noreturn]] lets functions such as ReadType end in Fail with no return after it. An empty
    // strAt leaves the key path out, for problems of the file as a whole.
    [[noreturn]] void Fail(const std::string& strAt, const std::string& strProblem) const
    {
        throw CKtranError(m_strPath + ": " + (strAt.empty() ? "" : strAt + ": ") + strProblem);
    }

    json Parse(const std::string& strText) const
    {
        CDuplicateKeyCheck check;
        json root;
        try {
            // std::ref makes the parser call this very object; it would otherwise fill a copy, and
            // Duplicate would stay empty here.
            root = json::parse(strText, std::ref(check));
        } catch (const json::parse_error& e) {
            FailParse(e.what());
        }
        if (!check.Duplicate().empty())
            Fail("", "key \"" + check.Duplicate() + "\" appears twice in one object");
        return root;
    }

    // The library's text reads "[json.exception.parse_error.101] parse error
    // at line L, column C: what"; the location moves to the front, where
    // every other message of the tool has it.
    [[noreturn]] void FailParse(const std::string& strWhat) const
    {
        long nLine = 0;
        long nColumn = 0;
        const size_t nAt = strWhat.find("parse error at line ");
        const size_t nColon = strWhat.find(": ", nAt == std::string::npos ? 0 : nAt);
        if (nAt != std::string::npos && nColon != std::string::npos &&
            std::sscanf(strWhat.c_str() + nAt, "parse error at line %ld, column %ld", &nLine, &nColumn) == 2)
            throw CKtranError(Where(m_strPath, nLine, nColumn) + "invalid JSON: " + strWhat.substr(nColon + 2));
        Fail("", "invalid JSON: " + strWhat);
    }

    void CheckKeys(const json& object, const std::string& strAt, std::initializer_list<const char*> allowed) const
    {
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool bKnown = false;
            std::string strList;
            for (const char* pszKey : allowed) {
                bKnown = bKnown || it.key() == pszKey;
                strList += std::string(strList.empty() ? "" : ", ") + pszKey;
            }
            if (!bKnown)
                Fail(Join(strAt, it.key()), "unknown key (expected one of " + strList + ")");
        }
    }

    // The reference returned points into object and is good only while that JSON value lives.
    const json& Require(const json& object, const std::string& strAt, const char* pszKey) const
    {
        auto it = object.find(pszKey);
        if (it == object.end())
            Fail(Join(strAt, pszKey), "required key missing");
        return *it;
    }

    std::uint64_t ReadUnsigned(const json& value, const std::string& strAt, std::uint64_t nMax) const
    {
        // The library stores a plain non-negative integer as unsigned, so -1, 1.0 and "8" all fail
        // the first test, and get runs only on a number that it returns unchanged. Callers cast
        // the result to 32 or 16 bits, so nMax must fit the type they cast to.
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > nMax)
            Fail(strAt, "expected an integer from 0 to " + std::to_string(nMax) + ", got " + Shown(value));
        return value.get<std::uint64_t>();
    }

    void AddField(CSchema& schema, const json& value, size_t nIndex) const
    {
        const std::string strAt = "fields[" + std::to_string(nIndex) + "]";
        if (!value.is_object())
            Fail(strAt, "expected an object with id, type and code, got " + Shown(value));
        CheckKeys(value, strAt, {"id", "name", "type", "code", "flags", "display_order"});

        CFieldDef field;
        field.strId = ReadId(Require(value, strAt, "id"), strAt + ".id");
        for (size_t i = 0; i < schema.fields.size(); ++i)
            if (schema.fields[i].strId == field.strId)
                Fail(strAt + ".id", "duplicate field id " + Shown(field.strId) + " (also fields[" + std::to_string(i) + "])");
        field.strName = field.strId;
        // On a const JSON object operator[] must not be given a missing key, so each optional key
        // is tested with contains first.
        if (value.contains("name"))
            field.strName = ReadString(value["name"], strAt + ".name");
        field.eType = ReadType(Require(value, strAt, "type"), strAt + ".type");
        // The limit 0xFFFF keeps the code in the low 16 bits, and the flags are then added by OR:
        // code 8 with the numeric flag 65536 gives 0x10008.
        field.dwFlags = static_cast<std::uint32_t>(ReadUnsigned(Require(value, strAt, "code"), strAt + ".code", 0xFFFF));
        if (value.contains("flags"))
            field.dwFlags |= ReadFlags(value["flags"], strAt + ".flags");
        // Without an explicit order the fields show in the order they are defined.
        field.wDisplayOrder = static_cast<std::uint16_t>(nIndex);
        if (value.contains("display_order"))
            field.wDisplayOrder =
                static_cast<std::uint16_t>(ReadUnsigned(value["display_order"], strAt + ".display_order", 0xFFFF));
        schema.fields.push_back(field);
    }

    std::string ReadString(const json& value, const std::string& strAt) const
    {
        if (!value.is_string())
            Fail(strAt, "expected a string, got " + Shown(value));
        return value.get<std::string>();
    }

    std::string ReadId(const json& value, const std::string& strAt) const
    {
        const std::string strId = ReadString(value, strAt);
        if (strId.empty())
            Fail(strAt, "expected a non-empty field id");
        for (const char* pszReserved : g_apszReservedIds)
            if (strId == pszReserved)
                Fail(strAt, "\"" + strId + "\" is reserved for the record's own column");
        return strId;
    }

    KFIELDTYPE ReadType(const json& value, const std::string& strAt) const
    {
        if (value.is_string())
            for (const CTypeName& entry : g_aTypeNames)
                if (value.get_ref<const std::string&>() == entry.pszName)
                    return entry.eType;
        Fail(strAt, "expected one of " + TypeNameList() + ", got " + Shown(value));
    }

    std::uint32_t ReadFlags(const json& value, const std::string& strAt) const
    {
        if (!value.is_array())
            Fail(strAt, "expected an array of flag names or numbers, got " + Shown(value));
        std::uint32_t dwFlags = 0;
        for (size_t i = 0; i < value.size(); ++i)
            dwFlags |= ReadFlag(value[i], strAt + "[" + std::to_string(i) + "]");
        return dwFlags;
    }

    std::uint32_t ReadFlag(const json& value, const std::string& strAt) const
    {
        // is_number also lets negative and fractional numbers in, which ReadUnsigned refuses with
        // the range in its message. A valid number is taken as raw bits, whether or not the table
        // has a name for them.
        if (value.is_number())
            return static_cast<std::uint32_t>(ReadUnsigned(value, strAt, 0xFFFFFFFFu));
        if (value.is_string())
            for (const CFlagName& entry : g_aFlagNames)
                if (value.get_ref<const std::string&>() == entry.pszName)
                    return entry.dwBit;
        Fail(strAt, "expected one of mandatory, no_compare, default_filter or a number, got " + Shown(value));
    }

    static std::string Join(const std::string& strAt, const std::string& strKey)
    {
        // "fields[2]" and "id" give fields[2].id; at the root the key stands alone.
        return strAt.empty() ? strKey : strAt + "." + strKey;
    }

    std::string m_strPath;
};

} // namespace

// The pointer leads into the fields vector, so it can dangle once fields are added or removed, or
// the schema is gone.
const CFieldDef* CSchema::Find(const std::string& strId) const
{
    for (const CFieldDef& field : fields)
        if (field.strId == strId)
            return &field;
    return nullptr;
}

CSchema LoadSchema(const std::string& strPath)
{
    return CSchemaReader(strPath).Read();
}

// The pointer is to a string literal, so it stays valid and must not be freed. A type without a
// table entry gives "invalid", never null.
const char* FieldTypeName(KFIELDTYPE eType)
{
    for (const CTypeName& entry : g_aTypeNames)
        if (entry.eType == eType)
            return entry.pszName;
    return "invalid";
}
