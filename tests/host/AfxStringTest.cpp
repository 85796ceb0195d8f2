// CString: inline and heap texts, aliasing sources, formatting, byte-wise
// comparison, and the old value kept when an allocation fails.
#include <gtest/gtest.h>

#include <string>

#include "FaultGuard.h"
#include "afxfault.h"
#include "afxstr.h"

namespace {

const std::string kInlineMax(47, 'i');   // the longest text held inside
const std::string kLong(120, 'L');

TEST(AfxString, ConstructionAndCopy)
{
    struct Case {
        const char* pszName;
        const char* pszText;
        const char* pszExpected;
    };
    const Case aCases[] = {
        {"null", nullptr, ""},
        {"empty", "", ""},
        {"short", "abc", "abc"},
        {"longest inline", kInlineMax.c_str(), kInlineMax.c_str()},
        {"long", kLong.c_str(), kLong.c_str()},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CString str(c.pszText);
        CString strCopy(str);
        // These 58 characters are past the inline 47, so the assignment replaces a heap text: with
        // a shorter one in the first four rows, with a longer one in the last.
        CString strAssigned("something else entirely, and longer than the inline buffer");
        strAssigned = str;
        for (const CString* p : {&str, &strCopy, &strAssigned}) {
            EXPECT_STREQ(static_cast<const char*>(*p), c.pszExpected);
            EXPECT_EQ(p->GetLength(), static_cast<int>(std::string(c.pszExpected).size()));
            EXPECT_EQ(p->IsEmpty() != 0, c.pszExpected[0] == '\0');
        }
        // The casts make this a comparison of addresses, not of texts, so two strings sharing one
        // buffer would fail even with equal content.
        EXPECT_NE(static_cast<const char*>(strCopy), static_cast<const char*>(str))
            << "a copy owns its own text";
    }
}

TEST(AfxString, SourcesInsideTheStringItself)
{
    for (const std::string& strText : {std::string("short text"), kLong}) {
        SCOPED_TRACE(strText.size());
        CString str(strText.c_str());
        const CString& rSame = str;
        // Self-assignment: an assignment that dropped the old text before reading the source would
        // lose it here.
        str = rSame;
        EXPECT_EQ(std::string(str), strText);

        // Source and target share one buffer, so the copy must cope with overlap: "short text"
        // becomes "rt text".
        str = str.GetString() + 3;   // its own tail, overlapping
        EXPECT_EQ(std::string(str), strText.substr(3));

        str = strText.c_str();
        // The long text grows from 120 to 240 characters while its source is the very string being
        // enlarged, so the old characters must stay readable until they are copied.
        str += str;
        EXPECT_EQ(std::string(str), strText + strText);

        str = strText.c_str();
        // Both arguments point into the string being overwritten, so the result has to be complete
        // before the old text goes. The short text gives 23 characters and stays inline, the long
        // one gives 243.
        str.Format("[%s|%s]", str.GetString(), str.GetString());
        EXPECT_EQ(std::string(str), "[" + strText + "|" + strText + "]");
    }
}

TEST(AfxString, FormatMeasuresBeyondTheInlineBuffer)
{
    CString str("old");
    str.Format("%s-%d-%s", kLong.c_str(), 42, kLong.c_str());
    EXPECT_EQ(std::string(str), kLong + "-42-" + kLong);
    // The 4 stands for "-42-": 120 + 4 + 120 = 244 characters.
    EXPECT_EQ(str.GetLength(), static_cast<int>(2 * kLong.size() + 4));

    // A short result after a long one: nothing of the 244 characters may show behind it.
    str.Format("%d%%", 7);
    EXPECT_STREQ(str, "7%");

    std::string strHuge(2000, 'h');
    str.Format("%s", strHuge.c_str());
    EXPECT_EQ(std::string(str), strHuge);
}

TEST(AfxString, AppendAndConcatenate)
{
    CString str;
    std::string strExpected;
    // Growing one character at a time crosses from the inline buffer to the heap at the 48th
    // character, where the text so far has to move along.
    for (int i = 0; i < 200; ++i) {
        str += static_cast<char>('a' + i % 26);
        strExpected += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(std::string(str), strExpected);

    CString strA("ab");
    // Concatenation builds a new string and leaves strA as "ab", which the check after the null
    // append relies on.
    EXPECT_STREQ(strA + "cd", "abcd");
    EXPECT_STREQ(strA + CString(kLong.c_str()), ("ab" + kLong).c_str());
    strA += static_cast<const char*>(nullptr);
    EXPECT_STREQ(strA, "ab");

    strA.Empty();
    EXPECT_TRUE(strA.IsEmpty());
    EXPECT_STREQ(strA, "");
}

TEST(AfxString, ComparisonIsByteForByte)
{
    struct Case {
        // Must not be null, because the trace below puts it into a std::string; a null belongs in
        // pszB.
        const char* pszA;
        const char* pszB;
        bool bEqual;
    };
    const Case aCases[] = {
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"abc", "abcd", false},
        {"", "", true},
        {"", nullptr, true},   // null reads as the empty string
        {"x", nullptr, false},
        {"\xC3\xA9", "\xC3\x89", false},
        {kLong.c_str(), kLong.c_str(), true},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(std::string(c.pszA) + " / " + (c.pszB ? c.pszB : "(null)"));
        CString strA(c.pszA);
        CString strB(c.pszB);
        // Both operators are tried with a string on each side and with a plain pointer on either
        // side, so each overload has to agree with the others, null included.
        EXPECT_EQ(strA == strB, c.bEqual);
        EXPECT_EQ(strA != strB, !c.bEqual);
        EXPECT_EQ(strA == c.pszB, c.bEqual);
        EXPECT_EQ(c.pszB == strA, c.bEqual);
        EXPECT_EQ(strA != c.pszB, !c.bEqual);
        EXPECT_EQ(c.pszB != strA, !c.bEqual);
    }
}

TEST(AfxString, TextsUpToTheInlineSizeNeedNoAllocation)
{
    FaultGuard guard;
    // No allocation is allowed from here on, so constructing, copying and formatting 47 characters
    // must all work within the object.
    AfxFaultArm(0, AFX_FAULT_MEMORY);
    CString str(kInlineMax.c_str());
    CString strCopy(str);
    strCopy.Format("%s", kInlineMax.c_str());
    EXPECT_EQ(AfxFaultHits(), 0);

    bool bRaised = false;
    try {
        str += "!";
    } catch (CMemoryException* e) {
        e->Delete();
        bRaised = true;
    }
    EXPECT_TRUE(bRaised) << "one character past the inline size needs the heap";
}

TEST(AfxString, AssignmentReusesABufferThatFits)
{
    // The 60 characters are too many for the inline buffer and fewer than the 120 of the heap
    // buffer. Both this text and its CString are built before the fault is armed.
    const std::string strHalf(60, 'm');
    const CString strHalfSource(strHalf.c_str());
    CString str(kLong.c_str());   // a heap buffer for 120 characters
    FaultGuard guard;
    AfxFaultArm(0, AFX_FAULT_MEMORY);   // from here on, an allocation raises

    // The steps share one string and their order matters: "own tail" skips 100 characters and so
    // needs the 120 that the step before it put back, leaving 20.
    const struct {
        const char* pszName;
        void (*pfnChange)(CString&, const CString&);
        std::string strExpected;
    } kSteps[] = {
        {"shrink to short", [](CString& s, const CString&) { s = "abc"; }, "abc"},
        {"empty", [](CString& s, const CString&) { s = ""; }, ""},
        {"grow back to the full buffer", [](CString& s, const CString&) { s = kLong.c_str(); }, kLong},
        {"own tail", [](CString& s, const CString&) { s = s.GetString() + 100; }, kLong.substr(100)},
        {"from another string", [](CString& s, const CString& src) { s = src; }, strHalf},
        {"itself", [](CString& s, const CString&) { const CString& rSame = s; s = rSame; }, strHalf},
        {"own text as a pointer", [](CString& s, const CString&) { s = s.GetString(); }, strHalf},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.pszName);
        step.pfnChange(str, strHalfSource);
        EXPECT_EQ(std::string(str), step.strExpected);
        EXPECT_EQ(str.GetLength(), static_cast<int>(step.strExpected.size()));
    }
    // No hits also means that the buffer for 120 characters outlived the short and empty texts, as
    // growing back to full length needed no new one.
    EXPECT_EQ(AfxFaultHits(), 0);

