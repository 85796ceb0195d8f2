// The match index against the literal scan on random databases under random
// operation sequences: after every step that can change what a match sees,
// queries are answered both ways and must agree in everything observable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FaultGuard.h"
#include "MatchIndexFixture.h"

using namespace matchindextest;

namespace {

// Many of these differ only in case, spaces or punctuation, so values that a normalising
// comparison may take as equal come up often. The bytes above 0x7F are negative where char is
// signed, which matters to code that indexes or folds by character.
const char* const kStrings[] = {nullptr, "",      "--",     "()",      " ",        "Smith",   "SMITH",  "smith",
                                "Sm-ith", "S.M.I.T.H", "Smith:J", "Smith J", "smithj", "Jones", "caf\xE9", "CAF\xE9",
                                "caf\xC9"};
const int kIntegers[] = {0, 1, -1, 42};
// 2 and 255 are true without being 1, so comparing raw bytes and comparing truth values can give
// different answers.
const unsigned char kBooleans[] = {0, 1, 2, 255};
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// 0.0 and -0.0 are equal with different bits, while NaN is unequal even to itself. An index keyed
// on bit patterns would disagree with a scan using == on both.
const double kDoubles[] = {0.0, -0.0, 1.5, kNaN, std::numeric_limits<double>::infinity(), 45000.25};
const double kDays[] = {45000.0, 45000.25, 0.0, -0.0, kNaN, KDATE_NONE};
const KFIELDTYPE kTypes[] = {KFT_INTEGER, KFT_FLOAT, KFT_BOOLEAN, KFT_STRING, KFT_DATE,
                             KFT_TIME,    KFT_DATETIME, KFT_TIMESPAN, KFT_BINARY};
// Codes that are compared, excluded by the fixed set, or strict about "".
const unsigned long kCodes[] = {100, 101, 711, 712, 2, 7, 204};

// The plan of one field. Databases 0 and 1 see it through one shared map, while database 2 may get
// other flags for the same id and type.
struct SFieldDef {
    std::string strId;
    KFIELDTYPE eType;
    unsigned long dwFlags;
};

// The values, types and codes a world draws from, and the bits its
// databases' match keys keep.
struct SPools {
    std::vector<const char*> strings;
    std::vector<double> doubles;
    std::vector<double> days;
    std::vector<KFIELDTYPE> types;
    std::vector<unsigned long> codes;
    std::uint64_t qwKeyMask;
};

SPools Everything()
{
    return {{std::begin(kStrings), std::end(kStrings)},
            {std::begin(kDoubles), std::end(kDoubles)},
            {std::begin(kDays), std::end(kDays)},
            {std::begin(kTypes), std::end(kTypes)},
            {std::begin(kCodes), std::end(kCodes)},
            ~std::uint64_t(0)};
}

class CWorld {
public:
    explicit CWorld(unsigned nSeed, SPools pools = Everything()) : m_rng(nSeed), m_pools(std::move(pools))
    {
        m_dwAppType = Below(3) == 0 ? 20 : 1;
        const int bExclusion = static_cast<int>(Below(2));
        const int nFields = 1 + static_cast<int>(Below(4));
        for (int i = 0; i < nFields; ++i)
            m_defs.push_back(NewDef());
        AllocCKTranDB(m_apDb[0], m_dwAppType, bExclusion);
        m_apDb[0]->Open();
        // The other own-map database may flag the same fields otherwise, so
        // that its records compare other fields.
        AllocCKTranDB(m_apDb[2], m_dwAppType, static_cast<int>(Below(2)));
        m_apDb[2]->Open();
        for (const SFieldDef& def : m_defs) {
            m_apDb[0]->AddField(def.strId.c_str(), def.strId.c_str(), def.eType, def.dwFlags, 0);
            m_apDb[2]->AddField(def.strId.c_str(), def.strId.c_str(), def.eType, OtherFlags(def.dwFlags), 0);
        }
        const CMapStringToPtr* pMap = nullptr;
        m_apDb[0]->GetFieldTemplateMap(pMap);
        AllocCKTranDB(m_apDb[1], m_dwAppType, pMap, bExclusion);
        m_apDb[1]->Open();
        if (m_pools.qwKeyMask != ~std::uint64_t(0))
            for (CKTranDB* pDb : m_apDb)
                CKTranDBTestAccess::NarrowMatchKeys(*pDb, m_pools.qwKeyMask);
    }
    ~CWorld()
    {
        m_loose.clear();
        FreeCKTranDB(m_apDb[1]);   // it shares the first one's map
        FreeCKTranDB(m_apDb[0]);
        FreeCKTranDB(m_apDb[2]);
    }
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // One weighted operation out of 100: 18 add, 32 write, 5 toggle, 5 delete, 1 clears, 2 grow, 2
    // renew, 1 assigns and 34 query. A draw of 62, for instance, fails the test for 61 and passes
    // the one for 63, so it grows. A step may do nothing if its target does not exist.
    void Step()
    {
        const unsigned nOp = Below(100);
        if (nOp < 18)
            Add();
        else if (nOp < 50)
            Write(AnyRecord());
        else if (nOp < 55)
            ToggleRecurring(AnyRecord());
        else if (nOp < 60)
            Delete();
        else if (nOp < 61)
            ClearAll();
        else if (nOp < 63)
            Grow();
        else if (nOp < 65)
            RenewLoose();
        else if (nOp < 66)
            Assign();
        else
            Query();
    }

