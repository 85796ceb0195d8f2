// ktran: pairs, walks and dumps record files through the record database.
//
// Exit status: 0 success; 1 the command line is wrong (the usage follows on
// stderr); 2 the run failed (one line on stderr, nothing on stdout).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <string>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "KtranError.h"
#include "afxexcept.h"

#ifndef KTRAN_VERSION
#define KTRAN_VERSION "0.0.0"
#endif

namespace {

constexpr int g_nExitUsage = 1;
constexpr int g_nExitFailed = 2;

// The options every subcommand shares, as the parser fills them.
struct CSchemaArgs {
    std::string strSchemaPath;
    std::uint32_t dwApplicationType = 0;
    CLI::Option* pApplicationType = nullptr;
    std::string strExclusion;   // "on", "off", or empty when not given
};

void AddSchemaOptions(CLI::App& command, CSchemaArgs& args)
{
    command.add_option("--schema", args.strSchemaPath, "Schema file (JSON) describing the fields")
        ->required()
        ->type_name("FILE");
    args.pApplicationType =
        command.add_option("--app-type", args.dwApplicationType, "Application type, instead of the schema's")
            ->type_name("N");
    command.add_option("--exclusion", args.strExclusion, "Exclusion switch, instead of the schema's")
        ->check(CLI::IsMember({"on", "off"}));
}

CSchemaOptions ToSchemaOptions(const CSchemaArgs& args)
{
    CSchemaOptions options;
    options.strSchemaPath = args.strSchemaPath;
    if (args.pApplicationType->count() > 0)
        options.dwApplicationType = args.dwApplicationType;
    if (!args.strExclusion.empty())
        options.bExclusion = args.strExclusion == "on";
    options.bShowProgress = isatty(STDERR_FILENO) != 0;
    return options;
}

struct CCommandLine {
    CPairOptions pair;
    CWalkOptions walk;
    CDumpOptions dump;
    CSchemaArgs pairSchema, walkSchema, dumpSchema;
    std::string strFormat = "tsv";
};

void DefinePair(CLI::App& app, CCommandLine& line)
{
    CLI::App* pPair = app.add_subcommand("pair", "Pair each record of B with its matching record of A");
    AddSchemaOptions(*pPair, line.pairSchema);
    pPair->add_option("--format", line.strFormat, "Output format: tsv (default), csv or json")
        ->check(CLI::IsMember({"tsv", "csv", "json"}));
    pPair->add_option("A", line.pair.strPathA, "Data file (CSV) searched for matches")->required()->type_name("FILE");
    pPair->add_option("B", line.pair.strPathB, "Data file (CSV) whose records are paired")->required()->type_name("FILE");
}

void DefineWalk(CLI::App& app, CCommandLine& line)
{
    CLI::App* pWalk = app.add_subcommand("walk", "List record ids grouped by status (4, 3, 2, 1)");
    AddSchemaOptions(*pWalk, line.walkSchema);
    pWalk->add_flag("--sort", line.walk.bSort, "Sort each group by date (application types 2 and 3)");
    pWalk->add_option("FILE", line.walk.strPath, "Data file (CSV)")->required()->type_name("FILE");
}

void DefineDump(CLI::App& app, CCommandLine& line)
{
    CLI::App* pDump = app.add_subcommand("dump", "Print the database's dump of its schema and records");
    AddSchemaOptions(*pDump, line.dumpSchema);
    pDump->add_option("--records", line.dump.nRecords, "Records to print, -1 for all")->type_name("N");
    pDump->add_option("--fields", line.dump.nFields, "Fields to print per record, -1 for all")->type_name("N");
    pDump->add_option("FILE", line.dump.strPath, "Data file (CSV)")->required()->type_name("FILE");
}

void Write(FILE* pStream, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pStream);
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
        const std::string strOut = RunPair(line.pair, strSummary);
        Write(stdout, strOut);
        Write(stderr, strSummary);
    } else if (app.got_subcommand("walk")) {
        line.walk.schema = ToSchemaOptions(line.walkSchema);
        Write(stdout, RunWalk(line.walk));
    } else {
        line.dump.schema = ToSchemaOptions(line.dumpSchema);
        RunDump(line.dump);
    }
}

int RunGuarded(const CLI::App& app, CCommandLine& line)
{
    try {
        RunCommand(app, line);
        // A full disk or a closed pipe shows only here, once the output is
        // flushed; a run whose output was lost has failed.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            throw CKtranError(std::string("cannot write the output: ") + std::strerror(errno));
        return 0;
    } catch (const CKtranError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (CException* pException) {
        // The class library raises its exceptions as pointers.
        pException->Delete();
        std::fprintf(stderr, "out of memory\n");
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "out of memory\n");
    }
    return g_nExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Pairs, walks and dumps record files through the record database.", "ktran");
    app.set_version_flag("--version", "ktran " KTRAN_VERSION);
    app.require_subcommand(1);
    CCommandLine line;
    DefinePair(app, line);
    DefineWalk(app, line);
    DefineDump(app, line);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e);
        // help() shows the usage of the subcommand the error is about.
        std::cerr << "ktran: " << e.what() << "\n\n" << app.help();
        return g_nExitUsage;
    }
    return RunGuarded(app, line);
}
