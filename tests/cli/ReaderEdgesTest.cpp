// The vCard and iCalendar readers at the edges of what exports write: files
// with no card at all, text in an unnamed or unknown character set, cards
// nested in cards, line breaks without CR, upper-case extensions and
// standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

const char* const kNoDates = ",\"bday\":null,\"rev\":null";
// The fields of a card that holds none of the properties no pairing looks at.
const char* const kNoOthers = ",\"more_email\":\"\",\"more_tel\":\"\",\"title\":\"\",\"adr\":\"\",\"url\":\"\","
                              "\"categories\":\"\",\"note\":\"\"}}\n";

CRunResult DumpScratchFile(const std::string& strFile, const std::string& strData)
{
    CScratchDir dir;
    dir.Write(strFile, strData);
    return RunKtran({"dump", "--format", "json", strFile}, dir.Path());
}

TEST(ReaderEdges, FilesWithoutAReadableCardAreRefused)
{
    struct CCase {
        const char* pszName;
        const char* pszFile;
        std::string strData;
        const char* pszError;
    };
    const std::string strFirst = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nEND:VCARD\r\n";
    const CCase cases[] = {
        {"empty file", "x.vcf", "", "x.vcf:1:1: expected a vCard file (BEGIN:VCARD), got none"},
        {"blank lines only", "x.vcf", "\r\n\r\n  \r\n", "x.vcf:1:1: expected a vCard file (BEGIN:VCARD), got none"},
        // The message names the card's first line: the card's text is checked
        // once it has been read as a whole.
        {"Latin-1 text without a CHARSET", "x.vcf", strFirst + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xe9\r\nEND:VCARD\r\n",
         "x.vcf:5:1: expected UTF-8 text in fn, got the byte 0xE9 (give the property a CHARSET, or the file's "
         "encoding with --encoding)"},
        // A CHARSET that does not fit the bytes leaves them as written, and
        // they are no UTF-8 either.
        {"bytes the CHARSET cannot convert", "x.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:\x82\r\nEND:VCARD\r\n",
         "x.vcf:1:1: expected UTF-8 text in fn, got the byte 0x82 (give the property a CHARSET, or the file's "
         "encoding with --encoding)"},
        {"a card inside a card", "x.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nBEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n",
         "x.vcf:4:1: cannot read this vCard 2.1: a card inside a card (only AGENT may hold one, on the line after it)"},
        // The parser would take the END line for the value.
        // A day that is not on the calendar is refused where it is written,
        // at the DTSTART value, naming the event it belongs to.
        {"event on a day that does not exist", "x.ics",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Cal//EN\r\nBEGIN:VEVENT\r\nUID:e1\r\n"
         "DTSTART:20261399T100000Z\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         "x.ics:6:9: expected a day that is on the calendar in DTSTART, got '20261399T100000Z' (in the VEVENT that "
         "starts on line 4)"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectRefusal(WalkScratchFile(test.pszFile, test.strData, {"--strict"}), test.pszError);
    }
}

// One card that cannot be read costs the run that card only: it is left
// out with one warning naming where it starts and why. A file of which no
// card can be read is refused with that message alone.
TEST(ReaderEdges, AnUnreadableCardIsSkippedWithAWarning)
{
    const std::string strGood = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nUID:a\r\nEND:VCARD\r\n";
    const std::string strBad = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xe9\r\nEND:VCARD\r\n";
    const std::string strWhy =
        "expected UTF-8 text in fn, got the byte 0xE9 (give the property a CHARSET, or the file's encoding with --encoding)";

    const CRunResult skipped = WalkScratchFile("x.vcf", strBad + strGood + strBad);
    EXPECT_EQ(skipped.strOut, "a\n");
    EXPECT_EQ(skipped.strErr, "ktran: warning: x.vcf:1:1: " + strWhy + " (skipped)\nktran: warning: x.vcf:10:1: " +
                                  strWhy + " (skipped)\nktran: x.vcf: 2 records skipped\n");
    EXPECT_EQ(skipped.nStatus, 0);

    ExpectRefusal(WalkScratchFile("x.vcf", strBad + strBad), "x.vcf:1:1: " + strWhy);
}

TEST(ReaderEdges, CardsReadAsExportsWriteThem)
{
    struct CCase {
        const char* pszName;
        std::string strCard;
        const char* pszId;       // the digest of the card's content
        const char* pszValues;   // fn, n, email, tel and org as the dump writes them
    };
    const CCase cases[] = {
        // Unfolding drops the line break and one blank, with or without CR.
        {"3.0 folded with bare line feeds",
         "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n  Lee\nN:Lee;Ann\nEMAIL:ann@\n example.org\nEND:VCARD\n",
         "a20b1ab78325",
         "{\"fn\":\"Ann Lee\",\"n\":\"Lee;Ann\",\"email\":\"ann@example.org\",\"tel\":\"\",\"org\":\"\""},
        {"a name of one part stands for the full name", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith\r\nEND:VCARD\r\n",
         "302cd7f79b3a",
         "{\"fn\":\"Smith\",\"n\":\"Smith\",\"email\":\"\",\"tel\":\"\",\"org\":\"\""},
        {"an unknown CHARSET keeps ASCII text", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-UNKNOWN:Ann\r\nEND:VCARD\r\n",
         "db7bf19853be",
         "{\"fn\":\"Ann\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\""},
        {"an empty quoted-printable value before END",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:\r\nEND:VCARD\r\n",
         "3bf7fd980cbd",
         "{\"fn\":\"\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\""},
        {"a known CHARSET is converted",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Caf\xe9\r\nEND:VCARD\r\n",
         "8407633b5651",
         "{\"fn\":\"Caf\xc3\xa9\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\""},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = DumpScratchFile("x.vcf", test.strCard);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.strOut, std::string("{\"id\":\"") + test.pszId + "\",\"status\":1,\"values\":" + test.pszValues +
                                     kNoDates + kNoOthers);
        EXPECT_EQ(result.nStatus, 0);
    }
}

// Phones separate their cards by empty lines; the extension is matched in
// any case; standard input is read whole when the format is named.
TEST(ReaderEdges, WhereTheCardsComeFrom)
{
    const std::string strCards = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:A\r\nEND:VCARD\r\n\r\n\r\n"
                                 "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:B\r\nEND:VCARD\r\n\r\n";
    const std::string strEvents = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Cal//EN\r\nBEGIN:VEVENT\r\n"
                                  "UID:e1\r\nDTSTART:20261222T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    CScratchDir dir;
    dir.Write("cards.vcf", strCards);
    dir.Write("CARDS.VCF", strCards);
    dir.Write("events.ics", strEvents);
    // The last line of a file need not end in a line break.
    dir.Write("unended.vcf", strCards.substr(0, strCards.size() - 4));
    dir.Write("unended.ics", strEvents.substr(0, strEvents.size() - 2));
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        const char* pszStdin;   // a file of the scratch folder, or null
        const char* pszOut;
    };
    const CCase cases[] = {
        // Cards A and B, known by the digests of their content.
        {"empty lines between cards", {"walk", "cards.vcf"}, nullptr, "e027a43fee9a\n0227a4487ce5\n"},
        {"upper-case extension", {"walk", "CARDS.VCF"}, nullptr, "e027a43fee9a\n0227a4487ce5\n"},
        {"vCards on standard input", {"walk", "--input-format", "vcard", "-"}, "cards.vcf", "e027a43fee9a\n0227a4487ce5\n"},
        {"events on standard input", {"walk", "--input-format", "ical", "-"}, "events.ics", "e1\n"},
        {"no line break after the last card", {"walk", "unended.vcf"}, nullptr, "e027a43fee9a\n0227a4487ce5\n"},
        {"no line break after the calendar", {"walk", "unended.ics"}, nullptr, "e1\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result = test.pszStdin != nullptr
                                      ? RunKtranWithStdin(test.args, dir.Path() + "/" + test.pszStdin, dir.Path())
                                      : RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.strOut, test.pszOut);
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
