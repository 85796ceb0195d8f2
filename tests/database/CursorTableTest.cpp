// The cursor after every operation, walked row by row on small databases.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "StoreFixture.h"
#include "kvUtil.h"

using namespace storetest;

namespace {

// Checks the exact result of each cursor operation on databases of up to four records, mostly from
// a table of scenarios. A scenario fills a new database and runs its steps in order through RunOp,
// each starting from the cursor the one before left; code, out-parameter, cursor, count, last
// error and log are compared after every step. Separate tests cover a closed database, which
// refuses operations but still answers questions about its state, and a list node that holds no
// record. The constant marks an out-parameter that was not written.
CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x1);

// One step of a scenario. pszOut is the id the out-parameter must designate,
// or "=" when it must keep what the caller put there. pszCursor reads
// "previous/current/next" by record id ("-" for none).
struct SStep {
    const char* pszOp;   // first, last, next, prev, current, delete, deleteall, goto:ID, add:ID
    // The expected return code. KRC_EOF and KRC_BOF are ordinary answers here; only KRC_ERROR
    // exempts a step from the check that nothing was logged.
    KRETURNCODE rc;
    const char* pszOut;
    const char* pszCursor;
    // Number of records after the step, so a refused deletion repeats the count of the row before
    // it.
    int nCount;
    unsigned nError;     // the last-error code the step sets, 0 for none
};

// One table entry, run as one test. The name becomes part of the test name, so it must be unique
// and made of letters and digits, without spaces.
struct SScenario {
    const char* pszName;
    std::vector<const char*> initialIds;   // added in order; the cursor ends on the last
    std::vector<SStep> steps;
};

// pOut is passed on by reference, so the caller can tell an operation that wrote null from one
// that wrote nothing. The two deletions do not receive it and leave it alone.
KRETURNCODE RunOp(CKTranDB& db, const std::string& strOp, CKTranRec*& pOut)
{
    if (strOp == "first") return db.MoveFirst(pOut);
    if (strOp == "last") return db.MoveLast(pOut);
    if (strOp == "next") return db.MoveNext(pOut);
    if (strOp == "prev") return db.MovePrev(pOut);
    if (strOp == "current") return db.GetCurrentRecord(pOut);
    if (strOp == "delete") return db.DeleteCurrentRecord();
    if (strOp == "deleteall") return db.DeleteAllRecords();
    // rfind with position 0 matches only at the start, which makes it a prefix test. The offset
    // skips the prefix: "goto:B" passes on "B", and the offset 4 below does the same for "add:".
    if (strOp.rfind("goto:", 0) == 0) return db.GoToRecord(strOp.c_str() + 5, pOut);
    if (strOp.rfind("add:", 0) == 0) return db.AddNew(strOp.c_str() + 4, pOut);
    // A mistyped step must fail by itself, because the returned KRC_ERROR could happen to match
    // the code its row expects.
    ADD_FAILURE() << "unknown step " << strOp;
    return KRC_ERROR;
}

