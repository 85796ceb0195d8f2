// The database's walk over its schema on its single position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultGuard.h"
#include "LogCapture.h"
#include "SchemaTestUtil.h"
#include "afxfault.h"
#include "kvUtil.h"

namespace {

// The out-parameters of one walk step, preset so that writes show.
struct WalkOut {
    // These starting values differ from whatever the tests define, so a step that writes even one
    // of the five shows up in Untouched().
    CString strId = "id?";
    CString strName = "name?";
    KFIELDTYPE eType = static_cast<KFIELDTYPE>(-1);
    unsigned long dwFlags = 0xDEAD;
    unsigned short wOrder = 0xBEEF;

    KRETURNCODE First(CKTranDB& db) { return db.GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder); }
    KRETURNCODE Next(CKTranDB& db) { return db.GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder); }
    // Holds only while no step has succeeded on this object. A successful step leaves its field's
    // values behind, so a test that wants to check a later failure takes a fresh WalkOut.
    bool Untouched() const
    {
        return strId == "id?" && strName == "name?" && eType == -1 && dwFlags == 0xDEAD && wOrder == 0xBEEF;
    }
};

using FieldWalkTest = OwnedSchemaTest;

TEST_F(FieldWalkTest, WalkReportsEachFieldOnceThenStaysAtTheEnd)
{
    // The rows are neither in id order nor in order of their last number (2, 1, 0), yet they are
    // expected back as b, a, c: the walk follows the order of definition. The null name of "a" is
    // expected back as an empty string.
    Define({{"b", "Bee", KFT_STRING, 0x20000004, 2}, {"a", nullptr, KFT_DATE, 0x08000001, 1},
            {"c", "Sea", KFT_BINARY, 0, 0}});
    const std::vector<WalkedField> expected = {{"b", "Bee", KFT_STRING, 0x20000004, 2},
                                               {"a", "", KFT_DATE, 0x08000001, 1},
                                               {"c", "Sea", KFT_BINARY, 0, 0}};
    EXPECT_EQ(WalkSchema(*m_pDB), expected);

    WalkOut out;
    // WalkSchema has already met the end once, so these are the second and third steps past the
    // last field. None of them may wrap around to "b" or write to the out-parameters.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out.Next(*m_pDB), KRC_NODATA);
        EXPECT_TRUE(out.Untouched());
    }
    // A new walk starts from the beginning again.
    EXPECT_EQ(WalkSchema(*m_pDB), expected);
}

TEST_F(FieldWalkTest, EmptySchemaAndNoStartGiveNoData)
{
    WalkOut out;
    // Asking for the next field before any first one counts as being at the end, not as an error.
    EXPECT_EQ(out.Next(*m_pDB), KRC_NODATA);
    EXPECT_EQ(out.First(*m_pDB), KRC_NODATA);
    EXPECT_EQ(out.Next(*m_pDB), KRC_NODATA);
    EXPECT_TRUE(out.Untouched());
    EXPECT_EQ(DB::FieldIter(*m_pDB), nullptr);
}

