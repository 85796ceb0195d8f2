// Pairing N records of B with N records of A on data made to defeat the
// match index: values that share one key without being equal, so that a
// query that verified every record under its key would go quadratic.
// The shapes:
//   StrictEmpty  a calendar (application type 20: only the subject counts)
//                whose events have no subject: every subject is "", which
//                never equals "" under the subject code; nothing pairs.
//   Dashes       contacts whose every text is "--"; half of B asks with
//                the same texts (a twin at the head of A), the other half
//                with null strings, which never equal "--".
//   LongText     a notes field of 1,000 characters that is the same in
//                every record (with other case and spacing) and a long run
//                of characters that do not count; half of B asks with a
//                null string in that run's field, which equals no run.
//   OneKey       three fields (the last under the subject code) each null,
//                "", or only characters that do not count: every record
//                has one key; A holds every pattern that a query of
//                (null, "--", "") cannot equal, and half of B asks with
//                that pattern, the other half with one of A's.
// The timed part is the pairing alone (A's first match builds its index).
// Each case runs a bare hash join over the same values, written from the
// matching rules, in the same process (ratio_to_hash_join, hash_join_s),
// and reports the time per query of B (ns_per_query); the two must pair
// the same number of records.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchTiming.h"
#include "ContactsData.h"
#include "KMatchRules.h"
#include "KTranDB.h"

namespace {

enum EShape { eStrictEmpty, eDashes, eLongText, eOneKey };

struct SFieldSpec {
    const char* pszId;
    KFIELDTYPE eType;
    unsigned long dwCode;
    bool bCompared;   // under the database's rules
};

struct SText {
    bool bNull = false;
    std::string str;
};

// One record: a text per string field (in field order), a day per date
// field.
struct SRow {
    std::vector<SText> texts;
    std::vector<double> days;
};

struct SShapeData {
    unsigned long dwAppType = 1;
    std::vector<SFieldSpec> fields;
    std::vector<SRow> a;
    std::vector<SRow> b;
};

SText Null()
{
    return SText{true, std::string()};
}

SText Text(std::string str)
{
    return SText{false, std::move(str)};
}

// A run of nLength characters that do not count, drawn from the strip set.
std::string StrippedRun(std::mt19937& rng, std::size_t nLength)
{
    static const std::string s_strStrip = g_szMatchStripSet;
    std::string str;
    for (std::size_t i = 0; i < nLength; ++i)
        str += s_strStrip[rng() % s_strStrip.size()];
    return str;
}

std::string Notes()
{
    static const char* const s_apszWords[] = {"the", "meeting", "notes", "were", "taken", "by", "nobody", "at", "all"};
    std::string str;
    for (std::size_t i = 0; str.size() < 1000; ++i) {
        str += s_apszWords[i % 9];
        str += i % 7 == 6 ? ". " : " ";
    }
    return str;
}

// A value of the empty family: 0 null, 1 "", 2 only characters that do
// not count.
SText EmptyKind(std::mt19937& rng, int nKind)
{
    if (nKind == 0)
        return Null();
    if (nKind == 1)
        return Text("");
    return Text(StrippedRun(rng, 1 + rng() % 4));
}

SShapeData MakeShape(EShape eShape, int nPerSide)
{
    std::mt19937 rng(23 + static_cast<unsigned>(eShape));
    SShapeData data;
    switch (eShape) {
    case eStrictEmpty:
        data.dwAppType = g_dwSubjectOnlyType;
        data.fields = {{"Subject", KFT_STRING, g_wSubjectCode, true},
                       {"Location", KFT_STRING, 100, false},
                       {"Start", KFT_DATETIME, 101, false}};
        for (std::vector<SRow>* pSide : {&data.a, &data.b})
            for (int i = 0; i < nPerSide; ++i)
                pSide->push_back(SRow{{Text(""), Text("Room " + std::to_string(rng() % 40))},
                                      {45000.0 + static_cast<double>(rng() % 20000) / 24.0}});
        break;
    case eDashes:
        data.fields = {{"First", KFT_STRING, 100, true},
                       {"Last", KFT_STRING, 101, true},
                       {"Email", KFT_STRING, 102, true},
                       {"Phone", KFT_STRING, 103, true},
                       {"City", KFT_STRING, 104, true}};
        for (int i = 0; i < nPerSide; ++i)
            data.a.push_back(SRow{std::vector<SText>(5, Text("--")), {}});
        for (int i = 0; i < nPerSide; ++i)
            data.b.push_back(SRow{std::vector<SText>(5, i % 2 == 0 ? Text("--") : Null()), {}});
        break;
    case eLongText: {
        data.fields = {{"Notes", KFT_STRING, 100, true}, {"Rule", KFT_STRING, 101, true}};
        const std::string strNotes = Notes();
        for (int i = 0; i < nPerSide; ++i)
            data.a.push_back(SRow{{Text(contacts::Variant(rng, strNotes, " .,")), Text(StrippedRun(rng, 300 + rng() % 100))}, {}});
        for (int i = 0; i < nPerSide; ++i)
            data.b.push_back(SRow{{Text(contacts::Variant(rng, strNotes, " .,")),
                                   i % 2 == 0 ? Text(StrippedRun(rng, 300 + rng() % 100)) : Null()},
                                  {}});
        break;
    }
    case eOneKey: {
        data.fields = {{"Name", KFT_STRING, 100, true},
                       {"Title", KFT_STRING, 101, true},
                       {"Subject", KFT_STRING, g_wSubjectCode, true}};
        // (null, only stripped, "") equals a record whose name is null or
        // "", whose title is "" or only stripped, and whose subject is
        // null or only stripped; A holds every other pattern.
        std::vector<std::array<int, 3>> patterns;
        for (int n0 = 0; n0 < 3; ++n0)
            for (int n1 = 0; n1 < 3; ++n1)
                for (int n2 = 0; n2 < 3; ++n2)
                    if (n0 == 2 || n1 == 0 || n2 == 1)
                        patterns.push_back({n0, n1, n2});
        std::vector<std::array<int, 3>> aPatterns;
        for (int i = 0; i < nPerSide; ++i) {
            const std::array<int, 3>& p = patterns[rng() % patterns.size()];
            aPatterns.push_back(p);
            data.a.push_back(SRow{{EmptyKind(rng, p[0]), EmptyKind(rng, p[1]), EmptyKind(rng, p[2])}, {}});
        }
        for (int i = 0; i < nPerSide; ++i) {
            const std::array<int, 3> p = i % 2 == 0 ? std::array<int, 3>{0, 2, 1} : aPatterns[rng() % aPatterns.size()];
            data.b.push_back(SRow{{EmptyKind(rng, p[0]), EmptyKind(rng, p[1]), EmptyKind(rng, p[2])}, {}});
        }
        break;
    }
    }
    return data;
}

// ---- The bare hash join, written from the matching rules.

// A string's class under the rules: null, "", only characters that do not
// count, or text (with its folded, stripped form).
enum EClass : char { eNull = 'n', eEmpty = 'e', eStripped = 's', eText = 't' };

struct SFolded {
    EClass eClass;
    std::string strKey;
};

SFolded Fold(const SText& text)
{
    static const std::array<char, 256> s_fold = [] {
        std::array<char, 256> table{};
        for (int ch = 1; ch < 256; ++ch)
            table[ch] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : static_cast<char>(ch);
        for (const char* p = g_szMatchStripSet; *p != 0; ++p)
            table[static_cast<unsigned char>(*p)] = 0;
        return table;
    }();
    if (text.bNull)
        return {eNull, std::string()};
    SFolded folded{eText, std::string()};
    for (char ch : text.str)
        if (const char chFolded = s_fold[static_cast<unsigned char>(ch)])
            folded.strKey += chFolded;
    if (folded.strKey.empty())
        folded.eClass = text.str.empty() ? eEmpty : eStripped;
    return folded;
}

// The classes a stored value may have to equal a given value of this class.
std::string ClassesEqualTo(EClass eClass, bool bStrict)
{
    switch (eClass) {
    case eNull: return "ne";
    case eEmpty: return bStrict ? "ns" : "nes";
    case eStripped: return "es";
    default: return "t";
    }
}

struct SJoinKey {
    std::vector<SFolded> parts;   // the compared string fields, in order
};

std::string KeyText(const std::vector<SFolded>& parts, const std::string& strClasses)
{
    std::string str;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        str += strClasses[i];
        str += parts[i].strKey;
        str += '\x1f';
    }
    return str;
}

