// The order a date-sorted group takes: ascending moments, with equal keys
// where the exchange sort's swaps leave them.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "DateSortFixture.h"
#include "database/SortKey.h"

namespace {

using Access = CKTranDBTestAccess;
using Labels = std::vector<int>;

struct SDated {
    double dDate;
    double dTime;
};

Labels SortAll(CSortDb& db)
{
    CPtrArray group;
    db.FillGroup(group);
    EXPECT_EQ(Access::SortByDate(db.Db(), group), KRC_OK);
    return CSortDb::Labels(group);
}

TEST(DateSortOrder, HandPickedGroups)
{
    struct SCase {
        const char* pszName;
        std::vector<SDated> records;
        Labels expected;
    };
    const SCase aCases[] = {
        {"equal keys cross", {{5, kNoValue}, {5, kNoValue}, {3, kNoValue}}, {2, 1, 0}},
        // -0.25 is 06:00 of day zero, later than a missing date (midnight);
        // -1.75 is 18:00 of the day before, later than -1.25; -0.5 and 0.5
        // are one moment, and the later missing date rotates them.
        {"moments around day zero",
         {{-0.25, kNoValue}, {kNoValue, kNoValue}, {-1.25, kNoValue}, {-1.75, kNoValue}, {0.5, kNoValue},
          {-0.5, kNoValue}, {KDATE_NONE, kNoValue}},
         {2, 3, 1, 6, 0, 5, 4}},
        // 700.2 with time 0.75 is 700.75, between its neighbours; unmerged
        // it would come first.
        {"merged time", {{700.8, kNoValue}, {700.2, 0.75}, {700.7, kNoValue}}, {2, 1, 0}},
    };
    for (const SCase& c : aCases) {
        CSortDb db(2);
        for (const SDated& r : c.records)
            db.Add(1, r.dDate, r.dTime);
        EXPECT_EQ(SortAll(db), c.expected) << c.pszName;
    }
}

TEST(DateSortOrder, ApplicationTypeThreeSortsByItsDateAlone)
{
    CSortDb db(3, {{"Fallback", 8, KFT_DATE}, {"Time", 9, KFT_TIME}, {"Date", 11, KFT_DATETIME}});
    // By the code-8 field, or with the times merged, the order would flip.
    CSortDb::SetDate(db.Add(1, 700.2, 0.75), "Fallback", 9.0);
    CSortDb::SetDate(db.Add(1, 700.5, 0.10), "Fallback", 1.0);
    EXPECT_EQ(SortAll(db), (Labels{0, 1}));
    EXPECT_STREQ(Access::SortDateField(db.Db()), "Date");
    EXPECT_TRUE(Access::SortTimeField(db.Db()).IsEmpty());
}

// The sort as written: keys worked out and compared as moments at every
// step.
Labels LiteralSort(CSortDb& db)
{
    CPtrArray group;
    db.FillGroup(group);
    CKSortFields fields;
    KGetSortFields(Access::FieldMap(db.Db()), "Date", "Time", fields);
    auto key = [&](int i) {
        COleDateTime dtKey;
        KGetSortKey(static_cast<CKTranRec*>(group.GetAt(i)), fields, dtKey);
        return dtKey;
    };
    for (int i = 0; i + 1 < group.GetSize(); ++i) {
        for (int j = i + 1; j < group.GetSize(); ++j) {
            if (key(i) > key(j)) {
                void* p = group.GetAt(i);
                group.SetAt(i, group.GetAt(j));
                group.SetAt(j, p);
            }
        }
    }
    return CSortDb::Labels(group);
}

TEST(DateSortOrder, MatchesLiteralSortOnRandomGroups)
{
    // Few distinct moments, negative day numbers, missing dates and times;
    // then the same with dates whose moment is not a number (minus infinity
    // under the chronological mapping, NaN itself), which compare with
    // nothing and stay where they stand.
    const double dInf = std::numeric_limits<double>::infinity();
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> adPlain = {kNoValue, KDATE_NONE, -1.75, -1.25, -0.5, 0.0, 0.5, 700.2, 700.75, 701.0};
    std::vector<double> adWithNaN = adPlain;
    adWithNaN.insert(adWithNaN.end(), {-dInf, dNaN, dInf, -dInf});
    const double adTimes[] = {kNoValue, KDATE_NONE, 0.0, 0.25, 0.75, 3.75};
    const std::vector<double>* apDateSets[] = {&adPlain, &adWithNaN};
    for (const std::vector<double>* pDates : apDateSets) {
        for (unsigned nSeed = 1; nSeed <= 4; ++nSeed) {
            std::mt19937 rng(nSeed);
            CSortDb db(2);
            const int nRecords = 60 + static_cast<int>(rng() % 140);
            for (int i = 0; i < nRecords; ++i)
                db.Add(1, (*pDates)[rng() % pDates->size()], adTimes[rng() % std::size(adTimes)]);
            Labels expected = LiteralSort(db);
            EXPECT_EQ(SortAll(db), expected) << pDates->size() << " dates, seed " << nSeed;
        }
    }
}

}  // namespace