    // One character more than the buffer holds needs a new one, and its
    // failure leaves the text as it was.
    const std::string strTooLong(kLong.size() + 1, 'T');
    bool bRaised = false;
    try {
        str = strTooLong.c_str();
    } catch (CMemoryException* e) {
        e->Delete();
        bRaised = true;
    }
    EXPECT_TRUE(bRaised);
    EXPECT_EQ(std::string(str), strHalf);
    EXPECT_EQ(str.GetLength(), static_cast<int>(strHalf.size()));
}

TEST(AfxString, FailedAllocationKeepsTheOldValue)
{
    // Static, so that the lambdas below can use it without a capture; a lambda that captures would
    // not convert to the plain function pointer in Case.
    static const std::string kLonger(300, 'G');   // needs a new block even over kLong
    struct Case {
        const char* pszName;
        const std::string& strOld;
        void (*pfnChange)(CString&);
    };
    const Case aCases[] = {
        {"assign text over inline", kInlineMax, [](CString& s) { s = kLonger.c_str(); }},
        {"assign text over heap", kLong, [](CString& s) { s = kLonger.c_str(); }},
        {"assign string", kLong, [](CString& s) { s = CString(kLonger.c_str()); }},
        {"append", kLong, [](CString& s) { s += kLonger.c_str(); }},
        {"append own text", kLong, [](CString& s) { s += s; }},
        {"append char at the inline limit", kInlineMax, [](CString& s) { s += 'x'; }},
        {"format", kLong, [](CString& s) { s.Format("%s", kLonger.c_str()); }},
        {"format own text", kLong, [](CString& s) { s.Format("%s%s", s.GetString(), s.GetString()); }},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        CString str(c.strOld.c_str());
        // Every allocation of the change fails in turn until it goes
        // through; each failure must leave the old text.
        long nOk = 0;
        // nOk is the number of allocations allowed. A change that allocates once raises at 0, goes
        // through at 1 and leaves the loop with nOk at 1. "assign string" first builds a
        // 300-character temporary, so its first failure strikes the source before the target is
        // touched.
        for (;; ++nOk) {
            // Ends the test if a change keeps failing, where the loop would otherwise not stop.
            ASSERT_LT(nOk, 10);
            FaultGuard guard;
            AfxFaultArm(nOk, AFX_FAULT_MEMORY);
            try {
                c.pfnChange(str);
                break;
            } catch (CMemoryException* e) {
                e->Delete();
            }
            // The same string goes into the next round, so a failure that altered it would also
            // spoil the rounds that follow.
            EXPECT_EQ(std::string(str), c.strOld);
            EXPECT_EQ(str.GetLength(), static_cast<int>(c.strOld.size()));
        }
        // Still 0 would mean the change went through with no allocation allowed, so no failure was
        // ever tried.
        EXPECT_GT(nOk, 0) << "the change was meant to allocate";
    }
}

} // namespace
