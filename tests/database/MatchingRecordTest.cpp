// GetMatchingRecord: which records are compatible, which fields are compared,
// and which record is found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// A marker for an out parameter that was not written. It points to no record and must only be
// compared, never dereferenced.
CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x1);

// The map keeps each code as a pointer-sized key and hands the keys out in no useful order, so
// they are sorted before a test compares them with a list.
std::vector<int> CodesOf(CMapPtrToPtr& codes)
{
    std::vector<int> anCodes;
    for (POSITION pos = codes.GetStartPosition(); pos != nullptr;) {
        void* pKey = nullptr;
        void* pValue = nullptr;
        codes.GetNextAssoc(pos, pKey, pValue);
        anCodes.push_back(static_cast<int>(reinterpret_cast<std::uintptr_t>(pKey)));
    }
    std::sort(anCodes.begin(), anCodes.end());
    return anCodes;
}

// The marker overwrites whatever the caller had in pMatch, so after a failed match a test can tell
// "left alone" from "set to null".
KRETURNCODE Match(CStoreDb& db, CKTranRec* pGiven, CKTranRec*& pMatch)
{
    pMatch = kUntouched;
    return db->GetMatchingRecord(pGiven, pMatch);
}

// The codes 100 to 102 are outside the fixed excluded set and no field is flagged, so all three
// fields are compared even with exclusion on.
const std::vector<SField> kBase = {{"Name", KFT_STRING, 100}, {"Age", KFT_INTEGER, 101}, {"Notes", KFT_STRING, 102}};

