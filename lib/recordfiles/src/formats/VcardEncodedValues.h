// The shapes of encoded values (quoted-printable, base64) that the system
// vCard 2.1/3.0 parser cannot get over.
#ifndef RECORDFILES_FORMATS_VCARDENCODEDVALUES_H
#define RECORDFILES_FORMATS_VCARDENCODEDVALUES_H

#include <string>

#include "formats/VcardCard.h"

// Gives false with a reason and its place when an encoded value of the card
// has a shape the system parser cannot get over (it would take memory or
// time without bound); true when the card may be handed to it.
bool CheckEncodedValues(const std::string& strCard, CCardSpot& spot, std::string& strWhy);

#endif
