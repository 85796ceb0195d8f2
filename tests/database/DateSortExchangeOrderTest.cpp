// The fast order function against the exchange sort itself, run literally.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "FaultGuard.h"
#include "database/ExchangeOrder.h"
#include "kvUtil.h"

namespace {

// The reference: the sort as written, on the same keys.
std::vector<int> LiteralExchangeSort(const std::vector<double>& adKeys)
{
    const int n = static_cast<int>(adKeys.size());
    std::vector<int> anOrder(adKeys.size());
    for (int i = 0; i < n; ++i)
        anOrder[i] = i;
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (adKeys[anOrder[i]] > adKeys[anOrder[j]])
                std::swap(anOrder[i], anOrder[j]);
    return anOrder;
}

std::vector<int> FastOrder(const std::vector<double>& adKeys)
{
    std::vector<int> anOrder(adKeys.size(), -1);
    EXPECT_EQ(KExchangeSortOrder(adKeys.data(), static_cast<int>(adKeys.size()), anOrder.data()), KRC_OK);
    return anOrder;
}

// Sequence number nCode of length nLength over nDistinct keys, as digits.
std::vector<double> NthSequence(long nCode, int nLength, int nDistinct)
{
    std::vector<double> adKeys(static_cast<size_t>(nLength));
    for (double& d : adKeys) {
        d = static_cast<double>(nCode % nDistinct);
        nCode /= nDistinct;
    }
    return adKeys;
}

TEST(DateSortExchangeOrder, MatchesLiteralSortOnEveryShortSequence)
{
    for (int nDistinct = 1; nDistinct <= 4; ++nDistinct) {
        for (int nLength = 0; nLength <= 8; ++nLength) {
            long nSequences = 1;
            for (int i = 0; i < nLength; ++i)
                nSequences *= nDistinct;
            for (long nCode = 0; nCode < nSequences; ++nCode) {
                std::vector<double> adKeys = NthSequence(nCode, nLength, nDistinct);
                ASSERT_EQ(FastOrder(adKeys), LiteralExchangeSort(adKeys))
                    << "length " << nLength << ", " << nDistinct << " keys, sequence " << nCode;
            }
        }
    }
}

TEST(DateSortExchangeOrder, MatchesLiteralSortOnRandomSequencesWithManyTies)
{
    struct SCase {
        unsigned nSeed;
        int nSequences;
        int nMaxLength;
        int nMaxDistinct;
    };
    const SCase aCases[] = {
        {1, 3000, 40, 3},     // short, nearly all keys tied
        {2, 1000, 200, 8},    // longer, a few tie classes
        {3, 500, 200, 60},    // mostly distinct keys
        {4, 6, 2000, 5},      // long sequences, huge tie classes
        {5, 4, 2000, 300},
    };
    for (const SCase& c : aCases) {
        std::mt19937 rng(c.nSeed);
        for (int s = 0; s < c.nSequences; ++s) {
            int nLength = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.nMaxLength));
            int nDistinct = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.nMaxDistinct));
            std::vector<double> adKeys(static_cast<size_t>(nLength));
            for (double& d : adKeys)
                d = static_cast<double>(rng() % static_cast<unsigned>(nDistinct)) * 0.25 - 3.0;
            ASSERT_EQ(FastOrder(adKeys), LiteralExchangeSort(adKeys)) << "seed " << c.nSeed << ", sequence " << s;
        }
    }
}

TEST(DateSortExchangeOrder, EqualKeysEndAsTheSwapsLeaveThem)
{
    // The last 5 passes the first one while both are carried past the 3.
    EXPECT_EQ(FastOrder({5, 5, 3}), (std::vector<int>{2, 1, 0}));
    // Zero and negative zero are the same key.
    EXPECT_EQ(FastOrder({0.0, -0.0, -1.0}), LiteralExchangeSort({0.0, -0.0, -1.0}));
}

TEST(DateSortExchangeOrder, IncomparableKeysOrderAsTheLiteralSort)
{
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> aSequences = {
        {3, dNaN, 1, 2},
        {dNaN, 5, 5, 3, dNaN, 1},
        {2, 1, dNaN},
    };
    for (const std::vector<double>& adKeys : aSequences)
        EXPECT_EQ(FastOrder(adKeys), LiteralExchangeSort(adKeys));
}

TEST(DateSortExchangeOrder, RefusesMissingArrays)
{
    double adKeys[2] = {1, 0};
    int anOrder[2] = {-1, -1};
    SetLastKestError(0);
    EXPECT_EQ(KExchangeSortOrder(nullptr, 2, anOrder), KRC_ERROR);
    EXPECT_EQ(GetLastKestError(), KERR_BAD_POINTER);
    EXPECT_EQ(KExchangeSortOrder(adKeys, 2, nullptr), KRC_ERROR);
    // Nothing to order needs no arrays.
    EXPECT_EQ(KExchangeSortOrder(nullptr, 0, nullptr), KRC_OK);
    EXPECT_EQ(KExchangeSortOrder(nullptr, -1, nullptr), KRC_OK);
}

TEST(DateSortExchangeOrder, OutOfMemoryRaisesTheClassLibraryException)
{
    FaultGuard guard;
    const std::vector<double> adKeys = {4, 2, 2, 9, 1};
    std::vector<int> anOrder(adKeys.size());
    // Each scratch allocation fails in turn, until a call gets through;
    // nothing may leak on the way out.
    long nRaised = 0;
    for (long nOkBefore = 0; nOkBefore < 100; ++nOkBefore) {
        AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
        try {
            EXPECT_EQ(KExchangeSortOrder(adKeys.data(), static_cast<int>(adKeys.size()), anOrder.data()), KRC_OK);
        } catch (CMemoryException* e) {
            e->Delete();
            ++nRaised;
        }
        long nHits = AfxFaultHits();
        AfxFaultDisarm();
        if (nHits == 0)
            break;
    }
    EXPECT_GT(nRaised, 0);
    EXPECT_EQ(anOrder, LiteralExchangeSort(adKeys));
}

}  // namespace
