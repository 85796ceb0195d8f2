// How the time and the peak memory of loading a data file grow with the
// file: each reader (CSV, vCard, iCalendar) on inputs of 1 to 64 MiB in the
// shapes that defeat readers that are not linear: one long line (a CSV
// cell, a vCard NOTE, an iCalendar DESCRIPTION of the whole size), the same
// value folded over many lines (vCard and iCalendar; for vCard also as
// quoted-printable with soft breaks and as a base64 PHOTO), one card or
// event with very many properties, and very many cards, events or rows.
//
// What is timed is the load as the tool does it: a database built from the
// built-in schema (a small one of our own for CSV) and LoadRecords on the
// file, which reads it, decodes it, and stores every record. The baseline,
// timed in the same iteration, is the least any reader of the file must do:
// read it into one buffer of its size and look at every byte once (memchr
// for each line end). Its buffer is allocated and touched once per size, so
// that it never pays for fresh pages from the kernel, which the load pays
// for every block of 32 MiB and more (glibc maps those anew each time).
// ratio = load time / baseline time. Both step up once the file and what is
// made of it no longer fit in the cache (past 8 to 16 MiB here); past that,
// a linear load keeps the ratio flat.
//
// Memory is the peak of bytes held during one load beyond what was held
// before it, divided by the file's size (peak_per_byte), measured in an
// untimed load before the timed ones. This program replaces malloc and its
// relatives (glibc lets a program do so, and then every library's
// allocations, libical's and libstdc++'s included, come here), passes each
// call on to glibc's allocator and counts the usable size of every live
// block; the class library's small-block pool, which carves its blocks from
// pages of its own, is added as AfxPoolBytesInUse() at every heap call of
// the load and at its end. The same peak of the baseline, its buffer, is
// base_peak_per_byte (1 and a little).
//
//   build/rbench/bench/ktran_bench_readers --benchmark_filter=BM_Vcard
//   KTRAN_READER_BENCH_MIB=256 build/rbench/bench/ktran_bench_readers ...
//   scripts/bench-report.py --bench build/rbench/bench/ktran_bench_readers --fit-range 1:64
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "afxmem.h"
#include "recordfiles/Error.h"
#include "recordfiles/Input.h"
#include "recordfiles/Load.h"
#include "recordfiles/Schema.h"

// -- counting the heap ----------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t nBytes);
void __libc_free(void* p);
void* __libc_calloc(size_t nCount, size_t nBytes);
void* __libc_realloc(void* p, size_t nBytes);
void* __libc_memalign(size_t nAlign, size_t nBytes);
void* __libc_valloc(size_t nBytes);
void* __libc_pvalloc(size_t nBytes);
}

namespace {

// Usable bytes of every live heap block (counted from the first call, so
// blocks allocated before the count began may make it negative: only its
// changes are read), and the highest value of it plus the pool's bytes
// while a measurement is open. The benchmarks run on one thread.
long long g_nHeapLive = 0;
long long g_nHeldPeak = 0;
bool g_bMeasuring = false;

void Held()
{
    const long long nHeld = g_nHeapLive + static_cast<long long>(AfxPoolBytesInUse());
    if (nHeld > g_nHeldPeak)
        g_nHeldPeak = nHeld;
}

void* Counted(void* p)
{
    if (p != nullptr) {
        g_nHeapLive += static_cast<long long>(malloc_usable_size(p));
        if (g_bMeasuring)
            Held();
    }
    return p;
}

void Uncount(void* p)
{
    if (p != nullptr)
        g_nHeapLive -= static_cast<long long>(malloc_usable_size(p));
}

} // namespace

