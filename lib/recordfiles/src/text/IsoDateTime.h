// ISO 8601 moments as exports write them: basic or extended form, with or
// without seconds, with a zone designator or without one.
#ifndef RECORDFILES_TEXT_ISODATETIME_H
#define RECORDFILES_TEXT_ISODATETIME_H

#include <string>

struct CIsoMoment {
    int nYear = 0, nMonth = 0, nDay = 0;
    int nHour = 0, nMinute = 0, nSecond = 0;
    bool bHasTime = false;
};

// Reads "yyyy-mm-dd" (or "yyyymmdd" with bBasic), optionally followed by
// 'T' or a blank and "hh:mm[:ss[.fff]]" (or "hhmm[ss]" with bBasic), then
// optionally 'Z' or an offset "+hh:mm", "+hhmm" or "+hh". A moment with a
// zone is converted to UTC; one without a zone is kept as written. Fractions
// of a second are dropped. Gives false for anything else, and for days that
// are not on the calendar.
bool ParseIsoMoment(const std::string& strText, bool bBasic, CIsoMoment& moment);

// "hh:mm" or "hh:mm:ss" (the whole text).
bool ParseIsoClock(const std::string& strText, CIsoMoment& moment);

// "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss", the forms the data files use.
std::string FormatIsoDate(const CIsoMoment& moment);
std::string FormatIsoDateTime(const CIsoMoment& moment);

#endif
