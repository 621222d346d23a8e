// Stand-in: the network library's bit stream, until network play brings its
// own. Fields are packed bit by bit, the first bit in a byte's top bit;
// multi-byte values go least significant byte first.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class BitStream {
public:
    void WriteBits(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            WriteBit(((value >> i) & 1u) != 0);
    }
    void WriteBit(bool bit) {
        if (m_nBits % 8 == 0)
            m_Bytes.push_back(0);
        if (bit)
            m_Bytes.back() |= static_cast<std::uint8_t>(0x80u >> (m_nBits % 8));
        ++m_nBits;
    }
    void Write(std::uint8_t value) { WriteBits(value, 8); }
    void Write(bool value) { WriteBit(value); }
    void Write(std::int32_t value) { WriteLittleEndian(static_cast<std::uint32_t>(value)); }
    void Write(std::uint32_t value) { WriteLittleEndian(value); }
    void Write(float value) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittleEndian(bits);
    }

    const std::vector<std::uint8_t>& GetData() const { return m_Bytes; }
    std::size_t GetNumberOfBitsUsed() const { return m_nBits; }

private:
    void WriteLittleEndian(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            WriteBits((value >> (8 * i)) & 0xFFu, 8);
    }

    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_nBits = 0;
};
