// A small database for the status-ordered walk and date sort tests: fields
// by id and flags, records labelled by their user data so that expected
// orders read as lists of labels.
#ifndef KTRAN_TEST_DATESORTFIXTURE_H
#define KTRAN_TEST_DATESORTFIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "KTranDB.h"
#include "TestAccess.h"

// A date or time that the record does not hold at all.
constexpr double kNoValue = -9.75e300;

struct SSortField {
    const char* pszId;
    unsigned long dwFlags;   // the low 16 bits are the field code
    KFIELDTYPE eType;
};

// The usual schema: a date field (code 8) and a time field (code 9).
inline std::vector<SSortField> DateAndTimeFields()
{
    return {{"Date", 8, KFT_DATE}, {"Time", 9, KFT_TIME}};
}

class CSortDb {
public:
    explicit CSortDb(unsigned long dwApplicationType, const std::vector<SSortField>& fields = DateAndTimeFields())
    {
        AllocCKTranDB(m_pDB, dwApplicationType, 0);
        EXPECT_NE(m_pDB, nullptr);
        EXPECT_EQ(m_pDB->Open(), KRC_OK);
        for (const SSortField& f : fields)
            EXPECT_EQ(m_pDB->AddField(f.pszId, f.pszId, f.eType, f.dwFlags, 0), KRC_OK);
    }
    ~CSortDb() { FreeCKTranDB(m_pDB); }
    CSortDb(const CSortDb&) = delete;
    CSortDb& operator=(const CSortDb&) = delete;

    CKTranDB& Db() { return *m_pDB; }

    // A record labelled with the next label (0, 1, ...), holding the values
    // given for the two usual fields.
    CKTranRec* Add(int nStatus, double dDate = kNoValue, double dTime = kNoValue)
    {
        CKTranRec* pRecord = nullptr;
        EXPECT_EQ(m_pDB->AddNew(pRecord), KRC_OK);
        pRecord->SetUserData(static_cast<unsigned long>(m_nNextLabel++));
        pRecord->SetRecordStatus(static_cast<KRECORDSTATUS>(nStatus));
        SetDate(pRecord, "Date", dDate);
        SetDate(pRecord, "Time", dTime);
        return pRecord;
    }

    static void SetDate(CKTranRec* pRecord, const char* pszId, double dValue)
    {
        if (dValue == kNoValue)
            return;
        KFIELDTYPE eType = KFT_DATE;
        pRecord->GetFieldType(pszId, eType);
        EXPECT_EQ(pRecord->SetField(pszId, COleDateTime(dValue), eType), KRC_OK) << pszId;
    }

    // The labels met by the cursor from the first record on.
    std::vector<int> Walk()
    {
        std::vector<int> anLabels;
        CKTranRec* pRecord = nullptr;
        for (KRETURNCODE rc = m_pDB->MoveFirst(pRecord); rc == KRC_OK; rc = m_pDB->MoveNext(pRecord))
            anLabels.push_back(static_cast<int>(pRecord->GetUserData()));
        return anLabels;
    }

    // The labels met by the cursor from the last record back.
    std::vector<int> WalkBack()
    {
        std::vector<int> anLabels;
        CKTranRec* pRecord = nullptr;
        for (KRETURNCODE rc = m_pDB->MoveLast(pRecord); rc == KRC_OK; rc = m_pDB->MovePrev(pRecord))
            anLabels.push_back(static_cast<int>(pRecord->GetUserData()));
        return anLabels;
    }

    // The labels held by the status-ordered list.
    std::vector<int> SortedLabels()
    {
        return Labels(*CKTranDBTestAccess::SortedList(*m_pDB));
    }

    static std::vector<int> Labels(const CPtrList& list)
    {
        std::vector<int> anLabels;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            anLabels.push_back(static_cast<int>(static_cast<CKTranRec*>(list.GetNext(pos))->GetUserData()));
        return anLabels;
    }

    static std::vector<int> Labels(const CPtrArray& group)
    {
        std::vector<int> anLabels;
        for (int i = 0; i < group.GetSize(); ++i)
            anLabels.push_back(static_cast<int>(static_cast<CKTranRec*>(group.GetAt(i))->GetUserData()));
        return anLabels;
    }

    // Every record of the database, in record-list order, as a group.
    void FillGroup(CPtrArray& group)
    {
        CPtrList& list = *CKTranDBTestAccess::RecordList(*m_pDB);
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            group.Add(list.GetNext(pos));
    }

private:
    CKTranDB* m_pDB = nullptr;
    int m_nNextLabel = 0;
};

#endif
