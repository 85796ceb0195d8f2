#include "formats/IcalZones.h"

#include <new>

#include "formats/IcalLines.h"
#include "formats/IcalParser.h"
#include "formats/IcalZoneRules.h"
#include "recordfiles/Error.h"
#include "recordfiles/Values.h"

namespace {

constexpr size_t g_nNone = std::string::npos;
// The changes of all the zones of one file together: a real file has a few
// zones of some thousand changes each.
constexpr size_t g_nMaxFileChanges = 1000000;
// What one change takes in libical, with room to spare.
constexpr size_t g_nChangeBytes = 64;
// Loading one of the system's zones reads its file of the zone database
// and expands it.
constexpr size_t g_nSystemZoneReserve = size_t(16) << 20;

bool IsBlock(const std::string& strKind) { return strKind == "STANDARD" || strKind == "DAYLIGHT"; }

// Names of the zone database are short paths of letters, digits and a few
// marks; anything else (a path that climbs out of the database) is not
// looked up.
bool IsZoneName(const std::string& strName)
{
    if (strName.empty() || strName.size() > 128 || strName.find("..") != std::string::npos)
        return false;
    for (char ch : strName) {
        const bool bLetterOrDigit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!bLetterOrDigit && std::string("/_-+.").find(ch) == std::string::npos)
            return false;
    }
    return true;
}

std::string ValueOf(const CIcalLine& line)
{
    const size_t nValue = line.ValueOffset();
    if (nValue == g_nNone)
        return "";
    const std::string& strText = line.Text();
    const size_t nStart = strText.find_first_not_of(" \t", nValue);
    if (nStart == g_nNone)
        return "";
    return strText.substr(nStart, strText.find_last_not_of(" \t") - nStart + 1);
}

size_t CountValues(const std::string& strList)
{
    size_t nCount = 1;
    for (char ch : strList)
        nCount += ch == ',' ? 1 : 0;
    return nCount;
}

// The lines of a VTIMEZONE that its rules are made of, as libical is to
// read them: the TZID, then each STANDARD and DAYLIGHT block between its
// own BEGIN and END. Components inside the blocks, and every other
// property, are left out.
struct CZoneText {
    std::string strTzid;
    std::string strFault;   // why libical cannot read the lines as written
    std::vector<std::string> lines;
    std::vector<CIcalZoneBlock> blocks;
};

class CZoneTextReader {
public:
    CZoneTextReader(const std::string& strData, const CIcalComponentText& component)
        : m_lines(strData, component.nBegin, component.nEnd, component.nLine)
    {
    }

    CZoneText Read()
    {
        while (m_lines.Next()) {
            if (m_lines.Name() == "BEGIN")
                Begin(m_lines.Keyword());
            else if (m_lines.Name() == "END")
                End(m_lines.Keyword());
            else if (m_nesting.Depth() == 1 && m_lines.Name() == "TZID" && m_zone.strTzid.empty())
                Tzid();
            else if (m_nesting.Depth() == 2 && m_bInBlock)
                BlockProperty(m_lines.Name());
        }
        if (m_bInBlock)
            m_zone.lines.push_back("END:" + m_strBlock);
        return m_zone;
    }

private:
    void Begin(const std::string& strKind)
    {
        m_nesting.Open({strKind, m_lines.Line(), m_lines.Begin()});
        if (m_nesting.Depth() != 2 || !IsBlock(strKind))
            return;
        m_bInBlock = true;
        m_strBlock = strKind;
        m_bOffsetFrom = false;
        m_zone.lines.push_back("BEGIN:" + strKind);
        m_zone.blocks.emplace_back();
    }

    void End(const std::string& strKind)
    {
        const size_t nDepth = m_nesting.Find(strKind);
        if (nDepth == g_nNone)
            return;
        if (nDepth <= 1 && m_bInBlock) {
            m_zone.lines.push_back("END:" + m_strBlock);
            m_bInBlock = false;
        }
        m_nesting.CloseFrom(nDepth);
    }

    // libical would take the parameters past its count for the value.
    void CheckParameters(const CIcalLine& line)
    {
        if (m_zone.strFault.empty() && line.ParameterOffset(g_nMaxIcalParameters) != g_nNone)
            m_zone.strFault = "has more than " + std::to_string(g_nMaxIcalParameters) + " parameters on line " +
                              std::to_string(line.Line());
    }

    void Tzid()
    {
        const CIcalLine line = m_lines.Unfold();
        CheckParameters(line);
        m_zone.strTzid = ValueOf(line);
        m_zone.lines.push_back(line.Text());
    }

    void BlockProperty(const std::string& strName)
    {
        CIcalZoneBlock& block = m_zone.blocks.back();
        const bool bFirstStart = strName == "DTSTART" && block.strDtstart.empty();
        const bool bFirstTo = strName == "TZOFFSETTO" && !block.bOffsetTo;
        const bool bFirstFrom = strName == "TZOFFSETFROM" && !m_bOffsetFrom;
        if (!bFirstStart && !bFirstTo && !bFirstFrom && strName != "RRULE" && strName != "RDATE")
            return;
        const CIcalLine line = m_lines.Unfold();
        CheckParameters(line);
        const std::string strValue = ValueOf(line);
        if (bFirstStart)
            block.strDtstart = strValue;
        block.bOffsetTo = block.bOffsetTo || bFirstTo;
        m_bOffsetFrom = m_bOffsetFrom || bFirstFrom;
        if (strName == "RRULE")
            block.rrules.push_back(strValue);
        if (strName == "RDATE")
            block.nRdates += CountValues(strValue);
        m_zone.lines.push_back(line.Text());
    }

