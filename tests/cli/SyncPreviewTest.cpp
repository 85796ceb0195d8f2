// A sync preview users can trust: records with the same identity (UID, or a
// CSV _id with --by-id) pair by it before content matching, cards and events
// without a UID keep ids that do not depend on their place, and diff sees
// every property, also those no field of the schema holds. Whole outputs of
// address books and calendars as programs export them (fixtures/sync).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KtranExpect.h"
#include "KtranRun.h"

namespace {

// The event 3k1v... of team-b.ics starts and ends an hour later than in
// team-a.ics (its SEQUENCE and LAST-MODIFIED say it was edited); in
// team-reminder.ics only the reminder of 9pq2... moved. By content alone
// the moved event finds no twin: its start is compared.
TEST(SyncPreview, CalendarsPairByUidAndShowWhatMoved)
{
    // A row holds a name, the arguments, the expected listing and the expected messages with the
    // summary. In a listing line B's id stands left of the equals sign and A's right, while values
    // run the other way, from A to B: the start goes from 09:00:00 in team-a to 10:00:00 in
    // team-b. Text output only names SEQUENCE, since no field holds it; tsv and json also give
    // both property lines. With --by-content the moved event splits into one new and one gone, so
    // the summary goes from changed 1 to changed 0, new 1, gone 1.
    ExpectEachRunAsWritten({
    {"an event moved by an hour is changed in its start",
     {"diff", "sync/team-a.ics", "sync/team-b.ics"},
     "changed 3k1v7d0q2mfa9@example.com = 3k1v7d0q2mfa9@example.com (by identity)\n"
         "    start_time: \"09:00:00\" -> \"10:00:00\"\n"
         "    last_modified: \"2026-02-10 08:15:00\" -> \"2026-03-05 16:30:00\"\n"
         "    end: \"2026-03-10 10:00:00\" -> \"2026-03-10 11:00:00\"\n"
         "    other properties differ: SEQUENCE\n"
         "same 9pq2rs8t0uv4w@example.com = 9pq2rs8t0uv4w@example.com (by identity)\n"
         "same b6c1d2e3f4a5g@example.com = b6c1d2e3f4a5g@example.com (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n"},
    {"an event moved by an hour, as tsv",
     {"diff", "--format", "tsv", "sync/team-a.ics", "sync/team-b.ics"},
     "kind\tb\ta\tfield\ta_value\tb_value\twhy\tby\n"
         "changed\t3k1v7d0q2mfa9@example.com\t3k1v7d0q2mfa9@example.com\tstart_time\t09:00:00\t10:00:00\t\tidentity\n"
         "changed\t3k1v7d0q2mfa9@example.com\t3k1v7d0q2mfa9@example.com\tlast_modified\t2026-02-10 08:15:00\t2026-03-05 16:30:00\t\tidentity\n"
         "changed\t3k1v7d0q2mfa9@example.com\t3k1v7d0q2mfa9@example.com\tend\t2026-03-10 10:00:00\t2026-03-10 11:00:00\t\tidentity\n"
         "changed\t3k1v7d0q2mfa9@example.com\t3k1v7d0q2mfa9@example.com\tSEQUENCE\tSEQUENCE:0\tSEQUENCE:1\tnot in the schema\tidentity\n"
         "same\t9pq2rs8t0uv4w@example.com\t9pq2rs8t0uv4w@example.com\t\t\t\t\tidentity\n"
         "same\tb6c1d2e3f4a5g@example.com\tb6c1d2e3f4a5g@example.com\t\t\t\t\tidentity\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n"},
    {"an event moved by an hour, as json",
     {"diff", "--format", "json", "sync/team-a.ics", "sync/team-b.ics"},
     "{\"kind\":\"changed\",\"b\":\"3k1v7d0q2mfa9@example.com\",\"a\":\"3k1v7d0q2mfa9@example.com\",\"by\":\"identity\",\"fields\":[{\"field\":\"start_time\",\"a\":\"09:00:00\",\"b\":\"10:00:00\"},{\"field\":\"last_modified\",\"a\":\"2026-02-10 08:15:00\",\"b\":\"2026-03-05 16:30:00\"},{\"field\":\"end\",\"a\":\"2026-03-10 10:00:00\",\"b\":\"2026-03-10 11:00:00\"}],\"others\":[{\"name\":\"SEQUENCE\",\"a\":\"SEQUENCE:0\",\"b\":\"SEQUENCE:1\"}]}\n"
         "{\"kind\":\"same\",\"b\":\"9pq2rs8t0uv4w@example.com\",\"a\":\"9pq2rs8t0uv4w@example.com\",\"by\":\"identity\"}\n"
         "{\"kind\":\"same\",\"b\":\"b6c1d2e3f4a5g@example.com\",\"a\":\"b6c1d2e3f4a5g@example.com\",\"by\":\"identity\"}\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n"},
    {"an event moved by an hour pairs with nothing by content alone",
     {"diff", "--by-content", "sync/team-a.ics", "sync/team-b.ics"},
     "new 3k1v7d0q2mfa9@example.com\n"
         "same 9pq2rs8t0uv4w@example.com = 9pq2rs8t0uv4w@example.com\n"
         "same b6c1d2e3f4a5g@example.com = b6c1d2e3f4a5g@example.com\n"
         "gone 3k1v7d0q2mfa9@example.com\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 0, new: 1, gone: 1, claimed twice: 0\n"},
    {"a reminder moved is a property no field holds",
     {"diff", "sync/team-a.ics", "sync/team-reminder.ics"},
     "same 3k1v7d0q2mfa9@example.com = 3k1v7d0q2mfa9@example.com (by identity)\n"
         "changed 9pq2rs8t0uv4w@example.com = 9pq2rs8t0uv4w@example.com (by identity)\n"
         "    other properties differ: VALARM/TRIGGER\n"
         "same b6c1d2e3f4a5g@example.com = b6c1d2e3f4a5g@example.com (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n"},
    });
}

// family.vcf holds two cards of Jane Doe with the same name and address
// (one from a phone, one from a mail program), each with its own UID: by
// content both would take the first. The phone-*.vcf cards have no UID and
// are known by the digest of their content, which neither their place nor
// a re-export in another version, order or folding changes.
TEST(SyncPreview, AddressBooksPairByUidOrDigest)
{
    // Lines follow B's order, then come A's records that nothing claimed, then the double claims;
    // the re-export shows this, as 761c47444e6b leads there. Same, changed and new add up to B's
    // count, but gone counts A's side: by content, family.vcf against itself gives 2 + 1 + 0 = 3
    // for B, while A has two cards claimed and one gone. An emptied date prints as (none), an
    // emptied text as a pair of quotes. The note on how a pair was found, and the json key for it,
    // are absent under --by-content, where only one way exists.
    ExpectEachRunAsWritten({
    {"two cards of one person against themselves",
     {"diff", "sync/family.vcf", "sync/family.vcf"},
     "same 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "same A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 3, changed: 0, new: 0, gone: 0, claimed twice: 0\n"},
    {"two cards of one person by content alone",
     {"diff", "--by-content", "sync/family.vcf", "sync/family.vcf"},
     "same 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C\n"
         "changed A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C\n"
         "    tel: \"+49 151 2345 6789\" -> \"+49 30 9876 5432\"\n"
         "    org: \"\" -> \"Acme Logistics;Dispatch\"\n"
         "    bday: \"1986-04-02\" -> (none)\n"
         "    rev: \"2026-02-01 10:12:44\" -> \"2026-01-15 08:00:00\"\n"
         "    more_email: \"\" -> \"j.doe@acme.example\"\n"
         "    more_tel: \"+49 30 1234567\" -> \"\"\n"
         "    title: \"\" -> \"Team lead\"\n"
         "    adr: \";;Lindenstr. 12;Berlin;;10969;Germany\" -> \"\"\n"
         "    url: \"\" -> \"https://acme.example/team/jdoe\"\n"
         "    note: \"\" -> \"Met at the logistics fair 2025.\\nPrefers e-mail.\"\n"
         "    other properties differ: X-ABADR, X-SOCIALPROFILE\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C\n"
         "gone A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9\n"
         "claimed twice 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C by 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C, A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 1, claimed twice: 1\n"},
    {"a profile no field holds",
     {"diff", "sync/family.vcf", "sync/family-social.vcf"},
     "same 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "changed A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "    other properties differ: X-SOCIALPROFILE\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n"},
    {"cards without UID keep their ids when one goes",
     {"diff", "sync/phone-a.vcf", "sync/phone-b.vcf"},
     "same fb2f825634e3 = fb2f825634e3 (by identity)\n"
         "same 761c47444e6b = 761c47444e6b (by identity)\n"
         "same 4fa744192366 = 4fa744192366 (by identity)\n"
         "gone 5c7e50bf1189\n",
     "ktran: A: 4 records, B: 3 records; same: 3, changed: 0, new: 0, gone: 1, claimed twice: 0\n"},
    {"a re-export in another version and order keeps the ids",
     {"diff", "sync/phone-a.vcf", "sync/phone-reexport.vcf"},
     "same 761c47444e6b = 761c47444e6b (by identity)\n"
         "same fb2f825634e3 = fb2f825634e3 (by identity)\n"
         "same 4fa744192366 = 4fa744192366 (by identity)\n"
         "gone 5c7e50bf1189\n",
     "ktran: A: 4 records, B: 3 records; same: 3, changed: 0, new: 0, gone: 1, claimed twice: 0\n"},
    {"a second card with a UID pairs by content",
     {"diff", "sync/dup-uid.vcf", "sync/dup-uid.vcf"},
     "same contact-17 = contact-17 (by identity)\n"
         "same contact-17#2 = contact-17#2 (by content)\n",
     "ktran: A: 2 records, B: 2 records; same: 2, changed: 0, new: 0, gone: 0, claimed twice: 0\n"},
    {"pairs say how they paired",
     {"pair", "--format", "json", "sync/phone-a.vcf", "sync/phone-b.vcf"},
     "[\n"
         "  {\n"
         "    \"b\": \"fb2f825634e3\",\n"
         "    \"a\": \"fb2f825634e3\",\n"
         "    \"by\": \"identity\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"761c47444e6b\",\n"
         "    \"a\": \"761c47444e6b\",\n"
         "    \"by\": \"identity\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"4fa744192366\",\n"
         "    \"a\": \"4fa744192366\",\n"
         "    \"by\": \"identity\"\n"
         "  }\n"
         "]\n",
     "ktran: A: 4 records, B: 3 records, paired: 3, unpaired: 0, claimed twice: 0\n"},
    {"pairs by content alone say nothing of it",
     {"pair", "--format", "json", "--by-content", "sync/family.vcf", "sync/family.vcf"},
     "[\n"
         "  {\n"
         "    \"b\": \"4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C\",\n"
         "    \"a\": \"4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9\",\n"
         "    \"a\": \"4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C\",\n"
         "    \"a\": \"7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C\"\n"
         "  }\n"
         "]\n",
     "ktran: A: 3 records, B: 3 records, paired: 3, unpaired: 0, claimed twice: 1\n"},
    });
}

// CSV rows pair by content unless --by-id asks for their _id first; the
// column nickname, which the schema lacks, is compared by diff all the same.
TEST(SyncPreview, CsvPairsByIdOnRequest)
{
    // The changed address of c-1001 decides the counts: by content it is one new and one gone,
    // with --by-id one changed, so new and gone drop from 2 to 1 and changed rises from 1 to 2.
    // The id 4 occurs on both sides and still ends as new and gone with --by-id, so an equal
    // printed id is not enough to pair. The warning about nickname comes once per file, A first,
    // ahead of the summary, although diff reports the column for c-1002. In pair's json an
    // unpaired record of B has null for a, and A's unpaired record is not listed.
    ExpectEachRunAsWritten({
    {"without --by-id rows pair by content",
     {"diff", "--schema", "sync/crm.json", "sync/crm-a.csv", "sync/crm-b.csv"},
     "new c-1001\n"
         "changed c-1002 = c-1002\n"
         "    other properties differ: nickname\n"
         "same c-1003 = c-1003\n"
         "new 4\n"
         "gone c-1001\n"
         "gone 4\n",
     "ktran: warning: sync/crm-a.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: warning: sync/crm-b.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: A: 4 records, B: 4 records; same: 1, changed: 1, new: 2, gone: 2, claimed twice: 0\n"},
    {"with --by-id",
     {"diff", "--by-id", "--schema", "sync/crm.json", "sync/crm-a.csv", "sync/crm-b.csv"},
     "changed c-1001 = c-1001 (by identity)\n"
         "    email: \"maria.rossi@example.it\" -> \"m.rossi@example.it\"\n"
         "changed c-1002 = c-1002 (by identity)\n"
         "    other properties differ: nickname\n"
         "same c-1003 = c-1003 (by identity)\n"
         "new 4\n"
         "gone 4\n",
     "ktran: warning: sync/crm-a.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: warning: sync/crm-b.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: A: 4 records, B: 4 records; same: 1, changed: 2, new: 1, gone: 1, claimed twice: 0\n"},
    {"with --by-id, as tsv",
     {"diff", "--by-id", "--format", "tsv", "--schema", "sync/crm.json", "sync/crm-a.csv", "sync/crm-b.csv"},
     "kind\tb\ta\tfield\ta_value\tb_value\twhy\tby\n"
         "changed\tc-1001\tc-1001\temail\tmaria.rossi@example.it\tm.rossi@example.it\t\tidentity\n"
         "changed\tc-1002\tc-1002\tnickname\t\tPete\tnot in the schema\tidentity\n"
         "same\tc-1003\tc-1003\t\t\t\t\tidentity\n"
         "new\t4\t\t\t\t\t\t\n"
         "gone\t\t4\t\t\t\t\t\n",
     "ktran: warning: sync/crm-a.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: warning: sync/crm-b.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: A: 4 records, B: 4 records; same: 1, changed: 2, new: 1, gone: 1, claimed twice: 0\n"},
    {"with --by-id, as json",
     {"diff", "--by-id", "--format", "json", "--schema", "sync/crm.json", "sync/crm-a.csv", "sync/crm-b.csv"},
     "{\"kind\":\"changed\",\"b\":\"c-1001\",\"a\":\"c-1001\",\"by\":\"identity\",\"fields\":[{\"field\":\"email\",\"a\":\"maria.rossi@example.it\",\"b\":\"m.rossi@example.it\"}]}\n"
         "{\"kind\":\"changed\",\"b\":\"c-1002\",\"a\":\"c-1002\",\"by\":\"identity\",\"fields\":[],\"others\":[{\"name\":\"nickname\",\"a\":\"\",\"b\":\"Pete\"}]}\n"
         "{\"kind\":\"same\",\"b\":\"c-1003\",\"a\":\"c-1003\",\"by\":\"identity\"}\n"
         "{\"kind\":\"new\",\"b\":\"4\"}\n"
         "{\"kind\":\"gone\",\"a\":\"4\"}\n",
     "ktran: warning: sync/crm-a.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: warning: sync/crm-b.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: A: 4 records, B: 4 records; same: 1, changed: 2, new: 1, gone: 1, claimed twice: 0\n"},
    {"pairs with --by-id",
     {"pair", "--by-id", "--format", "json", "--schema", "sync/crm.json", "sync/crm-a.csv", "sync/crm-b.csv"},
     "[\n"
         "  {\n"
         "    \"b\": \"c-1001\",\n"
         "    \"a\": \"c-1001\",\n"
         "    \"by\": \"identity\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"c-1002\",\n"
         "    \"a\": \"c-1002\",\n"
         "    \"by\": \"identity\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"c-1003\",\n"
         "    \"a\": \"c-1003\",\n"
         "    \"by\": \"identity\"\n"
         "  },\n"
         "  {\n"
         "    \"b\": \"4\",\n"
         "    \"a\": null\n"
         "  }\n"
         "]\n",
     "ktran: warning: sync/crm-a.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: warning: sync/crm-b.csv: ignoring columns not in the schema: 'nickname' (--strict refuses them)\n"
         "ktran: A: 4 records, B: 4 records, paired: 3, unpaired: 1, claimed twice: 0\n"},
    });
}

// A change in a property no compared field holds is a change: diff
// --exit-code says so.
TEST(SyncPreview, ExitCodeSeesEveryProperty)
{
    // The rows below fill this struct by position, so the order of its members is part of the
    // table. The two expected texts have the same type: swapping them would still compile and only
    // show as failing cases. Unlike the rows of the tests above, these carry an exit status as a
    // fifth value.
    struct CCase {
        // Points at a string literal, which lives as long as the program, so nothing has to own
        // it.
        const char* pszName;
        // The first path is side A and the second side B, which sets the direction of the expected
        // values: family.vcf comes first, so its number +49 30 1234567 stands left of the arrow.
        std::vector<std::string> args;
        // Compared as a whole, so the order of the records, the indentation and the final newline
        // all count.
        std::string strOut;
        // Not empty even when the run succeeds, because the summary line goes to stderr and leaves
        // stdout to the records alone.
        std::string strErr;
        // With --exit-code, 1 stands for differences and 0 for none. A refused command line also
        // ends with 1, as the last test shows, so the status proves little without the two texts
        // beside it.
        int nStatus;
    };
    // Three cases change one property of one card, and in all three the card still pairs by its
    // UID, so the summary is the same: same 2, changed 1. They differ in how the change is shown:
    // more_tel and adr are fields and print both values, X-SOCIALPROFILE is held by no field and
    // is only named. The last case compares a file with itself and expects 0; without it, a
    // program that ended with 1 on all input would pass.
    const CCase cases[] = {
    {"a second phone number changed",
     {"diff", "--exit-code", "sync/family.vcf", "sync/family-tel.vcf"},
     "changed 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "    more_tel: \"+49 30 1234567\" -> \"+49 30 7654321\"\n"
         "same A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n",
     1},
    {"an address changed",
     {"diff", "--exit-code", "sync/family.vcf", "sync/family-adr.vcf"},
     "changed 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "    adr: \";;Lindenstr. 12;Berlin;;10969;Germany\" -> \";;Oranienstr. 5;Berlin;;10997;Germany\"\n"
         "same A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n",
     1},
    {"a profile changed",
     {"diff", "--exit-code", "sync/family.vcf", "sync/family-social.vcf"},
     "same 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "changed A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "    other properties differ: X-SOCIALPROFILE\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 2, changed: 1, new: 0, gone: 0, claimed twice: 0\n",
     1},
    {"nothing changed",
     {"diff", "--exit-code", "sync/family.vcf", "sync/family.vcf"},
     "same 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C = 4F1C2A8E-5B6D-4C3E-9A7F-0D1E2F3A4B5C (by identity)\n"
         "same A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 = A0B1C2D3-E4F5-4061-8293-A4B5C6D7E8F9 (by identity)\n"
         "same 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C = 7E9D2C41-0F3B-4A6E-8C5D-1B2A3F4E5D6C (by identity)\n",
     "ktran: A: 3 records, B: 3 records; same: 3, changed: 0, new: 0, gone: 0, claimed twice: 0\n",
     0},
    };
    // The checks in the body are EXPECT and not ASSERT, so a failing case does not keep the later
    // ones from running.
    for (const CCase& test : cases) {
        // Adds the case name to failures reported until the end of this pass. The checks sit on
        // the same source lines for all cases, so without it a failure would not say which case it
        // belongs to.
        SCOPED_TRACE(test.pszName);
        // One run supplies both texts and the status, so the three checks speak of the same
        // execution.
        const CRunResult result = RunKtran(test.args);
        // Checked ahead of the status, so that when a case fails the report starts with the record
        // that came out differently.
        EXPECT_EQ(result.strOut, test.strOut);
        // Holds the counts against the listing: a summary that disagreed with the printed records
        // would fail here even if the listing were right.
        EXPECT_EQ(result.strErr, test.strErr);
        // The point of the test: a difference in a property that no field holds must reach the
        // status too, not just the printed text.
        EXPECT_EQ(result.nStatus, test.nStatus);
    }
}

// One option asks for identity first and the other for content alone, so a run given both has to
// be refused rather than let one of them win.
TEST(SyncPreview, ByIdAndByContentExcludeEachOther)
{
    // Other tests here run diff on this same file with success, with and without --by-content, so
    // a failure in this run comes from the combination of options and not from the input.
    const CRunResult result = RunKtran({"diff", "--by-id", "--by-content", "sync/family.vcf", "sync/family.vcf"});
    // The refusal must come before the listing starts; a caller reading stdout gets no partial
    // result.
    EXPECT_EQ(result.strOut, "");
    // This 1 means an error and not a difference: --exit-code is not given, and both sides are the
    // same file.
    EXPECT_EQ(result.nStatus, 1);
    // Looks only for the core of the message, so the text around it may change without breaking
    // the test. A missing message makes find return npos, and the check would then print bare
    // positions; the streamed stderr shows what the program said instead.
    EXPECT_NE(result.strErr.find("--by-id excludes --by-content"), std::string::npos) << result.strErr;
}

} // namespace