const std::vector<SScenario>& Scenarios()
{
    // Rows depend on the ones above them. In DeleteTail, removing C gives KRC_EOF and "B/-/-": B
    // is previous and nothing is current. The following "current" therefore also gives KRC_EOF,
    // and only "prev" makes B current so that it can be deleted. In DeleteMiddle a successor
    // exists, so removing B gives KRC_OK and "A/C/-" with C current. Inserting or reordering rows
    // changes what the later ones must expect.
    static const std::vector<SScenario> scenarios = {
        {"ForwardAndOffTheEnd", {"A", "B", "C"},
         {{"first", KRC_OK, "A", "-/A/B", 3, 0},
          {"next", KRC_OK, "B", "A/B/C", 3, 0},
          {"next", KRC_OK, "C", "B/C/-", 3, 0},
          {"next", KRC_EOF, "=", "C/-/-", 3, 0},
          {"next", KRC_EOF, "=", "C/-/-", 3, 0},
          {"current", KRC_EOF, "=", "C/-/-", 3, 0},
          {"prev", KRC_OK, "C", "B/C/-", 3, 0}}},
        {"BackwardAndOffTheFront", {"A", "B", "C"},
         {{"last", KRC_OK, "C", "B/C/-", 3, 0},
          {"prev", KRC_OK, "B", "A/B/C", 3, 0},
          {"prev", KRC_OK, "A", "-/A/B", 3, 0},
          {"prev", KRC_BOF, "=", "-/-/A", 3, 0},
          {"prev", KRC_BOF, "=", "-/-/A", 3, 0},
          {"current", KRC_BOF, "=", "-/-/A", 3, 0},
          {"delete", KRC_BOF, "=", "-/-/A", 3, 0},
          {"next", KRC_OK, "A", "-/A/B", 3, 0}}},
        {"AddNewLandsOnTheTail", {"A", "B", "C"},
         {{"current", KRC_OK, "C", "B/C/-", 3, 0},
          {"first", KRC_OK, "A", "-/A/B", 3, 0},
          {"add:D", KRC_OK, "D", "C/D/-", 4, 0},
          {"next", KRC_EOF, "=", "D/-/-", 4, 0},
          {"prev", KRC_OK, "D", "C/D/-", 4, 0},
          {"prev", KRC_OK, "C", "B/C/D", 4, 0}}},
        {"GoToRecord", {"A", "B", "C"},
         {{"goto:B", KRC_OK, "B", "A/B/C", 3, 0},
          {"next", KRC_OK, "C", "B/C/-", 3, 0},
          {"goto:Z", KRC_ERROR, "=", "B/C/-", 3, KERR_RECORD_NOT_FOUND},
          {"goto:b", KRC_ERROR, "=", "B/C/-", 3, KERR_RECORD_NOT_FOUND},
          {"goto:A", KRC_OK, "A", "-/A/B", 3, 0},
          {"goto:C", KRC_OK, "C", "B/C/-", 3, 0}}},
        {"DeleteHead", {"A", "B", "C"},
         {{"first", KRC_OK, "A", "-/A/B", 3, 0},
          {"delete", KRC_OK, "=", "-/B/C", 2, 0},
          {"current", KRC_OK, "B", "-/B/C", 2, 0},
          {"goto:A", KRC_ERROR, "=", "-/B/C", 2, KERR_RECORD_NOT_FOUND},
          {"prev", KRC_BOF, "=", "-/-/B", 2, 0}}},
        {"DeleteMiddle", {"A", "B", "C"},
         {{"goto:B", KRC_OK, "B", "A/B/C", 3, 0},
          {"delete", KRC_OK, "=", "A/C/-", 2, 0},
          {"prev", KRC_OK, "A", "-/A/C", 2, 0},
          {"next", KRC_OK, "C", "A/C/-", 2, 0}}},
        {"DeleteTail", {"A", "B", "C"},
         {{"last", KRC_OK, "C", "B/C/-", 3, 0},
          {"delete", KRC_EOF, "=", "B/-/-", 2, 0},
          {"current", KRC_EOF, "=", "B/-/-", 2, 0},
          {"prev", KRC_OK, "B", "A/B/-", 2, 0},
          {"delete", KRC_EOF, "=", "A/-/-", 1, 0},
          {"delete", KRC_EOF, "=", "A/-/-", 1, 0},
          {"prev", KRC_OK, "A", "-/A/-", 1, 0},
          {"delete", KRC_EOF, "=", "-/-/-", 0, 0}}},
        {"DeleteAfterRunningOffTheEnd", {"A", "B", "C"},
         {{"next", KRC_EOF, "=", "C/-/-", 3, 0},
          {"delete", KRC_EOF, "=", "C/-/-", 3, 0}}},
        {"DeleteWholeListFromTheHead", {"A", "B", "C"},
         {{"first", KRC_OK, "A", "-/A/B", 3, 0},
          {"delete", KRC_OK, "=", "-/B/C", 2, 0},
          {"delete", KRC_OK, "=", "-/C/-", 1, 0},
          {"delete", KRC_EOF, "=", "-/-/-", 0, 0},
          {"delete", KRC_ERROR, "=", "-/-/-", 0, KERR_DB_EMPTY},
          {"add:A", KRC_OK, "A", "-/A/-", 1, 0}}},
        {"DeleteOnlyRecord", {"A"},
         {{"delete", KRC_EOF, "=", "-/-/-", 0, 0},
          {"first", KRC_EOF, "=", "-/-/-", 0, 0},
          {"goto:A", KRC_ERROR, "=", "-/-/-", 0, KERR_RECORD_NOT_FOUND}}},
        {"DeleteAll", {"A", "B", "C"},
         {{"goto:B", KRC_OK, "B", "A/B/C", 3, 0},
          {"deleteall", KRC_OK, "=", "-/-/-", 0, 0},
          {"deleteall", KRC_OK, "=", "-/-/-", 0, 0},
          {"goto:A", KRC_ERROR, "=", "-/-/-", 0, KERR_RECORD_NOT_FOUND},
          {"goto:B", KRC_ERROR, "=", "-/-/-", 0, KERR_RECORD_NOT_FOUND},
          {"goto:C", KRC_ERROR, "=", "-/-/-", 0, KERR_RECORD_NOT_FOUND},
          {"add:B", KRC_OK, "B", "-/B/-", 1, 0}}},
        {"EmptyDatabase", {},
         {{"first", KRC_EOF, "=", "-/-/-", 0, 0},
          {"last", KRC_EOF, "=", "-/-/-", 0, 0},
          {"next", KRC_EOF, "=", "-/-/-", 0, 0},
          {"prev", KRC_EOF, "=", "-/-/-", 0, 0},
          {"current", KRC_EOF, "=", "-/-/-", 0, 0},
          {"delete", KRC_ERROR, "=", "-/-/-", 0, KERR_DB_EMPTY},
          {"deleteall", KRC_OK, "=", "-/-/-", 0, 0},
          {"goto:A", KRC_ERROR, "=", "-/-/-", 0, KERR_RECORD_NOT_FOUND}}},
    };
    return scenarios;
}

