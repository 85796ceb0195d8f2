// The recurring flag and the recurring object. They are independent: the
// flag decides whether the object is used and whether the record owns it.
#include "KTranDB.h"
#include "RecordValues.h"

int CKTranRec::IsRecurringRecord() { return m_bRecurring; }

void CKTranRec::SetRecurRecStatus(int bRecurring)
{
    NoteMatchChange();
    m_bRecurring = bRecurring;
}

CKRecurring* CKTranRec::GetRecurObject() { return m_bRecurring ? m_pRecurring : nullptr; }

int CKTranRec::SetRecurringObject(CKRecurring* pRecurring)
{
    NoteMatchChange();
    // An ordinary record takes no object; the caller keeps its own.
    if (!m_bRecurring)
        return 0;
    // Handing back the object already held must not destroy it.
    if (pRecurring != m_pRecurring) {
        KRec::DeleteRecurring(m_pRecurring);
        m_pRecurring = pRecurring;
    }
    return 1;
}
