// Rendering and dumps under allocation faults. The text is built without a
// guard, so running out of memory reaches the caller; a conversion of the
// utility library that fails is passed on as the library reported it; a
// dump that loses one field's text goes on. The record is never changed and
// nothing leaks (the leak checker sees the rest).
#include <functional>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "KTranDB.h"
#include "RecordFixture.h"

namespace {

// A run that raised, rather than returned.
constexpr KRETURNCODE kThrown = static_cast<KRETURNCODE>(-1);

template <class Fn>
KRETURNCODE Caught(Fn fnRun)
{
    try {
        return fnRun();
    } catch (CException* e) {
        e->Delete();
        return kThrown;
    }
}

unsigned CodeOf(AFX_FAULT eKind) { return eKind == AFX_FAULT_MEMORY ? KERR_LOW_MEMORY : KERR_UNKNOWN; }

// Every line of a faulted dump is a line of the whole dump, or one whose
// field could not be rendered.
void ExpectLinesFrom(const std::vector<std::string>& lines, const std::vector<std::string>& whole)
{
    for (const std::string& s : lines) {
        const bool bKnown = std::find(whole.begin(), whole.end(), s) != whole.end();
        EXPECT_TRUE(bKnown || s.find("Invalid field") != std::string::npos) << s;
    }
}

class RenderFaults : public ::testing::TestWithParam<AFX_FAULT> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_rec.SetField("int", -42), KRC_OK);
        ASSERT_EQ(m_rec.SetField("flt", 0.1), KRC_OK);
        ASSERT_EQ(m_rec.SetField("bool", static_cast<unsigned char>(1)), KRC_OK);
        // Long enough to need the heap in every text made of it.
        ASSERT_EQ(m_rec.SetField("str", std::string(300, 'x').c_str()), KRC_OK);
        ASSERT_EQ(m_rec.SetField("date", COleDateTime(2026, 12, 22, 0, 0, 0), KFT_DATE), KRC_OK);
        ASSERT_EQ(m_rec.SetField("time", COleDateTime(1899, 12, 30, 13, 5, 9), KFT_TIME), KRC_OK);
        ASSERT_EQ(m_rec.SetField("dtm", COleDateTime(2026, 12, 22, 13, 5, 9), KFT_DATETIME), KRC_OK);
        ASSERT_EQ(m_rec.SetField("span", COleDateTimeSpan(1, 2, 3, 4)), KRC_OK);
        Block block("payload");
        ASSERT_EQ(m_rec.SetField("bin", block.Get()), KRC_OK);
    }

    std::vector<std::string> Dump()
    {
        LogCapture log;
        EXPECT_EQ(m_rec.PrintSelf(), KRC_OK);
        return log.Texts(4);
    }

    StandardFieldMap m_fields;
    CKTranRec m_rec{"R1", nullptr, m_fields.Ptr()};
};

// Each field in both forms: a run that meets a fault raises, or fails with
// the utility library's code and no message of its own; afterwards the
// text is as before.
TEST_P(RenderFaults, GetStrDataRaisesOrPassesTheConversionFailureOn)
{
    const AFX_FAULT eKind = GetParam();
    int nRaised = 0;
    int nPassedOn = 0;
    for (const StandardField& f : StandardFields()) {
        if (f.eType == static_cast<KFIELDTYPE>(42))
            continue;
        for (int bShort : {0, 1}) {
            SCOPED_TRACE(std::string(f.pszId) + (bShort ? " short" : " long"));
            CString strWhole;
            ASSERT_EQ(m_rec.GetStrData(f.pszId, strWhole, bShort), KRC_OK);
            const std::string strExpected(strWhole);
            SweepAllocFaults(
                eKind,
                [&] {
                    CString strText;
                    return Caught([&] { return m_rec.GetStrData(f.pszId, strText, bShort); });
                },
                [&](const FaultOutcome& o, bool bHit) {
                    if (!bHit) {
                        EXPECT_EQ(o.rc, KRC_OK);
                        return;
                    }
                    EXPECT_TRUE(o.messages.empty());
                    if (o.rc == kThrown) {
                        ++nRaised;
                    } else {
                        ++nPassedOn;
                        EXPECT_EQ(o.rc, KRC_ERROR);
                        EXPECT_EQ(o.nLastError, CodeOf(eKind));
                    }
                    CString strAgain;
                    EXPECT_EQ(m_rec.GetStrData(f.pszId, strAgain, bShort), KRC_OK);
                    EXPECT_EQ(std::string(strAgain), strExpected);
                });
        }
    }
    EXPECT_GT(nRaised + nPassedOn, 0);
}

