// Which field accesses succeed, and how each failure is reported: every
// getter and setter against every field type, unknown fields, slots the
// record does not have, and the tests that come first.
#include "FieldAccessors.h"
#include "RecordFixture.h"

namespace {

using FieldAccess::Accessor;

const Accessor& Find(const char* pszName)
{
    for (const Accessor& a : FieldAccess::All())
        if (std::string(a.pszName) == pszName)
            return a;
    ADD_FAILURE() << "no accessor " << pszName;
    return FieldAccess::All().front();
}

struct Outcome {
    KRETURNCODE rc;
    std::string strLog;   // level 1
    unsigned nCode;
};

class FieldAccessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStandardFields(m_fields);
        m_fields.AddAt("late", KFT_INTEGER, 99);   // beyond every record's array
        m_fields.AddAt("neg", KFT_INTEGER, -1);
    }

    Outcome Run(CKTranRec& rec, const Accessor& a, const char* pszFieldId, KFIELDTYPE eType)
    {
        LogCapture log;
        SetLastKestError(0);
        const KRETURNCODE rc = a.pfnRun(rec, pszFieldId, eType);
        return Outcome{rc, log.Joined(1), GetLastKestError()};
    }

    // The type argument a generic or date setter is given by default.
    static KFIELDTYPE DefaultType(const Accessor& a)
    {
        return std::string(a.pszName) == "date setter" ? KFT_DATE : KFT_INTEGER;
    }

    void Expect(const Outcome& got, const Outcome& want)
    {
        EXPECT_EQ(got.rc, want.rc);
        EXPECT_EQ(got.strLog, want.strLog);
        EXPECT_EQ(got.nCode, want.nCode);
    }

    FieldMap m_fields;
};

// Every accessor on every field type of an ordinary record with no values:
// getters find no data, setters store, others refuse the type.
TEST_F(FieldAccessFixture, TypeMatrix)
{
    for (const Accessor& a : FieldAccess::All()) {
        for (const StandardField& f : StandardFields()) {
            SCOPED_TRACE(::testing::Message() << a.pszName << " on " << f.pszId);
            CKTranRec rec(nullptr, m_fields.Ptr());
            const std::string strName = a.pszName;
            Outcome want;
            if (strName == "generic setter") {
                // Given the field's own type; 42 is no type at all.
                want = f.eType == 42 ? Outcome{KRC_NODATA, "", 0} : Outcome{KRC_OK, "", 0};
            } else if (strName == "date setter") {
                const bool bDated = f.eType >= KFT_DATE && f.eType <= KFT_DATETIME;
                want = bDated ? Outcome{KRC_OK, "", 0}
                              : Outcome{KRC_ERROR, "SetField : Field types does not match\n", KERR_TYPE_MISMATCH};
            } else {
                bool bAccepted = false;
                for (KFIELDTYPE t : a.accepted)
                    bAccepted = bAccepted || t == f.eType;
                if (bAccepted)
                    want = Outcome{a.eKind == FieldAccess::kSetter ? KRC_OK : KRC_NODATA, "", 0};
                else
                    want = Outcome{KRC_ERROR, FieldAccess::MismatchMessage(a.eKind), KERR_TYPE_MISMATCH};
            }
            Expect(Run(rec, a, f.pszId, f.eType), want);
        }
    }
}

// Cases that every accessor reports alike, by its kind.
TEST_F(FieldAccessFixture, UnknownFieldsAndMissingSlots)
{
    CKTranRec* pNoValues = NewRecordWithoutValues("R1", nullptr, m_fields.Ptr());
    for (const Accessor& a : FieldAccess::All()) {
        SCOPED_TRACE(a.pszName);
        CKTranRec rec(nullptr, m_fields.Ptr());
        const Outcome notFound{KRC_ERROR, "", KERR_FIELD_NOT_FOUND};
        const Outcome corrupt{KRC_ERROR, FieldAccess::CorruptMessage(a.eKind), KERR_DB_CORRUPT};
        Expect(Run(rec, a, "nope", DefaultType(a)), notFound);
        Expect(Run(rec, a, "INT", DefaultType(a)), notFound);   // ids are exact
        Expect(Run(rec, a, nullptr, DefaultType(a)), notFound);
        // An integer field without a slot: reported as corruption before
        // any type test.
        Expect(Run(rec, a, "late", DefaultType(a)), corrupt);
        Expect(Run(rec, a, "neg", DefaultType(a)), corrupt);
        Expect(Run(*pNoValues, a, "int", DefaultType(a)), corrupt);
    }
    delete pNoValues;
}

// The type arguments of the generic and date setters.
TEST_F(FieldAccessFixture, SetterTypeArguments)
{
    struct Case {
        const char* pszAccessor;
        const char* pszFieldId;
        int nType;
        Outcome want;
    };
    const Outcome kNoType{KRC_NODATA, "", 0};
    const Outcome kRange{KRC_ERROR, "SetField : Field types does not match\n", KERR_TYPE_MISMATCH};
    const Outcome kMismatch{KRC_ERROR, "CKTranRec::GetFieldTemplate : Field types does not match\n",
                            KERR_TYPE_MISMATCH};
    const Case cases[] = {
        {"generic setter", "int", 0, kNoType},
        {"generic setter", "int", 10, kNoType},
        {"generic setter", "nope", 0, kNoType},   // decided before any lookup
        {"generic setter", "late", 10, kNoType},
        {"generic setter", "flt", KFT_INTEGER, kMismatch},
        {"generic setter", "time", KFT_DATE, kMismatch},
        {"date setter", "dtm", KFT_DATE, kMismatch},   // the date type must be the field's own
        {"date setter", "span", KFT_TIMESPAN, kRange},
        {"date setter", "nope", KFT_TIMESPAN, kRange},   // checked before the lookup
        {"date setter", "late", KFT_STRING, kRange},
        {"date setter", "date", 4, kRange},
        {"date setter", "date", 8, kRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pszAccessor << " on " << c.pszFieldId << " type " << c.nType);
        CKTranRec rec(nullptr, m_fields.Ptr());
        Expect(Run(rec, Find(c.pszAccessor), c.pszFieldId, static_cast<KFIELDTYPE>(c.nType)), c.want);
        KFIELDTYPE eType = KFT_INTEGER;
        const tagKFIELD* pValue = nullptr;
        EXPECT_NE(rec.GetField(c.pszFieldId, eType, pValue), KRC_OK) << "nothing was stored";
    }
}

}  // namespace
