// vCard files in the shapes that phones, mail programs and desktop and web
// address books write: line ends of CR CR LF, quoted parameter values,
// base64 photos with and without the empty line after them, 4.0 with the
// parameters of RFC 6350, empty values at the end of a card, cards in
// AGENT, cards of thousands of properties. Also the cards made to break a
// reader: each run ends, within bounded time and memory, with its records
// or with one line naming the place of the fault in the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "KtranExpect.h"

#if defined(__SANITIZE_ADDRESS__)
#define KTRAN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KTRAN_TEST_ASAN 1
#endif
#endif

namespace {

const std::string g_strNoDates = ",\"bday\":null,\"rev\":null";

// The record dump --format json gives for a card without UID and dates,
// known by the digest strId of its content, from its fn, n, email, tel and
// org, and the later TELs and the NOTEs (as JSON text).
std::string Record(const std::string& strId, const std::string& strFn, const std::string& strN,
                   const std::string& strEmail, const std::string& strTel, const std::string& strOrg,
                   const std::string& strMoreTel = "", const std::string& strNote = "")
{
    return "{\"id\":\"" + strId + "\",\"status\":1,\"values\":{\"fn\":\"" + strFn + "\",\"n\":\"" + strN +
           "\",\"email\":\"" + strEmail + "\",\"tel\":\"" + strTel + "\",\"org\":\"" + strOrg + "\"" + g_strNoDates +
           ",\"more_email\":\"\",\"more_tel\":\"" + strMoreTel +
           "\",\"title\":\"\",\"adr\":\"\",\"url\":\"\",\"categories\":\"\",\"note\":\"" + strNote + "\"}}\n";
}

CRunResult DumpScratchFile(const std::string& strData, const std::vector<std::string>& extraArgs = {})
{
    CScratchDir dir;
    dir.Write("x.vcf", strData);
    std::vector<std::string> args = {"dump", "--format", "json"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    args.push_back("x.vcf");
    return RunKtran(args, dir.Path());
}

// Each sample file loads whole, every card with the values its JSON file
// shows (written by hand from the card), and without a warning.
TEST(VcardShapes, SampleFilesLoadAsTheirJsonShows)
{
    for (const char* pszName : {"phone-crcrlf", "desktop-quoted-params-v30", "photos-v30", "photos-v21", "params-v40",
                                "empty-values", "agent-v21"}) {
        SCOPED_TRACE(pszName);
        const std::string strName = pszName;
        const CRunResult result = RunKtran({"dump", "--format", "json", "vcard/" + strName + ".vcf"});
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.strOut, ReadFile(FixturesDir() + "/vcard/" + strName + ".json"));
        EXPECT_EQ(result.nStatus, 0);
    }
}

// What a card that cannot be read is refused for, at its line and column
// in the file: each fault is in the second card, behind lines folded,
// soft-broken or ended by CR CR LF, which still count as the editor counts
// them.
TEST(VcardShapes, FaultsAreNamedAtTheirPlaceInTheFile)
{
    const std::string strFirst = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n  Lee\r\nNOTE:a\r\n b\r\nEND:VCARD\r\n";
    struct CCase {
        const char* pszName;
        std::string strCard;
        const char* pszError;
    };
    const CCase cases[] = {
        {"a line that is no property",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nNOTE:call after six\r\nor on Sundays\r\nEND:VCARD\r\n",
         "x.vcf:12:1: cannot read this vCard 3.0: expected a property (NAME:value), got 'or on Sundays'"},
        {"parameters going on without a blank",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;QUOTED-PRINTABLE\r\n:=41\r\nEND:VCARD\r\n",
         "x.vcf:11:1: cannot read this vCard 2.1: expected a property (NAME:value), got 'NOTE;QUOTED-PRINTABLE'"},
        {"a quote not closed", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nTEL;TYPE=cell;X-A=\"x:1\r\nEND:VCARD\r\n",
         "x.vcf:11:19: cannot read this vCard 3.0: expected a closing quote for this parameter value"},
        {"a name with a blank inside", "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo\r\nX NOTE:x\r\nEND:VCARD\r\n",
         "x.vcf:11:1: cannot read this vCard 4.0: expected a property name of letters, digits and '-', got 'X NOTE'"},
        // 2.1: the soft break joins the next line as it is; the fault is on it.
        {"quoted-printable fault after a soft break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n b=\r\nc=zz\r\nEND:VCARD\r\n",
         "x.vcf:13:2: cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by two upper-case "
         "hex digits or a line break"},
        // 3.0 unfolds first: "a=" and " 4" make "a=4", and "=4\r" is no escape.
        {"quoted-printable fault across a fold",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nNOTE;QP:a=\r\n 4\r\nEND:VCARD\r\n",
         "x.vcf:11:10: cannot read this vCard 3.0: '=' in a quoted-printable value must be followed by two upper-case "
         "hex digits or a line break"},
        {"QP, the alias", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bo\r\nNOTE;QP:a=zz\r\nEND:VCARD\r\n",
         "x.vcf:11:10: cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by two upper-case "
         "hex digits or a line break"},
        {"line ends of CR CR LF", "BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nN:Bo\r\r\nNOTE;QP:a=\r\r\nEND:VCARD\r\r\n",
         "x.vcf:11:10: cannot read this vCard 2.1: the quoted-printable value runs into the end of the card"},
        {"a card inside a card without AGENT",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\nBEGIN:VCARD\r\nFN:Cy\r\nEND:VCARD\r\nEND:VCARD\r\n",
         "x.vcf:11:1: cannot read this vCard 2.1: a card inside a card (only AGENT may hold one, on the line after it)"},
        {"no VERSION", "BEGIN:VCARD\r\nFN:Bo\r\nTEL;TYPE=\"cell\r\nEND:VCARD\r\n",
         "x.vcf:10:10: cannot read this vCard (no VERSION): expected a closing quote for this parameter value"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectRefusal(DumpScratchFile(strFirst + test.strCard, {"--strict"}), test.pszError);
    }
}

// Text of another character set is converted by its CHARSET, before or
// after quoted-printable; without one its bytes reach the UTF-8 check as
// they are (what it says after the byte is the hint of the encoding
// option).
TEST(VcardShapes, EightBitTextIsConvertedByItsCharsetOrLeftToTheUtf8Check)
{
    const CRunResult converted =
        DumpScratchFile("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Pe\xf1" "a;In\xe9s\r\n"
                        "ORG;CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:=80uro Caf=E9\r\nEND:VCARD\r\n");
    EXPECT_EQ(converted.strErr, "");
    EXPECT_EQ(converted.strOut, Record("91a992336f1c", "Inés Peña", "Peña;Inés", "", "", "€uro Café"));
    EXPECT_EQ(converted.nStatus, 0);

    const CRunResult refused = DumpScratchFile("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bo\r\nEND:VCARD\r\n"
                                               "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Pe\xf1" "a\r\nEND:VCARD\r\n",
                                               {"--strict"});
    EXPECT_EQ(refused.strErr.rfind("ktran: x.vcf:5:1: expected UTF-8 text in fn, got the byte 0xF1 (", 0), 0u)
        << refused.strErr;
    EXPECT_EQ(refused.strErr.find('\n'), refused.strErr.size() - 1) << refused.strErr;
    EXPECT_EQ(refused.strOut, "");
    EXPECT_EQ(refused.nStatus, 2);
}

// A card of more properties than any address book needs, in each syntax:
// every one is read, and the one the schema wants comes last.
TEST(VcardShapes, CardsOfThousandsOfPropertiesReadWhole)
{
    for (const char* pszVersion : {"2.1", "3.0", "4.0"}) {
        SCOPED_TRACE(pszVersion);
        std::string strCard = std::string("BEGIN:VCARD\r\nVERSION:") + pszVersion + "\r\nFN:Many\r\n";
        for (int i = 0; i < 5000; ++i)
            strCard += "item" + std::to_string(i) + ".X-ABLabel;TYPE=x:label " + std::to_string(i) + "\r\n";
        strCard += "EMAIL:many@example.org\r\nEND:VCARD\r\n";
        const CRunResult result = DumpScratchFile(strCard);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.strOut, Record("6186b1485487", "Many", "", "many@example.org", "", ""));
        EXPECT_EQ(result.nStatus, 0);
    }
}

// ktran run on x.vcf in strDir with its CPU time and, where the build
// does not reserve address space of its own (the address sanitizer does),
// its memory bounded: past either it is killed, and does not exit.
CRunResult DumpBounded(const std::string& strDir)
{
    const std::string strOut = strDir + "/out";
    const std::string strErr = strDir + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit cpu{8, 8};
        setrlimit(RLIMIT_CPU, &cpu);
#ifndef KTRAN_TEST_ASAN
        const rlimit memory{256u << 20, 256u << 20};
        setrlimit(RLIMIT_AS, &memory);
#endif
        const int nOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int nIn = open("/dev/null", O_RDONLY);
        if (nOut < 0 || nErr < 0 || nIn < 0 || dup2(nIn, 0) < 0 || dup2(nOut, 1) < 0 || dup2(nErr, 2) < 0 ||
            chdir(strDir.c_str()) != 0)
            _exit(127);
        const char* argv[] = {KTRAN_EXE, "dump", "--format", "json", "x.vcf", nullptr};
        execv(KTRAN_EXE, const_cast<char* const*>(argv));
        _exit(127);
    }
    int nWait = 0;
    while (waitpid(pid, &nWait, 0) < 0 && errno == EINTR) {
    }
    CRunResult result;
    result.nStatus = WIFEXITED(nWait) ? WEXITSTATUS(nWait) : -1;
    result.strOut = ReadFile(strOut);
    result.strErr = ReadFile(strErr);
    return result;
}

