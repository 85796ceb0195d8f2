// The tool's schema reader on arbitrary bytes. Every input must end in a
// schema or in the tool's own one-line error; a schema that is accepted
// must also build a database, since the tool does that next.
#include <cstddef>
#include <cstdint>

#include "recordfiles/Load.h"
#include "recordfiles/Error.h"
#include "recordfiles/Schema.h"
#include "FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    static CFuzzInputFile file;
    file.Fill(pData, nSize);
    try {
        const CSchema schema = LoadSchema(file.Path());
        CDatabase db(schema);
    } catch (const CKtranError&) {
        // The tool reports these and exits with status 2: an ordinary answer.
    }
    return 0;
}