TEST_F(FieldWalkTest, ClosedDatabaseRefusesAndReopeningContinuesTheWalk)
{
    Define({{"one", "One", KFT_INTEGER, 0, 0}, {"two", "Two", KFT_INTEGER, 0, 0}});
    WalkOut out;
    // This step uses up "one", so the position saved below is the one that leads to "two".
    ASSERT_EQ(out.First(*m_pDB), KRC_OK);
    const POSITION posBefore = DB::FieldIter(*m_pDB);
    m_pDB->Close();
    {
        LogCapture log;
        // A second WalkOut is needed because the outer one already holds the values of "one" and
        // could no longer pass Untouched().
        WalkOut closed;
        EXPECT_EQ(closed.First(*m_pDB), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
        EXPECT_EQ(closed.Next(*m_pDB), KRC_ERROR);
        EXPECT_EQ(GetLastKestError(), KERR_DB_NOT_OPEN);
        EXPECT_TRUE(closed.Untouched());
        // Each of the two refused calls logs one level-1 line, hence two equal texts.
        EXPECT_EQ(log.Texts(1), std::vector<std::string>(2, "CKTranDB - TranDB is not open\n"));
    }
    EXPECT_EQ(DB::FieldIter(*m_pDB), posBefore);
    m_pDB->Open();
    // The walk goes on without a new GetFirstFieldInfo. Getting "two" and not "one" shows that
    // closing, the refused calls and reopening all kept the position.
    ASSERT_EQ(out.Next(*m_pDB), KRC_OK);
    EXPECT_EQ(out.strId, "two");
}

TEST_F(FieldWalkTest, WalkUnderWayMeetsFieldsAddedMeanwhile)
{
    Define({{"a", "A", KFT_INTEGER, 0, 0}, {"b", "B", KFT_INTEGER, 0, 0}});
    WalkOut out;
    ASSERT_EQ(out.First(*m_pDB), KRC_OK);
    // "b" is still ahead when "c" is added, so the walk has not ended yet and can run on into the
    // new field.
    Define({{"c", "C", KFT_INTEGER, 0, 0}});
    // The list starts with "a" because GetFirstFieldInfo has already consumed it; the loop adds
    // only what follows.
    std::vector<std::string> ids = {out.strId.GetString()};
    while (out.Next(*m_pDB) == KRC_OK)
        ids.push_back(out.strId.GetString());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
    // Once at the end, the walk stays there.
    Define({{"d", "D", KFT_INTEGER, 0, 0}});
    EXPECT_EQ(out.Next(*m_pDB), KRC_NODATA);
}

TEST_F(FieldWalkTest, SearchesCopiesAndDumpsLeaveThePositionAlone)
{
    Define({{"a", "A", KFT_DATE, 0x20000000, 0}, {"b", "B", KFT_INTEGER, 0x1, 0}});
    WalkOut out;
    ASSERT_EQ(out.First(*m_pDB), KRC_OK);
    const POSITION posBefore = DB::FieldIter(*m_pDB);
    CString strId;
    // The results of these four calls are ignored on purpose, since only their effect on the walk
    // position matters here. The copy takes the database's own map as its source, which saves
    // building a second one.
    m_pDB->GetDefaultFilterField(KFT_DATE, strId);
    m_pDB->GetFieldId(0x1, strId);
    m_pDB->CopyFieldMap(DB::FieldMap(*m_pDB));
    m_pDB->PrintSelf();
    EXPECT_EQ(DB::FieldIter(*m_pDB), posBefore);
    ASSERT_EQ(out.Next(*m_pDB), KRC_OK);
    EXPECT_EQ(out.strId, "b");
}

TEST_F(FieldWalkTest, DatabaseWithoutMapWalksNothing)
{
    CKTranDB db(0, nullptr, 0);
    // Opening comes first because a closed database answers KRC_ERROR, which would hide the
    // KRC_NODATA expected for the absent map.
    db.Open();
    WalkOut out;
    EXPECT_EQ(out.First(db), KRC_NODATA);
    EXPECT_EQ(out.Next(db), KRC_NODATA);
    EXPECT_TRUE(out.Untouched());
}

// Texts longer than a CString holds inside itself need an allocation; when
// it fails the step is reported and the walk stays where it was.
TEST_F(FieldWalkTest, LowMemoryWhileCopyingLeavesThePosition)
{
    const std::string strLong1(60, 'x');
    const std::string strLong2(60, 'y');
    Define({{strLong1.c_str(), "One", KFT_INTEGER, 0, 0}, {strLong2.c_str(), "Two", KFT_INTEGER, 0, 0}});
    FaultGuard guard;
    LogCapture log;
    WalkOut out;

    // Index 0 makes the very next allocation fail, and only that one, so the repeated call below
    // succeeds without disarming. The out-parameters are built before arming so that the fault can
    // land only inside the call under test.
    AfxFaultArmOnce(0, AFX_FAULT_MEMORY);
    EXPECT_EQ(out.First(*m_pDB), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
    EXPECT_EQ(DB::FieldIter(*m_pDB), nullptr);
    ASSERT_EQ(out.First(*m_pDB), KRC_OK);

    // Fresh strings, so that the copy needs memory again.
    WalkOut next;
    AfxFaultArmOnce(0, AFX_FAULT_MEMORY);
    EXPECT_EQ(next.Next(*m_pDB), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_LOW_MEMORY);
    // Getting the second text here proves that the failed step did not skip its field. Had the
    // position moved before the copy, this call would have found the end.
    ASSERT_EQ(next.Next(*m_pDB), KRC_OK);
    EXPECT_EQ(std::string(next.strId), strLong2);

    const std::vector<std::string> expected = {
        "CKTranDB::GetFirstFieldInfo : Low memory. Unable to allocate required memory\n",
        "CKTranDB::GetNextFieldInfo : Low memory. Unable to allocate required memory\n"};
    // The list is compared whole, so the two successful steps must have logged nothing at level 1.
    EXPECT_EQ(log.Texts(1), expected);
}

}  // namespace
