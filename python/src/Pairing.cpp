/*
 * Finds for each row of one list its counterpart in another, by loading both into two databases
 * and asking the first to match the records of the second. Both lists are loaded in full before
 * the first match is asked for. The A records carry their row index as user data, which turns a
 * matched record back into a row number.
 */
#include "Pairing.h"

#include <memory>
#include <string>

#include "recordfiles/Load.h"
#include "Errors.h"
#include "LogCapture.h"

namespace {

// nIndex counts from 0 and the message from 1: index 2 of a_rows gives "a_rows, row 3: ".
std::string RowPrefix(const char* pszList, size_t nIndex)
{
    return std::string(pszList) + ", row " + std::to_string(nIndex + 1) + ": ";
}

template <class TStep>
void ForEachRow(const std::vector<CRow>& rows, const char* pszList, TStep step)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        try {
            step(i, rows[i]);
        } catch (const CRefusal& refusal) {
            throw CRefusal(refusal, RowPrefix(pszList, i));
        }
    }
}

} // namespace

std::vector<long> PairRows(const CSchema& schema, const std::vector<CRow>& aRows, const std::vector<CRow>& bRows)
{
    // B uses A's field map, so it is released first.
    std::unique_ptr<CDatabase> pA = WithToolRefusals([&] { return std::make_unique<CDatabase>(schema); });
    // Each A record carries its row's index, which is what the caller is
    // answered with.
    ForEachRow(aRows, "a_rows", [&](size_t i, const CRow& row) {
        AddRow(pA->Db(), schema, row)->SetUserData(static_cast<unsigned long>(i));
    });
    std::unique_ptr<CDatabase> pB = WithToolRefusals([&] { return std::make_unique<CDatabase>(schema, *pA); });

    std::vector<CKTranRec*> bRecords;
    bRecords.reserve(bRows.size());
    ForEachRow(bRows, "b_rows", [&](size_t, const CRow& row) { bRecords.push_back(AddRow(pB->Db(), schema, row)); });

    std::vector<long> twins;
    twins.reserve(bRecords.size());
    for (CKTranRec* pRecord : bRecords) {
        CKTranRec* pMatch = nullptr;
        BeginModuleCall();
        const KRETURNCODE eMatch = pA->Db().GetMatchingRecord(pRecord, pMatch);
        // Having no twin is an answer, not a failure: KRC_NODATA skips the check and gives -1,
        // while a match with the first A row gives 0.
        if (eMatch != KRC_NODATA)
            CheckCall(eMatch, "pairing a record");
        twins.push_back(eMatch == KRC_OK ? static_cast<long>(pMatch->GetUserData()) : -1L);
    }
    pB.reset();
    return twins;
}
