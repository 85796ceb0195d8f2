// Reads the fuzz input as a stream of small decisions. Past the end every
// read gives zero, so that any input, however short, decodes to something.
#ifndef KTRAN_FUZZ_OPREADER_H
#define KTRAN_FUZZ_OPREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

class COpReader {
public:
    COpReader(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool AtEnd() const { return m_nPos >= m_nSize; }

    std::uint8_t Byte() { return AtEnd() ? 0 : m_pData[m_nPos++]; }

    // A choice among nCount (nonzero) alternatives.
    unsigned Pick(unsigned nCount) { return Byte() % nCount; }

    std::uint32_t Word()
    {
        std::uint32_t dw = 0;
        for (int i = 0; i < 4; ++i)
            dw = (dw << 8) | Byte();
        return dw;
    }

    double RawDouble()
    {
        std::uint8_t ab[8];
        for (std::uint8_t& b : ab)
            b = Byte();
        double d;
        std::memcpy(&d, ab, sizeof d);
        return d;
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nSize;
    std::size_t m_nPos = 0;
};

#endif
