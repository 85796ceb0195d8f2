// Address books and calendars as programs export them: vCard 2.1, 3.0 and
// 4.0 and iCalendar with time zones, read with their built-in schemas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranExpect.h"

namespace {

std::string Export(const std::string& strFile) { return "exports/" + strFile; }

// Every card property and event property the built-in schemas take, as the
// database stores them: quoted-printable, CHARSET, folding, escapes, zones.
TEST(Exports, EachFileLoadsAsItsDumpShows)
{
    for (const char* pszFile : {"phone-v21.vcf", "mail-v30.vcf", "book-v40.vcf", "team-berlin.ics", "web-utc.ics"}) {
        SCOPED_TRACE(pszFile);
        const std::string strFile = pszFile;
        const CRunResult result = RunKtran({"dump", Export(strFile)});
        EXPECT_EQ(result.strOut, ReadFile(FixturesDir() + "/" + Export(strFile.substr(0, strFile.find('.')) + ".dump")));
        EXPECT_EQ(result.strErr, "");
        EXPECT_EQ(result.nStatus, 0);
    }
}

const std::vector<CRunCase> g_aExportCases = {
    // Names and e-mail addresses decide, leniently; a card without EMAIL has
    // the empty text there and still pairs with another such card. The ids
    // of 2.1 cards without UID are the digests of their content.
    {"vCard 2.1 against 3.0",
     {"pair", Export("mail-v30.vcf"), Export("phone-v21.vcf")},
     "14568d4ad1dd\tc2\n3c31bd829a54\tc4\na421cc765c03\tc3\n",
     "ktran: A: 4 records, B: 3 records, paired: 3, unpaired: 0, claimed twice: 0\n"},
    {"vCard 4.0 against 3.0",
     {"pair", Export("mail-v30.vcf"), Export("book-v40.vcf")},
     "urn:uuid:0e7f1a52-1111-4222-8333-444455556666\t-\nurn:uuid:ana\t6c1a7b1e-0000-4000-8000-000000000001\n4b7ace46fe54\tc4\n",
     "ktran: A: 4 records, B: 3 records, paired: 2, unpaired: 1, claimed twice: 0\n"},
    // Events pair on subject and start in UTC: 09:00 in Berlin is 08:00Z,
    // 02:30 in New York is 07:30Z. A floating time is taken as written, so
    // 09:00 floating is not 09:00 in Berlin. An occurrence moved by
    // RECURRENCE-ID is an event of its own.
    {"iCalendar across zones",
     {"pair", Export("team-berlin.ics"), Export("web-utc.ics")},
     "x-stand-up\tev-4@example\nx-budget\tev-1@example\nx-holiday\tev-3@example\nx-summer\t-\nx-weekly\t-\n"
     "x-weekly/2026-12-28 15:00:00\t-\n",
     "ktran: A: 4 records, B: 6 records, paired: 3, unpaired: 3, claimed twice: 0\n"},
    // Application type 2 with start date (code 8) and time (code 9).
    {"iCalendar by start",
     {"walk", "--sort", Export("web-utc.ics")},
     "x-summer\nx-weekly\nx-stand-up\nx-budget\nx-holiday\nx-weekly/2026-12-28 15:00:00\n",
     ""},
    // The built-in schema can be replaced, here by one that compares names
    // and phone numbers: Lan has a number in one book only. Properties the
    // schema leaves out are dropped without a word.
    {"replaced schema",
     {"pair", "--schema", Export("phones.json"), Export("mail-v30.vcf"), Export("phone-v21.vcf")},
     "14568d4ad1dd\tc2\n3c31bd829a54\t-\na421cc765c03\tc3\n",
     "ktran: A: 4 records, B: 3 records, paired: 2, unpaired: 1, claimed twice: 0\n"},
    // --input-format wins over the extension.
    {"format chosen",
     {"walk", "--input-format", "vcard", Export("cards.txt")},
     "a\nb\n",
     ""},
};

TEST(Exports, PairAndWalkWithTheBuiltInSchemas)
{
    ExpectEachRunAsWritten(g_aExportCases);
}

TEST(Exports, BrokenFilesAreRefusedNamingTheCard)
{
    struct CCase {
        const char* pszName;
        const char* pszFile;
        std::string strData;
        const char* pszError;
    };
    const CCase cases[] = {
        {"not a vCard", "x.vcf", "name,email\n", "x.vcf:1:1: expected BEGIN:VCARD, got 'name,email'"},
        {"card never ended", "x.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n",
         "x.vcf:1:1: the card that starts here has no END:VCARD"},
        {"4.0 card with a line that is no property", "x.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:4.0\r\nFN:B\r\n"
         "BDAY;value=date;1990-04-01\r\nEND:VCARD\r\n",
         "x.vcf:8:1: cannot read this vCard 4.0: expected a property (NAME:value), got 'BDAY;value=date;1990-04-01'"},
        {"not a calendar", "x.ics", "BEGIN:VCARD\r\nEND:VCARD\r\n",
         "x.ics:1:1: expected an iCalendar file (BEGIN:VCALENDAR), got none"},
    };
    // A card that cannot be read beside one that can is skipped; --strict
    // refuses the file at it.
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        ExpectRefusal(WalkScratchFile(test.pszFile, test.strData, {"--strict"}), test.pszError);
    }
}

