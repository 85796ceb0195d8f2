// vCard 2.1 and 3.0 (RFC 2425/2426 and the versit syntax before them),
// through libical's vCard/vCalendar parser.
#ifndef RECORDFILES_FORMATS_VCARDCLASSIC_H
#define RECORDFILES_FORMATS_VCARDCLASSIC_H

#include <string>

#include "formats/VcardCard.h"

// Gives false with a reason, and where in the card when it is known, when
// the card does not parse; the card's encoded values are checked first
// (CheckEncodedValues).
bool ParseClassicCard(const std::string& strCard, bool bVersion3, CVcard& card, std::string& strWhy,
                      CCardSpot& spot);

#endif
