// Contacts-like data for the pairing benchmarks: six fields (five strings
// and a birthday), two sides where about half of B has a twin in A that
// differs only in letter case and punctuation, and the other half are near
// misses (one field differs). Also the bare hash join that the benchmarks
// carry as their baseline: the same pairing on normalised keys in a
// std::unordered_map.
#ifndef KTRAN_BENCH_CONTACTSDATA_H
#define KTRAN_BENCH_CONTACTSDATA_H

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "KMatchRules.h"
#include "KTranDB.h"

namespace contacts {

struct SContact {
    std::string strFirst;
    std::string strLast;
    std::string strEmail;
    std::string strPhone;
    std::string strCity;
    double dtBirthday;
};

constexpr const char* kFieldIds[] = {"First", "Last", "Email", "Phone", "City"};

inline const char* Pick(std::mt19937& rng, const std::vector<const char*>& pool)
{
    return pool[rng() % pool.size()];
}

inline std::string Digits(std::mt19937& rng, int nDigits)
{
    std::string str;
    for (int i = 0; i < nDigits; ++i)
        str += static_cast<char>('0' + rng() % 10);
    return str;
}

inline SContact NewContact(std::mt19937& rng, int nSerial)
{
    static const std::vector<const char*> kFirst = {"Anna", "Ben", "Carla", "Dev", "Erin", "Farid", "Greta", "Hugo",
                                                    "Ines", "Jon", "Kemal", "Lena", "Mia", "Noor", "Omar", "Pia"};
    static const std::vector<const char*> kLast = {"O'Brien", "Smith", "Nguyen", "Garcia", "Muller", "Rossi",
                                                   "Kowalski", "Dubois", "Jansen", "Silva", "Novak", "Berg"};
    static const std::vector<const char*> kCity = {"Leeds", "St. Albans", "Bath", "York", "Hull", "Derby", "Ely"};
    SContact c;
    c.strFirst = Pick(rng, kFirst);
    c.strLast = Pick(rng, kLast);
    c.strEmail = c.strFirst + "." + c.strLast + std::to_string(nSerial) + "@example.com";
    c.strPhone = "+44 (" + Digits(rng, 3) + ") " + Digits(rng, 3) + "-" + Digits(rng, 4);
    c.strCity = Pick(rng, kCity);
    c.dtBirthday = 20000.0 + static_cast<double>(rng() % 20000);
    return c;
}

// The same contact as another program writes it: other letter case, other
// spacing and punctuation (each of pszMovable dropped or replaced).
inline std::string Variant(std::mt19937& rng, const std::string& str, const char* pszMovable = "()- .'")
{
    std::string strOut;
    for (char ch : str) {
        if (ch != '\0' && std::strchr(pszMovable, ch) != nullptr) {
            if (rng() % 2 == 0)
                strOut += " .-"[rng() % 3];
            continue;
        }
        if (ch >= 'a' && ch <= 'z' && rng() % 4 == 0)
            ch = static_cast<char>(ch - 'a' + 'A');
        strOut += ch;
    }
    return strOut;
}

inline SContact Twin(std::mt19937& rng, const SContact& c)
{
    SContact t = c;
    t.strFirst = Variant(rng, c.strFirst);
    t.strLast = Variant(rng, c.strLast);
    t.strEmail = Variant(rng, c.strEmail);
    t.strPhone = Variant(rng, c.strPhone);
    t.strCity = Variant(rng, c.strCity);
    return t;
}

// A contact that agrees with c in all but one field.
inline SContact NearMiss(std::mt19937& rng, const SContact& c)
{
    SContact m = Twin(rng, c);
    switch (rng() % 3) {
    case 0: m.strPhone += "9"; break;
    case 1: m.dtBirthday += 1.0; break;
    default: m.strCity = "Nowhere"; break;
    }
    return m;
}

struct SSides {
    std::vector<SContact> a;
    std::vector<SContact> b;
};

inline SSides MakeSides(int nPerSide, unsigned nSeed = 7)
{
    std::mt19937 rng(nSeed);
    SSides sides;
    sides.a.reserve(nPerSide);
    for (int i = 0; i < nPerSide; ++i)
        sides.a.push_back(NewContact(rng, i));
    sides.b.reserve(nPerSide);
    for (int i = 0; i < nPerSide; ++i) {
        const SContact& origin = sides.a[rng() % sides.a.size()];
        sides.b.push_back(i % 2 == 0 ? Twin(rng, origin) : NearMiss(rng, origin));
    }
    return sides;
}

// A stream for the find-or-add loop: about half of the records repeat an
// earlier one (as a variant), the rest are new.
inline std::vector<SContact> MakeStream(int nRecords, unsigned nSeed = 11)
{
    std::mt19937 rng(nSeed);
    std::vector<SContact> stream;
    stream.reserve(nRecords);
    for (int i = 0; i < nRecords; ++i) {
        if (i > 0 && rng() % 2 == 0)
            stream.push_back(Twin(rng, stream[rng() % stream.size()]));
        else
            stream.push_back(NewContact(rng, i));
    }
    return stream;
}

inline void DefineFields(CKTranDB& db)
{
    unsigned long dwCode = 100;
    for (const char* pszId : kFieldIds)
        db.AddField(pszId, pszId, KFT_STRING, dwCode++, 0);
    db.AddField("Birthday", "Birthday", KFT_DATE, dwCode, 0);
}

inline void WriteContact(CKTranRec& record, const SContact& c)
{
    record.SetField("First", c.strFirst.c_str());
    record.SetField("Last", c.strLast.c_str());
    record.SetField("Email", c.strEmail.c_str());
    record.SetField("Phone", c.strPhone.c_str());
    record.SetField("City", c.strCity.c_str());
    record.SetField("Birthday", COleDateTime(c.dtBirthday), KFT_DATE);
}

// An open database with the contacts' schema; pShareWith gives its map.
inline CKTranDB* NewDatabase(CKTranDB* pShareWith = nullptr)
{
    CKTranDB* pDB = nullptr;
    if (pShareWith == nullptr) {
        AllocCKTranDB(pDB, 1, 1);
        pDB->Open();
        DefineFields(*pDB);
    } else {
        const CMapStringToPtr* pMap = nullptr;
        pShareWith->GetFieldTemplateMap(pMap);
        AllocCKTranDB(pDB, 1, pMap, 1);
        pDB->Open();
    }
    return pDB;
}

inline void Load(CKTranDB& db, const std::vector<SContact>& contacts, std::vector<CKTranRec*>* pRecords = nullptr)
{
    for (const SContact& c : contacts) {
        CKTranRec* pRecord = nullptr;
        db.AddNew(pRecord);
        WriteContact(*pRecord, c);
        if (pRecords != nullptr)
            pRecords->push_back(pRecord);
    }
}

// The normalised key of the baseline: each text without the characters
// that do not count and in lower case, then the birthday's bits.
// A byte table: each byte's folded form, 0 for the ones that do not count.
inline const std::array<char, 256>& FoldTable()
{
    static const std::array<char, 256> s_table = [] {
        std::array<char, 256> table{};
        for (int ch = 1; ch < 256; ++ch)
            table[ch] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : static_cast<char>(ch);
        for (const char* p = g_szMatchStripSet; *p != 0; ++p)
            table[static_cast<unsigned char>(*p)] = 0;
        return table;
    }();
    return s_table;
}

inline std::string NormalisedKey(const SContact& c)
{
    const std::array<char, 256>& fold = FoldTable();
    std::string strKey;
    strKey.reserve(96);
    for (const std::string* p : {&c.strFirst, &c.strLast, &c.strEmail, &c.strPhone, &c.strCity}) {
        for (char ch : *p) {
            const char chFolded = fold[static_cast<unsigned char>(ch)];
            if (chFolded != 0)
                strKey += chFolded;
        }
        strKey += '\x1f';
    }
    char achDate[sizeof(double)];
    std::memcpy(achDate, &c.dtBirthday, sizeof achDate);
    strKey.append(achDate, sizeof achDate);
    return strKey;
}

// The bare hash join: index A's keys (first record wins, as in list order),
// look up each of B's. Returns how many of B found a twin.
inline int HashJoin(const std::vector<SContact>& a, const std::vector<SContact>& b)
{
    std::unordered_map<std::string, int> index;
    index.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        index.emplace(NormalisedKey(a[i]), static_cast<int>(i));
    int nPaired = 0;
    for (const SContact& c : b)
        nPaired += index.count(NormalisedKey(c)) != 0 ? 1 : 0;
    return nPaired;
}

// The baseline of the find-or-add loop: find each record's key, insert it
// when it is new. Returns how many were added.
inline int HashFindOrAdd(const std::vector<SContact>& stream)
{
    std::unordered_map<std::string, int> index;
    int nAdded = 0;
    for (std::size_t i = 0; i < stream.size(); ++i)
        nAdded += index.emplace(NormalisedKey(stream[i]), static_cast<int>(i)).second ? 1 : 0;
    return nAdded;
}

}  // namespace contacts

#endif
