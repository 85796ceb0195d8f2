// vCard 4.0 (RFC 6350) through belcard.
#ifndef RECORDFILES_FORMATS_VCARDMODERN_H
#define RECORDFILES_FORMATS_VCARDMODERN_H

#include <string>

#include "formats/VcardCard.h"

// Gives false with a reason when the card does not follow the grammar.
bool ParseModernCard(const std::string& strCard, CVcard& card, std::string& strWhy);

#endif
