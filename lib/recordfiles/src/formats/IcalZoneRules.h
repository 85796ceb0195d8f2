// The rules of a VTIMEZONE, checked before libical sees them. libical turns
// every rule into the zone's changes, from the rule's DTSTART up to the
// years asked about, and would follow a rule that no time zone has (a
// change every second, or every day) for as long as that takes. Time zones
// change a few times a year; anything else is not taken for a zone.
#ifndef RECORDFILES_FORMATS_ICALZONERULES_H
#define RECORDFILES_FORMATS_ICALZONERULES_H

#include <cstddef>
#include <string>
#include <vector>

// The last year that zones are expanded to: times after it are converted
// as the same moment 400 years earlier (the Gregorian calendar repeats
// itself every 400 years, weekdays and leap days alike).
constexpr int g_nIcalZoneLastYear = 2400;

// The most changes one zone may expand to: a zone that changes twice a
// year from 1601 on (as some exports start their rules) has about 1600.
constexpr size_t g_nMaxIcalZoneChanges = 100000;

// One STANDARD or DAYLIGHT block, by the values of its properties.
struct CIcalZoneBlock {
    std::string strDtstart;              // the first DTSTART's value, empty when there is none
    bool bOffsetTo = false;              // it has a TZOFFSETTO
    std::vector<std::string> rrules;     // the values of its RRULE lines
    size_t nRdates = 0;                  // the values of its RDATE lines, together
};

// Why these blocks do not make the rules of a time zone, said after "the
// VTIMEZONE 'x' " ("has no rules ..."); empty when they do, and then
// nChanges is at most how many changes libical will expand them to.
std::string CheckIcalZoneRules(const std::vector<CIcalZoneBlock>& blocks, size_t& nChanges);

#endif
