// The run of one fuzz input: one or two databases with their models, and
// the operations decoded from the input, each checked against the model.
#ifndef KTRAN_FUZZ_APIRUN_H
#define KTRAN_FUZZ_APIRUN_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "KTranDB.h"
#include "FuzzLog.h"
#include "ModelDb.h"
#include "OpReader.h"
#include "RealChecks.h"
#include "afxfault.h"

// Enough records for long walks and real sorting, few enough that the
// quadratic parts (the model's exchange sort, matching) stay fast.
inline constexpr int kMaxRecords = 40;
inline constexpr std::size_t kMaxOps = 400;

enum EOp {
    kAddGiven, kAddGenerated, kCopy, kDeleteCurrent, kDeleteAll, kMoveFirst, kMoveLast, kMoveNext, kMovePrev,
    kGoTo, kCurrent, kSet, kGet, kSetStatus, kMatch, kBeginLoop, kEndLoop, kOpen, kClose, kArmFault, kFullCheck,
    kDump, kSetId, kOpCount
};

inline constexpr const char* g_apszOpNames[kOpCount] = {
    "AddNew(id)", "AddNew", "CopyRecord", "DeleteCurrentRecord", "DeleteAllRecords", "MoveFirst", "MoveLast",
    "MoveNext", "MovePrev", "GoToRecord", "GetCurrentRecord", "SetField", "GetField", "SetRecordStatus",
    "GetMatchingRecord", "BeginRecStatusSortLoop", "EndRecStatusSortLoop", "Open", "Close", "fault", "full check",
    "PrintSelf", "SetRecordId"};

// A small pool of ids, so that duplicates, case variants, the empty id and
// lookups of deleted records all come up.
inline constexpr const char* g_apszIds[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "R1", ""};
inline constexpr unsigned kIdCount = sizeof g_apszIds / sizeof g_apszIds[0];

// What an out-parameter holds before a call, to see whether it was written.
inline CKTranRec* const kUntouched = reinterpret_cast<CKTranRec*>(0x10);

struct SFault {
    bool bArmed = false;
    bool bOnce = true;
    long nOkBefore = 0;
    int nKind = 0;   // 0 memory, 1 other, 2 release
};

class CApiRun {
public:
    explicit CApiRun(COpReader& reader) : m_reader(reader) {}
    ~CApiRun();

    void Setup();
    void Run();
    void FinalCheck();

private:
    struct SDb {
        CKTranDB* pReal = nullptr;
        std::unique_ptr<CModelDb> pModel;
    };

    // Runs one call, with the pending fault armed if there is one; true when
    // no fault was hit, so that the outcome must be what the model says.
    template <class Call>
    bool RunCall(Call call);
    void Uncertain(int nDb, const SUncertain& uncertain);
    void FullCheck(int nDb, SUncertain uncertain);

    void Check(const char* pszOp, KRETURNCODE rc, CKTranRec* pOut, const SExpect& expected);
    SModelRec* NewModelRecord(CKTranRec* pReal);
    SModelRec* PickRecord(int& nDbOfRecord);
    int TotalRecords() const;
    void Prime(CKTranDB& db);

    void AddRecord(int nDb, bool bGivenId);
    void Copy(int nDb);
    void Delete(int nDb, bool bAll);
    void Move(int nDb, EOp eOp);
    void GoTo(int nDb);
    void Set();
    void Get();
    void SetStatus();
    void Match(int nDb);
    void StatusLoop(int nDb, bool bBegin);
    void CheckWalkAfterFaultedBegin(int nDb, bool bSort);
    void OpenClose(int nDb, bool bOpen);
    void ArmFault();
    void Dump(int nDb);
    void SetId();
    std::string PickId(int nDb);

    COpReader& m_reader;
    SDb m_aDb[2];
    int m_nDbCount = 1;
    SFault m_fault;
    std::vector<std::unique_ptr<SModelRec>> m_pool;
    EOp m_eOp = kOpCount;
};

template <class Call>
bool CApiRun::RunCall(Call call)
{
    const bool bArmed = m_fault.bArmed;
    if (bArmed) {
        const AFX_FAULT eKind = m_fault.nKind == 1 ? AFX_FAULT_OTHER : AFX_FAULT_MEMORY;
        if (m_fault.nKind == 2)
            AfxFaultArmRelease(m_fault.nOkBefore);
        else if (m_fault.bOnce)
            AfxFaultArmOnce(m_fault.nOkBefore, eKind);
        else
            AfxFaultArm(m_fault.nOkBefore, eKind);
        m_fault.bArmed = false;
    }
    bool bThrew = false;
    ClearLog();
    try {
        call();
    } catch (CException* e) {
        e->Delete();
        bThrew = true;
    }
    const long nHits = bArmed ? AfxFaultHits() : 0;
    AfxFaultDisarm();
    FUZZ_CHECK(!bThrew || nHits > 0, "%s raised an exception without a fault", g_apszOpNames[m_eOp]);
    return nHits == 0;
}

#endif
