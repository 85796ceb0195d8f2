// The module's reporting convention: a failing operation logs a level-1
// message (only while logging is on), then sets the last-error code, then
// returns KRC_ERROR. Dumps log at level 4, each line as the argument of a
// "%s" format so that data containing '%' is written as it is.
#ifndef KTRAN_KLOG_H
#define KTRAN_KLOG_H

#include "kvUtil.h"

// The message text is always one of the module's literal formats; data only
// ever travels as its arguments.
template <class... Args>
inline void KLogError(const char* pszFormat, Args... args)
{
    if (g_bEnableLog && g_pfnLog != nullptr)
        g_pfnLog(1, pszFormat, args...);
}

template <class... Args>
inline KRETURNCODE KFail(unsigned nCode, const char* pszFormat, Args... args)
{
    KLogError(pszFormat, args...);
    SetLastKestError(nCode);
    return KRC_ERROR;
}

// The refusal of every operation that needs an open database.
inline KRETURNCODE KRefuseClosedDb()
{
    return KFail(KERR_DB_NOT_OPEN, "CKTranDB - TranDB is not open\n");
}

// A dump line, written followed by a newline.
inline void KLogDumpLine(const char* pszLine)
{
    if (g_bEnableLog && g_pfnLog != nullptr)
        g_pfnLog(4, "%s\n", pszLine);
}

// A null text shown in a log line.
inline const char* KLogText(const char* psz) { return psz != nullptr ? psz : "(null)"; }

#endif
