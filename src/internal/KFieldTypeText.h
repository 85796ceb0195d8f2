// Display names of the field types, shared by the record and the database.
#ifndef KTRAN_KFIELDTYPETEXT_H
#define KTRAN_KFIELDTYPETEXT_H

#include "KTypes.h"

// "Integer", "Floating point", ... ; "Invalid" for any other value.
const char* KFieldTypeText(KFIELDTYPE eType);

#endif
