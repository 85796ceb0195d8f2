// A field template map built by hand, the way a database holds one, so that
// records can be tested without a database. The map owns its templates and
// releases them, with their names, when it goes.
#ifndef KTRAN_TEST_RECORDFIXTURE_H
#define KTRAN_TEST_RECORDFIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "KTranDB.h"
#include "LogCapture.h"
#include "TestAccess.h"
#include "kvUtil.h"

class FieldMap {
public:
    FieldMap() = default;
    ~FieldMap() { Clear(); }

    // Adds a template under pszId with the next slot.
    tagKTRANFIELDTEMPLATE* Add(const char* pszId, KFIELDTYPE eType, const char* pszName = "Name",
                               std::uint32_t dwFlags = 0, std::uint16_t wOrder = 0)
    {
        return AddAt(pszId, eType, m_map.GetCount(), pszName, dwFlags, wOrder);
    }

    // Adds a template with a slot of the test's choice (one the records may
    // not have).
    tagKTRANFIELDTEMPLATE* AddAt(const char* pszId, KFIELDTYPE eType, int nIndex, const char* pszName = "Name",
                                 std::uint32_t dwFlags = 0, std::uint16_t wOrder = 0)
    {
        tagKTRANFIELDTEMPLATE* pTemplate = AfxNew<tagKTRANFIELDTEMPLATE>();
        pTemplate->eType = eType;
        pTemplate->dwFlags = dwFlags;
        pTemplate->wDisplayOrder = wOrder;
        pTemplate->pszName = nullptr;
        AllocKestString(pTemplate->pszName, pszName);
        pTemplate->nIndex = nIndex;
        m_map.SetAt(pszId, pTemplate);
        return pTemplate;
    }

    // An entry without a template, which readers must pass over.
    void AddNull(const char* pszId) { m_map.SetAt(pszId, nullptr); }

    void Clear()
    {
        POSITION pos = m_map.GetStartPosition();
        while (pos != nullptr) {
            const char* pszId = nullptr;
            void* pEntry = nullptr;
            m_map.GetNextAssoc(pos, pszId, pEntry);
            tagKTRANFIELDTEMPLATE* pTemplate = static_cast<tagKTRANFIELDTEMPLATE*>(pEntry);
            if (pTemplate != nullptr)
                FreeKestString(pTemplate->pszName);
            AfxDelete(pTemplate);
        }
        m_map.RemoveAll();
    }

    CMapStringToPtr& Map() { return m_map; }
    const CMapStringToPtr* Ptr() const { return &m_map; }

    FieldMap(const FieldMap&) = delete;
    FieldMap& operator=(const FieldMap&) = delete;

private:
    CMapStringToPtr m_map;
};

// One field of every type, and one of a type no field may have, in this
// order (so slot i is the i-th row).
struct StandardField {
    const char* pszId;
    KFIELDTYPE eType;
};

inline const std::vector<StandardField>& StandardFields()
{
    static const std::vector<StandardField> fields = {
        {"int", KFT_INTEGER}, {"flt", KFT_FLOAT},    {"bool", KFT_BOOLEAN},
        {"str", KFT_STRING},  {"date", KFT_DATE},    {"time", KFT_TIME},
        {"dtm", KFT_DATETIME}, {"span", KFT_TIMESPAN}, {"bin", KFT_BINARY},
        {"odd", static_cast<KFIELDTYPE>(42)},
    };
    return fields;
}

inline void AddStandardFields(FieldMap& map)
{
    for (const StandardField& f : StandardFields())
        map.Add(f.pszId, f.eType, f.pszId);
}

// A map already holding the standard fields, for fixtures whose records
// are members made before SetUp runs.
class StandardFieldMap : public FieldMap {
public:
    StandardFieldMap() { AddStandardFields(*this); }
};

// A binary block (length word, payload) owned by the test.
class Block {
public:
    explicit Block(const std::string& strPayload)
    {
        AllocKestBinary(m_pb, strPayload.data(), strPayload.size());
    }
    ~Block() { FreeKestBinary(m_pb); }
    const unsigned char* Get() const { return m_pb; }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

private:
    unsigned char* m_pb = nullptr;
};

inline std::string BlockPayload(const unsigned char* pb)
{
    if (pb == nullptr)
        return "<null>";
    return std::string(reinterpret_cast<const char*>(pb) + 4, GetKestBinarySize(pb));
}

// A record whose value array could not be created: only the array
// allocation fails (the record itself and its id copy come before it).
inline CKTranRec* NewRecordWithoutValues(const char* pszId, CMapStringToPtr* pIndex, const CMapStringToPtr* pMap)
{
    CKTranRec* pRecord = nullptr;
    {
        FaultGuard guard;
        AfxFaultArm(pszId != nullptr ? 2 : 1, AFX_FAULT_MEMORY);
        pRecord = new CKTranRec(pszId, pIndex, pMap);
    }
    EXPECT_EQ(CKTranRecTestAccess::Values(*pRecord), nullptr);
    return pRecord;
}

#endif
