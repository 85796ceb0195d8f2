// The values of each record as its data file gave them, kept beside the
// database by the commands that show values (diff, explanations, the JSON
// walk and dump): the module holds only what it compares, and under
// --fold it holds the folded text, while users want to see what they wrote.
#ifndef KTRAN_TOOL_LOADEDRECORDS_H
#define KTRAN_TOOL_LOADEDRECORDS_H

#include <string>
#include <vector>

struct CLoadedValue {
    bool bPresent = false;   // an empty cell gives no value
    std::string strRaw;      // the cell as written
    bool bFolded = false;    // strStored differs from strRaw
    std::string strStored;   // the text the database holds, when folded

    const std::string& Stored() const { return bFolded ? strStored : strRaw; }
};

struct CLoadedRecord {
    std::string strId;
    int nStatus = 1;
    std::vector<CLoadedValue> values;   // one per schema field, in schema order
};

// The records of one file in list order, which is file order.
using CLoadedRecords = std::vector<CLoadedRecord>;

#endif
