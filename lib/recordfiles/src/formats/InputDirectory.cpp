/*
 * Tells from a file name or a directory's contents which format applies, and turns a directory
 * into the sorted paths to read. ListNames does the scan behind both DirectoryFormat, which
 * answers eAuto where it cannot tell, and ListInputDirectory, which throws with the reason.
 * Nothing is kept between calls, so each of the two lists the directory anew.
 */
#include "formats/InputDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

#include "recordfiles/Error.h"

namespace {

// Only the letters of strText are lowered, so pszEnd must be given in lower case: "A.VCF" ends
// with ".vcf", but no text would end with ".VCF".
bool EndsWith(const std::string& strText, const char* pszEnd)
{
    const size_t nLength = std::strlen(pszEnd);
    if (strText.size() < nLength)
        return false;
    for (size_t i = 0; i < nLength; ++i) {
        char ch = strText[strText.size() - nLength + i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != pszEnd[i])
            return false;
    }
    return true;
}

std::string Joined(const std::string& strDir, const std::string& strName)
{
    // A directory given as "cards/" keeps its one slash, so both "cards" and "cards/" give
    // "cards/a.vcf".
    return !strDir.empty() && strDir.back() == '/' ? strDir + strName : strDir + "/" + strName;
}

bool IsRegularFile(const std::string& strPath)
{
    struct stat info {};
    // stat follows symbolic links: a link to a regular file counts, a dangling one does not.
    return stat(strPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The names of the vCard and iCalendar files in the directory, sorted.
struct CNames {
    std::vector<std::string> vcards;
    std::vector<std::string> calendars;
};

// Throws CKtranError "cannot open 'dir': reason" when the directory cannot
// be listed.
CNames ListNames(const std::string& strPath)
{
    using CDir = std::unique_ptr<DIR, int (*)(DIR*)>;
    CDir dir(opendir(strPath.c_str()), &closedir);
    if (!dir)
        throw CKtranError("cannot open '" + strPath + "': " + std::strerror(errno));
    CNames names;
    for (const dirent* pEntry; (pEntry = readdir(dir.get())) != nullptr;) {
        const std::string strName = pEntry->d_name;
        // This also drops the entries "." and "..".
        if (strName.empty() || strName[0] == '.')
            continue;
        const EInputFormat eFormat = FormatOfName(strName);
        // The name is tested first, so that stat is called only for names that could count.
        if ((eFormat == EInputFormat::eVcard || eFormat == EInputFormat::eIcal) &&
            IsRegularFile(Joined(strPath, strName)))
            (eFormat == EInputFormat::eVcard ? names.vcards : names.calendars).push_back(strName);
    }
    // readdir promises no order; sorting by bytes makes the order of the records repeatable.
    std::sort(names.vcards.begin(), names.vcards.end());
    std::sort(names.calendars.begin(), names.calendars.end());
    return names;
}

} // namespace

bool IsInputDirectory(const std::string& strPath)
{
    struct stat info {};
    return !IsStdin(strPath) && stat(strPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

EInputFormat FormatOfName(const std::string& strName)
{
    if (EndsWith(strName, ".vcf") || EndsWith(strName, ".vcard"))
        return EInputFormat::eVcard;
    if (EndsWith(strName, ".ics") || EndsWith(strName, ".ical"))
        return EInputFormat::eIcal;
    if (EndsWith(strName, ".csv") || EndsWith(strName, ".tsv"))
        return EInputFormat::eCsv;
    return EInputFormat::eAuto;
}

EInputFormat DirectoryFormat(const std::string& strPath)
{
    try {
        const CNames names = ListNames(strPath);
        // Equal emptiness means both kinds or neither, and so no single answer.
        if (names.vcards.empty() == names.calendars.empty())
            return EInputFormat::eAuto;
        return names.vcards.empty() ? EInputFormat::eIcal : EInputFormat::eVcard;
    } catch (const CKtranError&) {
        return EInputFormat::eAuto;
    }
}

CInputDirectory ListInputDirectory(const std::string& strPath, EInputFormat eFormat)
{
    if (eFormat == EInputFormat::eCsv)
        throw CKtranError(strPath + ": a directory is read as its vCard (.vcf) or iCalendar (.ics) files, not as CSV");
    const CNames names = ListNames(strPath);
    if (eFormat == EInputFormat::eAuto) {
        if (!names.vcards.empty() && !names.calendars.empty())
            throw CKtranError(strPath + ": the directory holds both vCard (.vcf) and iCalendar (.ics) files "
                                        "(--input-format vcard or ical reads one kind)");
        if (names.vcards.empty() && names.calendars.empty())
            throw CKtranError(strPath + ": the directory holds no vCard (.vcf) or iCalendar (.ics) files");
        // Exactly one of the two lists has names here.
        eFormat = names.vcards.empty() ? EInputFormat::eIcal : EInputFormat::eVcard;
    }
    // eCsv has thrown and eAuto is settled by now, so the check below can fail only for a kind the
    // caller named.
    const std::vector<std::string>& chosen = eFormat == EInputFormat::eVcard ? names.vcards : names.calendars;
    if (chosen.empty())
        throw CKtranError(strPath + (eFormat == EInputFormat::eVcard
                                         ? ": the directory holds no vCard (.vcf) files"
                                         : ": the directory holds no iCalendar (.ics) files"));
    CInputDirectory directory;
    directory.eFormat = eFormat;
    for (const std::string& strName : chosen)
        directory.paths.push_back(Joined(strPath, strName));
    return directory;
}

std::string IdFromFileName(const std::string& strPath, long nOrdinal)
{
    const size_t nSlash = strPath.rfind('/');
    std::string strId = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    const size_t nDot = strId.rfind('.');
    // Only the last extension goes ("a.b.vcf" gives "a.b"), and a dot in first place stays, so
    // that ".vcf" does not become an empty id.
    if (nDot != std::string::npos && nDot > 0)
        strId.resize(nDot);
    // A file name cannot hold a slash, so "x/2" never equals the id of another file's first
    // record.
    if (nOrdinal > 1)
        strId += "/" + std::to_string(nOrdinal);
    return strId;
}
