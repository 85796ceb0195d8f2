/*
 * Numbers distinct ids in order of arrival and finds repeats through a hash table with linear
 * probing. The id texts lie end to end in one string, and the table is rebuilt from them when it
 * grows.
 */
#include "load/IdSet.h"

#include <functional>
#include <stdexcept>

namespace {

constexpr std::size_t g_nFirstSlots = 1024;

std::uint64_t HashOf(std::string_view strId)
{
    return std::hash<std::string_view>()(strId);
}

std::uint64_t SlotFor(std::uint64_t qwHash, std::size_t nId)
{
    // With number 4, a hash of 0x123456789ABCDEF0 gives 0x1234567800000005; adding one keeps
    // number 0 from looking like an empty slot.
    return (qwHash & 0xFFFFFFFF00000000ULL) | (static_cast<std::uint64_t>(nId) + 1);
}

} // namespace

std::string_view CIdSet::IdAt(std::size_t nId) const
{
    const std::size_t nEnd = nId + 1 < m_starts.size() ? m_starts[nId + 1] : m_text.size();
    return std::string_view(m_text).substr(m_starts[nId], nEnd - m_starts[nId]);
}

std::size_t CIdSet::Add(std::string_view strId)
{
    // Must come before the mask is taken, as the table starts without slots. With 1024 slots the
    // 513th id makes it grow, so probing always meets an empty slot.
    if (2 * (m_starts.size() + 1) > m_slots.size())
        Grow();
    const std::uint64_t qwHash = HashOf(strId);
    const std::size_t nMask = m_slots.size() - 1;
    std::size_t nSlot = static_cast<std::size_t>(qwHash) & nMask;
    for (; m_slots[nSlot] != 0; nSlot = (nSlot + 1) & nMask) {
        const std::uint64_t qwSlot = m_slots[nSlot];
        if ((qwSlot ^ qwHash) >> 32 != 0)
            continue;
        const std::size_t nId = static_cast<std::size_t>(qwSlot & 0xFFFFFFFFULL) - 1;
        if (IdAt(nId) == strId)
            return nId;
    }
    const std::size_t nId = m_starts.size();
    // A larger number plus one would spill into the hash half.
    if (nId >= 0xFFFFFFFFULL)
        throw std::length_error("too many record ids");
    m_starts.push_back(m_text.size());
    m_text.append(strId);
    m_slots[nSlot] = SlotFor(qwHash, nId);
    return g_nNone;
}

// Numbers are kept in 32 bits beside the hash: four thousand million ids
// are more than any file of records this tool reads can hold in memory.
void CIdSet::Grow()
{
    std::vector<std::uint64_t> slots(m_slots.empty() ? g_nFirstSlots : 2 * m_slots.size(), 0);
    const std::size_t nMask = slots.size() - 1;
    for (std::size_t nId = 0; nId < m_starts.size(); ++nId) {
        // Hashed anew because a slot lacks the low bits that choose its position.
        const std::uint64_t qwHash = HashOf(IdAt(nId));
        std::size_t nSlot = static_cast<std::size_t>(qwHash) & nMask;
        while (slots[nSlot] != 0)
            nSlot = (nSlot + 1) & nMask;
        slots[nSlot] = SlotFor(qwHash, nId);
    }
    m_slots.swap(slots);
}
