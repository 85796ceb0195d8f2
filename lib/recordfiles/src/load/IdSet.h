// The record ids a file has given so far, when the records themselves do
// not stay in a database to be asked: a pairing lets go of each record of B
// once it is paired.
#ifndef RECORDFILES_LOAD_IDSET_H
#define RECORDFILES_LOAD_IDSET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CIdSet {
public:
    static constexpr std::size_t g_nNone = static_cast<std::size_t>(-1);

    // Adds strId as the next id (ids are numbered 0, 1, ... in the order
    // they are added) and returns g_nNone; when the set holds it already,
    // adds nothing and returns the number it was added under.
    std::size_t Add(std::string_view strId);

    std::size_t Size() const { return m_starts.size(); }

private:
    std::string_view IdAt(std::size_t nId) const;
    void Grow();

    // Open addressing: each slot holds the high half of an id's hash and
    // its number plus one (0: empty), so that a probe reads one word and
    // only a matching half leads to the text. Kept at most half full.
    std::vector<std::uint64_t> m_slots;
    std::string m_text;                  // every id, one after the other
    std::vector<std::size_t> m_starts;   // where each id starts in m_text
};

#endif