extern "C" {

void* malloc(size_t nBytes) noexcept { return Counted(__libc_malloc(nBytes)); }

void free(void* p) noexcept
{
    Uncount(p);
    __libc_free(p);
}

void* calloc(size_t nCount, size_t nBytes) noexcept { return Counted(__libc_calloc(nCount, nBytes)); }

void* realloc(void* p, size_t nBytes) noexcept
{
    const long long nOld = p != nullptr ? static_cast<long long>(malloc_usable_size(p)) : 0;
    void* pNew = __libc_realloc(p, nBytes);
    if (pNew == nullptr && nBytes != 0)
        return nullptr;   // the old block stays as it was
    g_nHeapLive -= nOld;
    return Counted(pNew);
}

void* reallocarray(void* p, size_t nCount, size_t nBytes) noexcept
{
    size_t nTotal = 0;
    if (__builtin_mul_overflow(nCount, nBytes, &nTotal))
        return nullptr;
    return realloc(p, nTotal);
}

void* memalign(size_t nAlign, size_t nBytes) noexcept { return Counted(__libc_memalign(nAlign, nBytes)); }

void* aligned_alloc(size_t nAlign, size_t nBytes) noexcept { return Counted(__libc_memalign(nAlign, nBytes)); }

int posix_memalign(void** pp, size_t nAlign, size_t nBytes) noexcept
{
    if (nAlign < sizeof(void*) || (nAlign & (nAlign - 1)) != 0)
        return 22;   // EINVAL
    void* p = Counted(__libc_memalign(nAlign, nBytes));
    if (p == nullptr)
        return 12;   // ENOMEM
    *pp = p;
    return 0;
}

void* valloc(size_t nBytes) noexcept { return Counted(__libc_valloc(nBytes)); }

void* pvalloc(size_t nBytes) noexcept { return Counted(__libc_pvalloc(nBytes)); }

} // extern "C"

namespace {

// The most held at once during fn, beyond what was held before it.
double PeakBytesDuring(const std::function<void()>& fn)
{
    g_nHeldPeak = g_nHeapLive + static_cast<long long>(AfxPoolBytesInUse());
    const long long nBefore = g_nHeldPeak;
    g_bMeasuring = true;
    fn();
    Held();
    g_bMeasuring = false;
    return static_cast<double>(g_nHeldPeak - nBefore);
}

// -- inputs -------------------------------------------------------------------

constexpr size_t g_nMiB = size_t(1) << 20;

// Text of about nBytes: words of a few letters, some with accents (two-byte
// UTF-8), separated by blanks, so that no reader meets only one kind of byte.
std::string Prose(size_t nBytes, const char* pszExtra = "")
{
    static const char* const s_apszWords[] = {"meeting", "notes", "Café", "über", "plan", "déjà", "vu",
                                              "budget", "Straße", "review", "next", "steps", "naïve"};
    std::string strText;
    strText.reserve(nBytes + 16);
    for (unsigned i = 0; strText.size() < nBytes; ++i) {
        strText += s_apszWords[(i * 7u) % (sizeof s_apszWords / sizeof *s_apszWords)];
        strText += (i % 11 == 10) ? pszExtra : " ";
    }
    strText.resize(nBytes);
    // Never end inside a UTF-8 sequence.
    while (!strText.empty() && (static_cast<unsigned char>(strText.back()) & 0x80) != 0)
        strText.pop_back();
    strText.resize(nBytes, 'x');
    return strText;
}

// Content lines folded at 75 bytes, as RFC 5545 and RFC 2425 fold them: a
// line end and one blank before each continuation. Folds may fall inside a
// UTF-8 sequence, as the RFCs allow.
std::string Folded(const std::string& strLine)
{
    std::string strOut;
    strOut.reserve(strLine.size() + strLine.size() / 74 * 3 + 2);
    size_t nPos = 0;
    size_t nTake = 75;
    while (nPos < strLine.size()) {
        if (nPos > 0)
            strOut += "\r\n ";
        strOut.append(strLine, nPos, nTake);
        nPos += nTake;
        nTake = 74;
    }
    return strOut + "\r\n";
}

std::string Base64Of(size_t nBytes)
{
    static const char s_achAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string strOut(nBytes / 4 * 4, 'A');
    for (size_t i = 0; i < strOut.size(); ++i)
        strOut[i] = s_achAlphabet[(i * 2654435761u >> 7) % 64];
    return strOut;
}

std::string CsvLongCell(size_t nBytes)
{
    // One quoted cell: commas and doubled quotes inside it.
    std::string strCell = Prose(nBytes, ", \"\"quoted\"\" ");
    return "_id,name,note\r\nr1,Ana,\"" + strCell + "\"\r\n";
}

std::string CsvManyRows(size_t nBytes)
{
    std::string strData = "_id,name,email,phone,note\r\n";
    char achRow[256];
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        std::snprintf(achRow, sizeof achRow, "r%u,Ana Souza %u,ana.souza%u@example.com,+1 555 %04u,\"Likes tea, not coffee\"\r\n",
                      i, i % 9973, i, i % 10000);
        strData += achRow;
    }
    return strData;
}

