// Writing a file back with its duplicates left out or merged: what is kept
// stays byte for byte, the values a merge unites reach the record that
// leads the group once each, what it cannot carry is listed, and the file
// written reads again (by the tool's readers, and a calendar by libical).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libical/ical.h>

#include "KeptLoad.h"
#include "ScratchDir.h"
#include "recordfiles/Error.h"

namespace {

// The file written to a scratch folder and loaded as the writer needs it.
CKeptLoad LoadText(const CScratchDir& dir, const char* pszName, const std::string& strBytes,
                   const std::string& strEncoding = std::string())
{
    CInputOptions options;
    options.strEncoding = strEncoding;
    // The extension of pszName matters, as the format follows from it. A test that loads twice
    // from one folder uses a second name for the second file.
    return LoadKept(dir.Write(pszName, strBytes), options);
}

std::string Shown(const std::vector<CDroppedValue>& dropped)
{
    std::string strOut;
    for (const CDroppedValue& value : dropped)
        strOut += value.strRecord + ">" + value.strInto + " " + value.strWhat + "=" + value.strValue + "\n";
    return strOut;
}

// The values of a field of every record of the file, one per record.
std::vector<std::string> FieldOf(const CKeptLoad& load, const std::string& strField)
{
    // Stays at the number of fields if no field has this id.
    size_t nField = 0;
    while (nField < load.schema.fields.size() && load.schema.fields[nField].strId != strField)
        ++nField;
    std::vector<std::string> values;
    // An unknown field, or a record with fewer values, gives "?" instead of a read past the end,
    // so the comparison fails with a readable text.
    for (const CLoadedRecord& record : load.records)
        values.push_back(nField < record.values.size() ? record.values[nField].strRaw : "?");
    return values;
}

const std::string g_strAna = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ana\r\nFN:Ana Souza\r\n"
                             "EMAIL;TYPE=INTERNET:ana@example.com\r\nTEL;TYPE=CELL:+1 555 0100\r\n"
                             "NOTE:First\r\nEND:VCARD\r\n";
// Its line ends are bare LF between cards with CRLF, so a writer that evened them out would fail
// the byte comparison.
const std::string g_strBruno = "BEGIN:VCARD\nVERSION:3.0\nUID:bruno\nFN:Bruno\nEND:VCARD\n";
// The first EMAIL differs from that of g_strAna in case and a trailing blank, and the first TEL in
// punctuation, so neither counts as new. The second TEL is folded, and the second EMAIL shares the
// group "item1" with its label.
const std::string g_strAna2 = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ana-2\r\nFN:Ana Souza\r\n"
                              "EMAIL:ANA@Example.com \r\nitem1.EMAIL;TYPE=work:ana.souza@work.example\r\n"
                              "item1.X-ABLABEL:Office\r\nTEL:+1 (555) 0100\r\nTEL;TYPE=HOME:+1 555\r\n 0199\r\n"
                              "ADR;TYPE=HOME:;;1 Main St;Springfield;;12345;USA\r\nCATEGORIES:Friends,Work\r\n"
                              "NOTE:Second\r\nX-SKYPE:ana.s\r\nREV:2026-01-02T00:00:00Z\r\nEND:VCARD\r\n";
// "work" is already among the categories of g_strAna2 in another case, so only "Family" is new
// when both are merged.
const std::string g_strAna3 = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ana-3\r\nFN:Ana Souza\r\nCATEGORIES:work,Family\r\n"
                              "END:VCARD\r\n";

TEST(RecordWriterTest, KeepFirstLeavesOutTheDuplicatesAndNothingElse)
{
    const CScratchDir dir;
    const std::string strHead = "\r\n";
    const CKeptLoad load = LoadText(dir, "book.vcf", strHead + g_strAna + g_strBruno + g_strAna2 + "\r\n" + g_strAna3);
    ASSERT_EQ(load.records.size(), 4u);
    // One fate for each record, in file order: kept, left out, or the index of the record that
    // leads its group. The two zeros put both later cards under the first, which stays unchanged
    // without eMerge. The blank lines belong to no card, so they stay even where the cards beside
    // them go.
    EXPECT_EQ(WriteBack(load, {g_nWriteKept, g_nWriteKept, 0, 0}), strHead + g_strAna + g_strBruno + "\r\n");
    EXPECT_EQ(WriteBack(load, {g_nWriteLeftOut, g_nWriteKept, g_nWriteKept, g_nWriteLeftOut}),
              strHead + g_strBruno + g_strAna2 + "\r\n");
}

TEST(RecordWriterTest, MergeAddsEachNewValueOnceAfterItsKindAndListsWhatItDrops)
{
    const CScratchDir dir;
    const CKeptLoad load = LoadText(dir, "book.vcf", g_strAna + g_strBruno + g_strAna2 + g_strAna3);
    std::vector<CDroppedValue> dropped;
    const std::string strWritten = WriteBack(load, {g_nWriteKept, g_nWriteKept, 0, 0}, EWriteMode::eMerge, &dropped);
    // New EMAIL and TEL lines go after the card's last line of that kind; ADR and CATEGORIES,
    // which it lacks, go before END. The added EMAIL loses its "item1." prefix, the folded TEL
    // keeps its fold, and Bruno's card isn't touched.
    EXPECT_EQ(strWritten,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ana\r\nFN:Ana Souza\r\n"
              "EMAIL;TYPE=INTERNET:ana@example.com\r\nEMAIL;TYPE=work:ana.souza@work.example\r\n"
              "TEL;TYPE=CELL:+1 555 0100\r\nTEL;TYPE=HOME:+1 555\r\n 0199\r\n"
              "NOTE:First\r\nADR;TYPE=HOME:;;1 Main St;Springfield;;12345;USA\r\nCATEGORIES:Friends,Work\r\n"
              "CATEGORIES:Family\r\nEND:VCARD\r\n" +
                  g_strBruno);
    // The card has a note already, so the second one is listed instead of added. The duplicates'
    // UID and REV are neither written nor listed.
    EXPECT_EQ(Shown(dropped), "ana-2>ana note=Second\nana-2>ana X-ABLABEL=X-ABLABEL:Office\n"
                              "ana-2>ana X-SKYPE=X-SKYPE:ana.s\n");

    const CKeptLoad again = LoadText(dir, "merged.vcf", strWritten);
    EXPECT_EQ(FieldOf(again, "more_email"), (std::vector<std::string>{"ana.souza@work.example", ""}));
    // Unfolding takes out the line break and the one blank after it, so "+1 555", line end, "
    // 0199" reads as "+1 5550199". The first number isn't in this field, and Bruno's card has
    // none.
    EXPECT_EQ(FieldOf(again, "more_tel"), (std::vector<std::string>{"+1 5550199", ""}));
}

// A value from a card of another version is written in the card's own
// syntax: encodings undone, escapes as the card's version has them.
TEST(RecordWriterTest, MergeWritesValuesFromAnotherVersionAnew)
{
    struct CCase {
        const char* pszName;
        std::string strCard, strMember, strExpected;
    };
    // In the first case the bare CELL and VOICE become one TYPE, the byte DF of ISO-8859-1 becomes
    // the UTF-8 bytes C3 9F, and the comma gains the backslash that 4.0 needs. In the second the
    // backslash and the quotes go, the added lines take the card's LF ends, and NOTE isn't carried
    // over. The literal is split after \x9F because the "e" would otherwise be read as another hex
    // digit.
    const CCase aCases[] = {
        {"2.1 into 4.0",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Eva\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Eva\r\nTEL;CELL;VOICE:+49 30 1234\r\n"
         "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Stra=DFe 1, Hof;Berlin\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Eva\r\nTEL;TYPE=CELL,VOICE:+49 30 1234\r\n"
         "ADR;TYPE=HOME:;;Stra\xC3\x9F" "e 1\\, Hof;Berlin\r\nEND:VCARD\r\n"},
        {"3.0 into 2.1",
         "BEGIN:VCARD\nVERSION:2.1\nN:Eva\nEND:VCARD\n",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Eva\r\nADR;TYPE=work:;;Unter den Linden 5\\, 2nd floor;Berlin\r\n"
         "EMAIL;TYPE=\"internet,pref\":eva@example.com\r\nNOTE:x\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\nVERSION:2.1\nN:Eva\nADR;TYPE=work:;;Unter den Linden 5, 2nd floor;Berlin\n"
         "EMAIL;TYPE=internet,pref:eva@example.com\nEND:VCARD\n"},
    };
    for (const CCase& test : aCases) {
        SCOPED_TRACE(test.pszName);
        const CScratchDir dir;
        const CKeptLoad load = LoadText(dir, "book.vcf", test.strCard + test.strMember);
        // The member is the second record, and its fate 0 merges it into the card before it.
        EXPECT_EQ(WriteBack(load, {g_nWriteKept, 0}, EWriteMode::eMerge), test.strExpected);
    }
}

// UTF-16LE of text whose every character is one byte below 0x100 (Latin-1).
std::string Utf16Le(const std::string& strLatin1)
{
    std::string strOut = "\xFF\xFE";
    // Latin-1 codes equal the first 256 code points, so a zero high byte is enough: E9 becomes E9
    // 00. The '\0' is appended as a character and doesn't end the string.
    for (const char ch : strLatin1)
        strOut += std::string(1, ch) + '\0';
    return strOut;
}

TEST(RecordWriterTest, MergeKeepsTheFilesEncoding)
{
    const CScratchDir dir;
    const std::string strCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xE9\r\nEND:VCARD\r\n";
    const std::string strDuplicate = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xE9\r\nEMAIL:jose@example.com\r\nEND:VCARD\r\n";
    const CKeptLoad load = LoadText(dir, "book.vcf", Utf16Le(strCard + strDuplicate));
    ASSERT_EQ(load.text.files[0].strEncoding, "UTF-16LE");
    // The text is held as UTF-8, without the byte order mark. The 36 bytes are 13 for each of the
    // first two lines and 10 for the name line, where é takes two.
    EXPECT_EQ(load.text.files[0].strText.substr(0, 36), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xC3\xA9\r\n");
    // The card gains just the EMAIL line before END, which makes it equal to strDuplicate.
    // Wrapping that in Utf16Le() also checks that the mark is written once.
    EXPECT_EQ(WriteBack(load, {g_nWriteKept, 0}, EWriteMode::eMerge), Utf16Le(strDuplicate));
}

const std::string g_strCalendarHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Team//EN\r\n";

TEST(RecordWriterTest, MergedEventsGainAttendeesAndCategoriesAndPassLibical)
{
    const std::string strEvent =
        "BEGIN:VEVENT\r\nUID:r1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000Z\r\nSUMMARY:Review\r\n"
        "ATTENDEE;CN=Ana:mailto:ana@example.com\r\nCATEGORIES:Work\r\nEND:VEVENT\r\n";
    // Ana's address differs in case and in the CN, yet is the same attendee; Bruno's is folded in
    // the middle of the address. The alarm has an ATTENDEE of its own, which must not become one
    // of the event's.
    const std::string strDuplicate =
        "BEGIN:VEVENT\r\nUID:r1-copy\r\nDTSTAMP:20260102T000000Z\r\nDTSTART:20260105T090000Z\r\nSUMMARY:Review\r\n"
        "ATTENDEE;CN=\"Souza, Ana\":MAILTO:Ana@Example.com\r\nATTENDEE;CN=Bruno;ROLE=OPT-PARTICIPANT:mailto:bruno@exa\r\n"
        " mple.com\r\nCATEGORIES:work,Budget\r\nLOCATION:Room 4\r\nBEGIN:VALARM\r\nACTION:EMAIL\r\n"
        "ATTENDEE:mailto:alarm@example.com\r\nTRIGGER:-PT15M\r\nSUMMARY:x\r\nDESCRIPTION:y\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    const CScratchDir dir;
    const CKeptLoad load =
        LoadText(dir, "team.ics", g_strCalendarHead + strEvent + strDuplicate + "END:VCALENDAR\r\n");
    std::vector<CDroppedValue> dropped;
    const std::string strWritten = WriteBack(load, {g_nWriteKept, 0}, EWriteMode::eMerge, &dropped);
    EXPECT_EQ(strWritten,
              g_strCalendarHead +
                  "BEGIN:VEVENT\r\nUID:r1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260105T090000Z\r\nSUMMARY:Review\r\n"
                  "ATTENDEE;CN=Ana:mailto:ana@example.com\r\n"
                  "ATTENDEE;CN=Bruno;ROLE=OPT-PARTICIPANT:mailto:bruno@exa\r\n mple.com\r\n"
                  "CATEGORIES:Work\r\nCATEGORIES:Budget\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // LOCATION is listed although the leading event has none: the merge doesn't fill it in. The
    // alarm's properties come sorted by name and not in file order, each under its path, such as
    // VALARM/TRIGGER.
    EXPECT_EQ(Shown(dropped), "r1-copy>r1 location=Room 4\n"
                              "r1-copy>r1 VALARM/ACTION=VALARM/ACTION:EMAIL\n"
                              "r1-copy>r1 VALARM/ATTENDEE=VALARM/ATTENDEE:mailto:alarm@example.com\n"
                              "r1-copy>r1 VALARM/DESCRIPTION=VALARM/DESCRIPTION:y\n"
                              "r1-copy>r1 VALARM/SUMMARY=VALARM/SUMMARY:x\n"
                              "r1-copy>r1 VALARM/TRIGGER=VALARM/TRIGGER:-PT15M\n");

    icalcomponent* pCalendar = icalparser_parse_string(strWritten.c_str());
    ASSERT_NE(pCalendar, nullptr);
    // libical can return a component even for text with faulty lines and records the faults inside
    // it, so a pointer that isn't null doesn't prove enough.
    EXPECT_EQ(icalcomponent_count_errors(pCalendar), 0);
    icalcomponent* pEvent = icalcomponent_get_first_component(pCalendar, ICAL_VEVENT_COMPONENT);
    ASSERT_NE(pEvent, nullptr);
    // Counts the event's own properties and not those of components inside it: Ana and Bruno.
    EXPECT_EQ(icalcomponent_count_properties(pEvent, ICAL_ATTENDEE_PROPERTY), 2);
    EXPECT_EQ(icalcomponent_count_properties(pEvent, ICAL_CATEGORIES_PROPERTY), 2);
    // Goes on from the search begun by the get_first call above, so null here means that the
    // calendar holds a single event.
    EXPECT_EQ(icalcomponent_get_next_component(pCalendar, ICAL_VEVENT_COMPONENT), nullptr);
    // Frees the event too, which is part of the calendar's tree; pEvent must not be used after
    // this.
    icalcomponent_free(pCalendar);
    EXPECT_EQ(LoadText(dir, "merged.ics", strWritten).records.size(), 1u);
}

TEST(RecordWriterTest, MergedCsvRowsFillTheirEmptyCellsOnly)
{
    const CScratchDir dir;
    // Row 2 offers an email and a note, row 3 another email and a phone. The note holds the
    // delimiter and the phone a line break, so both must still be quoted once they are moved.
    const CKeptLoad load = LoadText(dir, "people.csv",
                                    "_id;name;email;phone;note\r\n"
                                    "1;Ana Souza;;;\r\n"
                                    "2;ana souza;ana@example.com;;\"likes tea; not coffee\"\r\n"
                                    "3;Ana Souza;ana.s@example.com;\"+1 555\r\n0100\";\r\n"
                                    "4;Bruno;;;\r\n");
    std::vector<CDroppedValue> dropped;
    // Rows 2 and 3 both go into row 1, in file order: row 2 fills the email first, so row 3 finds
    // that cell taken and adds only its phone.
    EXPECT_EQ(WriteBack(load, {g_nWriteKept, 0, 0, g_nWriteKept}, EWriteMode::eMerge, &dropped),
              "_id;name;email;phone;note\r\n"
              "1;Ana Souza;ana@example.com;\"+1 555\r\n0100\";\"likes tea; not coffee\"\r\n"
              "4;Bruno;;;\r\n");
    // "ana souza" is "Ana Souza" under the lenient rule: nothing is lost.
    EXPECT_EQ(Shown(dropped), "3>1 email=ana.s@example.com\n");
}

TEST(RecordWriterTest, FatesThatDoNotFitTheRecordsAreRefused)
{
    const CScratchDir dir;
    const CKeptLoad load = LoadText(dir, "book.vcf", g_strAna + g_strBruno + g_strAna2);
    // In turn: two fates for three records; a leader that is itself left out; two records that
    // each name the other as leader, so neither is kept; and a leader index of 7, past the last
    // record.
    for (const std::vector<long>& fates : {std::vector<long>{g_nWriteKept, g_nWriteKept},
                                           std::vector<long>{g_nWriteLeftOut, g_nWriteKept, 0},
                                           std::vector<long>{g_nWriteKept, 2, 1}, std::vector<long>{g_nWriteKept, 7, 0}}) {
        SCOPED_TRACE(testing::PrintToString(fates));
        EXPECT_THROW(WriteBack(load, fates), CKtranError);
    }
}

} // namespace
