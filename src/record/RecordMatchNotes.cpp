// What a record tells its database's match index. A record of no database
// has nothing to tell.
#include "KMatchState.h"
#include "KTranDB.h"

void CKTranRec::NoteMatchChange()
{
    if (m_pMatchState != nullptr)
        m_pMatchState->NoteChange(*this);
}