    int m_nQueries = 0;
    int m_nMatches = 0;

    // The keyed candidates that the three indexes verified and found
    // unequal.
    std::uint64_t Misses()
    {
        std::uint64_t nMisses = 0;
        for (CKTranDB* pDb : m_apDb)
            nMisses += CKTranDBTestAccess::MatchMisses(*pDb);
        return nMisses;
    }

private:
    // Gives 0 to n - 1, and n must not be 0, so callers rule out empty containers first. The
    // standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder draws alike with every library.
    unsigned Below(unsigned n) { return static_cast<unsigned>(m_rng() % n); }

    template <class T>
    const T& AnyOf(const std::vector<T>& items)
    {
        return items[Below(static_cast<unsigned>(items.size()))];
    }

    SFieldDef NewDef()
    {
        SFieldDef def;
        def.strId = "F" + std::to_string(m_nNextField++);
        def.eType = AnyOf(m_pools.types);
        def.dwFlags = AnyOf(m_pools.codes);
        if (Below(5) == 0)
            def.dwFlags |= KFF_NO_COMPARE;
        return def;
    }

    unsigned long OtherFlags(unsigned long dwFlags) { return Below(3) == 0 ? AnyOf(m_pools.codes) : dwFlags; }

    CKTranDB& Db(int n) { return *m_apDb[n]; }

    // A snapshot in list order. The pointers hold only until a record is deleted, so callers take
    // a new one each time.
    std::vector<CKTranRec*> Records(int nDb)
    {
        std::vector<CKTranRec*> records;
        CPtrList* pList = CKTranDBTestAccess::RecordList(Db(nDb));
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            records.push_back(static_cast<CKTranRec*>(pList->GetNext(pos)));
        return records;
    }

    // A record of any database, or one of no database.
    CKTranRec* AnyRecord()
    {
        // 0 to 8 spread evenly over the three databases by remainder. 9 means a loose record, or
        // database 0 when there are none, since 9 % 3 is 0. The result is null if the chosen
        // database is empty, which callers must check.
        const unsigned nWhere = Below(10);
        if (nWhere == 9 && !m_loose.empty())
            return m_loose[Below(static_cast<unsigned>(m_loose.size()))].get();
        const std::vector<CKTranRec*> records = Records(static_cast<int>(nWhere % 3));
        return records.empty() ? nullptr : records[Below(static_cast<unsigned>(records.size()))];
    }

    void Add()
    {
        const int nDb = static_cast<int>(Below(3));
        CKTranRec* pRecord = nullptr;
        // Drawn from anywhere, so a copy may cross from one database, and one field map, to
        // another.
        CKTranRec* pSource = AnyRecord();
        if (Below(6) == 0 && pSource != nullptr) {
            Db(nDb).CopyRecord(pSource, pRecord);
        } else {
            const std::string strId = "r" + std::to_string(m_nNextRecord++);
            Db(nDb).AddNew(strId.c_str(), pRecord);
        }
        if (pRecord == nullptr)
            return;
        // Zero to five writes, possibly to the same field twice, so records with unset fields are
        // common.
        const int nWrites = static_cast<int>(Below(6));
        for (int i = 0; i < nWrites; ++i)
            Write(pRecord);
    }