// The record's dump either raises, or goes on past a field it could not
// render (writing as many lines); the next dump is whole again.
TEST_P(RenderFaults, RecordDumpRaisesOrGoesOnWithoutTheField)
{
    const std::vector<std::string> whole = Dump();
    int nRaised = 0;
    std::vector<std::string> lines;
    SweepAllocFaults(
        GetParam(),
        [&] {
            LogCapture log;
            const KRETURNCODE rc = Caught([&] { return m_rec.PrintSelf(); });
            lines = log.Texts(4);
            return rc;
        },
        [&](const FaultOutcome& o, bool bHit) {
            if (bHit && o.rc == kThrown) {
                ++nRaised;
            } else {
                EXPECT_EQ(o.rc, KRC_OK);
                EXPECT_EQ(lines.size(), whole.size());
                ExpectLinesFrom(lines, whole);
            }
            EXPECT_EQ(Dump(), whole);
        });
    EXPECT_GT(nRaised, 0);
}

// The database's dump: it raises, or goes on and writes only lines of the
// whole dump (a record or field that failed is left out or marked).
TEST_P(RenderFaults, DatabaseDumpRaisesOrGoesOn)
{
    CKTranDB db(1, 0);
    ASSERT_EQ(db.Open(), KRC_OK);
    ASSERT_EQ(db.AddField("name", "Name", KFT_STRING, 0, 0), KRC_OK);
    ASSERT_EQ(db.AddField("when", "When", KFT_DATETIME, 0, 0), KRC_OK);
    for (const char* pszId : {"A", "B"}) {
        CKTranRec* pRecord = nullptr;
        ASSERT_EQ(db.AddNew(pszId, pRecord), KRC_OK);
        ASSERT_EQ(pRecord->SetField("name", pszId), KRC_OK);
        ASSERT_EQ(pRecord->SetField("when", COleDateTime(2026, 12, 22, 13, 5, 9), KFT_DATETIME), KRC_OK);
    }
    auto fnDump = [&](std::vector<std::string>& lines) {
        LogCapture log;
        const KRETURNCODE rc = Caught([&] { return db.PrintSelf(); });
        lines = log.Texts(4);
        return rc;
    };
    std::vector<std::string> whole;
    ASSERT_EQ(fnDump(whole), KRC_OK);
    int nRaised = 0;
    std::vector<std::string> lines;
    SweepAllocFaults(
        GetParam(), [&] { return fnDump(lines); },
        [&](const FaultOutcome& o, bool bHit) {
            if (bHit && o.rc == kThrown) {
                ++nRaised;
            } else {
                EXPECT_EQ(o.rc, KRC_OK);
                ExpectLinesFrom(lines, whole);
            }
            std::vector<std::string> again;
            EXPECT_EQ(fnDump(again), KRC_OK);
            EXPECT_EQ(again, whole);
        });
    EXPECT_GT(nRaised, 0);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, RenderFaults, ::testing::Values(AFX_FAULT_MEMORY, AFX_FAULT_OTHER),
                         [](const ::testing::TestParamInfo<AFX_FAULT>& info) {
                             return std::string(info.param == AFX_FAULT_MEMORY ? "Memory" : "Other");
                         });

}  // namespace
