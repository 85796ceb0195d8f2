// What a caller can observe of one GetMatchingRecord, taken through the
// index and through the literal scan so that the two can be compared:
// result, match, log lines in order, last-error code, the calls reaching
// recurring objects in order, and where the given record's field walk
// stands afterwards.
#ifndef KTRAN_TEST_MATCHINDEXFIXTURE_H
#define KTRAN_TEST_MATCHINDEXFIXTURE_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FakeRecurring.h"
#include "LogCapture.h"
#include "TestAccess.h"
#include "kvUtil.h"

namespace matchindextest {

// Every recurring object of a test appends its reads here, so that their
// order across records is seen.
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_journal;
    return s_journal;
}

// A recurring object that notes each read in the journal and answers it as
// a sane object would: a string field with a string, any other field with a
// number, sometimes under another numeric type than the one asked for (the
// comparison then goes by the type it answered).
class CJournalRecurring : public FakeRecurring {
public:
    struct SAnswers {
        const char* pszText;
        double dNumber;
        bool bRetype;        // answer numbers as KFT_INTEGER
        bool bAnswer;        // false: leave type and value as they came
        KRETURNCODE rc;
    };

    CJournalRecurring(std::string strName, const SAnswers& answers) : m_strName(std::move(strName)), m_answers(answers)
    {
        m_text.pszValue = answers.pszText;
        m_number.dValue = answers.dNumber;
    }
    KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue) override
    {
        Journal().push_back(m_strName + " reads " + (pszFieldId != nullptr ? pszFieldId : "(null)") + " as " +
                            std::to_string(static_cast<int>(eType)));
        if (m_answers.bAnswer) {
            if (eType == KFT_STRING) {
                pValue = &m_text;
            } else if (eType == KFT_BINARY) {
                pValue = &m_noBlock;   // a block is only ever looked at when copied
            } else {
                pValue = &m_number;
                if (m_answers.bRetype)
                    eType = KFT_INTEGER;
            }
        }
        return m_answers.rc;
    }

private:
    std::string m_strName;
    SAnswers m_answers;
    tagKFIELD m_text{};
    tagKFIELD m_number{};
    tagKFIELD m_noBlock{};
};

struct SObserved {
    KRETURNCODE rc = KRC_ERROR;
    CKTranRec* pMatch = nullptr;
    std::vector<std::string> logs;
    unsigned nLastError = 0;
    std::vector<std::string> journal;
    POSITION posWalk = nullptr;
    KRETURNCODE rcNextField = KRC_ERROR;
    std::string strNextField;

    bool operator==(const SObserved& o) const
    {
        return rc == o.rc && pMatch == o.pMatch && logs == o.logs && nLastError == o.nLastError &&
               journal == o.journal && posWalk == o.posWalk && rcNextField == o.rcNextField &&
               strNextField == o.strNextField;
    }
    bool operator!=(const SObserved& o) const { return !(*this == o); }
};

inline std::ostream& operator<<(std::ostream& os, const SObserved& o)
{
    os << "rc " << o.rc << " match " << o.pMatch << " error 0x" << std::hex << o.nLastError << std::dec << " walk "
       << o.posWalk << " next " << o.rcNextField << " '" << o.strNextField << "'";
    for (const std::string& str : o.logs)
        os << "\n  log: " << str;
    for (const std::string& str : o.journal)
        os << "\n  call: " << str;
    return os;
}

constexpr unsigned kUntouchedError = 0xBEEF;
inline CKTranRec* UntouchedMatch()
{
    static CKTranRec* s_p = reinterpret_cast<CKTranRec*>(static_cast<std::uintptr_t>(0x1));
    return s_p;
}

// One query, by the index (bIndexed) or by the scan.
inline SObserved Observe(CKTranDB& db, CKTranRec* pGiven, bool bIndexed)
{
    SObserved o;
    Journal().clear();
    {
        LogCapture capture;
        SetLastKestError(kUntouchedError);
        o.pMatch = UntouchedMatch();
        o.rc = bIndexed ? db.GetMatchingRecord(pGiven, o.pMatch) : CKTranDBTestAccess::ScanForMatch(db, pGiven, o.pMatch);
        o.nLastError = GetLastKestError();
        o.logs = capture.Texts();
    }
    o.journal = Journal();
    o.posWalk = CKTranRecTestAccess::FieldIter(*pGiven);
    CString strId;
    CString strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    o.rcNextField = pGiven->GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder);
    o.strNextField = o.rcNextField == KRC_OK ? static_cast<const char*>(strId) : "";
    // Put the walk back, so that the next observation starts alike.
    CKTranRecTestAccess::FieldIter(*pGiven) = o.posWalk;
    return o;
}

// The index's answer must be the scan's in every respect.
inline void ExpectSameAsScan(CKTranDB& db, CKTranRec* pGiven, const std::string& strWhat)
{
    const SObserved indexed = Observe(db, pGiven, true);
    const SObserved scanned = Observe(db, pGiven, false);
    EXPECT_EQ(indexed, scanned) << strWhat;
}

}  // namespace matchindextest

#endif
