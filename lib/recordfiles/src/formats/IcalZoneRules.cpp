#include "formats/IcalZoneRules.h"

#include <algorithm>

#include "recordfiles/Values.h"

namespace {

// libical expands a little past the last year asked for.
constexpr int g_nExpandedToYear = g_nIcalZoneLastYear + 5;
constexpr size_t g_nMaxPerYear = 366;
// Rules of real zones are a few dozen bytes long.
constexpr size_t g_nMaxRuleLength = 256;

std::string Upper(const std::string& strText)
{
    std::string strUpper = strText;
    for (char& ch : strUpper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return strUpper;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The year a date or date-time value starts with, or -1.
int LeadingYear(const std::string& strValue)
{
    if (strValue.size() < 4 || !std::all_of(strValue.begin(), strValue.begin() + 4, IsDigit))
        return -1;
    return std::stoi(strValue.substr(0, 4));
}

std::vector<std::string> Split(const std::string& strText, char chSeparator)
{
    std::vector<std::string> parts;
    size_t nStart = 0;
    for (;;) {
        const size_t nStop = strText.find(chSeparator, nStart);
        parts.push_back(strText.substr(nStart, nStop - nStart));
        if (nStop == std::string::npos)
            return parts;
        nStart = nStop + 1;
    }
}

// A rule of one block, read as far as the count of changes goes.
struct CRule {
    bool bYearly = false;
    size_t nPerYear = 1;          // changes in one year, at most
    int nUntilYear = g_nExpandedToYear;
    size_t nCount = static_cast<size_t>(-1);
};

// False when the rule is none that a time zone has.
bool ReadRule(const std::string& strRule, CRule& rule)
{
    if (strRule.size() > g_nMaxRuleLength)
        return false;
    // The lists' lengths, 0 where a list is not given.
    size_t nMonths = 0;
    size_t nMonthDays = 0;
    size_t nWeekdays = 0;          // in one month: -1SU is one day, SU up to five
    bool bEveryMonth = false;      // days that, without BYMONTH, recur in every month
    bool bAnyDay = false;          // BYYEARDAY or BYWEEKNO: any day of the year
    for (const std::string& strPart : Split(Upper(strRule), ';')) {
        const size_t nEquals = strPart.find('=');
        const std::string strKey = strPart.substr(0, nEquals);
        const std::string strValue = nEquals == std::string::npos ? "" : strPart.substr(nEquals + 1);
        if (strPart.empty() || strKey == "WKST" || strKey == "BYSETPOS")
            continue;
        if (strKey == "INTERVAL") {
            // libical would never move on from an interval of 0.
            if (strValue.empty() || strValue.size() > 3 || !std::all_of(strValue.begin(), strValue.end(), IsDigit) ||
                std::stoi(strValue) == 0)
                return false;
        } else if (strKey == "FREQ") {
            rule.bYearly = strValue == "YEARLY";
        } else if (strKey == "BYMONTH") {
            nMonths = Split(strValue, ',').size();
        } else if (strKey == "BYMONTHDAY") {
            nMonthDays = Split(strValue, ',').size();
            bEveryMonth = true;
        } else if (strKey == "BYDAY") {
            for (const std::string& strDay : Split(strValue, ',')) {
                const bool bNumbered = std::any_of(strDay.begin(), strDay.end(), IsDigit);
                nWeekdays += bNumbered ? 1 : 5;
                bEveryMonth = bEveryMonth || !bNumbered;
            }
        } else if (strKey == "BYYEARDAY" || strKey == "BYWEEKNO") {
            bAnyDay = true;
        } else if (strKey == "UNTIL") {
            rule.nUntilYear = std::min(LeadingYear(strValue), g_nExpandedToYear);
        } else if (strKey == "COUNT") {
            if (strValue.empty() || strValue.size() > 6 || !std::all_of(strValue.begin(), strValue.end(), IsDigit))
                return false;
            rule.nCount = static_cast<size_t>(std::stoul(strValue));
        } else {
            // BYHOUR, BYMINUTE and BYSECOND multiply the changes within a
            // day; nothing else is a rule's part.
            return false;
        }
    }
    // Days given both ways are the days in both lists.
    size_t nPerMonth = nMonthDays > 0 && nWeekdays > 0 ? std::min(nMonthDays, nWeekdays) : nMonthDays + nWeekdays;
    nPerMonth = std::max<size_t>(nPerMonth, 1);
    const size_t nMonthsUsed = nMonths > 0 ? nMonths : bEveryMonth ? 12 : 1;
    rule.nPerYear = bAnyDay ? g_nMaxPerYear : std::min(g_nMaxPerYear, nMonthsUsed * nPerMonth);
    return rule.bYearly;
}

} // namespace

std::string CheckIcalZoneRules(const std::vector<CIcalZoneBlock>& blocks, size_t& nChanges)
{
    nChanges = 0;
    bool bRules = false;
    for (const CIcalZoneBlock& block : blocks) {
        // libical passes over a block without these.
        const int nStartYear = LeadingYear(block.strDtstart);
        if (nStartYear < 0 || !block.bOffsetTo)
            continue;
        bRules = true;
        nChanges += 1 + block.nRdates;
        for (const std::string& strRule : block.rrules) {
            CRule rule;
            if (!ReadRule(strRule, rule))
                return "has a rule that no time zone has (RRULE:" + ShownCell(strRule) + ")";
            const size_t nYears = rule.nUntilYear >= nStartYear ? static_cast<size_t>(rule.nUntilYear - nStartYear + 1) : 0;
            nChanges += std::min(rule.nCount, nYears * rule.nPerYear);
        }
        if (nChanges > g_nMaxIcalZoneChanges)
            return "has more changes than a time zone has (over " + std::to_string(g_nMaxIcalZoneChanges) + ")";
    }
    if (!bRules)
        return "has no rules (no STANDARD or DAYLIGHT with a DTSTART and a TZOFFSETTO)";
    return "";
}
