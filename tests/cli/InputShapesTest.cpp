// Files in the shapes programs write them: byte order marks, UTF-16 with
// and without one, legacy 8-bit encodings, mail exports that end every row
// with a delimiter, a spreadsheet's "sep=" line, address books and
// calendars on stdin or under names that do not tell their format,
// directories of cards, and the count of records that could not be read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "KtranExpect.h"

namespace {

// Runs ktran on fixtures and on files built in the tests, and compares stdout, stderr and the exit
// status with text spelled out here. Fixtures are named by a path below the fixtures directory,
// and that relative path comes back in the expected messages; built data goes into a scratch
// directory, which is passed to the run so that short names such as x.csv resolve there. Most
// tests walk a table of cases, with SCOPED_TRACE naming the one that fails. The expected status is
// 0 for a finished run even when records were skipped, 1 for a mistake on the command line and 2
// for input that is refused.
std::string Input(const std::string& strFile) { return "input/" + strFile; }

// The end of a card's JSON line, from bday to the closing braces and the newline, for cards that
// set none of these fields. Expected texts break off after the org value and append this, so a
// change to the fields or their order in a card's dump has to be made here too, and in the last
// test, which spells the line out.
const char* const g_pszCardEnd = ",\"bday\":null,\"rev\":null,\"more_email\":\"\",\"more_tel\":\"\",\"title\":\"\",\"adr\":\"\",\"url\":\"\",\"categories\":\"\",\"note\":\"\"}}\n";

// The same text in UTF-16, as address books and spreadsheets save it.
std::string Utf16(const std::string& strUtf8, bool bLittleEndian, bool bMark)
{
    // The text is decoded to code points first and written as 16-bit units afterwards. The input
    // has to be whole, well-formed UTF-8: nothing checks the lead bytes or whether the
    // continuation bytes are there.
    std::vector<unsigned long> codes;
    for (size_t i = 0; i < strUtf8.size();) {
        const unsigned char by = static_cast<unsigned char>(strUtf8[i]);
        // The lead byte gives the length of the sequence: 0x41 is one byte, 0xC3 starts two, 0xE2
        // three and 0xF0 four.
        const size_t nLength = by < 0x80 ? 1 : by < 0xE0 ? 2 : by < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte, leaving 5, 4 or 3 bits for two,
        // three or four bytes. For C3 A9, 0xC3 & 0x1F is 3, and the loop below makes it (3 << 6) |
        // 0x29 = 0xE9.
        unsigned long nCode = nLength == 1 ? by : by & (0x7F >> nLength);
        for (size_t j = 1; j < nLength; ++j)
            nCode = (nCode << 6) | (static_cast<unsigned char>(strUtf8[i + j]) & 0x3F);
        codes.push_back(nCode);
        i += nLength;
    }
    std::string strOut;
    // The one place that knows the byte order. The mark goes through it as well, so 0xFEFF comes
    // out as FF FE in little-endian and FE FF in big-endian.
    const auto unit = [&](unsigned long nUnit) {
        const char chHigh = static_cast<char>(nUnit >> 8), chLow = static_cast<char>(nUnit & 0xFF);
        strOut += bLittleEndian ? chLow : chHigh;
        strOut += bLittleEndian ? chHigh : chLow;
    };
    if (bMark)
        unit(0xFEFF);
    for (unsigned long nCode : codes) {
        if (nCode < 0x10000) {
            unit(nCode);
        } else {
            // A code point above 0xFFFF takes two units, each carrying 10 bits of what is left
            // after subtracting 0x10000. For U+1F3BB that is 0xF3BB: the high part 0x3C gives D83C
            // and the low part 0x3BB gives DFBB.
            unit(0xD800 + ((nCode - 0x10000) >> 10));
            unit(0xDC00 + ((nCode - 0x10000) & 0x3FF));
        }
    }
    return strOut;
}

// Goes from files whose encoding can be told from their bytes, to one that needs --encoding, to
// the case where --encoding and a CHARSET both apply, and last to an encoding name that is not
// known.
TEST(InputShapes, EncodedAddressBooksReadAsUtf8)
{
    const std::vector<CRunCase> cases = {
        {"UTF-8 with a byte order mark",
         {"dump", "--format", "json", Input("phone-utf8-bom.vcf")},
         std::string("{\"id\":\"p-0001\",\"status\":1,\"values\":{\"fn\":\"Ana Souza\",\"n\":\"Souza;Ana\","
                     "\"email\":\"ana.souza@example.org\",\"tel\":\"+55 11 5555-0101\",\"org\":\"\"") +
             g_pszCardEnd +
             "{\"id\":\"p-0002\",\"status\":1,\"values\":{\"fn\":\"Jos\xC3\xA9 M\xC3\xBCller\",\"n\":\"M\xC3\xBCller;"
             "Jos\xC3\xA9\",\"email\":\"\",\"tel\":\"+49 30 5555-0102\",\"org\":\"\"" +
             g_pszCardEnd,
         ""},
        // No byte order mark: the zero bytes of the ASCII text tell.
        {"UTF-16LE without a byte order mark",
         {"dump", "--format", "json", Input("address-book-utf16.vcf")},
         std::string("{\"id\":\"0E5A2C4B-7F1D-4B8E-9C3A-2D6F8E1B0A57\",\"status\":1,\"values\":{\"fn\":\"Chidi "
                     "Okafor\",\"n\":\"Okafor;Chidi\",\"email\":\"chidi@lagos-freight.example\",\"tel\":\"+234 1 555 "
                     "0103\",\"org\":\"Lagos Freight Ltd.\"") +
             g_pszCardEnd +
             "{\"id\":\"7B91D0E3-55A4-4C2F-8E6B-1A3D9F0C4E28\",\"status\":1,\"values\":{\"fn\":\"Zo\xC3\xAB "
             "\xC5\x81ukasiewicz\",\"n\":\"\xC5\x81ukasiewicz;Zo\xC3\xAB\",\"email\":\"zoe@example.net\",\"tel\":\"\","
             "\"org\":\"Orkiestra \xF0\x9F\x8E\xBB\"" +
             g_pszCardEnd,
         ""},
    };
    ExpectEachRunAsWritten(cases);

    // A 2.1 card without CHARSET in the phone's 8-bit encoding: refused as
    // it stands, read with --encoding. The two names read these bytes alike.
    ExpectRefusal(RunKtran({"walk", Input("legacy-cp1252.vcf")}),
                  "input/legacy-cp1252.vcf:1:1: expected UTF-8 text in fn, got the byte 0xF1 (give the property a "
                  "CHARSET, or the file's encoding with --encoding)");
    // The literals are split after \xB1 and before the letters a to f because a hex escape takes
    // in all hex digits that follow: "\xB1a" would be read as one escape too large for a char.
    const std::string strLegacy =
        std::string("{\"id\":\"7ce955b3663e\",\"status\":1,\"values\":{\"fn\":\"Bego\xC3\xB1" "a Pe\xC3\xB1" "a\",\"n\":\"Pe\xC3\xB1"
                    "a;Bego\xC3\xB1" "a\",\"email\":\"\",\"tel\":\"+34 91 555 0105\",\"org\":\"\"") +
        g_pszCardEnd +
        "{\"id\":\"bd9756e7122b\",\"status\":1,\"values\":{\"fn\":\"H\xC3\xA9l\xC3\xA8ne Dubois\",\"n\":\"Dubois;H\xC3\xA9l\xC3\xA8"
        "ne\",\"email\":\"helene.dubois@example.fr\",\"tel\":\"+33 1 55 55 01 06\",\"org\":\"\"" +
        g_pszCardEnd;
    // windows-1252 and ISO-8859-1 differ only from 0x80 to 0x9F, and the accented letters here lie
    // above that range, so one expected text, ids included, serves for all three names.
    for (const char* pszEncoding : {"windows-1252", "ISO-8859-1", "latin1"}) {
        SCOPED_TRACE(pszEncoding);
        const CRunResult result =
            RunKtran({"dump", "--format", "json", "--encoding", pszEncoding, Input("legacy-cp1252.vcf")});
        EXPECT_EQ(result.strOut, strLegacy);
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }

    // The file converted as a whole is UTF-8 already: a CHARSET that names
    // the same 8-bit set must not convert the value a second time.
    CScratchDir dir;
    // 0xF1 becomes C3 B1 when the whole file is converted. Were CHARSET applied after that, each
    // of the two bytes would be converted again and the name would hold C3 83 C2 B1.
    dir.Write("charset.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=ISO-8859-1:Bego\xF1" "a\r\nEND:VCARD\r\n");
    const CRunResult charset =
        RunKtran({"dump", "--format", "json", "--encoding", "windows-1252", "charset.vcf"}, dir.Path());
    // Just the fn value is looked for, since the card has no UID and its generated id is not what
    // this case is about. The dump is printed when the search fails.
    EXPECT_NE(charset.strOut.find("\"fn\":\"Bego\xC3\xB1" "a\""), std::string::npos) << charset.strOut;
    EXPECT_EQ(charset.nStatus, 0);

    // An encoding iconv does not know is a mistake of the command line.
    const CRunResult unknown = RunKtran({"walk", "--encoding", "klingon-8", Input("legacy-cp1252.vcf")});
    // Compares the first line of stderr and leaves open what follows it. Nothing may reach stdout,
    // because the mistake has to be found before records are written.
    EXPECT_EQ(unknown.strErr.substr(0, unknown.strErr.find('\n')),
              "ktran: --encoding: unknown encoding 'klingon-8' (iconv --list names the known ones)");
    EXPECT_EQ(unknown.strOut, "");
    EXPECT_EQ(unknown.nStatus, 1);
}

// Every format in UTF-16, little- and big-endian, with and without a byte
// order mark, reads as its UTF-8 text; a fault is named on the file's line.
TEST(InputShapes, EveryFormatReadsInEveryUtf16Form)
{
    // One text per format, written in UTF-8 and converted by the loop below, so that a single
    // expected output holds for all the forms.
    struct CCase {
        const char* pszName;
        const char* pszFile;
        std::string strText;
        std::string strOut;   // of dump --format json
    };
    // Each text has a two-byte letter and a character beyond 0xFFFF, so surrogate pairs are
    // covered in every format. The CSV also has a line break inside a quoted cell, which must come
    // out as \r\n in the value and not end the row.
    const CCase cases[] = {
        {"CSV", "x.csv", "_id,name,n\r\nr1,Zo\xC3\xAB \xF0\x9F\x8E\xBB,1\r\n\"r2\",\"Krak\xC3\xB3w\r\nNowa\",2\r\n",
         "{\"id\":\"r1\",\"status\":1,\"values\":{\"name\":\"Zo\xC3\xAB \xF0\x9F\x8E\xBB\",\"n\":1}}\n"
         "{\"id\":\"r2\",\"status\":1,\"values\":{\"name\":\"Krak\xC3\xB3w\\r\\nNowa\",\"n\":2}}\n"},
        {"vCard", "x.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xC3\xAB \xF0\x9F\x8E\xBB\r\nUID:z1\r\nEND:VCARD\r\n",
         std::string("{\"id\":\"z1\",\"status\":1,\"values\":{\"fn\":\"Zo\xC3\xAB \xF0\x9F\x8E\xBB\",\"n\":\"\","
                     "\"email\":\"\",\"tel\":\"\",\"org\":\"\"") +
             g_pszCardEnd},
        {"iCalendar", "x.ics",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Cal//EN\r\nBEGIN:VEVENT\r\nUID:e1\r\n"
         "DTSTAMP:20261201T080000Z\r\nDTSTART:20261222T090000Z\r\nSUMMARY:R\xC3\xA9union \xF0\x9F\x8E\xBB\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         "{\"id\":\"e1\",\"status\":1,\"values\":{\"summary\":\"R\xC3\xA9union \xF0\x9F\x8E\xBB\",\"start_date\":"
         "\"2026-12-22\",\"start_time\":\"09:00:00\",\"location\":\"\",\"last_modified\":null,\"dtstamp\":"
         "\"2026-12-01 08:00:00\",\"end\":\"\",\"duration\":\"\",\"rrule\":\"\",\"status\":\"\",\"description\":\"\"}}\n"},
    };
    // Written into each scratch directory, though just the CSV runs name it; cards and calendars
    // are read without a schema.
    const char* const pszSchema = R"({"application_type": 1, "exclusion": true, "fields": [
        {"id": "name", "type": "string", "code": 100}, {"id": "n", "type": "integer", "code": 101}]})";
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        std::vector<std::string> args = {"dump", "--format", "json", test.pszFile};
        // The option goes in right after the subcommand, giving dump --schema S.json --format json
        // x.csv.
        if (std::string(test.pszFile) == "x.csv")
            args.insert(args.begin() + 1, {"--schema", "S.json"});
        for (int nForm = 0; nForm < 5; ++nForm) {
            // Form 0 is plain UTF-8 and ignores both flags. Forms 1 and 2 are little- and
            // big-endian without a mark, 3 and 4 the same with one.
            const bool bLittle = nForm % 2 == 1, bMark = nForm >= 3;
            SCOPED_TRACE(nForm == 0 ? std::string("UTF-8")
                                    : std::string(bLittle ? "UTF-16LE" : "UTF-16BE") + (bMark ? " with" : " without") +
                                          " a byte order mark");
            CScratchDir dir;
            dir.Write("S.json", pszSchema);
            dir.Write(test.pszFile, nForm == 0 ? test.strText : Utf16(test.strText, bLittle, bMark));
            const CRunResult result = RunKtran(args, dir.Path());
            EXPECT_EQ(result.strOut, test.strOut);
            EXPECT_EQ(result.strErr, "");
            EXPECT_EQ(result.nStatus, 0);
        }
    }

    // Faults are tried in both byte orders. For the CSV the mark goes with little-endian alone, so
    // the big-endian run also shows that positions are right when the encoding had to be told from
    // the zero bytes.
    for (bool bLittle : {true, false}) {
        SCOPED_TRACE(bLittle ? "UTF-16LE" : "UTF-16BE");
        CScratchDir dir;
        dir.Write("S.json", pszSchema);
        dir.Write("x.csv", Utf16("_id,name,n\r\nr1,\"a\r\nb\",1\r\nr2,\xC3\xA9,x\r\n", bLittle, bLittle));
        ExpectRefusal(RunKtran({"walk", "--schema", "S.json", "x.csv"}, dir.Path()),
                      "x.csv:4:3: expected an integer from -2147483648 to 2147483647 for field 'n', got 'x'");
        dir.Write("y.vcf", Utf16("BEGIN:VCARD\r\nFN:a\r\n", bLittle, true) + "\xD8");
        ExpectRefusal(RunKtran({"walk", "y.vcf"}, dir.Path()),
                      "y.vcf:3:1: expected UTF-16 text, got a lone byte at the end of the file");
    }
}