// Names the scenario in test listings instead of dumping its bytes.
void PrintTo(const SScenario& scenario, std::ostream* pOut) { *pOut << scenario.pszName; }

class CursorScenarioTest : public ::testing::TestWithParam<SScenario> {};

TEST_P(CursorScenarioTest, EveryStepLeavesTheCursorWhereExpected)
{
    const SScenario& scenario = GetParam();
    // Each scenario gets its own database. The cursor is on the last id added when the first step
    // runs, which is why DeleteAfterRunningOffTheEnd can begin with "next".
    CStoreDb db;
    for (const char* pszId : scenario.initialIds)
        db.Add(pszId);

    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const SStep& step = scenario.steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i << ": " << step.pszOp);
        // Created anew for every step, so messages logged while filling the database or by earlier
        // steps do not count against this one.
        LogCapture log;
        SetLastKestError(0);
        CKTranRec* pOut = kUntouched;

        // The checks in this loop do not stop the test, so after one wrong step the later ones may
        // fail merely because they start from a wrong cursor. The first failing step is the one to
        // look at.
        EXPECT_EQ(RunOp(db.Db(), step.pszOp, pOut), step.rc);
        if (std::string(step.pszOut) == "=") {
            EXPECT_EQ(pOut, kUntouched);
        } else {
            // The marker is not a real address and must not reach IdOf, so null is passed in its
            // place when the operation failed to write a record.
            EXPECT_EQ(IdOf(pOut == kUntouched ? nullptr : pOut), step.pszOut);
        }
        const std::string strCursor = step.pszCursor;
        EXPECT_EQ(CursorText(db.Db()), strCursor);
        EXPECT_EQ(db->GetRecordCount(), step.nCount);
        EXPECT_EQ(GetLastKestError(), step.nError);
        // Ends of the walk are answers, not failures.
        if (step.rc != KRC_ERROR) {
            EXPECT_TRUE(log.Texts(1).empty()) << log.Joined(1);
        }

        // The text has just two slashes, so "/-/" can only match the middle part, the current
        // record. "C/-/-" must give end but not front, "-/-/A" front but not end, and "-/-/-"
        // both. "-/A/-" gives neither, although both its neighbours are missing.
        const bool bNoCurrent = strCursor.find("/-/") != std::string::npos;
        EXPECT_EQ(db->IsEof(), bNoCurrent && strCursor.back() == '-');
        EXPECT_EQ(db->IsBof(), bNoCurrent && strCursor.front() == '-');
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CursorScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<SScenario>& info) { return std::string(info.param.pszName); });