std::vector<SFolded> ComparedParts(const SShapeData& data, const SRow& row)
{
    std::vector<SFolded> parts;
    std::size_t nText = 0;
    for (const SFieldSpec& field : data.fields) {
        if (field.eType != KFT_STRING)
            continue;
        if (field.bCompared)
            parts.push_back(Fold(row.texts[nText]));
        ++nText;
    }
    return parts;
}

std::vector<bool> StrictParts(const SShapeData& data)
{
    std::vector<bool> strict;
    for (const SFieldSpec& field : data.fields)
        if (field.eType == KFT_STRING && field.bCompared)
            strict.push_back(field.dwCode == g_wSubjectCode);
    return strict;
}

// A's records under their exact classes and texts; each of B's looks up
// every combination of classes its values can equal.
int HashJoin(const SShapeData& data)
{
    const std::vector<bool> strict = StrictParts(data);
    std::unordered_map<std::string, int> index;
    index.reserve(data.a.size());
    for (std::size_t i = 0; i < data.a.size(); ++i) {
        const std::vector<SFolded> parts = ComparedParts(data, data.a[i]);
        std::string strClasses;
        for (const SFolded& part : parts)
            strClasses += static_cast<char>(part.eClass);
        index.emplace(KeyText(parts, strClasses), static_cast<int>(i));
    }
    int nPaired = 0;
    for (const SRow& row : data.b) {
        const std::vector<SFolded> parts = ComparedParts(data, row);
        std::vector<std::string> options;
        for (std::size_t i = 0; i < parts.size(); ++i)
            options.push_back(ClassesEqualTo(parts[i].eClass, strict[i]));
        std::vector<std::size_t> choice(parts.size(), 0);
        bool bFound = false;
        while (!bFound) {
            std::string strClasses;
            for (std::size_t i = 0; i < parts.size(); ++i)
                strClasses += options[i][choice[i]];
            bFound = index.count(KeyText(parts, strClasses)) != 0;
            std::size_t nAt = 0;
            while (nAt < parts.size() && ++choice[nAt] == options[nAt].size())
                choice[nAt++] = 0;
            if (nAt == parts.size())
                break;
        }
        nPaired += bFound ? 1 : 0;
    }
    return nPaired;
}

