// ktran: pairs, diffs, walks and dumps record files through the record
// database, and drafts schemas for them.
//
// Exit status: 0 success; 1 the command line is wrong (one line on stderr,
// then a line of usage), or diff --exit-code found a difference; 2 the run
// failed (one line on stderr, nothing on stdout, an -o file as it was).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "afxexcept.h"
#include "DedupeCommand.h"
#include "DiffCommand.h"
#include "DumpCommand.h"
#include "Output.h"
#include "PairCommand.h"
#include "WalkCommand.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Schema.h"

#ifndef KTRAN_VERSION
// Fallback for a build that defines no version; it has to be a string literal, since main joins it
// to "ktran " at compile time.
#define KTRAN_VERSION "0.0.0"
#endif

namespace {

// Returned when the command line is refused. A diff that found differences also ends with 1, but
// sets that through nExitStatus.
constexpr int g_nExitUsage = 1;
constexpr int g_nExitFailed = 2;

constexpr const char* g_pszFooter =
    "Examples:\n"
    "  ktran pair --schema contacts.json a.csv b.csv     pair each record of b.csv with its twin in a.csv\n"
    "  ktran pair old.vcf new.vcf                        address books, with the built-in schema\n"
    "  ktran diff old.vcf new.vcf                        what changed, what is new, what is gone\n"
    "  ktran dedupe book.vcf                             each duplicate card with the first card of its group\n"
    "  ktran walk --sort calendar.ics                    events by status, then by start\n"
    "  ktran dump --schema s.json --records 5 data.csv   the database's dump of five records\n"
    "  ktran schema init data.csv > s.json               draft a schema from a CSV file\n"
    "\n"
    "Data files: CSV, vCard (.vcf) or iCalendar (.ics), by the extension or else the first line; a\n"
    "directory of .vcf or .ics files; '-' reads stdin. UTF-8 or UTF-16, or the --encoding given.\n"
    "What matches what: docs/matching.md (installed under share/doc/ktrandb); man ktran.\n"
    "\n"
    "Exit status: 0 success; 1 the command line is wrong (the usage follows), or\n"
    "diff --exit-code found a difference; 2 the run failed (one line on stderr, nothing on stdout).";

constexpr const char* g_apszSubcommands[] = {"pair", "diff", "dedupe", "walk", "dump", "schema"};

// The options every subcommand shares, as the parser fills them.
struct CSchemaArgs {
    std::string strSchemaPath;
    std::uint32_t dwApplicationType = 0;
    CLI::Option* pApplicationType = nullptr;
    std::string strExclusion;   // "on", "off", or empty when not given
    std::string strInputFormat;
    std::string strDelimiter;
    std::string strEncoding;
    std::string strFold = "none";
    bool bStrict = false;
    // --compare, and for pair and diff --map, --map-a, --map-b: each value
    // a list, as given.
    std::vector<std::string> compare, maps, mapsA, mapsB;
};

// A name of a --compare or --map list as typed: its characters, and which
// of them were inside quotes.
struct CTypedName {
    std::string strText;
    std::vector<bool> quoted;

    void Add(char ch, bool bQuoted)
    {
        strText += ch;
        quoted.push_back(bQuoted);
    }

