/*
 * Turns the schema file, the overrides, --compare and --map into the schema a pair or diff works
 * with, and words what is wrong with them. SideColumns reads a header ahead with its renames
 * applied, CheckCompared looks up the compared names in it, and ApplyCompare rewrites the
 * no_compare flags and then verifies their effect. ResolveKeys runs these steps both for the run
 * (ResolvePairingSchema) and for the check ahead of it (KeyProblem), so the two judge by the same
 * rules. A fault of the keys travels as CKeyError, which KeyProblem turns into text.
 * DraftKeyProblem is a separate, simpler check against one CSV header.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "SchemaOptions.h"
#include "KMatchRules.h"
#include "recordfiles/Error.h"
#include "recordfiles/Schema.h"
#include "recordfiles/Values.h"

namespace {

// A fault of --compare or --map, told apart from a file that cannot be read
// so that it can be reported as a command-line error before the run.
class CKeyError : public CKtranError {
public:
    using CKtranError::CKtranError;
};

std::string Quoted(const std::string& strName) { return "'" + ShownCell(strName) + "'"; }

// The text opens with "; " so that callers can append it straight to a finished message; it is
// empty when ClosestId has no candidate.
std::string DidYouMean(const std::string& strName, const std::vector<std::string>& names)
{
    const std::string strClosest = ClosestId(strName, names);
    return strClosest.empty() ? std::string() : "; did you mean " + Quoted(strClosest) + "?";
}

bool Holds(const std::vector<std::string>& names, const std::string& strName)
{
    return std::find(names.begin(), names.end(), strName) != names.end();
}

// The columns of one side as its load will name them, its renames applied;
// nullopt for a file that cannot be read ahead (the load checks it).
std::optional<std::vector<std::string>> SideColumns(const CSchemaOptions& options, bool bSideB,
                                                    const std::string& strPath)
{
    std::vector<std::string> columns;
    if (!DataColumns(strPath, options.input, columns))
        return std::nullopt;
    // The names as the file has them: the loop below overwrites columns, and a suggestion must
    // name a column the user can find in the file.
    const std::vector<std::string> written = columns;
    const auto& others = bSideB ? options.renamesA : options.renamesB;
    for (const auto& rename : bSideB ? options.renamesB : options.renamesA) {
        const auto it = std::find(columns.begin(), columns.end(), rename.first);
        if (it == columns.end()) {
            // A rename of both sides that one of them does not need.
            const std::string strDidYouMean = DidYouMean(rename.first, written);
            // Shared means the same from-and-to pair is listed for the other side too, as --map
            // does. The hint about --map-a and --map-b is given only when no similar name was
            // found, since a typo is the likelier cause otherwise.
            const bool bShared = std::find(others.begin(), others.end(), rename) != others.end();
            throw CKeyError("--map: " + Quoted(rename.first) + " is not a column of " + strPath +
                            (strDidYouMean.empty() && bShared
                                 ? std::string(" (--map renames the columns of both files, --map-a and --map-b those "
                                               "of one)")
                                 : strDidYouMean));
        }
        *it = rename.second;
    }
    // Two columns may not end up with one name. emplace keeps the first index, so the message can
    // give both places, counted from 1: id, Mail, Mail reports columns 2 and 3. Empty names may
    // repeat.
    std::unordered_map<std::string, size_t> columnsByName;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto inserted = columnsByName.emplace(columns[i], i);
        if (!inserted.second && !columns[i].empty())
            throw CKeyError("--map: " + strPath + " would have two columns " + Quoted(columns[i]) + " (columns " +
                            std::to_string(inserted.first->second + 1) + " and " + std::to_string(i + 1) + ")");
    }
    return columns;
}

// Every field --compare names is a column of the side, when its columns
// are known.
void CheckCompared(const CSchemaOptions& options, const std::optional<std::vector<std::string>>& columns,
                   const std::string& strPath)
{
    // An unknown header passes here; SideInput sets bRequireCompared so that the load can refuse
    // it instead.
    if (!columns)
        return;
    for (const std::string& strName : options.compare)
        if (!Holds(*columns, strName))
            throw CKeyError("--compare: " + Quoted(strName) + " is not a column of " + strPath +
                            DidYouMean(strName, *columns));
}

// Why the schema's codes compare a field --compare leaves out, or leave out
// one it names.
std::string CodeConflict(const CSchema& schema, const CFieldDef& field, bool bNamed)
{
    // Called only for a field whose actual comparison differs from what --compare asks. The cases
    // go from the most specific to the general one, and the last is reached when neither the
    // application type nor another field explains the exclusion.
    const std::uint16_t wCode = FieldCode(field);
    const std::string strField = "--compare: field " + Quoted(field.strId);
    const std::string strCode = "code " + std::to_string(wCode);
    if (!bNamed)
        return strField + " has " + strCode + ", which is compared whatever its flags; name it too, or give it " +
               "another code in the schema";
    if (schema.dwApplicationType == g_dwSubjectOnlyType)
        return strField + " cannot be compared: application type " + std::to_string(g_dwSubjectOnlyType) +
               " compares code " + std::to_string(g_wSubjectCode) + " alone";
    // The flags were already rewritten by ApplyCompare, so a no_compare field here is one
    // --compare did not name. With Mail and Phone both on code 100 and only Mail named, Phone's
    // flag takes code 100, and so Mail, out of matching.
    for (const CFieldDef& other : schema.fields)
        if (&other != &field && FieldCode(other) == wCode && (other.dwFlags & KFF_NO_COMPARE) != 0)
            return strField + " cannot be compared: it shares its " + strCode + " with field " +
                   Quoted(other.strId) + ", which --compare leaves out; give one of them another code in the schema";
    return strField + " cannot be compared: " + strCode +
           " is never compared while exclusion is on; give it another code in the schema";
}

// Exactly the fields named are compared: the others are made no_compare,
// which needs exclusion on. A code that the database compares or leaves out
// whatever the flags say is a conflict with the schema, not to be solved by
// giving fields codes the schema's author did not choose.
void ApplyCompare(CSchema& schema, const std::vector<std::string>& compare)
{
    std::vector<std::string> ids;
    for (const CFieldDef& field : schema.fields)
        ids.push_back(field.strId);
    // Names are checked before the schema is touched; an unknown one would otherwise just match no
    // field in the loop below and go unnoticed.
    for (const std::string& strName : compare)
        if (schema.Find(strName) == nullptr)
            throw CKeyError("--compare: " + Quoted(strName) + " is not a field of the schema" +
                            DidYouMean(strName, ids));
    // Overrides a schema that has exclusion off, because the no_compare flags set below have no
    // effect without it.
    schema.bExclusion = true;
    for (CFieldDef& field : schema.fields) {
        if (Holds(compare, field.strId))
            field.dwFlags &= ~static_cast<std::uint32_t>(KFF_NO_COMPARE);
        else
            field.dwFlags |= KFF_NO_COMPARE;
    }
    // The flags are only a request, as matching goes by code. Asking ComparedFields for the
    // outcome catches both directions: a named field that stays out and an unnamed one that stays
    // in.
    const std::vector<bool> compared = ComparedFields(schema);
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const bool bNamed = Holds(compare, schema.fields[i].strId);
        if (compared[i] != bNamed)
            throw CKeyError(CodeConflict(schema, schema.fields[i], bNamed));
    }
}

void ApplyOverrides(const CSchemaOptions& options, CSchema& schema)
{
    // Tests whether an override was given, not its value: an exclusion override of false is
    // applied, and one not given leaves the schema's own setting.
    if (options.dwApplicationType)
        schema.dwApplicationType = *options.dwApplicationType;
    if (options.bExclusion)
        schema.bExclusion = *options.bExclusion;
}

// dwFlags holds the field's code in its low 16 bits, so comparing it covers the code as well as
// the flags.
bool SameField(const CFieldDef& a, const CFieldDef& b)
{
    return a.strId == b.strId && a.strName == b.strName && a.eType == b.eType && a.dwFlags == b.dwFlags &&
           a.wDisplayOrder == b.wDisplayOrder;
}

// A schema file that holds one of the built-in schemas, as ktran schema
// show prints them: the same application type, exclusion switch and fields.
bool IsBuiltinSchema(const CSchema& schema)
{
    // The form of std::equal with both ends also compares the lengths, so a field added, removed
    // or moved makes the schema the user's own.
    for (const CSchema& builtin : {VcardSchema(), IcalSchema()})
        if (schema.dwApplicationType == builtin.dwApplicationType && schema.bExclusion == builtin.bExclusion &&
            std::equal(schema.fields.begin(), schema.fields.end(), builtin.fields.begin(), builtin.fields.end(),
                       SameField))
            return true;
    return false;
}

} // namespace

CSchema ResolveSchema(const CSchemaOptions& options, const std::string& strDataPath)
{
    CSchema schema;
    const EInputFormat eFormat = FormatOf(options.input, strDataPath);
    // A schema file wins over the data's format; only without one does the format choose, and CSV
    // has no built-in schema to fall back on.
    if (!options.strSchemaPath.empty())
        schema = LoadSchema(options.strSchemaPath);
    else if (eFormat == EInputFormat::eVcard)
        schema = VcardSchema();
    else if (eFormat == EInputFormat::eIcal)
        schema = IcalSchema();
    else
        throw CKtranError("--schema is required for CSV data (ktran schema init " + strDataPath + " drafts one)");
    ApplyOverrides(options, schema);
    return schema;
}

std::string SkippedNote(const CPairing& pairing)
{
    // Both sides in one figure: 2 skipped in A and 1 in B give ", skipped: 3".
    const long nSkipped = pairing.nSkippedA + pairing.nSkippedB;
    return nSkipped > 0 ? ", skipped: " + std::to_string(nSkipped) : std::string();
}

void ReportSkipped(const std::string& strPath, long nSkipped)
{
    if (nSkipped > 0)
        std::fprintf(stderr, "ktran: %s: %s skipped\n", strPath.c_str(), Counted(nSkipped, "record").c_str());
}

namespace {

// bWarn false keeps stderr quiet for KeyProblem, so that checking first and then running does not
// print the schema's warnings twice.
CSchema ResolveKeys(const CSchemaOptions& options, const std::string& strPathA, const std::string& strPathB,
                    bool bWarn)
{
    // Headers are read ahead only when there are names to check against them.
    const bool bKeys = !options.compare.empty() || !options.renamesA.empty() || !options.renamesB.empty();
    // Only an explicit override to off conflicts; ApplyCompare turns exclusion on when none was
    // given.
    if (!options.compare.empty() && options.bExclusion && !*options.bExclusion)
        throw CKeyError("--compare needs exclusion on: it keeps the other fields out of matching as no_compare");
    std::optional<std::vector<std::string>> columnsA, columnsB;
    if (bKeys) {
        columnsA = SideColumns(options, false, strPathA);
        columnsB = SideColumns(options, true, strPathB);
    }
    // Side A's format alone decides whether the schema is made from the headers.
    if (!options.compare.empty() && options.strSchemaPath.empty() &&
        FormatOf(options.input, strPathA) == EInputFormat::eCsv) {
        // One readable header is enough to make the schema from.
        if (!columnsA && !columnsB)
            throw CKeyError("--compare without --schema makes the schema from the header of A or B, and neither "
                            "can be read twice (stdin, a pipe): give one as a file, or a --schema");
        CheckCompared(options, columnsA, strPathA);
        CheckCompared(options, columnsB, strPathB);
        // B's columns follow A's, and a column of both appears twice in the list: id, Mail and
        // Mail, Phone give id, Mail, Mail, Phone.
        std::vector<std::string> columns = columnsA ? *columnsA : std::vector<std::string>();
        if (columnsB)
            columns.insert(columns.end(), columnsB->begin(), columnsB->end());
        CSchema schema = HeaderSchema(columns, options.compare);
        // Overrides come before ApplyCompare, whose final check depends on the application type
        // and which must have the last word on exclusion.
        ApplyOverrides(options, schema);
        ApplyCompare(schema, options.compare);
        return schema;
    }
    // Resolved without overrides first, so that IsBuiltinSchema below judges what the file holds.
    // With an overridden application type, a printed built-in schema would no longer be recognised
    // and would draw warnings.
    CSchemaOptions written = options;
    written.dwApplicationType.reset();
    written.bExclusion.reset();
    const CSchema file = ResolveSchema(written, strPathA);
    CSchema schema = file;
    ApplyOverrides(options, schema);
    if (!options.compare.empty()) {
        // The schema is checked before the headers, so a name that neither has is reported as not
        // a field of the schema.
        ApplyCompare(schema, options.compare);
        CheckCompared(options, columnsA, strPathA);
        CheckCompared(options, columnsB, strPathB);
        return schema;
    }
    // The built-in schemas leave fields out of matching on purpose, also
    // when they come back as a schema file.
    if (bWarn && !options.strSchemaPath.empty() && !IsBuiltinSchema(file))
        for (const std::string& strWarning : CompareWarnings(schema))
            std::fprintf(stderr, "ktran: warning: %s\n", strWarning.c_str());
    return schema;
}

} // namespace

CSchema ResolvePairingSchema(const CSchemaOptions& options, const std::string& strPathA,
                             const std::string& strPathB)
{
    return ResolveKeys(options, strPathA, strPathB, true);
}

CInputOptions SideInput(const CSchemaOptions& options, bool bSideB)
{
    CInputOptions input = options.input;
    input.renames = bSideB ? options.renamesB : options.renamesA;
    input.bRequireCompared = !options.compare.empty();
    return input;
}

std::string KeyProblem(const CSchemaOptions& options, const std::string& strPathA, const std::string& strPathB)
{
    if (options.compare.empty() && options.renamesA.empty() && options.renamesB.empty())
        return std::string();
    // The schema is discarded; only the exceptions matter. CKeyError must be caught before its
    // base CKtranError, whose handler would otherwise swallow the message.
    try {
        ResolveKeys(options, strPathA, strPathB, false);
    } catch (const CKeyError& e) {
        return e.what();
    } catch (const CKtranError&) {
        // A file or schema that cannot be read: the run says so.
    }
    return std::string();
}

std::string DraftKeyProblem(const std::string& strPath, const CInputOptions& input,
                            const std::vector<std::string>& compare)
{
    if (compare.empty())
        return std::string();
    // A draft is always made from CSV, so the format is forced on a copy and the caller's options
    // stay as they are.
    CInputOptions csv = input;
    csv.eFormat = EInputFormat::eCsv;
    std::vector<std::string> columns;
    try {
        if (!DataColumns(strPath, csv, columns))
            return std::string();
    } catch (const CKtranError&) {
        return std::string();
    }
    // Only the first problem is returned. The record's own columns are tested before the lookup,
    // because a file that does have an _id column could otherwise let the name through as a field.
    for (const std::string& strName : compare) {
        if (strName == "_id" || strName == "_status")
            return "--compare: " + Quoted(strName) + " is the record's own column, not a field";
        if (!Holds(columns, strName))
            return "--compare: " + Quoted(strName) + " is not a column of " + strPath + DidYouMean(strName, columns);
    }
    return std::string();
}
