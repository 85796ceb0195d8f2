// What a record tells its database's match index. A record of no database
// has nothing to tell.
#include "database/match/MatchIndex.h"
#include "KTranDB.h"

void CKTranRec::NoteMatchChange()
{
    if (m_pMatchIndex != nullptr)
        m_pMatchIndex->NoteChange(*this);
}