    CIcalLines m_lines;
    CIcalNesting m_nesting;
    CZoneText m_zone;
    bool m_bInBlock = false;
    std::string m_strBlock;
    bool m_bOffsetFrom = false;
};

} // namespace

CIcalZones::CIcalZones(const std::string& strPath) : m_strPath(strPath) {}

CIcalZones::~CIcalZones()
{
    for (auto& entry : m_fileZones)
        if (entry.second.pZone != nullptr)
            icaltimezone_free(entry.second.pZone, 1);
}

void CIcalZones::Add(const std::string& strData, const CIcalComponentText& component)
{
    if (!component.strFault.empty()) {
        m_warnings.push_back(component.strFault + "; the zone is not used");
        return;
    }
    CZoneText text = CZoneTextReader(strData, component).Read();
    // A zone without a TZID is one that no time can name.
    if (text.strTzid.empty() || m_fileZones.count(text.strTzid) > 0)
        return;
    CFileZone& zone = m_fileZones[text.strTzid];
    zone.nLine = component.nLine;
    zone.strFault = !text.strFault.empty() ? text.strFault : CheckIcalZoneRules(text.blocks, zone.nChanges);
    if (zone.strFault.empty() && m_nChanges + zone.nChanges > g_nMaxFileChanges)
        zone.strFault = "is one zone too many: the file's zones together have more than " +
                        std::to_string(g_nMaxFileChanges) + " changes";
    if (!zone.strFault.empty())
        return;
    m_nChanges += zone.nChanges;

    CIcalComponentPtr pComponent = ParseIcalComponent("VTIMEZONE", text.lines);
    ReserveForIcal(IcalCallReserve(0));
    icaltimezone* pZone = icaltimezone_new();
    if (pZone == nullptr)
        throw std::bad_alloc();
    // The zone takes the component when it can be a zone (it has a TZID).
    if (icaltimezone_set_component(pZone, pComponent.get()) == 0) {
        icaltimezone_free(pZone, 1);
        zone.strFault = "has a TZID that cannot be read";
        return;
    }
    pComponent.release();
    zone.pZone = pZone;
}

icaltimezone* CIcalZones::Find(const std::string& strTzid, long nLine, long nColumn)
{
    const auto found = m_found.find(strTzid);
    if (found != m_found.end())
        return found->second;
    icaltimezone* pZone = nullptr;
    const auto fileZone = m_fileZones.find(strTzid);
    if (fileZone != m_fileZones.end()) {
        pZone = FileZone(strTzid, fileZone->second);
    } else {
        pZone = SystemZone(strTzid);
        if (pZone == nullptr)
            m_warnings.push_back(Where(m_strPath, nLine, nColumn) + "unknown time zone '" + ShownCell(strTzid) +
                                 "' (no VTIMEZONE of the file defines it, and the system knows no zone of that "
                                 "name); its times are taken as written (floating)");
    }
    m_found.emplace(strTzid, pZone);
    return pZone;
}

icaltimezone* CIcalZones::FileZone(const std::string& strTzid, CFileZone& zone)
{
    if (zone.pZone != nullptr) {
        Expand(zone.pZone, IcalCallReserve(0) + zone.nChanges * g_nChangeBytes);
        return zone.pZone;
    }
    icaltimezone* pSystem = SystemZone(strTzid);
    m_warnings.push_back(Where(m_strPath, zone.nLine, 1) + "the VTIMEZONE '" + ShownCell(strTzid) + "' " +
                         zone.strFault + "; its times are taken " +
                         (pSystem != nullptr ? "in the system's zone of that name" : "as written (floating)"));
    return pSystem;
}

icaltimezone* CIcalZones::SystemZone(const std::string& strTzid)
{
    if (!IsZoneName(strTzid))
        return nullptr;
    ReserveForIcal(g_nSystemZoneReserve);
    icaltimezone* pZone = icaltimezone_get_builtin_timezone_from_tzid(strTzid.c_str());
    if (pZone == nullptr)
        pZone = icaltimezone_get_builtin_timezone(strTzid.c_str());
    if (pZone != nullptr)
        Expand(pZone, g_nSystemZoneReserve);
    return pZone;
}

void CIcalZones::Expand(icaltimezone* pZone, size_t nReserve)
{
    // libical expands a zone's changes as far as the latest year it has been
    // asked about, again each time a later year comes: asked once about
    // the last year it will be asked about, it expands once.
    ReserveForIcal(nReserve);
    icaltimetype time = icaltime_null_time();
    time.year = g_nIcalZoneLastYear;
    time.month = 7;
    time.day = 1;
    time.hour = 12;
    icaltimezone_convert_time(&time, pZone, icaltimezone_get_utc_timezone());
}

icaltimetype IcalToUtc(icaltimetype time, icaltimezone* pZone)
{
    if (pZone == nullptr || time.is_date)
        return time;
    const int nCycles = time.year > g_nIcalZoneLastYear ? (time.year - g_nIcalZoneLastYear + 399) / 400 : 0;
    time.year -= 400 * nCycles;
    icaltimezone_convert_time(&time, pZone, icaltimezone_get_utc_timezone());
    time.year += 400 * nCycles;
    time.zone = icaltimezone_get_utc_timezone();
    return time;
}
