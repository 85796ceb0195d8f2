// libical's parser, fed one component at a time with lines this reader has
// unfolded, so that what libical holds at once is one component, and its
// own line reader (slow on long lines) is never used. libical has no way of
// saying that memory ran out: a failed allocation inside it ends the
// program. So the memory for each call is made sure of first, and when it
// cannot be had std::bad_alloc is thrown before libical runs.
#ifndef RECORDFILES_FORMATS_ICALPARSER_H
#define RECORDFILES_FORMATS_ICALPARSER_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <libical/ical.h>

// libical reads at most this many parameters of a property, and takes the
// rest of them for its value.
constexpr size_t g_nMaxIcalParameters = 100;

using CIcalComponentPtr = std::unique_ptr<icalcomponent, void (*)(icalcomponent*)>;

// What one libical call on nBytes of text may allocate, with room to spare:
// at its peak it holds about twice the text (a copy of the value and the
// value parsed), and the heap grows by a megabyte at a time once it has to
// map more.
constexpr size_t IcalCallReserve(size_t nBytes) { return (size_t(2) << 20) + 4 * nBytes; }

// Throws std::bad_alloc unless nBytes could be allocated now. The block is
// given back at once: what libical allocates right after then fits (the
// program reads on one thread).
void ReserveForIcal(size_t nBytes);

// The content lines (unfolded, without their line ends; nested components
// with their BEGIN and END lines) parsed as one component of strKind
// ("VEVENT"), which they must not BEGIN or END themselves. Never null.
CIcalComponentPtr ParseIcalComponent(const std::string& strKind, std::vector<std::string>& lines);

#endif
