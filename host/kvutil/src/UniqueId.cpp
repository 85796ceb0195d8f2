#include <cstdint>
#include <cstdio>
#include <random>

#include "KvGuard.h"
#include "kvUtil.h"

namespace {

// One generator per thread: no locking, and threads never hand out the same
// sequence. Seeded from the system's random source so that separate
// processes do not repeat each other's ids either.
std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    return gen;
}

// Version 4 (random) in the top nibble of the time_hi field, variant 10 in
// the top two bits of the clock_seq field.
void MakeRandomUuid(char (&achText)[37])
{
    std::mt19937_64& gen = Generator();
    const std::uint64_t nHigh = (gen() & ~0xF000ull) | 0x4000ull;
    const std::uint64_t nLow = (gen() & ~(0x3ull << 62)) | (0x2ull << 62);
    std::snprintf(achText, sizeof achText, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(nHigh >> 32),
                  static_cast<unsigned>((nHigh >> 16) & 0xFFFF),
                  static_cast<unsigned>(nHigh & 0xFFFF),
                  static_cast<unsigned>(nLow >> 48),
                  static_cast<unsigned long long>(nLow & 0xFFFFFFFFFFFFull));
}

}  // namespace

KRETURNCODE GenerateUniqueString(CString& strOut)
{
    return KvGuarded([&] {
        char achText[37];
        MakeRandomUuid(achText);
        strOut = achText;
    });
}
