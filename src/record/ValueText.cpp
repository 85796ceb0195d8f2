#include "ValueText.h"

#include "kvUtil.h"

namespace KRec {

namespace {

const char g_szNoDateText[] = "KEST NO DATE";

// Times and date-times; nSelector 2 for a time, 3 for both.
KRETURNCODE RenderMoment(double dtDay, unsigned long nSelector, int bShortForm, CString& strData)
{
    const COleDateTime dt(dtDay);
    if (!bShortForm)
        return kvDateToStr(dt, strData, nSelector);
    // The library knows the pattern without seconds; if it cannot give one
    // the conversion below reports it.
    CString strPattern;
    GetDateTimeNoSecFormatString(strPattern, nSelector, 0, 1024);
    return kvDateToStr(dt, strPattern, strData);
}

KRETURNCODE RenderDated(KFIELDTYPE eType, double dtDay, int bShortForm, CString& strData)
{
    // Exact: the no-date value is a stored constant, never a computed one.
    if (dtDay == KDATE_NONE) {
        if (!bShortForm)
            strData = g_szNoDateText;
        return KRC_OK;
    }
    switch (eType) {
    case KFT_DATE: return kvDateToStr(COleDateTime(dtDay), strData, 1);   // no seconds to drop
    case KFT_TIME: return RenderMoment(dtDay, 2, bShortForm, strData);
    case KFT_DATETIME: return RenderMoment(dtDay, 3, bShortForm, strData);
    default: break;
    }
    strData = COleDateTimeSpan(dtDay).Format(bShortForm ? "%D%H%M" : "%D%H%M%S");
    return KRC_OK;
}

}  // namespace

KRETURNCODE RenderValue(KFIELDTYPE eType, const tagKFIELD& value, int bShortForm, CString& strData)
{
    switch (eType) {
    case KFT_INTEGER: return kvitoa(value.nValue, strData);
    case KFT_FLOAT: return kvftoa(value.dValue, strData);
    case KFT_BOOLEAN: return kvBoolToStr(value.nValue, strData, nullptr, nullptr);
    case KFT_STRING:
        if (value.pszValue != nullptr)
            strData = value.pszValue;
        return KRC_OK;
    case KFT_DATE:
    case KFT_TIME:
    case KFT_DATETIME:
    case KFT_TIMESPAN: return RenderDated(eType, value.dtValue, bShortForm, strData);
    case KFT_BINARY:
        // A block has no text form; the long form says that one is there.
        if (!bShortForm)
            strData = "Binary data";
        return KRC_OK;
    }
    return KRC_OK;
}

}  // namespace KRec