std::string Repeated(const std::string& strText, size_t nTimes)
{
    std::string strOut;
    strOut.reserve(strText.size() * nTimes);
    for (size_t i = 0; i < nTimes; ++i)
        strOut += strText;
    return strOut;
}

// Cards that took memory or time without end (or in the square of their
// size), and bigger ones of the same making: each run ends within the
// bounds with the card's values or one line naming the fault.
TEST(VcardShapes, HostileCardsEndWithinBoundedTimeAndMemory)
{
    const std::string strHead = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo\r\n";
    const std::string strEnd = "END:VCARD\r\n";
    // The card of strHead and strEnd, and with an empty NOTE.
    const std::string strBo = Record("d65c283302e4", "Bo", "", "", "", "");
    const std::string strBoEmptyNote = Record("46157719083c", "Bo", "", "", "", "");
    const std::string strQpFault = "cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by "
                                   "two upper-case hex digits or a line break\n";
    struct CCase {
        const char* pszName;
        std::string strData;
        std::string strOut;
        std::string strErr;
    };
    const CCase cases[] = {
        {"QP, the alias, with a broken escape", strHead + "NOTE;QP:a=zz\r\n" + strEnd, "",
         "ktran: x.vcf:4:10: " + strQpFault},
        {"parameters going on on the next line without a blank", strHead + "NOTE;QUOTED-PRINTABLE\r\n:=I\r\n" + strEnd,
         "", "ktran: x.vcf:4:1: cannot read this vCard 2.1: expected a property (NAME:value), got "
             "'NOTE;QUOTED-PRINTABLE'\n"},
        {"empty quoted-printable value, no line break after END",
         strHead + "NOTE;ENCODING=QUOTED-PRINTABLE:\r\nEND:VCARD", strBoEmptyNote, ""},
        {"base64 parameters going on on the next line", strHead + "PHOTO;BASE64\r\n:QUJD\r\n" + strEnd, "",
         "ktran: x.vcf:4:1: cannot read this vCard 2.1: expected a property (NAME:value), got 'PHOTO;BASE64'\n"},
        {"base64 and quoted-printable at once", strHead + "NOTE;BASE64;QUOTED-PRINTABLE:2\r\n" + strEnd,
         Record("ec795fce5aca", "Bo", "", "", "", "", "", "2"), ""},
        {"4.0, 200000 properties",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo\r\n" + Repeated("NOTE;TYPE=work:a note\r\n", 200000) + strEnd,
         Record("4e48949a37e4", "Bo", "", "", "", "", "", Repeated("a note\\n", 199999) + "a note"), ""},
        {"3.0, 200000 properties",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\n" + Repeated("item1.TEL;TYPE=\"x\":1\r\n", 200000) + strEnd,
         Record("8dae7d0f46e4", "Bo", "", "", "1", "", Repeated("1\\n", 199998) + "1"), ""},
        {"200000 soft breaks", strHead + "NOTE;QUOTED-PRINTABLE:" + Repeated("a=\r\n", 200000) + "b\r\n" + strEnd,
         Record("550d1524ec5a", "Bo", "", "", "", "", "", Repeated("a", 200000) + "b"), ""},
        {"200000 folds", strHead + "NOTE:" + Repeated("a\r\n ", 200000) + "b\r\n" + strEnd,
         Record("f0f46c00001a", "Bo", "", "", "", "", "", Repeated("a ", 200000) + "b"), ""},
        {"a base64 photo of 8 MB", strHead + "PHOTO;ENCODING=BASE64:" + Repeated("QUJD\r\n ", 1 << 21) + "\r\n\r\n" + strEnd,
         Record("3f902f5ed478", "Bo", "", "", "", ""), ""},
        {"a million CRs", strHead + Repeated("\r", 1000000) + strEnd, strBo, ""},
        {"AGENT in AGENT, 100000 deep",
         strHead + Repeated("AGENT:\r\nBEGIN:VCARD\r\n", 100000) + Repeated(strEnd, 100000) + strEnd,
         Record("58bb9149557f", "Bo", "", "", "", ""), ""},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("x.vcf", test.strData);
        const CRunResult result = DumpBounded(dir.Path());
        EXPECT_EQ(result.strErr, test.strErr);
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.nStatus, test.strErr.empty() ? 0 : 2);
    }
}

} // namespace
