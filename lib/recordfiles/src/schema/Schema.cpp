// Reading a schema file: JSON in, a validated CSchema out. Every problem is
// reported with the file name and the path of the offending key, so that a
// user can find it without reading the tool's source.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/TextFile.h"
#include "recordfiles/Error.h"
#include "recordfiles/Schema.h"

namespace {

using json = nlohmann::json;

struct CTypeName {
    const char* pszName;
    KFIELDTYPE eType;
};

constexpr CTypeName g_aTypeNames[] = {
    {"integer", KFT_INTEGER}, {"float", KFT_FLOAT},       {"boolean", KFT_BOOLEAN},
    {"string", KFT_STRING},   {"date", KFT_DATE},         {"time", KFT_TIME},
    {"datetime", KFT_DATETIME}, {"timespan", KFT_TIMESPAN}, {"binary", KFT_BINARY},
};

struct CFlagName {
    const char* pszName;
    std::uint32_t dwBit;
};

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
    if (strText.size() > 40)
        strText = strText.substr(0, 37) + "...";
    return strText;
}

// A schema is four levels deep; anything much deeper is a mistake, and
// would make the library's dump, which quotes a value in a message,
// recurse once per level.
constexpr size_t g_nMaxDepth = 64;

// A first pass over the text that builds nothing: it finds where the text
// stops being JSON a schema can have, with the byte offset that the
// library's exceptions for numbers out of range do not carry. It also finds
// a key given twice in one object: nlohmann keeps the last of two equal keys
// without a word, and a schema with a key given twice is almost certainly a
// mistake. (The library's parse callback could see the keys too, but it
// rescans the parent of every finished object: quadratic in the fields.)
class CSyntaxCheck : public nlohmann::json_sax<json> {
public:
    enum EFault { eNone, eSyntax, eTooDeep, eOther };

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override
    {
        m_keysByDepth.emplace_back();
        return Enter();
    }
    bool key(string_t& strKey) override
    {
        if (!m_keysByDepth.back().insert(strKey).second && m_strDuplicate.empty())
            m_strDuplicate = strKey;
        return true;
    }
    bool end_object() override
    {
        m_keysByDepth.pop_back();
        return Leave();
    }
    bool start_array(std::size_t) override { return Enter(); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t nPosition, const std::string& strToken, const nlohmann::detail::exception& e) override
    {
        m_eFault = dynamic_cast<const json::parse_error*>(&e) != nullptr ? eSyntax : eOther;
        m_nPosition = nPosition;
        m_strToken = strToken;
        m_strWhat = e.what();
        return false;
    }

    EFault Fault() const { return m_eFault; }
    size_t Position() const { return m_nPosition; }
    const std::string& Token() const { return m_strToken; }
    const std::string& What() const { return m_strWhat; }
    // The first key given twice in one object, or empty.
    const std::string& Duplicate() const { return m_strDuplicate; }

private:
    bool Enter()
    {
        if (++m_nDepth <= g_nMaxDepth)
            return true;
        m_eFault = eTooDeep;
        return false;
    }
    bool Leave()
    {
        --m_nDepth;
        return true;
    }

    size_t m_nDepth = 0;
    EFault m_eFault = eNone;
    size_t m_nPosition = 0;
    std::string m_strToken;
    std::string m_strWhat;
    std::vector<std::unordered_set<std::string>> m_keysByDepth;
    std::string m_strDuplicate;
};

// Line and column of a byte offset, counted as the library counts them: the
// column is the number of bytes read on the line, up to the offset.
void LineAndColumn(const std::string& strText, size_t nOffset, long& nLine, long& nColumn)
{
    nOffset = std::min(nOffset, strText.size());
    nLine = 1;
    size_t nLineStart = 0;
    for (size_t i = 0; i < nOffset; ++i)
        if (strText[i] == '\n') {
            ++nLine;
            nLineStart = i + 1;
        }
    nColumn = static_cast<long>(nOffset - nLineStart);
}

// The offset just past the bracket that opens level nDepth + 1, strings
// skipped; the text is known to nest that deep.
size_t OffsetPastDepth(const std::string& strText, size_t nDepth)
{
    size_t nLevel = 0;
    bool bInString = false;
    for (size_t i = 0; i < strText.size(); ++i) {
        const char ch = strText[i];
        if (bInString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                bInString = false;
        } else if (ch == '"') {
            bInString = true;
        } else if (ch == '[' || ch == '{') {
            if (++nLevel > nDepth)
                return i + 1;
        } else if (ch == ']' || ch == '}') {
            --nLevel;
        }
    }
    return strText.size();
}

bool HasNul(const std::string& str) { return str.find('\0') != std::string::npos; }

class CSchemaReader {
public:
    explicit CSchemaReader(const std::string& strPath) : m_strPath(strPath) {}

