// The operations of a run: each calls the module, then holds the answer
// against the model, or re-anchors the model when a fault was hit.
#include <string>

#include "ApiRun.h"
#include "FuzzLog.h"
#include "kvUtil.h"

// Draws an id even when the record is to get a generated one, and before the limit on records is
// tested, so the step takes the same pick from the input on each path. The real call goes first;
// the model is changed only once that call has finished without a fault and its result has been
// compared.
void CApiRun::AddRecord(int nDb, bool bGivenId)
{
    const char* pszId = g_apszIds[m_reader.Pick(kIdCount)];
    if (TotalRecords() >= kMaxRecords)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    // The call runs inside RunCall, whose false answer means a fault cut it short. rc and pOut
    // then prove nothing, so the method leaves before comparing them and only tells Uncertain that
    // one record may have been added.
    const bool bCertain = RunCall([&] { rc = bGivenId ? db.pReal->AddNew(pszId, pOut) : db.pReal->AddNew(pOut); });
    if (!bCertain)
        return Uncertain(nDb, MayChange(EChange::kAddOne));
    // A generated id is new by construction; a given one may be taken.
    SExpect expected = db.pModel->RefuseAdd(bGivenId || !db.pModel->IsOpen() ? pszId : "");
    if (!bGivenId && db.pModel->IsOpen())
        expected = SExpect{KRC_OK, 0, true, nullptr};
    FUZZ_CHECK(rc == expected.rc, "%s: result %d error 0x%X, model %d error 0x%X", g_apszOpNames[m_eOp], rc,
               GetLastKestError(), expected.rc, expected.nError);
    // pOut names a new record only on success, so the model record is built here and not earlier.
    // The test for a duplicate id has to come before Add, since afterwards the model would find
    // the very entry just added.
    if (expected.rc == KRC_OK) {
        SModelRec* pModel = NewModelRecord(pOut);
        FUZZ_CHECK(!db.pModel->HasEntry(pModel->strId), "AddNew gave an id already there");
        expected.pOut = pModel;
        db.pModel->Add(pModel);
    }
    Check(g_apszOpNames[m_eOp], rc, pOut, expected);
}

// The source may belong to another database than nDb, which receives the copy. After a fault the
// source is passed on as well, because an added record may hold some of its values.
void CApiRun::Copy(int nDb)
{
    int nSourceDb = 0;
    const SModelRec* pSource = PickRecord(nSourceDb);
    if (pSource == nullptr || TotalRecords() >= kMaxRecords)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->CopyRecord(pSource->pReal, pOut); })) {
        SUncertain uncertain = MayChange(EChange::kAddOne);
        uncertain.pCopySource = pSource;
        return Uncertain(nDb, uncertain);
    }
    // A closed database refuses the copy, so this leaves before pOut is used to build a model
    // record.
    if (!db.pModel->IsOpen())
        return Check("CopyRecord", rc, pOut, db.pModel->RefuseAdd(""));
    // KRC_NODATA is no refusal here: the record has been added, but a field without a value ended
    // the copying. That is why the model record is made for both results.
    FUZZ_CHECK(rc == KRC_OK || rc == KRC_NODATA, "CopyRecord: result %d error 0x%X", rc, GetLastKestError());
    SModelRec* pCopy = NewModelRecord(pOut);
    FUZZ_CHECK(!db.pModel->HasEntry(pCopy->strId), "CopyRecord gave an id already there");
    SExpect expected{KRC_OK, 0, true, pCopy};
    // The copy stops at the first field, in schema order, without a value.
    for (std::size_t nField = 0; nField < kFuzzFieldCount && expected.rc == KRC_OK; ++nField) {
        // With values in fields 0, 1 and 3 but none in 2, the copy gets fields 0 and 1, the
        // expected result becomes KRC_NODATA and the loop ends, so field 3 stays without a value.
        if (pSource->values[nField])
            pCopy->values[nField] = pSource->values[nField];
        else
            expected.rc = KRC_NODATA;
    }
    // The model keeps a partly filled copy too, and the values are then read back to show that
    // nothing past the stopping field was copied.
    db.pModel->Add(pCopy);
    Check("CopyRecord", rc, pOut, expected);
    CheckRecordValues(*pCopy->pReal, *pCopy);
}

void CApiRun::Delete(int nDb, bool bAll)
{
    SDb& db = m_aDb[nDb];
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = bAll ? db.pReal->DeleteAllRecords() : db.pReal->DeleteCurrentRecord(); }))
        return Uncertain(nDb, MayChange(bAll ? EChange::kRemoveAll : EChange::kRemoveCurrent));
    // Deleting hands out no record, so kUntouched is passed where the other operations pass their
    // pOut. The model deletes only here, after the real call has finished.
    Check(g_apszOpNames[m_eOp], rc, kUntouched, bAll ? db.pModel->DeleteAll() : db.pModel->DeleteCurrent());
}

