// The text of one field value.
#ifndef KTRAN_RECORD_VALUETEXT_H
#define KTRAN_RECORD_VALUETEXT_H

#include "KTranDB.h"

namespace KRec {

// Renders value, held as eType, into strData (which the caller has
// emptied). The short form drops seconds and the placeholder texts.
// Returns the result of the utility conversion used, KRC_OK otherwise.
KRETURNCODE RenderValue(KFIELDTYPE eType, const tagKFIELD& value, int bShortForm, CString& strData);

}  // namespace KRec

#endif