    CSchema Read(const std::string& strText) const
    {
        // The checks below leave the library nothing to throw; should it
        // still, the run ends with a message like any other.
        try {
            return ReadChecked(strText);
        } catch (const json::exception& e) {
            Fail("", std::string("invalid schema: ") + e.what());
        }
    }

private:
    CSchema ReadChecked(const std::string& strText) const
    {
        const json root = Parse(strText);
        if (!root.is_object())
            Fail("", "expected a JSON object with application_type, exclusion and fields, got " + Shown(root));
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
        std::unordered_map<std::string, size_t> fieldIndex;
        fieldIndex.reserve(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            AddField(schema, fields[i], i, fieldIndex);
        return schema;
    }

    [[noreturn]] void Fail(const std::string& strAt, const std::string& strProblem) const
    {
        throw CKtranError(m_strPath + ": " + (strAt.empty() ? "" : strAt + ": ") + strProblem);
    }

    json Parse(const std::string& strText) const
    {
        CheckSyntax(strText);
        // The text is known to parse now.
        return json::parse(strText);
    }

    void CheckSyntax(const std::string& strText) const
    {
        CSyntaxCheck check;
        json::sax_parse(strText, &check);
        long nLine = 0;
        long nColumn = 0;
        switch (check.Fault()) {
        case CSyntaxCheck::eNone:
            if (!check.Duplicate().empty())
                Fail("", "key " + json(check.Duplicate()).dump() + " appears twice in one object");
            return;
        case CSyntaxCheck::eSyntax:
            FailParse(check.What());
        case CSyntaxCheck::eTooDeep:
            LineAndColumn(strText, OffsetPastDepth(strText, g_nMaxDepth), nLine, nColumn);
            throw CKtranError(Where(m_strPath, nLine, nColumn) + "expected arrays and objects nested at most " +
                              std::to_string(g_nMaxDepth) + " deep");
        case CSyntaxCheck::eOther:
            break;
        }
        // The one other fault of the parse is a number too large for a double.
        LineAndColumn(strText, check.Position(), nLine, nColumn);
        if (check.What().find("number overflow") != std::string::npos)
            throw CKtranError(Where(m_strPath, nLine, nColumn) + "expected a number within the range of a double, got " +
                              check.Token());
        throw CKtranError(Where(m_strPath, nLine, nColumn) + "invalid JSON: " + check.What());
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
            if (HasNul(it.key()))
                Fail(strAt, "expected keys without NUL bytes, got " + Shown(it.key()));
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

    const json& Require(const json& object, const std::string& strAt, const char* pszKey) const
    {
        auto it = object.find(pszKey);
        if (it == object.end())
            Fail(Join(strAt, pszKey), "required key missing");
        return *it;
    }

    std::uint64_t ReadUnsigned(const json& value, const std::string& strAt, std::uint64_t nMax) const
    {
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > nMax)
            Fail(strAt, "expected an integer from 0 to " + std::to_string(nMax) + ", got " + Shown(value));
        return value.get<std::uint64_t>();
    }

    // fieldIndex: the index in the file of each field id read so far.
    void AddField(CSchema& schema, const json& value, size_t nIndex,
                  std::unordered_map<std::string, size_t>& fieldIndex) const
    {
        const std::string strAt = "fields[" + std::to_string(nIndex) + "]";
        if (!value.is_object())
            Fail(strAt, "expected an object with id, type and code, got " + Shown(value));
        CheckKeys(value, strAt, {"id", "name", "type", "code", "flags", "display_order"});

        CFieldDef field;
        field.strId = ReadId(Require(value, strAt, "id"), strAt + ".id");
        const auto inserted = fieldIndex.emplace(field.strId, nIndex);
        if (!inserted.second)
            Fail(strAt + ".id", "duplicate field id " + Shown(field.strId) + " (also fields[" +
                                    std::to_string(inserted.first->second) + "])");
        field.strName = field.strId;
        if (value.contains("name"))
            field.strName = ReadString(value["name"], strAt + ".name");
        field.eType = ReadType(Require(value, strAt, "type"), strAt + ".type");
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
        // The module takes ids and names as C strings, which end at a NUL.
        if (HasNul(value.get_ref<const std::string&>()))
            Fail(strAt, "expected a string without NUL bytes, got " + Shown(value));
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
        return strAt.empty() ? strKey : strAt + "." + strKey;
    }

    std::string m_strPath;
};

} // namespace

const CFieldDef* CSchema::Find(const std::string& strId) const
{
    for (const CFieldDef& field : fields)
        if (field.strId == strId)
            return &field;
    return nullptr;
}

CSchema LoadSchema(const std::string& strPath)
{
    return CSchemaReader(strPath).Read(ReadWholeFile(strPath));
}

CSchema ParseSchema(const std::string& strText, const std::string& strSource)
{
    return CSchemaReader(strSource).Read(strText);
}

const char* FieldTypeName(KFIELDTYPE eType)
{
    for (const CTypeName& entry : g_aTypeNames)
        if (entry.eType == eType)
            return entry.pszName;
    return "invalid";
}