    // Without the blanks outside quotes at either end.
    std::string Trimmed() const
    {
        size_t nStart = 0, nEnd = strText.size();
        while (nStart < nEnd && strText[nStart] == ' ' && !quoted[nStart])
            ++nStart;
        while (nEnd > nStart && strText[nEnd - 1] == ' ' && !quoted[nEnd - 1])
            --nEnd;
        return strText.substr(nStart, nEnd - nStart);
    }
};

// One value of --compare or --map: names separated by commas, the blanks
// around each dropped; in double quotes a name may hold commas, equals signs
// and blanks ("" inside for a quote). With bPairs each item is COLUMN=NAME.
// Empty when the value is well formed, else what is wrong with it.
std::string SplitNames(const std::string& strText, bool bPairs, std::vector<std::vector<std::string>>& items)
{
    items.clear();
    std::vector<CTypedName> parts(1);
    const auto finishItem = [&]() -> std::string {
        std::vector<std::string> item;
        std::string strItem;
        for (const CTypedName& part : parts) {
            item.push_back(part.Trimmed());
            strItem += (strItem.empty() && item.size() == 1 ? "" : "=") + item.back();
        }
        parts.assign(1, CTypedName());
        if (bPairs && item.size() != 2)
            return "expected COLUMN=NAME, got '" + strItem + "'";
        for (const std::string& strName : item)
            if (strName.empty())
                return bPairs ? "expected COLUMN=NAME, got '" + strItem + "'"
                              : std::string("expected column names separated by commas, got an empty one");
        items.push_back(item);
        return std::string();
    };
    bool bQuoted = false;
    for (size_t i = 0; i < strText.size(); ++i) {
        const char ch = strText[i];
        if (bQuoted && ch == '"' && i + 1 < strText.size() && strText[i + 1] == '"') {
            parts.back().Add('"', true);
            ++i;
        } else if (ch == '"') {
            bQuoted = !bQuoted;
        } else if (bQuoted) {
            parts.back().Add(ch, true);
        } else if (ch == ',') {
            const std::string strError = finishItem();
            if (!strError.empty())
                return strError;
        } else if (ch == '=' && bPairs) {
            parts.emplace_back();
        } else {
            parts.back().Add(ch, false);
        }
    }
    if (bQuoted)
        return "expected a closing quote in '" + strText + "'";
    return finishItem();
}

// The names of the --compare values, each once.
std::vector<std::string> ComparedNames(const std::vector<std::string>& values)
{
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> items;
    for (const std::string& strValue : values) {
        SplitNames(strValue, false, items);
        for (const std::vector<std::string>& item : items)
            if (std::find(names.begin(), names.end(), item[0]) == names.end())
                names.push_back(item[0]);
    }
    return names;
}

// The renames of side A (bSideB false) or B: --map's, then the side's own.
// Empty when they agree, else what is wrong: a column renamed twice, or
// two columns renamed alike.
std::string SideRenames(const CSchemaArgs& args, bool bSideB, std::vector<std::pair<std::string, std::string>>& renames)
{
    renames.clear();
    std::vector<const char*> options;
    std::vector<std::vector<std::string>> items;
    std::string strError;
    const auto add = [&](const std::vector<std::string>& values, const char* pszOption) {
        for (const std::string& strValue : values) {
            SplitNames(strValue, true, items);
            for (const std::vector<std::string>& item : items) {
                for (size_t i = 0; i < renames.size() && strError.empty(); ++i) {
                    if (renames[i].first == item[0])
                        strError = std::string(options[i]) +
                                   (options[i] == pszOption ? std::string(" renames '")
                                                            : std::string(" and ") + pszOption + " rename '") +
                                   item[0] + "' twice";
                    else if (renames[i].second == item[1])
                        strError = std::string(pszOption) + ": '" + renames[i].first + "' and '" + item[0] +
                                   "' are both renamed '" + item[1] + "'";
                }
                renames.emplace_back(item[0], item[1]);
                options.push_back(pszOption);
            }
        }
    };
    add(args.maps, "--map");
    add(bSideB ? args.mapsB : args.mapsA, bSideB ? "--map-b" : "--map-a");
    return strError;
}

// "," ";" "tab" or any one character; empty for detection.
char DelimiterOf(const std::string& strDelimiter)
{
    // The second form is the two characters backslash and t, as a shell passes on an unquoted or
    // single-quoted '\t'.
    if (strDelimiter == "tab" || strDelimiter == "\\t")
        return '\t';
    // Taking the first character loses nothing, as the check in AddInputOptions lets through no
    // other text longer than one.
    return strDelimiter.empty() ? 0 : strDelimiter[0];
}

void AddInputOptions(CLI::App& command, CSchemaArgs& args)
{
    command.add_option("--input-format", args.strInputFormat, "Data format, instead of the file extension's")
        ->check(CLI::IsMember({"csv", "vcard", "ical"}));
    command.add_option("--delimiter", args.strDelimiter, "CSV delimiter: ',', ';' or tab (default: from the header)")
        ->check([](const std::string& strValue) {
            return strValue == "tab" || strValue == "\\t" || strValue.size() == 1
                       ? std::string()
                       : std::string("expected one character or tab");
        });
    command.add_option("--encoding", args.strEncoding,
                       "Encoding of 8-bit data files, such as windows-1252 (default: UTF-8, or UTF-16 as the file shows)")
        ->type_name("NAME")
        ->check([](const std::string& strValue) {
            return IsKnownEncoding(strValue) ? std::string()
                                             : "unknown encoding '" + strValue + "' (iconv --list names the known ones)";
        });
}

// A list option (--compare, --map): comma-separated names, the option
// repeatable, one value after each.
void AddNameList(CLI::App& command, const char* pszName, std::vector<std::string>& values, bool bPairs,
                 const char* pszType, const char* pszText)
{
    command.add_option(pszName, values, pszText)
        ->type_name(pszType)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check([bPairs](const std::string& strValue) {
            std::vector<std::vector<std::string>> items;
            return SplitNames(strValue, bPairs, items);
        });
}

// pair and diff: the fields that decide, and columns renamed before the
// load.
void AddKeyOptions(CLI::App& command, CSchemaArgs& args)
{
    AddNameList(command, "--compare", args.compare, false, "COLUMNS",
                "Compare these fields and no others, such as name,email; without --schema the schema is made from "
                "the CSV headers");
    AddNameList(command, "--map", args.maps, true, "COLUMN=NAME,...",
                "Load the columns of both files under other names, such as 'Full Name=name'");
    AddNameList(command, "--map-a", args.mapsA, true, "COLUMN=NAME,...", "The same for A alone");
    AddNameList(command, "--map-b", args.mapsB, true, "COLUMN=NAME,...", "The same for B alone");
}

void AddSchemaOptions(CLI::App& command, CSchemaArgs& args)
{
    command.add_option("--schema", args.strSchemaPath, "Schema file (JSON); vCard and iCalendar files have a built-in one")
        ->type_name("FILE");
    // The option itself is kept, so that ToSchemaOptions can ask later whether it was given.
    args.pApplicationType =
        command.add_option("--app-type", args.dwApplicationType, "Application type, instead of the schema's")
            ->type_name("N");
    command.add_option("--exclusion", args.strExclusion, "Exclusion switch, instead of the schema's")
        ->check(CLI::IsMember({"on", "off"}));
    AddInputOptions(command, args);
    command.add_flag("--strict", args.bStrict, "Refuse CSV columns the schema does not know (default: ignore them)");
    command.add_option("--fold", args.strFold,
                       "Fold string values before they are loaded: none (default), unicode (NFKC and case "
                       "folding) or accents (also drops accents)")
        ->check(CLI::IsMember({"none", "unicode", "accents"}));
}

CInputOptions ToInputOptions(const CSchemaArgs& args)
{
    CInputOptions input;
    const std::map<std::string, EInputFormat> formats = {
        {"csv", EInputFormat::eCsv}, {"vcard", EInputFormat::eVcard}, {"ical", EInputFormat::eIcal}};
    if (!args.strInputFormat.empty())
        input.eFormat = formats.at(args.strInputFormat);
    input.chDelimiter = DelimiterOf(args.strDelimiter);
    input.strEncoding = args.strEncoding;
    input.bStrict = args.bStrict;
    const std::map<std::string, EFold> folds = {
        {"none", EFold::eNone}, {"unicode", EFold::eUnicode}, {"accents", EFold::eAccents}};
    input.eFold = folds.at(args.strFold);
    return input;
}

CSchemaOptions ToSchemaOptions(const CSchemaArgs& args)
{
    CSchemaOptions options;
    options.strSchemaPath = args.strSchemaPath;
    if (args.pApplicationType->count() > 0)
        options.dwApplicationType = args.dwApplicationType;
    if (!args.strExclusion.empty())
        options.bExclusion = args.strExclusion == "on";
    options.input = ToInputOptions(args);
    options.bShowProgress = isatty(STDERR_FILENO) != 0;
    options.compare = ComparedNames(args.compare);
    SideRenames(args, false, options.renamesA);
    SideRenames(args, true, options.renamesB);
    return options;
}

struct CCommandLine {
    CPairOptions pair;
    CDiffOptions diff;
    CDedupeOptions dedupe;
    CWalkOptions walk;
    CDumpOptions dump;
    CSchemaArgs pairSchema, diffSchema, dedupeSchema, walkSchema, dumpSchema, initArgs;
    std::string strFormat = "tsv";
    std::string strDiffFormat = "text";
    std::string strDedupeFormat = "tsv";
    std::string strKeep;   // dedupe --keep: "first"
    bool bMerge = false;   // dedupe --merge
    std::string strColor = "auto";
    std::string strRecordFormat = "text";   // walk and dump
    bool bExitCode = false;
    // Returned by RunGuarded when the run succeeded; a failed run returns g_nExitFailed whatever
    // this holds.
    int nExitStatus = 0;
    // Empty means stdout; UseColor relies on this too.
    std::string strOutput;
    std::string strInitPath;
    long nInitRows = 100;
    std::string strShowFormat;
};

void AddOutputOption(CLI::App& command, CCommandLine& line)
{
    command.add_option("-o,--output", line.strOutput, "Write the output to FILE instead of stdout")
        ->type_name("FILE")
        ->check([](const std::string& strValue) {
            return strValue.empty() ? std::string("expected a file name") : std::string();
        });
}

// --by-id and --by-content: how records pair (EPairBy), one or neither.
void AddPairByOptions(CLI::App& command, EPairBy& ePairBy)
{
    CLI::Option* pById = command.add_flag_callback(
        "--by-id", [&ePairBy] { ePairBy = EPairBy::eIdentity; },
        "Pair records with the same _id first, then the rest by content (vCard and iCalendar do so by UID anyway)");
    CLI::Option* pByContent = command.add_flag_callback(
        "--by-content", [&ePairBy] { ePairBy = EPairBy::eContent; },
        "Pair by content alone, never by UID or _id (the default for CSV)");
    pById->excludes(pByContent);
}

// --threads N: how many partitions pair side by side; by default one per
// core the process may run on (taskset and cgroups narrow it).
void AddThreadsOption(CLI::App& command, size_t& nThreads)
{
    nThreads = AvailableCores();
    command.add_option("--threads", nThreads,
                       "Pair on N threads (default: one per core this process may use); every N gives the same "
                       "output, 1 pairs on one thread")
        ->type_name("N")
        ->check(CLI::Range(size_t{1}, size_t{1024}));
}

void DefinePair(CLI::App& app, CCommandLine& line)
{
    CLI::App* pPair = app.add_subcommand("pair", "Pair each record of B with its matching record of A");
    AddSchemaOptions(*pPair, line.pairSchema);
    pPair->add_option("--format", line.strFormat, "Output format: tsv (default), csv or json")
        ->check(CLI::IsMember({"tsv", "csv", "json"}));
    AddKeyOptions(*pPair, line.pairSchema);
    pPair->add_flag("--header", line.pair.bHeader, "Start the tsv output with the header line b<TAB>a");
    pPair->add_flag("--unpaired-a", line.pair.bUnpairedA, "List A's records without a twin after B's, as '-' and the id");
    AddPairByOptions(*pPair, line.pair.ePairBy);
    AddThreadsOption(*pPair, line.pair.nThreads);
    pPair->add_flag("--explain", line.pair.bExplain,
                    "For each record of B without a twin, the closest record of A and why it fails (on stderr; "
                    "inside the entries with --format json)");
    AddOutputOption(*pPair, line);
    pPair->add_option("A", line.pair.strPathA, "Data file searched for matches ('-': stdin)")->required()->type_name("FILE");
    pPair->add_option("B", line.pair.strPathB, "Data file whose records are paired ('-': stdin)")->required()->type_name("FILE");
    pPair->footer("Example:\n  ktran pair --schema examples/contacts/schema.json examples/contacts/a.csv "
                  "examples/contacts/b.csv\nOne line per record of B: its id, a tab, and the id of its twin in A "
                  "('-' for none).\nWhat matches what: docs/matching.md.");
}

void DefineDiff(CLI::App& app, CCommandLine& line)
{
    CLI::App* pDiff = app.add_subcommand("diff", "What a synchronisation would do: same, changed, new, gone, claimed twice");
    AddSchemaOptions(*pDiff, line.diffSchema);
    AddKeyOptions(*pDiff, line.diffSchema);
    pDiff->add_option("--format", line.strDiffFormat, "Output format: text (default), tsv or json (one object per line)")
        ->check(CLI::IsMember({"text", "tsv", "json"}));
    pDiff->add_option("--color", line.strColor, "Colour the text output: auto (default: on a terminal), always or never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    pDiff->add_flag("--explain", line.diff.bExplain, "For each new record, the closest record of A and why it fails");
    pDiff->add_flag("--exit-code", line.bExitCode, "Exit with status 1 when anything differs");
    AddPairByOptions(*pDiff, line.diff.ePairBy);
    AddThreadsOption(*pDiff, line.diff.nThreads);
    AddOutputOption(*pDiff, line);
    pDiff->add_option("A", line.diff.strPathA, "The old data file ('-': stdin)")->required()->type_name("FILE");
    pDiff->add_option("B", line.diff.strPathB, "The new data file ('-': stdin)")->required()->type_name("FILE");
    pDiff->footer("Example:\n  ktran diff --schema examples/sync/contacts.json examples/sync/contacts-a.csv "
                  "examples/sync/contacts-b.csv\nB's records in its order (same, changed with the fields that "
                  "differ, new), then A's records\nno record of B pairs with (gone) and those more than one "
                  "pairs with (claimed twice).\nThe counts follow on stderr. What matches what: docs/matching.md.");
}

void DefineDedupe(CLI::App& app, CCommandLine& line)
{
    CLI::App* pDedupe =
        app.add_subcommand("dedupe", "List the duplicates inside one file, each with the first record of its group");
    AddSchemaOptions(*pDedupe, line.dedupeSchema);
    CLI::Option* pFormat =
        pDedupe->add_option("--format", line.strDedupeFormat, "Output format: tsv (default), csv or json")
            ->check(CLI::IsMember({"tsv", "csv", "json"}));
    AddNameList(*pDedupe, "--compare", line.dedupeSchema.compare, false, "COLUMNS",
                "Compare these fields and no others, such as name,email; without --schema the schema is made from "
                "the CSV header");
    AddNameList(*pDedupe, "--map", line.dedupeSchema.maps, true, "COLUMN=NAME,...",
                "Load the columns under other names, such as 'Full Name=name'");
    CLI::Option* pHeader =
        pDedupe->add_flag("--header", line.dedupe.bHeader, "Start the tsv output with the header line id<TAB>leader");
    pDedupe->add_flag("--explain", line.dedupe.bExplain,
                      "For each group, the compared fields that made its members equal (on stderr; inside the "
                      "entries with --format json)");
    CLI::Option* pById = pDedupe->add_flag_callback(
        "--by-id", [&line] { line.dedupe.ePairBy = EPairBy::eIdentity; },
        "Group records with the same _id first, then by content (vCard and iCalendar do so by UID anyway)");
    CLI::Option* pByContent = pDedupe->add_flag_callback(
        "--by-content", [&line] { line.dedupe.ePairBy = EPairBy::eContent; },
        "Group by content alone, never by UID or _id (the default for CSV)");
    pById->excludes(pByContent);
    CLI::Option* pKeep = pDedupe->add_option("--keep", line.strKeep,
                                             "Write FILE back without its duplicates, keeping each group's first "
                                             "record as it was read")
                             ->check(CLI::IsMember({"first"}));
    CLI::Option* pMerge = pDedupe->add_flag("--merge", line.bMerge,
                                            "Write FILE back with each group folded into its first record");
    pMerge->excludes(pKeep);
    for (CLI::Option* pWrite : {pKeep, pMerge}) {
        pWrite->excludes(pFormat);
        pWrite->excludes(pHeader);
    }
    pDedupe->add_flag("--quiet", line.dedupe.bQuiet, "Do not list the values --merge drops");
    AddOutputOption(*pDedupe, line);
    pDedupe->add_option("FILE", line.dedupe.strPath, "Data file ('-': stdin)")->required()->type_name("FILE");
    pDedupe->footer("Examples:\n  ktran dedupe book.vcf\n  ktran dedupe --keep first -o clean.vcf book.vcf\n"
                    "One line per duplicate: its id, a tab, and the id of the first record of its group.\n"
                    "What matches what: docs/matching.md.");
}

// The help text is a parameter because walk and dump share the field and its two words, but their
// text output and JSON lines hold different things.
void AddRecordFormatOption(CLI::App& command, CCommandLine& line, const char* pszText)
{
    command.add_option("--format", line.strRecordFormat, pszText)->check(CLI::IsMember({"text", "json"}));
}

void DefineWalk(CLI::App& app, CCommandLine& line)
{
    CLI::App* pWalk = app.add_subcommand("walk", "List record ids grouped by status (4, 3, 2, 1)");
    AddSchemaOptions(*pWalk, line.walkSchema);
    pWalk->add_flag("--sort", line.walk.bSort, "Sort each group by date (application types 2 and 3)");
    AddRecordFormatOption(*pWalk, line,
                          "Output format: text (default: the ids) or json (id, status, sort key and values per line)");
    AddOutputOption(*pWalk, line);
    pWalk->add_option("FILE", line.walk.strPath, "Data file ('-': stdin)")->required()->type_name("FILE");
    pWalk->footer("Example:\n  ktran walk --sort --schema examples/calendar/schema.json examples/calendar/events.csv\n"
                  "Statuses and sort codes: docs/matching.md.");
}

void DefineDump(CLI::App& app, CCommandLine& line)
{
    CLI::App* pDump = app.add_subcommand("dump", "Print the database's dump of its schema and records");
    AddSchemaOptions(*pDump, line.dumpSchema);
    pDump->add_option("--records", line.dump.nRecords, "Records to print, -1 for all")->type_name("N");
    pDump->add_option("--fields", line.dump.nFields, "Fields to print per record, -1 for all")->type_name("N");
    AddRecordFormatOption(*pDump, line,
                          "Output format: text (default: the database's dump) or json (id, status and values per line)");
    AddOutputOption(*pDump, line);
    pDump->add_option("FILE", line.dump.strPath, "Data file ('-': stdin)")->required()->type_name("FILE");
    pDump->footer("Example:\n  ktran dump --records 2 contacts.vcf");
}

void DefineSchema(CLI::App& app, CCommandLine& line)
{
    CLI::App* pSchema = app.add_subcommand("schema", "Draft a schema, or show a built-in one");
    pSchema->require_subcommand(1);
    CLI::App* pInit = pSchema->add_subcommand("init", "Draft a schema from a CSV file's header and first rows");
    AddInputOptions(*pInit, line.initArgs);
    pInit->add_option("--rows", line.nInitRows, "Data rows to guess the types from (default 100)")->type_name("N");
    AddNameList(*pInit, "--compare", line.initArgs.compare, false, "COLUMNS",
                "Draft these columns as compared and every other as no_compare (default: the names and e-mail "
                "addresses, chosen by header and content)");
    AddOutputOption(*pInit, line);
    pInit->add_option("FILE", line.strInitPath, "CSV file ('-': stdin)")->required()->type_name("FILE");
    pInit->footer("Example:\n  ktran schema init data.csv > schema.json\nTypes are guessed, codes numbered from "
                  "100; the columns compared are named on stderr. Edit the draft (docs/matching.md says what "
                  "the codes do).");
    CLI::App* pShow = pSchema->add_subcommand("show", "Print the built-in schema of vCard or iCalendar files");
    pShow->add_option("FORMAT", line.strShowFormat, "vcard or ical")->required()->check(CLI::IsMember({"vcard", "ical"}));
    AddOutputOption(*pShow, line);
    pShow->footer("Example:\n  ktran schema show vcard > cards.json   (edit it, then: ktran pair --schema cards.json ...)");
    pSchema->footer("Examples:\n  ktran schema init data.csv\n  ktran schema show ical");
}

// Writes by length, so a NUL byte in the text does not cut it short. The result is not looked at
// here: for stdout, a failed write leaves the stream's error flag set, and FlushOutput reads that.
void Write(FILE* pStream, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pStream);
}

// The output of a run that succeeded, to stdout or to --output.
void WriteOutput(const std::string& strOutput, const std::string& strText)
{
    RedirectOutput(strOutput);
    WriteStdout(strText);
}

void RunSchema(const CLI::App& schema, CCommandLine& line)
{
    if (schema.got_subcommand("show")) {
        WriteOutput(line.strOutput, BuiltinSchemaJson(line.strShowFormat == "ical" ? EInputFormat::eIcal
                                                                                : EInputFormat::eVcard));
        return;
    }
    std::string strNotes;
    const std::string strDraft = DraftSchema(line.strInitPath, ToInputOptions(line.initArgs), line.nInitRows,
                                             ComparedNames(line.initArgs.compare), strNotes);
    WriteOutput(line.strOutput, strDraft);
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strNotes.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        std::fprintf(stderr, "ktran: %s\n", strNotes.substr(nStart, nEnd - nStart).c_str());
}

// A full disk or a closed pipe shows only here, once the output is flushed
// and an -o file is in place; a run whose output was lost has failed.
void FlushOutput() { FinishOutput(); }

// Each line of the text with the tool's prefix, in one write: stderr is
// unbuffered, and an explanation of every record would be a write per line.
void WriteLines(FILE* pStream, const std::string& strText)
{
    std::string strPrefixed;
    // An estimate only. The prefix is 7 characters, so an eighth extra is enough when lines
    // average 56 characters or more; with shorter ones the string simply grows.
    strPrefixed.reserve(strText.size() + strText.size() / 8);
    size_t nStart = 0;
    // The length includes the newline, so each line takes its own ending along. Empty text gives
    // no lines and writes nothing.
    for (size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        strPrefixed.append("ktran: ").append(strText, nStart, nEnd - nStart + 1);
    Write(pStream, strPrefixed);
}

// Colour only where someone reads it: a terminal, and no NO_COLOR.
bool UseColor(const CCommandLine& line)
{
    // An explicit always or never wins over the terminal test and over NO_COLOR.
    if (line.strColor != "auto")
        return line.strColor == "always";
    // The mere presence of NO_COLOR switches colour off, even with an empty value. Output sent to
    // a file by --output gets no colour in auto mode, though stdout may still be a terminal at
    // this point.
    return line.strOutput.empty() && isatty(STDOUT_FILENO) != 0 && std::getenv("NO_COLOR") == nullptr;
}

void RunDiffCommand(CCommandLine& line)
{
    line.diff.schema = ToSchemaOptions(line.diffSchema);
    const std::map<std::string, EDiffFormat> formats = {
        {"text", EDiffFormat::eText}, {"tsv", EDiffFormat::eTsv}, {"json", EDiffFormat::eJson}};
    line.diff.eFormat = formats.at(line.strDiffFormat);
    line.diff.bColor = UseColor(line);
    std::string strSummary;
    bool bDiffers = false;
    // The output goes out as it is made, once the files are read and
    // paired; a diff without output still makes the -o file.
    RunDiff(
        line.diff, [&line](const std::string& strPiece) { WriteOutput(line.strOutput, strPiece); }, strSummary,
        bDiffers);
    RedirectOutput(line.strOutput);
    FlushOutput();
    Write(stderr, "ktran: " + strSummary);
    if (line.bExitCode && bDiffers)
        line.nExitStatus = 1;
}

void RunDedupeCommand(CCommandLine& line)
{
    line.dedupe.schema = ToSchemaOptions(line.dedupeSchema);
    const std::map<std::string, EPairFormat> formats = {
        {"tsv", EPairFormat::eTsv}, {"csv", EPairFormat::eCsv}, {"json", EPairFormat::eJson}};
    line.dedupe.eFormat = formats.at(line.strDedupeFormat);
    if (line.bMerge)
        line.dedupe.eWrite = EDedupeWrite::eMerge;
    else if (!line.strKeep.empty())
        line.dedupe.eWrite = EDedupeWrite::eKeepFirst;
    line.dedupe.strOutput = line.strOutput;
    std::string strSummary;
    std::string strExplanations;
    const std::string strOut = RunDedupe(line.dedupe, strSummary, strExplanations);
    if (!line.dedupe.eWrite)
        WriteOutput(line.strOutput, strOut);
    FlushOutput();
    WriteLines(stderr, strExplanations);
    Write(stderr, "ktran: " + strSummary);
}

// Runs the chosen subcommand; output is written only after it succeeded.
void RunCommand(const CLI::App& app, CCommandLine& line)
{
    if (app.got_subcommand("pair")) {
        line.pair.schema = ToSchemaOptions(line.pairSchema);
        const std::map<std::string, EPairFormat> formats = {
            {"tsv", EPairFormat::eTsv}, {"csv", EPairFormat::eCsv}, {"json", EPairFormat::eJson}};
        line.pair.eFormat = formats.at(line.strFormat);
        std::string strSummary;
        std::string strExplanations;
        const std::string strOut = RunPair(line.pair, strSummary, strExplanations);
        WriteOutput(line.strOutput, strOut);
        // The summary speaks of a run that succeeded, so the output goes
        // first.
        FlushOutput();
        WriteLines(stderr, strExplanations);
        Write(stderr, "ktran: " + strSummary);
    } else if (app.got_subcommand("diff")) {
        RunDiffCommand(line);
    } else if (app.got_subcommand("dedupe")) {
        RunDedupeCommand(line);
    } else if (app.got_subcommand("walk")) {
        line.walk.schema = ToSchemaOptions(line.walkSchema);
        line.walk.bJson = line.strRecordFormat == "json";
        WriteOutput(line.strOutput, RunWalk(line.walk));
    } else if (app.got_subcommand("dump")) {
        line.dump.schema = ToSchemaOptions(line.dumpSchema);
        line.dump.strOutput = line.strOutput;
        line.dump.bJson = line.strRecordFormat == "json";
        RunDump(line.dump);
    } else {
        RunSchema(*app.get_subcommand("schema"), line);
    }
}

int RunGuarded(const CLI::App& app, CCommandLine& line)
{
    try {
        RunCommand(app, line);
        FlushOutput();
        return line.nExitStatus;
    } catch (const CKtranError& e) {
        std::fprintf(stderr, "ktran: %s\n", e.what());
    } catch (CException* pException) {
        // The class library raises its exceptions as pointers.
        pException->Delete();
        std::fprintf(stderr, "ktran: out of memory\n");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ktran: out of memory\n");
    } catch (const std::exception& e) {
        // A fault no check above foresaw still ends the run with a line,
        // not an abort.
        std::fprintf(stderr, "ktran: internal error: %s\n", e.what());
    }
    DiscardOutput();
    return g_nExitFailed;
}

// The commands the command line chose, outermost first: ktran, then each
// subcommand it names.
std::vector<const CLI::App*> ChosenCommands(const CLI::App& app)
{
    std::vector<const CLI::App*> chain{&app};
    for (std::vector<CLI::App*> chosen; !(chosen = chain.back()->get_subcommands()).empty();)
        chain.push_back(chosen.front());
    return chain;
}

// "ktran pair", "ktran schema init": what the user typed to reach the
// command.
std::string CommandPath(const std::vector<const CLI::App*>& chain)
{
    std::string strPath;
    for (const CLI::App* pCommand : chain)
        strPath += (strPath.empty() ? "" : " ") + pCommand->get_name();
    return strPath;
}

// A command line that cannot be run: its one line, then the usage of the
// command it is about and where to read more, on stderr.
int UsageError(const CLI::App& app, const std::string& strError)
{
    const std::string strHelp = app.help();   // the chosen command's help
    const size_t nStart = strHelp.find("Usage:");
    const std::string strUsage =
        nStart == std::string::npos ? "Usage:" : strHelp.substr(nStart, strHelp.find('\n', nStart) - nStart);
    const std::string strPath = CommandPath(ChosenCommands(app));
    std::cerr << "ktran: " << strError << "\n" << strUsage << " (" << strPath << " --help for more)\n";
    return g_nExitUsage;
}

// There is one stdin, so at most one of the two sides can come from it.
bool RefuseTwoStdins(const CLI::App& app, const CCommandLine& line)
{
    const bool bPair = app.got_subcommand("pair");
    if (!bPair && !app.got_subcommand("diff"))
        return false;
    const std::string& strPathA = bPair ? line.pair.strPathA : line.diff.strPathA;
    const std::string& strPathB = bPair ? line.pair.strPathB : line.diff.strPathB;
    if (!IsStdin(strPathA) || !IsStdin(strPathB))
        return false;
    UsageError(app, "A and B cannot both be read from stdin");
    return true;
}

// An -o that names a file the run reads (ktran walk -o book.vcf book.vcf)
// is refused before anything is read: the run would replace its own input.
bool RefuseOutputOverInput(const CLI::App& app, const CCommandLine& line)
{
    if (line.strOutput.empty())
        return false;
    std::vector<std::string> inputs;
    if (app.got_subcommand("pair"))
        inputs = {line.pairSchema.strSchemaPath, line.pair.strPathA, line.pair.strPathB};
    else if (app.got_subcommand("diff"))
        inputs = {line.diffSchema.strSchemaPath, line.diff.strPathA, line.diff.strPathB};
    else if (app.got_subcommand("dedupe"))
        inputs = {line.dedupeSchema.strSchemaPath, line.dedupe.strPath};
    else if (app.got_subcommand("walk"))
        inputs = {line.walkSchema.strSchemaPath, line.walk.strPath};
    else if (app.got_subcommand("dump"))
        inputs = {line.dumpSchema.strSchemaPath, line.dump.strPath};
    else
        inputs = {line.strInitPath};
    for (const std::string& strInput : inputs) {
        if (!OutputIsInput(line.strOutput, strInput))
            continue;
        std::error_code error;
        UsageError(app, "-o '" + line.strOutput +
                            (std::filesystem::is_directory(strInput, error) ? "' is in the input folder '"
                                                                            : "' would replace the input '") +
                            strInput + "'; write the output to another file");
        return true;
    }
    return false;
}

// A column or field that --compare or --map names and the files or the
// schema lack is a mistake of the command line like an unknown option, and
// so are two renames of one column: said before anything is loaded, with
// the name most likely meant.
bool RefuseBadKeys(const CLI::App& app, const CCommandLine& line)
{
    std::string strProblem;
    if (app.got_subcommand("pair") || app.got_subcommand("diff")) {
        const bool bPair = app.got_subcommand("pair");
        const CSchemaArgs& args = bPair ? line.pairSchema : line.diffSchema;
        std::vector<std::pair<std::string, std::string>> renames;
        strProblem = SideRenames(args, false, renames);
        if (strProblem.empty())
            strProblem = SideRenames(args, true, renames);
        if (strProblem.empty())
            strProblem = KeyProblem(ToSchemaOptions(args), bPair ? line.pair.strPathA : line.diff.strPathA,
                                    bPair ? line.pair.strPathB : line.diff.strPathB);
    } else if (app.got_subcommand("dedupe")) {
        std::vector<std::pair<std::string, std::string>> renames;
        strProblem = SideRenames(line.dedupeSchema, false, renames);
        if (strProblem.empty())
            strProblem = KeyProblem(ToSchemaOptions(line.dedupeSchema), line.dedupe.strPath, line.dedupe.strPath);
    } else if (app.got_subcommand("schema") && app.get_subcommand("schema")->got_subcommand("init")) {
        strProblem = DraftKeyProblem(line.strInitPath, ToInputOptions(line.initArgs),
                                     ComparedNames(line.initArgs.compare));
    }
    if (strProblem.empty())
        return false;
    UsageError(app, strProblem);
    return true;
}

// CSV files carry no schema of their own; without one the run could only
// fail, so this is a command-line mistake like a missing argument. With
// --compare, pair and diff make one from the headers.
bool RefuseMissingSchema(const CLI::App& app, const CCommandLine& line)
{
    struct CCheck {
        const char* pszCommand;
        const CSchemaArgs& args;
        const std::string& strPath;
    };
    const CCheck checks[] = {{"pair", line.pairSchema, line.pair.strPathA},
                             {"diff", line.diffSchema, line.diff.strPathA},
                             {"dedupe", line.dedupeSchema, line.dedupe.strPath},
                             {"walk", line.walkSchema, line.walk.strPath},
                             {"dump", line.dumpSchema, line.dump.strPath}};
    for (const CCheck& check : checks) {
        if (!app.got_subcommand(check.pszCommand) || !check.args.strSchemaPath.empty() ||
            !check.args.compare.empty() || FormatOf(ToInputOptions(check.args), check.strPath) != EInputFormat::eCsv)
            continue;
        UsageError(app, "--schema is required for CSV data (ktran schema init " + check.strPath + " drafts one)");
        return true;
    }
    return false;
}

// The name the word most likely misspells: at most two edits away, and
// fewer edits than half its letters (dashes aside), so that "-x" is not
// taken for "-o"; empty when none is that close.
std::string ClosestName(const std::string& strWord, const std::vector<std::string>& names)
{
    std::string strBest;
    size_t nBest = 3;
    for (const std::string& strName : names) {
        const size_t nLetters = strName.size() - std::min(strName.find_first_not_of('-'), strName.size());
        const size_t nDistance = EditDistance(strWord, strName);
        if (nDistance < nBest && 2 * nDistance < nLetters) {
            nBest = nDistance;
            strBest = strName;
        }
    }
    return strBest;
}

// "unknown command 'schema shwo'; did you mean 'schema show'?", or with the
// commands there are when none is close.
std::string UnknownCommand(const std::string& strPrefix, const std::string& strWord,
                           const std::vector<std::string>& names)
{
    const std::string strClosest = ClosestName(strWord, names);
    std::string strMessage = "unknown command '" + strPrefix + strWord + "'";
    if (!strClosest.empty())
        return strMessage + "; did you mean '" + strPrefix + strClosest + "'?";
    strMessage += " (expected ";
    for (size_t i = 0; i < names.size(); ++i)
        strMessage += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return strMessage + ")";
}

// What the parser left over, said the way a user needs it: an option the
// command does not have ("unknown option '--shema'; did you mean
// '--schema'?"), or a word where a subcommand belongs. Empty when nothing
// was left over of that kind, and the parser's own message stands. An
// unknown option comes first: the parser's complaint about it (a missing or
// an extra argument) follows from it.
std::string UnknownWord(const CLI::App& app)
{
    const std::vector<const CLI::App*> chain = ChosenCommands(app);
    for (const CLI::App* pCommand : chain) {
        for (const std::string& strArg : pCommand->remaining()) {
            if (strArg.size() < 2 || strArg[0] != '-' || strArg == "--")
                continue;
            const std::string strOption = strArg.substr(0, strArg.find('='));
            std::vector<std::string> names;
            for (const CLI::Option* pOption : pCommand->get_options()) {
                for (const std::string& strLong : pOption->get_lnames())
                    names.push_back("--" + strLong);
                for (const std::string& strShort : pOption->get_snames())
                    names.push_back("-" + strShort);
            }
            const std::string strClosest = ClosestName(strOption, names);
            return "unknown option '" + strOption + "'" +
                   (strClosest.empty() ? std::string() : "; did you mean '" + strClosest + "'?");
        }
    }
    const CLI::App& command = *chain.back();
    const std::vector<std::string> rest = command.remaining();
    std::vector<std::string> names;
    for (const CLI::App* pSubcommand : command.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(pSubcommand->get_name());
    if (names.empty() || rest.empty())
        return std::string();
    std::vector<const CLI::App*> outer(chain.begin() + 1, chain.end());
    const std::string strPrefix = outer.empty() ? std::string() : CommandPath(outer) + " ";
    return UnknownCommand(strPrefix, rest.front(), names);
}

// A first word that is no subcommand is most likely a typo; saying so
// helps more than the parser's "a subcommand is required".
bool RefuseUnknownSubcommand(int argc, char** argv, const CLI::App& app)
{
    if (argc < 2 || argv[1][0] == '-')
        return false;
    const std::string strWord = argv[1];
    const std::vector<std::string> names(std::begin(g_apszSubcommands), std::end(g_apszSubcommands));
    if (std::find(names.begin(), names.end(), strWord) != names.end())
        return false;
    UsageError(app, UnknownCommand("", strWord, names));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Pairs, diffs, walks and dumps record files through the record database.", "ktran");
    app.set_version_flag("--version", "ktran " KTRAN_VERSION);
    app.require_subcommand(1);
    CCommandLine line;
    DefinePair(app, line);
    DefineDiff(app, line);
    DefineDedupe(app, line);
    DefineWalk(app, line);
    DefineDump(app, line);
    DefineSchema(app, line);
    app.footer(g_pszFooter);
    if (RefuseUnknownSubcommand(argc, argv, app))
        return g_nExitUsage;

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e);
        const std::string strUnknown = UnknownWord(app);
        return UsageError(app, strUnknown.empty() ? std::string(e.what()) : strUnknown);
    }
    // The command line's own faults, found before the run reads its input.
    if (RefuseOutputOverInput(app, line) || RefuseTwoStdins(app, line) || RefuseMissingSchema(app, line) ||
        RefuseBadKeys(app, line))
        return g_nExitUsage;
    return RunGuarded(app, line);
}