// Every operation that needs an open database refuses a closed one before it
// does anything else.
TEST(CursorClosedTest, EveryOperationRefusesAClosedDatabase)
{
    // This second database stays open and supplies a real record for the copy and match cases, so
    // that their refusal can only come from the closed one.
    CStoreDb other({{"Name", KFT_STRING, 100}});
    CKTranRec* pForeign = other.Add("x");

    struct SCase {
        const char* pszName;
        // A std::function rather than a plain function pointer, since two of the lambdas capture
        // pForeign.
        std::function<KRETURNCODE(CKTranDB&, CKTranRec*&)> fnRun;
    };
    // The cases that pass null expect the same KERR_DB_NOT_OPEN as the others. This fixes the
    // order of checks: whether the database is open is tested before the arguments are.
    const SCase cases[] = {
        {"AddNew", [](CKTranDB& db, CKTranRec*& p) { return db.AddNew(p); }},
        {"AddNewWithId", [](CKTranDB& db, CKTranRec*& p) { return db.AddNew("D", p); }},
        {"CopyRecord", [&](CKTranDB& db, CKTranRec*& p) { return db.CopyRecord(pForeign, p); }},
        {"CopyNullRecord", [](CKTranDB& db, CKTranRec*& p) { return db.CopyRecord(nullptr, p); }},
        {"DeleteCurrentRecord", [](CKTranDB& db, CKTranRec*&) { return db.DeleteCurrentRecord(); }},
        {"DeleteAllRecords", [](CKTranDB& db, CKTranRec*&) { return db.DeleteAllRecords(); }},
        {"MoveFirst", [](CKTranDB& db, CKTranRec*& p) { return db.MoveFirst(p); }},
        {"MoveLast", [](CKTranDB& db, CKTranRec*& p) { return db.MoveLast(p); }},
        {"MoveNext", [](CKTranDB& db, CKTranRec*& p) { return db.MoveNext(p); }},
        {"MovePrev", [](CKTranDB& db, CKTranRec*& p) { return db.MovePrev(p); }},
        {"GoToRecord", [](CKTranDB& db, CKTranRec*& p) { return db.GoToRecord("A", p); }},
        {"GoToNullId", [](CKTranDB& db, CKTranRec*& p) { return db.GoToRecord(nullptr, p); }},
        {"GetCurrentRecord", [](CKTranDB& db, CKTranRec*& p) { return db.GetCurrentRecord(p); }},
        {"GetMatchingRecord", [&](CKTranDB& db, CKTranRec*& p) { return db.GetMatchingRecord(pForeign, p); }},
        {"GetMatchingNullRecord", [](CKTranDB& db, CKTranRec*& p) { return db.GetMatchingRecord(nullptr, p); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pszName);
        // A new database for each case, so an operation that wrongly got through cannot affect the
        // next one.
        CStoreDb db({{"Name", KFT_STRING, 100}});
        db.Add("A");
        db.Add("B");
        ASSERT_EQ(db->Close(), KRC_OK);
        // Starts after the close, so the single message expected below has to come from the
        // refused operation.
        LogCapture log;
        SetLastKestError(0);
        CKTranRec* pOut = kUntouched;

        EXPECT_EQ(c.fnRun(db.Db(), pOut), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
        // Comparing with a one-element vector also fails when the refusal is logged twice, for
        // instance by an operation that checks again in a nested call.
        EXPECT_EQ(log.Texts(1), std::vector<std::string>{"CKTranDB - TranDB is not open\n"});
        EXPECT_EQ(pOut, kUntouched);
        // Closing keeps the records and their count and only clears the cursor, as the next check
        // shows.
        EXPECT_EQ(db->GetRecordCount(), 2);
        EXPECT_EQ(CursorText(db.Db()), "-/-/-");

        // Nothing was lost behind the refusal: reopened, the records are there.
        ASSERT_EQ(db->Open(), KRC_OK);
        EXPECT_EQ(ListIds(*CKTranDBTestAccess::RecordList(db.Db())), "A B ");
    }
}

// With the cursor cleared by the close, both end questions answer 1 even though two records exist.
// Unlike the operations above, these calls neither set the last error nor log anything, so code
// may ask them without checking first whether the database is open.
TEST(CursorClosedTest, QuestionsAreAnsweredOnAClosedDatabase)
{
    CStoreDb db;
    db.Add("A");
    db.Add("B");
    ASSERT_EQ(db->Close(), KRC_OK);
    LogCapture log;
    SetLastKestError(0);
    EXPECT_EQ(db->IsEof(), 1);
    EXPECT_EQ(db->IsBof(), 1);
    EXPECT_EQ(db->GetRecordCount(), 2);
    EXPECT_EQ(GetLastKestError(), 0u);
    EXPECT_TRUE(log.Entries().empty());
}

// A list node without a record only arises when creating a record gave
// none; the cursor hands it out as null, GetCurrentRecord refuses it, and a
// deletion removes it without asking it for an id.
TEST(CursorNodeWithoutRecordTest, IsHandedOutAsNullAndRemovedByDelete)
{
    CStoreDb db;
    db.Add("A");
    // The node goes straight into the list instead of through AddNew, so the cursor has to be
    // brought to it by MoveLast.
    CKTranDBTestAccess::RecordList(db.Db())->AddTail(nullptr);

    CKTranRec* pOut = kUntouched;
    EXPECT_EQ(db->MoveLast(pOut), KRC_OK);
    // Null instead of the marker proves that the out-parameter was written; a step that left it
    // alone would also have been answered with KRC_OK.
    EXPECT_EQ(pOut, nullptr);

    LogCapture log;
    SetLastKestError(0);
    pOut = kUntouched;
    EXPECT_EQ(db->GetCurrentRecord(pOut), KRC_ERROR);
    // This error does write its out-parameter, unlike the KRC_ERROR rows in the table, where the
    // caller's value is kept.
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POSITION);
    EXPECT_EQ(log.Texts(1), std::vector<std::string>{
                                "CKTranDB::GetCurrentRecord : Invalid record position. Could not perform the "
                                "required operation\n"});

    // Drops the message just checked, so that the empty log expected below speaks for the deletion
    // alone.
    log.Clear();
    // KRC_EOF is the normal answer here: the node was the tail, so no successor can become
    // current.
    EXPECT_EQ(db->DeleteCurrentRecord(), KRC_EOF);
    EXPECT_TRUE(log.Entries().empty()) << log.Joined();
    EXPECT_EQ(db->GetRecordCount(), 1);
    // The remaining record must still be found by its id after its neighbour without one has been
    // removed.
    EXPECT_EQ(db->GoToRecord("A", pOut), KRC_OK);
}

}  // namespace