// Any operation other than the four moves is treated as a request for the current record.
// StatusLoop also calls this to walk the records.
void CApiRun::Move(int nDb, EOp eOp)
{
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    const bool bCertain = RunCall([&] {
        switch (eOp) {
        case kMoveFirst: rc = db.pReal->MoveFirst(pOut); break;
        case kMoveLast: rc = db.pReal->MoveLast(pOut); break;
        case kMoveNext: rc = db.pReal->MoveNext(pOut); break;
        case kMovePrev: rc = db.pReal->MovePrev(pOut); break;
        default: rc = db.pReal->GetCurrentRecord(pOut); break;
        }
    });
    // A faulted move changes no record, so the empty description is enough; the model's own move
    // below is skipped.
    if (!bCertain)
        return Uncertain(nDb, {});
    CModelDb& model = *db.pModel;
    switch (eOp) {
    // The names are written out instead of taken from m_eOp, because during a walk made by
    // StatusLoop m_eOp still names the status operation.
    case kMoveFirst: Check("MoveFirst", rc, pOut, model.MoveFirst()); break;
    case kMoveLast: Check("MoveLast", rc, pOut, model.MoveLast()); break;
    case kMoveNext: Check("MoveNext", rc, pOut, model.MoveNext()); break;
    case kMovePrev: Check("MovePrev", rc, pOut, model.MovePrev()); break;
    default: Check("GetCurrentRecord", rc, pOut, model.Current()); break;
    }
}


// Renaming may give a record the id of another: the index then follows the
// entries as they are moved, and the model with it.
void CApiRun::SetId()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    // PickRecord fills in nDb, so it has to run before this pick. The id is drawn even if there is
    // no record, which keeps the input in step.
    const std::string strId = PickId(nDb);
    if (pRecord == nullptr)
        return;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = pRecord->pReal->SetRecordId(strId.c_str()); })) {
        // After a fault the record may have its old id or the new one, so both the record and the
        // attempted id are passed on.
        SUncertain uncertain;
        uncertain.pTouched = pRecord;
        uncertain.bIdTouched = true;
        uncertain.strNewId = strId;
        return Uncertain(nDb, uncertain);
    }
    m_aDb[nDb].pModel->SetRecordId(*pRecord, strId);
    // Success is expected for whatever id was picked, including one that another record already
    // has.
    FUZZ_CHECK(rc == KRC_OK && GetLastKestError() == 0, "SetRecordId('%s'): result %d error 0x%X", strId.c_str(), rc,
               GetLastKestError());
    CheckLog("", "SetRecordId");
}

void CApiRun::GoTo(int nDb)
{
    SDb& db = m_aDb[nDb];
    const std::string strId = PickId(nDb);
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->GoToRecord(strId.c_str(), pOut); }))
        return Uncertain(nDb, {});
    Check("GoToRecord", rc, pOut, db.pModel->GoTo(strId));
}

