// What each column of a data file feeds, as the loader reads the header:
// the plan every data row of the file follows.
#ifndef RECORDFILES_LOAD_COLUMNS_H
#define RECORDFILES_LOAD_COLUMNS_H

#include <string>

#include "recordfiles/Schema.h"

struct CColumn {
    // eIdentity, eDigest and eOther: the columns the readers of address
    // books and calendars add (formats/RecordDigest.h).
    enum EKind { eId, eStatus, eField, eIgnored, eIdentity, eDigest, eOther } eKind = eField;
    const CFieldDef* pField = nullptr;
    std::string strName;   // of an ignored column
};

#endif
