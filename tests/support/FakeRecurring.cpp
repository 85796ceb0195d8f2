/*
 * Stands in for a recurring object by logging each operation and replying with values the test set
 * beforehand. Each operation first calls Record, which appends an entry to m_calls with the
 * arguments they share, then fills in its own arguments through the returned reference. The return
 * code comes from m_arcResult, indexed by the operation. A test therefore sets results first, runs
 * the code under test and reads Calls() or LastCall() afterwards.
 */
#include "FakeRecurring.h"

#include <gtest/gtest.h>

#include "kvUtil.h"

FakeRecurring::FakeRecurring(int* pnDestroyed)
    : m_pnDestroyed(pnDestroyed),
      m_arcResult{KRC_OK, KRC_OK, KRC_OK, KRC_OK},
      m_bAnswerSet(false),
      m_eAnswerType(static_cast<KFIELDTYPE>(0)),
      m_pAnswerValue(nullptr)
{
}

// The counter is written here, so it must outlive this object.
FakeRecurring::~FakeRecurring()
{
    if (m_pnDestroyed != nullptr)
        ++*m_pnDestroyed;
}

// The operation is used directly as an index from 0 to 3, so a new Op value needs a larger
// m_arcResult and one more initial result.
void FakeRecurring::SetResult(FakeRecurringCall::Op eOp, KRETURNCODE rc) { m_arcResult[eOp] = rc; }

// Only the pointer is kept, so the value must stay alive as long as GetField may be called. Null
// is a valid answer, which is why a separate flag tells whether one was set.
void FakeRecurring::SetFieldAnswer(KFIELDTYPE eType, const tagKFIELD* pValue)
{
    m_bAnswerSet = true;
    m_eAnswerType = eType;
    m_pAnswerValue = pValue;
}

void FakeRecurring::SetStrDataText(const std::string& strText) { m_strStrDataText = strText; }

const FakeRecurringCall& FakeRecurring::LastCall() const
{
    // Gives the returned reference something to refer to when no call was recorded, since the
    // failed expectation does not end the function.
    static const FakeRecurringCall none;
    EXPECT_FALSE(m_calls.empty()) << "the recurring object was never called";
    return m_calls.empty() ? none : m_calls.back();
}

// The returned reference points into m_calls and is valid only until the next call is recorded or
// the list is cleared.
FakeRecurringCall& FakeRecurring::Record(FakeRecurringCall::Op eOp, const char* pszFieldId, KFIELDTYPE eType)
{
    m_calls.emplace_back();
    FakeRecurringCall& call = m_calls.back();
    call.eOp = eOp;
    // Kept apart from the text so that a null id and an empty one can be told apart; a std::string
    // cannot be assigned from null.
    call.bFieldIdNull = pszFieldId == nullptr;
    if (pszFieldId != nullptr)
        call.strFieldId = pszFieldId;
    call.eType = eType;
    return call;
}

KRETURNCODE FakeRecurring::SetField(const char* pszFieldId, KFIELDTYPE eType, const tagKFIELD* pValue)
{
    FakeRecurringCall& call = Record(FakeRecurringCall::kSetField, pszFieldId, eType);
    call.bCellNull = pValue == nullptr;
    if (pValue == nullptr)
        return m_arcResult[FakeRecurringCall::kSetField];
    call.cell = *pValue;
    if (eType == KFT_STRING) {
        call.pPassedPointer = pValue->pszValue;
        call.bTextNull = pValue->pszValue == nullptr;
        if (pValue->pszValue != nullptr)
            call.strText = pValue->pszValue;
    } else if (eType == KFT_BINARY) {
        call.pPassedPointer = pValue->pbValue;
        if (pValue->pbValue != nullptr) {
            // The size covers the payload only, so 4 is added for the length word: a payload of 10
            // bytes gives a block of 14.
            const unsigned long nBytes = 4 + GetKestBinarySize(pValue->pbValue);
            call.block.assign(pValue->pbValue, pValue->pbValue + nBytes);
        }
    }
    return m_arcResult[FakeRecurringCall::kSetField];
}

KRETURNCODE FakeRecurring::GetField(const char* pszFieldId, KFIELDTYPE& eType, const tagKFIELD*& pValue)
{
    // Recording comes before the answer is written, so the entry keeps the type and pointer state
    // the caller passed in.
    FakeRecurringCall& call = Record(FakeRecurringCall::kGetField, pszFieldId, eType);
    call.bValueInNull = pValue == nullptr;
    if (m_bAnswerSet) {
        eType = m_eAnswerType;
        pValue = m_pAnswerValue;
    }
    return m_arcResult[FakeRecurringCall::kGetField];
}

KRETURNCODE FakeRecurring::PrintSelf()
{
    Record(FakeRecurringCall::kPrintSelf, nullptr, static_cast<KFIELDTYPE>(0));
    return m_arcResult[FakeRecurringCall::kPrintSelf];
}

KRETURNCODE FakeRecurring::GetStrData(const char* pszFieldId, KFIELDTYPE eType, int nReserved, CString& strData,
                                      int bShortForm)
{
    FakeRecurringCall& call = Record(FakeRecurringCall::kGetStrData, pszFieldId, eType);
    call.nReserved = nReserved;
    call.bShortForm = bShortForm;
    // The output is overwritten even when the chosen result is a failure, with an empty text if
    // none was set.
    strData = m_strStrDataText.c_str();
    return m_arcResult[FakeRecurringCall::kGetStrData];
}
