// A recurring object for tests: it records every call with its arguments,
// answers with results the test chooses, and counts its destructions in a
// counter the test owns (the record deletes it, so the test cannot look at
// it afterwards).
#ifndef KTRAN_TEST_FAKERECURRING_H
#define KTRAN_TEST_FAKERECURRING_H

#include <string>
#include <vector>

#include "KRecurring.h"

// One call as the object saw it. Everything is copied at call time, since
// the record releases its temporary copies right after the call.
struct FakeRecurringCall {
    enum Op { kSetField, kGetField, kPrintSelf, kGetStrData };

    Op eOp = kPrintSelf;
    bool bFieldIdNull = true;
    std::string strFieldId;
    KFIELDTYPE eType = static_cast<KFIELDTYPE>(0);  // the type as passed in

    // SetField: the cell's eight bytes; for KFT_STRING its text and for
    // KFT_BINARY its whole block (length word and payload), with the
    // pointer the object was handed.
    bool bCellNull = true;
    tagKFIELD cell{};
    bool bTextNull = true;
    std::string strText;
    std::vector<unsigned char> block;
    const void* pPassedPointer = nullptr;

    // GetField: whether the value pointer was null when the call came in.
    bool bValueInNull = false;

    // GetStrData: the reserved number and the short-form flag.
    int nReserved = -1;
    int bShortForm = -1;
};

class FakeRecurring : public CKRecurring {
public:
    // pnDestroyed, when given, is incremented by the destructor.
    explicit FakeRecurring(int* pnDestroyed = nullptr);
    ~FakeRecurring() override;

    // What each operation returns (KRC_OK until set).
    void SetResult(FakeRecurringCall::Op eOp, KRETURNCODE rc);
    // What GetField writes into the caller's type and value pointer. Until
    // this is called, GetField leaves both as they came in.
    void SetFieldAnswer(KFIELDTYPE eType, const tagKFIELD* pValue);
    // What GetStrData writes into the output string.
    void SetStrDataText(const std::string& strText);

    const std::vector<FakeRecurringCall>& Calls() const { return m_calls; }
    const FakeRecurringCall& LastCall() const;   // fails the test when none
    void ClearCalls() { m_calls.clear(); }

    KRETURNCODE SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD* pValue) override;
    KRETURNCODE GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue) override;
    KRETURNCODE PrintSelf() override;
    KRETURNCODE GetStrData(const char* pszFieldId, KFIELDTYPE eType, int nReserved, CString& strData,
                           int bShortForm) override;

    FakeRecurring(const FakeRecurring&) = delete;
    FakeRecurring& operator=(const FakeRecurring&) = delete;

private:
    FakeRecurringCall& Record(FakeRecurringCall::Op eOp, const char* pszFieldId, KFIELDTYPE eType);

    int* m_pnDestroyed;
    KRETURNCODE m_arcResult[4];
    bool m_bAnswerSet;
    KFIELDTYPE m_eAnswerType;
    const tagKFIELD* m_pAnswerValue;
    std::string m_strStrDataText;
    std::vector<FakeRecurringCall> m_calls;
};

#endif