// Draws the record, setter, field, type and value first, makes the call, then works out the
// expected answer from the model. The values are compared after refused calls too, so a setter
// that reports an error yet changes something is noticed.
void CApiRun::Set()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const ESetter eSetter = static_cast<ESetter>(m_reader.Pick(kSetterCount));
    // The one extra choice, equal to kFuzzFieldCount, stands for a field that does not exist;
    // bKnown is false for it.
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    // The date setter takes a type; the generic one any type, 0 and 10
    // included, which it answers without storing anything.
    KFIELDTYPE eTypeArg = KFT_INTEGER;
    if (eSetter == kSetDate)
        eTypeArg = static_cast<KFIELDTYPE>(m_reader.Pick(10));
    else if (eSetter == kSetGeneric)
        eTypeArg = static_cast<KFIELDTYPE>(m_reader.Pick(11));
    // Indexed by ESetter, so the order must follow that enum. The entries for the date and generic
    // setters are not used, since those two take eTypeArg instead.
    static const KFIELDTYPE aSetterTypes[] = {KFT_INTEGER, KFT_FLOAT,  KFT_BOOLEAN, KFT_DATE,
                                              KFT_TIMESPAN, KFT_STRING, KFT_BINARY,  KFT_INTEGER};
    KFIELDTYPE eSetterType = (eSetter == kSetDate || eSetter == kSetGeneric) ? eTypeArg : aSetterTypes[eSetter];
    const bool bDateType = eSetterType >= KFT_DATE && eSetterType <= KFT_DATETIME;
    // The date setter needs a date value even when its type argument is not a date type, so the
    // value is then decoded as KFT_DATE while the unsuitable type is still passed to the call.
    const SArgValue arg = DecodeValue(m_reader, eSetter == kSetDate && !bDateType ? KFT_DATE : eSetterType);
    if (pRecord == nullptr)
        return;

    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    const bool bKnown = nField < kFuzzFieldCount;
    SModelValue stored = eSetter == kSetGeneric ? arg.value : arg.Stored();
    if (bKnown)
        stored.eType = g_aFuzzFields[nField].eType;
    if (!RunCall([&] { rc = CallSetter(*pRecord->pReal, nField, eSetter, eTypeArg, arg); })) {
        // An unknown field has nowhere to store a value, so only a known one needs the attempted
        // value described.
        if (!bKnown)
            return Uncertain(nDb, {});
        SUncertain uncertain;
        uncertain.pTouched = pRecord;
        uncertain.nField = nField;
        uncertain.attempted = stored;
        return Uncertain(nDb, uncertain);
    }

    // The order of these cases decides which error wins when several apply. A generic call with
    // type 0 on an unknown field expects KRC_NODATA, not KERR_FIELD_NOT_FOUND, and a date call
    // with a non-date type expects the mismatch before the field is considered. Only the last case
    // changes the model.
    SExpect expected;
    if (eSetter == kSetGeneric && (eTypeArg < KFT_INTEGER || eTypeArg > KFT_BINARY))
        expected.rc = KRC_NODATA;
    else if (eSetter == kSetDate && !bDateType)
        expected = {KRC_ERROR, KERR_TYPE_MISMATCH, false, nullptr, "SetField : Field types does not match\n"};
    else if (!bKnown)
        expected = {KRC_ERROR, KERR_FIELD_NOT_FOUND};
    else if (g_aFuzzFields[nField].eType != eSetterType)
        expected = {KRC_ERROR, KERR_TYPE_MISMATCH, false, nullptr,
                    "CKTranRec::GetFieldTemplate : Field types does not match\n"};
    else
        pRecord->values[nField] = stored;
    const unsigned nError = GetLastKestError();
    FUZZ_CHECK(rc == expected.rc && nError == expected.nError,
               "setter %d (type %d) of field '%s' of '%s': result %d error 0x%X, model %d error 0x%X", eSetter, eTypeArg,
               FuzzFieldId(nField), pRecord->strId.c_str(), rc, nError, expected.rc, expected.nError);
    CheckLog(expected.strMessage, "SetField");
    CheckRecordValues(*pRecord->pReal, *pRecord);
}

void CApiRun::Get()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const EGetter eGetter = static_cast<EGetter>(m_reader.Pick(kGetterCount));
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    if (pRecord != nullptr)
        CheckGetter(*pRecord->pReal, *pRecord, nField, eGetter);
}

// These calls are made directly, not through RunCall, so there is no uncertain outcome and the
// model simply takes the new status.
void CApiRun::SetStatus()
{
    int nDb = 0;
    SModelRec* pRecord = PickRecord(nDb);
    const KRECORDSTATUS eStatus = static_cast<KRECORDSTATUS>(m_reader.Pick(6));
    if (pRecord == nullptr)
        return;
    FUZZ_CHECK(pRecord->pReal->SetRecordStatus(eStatus) == KRC_OK, "SetRecordStatus failed");
    pRecord->eStatus = eStatus;
    FUZZ_CHECK(pRecord->pReal->GetRecordStatus() == eStatus, "status does not read back");
}

// nDb is the database searched; the given record may come from a different one. A fault therefore
// concerns nDb, not the record's own database.
void CApiRun::Match(int nDb)
{
    int nDbOfRecord = 0;
    const SModelRec* pGiven = PickRecord(nDbOfRecord);
    if (pGiven == nullptr)
        return;
    SDb& db = m_aDb[nDb];
    CKTranRec* pOut = kUntouched;
    KRETURNCODE rc = KRC_OK;
    SetLastKestError(0);
    if (!RunCall([&] { rc = db.pReal->GetMatchingRecord(pGiven->pReal, pOut); }))
        return Uncertain(nDb, {});
    Check("GetMatchingRecord", rc, pOut, db.pModel->Match(*pGiven));
}

