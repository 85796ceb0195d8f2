/*
 * Redraws a record count in place on one stderr line, whenever the count is a multiple of 10000,
 * and blanks it on Clear or destruction.
 */
#include "recordfiles/Load.h"

#include <cstdio>

namespace {

constexpr long g_nEvery = 10000;

} // namespace

CProgress::CProgress(bool bShow) : m_bShow(bShow) {}

CProgress::~CProgress()
{
    Clear();
}

void CProgress::Step(const std::string& strTask, long nDone, long nTotal)
{
    if (!m_bShow || nDone % g_nEvery != 0)
        return;
    std::string strLine = strTask + ": " + std::to_string(nDone);
    if (nTotal >= 0)
        strLine += " of " + std::to_string(nTotal);
    strLine += " records";
    // Pad over a longer line drawn before.
    const size_t nLength = strLine.size();
    // A 24-character line after a 30-character one gets 6 spaces, so no old tail stays visible.
    if (nLength < m_nDrawn)
        strLine.append(m_nDrawn - nLength, ' ');
    std::fprintf(stderr, "\r%s", strLine.c_str());
    m_nDrawn = strLine.size();
}

void CProgress::Clear()
{
    if (m_nDrawn == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(m_nDrawn), "");
    m_nDrawn = 0;
}
