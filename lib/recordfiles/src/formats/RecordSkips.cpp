/*
 * Gathers the messages of skipped records, or throws the first when strict; Finish prints them as
 * warnings, but throws the first if no record was read.
 */
#include "formats/RecordSkips.h"

#include <cstdio>

#include "recordfiles/Error.h"

void CRecordSkips::Skip(const std::string& strMessage)
{
    if (m_bStrict)
        throw CKtranError(strMessage);
    m_messages.push_back(strMessage);
}

void CRecordSkips::Finish(long nRead) const
{
    if (m_messages.empty())
        return;
    if (nRead == 0)
        throw CKtranError(m_messages.front());
    for (const std::string& strMessage : m_messages)
        std::fprintf(stderr, "ktran: warning: %s (skipped)\n", strMessage.c_str());
}
