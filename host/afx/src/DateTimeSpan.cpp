// COleDateTimeSpan: a span as a number of days, split into days, hours,
// minutes and seconds on demand.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "afxdate.h"
#include "AfxCalendar.h"

namespace {

// The span in whole seconds, rounded to the nearest. Spans too large to
// count in seconds (or not numbers at all) have no parts and count as 0.
long long SpanSeconds(double dSpan)
{
    double dSeconds = dSpan * afxcal::g_nSecondsPerDay;
    if (!(std::fabs(dSeconds) < 9.0e18))
        return 0;
    return std::llround(dSeconds);
}

void AppendNumber(CString& str, const char* pszFormat, long long n)
{
    char achNumber[32];
    std::snprintf(achNumber, sizeof achNumber, pszFormat, n);
    str += achNumber;
}

} // namespace

COleDateTimeSpan::COleDateTimeSpan() : m_span(0.0), m_status(valid)
{
}

COleDateTimeSpan::COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc), m_status(valid)
{
}

COleDateTimeSpan::COleDateTimeSpan(long nDays, int nHours, int nMins, int nSecs)
    : m_span(static_cast<double>(nDays) + nHours / 24.0 + nMins / 1440.0
             + nSecs / static_cast<double>(afxcal::g_nSecondsPerDay)),
      m_status(valid)
{
}

long COleDateTimeSpan::GetDays() const
{
    return static_cast<long>(SpanSeconds(m_span) / afxcal::g_nSecondsPerDay);
}

int COleDateTimeSpan::GetHours() const
{
    return static_cast<int>(SpanSeconds(m_span) % afxcal::g_nSecondsPerDay / 3600);
}

int COleDateTimeSpan::GetMinutes() const
{
    return static_cast<int>(SpanSeconds(m_span) % 3600 / 60);
}

int COleDateTimeSpan::GetSeconds() const
{
    return static_cast<int>(SpanSeconds(m_span) % 60);
}

CString COleDateTimeSpan::Format(const char* pszFormat) const
{
    CString str;
    if (pszFormat == nullptr || m_status != valid)
        return str;
    for (const char* p = pszFormat; *p != '\0'; ++p) {
        if (*p != '%' || p[1] == '\0') {
            str += *p;
            continue;
        }
        switch (*++p) {
        case 'D': AppendNumber(str, "%lld", GetDays()); break;
        case 'H': AppendNumber(str, "%02lld", std::llabs(GetHours())); break;
        case 'M': AppendNumber(str, "%02lld", std::llabs(GetMinutes())); break;
        case 'S': AppendNumber(str, "%02lld", std::llabs(GetSeconds())); break;
        case '%': str += '%'; break;
        default:   // an unknown code is copied as it stands
            str += '%';
            str += *p;
            break;
        }
    }
    return str;
}
