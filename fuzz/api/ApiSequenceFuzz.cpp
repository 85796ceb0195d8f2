// The libFuzzer entry of the API-sequence fuzzer. It drives one or two
// databases through the public API with operations decoded from the fuzz
// input, and holds every answer against the reference model (ModelDb). An
// operation may run with an allocation or release fault armed; when the
// fault was hit, its outcome is uncertain, so only the invariants are
// checked (ResyncDb) and the model takes over what the module now holds.
//
// Input: one header byte (application types, exclusion switches, second
// database, sort-field priming), then operations of one byte each (low
// seven bits: the operation, high bit: the database) followed by their
// arguments. fuzz/api/make_seeds.py writes inputs in this layout.
#include <cstddef>
#include <cstdint>

#include "ApiRun.h"
#include "FuzzLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    COpReader reader(pData, nSize);
    StopLogCapture();
    {
        CApiRun run(reader);
        run.Setup();
        run.Run();
        run.FinalCheck();
    }
    StopLogCapture();
    return 0;
}