    const SFieldDef& AnyDef() { return m_defs[Below(static_cast<unsigned>(m_defs.size()))]; }

    void Write(CKTranRec* pRecord)
    {
        if (pRecord == nullptr)
            return;
        const SFieldDef& def = AnyDef();
        const char* pszId = def.strId.c_str();
        // Now and then the type is not the field's: the write is refused.
        const KFIELDTYPE eType = Below(12) == 0 ? kTypes[Below(9)] : def.eType;
        switch (eType) {
        case KFT_INTEGER: pRecord->SetField(pszId, kIntegers[Below(4)]); break;
        case KFT_FLOAT: pRecord->SetField(pszId, AnyOf(m_pools.doubles)); break;
        case KFT_BOOLEAN: pRecord->SetField(pszId, kBooleans[Below(4)]); break;
        case KFT_STRING: WriteString(*pRecord, pszId); break;
        case KFT_DATE:
        case KFT_TIME:
        case KFT_DATETIME: {
            COleDateTime dt(AnyOf(m_pools.days));
            if (Below(8) == 0)
                dt.SetStatus(COleDateTime::invalid);
            pRecord->SetField(pszId, dt, eType);
            break;
        }
        case KFT_TIMESPAN: pRecord->SetField(pszId, COleDateTimeSpan(AnyOf(m_pools.days))); break;
        case KFT_BINARY: pRecord->SetField(pszId, Below(3) == 0 ? nullptr : m_block.data() + 6 * Below(2)); break;
        }
    }

    void WriteString(CKTranRec& record, const char* pszId)
    {
        const char* pszValue = AnyOf(m_pools.strings);
        if (Below(10) == 0) {
            // A write that runs out of memory leaves the field empty.
            FaultGuard guard;
            AfxFaultArmOnce(static_cast<long>(Below(3)), AFX_FAULT_MEMORY);
            record.SetField(pszId, pszValue);
            return;
        }
        if (Below(10) == 0) {
            tagKFIELD value{};
            value.pszValue = pszValue;
            record.SetField(pszId, KFT_STRING, value);
            return;
        }
        record.SetField(pszId, pszValue);
    }

    void ToggleRecurring(CKTranRec* pRecord)
    {
        if (pRecord == nullptr)
            return;
        if (pRecord->IsRecurringRecord()) {
            // A record owns its object only while recurring.
            pRecord->SetRecurringObject(nullptr);
            pRecord->SetRecurRecStatus(0);
            return;
        }
        pRecord->SetRecurRecStatus(1);
        if (Below(4) == 0)
            return;   // recurring without an object: every read is refused
        CJournalRecurring::SAnswers answers{};
        answers.pszText = AnyOf(m_pools.strings);
        answers.dNumber = AnyOf(m_pools.doubles);
        answers.bRetype = Below(3) == 0;
        answers.bAnswer = Below(6) != 0;
        answers.rc = Below(5) == 0 ? KRC_NODATA : KRC_OK;
        pRecord->SetRecurringObject(new CJournalRecurring("object" + std::to_string(m_nNextObject++), answers));
    }

    void Delete()
    {
        const int nDb = static_cast<int>(Below(3));
        const std::vector<CKTranRec*> records = Records(nDb);
        if (records.empty())
            return;
        const char* pszId = nullptr;
        records[Below(static_cast<unsigned>(records.size()))]->GetRecordId(pszId);
        CKTranRec* pAt = nullptr;
        // Deletion acts on the cursor, so the record must be reached first. If that fails nothing
        // is deleted, as the cursor might stand elsewhere.
        if (pszId != nullptr && Db(nDb).GoToRecord(pszId, pAt) == KRC_OK)
            Db(nDb).DeleteCurrentRecord();
    }