// The given record must have this schema's ids and types in this schema's
// order; flags and names do not count. An incompatible call does not build
// the excluded set.
TEST(MatchingCompatibilityTest, OnlyTheSameIdsAndTypesInTheSameOrderMatch)
{
    // Each schema departs from kBase in one respect. Flags are the only difference that is
    // tolerated; an id that differs just in letter case already makes the record incompatible.
    const struct {
        const char* pszName;
        std::vector<SField> givenSchema;
        bool bCompatible;
    } cases[] = {
        {"same definitions", kBase, true},
        {"other flags", {{"Name", KFT_STRING, 7}, {"Age", KFT_INTEGER, 0x08000000}, {"Notes", KFT_STRING, 0}}, true},
        {"one field missing", {{"Name", KFT_STRING, 100}, {"Age", KFT_INTEGER, 101}}, false},
        {"one field more", {kBase[0], kBase[1], kBase[2], {"Extra", KFT_STRING, 103}}, false},
        {"another type", {{"Name", KFT_STRING, 100}, {"Age", KFT_FLOAT, 101}, {"Notes", KFT_STRING, 102}}, false},
        {"another order", {kBase[1], kBase[0], kBase[2]}, false},
        {"id in other case", {{"name", KFT_STRING, 100}, kBase[1], kBase[2]}, false},
        {"no fields", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Exclusion is on so that ExcludedBuilt can show whether the call got past the
        // compatibility test.
        CStoreDb db(kBase, 1, 1);
        CKTranRec* pCandidate = db.Add("c");
        CStoreDb other(c.givenSchema);
        CKTranRec* pGiven = other.Add("g");
        // The results are not checked because not every schema has all four ids. Where the schemas
        // agree the values are equal, so a refusal can only come from the schema.
        for (CKTranRec* pRecord : {pCandidate, pGiven}) {
            pRecord->SetField("Name", "Pat");
            pRecord->SetField("Notes", "n");
            pRecord->SetField("Age", 30);
            pRecord->SetField("Extra", "e");
        }

        LogCapture log;
        SetLastKestError(0);
        // Asked directly as well, since KRC_NODATA from the match alone would not tell an
        // incompatible schema from unequal values.
        EXPECT_EQ(CKTranDBTestAccess::IsCompatibleRecord(db.Db(), pGiven), c.bCompatible);
        CKTranRec* pMatch = nullptr;
        EXPECT_EQ(Match(db, pGiven, pMatch), c.bCompatible ? KRC_OK : KRC_NODATA);
        EXPECT_EQ(pMatch, c.bCompatible ? pCandidate : kUntouched);
        EXPECT_EQ(CKTranDBTestAccess::ExcludedBuilt(db.Db()), c.bCompatible);
        // An incompatible record is an ordinary "no data" answer: it sets no error and logs
        // nothing, unlike a null record.
        EXPECT_EQ(GetLastKestError(), 0u);
        EXPECT_TRUE(log.Entries().empty()) << log.Joined();
    }
}

// The record is the database's own, so its schema is the same by definition; there is simply no
// field that could make two records equal.
TEST(MatchingCompatibilityTest, DatabaseWithoutFieldsNeverMatches)
{
    CStoreDb db;
    CKTranRec* pRecord = db.Add("a");
    CKTranRec* pMatch = nullptr;
    EXPECT_EQ(Match(db, pRecord, pMatch), KRC_NODATA);
    EXPECT_EQ(pMatch, kUntouched);
}

// Which fields take part: the excluded set (fixed codes and flagged fields,
// when exclusion is asked for) and, for application type 20, the included
// set. A field differs between the two records in each case; the records
// match exactly when that field is not compared.
TEST(MatchingCodeSetTest, OnlySelectedFieldsDecide)
{
    // Each field stands for one rule: Name is plain, Phone is flagged, Subject is flagged but has
    // code 711, and Start and Owner have codes from the fixed set.
    const std::vector<SField> schema = {{"Name", KFT_STRING, 100},
                                        {"Phone", KFT_STRING, 101 | KFF_NO_COMPARE},
                                        {"Subject", KFT_STRING, 711 | KFF_NO_COMPARE},
                                        {"Start", KFT_DATETIME, 5},
                                        {"Owner", KFT_INTEGER, 204}};
    // With {1, 1, "Phone"}, code 101 is excluded through its flag, so "y" against "x" goes unseen
    // and the records match. With {20, 1, "Subject"}, code 711 is compared in spite of the flag,
    // so the same difference rules the match out.
    const struct {
        unsigned long dwAppType;
        int bExclusion;
        const char* pszDiffering;
        bool bMatch;
    } cases[] = {
        {1, 0, "Name", false},    {1, 0, "Phone", false},   {1, 0, "Subject", false},
        {1, 0, "Start", false},   {1, 0, "Owner", false},   {1, 1, "Name", false},
        {1, 1, "Phone", true},    {1, 1, "Subject", false}, {1, 1, "Start", true},
        {1, 1, "Owner", true},    {20, 0, "Name", true},    {20, 0, "Phone", true},
        {20, 0, "Subject", false}, {20, 0, "Start", true},  {20, 1, "Name", true},
        {20, 1, "Subject", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "app " << c.dwAppType << " exclusion " << c.bExclusion << " "
                                          << c.pszDiffering << " differs");
        CStoreDb db(schema, c.dwAppType, c.bExclusion);
        // The given record's database has its own switches, type 1 without exclusion, in every
        // case. The expected results follow the switches of the searched database alone.
        CStoreDb other(db, 1, 0);
        CKTranRec* pCandidate = db.Add("c");
        CKTranRec* pGiven = other.Add("g");
        for (CKTranRec* pRecord : {pCandidate, pGiven}) {
            const bool bGiven = pRecord == pGiven;
            // Gives "y" only for the given record's differing field and "x" everywhere else.
            // Comparing with a std::string makes this a test of the text, not of the two pointers.
            auto text = [&](const char* pszField) { return bGiven && c.pszDiffering == std::string(pszField) ? "y" : "x"; };
            ASSERT_EQ(pRecord->SetField("Name", text("Name")), KRC_OK);
            ASSERT_EQ(pRecord->SetField("Phone", text("Phone")), KRC_OK);
            ASSERT_EQ(pRecord->SetField("Subject", text("Subject")), KRC_OK);
            // Start and Owner are not strings, so they get their difference here: 2.0 against 1.0
            // and 2 against 1.
            const double dStart = bGiven && c.pszDiffering == std::string("Start") ? 2.0 : 1.0;
            ASSERT_EQ(pRecord->SetField("Start", COleDateTime(dStart), KFT_DATETIME), KRC_OK);
            ASSERT_EQ(pRecord->SetField("Owner", bGiven && c.pszDiffering == std::string("Owner") ? 2 : 1), KRC_OK);
        }
        CKTranRec* pMatch = nullptr;
        EXPECT_EQ(Match(db, pGiven, pMatch), c.bMatch ? KRC_OK : KRC_NODATA);
        EXPECT_EQ(pMatch, c.bMatch ? pCandidate : kUntouched);
    }
}

// With nothing left to compare, no two records are equal.
TEST(MatchingCodeSetTest, NoComparedFieldMeansNoMatch)
{
    // The first schema loses A and B to the fixed codes and C to its flag. In the second, 712 is
    // no substitute for 711 under application type 20.
    const struct {
        const char* pszName;
        unsigned long dwAppType;
        int bExclusion;
        std::vector<SField> schema;
    } cases[] = {
        {"every field excluded", 1, 1,
         {{"A", KFT_STRING, 2}, {"B", KFT_STRING, 204}, {"C", KFT_STRING, 300 | KFF_NO_COMPARE}}},
        {"restricted without code 711", 20, 0, {{"A", KFT_STRING, 100}, {"B", KFT_STRING, 712}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CStoreDb db(c.schema, c.dwAppType, c.bExclusion);
        CKTranRec* pRecord = db.Add("a");
        // Every field gets a value and the record is matched against itself, so neither a missing
        // nor a differing value can explain the refusal.
        for (const SField& f : c.schema)
            ASSERT_EQ(pRecord->SetField(f.pszId, "same"), KRC_OK);
        CKTranRec* pMatch = nullptr;
        EXPECT_EQ(Match(db, pRecord, pMatch), KRC_NODATA);
    }
}

// The set is built once, at the first compatible match, from the schema of
// that moment; it is never rebuilt.
TEST(MatchingCodeSetTest, ExcludedSetIsBuiltAtTheFirstCompatibleMatch)
{
    CStoreDb db({{"Name", KFT_STRING, 100}, {"Phone", KFT_STRING, 101 | KFF_NO_COMPARE}}, 1, 1);
    EXPECT_EQ(CKTranDBTestAccess::ExcludedBuilt(db.Db()), 0);
    EXPECT_TRUE(CodesOf(CKTranDBTestAccess::ExcludedCodes(db.Db())).empty());
    CKTranRec* pRecord = db.Add("a");
    CKTranRec* pMatch = nullptr;
    // The record has no Name and cannot match even itself, yet the set is built: a compatible
    // schema is enough, success is not needed.
    EXPECT_EQ(Match(db, pRecord, pMatch), KRC_NODATA);   // no values yet
    EXPECT_EQ(CKTranDBTestAccess::ExcludedBuilt(db.Db()), 1);
    // Phone's flag adds 101 to the six fixed codes, while the unflagged 100 stays out.
    EXPECT_EQ(CodesOf(CKTranDBTestAccess::ExcludedCodes(db.Db())), (std::vector<int>{2, 3, 5, 6, 7, 101, 204}));

    // The same schema without exclusion: its flagged field has no effect, and the set stays empty
    // and unbuilt after a match.
    CStoreDb plain({{"Name", KFT_STRING, 100}, {"Phone", KFT_STRING, 101 | KFF_NO_COMPARE}}, 1, 0);
    EXPECT_EQ(Match(plain, plain.Add("a"), pMatch), KRC_NODATA);
    EXPECT_EQ(CKTranDBTestAccess::ExcludedBuilt(plain.Db()), 0);
    EXPECT_TRUE(CodesOf(CKTranDBTestAccess::ExcludedCodes(plain.Db())).empty());
}

class MatchingFindTest : public ::testing::Test {
protected:
    MatchingFindTest() : m_db({{"Name", KFT_STRING, 100}, {"Photo", KFT_BINARY, 102}}) {}

    // A null name or bPhoto false leaves that field unset, which is how the tests make incomplete
    // records. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    CKTranRec* Add(const char* pszId, const char* pszName, bool bPhoto = true)
    {
        CKTranRec* pRecord = m_db.Add(pszId);
        if (pszName != nullptr) {
            EXPECT_EQ(pRecord->SetField("Name", pszName), KRC_OK);
        }
        if (bPhoto) {
            unsigned char* pbBlock = nullptr;
            // The photo's content is the record's id, so no two records here hold the same photo;
            // any match between different records shows that content is not compared.
            EXPECT_EQ(AllocKestBinary(pbBlock, pszId, std::strlen(pszId)), KRC_OK);
            EXPECT_EQ(pRecord->SetField("Photo", static_cast<const unsigned char*>(pbBlock)), KRC_OK);
            FreeKestBinary(pbBlock);
        }
        return pRecord;
    }

    CStoreDb m_db;
};

// All three names come down to "smithj" once case and ignored characters are gone. The given
// record is the last of them, so finding r1 and later r2 shows that list order decides, not
// identity.
TEST_F(MatchingFindTest, FirstEqualRecordInListOrderIsFound)
{
    Add("r1", "Smith, J.");
    CKTranRec* pSecond = Add("r2", "SMITH J");
    CKTranRec* pThird = Add("r3", "smith j");
    CKTranRec* pMatch = nullptr;
    EXPECT_EQ(Match(m_db, pThird, pMatch), KRC_OK);
    EXPECT_EQ(IdOf(pMatch), "r1");
    // DeleteCurrentRecord works on the cursor, so the cursor has to be put on r1 first; a match
    // does not move it there.
    ASSERT_EQ(m_db->MoveFirst(pMatch), KRC_OK);
    ASSERT_EQ(m_db->DeleteCurrentRecord(), KRC_OK);
    EXPECT_EQ(Match(m_db, pThird, pMatch), KRC_OK);
    EXPECT_EQ(pMatch, pSecond);
}

// The given record is not skipped: it finds itself when nothing earlier
// equals it; the cursor stays where it was.
TEST_F(MatchingFindTest, GivenRecordFindsItselfWithoutMovingTheCursor)
{
    Add("r1", "Jones");
    CKTranRec* pSmith = Add("r2", "Smith");
    Add("r3", "Brown");
    CKTranRec* pOut = nullptr;
    // r3 is neither the head of the list nor the record to be found, so a cursor moved to either
    // would show up in the comparison below.
    ASSERT_EQ(m_db->GoToRecord("r3", pOut), KRC_OK);
    const SCursor before = CursorOf(m_db.Db());
    CKTranRec* pMatch = nullptr;
    EXPECT_EQ(Match(m_db, pSmith, pMatch), KRC_OK);
    EXPECT_EQ(pMatch, pSmith);
    EXPECT_TRUE(CursorOf(m_db.Db()) == before);
}

// Binary fields only have to be present; a compared field missing in either
// record rules the pair out.
TEST_F(MatchingFindTest, MissingValuesNeverMatch)
{
    CKTranRec* pNoPhoto = Add("r1", "Smith", false);
    CKTranRec* pNoName = Add("r2", nullptr);
    CKTranRec* pFull = Add("r3", "Smith");
    CKTranRec* pMatch = nullptr;
    // r3 has the same name, but the given record lacks a photo, so it matches neither r3 nor
    // itself.
    EXPECT_EQ(Match(m_db, pNoPhoto, pMatch), KRC_NODATA);
    EXPECT_EQ(Match(m_db, pNoName, pMatch), KRC_NODATA);
    // The search has to pass r1, which has the right name but no photo, and r2, which has no name,
    // before it reaches the record itself.
    EXPECT_EQ(Match(m_db, pFull, pMatch), KRC_OK);
    EXPECT_EQ(pMatch, pFull);
}

TEST_F(MatchingFindTest, NullRecordIsRefused)
{
    Add("r1", "Smith");
    LogCapture log;
    // Cleared first, so that the error read below must come from this call.
    SetLastKestError(0);
    CKTranRec* pMatch = nullptr;
    // A null record is an error, not "no data", and it is the one refusal in these tests that
    // leaves both an error code and a log line.
    EXPECT_EQ(Match(m_db, nullptr, pMatch), KRC_ERROR);
    EXPECT_EQ(pMatch, kUntouched);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB::GetMatchingRecord : Invalid record\n"});
}

// Pairing the records of two copies of an application's data: appointments
// by their subject, contacts by their name.
class MatchingExampleTest : public ::testing::Test {
protected:
    static const std::vector<SField>& Appointment()
    {
        // Under application type 20 only Subject, with code 711, is compared. Location and Start
        // can differ freely, and the tests make them differ.
        static const std::vector<SField> schema = {
            {"Subject", KFT_STRING, 711}, {"Location", KFT_STRING, 712}, {"Start", KFT_DATETIME, 5}};
        return schema;
    }

    // A null subject leaves the field unset, while "" stores an empty text. The two behave
    // differently in a match, so callers must choose between them with care.
    static CKTranRec* AddAppointment(CStoreDb& db, const char* pszId, const char* pszSubject,
                                     const char* pszLocation, double dStart)
    {
        CKTranRec* pRecord = db.Add(pszId);
        if (pszSubject != nullptr) {
            EXPECT_EQ(pRecord->SetField("Subject", pszSubject), KRC_OK);
        }
        if (pszLocation != nullptr) {
            EXPECT_EQ(pRecord->SetField("Location", pszLocation), KRC_OK);
        }
        EXPECT_EQ(pRecord->SetField("Start", COleDateTime(dStart), KFT_DATETIME), KRC_OK);
        return pRecord;
    }
};

// The given subject and R2's both come down to "budgetreviewq3", while R1's ends in q2. Room and
// start time differ from R2's as well, but they are not compared.
TEST_F(MatchingExampleTest, SubjectDecidesForAppointments)
{
    CStoreDb db(Appointment(), 20, 1);
    CStoreDb given(Appointment(), 20, 0);
    AddAppointment(db, "R1", "Budget review Q2", nullptr, 45000.5);
    CKTranRec* pR2 = AddAppointment(db, "R2", "budget-review q3", "Room 7", 45001.5);
    CKTranRec* pGiven = AddAppointment(given, "g", "Budget review (Q3)", "Room 4", 45002.25);

    CKTranRec* pMatch = nullptr;
    EXPECT_EQ(Match(db, pGiven, pMatch), KRC_OK);
    EXPECT_EQ(pMatch, pR2);
    // Both sets are in force here. The excluded one holds only the fixed codes because no field is
    // flagged, and 711 is not among them.
    EXPECT_EQ(CodesOf(CKTranDBTestAccess::ExcludedCodes(db.Db())), (std::vector<int>{2, 3, 5, 6, 7, 204}));
    EXPECT_EQ(CodesOf(CKTranDBTestAccess::IncludedCodes(db.Db())), (std::vector<int>{711}));
}

TEST_F(MatchingExampleTest, EmptySubjectsDoNotPairButPunctuationDoes)
{
    CStoreDb db(Appointment(), 20, 1);
    CStoreDb given(Appointment(), 20, 0);
    AddAppointment(db, "empty", "", "Room 1", 1.0);
    CKTranRec* pDashes = AddAppointment(db, "dashes", "--", "Room 2", 2.0);
    CKTranRec* pEmptyGiven = AddAppointment(given, "g1", "", "Room 3", 3.0);
    CKTranRec* pNoSubject = AddAppointment(given, "g2", nullptr, "Room 3", 3.0);

    CKTranRec* pMatch = nullptr;
    // The record "empty" comes first but is refused, since two empty subjects are never equal.
    // "--" is not empty as it stands and becomes so only after stripping, so it passes.
    EXPECT_EQ(Match(db, pEmptyGiven, pMatch), KRC_OK);
    EXPECT_EQ(pMatch, pDashes);
    EXPECT_EQ(Match(db, pNoSubject, pMatch), KRC_NODATA);
    // A record of this database with an empty subject does not find itself.
    CKTranRec* pOut = nullptr;
    ASSERT_EQ(db->MoveFirst(pOut), KRC_OK);
    // The record with "--" has to go, or the empty subject below would find it again and the test
    // could not show that a record fails to match itself.
    ASSERT_EQ(db->DeleteAllRecords(), KRC_OK);
    CKTranRec* pAlone = AddAppointment(db, "alone", "", "Room 1", 1.0);
    EXPECT_EQ(Match(db, pAlone, pMatch), KRC_NODATA);
}

TEST_F(MatchingExampleTest, ContactsCompareEveryFieldUnlessExclusionIsAsked)
{
    const std::vector<SField> contact = {{"Name", KFT_STRING, 100},
                                         {"Phone", KFT_STRING, 101 | KFF_NO_COMPARE},
                                         {"Photo", KFT_BINARY, 102},
                                         {"Modified", KFT_DATETIME, 7}};
    // Takes the photo as text and stores it as a binary block. Every field is set, so in this test
    // a missing value can never be the reason for a refusal.
    auto fill = [](CKTranRec* pRecord, const char* pszName, const char* pszPhone, const char* pszPhoto,
                   double dModified) {
        EXPECT_EQ(pRecord->SetField("Name", pszName), KRC_OK);
        EXPECT_EQ(pRecord->SetField("Phone", pszPhone), KRC_OK);
        unsigned char* pbBlock = nullptr;
        EXPECT_EQ(AllocKestBinary(pbBlock, pszPhoto, std::strlen(pszPhoto)), KRC_OK);
        EXPECT_EQ(pRecord->SetField("Photo", static_cast<const unsigned char*>(pbBlock)), KRC_OK);
        FreeKestBinary(pbBlock);
        EXPECT_EQ(pRecord->SetField("Modified", COleDateTime(dModified), KFT_DATETIME), KRC_OK);
    };
    // Both "555-0100" and "(555) 0100" come down to 5550100. The times 10.0 and 10.5 are half a
    // day apart, and that counts unless exclusion takes out code 7. The last case differs in phone
    // and time at once and still matches.
    const struct {
        int bExclusion;
        const char* pszPhone;
        double dModified;
        bool bMatch;
    } cases[] = {
        {0, "555-0100", 10.0, true},    // names leniently, photos by presence
        {0, "(555) 0100", 10.0, true},  // phones leniently too
        {0, "555-0199", 10.0, false},
        {0, "555-0100", 10.5, false},   // modification times exactly
        {1, "555-0199", 10.5, true},    // only Name and Photo are compared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "exclusion " << c.bExclusion << " phone " << c.pszPhone);
        CStoreDb db(contact, 1, c.bExclusion);
        CStoreDb given(db, 1, 0);
        CKTranRec* pCandidate = db.Add("c");
        fill(pCandidate, "O'Brien, Pat", "555-0100", "jpeg one", 10.0);
        CKTranRec* pGiven = given.Add("g");
        // The names "O'Brien, Pat" and "OBrien Pat" are equal after stripping. The photos differ
        // in every case, so each expected match also shows that their content does not count.
        fill(pGiven, "OBrien Pat", c.pszPhone, "another jpeg", c.dModified);
        CKTranRec* pMatch = nullptr;
        EXPECT_EQ(Match(db, pGiven, pMatch), c.bMatch ? KRC_OK : KRC_NODATA);
        // Without exclusion the set is not built, so there is nothing to check. With it, 101 comes
        // from Phone's flag and 7 covers Modified, which leaves codes 100 and 102.
        if (c.bExclusion) {
            EXPECT_EQ(CodesOf(CKTranDBTestAccess::ExcludedCodes(db.Db())),
                      (std::vector<int>{2, 3, 5, 6, 7, 101, 204}));
        }
    }
}

}  // namespace