void CApiRun::StatusLoop(int nDb, bool bBegin)
{
    SDb& db = m_aDb[nDb];
    // One byte steers the whole step: either of the two low bits asks for sorting, 4 for a walk
    // afterwards, and 8 for walking backwards. For example, 13 is 8 + 4 + 1: sort, then walk from
    // the last record to the first.
    const std::uint8_t bFlags = m_reader.Byte();
    const bool bSort = (bFlags & 3) != 0;
    KRETURNCODE rc = KRC_OK;
    if (!RunCall([&] { rc = bBegin ? db.pReal->BeginRecStatusSortLoop(bSort ? 1 : 0) : db.pReal->EndRecStatusSortLoop(); })) {
        // This must precede Uncertain, because it needs the model as it was before the faulted
        // call.
        if (bBegin)
            CheckWalkAfterFaultedBegin(nDb, bSort);
        return Uncertain(nDb, {});
    }
    FUZZ_CHECK(rc == KRC_OK, "%s gave %d", g_apszOpNames[m_eOp], rc);
    // On a closed database the search for the sort fields reports the
    // refused schema walk, though the walk itself goes on.
    if (!bBegin || db.pModel->IsOpen())
        CheckLog("", g_apszOpNames[m_eOp]);
    if (bBegin)
        db.pModel->BeginStatusLoop(bSort);
    else
        db.pModel->EndStatusLoop();
    // The walk that a caller makes next, checked step by step, so that the
    // order of the status walk is seen without a long sequence of steps.
    if ((bFlags & 4) != 0) {
        Move(nDb, (bFlags & 8) != 0 ? kMoveLast : kMoveFirst);
        // Ends when the model has no current record, and after Count() + 1 moves at the latest.
        // With three records that is up to four moves, enough to include the one past the end.
        for (int nStep = 0; nStep <= db.pModel->Count() && db.pModel->Current().rc == KRC_OK; ++nStep)
            Move(nDb, (bFlags & 8) != 0 ? kMovePrev : kMoveNext);
    }
}

// A status walk that a fault cut short must not leave part of the records
// in the status-ordered list: the walk is then either the whole status walk
// or the plain record-list walk.
void CApiRun::CheckWalkAfterFaultedBegin(int nDb, bool bSort)
{
    SDb& db = m_aDb[nDb];
    if (!db.pModel->IsOpen())
        return;
    // The status walk is begun on a copy, so the database's own model still gives the plain record
    // list for the second comparison.
    CModelDb whole = *db.pModel;
    whole.BeginStatusLoop(bSort);
    // An empty sorted list means the walk runs over the record list instead.
    const std::vector<SModelRec*>& wanted = whole.Sorted().empty() ? whole.Records() : whole.Sorted();
    const std::vector<CKTranRec*> walked = Walk(*db.pReal, true);
    auto same = [&walked](const std::vector<SModelRec*>& records) {
        // Comparing sizes first rejects a partial walk, such as two records of five, and keeps the
        // index below within both lists.
        if (records.size() != walked.size())
            return false;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i]->pReal != walked[i])
                return false;
        return true;
    };
    FUZZ_CHECK(same(wanted) || same(db.pModel->Records()),
               "after a faulted BeginRecStatusSortLoop the walk meets %zu records: neither the status walk (%zu) nor "
               "the record list (%zu)", walked.size(), wanted.size(), db.pModel->Records().size());
}

// Both calls must succeed whatever the present state, so opening an open database or closing a
// closed one is expected to give KRC_OK.
void CApiRun::OpenClose(int nDb, bool bOpen)
{
    SDb& db = m_aDb[nDb];
    KRETURNCODE rc = KRC_OK;
    if (!RunCall([&] { rc = bOpen ? db.pReal->Open() : db.pReal->Close(); }))
        return Uncertain(nDb, {});
    FUZZ_CHECK(rc == KRC_OK, "%s gave %d", g_apszOpNames[m_eOp], rc);
    CheckLog("", g_apszOpNames[m_eOp]);
    if (bOpen)
        db.pModel->Open();
    else
        db.pModel->Close();
}


// Nothing printed is compared with the model; the step only exercises the printing and text calls,
// and a fault is the one outcome acted on.
void CApiRun::Dump(int nDb)
{
    int nDbOfRecord = 0;
    SModelRec* pRecord = PickRecord(nDbOfRecord);
    // Shifts the pick so that the count runs from -1 to 2, which covers a negative count and zero
    // as well as ordinary ones.
    const int nRecords = static_cast<int>(m_reader.Pick(4)) - 1;
    const std::size_t nField = m_reader.Pick(kFuzzFieldCount + 1);
    const bool bShort = m_reader.Pick(2) != 0;
    const bool bCertain = RunCall([&] {
        m_aDb[nDb].pReal->PrintSelf(nRecords, nRecords);
        if (pRecord != nullptr) {
            pRecord->pReal->PrintSelf(nRecords);
            CString strText;
            pRecord->pReal->GetStrData(FuzzFieldId(nField), strText, bShort ? 1 : 0);
        }
    });
    if (!bCertain)
        Uncertain(nDb, {});
}