    // A record takes another's values by assignment. Only between records
    // of one map: a record that took another database's map could outlive
    // that map here.
    void Assign()
    {
        CKTranRec* pTarget = AnyRecord();
        CKTranRec* pSource = AnyRecord();
        const CMapStringToPtr* pTargetMap = nullptr;
        const CMapStringToPtr* pSourceMap = nullptr;
        if (pTarget == nullptr || pSource == nullptr || pTarget == pSource)
            return;
        pTarget->GetFieldTemplateMap(pTargetMap);
        pSource->GetFieldTemplateMap(pSourceMap);
        // Databases 0 and 1 share a map, so assignment between their records is allowed, as it is
        // for loose records on the same map.
        if (pTargetMap == pSourceMap)
            *pTarget = *pSource;
    }

    void ClearAll() { Db(static_cast<int>(Below(3))).DeleteAllRecords(); }

    // A field added late: only an own map without records grows. The
    // first map is shared, so the second database's records come up short.
    void Grow()
    {
        // Never database 1, which has no map of its own. Its records are instead left with fewer
        // fields than the map when database 0 grows.
        const int nDb = Below(2) == 0 ? 0 : 2;
        if (Db(nDb).GetRecordCount() != 0 || m_defs.size() >= 7)
            return;
        const SFieldDef def = NewDef();
        Db(nDb).AddField(def.strId.c_str(), def.strId.c_str(), def.eType, def.dwFlags, 0);
        m_defs.push_back(def);
    }

    // Records of no database: one made on a map, and a copy of a record.
    void RenewLoose()
    {
        const int nDb = Below(2) == 0 ? 0 : 2;
        const CMapStringToPtr* pMap = nullptr;
        Db(nDb).GetFieldTemplateMap(pMap);
        if (Below(2) == 0) {
            // Made with a null id, so loose records without an id take part in the queries as
            // well.
            m_loose.push_back(std::make_unique<CKTranRec>(nullptr, pMap));
            for (int i = 0; i < 4; ++i)
                Write(m_loose.back().get());
        } else if (CKTranRec* pSource = AnyRecord()) {
            m_loose.push_back(std::make_unique<CKTranRec>(*pSource));
        }
        // Keeps at most four loose records and drops the oldest.
        if (m_loose.size() > 4)
            m_loose.erase(m_loose.begin());
    }

    // The given record may belong to the queried database, to another one or to none. Nothing may
    // change between the two observations, as Observe restores the field walk but does not undo
    // other changes.
    void Query()
    {
        CKTranRec* pGiven = AnyRecord();
        if (pGiven == nullptr)
            return;
        CKTranDB& db = Db(static_cast<int>(Below(3)));
        // Either may go first: the first one builds what is built lazily.
        const bool bIndexFirst = Below(2) == 0;
        const SObserved first = Observe(db, pGiven, bIndexFirst);
        const SObserved second = Observe(db, pGiven, !bIndexFirst);
        ++m_nQueries;
        if (first.rc == KRC_OK)
            ++m_nMatches;
        // Swapped back so that the index's answer is always the left operand in a failure message.
        // The assertion leaves only this function, and the loops in the test stop by checking
        // HasFailure.
        ASSERT_EQ(bIndexFirst ? first : second, bIndexFirst ? second : first) << "query " << m_nQueries;
    }