std::string VcardLongNote(size_t nBytes)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nN:Souza;Ana;;;\r\nEMAIL:ana@example.com\r\nNOTE:" +
           Prose(nBytes, "\\, \\n ") + "\r\nEND:VCARD\r\n";
}

std::string VcardFoldedNote(size_t nBytes)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nEMAIL:ana@example.com\r\n" +
           Folded("NOTE:" + Prose(nBytes, "\\, \\n ")) + "END:VCARD\r\n";
}

// A 2.1 NOTE in quoted-printable, broken into lines of 76 by soft breaks.
std::string VcardQuotedNote(size_t nBytes)
{
    std::string strData = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ana Souza\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    static const char* const s_apszPieces[] = {"Caf=C3=A9 ", "plan ", "=C3=BCber ", "notes=0D=0A", "review "};
    size_t nLine = 0;
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        const char* pszPiece = s_apszPieces[i % 5];
        const size_t nPiece = std::strlen(pszPiece);
        if (nLine + nPiece > 75) {
            strData += "=\r\n";
            nLine = 0;
        }
        strData += pszPiece;
        nLine += nPiece;
    }
    return strData + "\r\nEND:VCARD\r\n";
}

std::string VcardPhoto(size_t nBytes)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nEMAIL:ana@example.com\r\n" +
           Folded("PHOTO;ENCODING=b;TYPE=JPEG:" + Base64Of(nBytes)) + "END:VCARD\r\n";
}

std::string VcardLargeCard(size_t nBytes)
{
    std::string strData = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Souza\r\nN:Souza;Ana;;;\r\n";
    char achLine[256];
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        switch (i % 5) {
        case 0: std::snprintf(achLine, sizeof achLine, "TEL;TYPE=cell,voice:+1 555 %04u\r\n", i % 10000); break;
        case 1: std::snprintf(achLine, sizeof achLine, "EMAIL;TYPE=work:a%u@example.com\r\n", i); break;
        case 2: std::snprintf(achLine, sizeof achLine, "item%u.X-ABLABEL:Other\r\n", i); break;
        case 3: std::snprintf(achLine, sizeof achLine, "ADR;TYPE=home:;;%u Main St;Springfield;;%05u;USA\r\n", i, i % 100000); break;
        default: std::snprintf(achLine, sizeof achLine, "NOTE:line %u\\, with an escape\r\n", i); break;
        }
        strData += achLine;
    }
    return strData + "END:VCARD\r\n";
}

std::string VcardManyCards(size_t nBytes)
{
    std::string strData;
    char achCard[512];
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        std::snprintf(achCard, sizeof achCard,
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-%u\r\nFN:Ana Souza %u\r\nN:Souza;Ana %u;;;\r\n"
                      "ORG:Acme\\, Ltd.;Sales\r\nEMAIL;TYPE=INTERNET:ana%u@example.com\r\nTEL;TYPE=CELL:+1 555 %04u\r\n"
                      "BDAY:1990-04-01\r\nREV:2026-11-02T10:20:30Z\r\nEND:VCARD\r\n",
                      i, i, i, i, i % 10000);
        strData += achCard;
    }
    return strData;
}

const char g_szCalendarHead[] =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Calendar 1.0//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
    "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

const char g_szEventHead[] =
    "BEGIN:VEVENT\r\nUID:ev-1@example\r\nDTSTAMP:20261201T100000Z\r\n"
    "DTSTART;TZID=Europe/Berlin:20261222T090000\r\nSUMMARY:Budget review\r\nLOCATION:Room 4\r\n";