// ---- The module.

CKTranDB* NewDatabase(const SShapeData& data, CKTranDB* pShareWith)
{
    CKTranDB* pDB = nullptr;
    if (pShareWith == nullptr) {
        AllocCKTranDB(pDB, data.dwAppType, 1);
        pDB->Open();
        for (const SFieldSpec& field : data.fields)
            pDB->AddField(field.pszId, field.pszId, field.eType, field.dwCode, 0);
    } else {
        const CMapStringToPtr* pMap = nullptr;
        pShareWith->GetFieldTemplateMap(pMap);
        AllocCKTranDB(pDB, data.dwAppType, pMap, 1);
        pDB->Open();
    }
    return pDB;
}

void Load(CKTranDB& db, const SShapeData& data, const std::vector<SRow>& rows, std::vector<CKTranRec*>* pRecords)
{
    for (const SRow& row : rows) {
        CKTranRec* pRecord = nullptr;
        db.AddNew(pRecord);
        std::size_t nText = 0;
        std::size_t nDay = 0;
        for (const SFieldSpec& field : data.fields) {
            if (field.eType == KFT_STRING) {
                const SText& text = row.texts[nText++];
                pRecord->SetField(field.pszId, text.bNull ? nullptr : text.str.c_str());
            } else {
                pRecord->SetField(field.pszId, COleDateTime(row.days[nDay++]), field.eType);
            }
        }
        if (pRecords != nullptr)
            pRecords->push_back(pRecord);
    }
}

struct SLoaded {
    EShape eShape = eStrictEmpty;
    int nPerSide = -1;
    SShapeData data;
    CKTranDB* pOwner = nullptr;   // holds the map both sides share
    CKTranDB* pB = nullptr;
    std::vector<CKTranRec*> bRecords;
};

SLoaded& LoadedOf(EShape eShape, int nPerSide)
{
    static SLoaded s_loaded;
    if (s_loaded.nPerSide != nPerSide || s_loaded.eShape != eShape) {
        FreeCKTranDB(s_loaded.pB);
        FreeCKTranDB(s_loaded.pOwner);
        s_loaded.bRecords.clear();
        s_loaded.data = MakeShape(eShape, nPerSide);
        s_loaded.pOwner = NewDatabase(s_loaded.data, nullptr);
        s_loaded.pB = NewDatabase(s_loaded.data, s_loaded.pOwner);
        Load(*s_loaded.pB, s_loaded.data, s_loaded.data.b, &s_loaded.bRecords);
        s_loaded.eShape = eShape;
        s_loaded.nPerSide = nPerSide;
    }
    return s_loaded;
}

void RunShape(benchmark::State& state, EShape eShape)
{
    const int nPerSide = static_cast<int>(state.range(0));
    SLoaded& loaded = LoadedOf(eShape, nPerSide);
    int nBaselinePaired = 0;
    const double dBaseline = benchtiming::BestOfThree([&] { return HashJoin(loaded.data); }, nBaselinePaired);
    int nPaired = 0;
    const double dTotal = benchtiming::TimeOnFreshDatabases(
        state,
        [&] {
            CKTranDB* pA = NewDatabase(loaded.data, loaded.pOwner);
            Load(*pA, loaded.data, loaded.data.a, nullptr);
            return pA;
        },
        [&](CKTranDB& a) {
            int n = 0;
            for (CKTranRec* pGiven : loaded.bRecords) {
                CKTranRec* pMatch = nullptr;
                n += a.GetMatchingRecord(pGiven, pMatch) == KRC_OK ? 1 : 0;
            }
            return n;
        },
        nPaired);
    if (nPaired != nBaselinePaired)
        state.SkipWithError("the module and the hash join paired differently");
    state.counters["paired"] = nPaired;
    benchtiming::ReportAgainstHashJoin(state, dTotal, nPerSide, dBaseline);
}

void BM_Adv_StrictEmpty(benchmark::State& state)
{
    RunShape(state, eStrictEmpty);
}

void BM_Adv_Dashes(benchmark::State& state)
{
    RunShape(state, eDashes);
}

void BM_Adv_LongText(benchmark::State& state)
{
    RunShape(state, eLongText);
}

void BM_Adv_OneKey(benchmark::State& state)
{
    RunShape(state, eOneKey);
}

}  // namespace

BENCHMARK(BM_Adv_StrictEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_Adv_Dashes)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_Adv_LongText)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(3);
BENCHMARK(BM_Adv_OneKey)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(3);