// Encoded values: quoted-printable with soft breaks, =3D, CHARSET and a
// value over several lines reads; a broken one stops the run at the '='
// that breaks it, or at the soft break that runs into the card's END. A
// base64 value ends at its empty line, or at the next property where there
// is none.
TEST(Exports, EncodedValuesReadOrAreRefusedAtOnce)
{
    struct CCase {
        const char* pszName;
        const char* pszId;     // the digest of the card's content, when it reads
        const char* pszNote;   // its NOTEs
        std::string strCard;
        const char* pszOut;
        const char* pszErr;
    };
    const std::string strHead = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    const char* const kDates = ",\"bday\":null,\"rev\":null";
    const char* const kOthers = ",\"more_email\":\"\",\"more_tel\":\"\",\"title\":\"\",\"adr\":\"\",\"url\":\"\","
                                "\"categories\":\"\",\"note\":\"";
    const CCase cases[] = {
        {"soft breaks and =3D", "f6ed83b2ee6a", "", strHead + "FN;ENCODING=QUOTED-PRINTABLE:Ann=\r\ne =3D =\r\nBee\r\nEND:VCARD\r\n",
         "{\"fn\":\"Anne = Bee\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"CHARSET=UTF-8 in a name", "e1f408630f34", "",
         strHead + "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\nEND:VCARD\r\n",
         "{\"fn\":\"Jürgen Müller\",\"n\":\"Müller;Jürgen\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"a value over several lines", "b45252241c67", "ab",
         strHead + "ORG;QUOTED-PRINTABLE:Acme=0D=0A=\r\nLtd;=\r\nSales\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n=\r\nb\r\n"
                   "FN:X\r\nEND:VCARD\r\n",
         "{\"fn\":\"X\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"Acme\\r\\nLtd;Sales\"", ""},
        {"'=' before a parameter", "", "", strHead + "N;ENCODING=QUOTED-PRINTABLE:a;ENCODING=QUOTED-PRINTABLE:b\r\nEND:VCARD\r\n",
         "", "ktran: x.vcf:3:39: cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by two "
             "upper-case hex digits or a line break\n"},
        {"soft break at the end of the file", "", "", strHead + "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARD", "",
         "ktran: x.vcf:3:33: cannot read this vCard 2.1: the quoted-printable value runs into the end of the card\n"},
        {"soft break into END", "", "", strHead + "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nEND:VCARD\r\n", "",
         "ktran: x.vcf:3:33: cannot read this vCard 2.1: the quoted-printable value runs into the end of the card\n"},
        {"lower-case hex", "", "", strHead + "FN:X\r\nFN;ENCODING=QUOTED-PRINTABLE:=c3=bc\r\nEND:VCARD\r\n", "",
         "ktran: x.vcf:4:30: cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by two "
         "upper-case hex digits or a line break\n"},
        {"the byte 0xFF is a byte like any", "51a83dcf01c6", "", strHead + "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:a\xFF=FF\r\nEND:VCARD\r\n",
         "{\"fn\":\"a\xC3\xBF\xC3\xBF\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"a property after a lone CR", "", "", strHead + "FN:X\rN;QUOTED-PRINTABLE:=QQ\r\nEND:VCARD\r\n", "",
         "ktran: x.vcf:3:25: cannot read this vCard 2.1: '=' in a quoted-printable value must be followed by two "
         "upper-case hex digits or a line break\n"},
        {"an empty value is empty, the next line a property of its own", "67b41df27267", "",
         strHead + "N;QUOTED-PRINTABLE:\r\nFN:a=ZZ\r\nEND:VCARD\r\n",
         "{\"fn\":\"a=ZZ\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"base64 ended by its empty line", "355349bd1a78", "", strHead + "FN:X\r\nPHOTO;ENCODING=BASE64:QUJD\r\n  QUJD\r\n\r\nEND:VCARD\r\n",
         "{\"fn\":\"X\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"base64 without its empty line", "e38740fecef7", "", strHead + "FN:X\r\nPHOTO;ENCODING=BASE64:QUJD\r\nEND:VCARD\r\n",
         "{\"fn\":\"X\",\"n\":\"\",\"email\":\"\",\"tel\":\"\",\"org\":\"\"", ""},
        {"3.0, broken after unfolding", "", "",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN;ENCODING=QUOTED-PRINTABLE:a=\r\n b\r\nEND:VCARD\r\n", "",
         "ktran: x.vcf:3:31: cannot read this vCard 3.0: '=' in a quoted-printable value must be followed by two "
         "upper-case hex digits or a line break\n"},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.pszName);
        CScratchDir dir;
        dir.Write("x.vcf", test.strCard);
        const CRunResult result = RunKtran({"dump", "--format", "json", "x.vcf"}, dir.Path());
        EXPECT_EQ(result.strErr, test.pszErr);
        EXPECT_EQ(result.strOut, *test.pszOut == '\0' ? std::string()
                                                       : std::string("{\"id\":\"") + test.pszId + "\",\"status\":1,\"values\":" +
                                                             test.pszOut + kDates + kOthers + test.pszNote + "\"}}\n");
        EXPECT_EQ(result.nStatus, *test.pszErr == '\0' ? 0 : 2);
    }
}

} // namespace
