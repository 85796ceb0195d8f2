#include "formats/IcalParser.h"

#include <cstdlib>
#include <new>

void ReserveForIcal(size_t nBytes)
{
    // volatile, so that the compiler keeps an allocation it could
    // otherwise see is never used.
    void* volatile pBlock = std::malloc(nBytes);
    if (pBlock == nullptr)
        throw std::bad_alloc();
    std::free(pBlock);
}

namespace {

// A value that does not parse is kept as an error property in the
// component, as libical's own string parser does, never as a fatal error.
class CMalformedDataTolerated {
public:
    CMalformedDataTolerated() : m_eState(icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR))
    {
        icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    }
    ~CMalformedDataTolerated() { icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, m_eState); }
    CMalformedDataTolerated(const CMalformedDataTolerated&) = delete;
    CMalformedDataTolerated& operator=(const CMalformedDataTolerated&) = delete;

private:
    icalerrorstate m_eState;
};

} // namespace

CIcalComponentPtr ParseIcalComponent(const std::string& strKind, std::vector<std::string>& lines)
{
    std::string strBegin = "BEGIN:" + strKind;
    std::string strEnd = "END:" + strKind;
    size_t nBytes = strBegin.size() + strEnd.size();
    for (const std::string& strLine : lines)
        nBytes += strLine.size() + 1;
    ReserveForIcal(IcalCallReserve(nBytes));

    const CMalformedDataTolerated tolerated;
    icalparser* pParser = icalparser_new();
    if (pParser == nullptr)
        throw std::bad_alloc();
    icalparser_add_line(pParser, &strBegin[0]);
    for (std::string& strLine : lines)
        icalparser_add_line(pParser, &strLine[0]);
    icalcomponent* pComponent = icalparser_add_line(pParser, &strEnd[0]);
    icalparser_free(pParser);
    // The lines are balanced, so the END always hands the component back;
    // should it not, the component reads as one without properties.
    if (pComponent == nullptr)
        pComponent = icalcomponent_new(ICAL_XLICINVALID_COMPONENT);
    if (pComponent == nullptr)
        throw std::bad_alloc();
    return CIcalComponentPtr(pComponent, &icalcomponent_free);
}
