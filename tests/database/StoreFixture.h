// A small open database for the record store, cursor and matching tests,
// and white-box views of the cursor.
#ifndef KTRAN_TEST_STOREFIXTURE_H
#define KTRAN_TEST_STOREFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KTranDB.h"
#include "TestAccess.h"

namespace storetest {

struct SField {
    const char* pszId;
    KFIELDTYPE eType;
    unsigned long dwFlags;   // the low 16 bits are the field code
};

// A database that is released with the test, opened and given a schema.
class CStoreDb {
public:
    explicit CStoreDb(const std::vector<SField>& fields = {}, unsigned long dwAppType = 1, int bExclusion = 0)
    {
        EXPECT_EQ(AllocCKTranDB(m_pDB, dwAppType, bExclusion), KRC_OK);
        EXPECT_EQ(m_pDB->Open(), KRC_OK);
        for (const SField& f : fields)
            EXPECT_EQ(m_pDB->AddField(f.pszId, f.pszId, f.eType, f.dwFlags, 0), KRC_OK) << f.pszId;
    }
    // A database on another's map, sharing its schema.
    CStoreDb(CStoreDb& owner, unsigned long dwAppType, int bExclusion)
    {
        const CMapStringToPtr* pMap = nullptr;
        EXPECT_EQ(owner.Db().GetFieldTemplateMap(pMap), KRC_OK);
        EXPECT_EQ(AllocCKTranDB(m_pDB, dwAppType, pMap, bExclusion), KRC_OK);
        EXPECT_EQ(m_pDB->Open(), KRC_OK);
    }
    ~CStoreDb() { FreeCKTranDB(m_pDB); }
    CStoreDb(const CStoreDb&) = delete;
    CStoreDb& operator=(const CStoreDb&) = delete;

    CKTranDB& Db() { return *m_pDB; }
    CKTranDB* operator->() { return m_pDB; }

    CKTranRec* Add(const char* pszId)
    {
        CKTranRec* pRecord = nullptr;
        EXPECT_EQ(m_pDB->AddNew(pszId, pRecord), KRC_OK) << pszId;
        return pRecord;
    }

private:
    CKTranDB* m_pDB = nullptr;
};

inline std::string IdOf(CKTranRec* pRecord)
{
    const char* pszId = nullptr;
    if (pRecord == nullptr || pRecord->GetRecordId(pszId) != KRC_OK)
        return "<none>";
    return pszId;
}

// The cursor's three positions, as records of the list each stands in.
struct SCursor {
    POSITION posCurrent;
    POSITION posPrev;
    POSITION posNext;
};

inline bool operator==(const SCursor& a, const SCursor& b)
{
    return a.posCurrent == b.posCurrent && a.posPrev == b.posPrev && a.posNext == b.posNext;
}

inline SCursor CursorOf(CKTranDB& db)
{
    return {CKTranDBTestAccess::Current(db), CKTranDBTestAccess::Prev(db), CKTranDBTestAccess::Next(db)};
}

// The id of the record at a cursor position, "-" for none.
inline std::string IdAt(CPtrList& list, POSITION pos)
{
    return pos == nullptr ? "-" : IdOf(static_cast<CKTranRec*>(list.GetAt(pos)));
}

// "prev/current/next" by record id, read in the list given.
inline std::string CursorText(CKTranDB& db, CPtrList& list)
{
    const SCursor c = CursorOf(db);
    return IdAt(list, c.posPrev) + "/" + IdAt(list, c.posCurrent) + "/" + IdAt(list, c.posNext);
}

inline std::string CursorText(CKTranDB& db)
{
    return CursorText(db, *CKTranDBTestAccess::RecordList(db));
}

// The ids met walking the whole list.
inline std::string ListIds(CPtrList& list)
{
    std::string strIds;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        strIds += IdOf(static_cast<CKTranRec*>(list.GetNext(pos))) + " ";
    return strIds;
}

}  // namespace storetest

#endif
