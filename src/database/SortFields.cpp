// Which fields the date sort reads. The search walks the schema with the
// database's own field enumeration, so it moves the position that
// GetNextFieldInfo continues from; a caller's walk interrupted by a sort
// that searches has to start again.
#include "KTranDB.h"

namespace {

constexpr unsigned g_nCodeDate = 8;
constexpr unsigned g_nCodeTime = 9;
constexpr unsigned g_nCodePreferredDate = 11;   // application type 3

// One step of a schema walk: the id and the field code of each field.
class CKFieldWalk {
public:
    explicit CKFieldWalk(CKTranDB& db) : m_db(db) {}

    KRETURNCODE First() { return m_db.GetFirstFieldInfo(m_strId, m_strName, m_eType, m_dwFlags, m_wOrder); }
    KRETURNCODE Next() { return m_db.GetNextFieldInfo(m_strId, m_strName, m_eType, m_dwFlags, m_wOrder); }
    const CString& Id() const { return m_strId; }
    unsigned Code() const { return static_cast<unsigned>(m_dwFlags & KFF_CODE_MASK); }

private:
    CKTranDB& m_db;
    CString m_strId;
    CString m_strName;
    KFIELDTYPE m_eType = KFT_INTEGER;
    unsigned long m_dwFlags = 0;
    unsigned short m_wOrder = 0;
};

// Application type 2: the last code-8 and code-9 fields met, the walk
// stopping as soon as both codes have been seen. A code not met leaves its
// id as it was.
void FindDateAndTimeFields(CKTranDB& db, CString& strDate, CString& strTime)
{
    CKFieldWalk walk(db);
    bool bDateSeen = false;
    bool bTimeSeen = false;
    for (KRETURNCODE rc = walk.First(); rc == KRC_OK; rc = walk.Next()) {
        if (walk.Code() == g_nCodeDate) {
            strDate = walk.Id();
            bDateSeen = true;
        } else if (walk.Code() == g_nCodeTime) {
            strTime = walk.Id();
            bTimeSeen = true;
        }
        if (bDateSeen && bTimeSeen)
            return;
    }
}

// The first field with the code, from a walk of its own.
bool FindFirstWithCode(CKTranDB& db, unsigned nCode, CString& strId)
{
    CKFieldWalk walk(db);
    for (KRETURNCODE rc = walk.First(); rc == KRC_OK; rc = walk.Next()) {
        if (walk.Code() == nCode) {
            strId = walk.Id();
            return true;
        }
    }
    return false;
}

}  // namespace

void CKTranDB::GetSortFldInfo()
{
    if (m_dwApplicationType == 2) {
        FindDateAndTimeFields(*this, m_strSortDateField, m_strSortTimeField);
    } else if (m_dwApplicationType == 3) {
        // Its records carry no separate time field: they sort by the date
        // alone, taken from a code-11 field if there is one.
        if (!FindFirstWithCode(*this, g_nCodePreferredDate, m_strSortDateField))
            FindFirstWithCode(*this, g_nCodeDate, m_strSortDateField);
    }
}