// An address-book export that ends every data row with a delimiter: 37
// columns in the header, 38 cells in each row, the last one empty.
TEST(InputShapes, RowsEndingWithADelimiterAreReadWithOneWarning)
{
    // One warning per file with the number of rows, not one per row. The old export comes first
    // because it is given as A.
    const std::string strWarnings =
        "ktran: warning: input/mail-old.csv: 3 rows end with a delimiter after the last column (the empty cell it "
        "opens is dropped; --strict refuses such rows)\n"
        "ktran: warning: input/mail-new.csv: 2 rows end with a delimiter after the last column (the empty cell it "
        "opens is dropped; --strict refuses such rows)\n";
    // The counts add up on both sides: A's 3 records are one same, one changed and one gone, and
    // B's 2 are one same and one changed. The dropped 38th cell must not show up as a difference.
    ExpectEachRunAsWritten({
        {"diff of two exports",
         {"diff", "--schema", Input("mail.json"), Input("mail-old.csv"), Input("mail-new.csv")},
         "changed 1 = 1\n    Mobile: \"+55 11 5555-0101\" -> \"+55 11 5555-0199\"\nsame 2 = 2\ngone 3\n",
         strWarnings + "ktran: A: 3 records, B: 2 records; same: 1, changed: 1, new: 0, gone: 1, claimed twice: 0\n"},
    });
    // With --strict the first data row is refused already. The 38 in the position is the number of
    // the surplus cell.
    ExpectRefusal(RunKtran({"walk", "--strict", "--schema", Input("mail.json"), Input("mail-old.csv")}),
                  "input/mail-old.csv:2:38: expected 37 cells as in the header, got 38 (the row ends with a "
                  "delimiter; without --strict the empty cell after it is dropped)");

    // The draft of a schema takes the 37 columns, and no empty 38th.
    const CRunResult draft = RunKtran({"schema", "init", Input("mail-old.csv")});
    EXPECT_EQ(draft.nStatus, 0) << draft.strErr;
    // Counts the fields by their "id" keys in the drafted JSON. Stepping nAt on by one after a hit
    // keeps find from returning the same place again.
    size_t nFields = 0;
    for (size_t nAt = 0; (nAt = draft.strOut.find("\"id\": ", nAt)) != std::string::npos; ++nAt)
        ++nFields;
    EXPECT_EQ(nFields, 37u);
    EXPECT_NE(draft.strOut.find("\"id\": \"Notes\""), std::string::npos);
    EXPECT_EQ(draft.strOut.find("\"id\": \"\""), std::string::npos);

    // Other ragged rows are refused as before: a last cell with text, a
    // quoted empty one, two delimiters, a short row.
    struct CRagged {
        const char* pszData;
        const char* pszError;
    };
    // The position names the first cell that is too many or missing, so the row with two surplus
    // cells is still reported at cell 3 and the short row at cell 2. In the last case r1 ends with
    // a tolerated delimiter, which must not excuse the short row after it.
    const CRagged ragged[] = {
        {"_id,name\nr1,a,x\n", "x.csv:2:3: expected 2 cells as in the header, got 3"},
        {"_id,name\nr1,a,\"\"\n", "x.csv:2:3: expected 2 cells as in the header, got 3"},
        {"_id,name\nr1,a,,\n", "x.csv:2:3: expected 2 cells as in the header, got 4"},
        {"_id,name\nr1,a,\nr2\n", "x.csv:3:2: expected 2 cells as in the header, got 1"},
    };
    for (const CRagged& test : ragged) {
        SCOPED_TRACE(test.pszData);
        CScratchDir dir;
        dir.Write("S.json", R"({"application_type": 1, "exclusion": true, "fields": [
            {"id": "name", "type": "string", "code": 100}]})");
        dir.Write("x.csv", test.pszData);
        ExpectRefusal(RunKtran({"walk", "--schema", "S.json", "x.csv"}, dir.Path()), test.pszError);
    }
}

