// The time zones that an iCalendar file's times are given in: the file's
// own VTIMEZONE components first, then the zones the system knows, by the
// TZID's name. A TZID that neither defines, and a VTIMEZONE whose rules
// cannot be used, are warned of once per zone, saying how their times were
// taken: in the system's zone of that name where there is one, otherwise as
// written (floating).
#ifndef RECORDFILES_FORMATS_ICALZONES_H
#define RECORDFILES_FORMATS_ICALZONES_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "formats/IcalComponents.h"

class CIcalZones {
public:
    explicit CIcalZones(const std::string& strPath);
    ~CIcalZones();
    CIcalZones(const CIcalZones&) = delete;
    CIcalZones& operator=(const CIcalZones&) = delete;

    // A VTIMEZONE of the file (strData is the file's text). All of them
    // are added before the first Find: an event may come before the zone
    // it is given in. Of two zones with one TZID the first counts.
    void Add(const std::string& strData, const CIcalComponentText& component);

    // The zone of times with this TZID, which is first used at nLine,
    // nColumn of the file; null when they are taken as written.
    icaltimezone* Find(const std::string& strTzid, long nLine, long nColumn);

    // Every warning so far ("path:line:col: ..."), in the order they arose.
    const std::vector<std::string>& Warnings() const { return m_warnings; }

private:
    // A VTIMEZONE of the file.
    struct CFileZone {
        long nLine = 0;
        icaltimezone* pZone = nullptr;   // null when its rules cannot be used
        std::string strFault;            // why not
        size_t nChanges = 0;             // at most how many changes it expands to
    };

    icaltimezone* FileZone(const std::string& strTzid, CFileZone& zone);
    icaltimezone* SystemZone(const std::string& strTzid);
    // Has libical expand the zone's changes, as far as they will ever be
    // needed, with nReserve bytes of memory made sure of.
    void Expand(icaltimezone* pZone, size_t nReserve);

    const std::string& m_strPath;
    std::map<std::string, CFileZone> m_fileZones;       // by TZID
    std::map<std::string, icaltimezone*> m_found;       // what each TZID used so far stands for
    size_t m_nChanges = 0;                              // those of the file's zones, together
    std::vector<std::string> m_warnings;
};

// The moment t (in pZone; floating when pZone is null) in UTC. Dates and
// floating times are kept as they are.
icaltimetype IcalToUtc(icaltimetype t, icaltimezone* pZone);

#endif
