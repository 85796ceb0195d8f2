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

// Sequence number nCode of length nLength over the given keys, as digits.
std::vector<double> NthSequenceOver(long nCode, int nLength, const std::vector<double>& adAlphabet)
{
    const long nDistinct = static_cast<long>(adAlphabet.size());
    std::vector<double> adKeys(static_cast<size_t>(nLength));
    for (double& d : adKeys) {
        d = adAlphabet[static_cast<size_t>(nCode % nDistinct)];
        nCode /= nDistinct;
    }
    return adKeys;
}

long PowerOf(long nBase, int nExponent)
{
    long n = 1;
    for (int i = 0; i < nExponent; ++i)
        n *= nBase;
    return n;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The premise of the fast order with NaN keys, checked on the literal sort
// itself: every NaN key stays where it stood, and the other keys end in the
// order the sort gives them when run on them alone.
TEST(DateSortExchangeOrder, LiteralSortLeavesNaNKeysInPlaceAndSortsTheRestAlone)
{
    const std::vector<double> adAlphabet = {kNaN, 0, 1, 2};
    for (int nLength = 0; nLength <= 8; ++nLength) {
        for (long nCode = 0; nCode < PowerOf(4, nLength); ++nCode) {
            const std::vector<double> adKeys = NthSequenceOver(nCode, nLength, adAlphabet);
            std::vector<int> anComparable;
            std::vector<double> adRest;
            for (int i = 0; i < nLength; ++i) {
                if (!std::isnan(adKeys[static_cast<size_t>(i)])) {
                    anComparable.push_back(i);
                    adRest.push_back(adKeys[static_cast<size_t>(i)]);
                }
            }
            const std::vector<int> anRestOrder = LiteralExchangeSort(adRest);
            std::vector<int> anExpected(adKeys.size());
            size_t k = 0;
            for (int p = 0; p < nLength; ++p)
                anExpected[static_cast<size_t>(p)] =
                    std::isnan(adKeys[static_cast<size_t>(p)]) ? p : anComparable[static_cast<size_t>(anRestOrder[k++])];
            ASSERT_EQ(LiteralExchangeSort(adKeys), anExpected) << "length " << nLength << ", sequence " << nCode;
        }
    }
}

TEST(DateSortExchangeOrder, MatchesLiteralSortWithNaNKeysMixedIn)
{
    // Every sequence up to the given length over NaN and a few keys (an
    // infinity among them, which does compare).
    struct SAlphabet {
        std::vector<double> adKeys;
        int nMaxLength;
    };
    const double dInf = std::numeric_limits<double>::infinity();
    const SAlphabet aAlphabets[] = {
        {{kNaN}, 6},
        {{kNaN, 1}, 12},
        {{kNaN, 1, 0}, 9},
        {{0, kNaN, 2, 1}, 8},
        {{kNaN, -dInf, dInf, 0.5, -0.5}, 6},
    };
    for (const SAlphabet& a : aAlphabets) {
        for (int nLength = 0; nLength <= a.nMaxLength; ++nLength) {
            for (long nCode = 0; nCode < PowerOf(static_cast<long>(a.adKeys.size()), nLength); ++nCode) {
                const std::vector<double> adKeys = NthSequenceOver(nCode, nLength, a.adKeys);
                ASSERT_EQ(FastOrder(adKeys), LiteralExchangeSort(adKeys))
                    << a.adKeys.size() << " keys, length " << nLength << ", sequence " << nCode;
            }
        }
    }

    // Longer random sequences: NaN keys rare, common, or nearly all.
    struct SRandom {
        unsigned nSeed;
        int nSequences;
        int nMaxLength;
        int nMaxDistinct;
        unsigned nNaNPerMille;
    };
    const SRandom aRandom[] = {
        {11, 2000, 60, 4, 100},
        {12, 300, 400, 8, 20},
        {13, 300, 400, 100, 500},
        {14, 5, 2000, 6, 950},
        {15, 5, 2000, 40, 5},
    };
    for (const SRandom& c : aRandom) {
        std::mt19937 rng(c.nSeed);
        for (int s = 0; s < c.nSequences; ++s) {
            const int nLength = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.nMaxLength));
            const int nDistinct = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.nMaxDistinct));
            std::vector<double> adKeys(static_cast<size_t>(nLength));
            for (double& d : adKeys) {
                d = static_cast<double>(rng() % static_cast<unsigned>(nDistinct));
                if (rng() % 1000 < c.nNaNPerMille)
                    d = kNaN;
            }
            ASSERT_EQ(FastOrder(adKeys), LiteralExchangeSort(adKeys)) << "seed " << c.nSeed << ", sequence " << s;
        }
    }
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
    // Without NaN keys, and with them (their own scratch arrays).
    const std::vector<std::vector<double>> aKeySets = {{4, 2, 2, 9, 1}, {4, kNaN, 2, 2, kNaN, 9, 1}};
    for (const std::vector<double>& adKeys : aKeySets) {
        std::vector<int> anOrder(adKeys.size());
        // Each scratch allocation fails in turn, until a call gets through;
        // nothing may leak on the way out.
        long nRaised = 0;
        for (long nOkBefore = 0; nOkBefore < 100; ++nOkBefore) {
            AfxFaultArmOnce(nOkBefore, AFX_FAULT_MEMORY);
            try {
                EXPECT_EQ(KExchangeSortOrder(adKeys.data(), static_cast<int>(adKeys.size()), anOrder.data()),
                          KRC_OK);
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
}

}  // namespace