// A spreadsheet's first line "sep=;" names the delimiter; it is no header.
TEST(InputShapes, ASepLineSetsTheDelimiter)
{
    // Two of the column names and the amounts contain commas, so splitting at the default
    // delimiter would show at once in both the dump and the drafted schema. The sep line itself
    // must appear neither as a column nor as a record.
    ExpectEachRunAsWritten({
        {"dump",
         {"dump", "--format", "json", "--schema", Input("bookings.json"), Input("bookings-sep.csv")},
         "{\"id\":\"1\",\"status\":1,\"values\":{\"Name\":\"Ana Souza\",\"Amount (EUR, net)\":\"12,50\",\"Booked, "
         "local\":\"22.12.2026 13:05\"}}\n"
         "{\"id\":\"2\",\"status\":1,\"values\":{\"Name\":\"Pat O'Brien\",\"Amount (EUR, net)\":\"7,00\",\"Booked, "
         "local\":\"23.12.2026 09:30\"}}\n",
         ""},
        {"schema init",
         {"schema", "init", Input("bookings-sep.csv")},
         "{\n  \"application_type\": 1,\n  \"exclusion\": true,\n  \"fields\": [\n"
         "    {\n      \"id\": \"Name\",\n      \"type\": \"string\",\n      \"code\": 100\n    },\n"
         "    {\n      \"id\": \"Amount (EUR, net)\",\n      \"type\": \"string\",\n      \"code\": 101,\n"
         "      \"flags\": [\n        \"no_compare\"\n      ]\n    },\n"
         "    {\n      \"id\": \"Booked, local\",\n      \"type\": \"string\",\n      \"code\": 102,\n"
         "      \"flags\": [\n        \"no_compare\"\n      ]\n    }\n"
         "  ]\n}\n",
         "ktran: note: compared: 'Name' (a name); the other 2 columns are no_compare\n"},
    });
    // Lines are the file's: the header is line 2.
    CScratchDir dir;
    // The schema is copied because this run works in the scratch directory, where the fixture's
    // relative path does not lead to it.
    dir.Write("S.json", ReadFile(FixturesDir() + "/" + Input("bookings.json")));
    dir.Write("x.csv", "sep=;\r\nName;Amount (EUR, net);Booked, local;Name\r\n");
    ExpectRefusal(RunKtran({"walk", "--schema", "S.json", "x.csv"}, dir.Path()),
                  "x.csv:2:4: duplicate column 'Name' (also column 1)");
}