std::string IcalLongDescription(size_t nBytes)
{
    return std::string(g_szCalendarHead) + g_szEventHead + "DESCRIPTION:" + Prose(nBytes, "\\, \\n ") +
           "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string IcalFoldedDescription(size_t nBytes)
{
    return std::string(g_szCalendarHead) + g_szEventHead + Folded("DESCRIPTION:" + Prose(nBytes, "\\, \\n ")) +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string IcalLargeEvent(size_t nBytes)
{
    std::string strData = std::string(g_szCalendarHead) + g_szEventHead;
    char achLine[256];
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        switch (i % 4) {
        case 0:
            std::snprintf(achLine, sizeof achLine, "ATTENDEE;CN=\"Guest %u\";ROLE=REQ-PARTICIPANT:mailto:g%u@example.com\r\n",
                          i, i);
            break;
        case 1: std::snprintf(achLine, sizeof achLine, "COMMENT:remark %u\\, noted\r\n", i); break;
        case 2: std::snprintf(achLine, sizeof achLine, "X-EXAMPLE-TAG;X-ORDER=%u:tag-%u\r\n", i, i); break;
        default: std::snprintf(achLine, sizeof achLine, "CATEGORIES:work,review,q%u\r\n", i % 4); break;
        }
        strData += achLine;
    }
    return strData + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::string IcalManyEvents(size_t nBytes)
{
    std::string strData = g_szCalendarHead;
    char achEvent[512];
    for (unsigned i = 0; strData.size() < nBytes; ++i) {
        const unsigned nDay = 1 + i % 28;
        const unsigned nMonth = 1 + (i / 28) % 12;
        std::snprintf(achEvent, sizeof achEvent,
                      "BEGIN:VEVENT\r\nUID:ev-%u@example\r\nDTSTAMP:20261201T100000Z\r\n"
                      "DTSTART;TZID=Europe/Berlin:2026%02u%02uT%02u3000\r\nDTEND;TZID=Europe/Berlin:2026%02u%02uT%02u0000\r\n"
                      "SUMMARY:Review %u\r\nLOCATION:Room %u\r\nLAST-MODIFIED:20261130T080000Z\r\nEND:VEVENT\r\n",
                      i, nMonth, nDay, 8 + i % 9, nMonth, nDay, 9 + i % 9, i, i % 40);
        strData += achEvent;
    }
    return strData + "END:VCALENDAR\r\n";
}

// -- files, loads and the baseline ----------------------------------------------

// The input written to a file, removed with the object.
class CTempFile {
public:
    CTempFile(const std::string& strData, const char* pszExtension)
    {
        // The extension tells nothing here (the format is given), but keeps
        // the file what it holds.
        std::string strTemplate = std::string("/tmp/ktran_bench_readers_XXXXXX") + pszExtension;
        const int nFd = mkstemps(&strTemplate[0], static_cast<int>(std::strlen(pszExtension)));
        if (nFd < 0)
            std::abort();
        m_strPath = strTemplate;
        for (size_t nDone = 0; nDone < strData.size();) {
            const ssize_t n = write(nFd, strData.data() + nDone, strData.size() - nDone);
            if (n <= 0)
                std::abort();
            nDone += static_cast<size_t>(n);
        }
        close(nFd);
    }
    ~CTempFile() { unlink(m_strPath.c_str()); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

CSchema CsvSchema()
{
    CSchema schema;
    schema.dwApplicationType = 1;
    schema.fields = {
        {"name", "Name", KFT_STRING, 100, 0},
        {"email", "E-mail", KFT_STRING, 101, 1},
        {"phone", "Phone", KFT_STRING, 102, 2},
        {"note", "Note", KFT_STRING, 103 | KFF_NO_COMPARE, 3},
    };
    return schema;
}

// One load of the file into a database of its own; the database is
// released after the clock stops.
long Load(const CSchema& schema, const std::string& strPath, EInputFormat eFormat, double* pdSeconds)
{
    CInputOptions options;
    options.eFormat = eFormat;
    CProgress progress(false);
    const auto tStart = std::chrono::steady_clock::now();
    CDatabase db(schema);
    LoadRecords(db, schema, strPath, progress, options);
    const long nRecords = db.Db().GetRecordCount();
    if (pdSeconds != nullptr)
        *pdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    return nRecords;
}

// The least a reader of the whole file does: its bytes into one buffer of
// the file's size, then every line end found. The buffer is kept from call
// to call.
class CBaseline {
public:
    explicit CBaseline(const std::string& strPath) : m_strPath(strPath)
    {
        struct stat info;
        if (stat(strPath.c_str(), &info) != 0)
            std::abort();
        m_nSize = static_cast<size_t>(info.st_size);
        m_pBuffer.reset(new char[m_nSize + 1]);
        std::memset(m_pBuffer.get(), 0, m_nSize + 1);
    }

    size_t ReadAndCountLines()
    {
        const int nFd = open(m_strPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (nFd < 0)
            std::abort();
        size_t nRead = 0;
        while (nRead < m_nSize) {
            const ssize_t n = read(nFd, m_pBuffer.get() + nRead, m_nSize - nRead);
            if (n <= 0)
                std::abort();
            nRead += static_cast<size_t>(n);
        }
        close(nFd);
        size_t nLines = 0;
        const char* pch = m_pBuffer.get();
        const char* const pchEnd = pch + m_nSize;
        while ((pch = static_cast<const char*>(std::memchr(pch, '\n', static_cast<size_t>(pchEnd - pch)))) != nullptr) {
            ++nLines;
            ++pch;
        }
        return nLines;
    }

private:
    std::string m_strPath;
    size_t m_nSize = 0;
    std::unique_ptr<char[]> m_pBuffer;
};

double Seconds(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

using InputMaker = std::string (*)(size_t);

void RunReader(benchmark::State& state, InputMaker makeInput, EInputFormat eFormat, const CSchema& schema,
               const char* pszExtension, long nExpectedAtLeast)
{
    const size_t nTarget = static_cast<size_t>(state.range(0)) * g_nMiB;
    const CTempFile file(makeInput(nTarget), pszExtension);
    struct stat info;
    stat(file.Path().c_str(), &info);
    const double dBytes = static_cast<double>(info.st_size);

    // Memory first, in loads of their own. The first load also checks that
    // the file reads as meant, and warms the page cache for both.
    long nRecords = 0;
    double dPeak = 0;
    try {
        dPeak = PeakBytesDuring([&] { nRecords = Load(schema, file.Path(), eFormat, nullptr); });
    } catch (const CKtranError& error) {
        state.SkipWithError(error.what());
        return;
    }
    if (nRecords < nExpectedAtLeast) {
        state.SkipWithError("the input loaded fewer records than it holds");
        return;
    }
    // The baseline's memory: its buffer, and what reading into it takes.
    std::unique_ptr<CBaseline> pBaseline;
    const double dBasePeak = PeakBytesDuring([&] {
        pBaseline.reset(new CBaseline(file.Path()));
        benchmark::DoNotOptimize(pBaseline->ReadAndCountLines());
    });

    double dLoad = 0;
    double dBase = 0;
    for (auto _ : state) {
        double dThis = 0;
        benchmark::DoNotOptimize(Load(schema, file.Path(), eFormat, &dThis));
        const auto tStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pBaseline->ReadAndCountLines());
        dBase += Seconds(tStart);
        dLoad += dThis;
        state.SetIterationTime(dThis);
    }
    state.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * dBytes));
    state.counters["records"] = static_cast<double>(nRecords);
    state.counters["ratio"] = dLoad / dBase;
    state.counters["baseline_ms"] = 1e3 * dBase / static_cast<double>(state.iterations());
    state.counters["ns_per_byte"] = 1e9 * dLoad / static_cast<double>(state.iterations()) / dBytes;
    state.counters["peak_per_byte"] = dPeak / dBytes;
    state.counters["base_peak_per_byte"] = dBasePeak / dBytes;
    state.counters["peak_ratio"] = dPeak / dBasePeak;
    state.counters["peak_MiB"] = dPeak / static_cast<double>(g_nMiB);
}

const CSchema& CsvSchemaOnce()
{
    static const CSchema s_schema = CsvSchema();
    return s_schema;
}

const CSchema& VcardSchemaOnce()
{
    static const CSchema s_schema = VcardSchema();
    return s_schema;
}

const CSchema& IcalSchemaOnce()
{
    static const CSchema s_schema = IcalSchema();
    return s_schema;
}

void BM_Csv_LongCell(benchmark::State& state)
{
    RunReader(state, CsvLongCell, EInputFormat::eCsv, CsvSchemaOnce(), ".csv", 1);
}

void BM_Csv_ManyRows(benchmark::State& state)
{
    RunReader(state, CsvManyRows, EInputFormat::eCsv, CsvSchemaOnce(), ".csv", 2);
}

void BM_Vcard_LongNote(benchmark::State& state)
{
    RunReader(state, VcardLongNote, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 1);
}

void BM_Vcard_FoldedNote(benchmark::State& state)
{
    RunReader(state, VcardFoldedNote, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 1);
}

void BM_Vcard_QuotedPrintableNote(benchmark::State& state)
{
    RunReader(state, VcardQuotedNote, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 1);
}

void BM_Vcard_Base64Photo(benchmark::State& state)
{
    RunReader(state, VcardPhoto, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 1);
}

void BM_Vcard_LargeCard(benchmark::State& state)
{
    RunReader(state, VcardLargeCard, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 1);
}

void BM_Vcard_ManyCards(benchmark::State& state)
{
    RunReader(state, VcardManyCards, EInputFormat::eVcard, VcardSchemaOnce(), ".vcf", 2);
}

void BM_Ical_LongDescription(benchmark::State& state)
{
    RunReader(state, IcalLongDescription, EInputFormat::eIcal, IcalSchemaOnce(), ".ics", 1);
}

void BM_Ical_FoldedDescription(benchmark::State& state)
{
    RunReader(state, IcalFoldedDescription, EInputFormat::eIcal, IcalSchemaOnce(), ".ics", 1);
}

void BM_Ical_LargeEvent(benchmark::State& state)
{
    RunReader(state, IcalLargeEvent, EInputFormat::eIcal, IcalSchemaOnce(), ".ics", 1);
}

void BM_Ical_ManyEvents(benchmark::State& state)
{
    RunReader(state, IcalManyEvents, EInputFormat::eIcal, IcalSchemaOnce(), ".ics", 2);
}

// 1, 2, 4, ..., 64 MiB, or up to the power of two that
// KTRAN_READER_BENCH_MIB names, to see a trend on past the largest size.
void Sizes(benchmark::internal::Benchmark* pBenchmark)
{
    const char* pszMost = std::getenv("KTRAN_READER_BENCH_MIB");
    const long nMost = pszMost != nullptr && std::atol(pszMost) > 0 ? std::atol(pszMost) : 64;
    for (long nMiB = 1; nMiB <= nMost; nMiB *= 2)
        pBenchmark->Arg(nMiB);
    pBenchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Csv_LongCell)->Apply(Sizes);
BENCHMARK(BM_Csv_ManyRows)->Apply(Sizes);
BENCHMARK(BM_Vcard_LongNote)->Apply(Sizes);
BENCHMARK(BM_Vcard_FoldedNote)->Apply(Sizes);
BENCHMARK(BM_Vcard_QuotedPrintableNote)->Apply(Sizes);
BENCHMARK(BM_Vcard_Base64Photo)->Apply(Sizes);
BENCHMARK(BM_Vcard_LargeCard)->Apply(Sizes);
BENCHMARK(BM_Vcard_ManyCards)->Apply(Sizes);
BENCHMARK(BM_Ical_LongDescription)->Apply(Sizes);
BENCHMARK(BM_Ical_FoldedDescription)->Apply(Sizes);
BENCHMARK(BM_Ical_LargeEvent)->Apply(Sizes);
BENCHMARK(BM_Ical_ManyEvents)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
