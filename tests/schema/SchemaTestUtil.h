// Shared pieces of the schema tests: a field definition row, an open
// database that owns its map, and a way to read the schema back.
#ifndef KTRAN_TEST_SCHEMATESTUTIL_H
#define KTRAN_TEST_SCHEMATESTUTIL_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "KTranDB.h"
#include "TestAccess.h"

struct FieldDef {
    const char* pszId;
    const char* pszName;
    KFIELDTYPE eType;
    unsigned long dwFlags;
    unsigned short wOrder;
};

using DB = CKTranDBTestAccess;

// One field as the walk reports it.
struct WalkedField {
    std::string strId;
    std::string strName;
    KFIELDTYPE eType;
    unsigned long dwFlags;
    unsigned short wOrder;
    bool operator==(const WalkedField& o) const
    {
        return strId == o.strId && strName == o.strName && eType == o.eType && dwFlags == o.dwFlags &&
               wOrder == o.wOrder;
    }
};

inline std::ostream& operator<<(std::ostream& os, const WalkedField& f)
{
    return os << f.strId << "/" << f.strName << "/" << f.eType << "/0x" << std::hex << f.dwFlags << std::dec << "/"
              << f.wOrder;
}

// A complete walk of the database's schema.
inline std::vector<WalkedField> WalkSchema(CKTranDB& db)
{
    std::vector<WalkedField> out;
    CString strId, strName;
    KFIELDTYPE eType = KFT_INTEGER;
    unsigned long dwFlags = 0;
    unsigned short wOrder = 0;
    for (KRETURNCODE rc = db.GetFirstFieldInfo(strId, strName, eType, dwFlags, wOrder); rc == KRC_OK;
         rc = db.GetNextFieldInfo(strId, strName, eType, dwFlags, wOrder))
        out.push_back({strId.GetString(), strName.GetString(), eType, dwFlags, wOrder});
    return out;
}

// The slot of a field, read straight from its template.
inline int SlotOf(CKTranDB& db, const char* pszId)
{
    void* p = nullptr;
    if (!DB::FieldMap(db)->Lookup(pszId, p) || p == nullptr)
        return -99;
    return static_cast<tagKTRANFIELDTEMPLATE*>(p)->nIndex;
}

// An open, empty database with a map of its own.
class OwnedSchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AllocCKTranDB(m_pDB, 0, 0), KRC_OK);
        m_pDB->Open();
    }
    void TearDown() override { FreeCKTranDB(m_pDB); }

    void Define(std::initializer_list<FieldDef> defs)
    {
        for (const FieldDef& d : defs)
            ASSERT_EQ(m_pDB->AddField(d.pszId, d.pszName, d.eType, d.dwFlags, d.wOrder), KRC_OK) << d.pszId;
    }

    // The emptiness test counts list entries and the release passes an entry
    // without a record over, so a null entry stands for a record here.
    static void HoldRecord(CKTranDB& db) { DB::RecordList(db)->AddTail(nullptr); }

    CKTranDB* m_pDB = nullptr;
};

#endif