// A name that does not tell the format, or stdin: the first line does.
TEST(InputShapes, TheFirstLineTellsAnAddressBookOrCalendar)
{
    // A case with pszStdin set gets that fixture on stdin and names it "-" in args; one with null
    // reads the file named in args.
    struct CCase {
        const char* pszName;
        std::vector<std::string> args;
        const char* pszStdin;   // a fixture, or null
        std::string strOut;
    };
    // Shared by the run that opens the file and the one that reads it from stdin, so both ways of
    // telling the format must lead to the same record.
    const std::string strInvitation =
        "{\"id\":\"inv-2026-12-22-standup@example.com\",\"status\":1,\"values\":{\"summary\":\"Stand-up\","
        "\"start_date\":\"2026-12-22\",\"start_time\":\"09:00:00\",\"location\":\"Room 4\",\"last_modified\":null,"
        "\"dtstamp\":\"2026-12-15 08:00:00\",\"end\":\"2026-12-22 09:15:00\",\"duration\":\"\",\"rrule\":\"\","
        "\"status\":\"\",\"description\":\"\"}}\n";
    const CCase cases[] = {
        {"a calendar saved as .txt, after a blank line, in lower case",
         {"dump", "--format", "json", Input("invitation.txt")}, nullptr, strInvitation},
        {"a calendar on stdin", {"dump", "--format", "json", "-"}, "invitation.txt", strInvitation},
        {"cards with a byte order mark on stdin", {"walk", "-"}, "phone-utf8-bom.vcf", "p-0001\np-0002\n"},
        {"UTF-16 cards on stdin", {"walk", "-"}, "address-book-utf16.vcf",
         "0E5A2C4B-7F1D-4B8E-9C3A-2D6F8E1B0A57\n7B91D0E3-55A4-4C2F-8E6B-1A3D9F0C4E28\n"},
        {"stdin as B", {"pair", Input("phone-utf8-bom.vcf"), "-"}, "phone-utf8-bom.vcf", "p-0001\tp-0001\np-0002\tp-0002\n"},
        {"CSV on stdin", {"walk", "--schema", Input("bookings.json"), "--delimiter", ";", "-"}, "bookings-sep.csv",
         "1\n2\n"},
        {"--input-format still decides", {"walk", "--input-format", "vcard", "-"}, "phone-utf8-bom.vcf",
         "p-0001\np-0002\n"},
    };
    // Runs with stdin are given the fixtures directory to work in, so the Input() paths in their
    // args resolve, while the stdin file itself is passed by its full path.
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        const CRunResult result =
            test.pszStdin != nullptr
                ? RunKtranWithStdin(test.args, FixturesDir() + "/" + Input(test.pszStdin), FixturesDir())
                : RunKtran(test.args);
        EXPECT_EQ(result.strOut, test.strOut);
        // pair ends with a summary that begins "ktran: A: ", which is cut off here. For the other
        // commands find returns npos and substr keeps all of stderr, which then has to be empty.
        EXPECT_EQ(result.strErr.substr(0, result.strErr.find("ktran: A: ")), "");
        EXPECT_EQ(result.nStatus, 0);
    }

    struct CScratch {
        const char* pszName;
        const char* pszFile;
        std::string strData;
        std::vector<std::string> args;
        const char* pszOut;
        const char* pszErr;
        int nStatus;
    };
    // Cases whose data is easier to build than to keep as fixtures. They mark the limits of
    // looking at the first line: blank lines, indentation and lower case are accepted, a longer
    // word such as BEGIN:VCARDS is not, and the extension .csv settles the matter before the
    // content is looked at.
    const CScratch scratch[] = {
        {"a card in lower case after blank lines, no extension", "book",
         "\n  \r\n\tbegin:vcard\r\nVERSION:3.0\r\nFN:A\r\nUID:a\r\nEND:VCARD\r\n", {"walk", "book"}, "a\n", "", 0},
        {"a UTF-16 calendar named .dat", "cal.dat",
         Utf16("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false, true),
         {"walk", "cal.dat"}, "e\n", "", 0},
        // The first line is not "BEGIN:VCARD" alone: CSV, which needs a schema.
        {"BEGIN:VCARDS is CSV", "x.txt", "BEGIN:VCARDS\r\n", {"walk", "x.txt"}, "",
         "ktran: --schema is required for CSV data (ktran schema init x.txt drafts one)\n", 1},
        {"a .csv is CSV whatever it holds", "x.csv", "BEGIN:VCARD\r\n", {"walk", "x.csv"}, "",
         "ktran: --schema is required for CSV data (ktran schema init x.csv drafts one)\n", 1},
    };
    for (const CScratch& test : scratch) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write(test.pszFile, test.strData);
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strOut, test.pszOut);
        // Compares the first line with its newline, so a longer message may follow. When stderr is
        // empty, find gives npos, adding 1 wraps to 0, and the compared text is empty too.
        EXPECT_EQ(result.strErr.substr(0, result.strErr.find('\n') + 1), test.pszErr);
        EXPECT_EQ(result.nStatus, test.nStatus);
    }
}

