// An event with its duplicates folded into it (RecordWriter.h, eMerge): the
// ATTENDEE and CATEGORIES values it lacks, added to its text.
#ifndef RECORDFILES_FORMATS_ICALMERGE_H
#define RECORDFILES_FORMATS_ICALMERGE_H

#include <string>
#include <vector>

// The event strEvent (its text from its BEGIN line to past its END line's
// end) with the values of the events members that it does not hold yet;
// only the event's own properties count, not those of its alarms.
std::string MergeEvents(const std::string& strEvent, const std::vector<const std::string*>& members);

#endif
