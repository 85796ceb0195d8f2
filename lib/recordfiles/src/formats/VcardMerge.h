// A card with its duplicates folded into it (RecordWriter.h, eMerge): the
// EMAIL, TEL, ADR, URL and CATEGORIES values it lacks, added to its text.
#ifndef RECORDFILES_FORMATS_VCARDMERGE_H
#define RECORDFILES_FORMATS_VCARDMERGE_H

#include <string>
#include <vector>

// The card strCard (its text from its BEGIN line to past its END line's
// end) with the values of the cards members that it does not hold yet.
// bCharsets as for ReadVcard. A member that cannot be read adds nothing.
std::string MergeCards(const std::string& strCard, const std::vector<const std::string*>& members, bool bCharsets);

#endif