// A pipe can be read only once: what tells its format is kept for the load.
TEST(InputShapes, APipeIsReadOnceToTellItsFormat)
{
    CScratchDir dir;
    const std::string strPipe = dir.Path() + "/book";
    // The pipe has to exist before either side opens it. Without it, open would keep failing in
    // the writer until its tries run out, so the test stops here.
    ASSERT_EQ(mkfifo(strPipe.c_str(), 0600), 0);
    const std::string strCards = ReadFile(FixturesDir() + "/" + Input("address-book-utf16.vcf"));
    // Set by the writer thread and read after join(), which orders the two accesses; no lock or
    // atomic is needed as long as that order stays.
    bool bWritten = false;
    std::thread writer([&] {
        // Without a reader, the open fails at once; ktran opens it soon.
        int nFd = -1;
        // Opening a pipe for writing with O_NONBLOCK fails while nobody reads it, whereas a
        // blocking open would hang the thread, and join() with it, if ktran never opened the pipe.
        // 3000 tries of 10 ms bound the wait to about 30 seconds.
        for (int nTry = 0; nTry < 3000 && nFd < 0; ++nTry) {
            nFd = open(strPipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (nFd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (nFd < 0)
            return;
        // Back to blocking once a reader is there, so that write waits for room in the pipe and
        // does not stop short when it is full.
        fcntl(nFd, F_SETFL, fcntl(nFd, F_GETFL) & ~O_NONBLOCK);
        bWritten = write(nFd, strCards.data(), strCards.size()) == static_cast<ssize_t>(strCards.size());
        // Closing the only writing end is what gives ktran its end of file. The cards are sent
        // once, so a second opening of the pipe to load them would find no data.
        close(nFd);
    });
    const CRunResult result = RunKtran({"walk", "book"}, dir.Path());
    writer.join();
    EXPECT_TRUE(bWritten);
    EXPECT_EQ(result.strOut, "0E5A2C4B-7F1D-4B8E-9C3A-2D6F8E1B0A57\n7B91D0E3-55A4-4C2F-8E6B-1A3D9F0C4E28\n");
    EXPECT_EQ(result.strErr, "");
    EXPECT_EQ(result.nStatus, 0);
}

// A directory of .vcf files, one card per file as sync tools keep them,
// read as one address book: by name, hidden files and subfolders left out,
// a card without UID named after its file.
TEST(InputShapes, ADirectoryIsOneAddressBook)
{
    // The order is that of the file names, not of the ids. The second card of the family file gets
    // the id family/2. In the diff, the id from B stands before the one from A, and the pairs are
    // made by content because the export has ids of its own.
    ExpectEachRunAsWritten({
        {"walk", {"walk", Input("cards")}, "urn:uuid:5f0c2a1e-8d3b-4e6f-9a7c-1b2d3e4f5a6b\nbruno\nfamily\nfamily/2\n", ""},
        {"diff against an export",
         {"diff", Input("cards"), Input("cards-export.vcf")},
         "same a1 = urn:uuid:5f0c2a1e-8d3b-4e6f-9a7c-1b2d3e4f5a6b (by content)\nchanged a2 = bruno (by content)\n"
         "    tel: \"+55 21 5555-0108\" -> \"+55 21 5555-0199\"\nsame a3 = family/2 (by content)\nnew a4\ngone family\n",
         "ktran: A: 4 records, B: 4 records; same: 2, changed: 1, new: 1, gone: 1, claimed twice: 0\n"},
        {"the same with a slash",
         {"walk", Input("cards/")}, "urn:uuid:5f0c2a1e-8d3b-4e6f-9a7c-1b2d3e4f5a6b\nbruno\nfamily\nfamily/2\n", ""},
    });

    // strCard always has the UID x, so using it in two files of one directory makes a duplicate.
    // In strBad the byte 0xE9 is not UTF-8 and no CHARSET explains it.
    const std::string strCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nUID:x\r\nEND:VCARD\r\n";
    const std::string strBad = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xE9\r\nEND:VCARD\r\n";
    const std::string strWhy = "expected UTF-8 text in fn, got the byte 0xE9 (give the property a CHARSET, or the "
                               "file's encoding with --encoding)";
    struct CCase {
        const char* pszName;
        // Pairs of a path and its content. The path has exactly one directory in front, which the
        // loop below creates.
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> args;
        std::string strOut;
        std::string strErr;
        int nStatus;
    };
    const CCase cases[] = {
        {"warnings name the file in the directory",
         {{"d/a.vcf", strCard}, {"d/b.vcf", strBad + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nEND:VCARD\r\n"}},
         {"walk", "d"}, "x\nb/2\n", "ktran: warning: d/b.vcf:1:1: " + strWhy + " (skipped)\nktran: d: 1 record skipped\n", 0},
        {"so do refusals",
         {{"d/a.vcf", strCard}, {"d/b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nEND:VCARD\r\n" + strCard}},
         {"walk", "d"}, "", "ktran: d/b.vcf:5:1: duplicate record id 'x' (also on line 1 of d/a.vcf)\n", 2},
        {"calendars, events without UID named after their file",
         {{"c/standup.ics", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:S\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
          {"c/budget.ICS", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:b@x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"}},
         {"walk", "c"}, "b@x\nstandup\n", "", 0},
        {"both kinds", {{"m/a.vcf", strCard}, {"m/b.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"}}, {"walk", "m"}, "",
         "ktran: m: the directory holds both vCard (.vcf) and iCalendar (.ics) files (--input-format vcard or ical "
         "reads one kind)\n",
         2},
        {"--input-format chooses one kind",
         {{"m/a.vcf", strCard}, {"m/b.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"}},
         {"walk", "--input-format", "vcard", "m"}, "x\n", "", 0},
        {"neither kind", {{"n/notes.txt", "x\n"}, {"n/.hidden.vcf", strCard}}, {"walk", "n"}, "",
         "ktran: n: the directory holds no vCard (.vcf) or iCalendar (.ics) files\n", 2},
        {"nor as CSV", {{"d/a.vcf", strCard}}, {"walk", "--input-format", "csv", "--schema", "S.json", "d"}, "",
         "ktran: d: a directory is read as its vCard (.vcf) or iCalendar (.ics) files, not as CSV\n", 2},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        // Lies beside the directory that is read. The CSV case needs it, so that the refusal is
        // about the directory and not about a schema that cannot be found.
        dir.Write("S.json", R"({"application_type": 1, "exclusion": true, "fields": [
            {"id": "name", "type": "string", "code": 100}]})");
        for (const auto& file : test.files) {
            // The directory is the part before the first slash, "d" for d/a.vcf, and must exist
            // before the file is written. For a second file in it mkdir fails with EEXIST and
            // changes nothing, so its result is not looked at.
            mkdir((dir.Path() + "/" + file.first.substr(0, file.first.find('/'))).c_str(), 0700);
            dir.Write(file.first, file.second);
        }
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strOut, test.strOut);
        EXPECT_EQ(result.strErr, test.strErr);
        EXPECT_EQ(result.nStatus, test.nStatus);
    }
}

// Records left out as unreadable are counted where the user reads the
// result: in the summary of pair and diff, and once per file for walk and
// dump. Without any, the summaries are as they always were.
TEST(InputShapes, SkippedRecordsAreCounted)
{
    const std::string strGood = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nUID:a\r\nEND:VCARD\r\n";
    const std::string strBad = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caf\xE9\r\nEND:VCARD\r\n";
    // Just the end of a warning, without file name or line, so that one search counts the warnings
    // of both files.
    const std::string strWarning = "(give the property a CHARSET, or the file's encoding with --encoding) (skipped)\n";
    CScratchDir dir;
    // One unreadable card in a.vcf and two in b.vcf: the numbers differ so that a count taken from
    // the wrong file, or from one file where both were read, shows up.
    dir.Write("a.vcf", strGood + strBad);
    dir.Write("b.vcf", strBad + strGood + strBad);
    struct CCase {
        std::vector<std::string> args;
        const char* pszOut;
        const char* pszLastLine;
    };
    // pair and diff report 1 + 2 = 3 skipped at the end of their own summary, where the record
    // counts leave those cards out. walk and dump have no summary, so a line naming the file
    // carries the count.
    const CCase cases[] = {
        {{"pair", "a.vcf", "b.vcf"}, "a\ta\n", "ktran: A: 1 record, B: 1 record, paired: 1, unpaired: 0, claimed twice: 0, skipped: 3\n"},
        {{"diff", "a.vcf", "b.vcf"}, "same a = a (by identity)\n",
         "ktran: A: 1 record, B: 1 record; same: 1, changed: 0, new: 0, gone: 0, claimed twice: 0, skipped: 3\n"},
        {{"walk", "b.vcf"}, "a\n", "ktran: b.vcf: 2 records skipped\n"},
        {{"dump", "--format", "json", "a.vcf"},
         "{\"id\":\"a\",\"status\":1,\"values\":{\"fn\":\"A\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\","
         "\"bday\":null,\"rev\":null,\"more_email\":\"\",\"more_tel\":\"\",\"title\":\"\",\"adr\":\"\",\"url\":\"\",\"categories\":\"\",\"note\":\"\"}}\n",
         "ktran: a.vcf: 1 record skipped\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.args[0]);
        const CRunResult result = RunKtran(test.args, dir.Path());
        EXPECT_EQ(result.strOut, test.pszOut);
        // The search starts at size() - 2 to pass over the newline that ends stderr, and so finds
        // the one before the last line. If there is just one line, npos + 1 is 0 and the whole
        // text is compared.
        const size_t nLast = result.strErr.rfind('\n', result.strErr.size() - 2);
        EXPECT_EQ(result.strErr.substr(nLast + 1), test.pszLastLine);
        // One warning per card left out, before the count.
        size_t nWarnings = 0;
        for (size_t nAt = 0; (nAt = result.strErr.find(strWarning, nAt)) != std::string::npos; ++nAt)
            ++nWarnings;
        // walk reads b.vcf with two bad cards, dump reads a.vcf with one, and pair and diff read
        // both files.
        EXPECT_EQ(nWarnings, test.args[0] == "walk" ? 2u : test.args[0] == "dump" ? 1u : 3u);
        EXPECT_EQ(result.nStatus, 0);
    }
}

} // namespace