    std::mt19937 m_rng;
    SPools m_pools;
    unsigned long m_dwAppType = 1;
    std::vector<SFieldDef> m_defs;
    CKTranDB* m_apDb[3] = {nullptr, nullptr, nullptr};
    std::vector<std::unique_ptr<CKTranRec>> m_loose;
    int m_nNextField = 0;
    int m_nNextRecord = 0;
    int m_nNextObject = 0;
    // Two blocks: 4-byte length words with their payloads.
    std::vector<unsigned char> m_block{2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 'c'};
};

TEST(MatchIndexDifferential, RandomOperationsAnswerAsTheScan)
{
    int nQueries = 0;
    int nMatches = 0;
    for (unsigned nSeed = 1; nSeed <= 300 && !testing::Test::HasFailure(); ++nSeed) {
        CWorld world(nSeed);
        for (int nStep = 0; nStep < 400 && !testing::Test::HasFailure(); ++nStep) {
            SCOPED_TRACE("seed " + std::to_string(nSeed) + " step " + std::to_string(nStep));
            world.Step();
        }
        nQueries += world.m_nQueries;
        nMatches += world.m_nMatches;
        // Keys tell apart every two values that can never be equal: a
        // candidate proposed is always the answer.
        EXPECT_EQ(world.Misses(), 0u) << "seed " << nSeed;
    }
    // The generator must reach both answers often, or it tests little.
    EXPECT_GT(nQueries, 10000);
    EXPECT_GT(nMatches, nQueries / 20);
    EXPECT_LT(nMatches, nQueries - nQueries / 20);
}

// nLength letters, no two neighbours alike, none in the strip set.
std::string Letters(std::size_t nLength)
{
    std::string str;
    for (std::size_t i = 0; i < nLength; ++i)
        str += static_cast<char>('a' + i % 26);
    return str;
}

// Data made to put many values that are not equal under one key (or, with
// the keys narrowed, every value under a handful): the index must still
// answer as the scan, and with full keys verify no candidate in vain.
TEST(MatchIndexDifferential, AdversarialShapesAnswerAsTheScan)
{
    // Longer than the key's 256-byte chunks: the same text in other case
    // and spacing, one letter changed, and stripped characters only.
    static const std::string s_strLong = Letters(700);
    static const std::string s_strNoisy = [] {
        std::string str;
        for (std::size_t i = 0; i < s_strLong.size(); ++i)
            str += std::string(i % 5 == 0 ? "- " : "") + static_cast<char>(s_strLong[i] - 'a' + 'A');
        return str;
    }();
    static const std::string s_strChanged = s_strLong.substr(0, 650) + "!" + s_strLong.substr(651);
    static const std::string s_strDashes(600, '-');
    static const std::string s_strLongDashed = s_strLong + "--";
    const std::vector<KFIELDTYPE> stringsOnly = {KFT_STRING};
    const std::vector<double> numbers = {1.5};
    const std::vector<double> days = {45000.0};
    const std::uint64_t qwFull = ~std::uint64_t(0);
    SPools oneKey = Everything();
    oneKey.qwKeyMask = 0;
    SPools fewKeys = Everything();
    fewKeys.qwKeyMask = 3;
    const struct {
        const char* pszName;
        SPools pools;
    } shapes[] = {
        {"every compared text \"\" under the subject code", {{""}, numbers, days, stringsOnly, {711}, qwFull}},
        {"\"\" under the subject code, now and then null or stripped",
         {{"", "", "", "", nullptr, "--"}, numbers, days, stringsOnly, {711, 100}, qwFull}},
        {"every value \"--\"", {{"--"}, numbers, days, stringsOnly, {100, 711}, qwFull}},
        {"null, \"\" and stripped characters only",
         {{nullptr, "", "--", " ", "-.-", "x"}, numbers, days, stringsOnly, {100, 711, 101}, qwFull}},
        {"long strings",
         {{s_strLong.c_str(), s_strNoisy.c_str(), s_strChanged.c_str(), s_strDashes.c_str(), s_strLongDashed.c_str(),
           "", nullptr},
          numbers,
          days,
          stringsOnly,
          {100, 711},
          qwFull}},
        {"NaN",
         {{"", nullptr},
          {kNaN, kNaN, 0.0, -0.0},
          {kNaN, 0.0, -0.0, KDATE_NONE},
          {KFT_FLOAT, KFT_DATE, KFT_DATETIME, KFT_TIMESPAN, KFT_STRING},
          {100, 711},
          qwFull}},
        {"one key shared by every record", oneKey},
        {"one key shared by null, \"\" and stripped characters",
         {{nullptr, "", "--", " "}, numbers, days, stringsOnly, {100, 711}, 0}},
        {"four keys shared by every record", fewKeys},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.pszName);
        int nQueries = 0;
        for (unsigned nSeed = 1; nSeed <= 60 && !testing::Test::HasFailure(); ++nSeed) {
            CWorld world(nSeed, shape.pools);
            for (int nStep = 0; nStep < 400 && !testing::Test::HasFailure(); ++nStep) {
                SCOPED_TRACE("seed " + std::to_string(nSeed) + " step " + std::to_string(nStep));
                world.Step();
            }
            nQueries += world.m_nQueries;
            if (shape.pools.qwKeyMask == qwFull) {
                EXPECT_EQ(world.Misses(), 0u) << "seed " << nSeed;
            }
        }
        if (!testing::Test::HasFailure()) {
            EXPECT_GT(nQueries, 1000);
        }
    }
}

}  // namespace
