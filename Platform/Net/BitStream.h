// The network library's bit stream: fields are packed bit by bit with no
// re-alignment, the first bit of a byte in its top bit; multi-byte values go
// least significant byte first. Every read checks what is left and fails
// cleanly (false, value untouched, read position kept) when the data ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Holds a run of bits with a write end and a separate read position, either in its own vector or
// as a view of outside bytes. Wider writes are split into bytes and then, when not on a byte
// boundary, into single bits; the typed reads all end in ReadBits, which alone advances the read
// position. The first write to a view copies its bytes, so the outside buffer is never modified.
class BitStream {
public:
    BitStream() = default;
    // A reader over bytes the caller keeps alive (not copied).
    BitStream(const std::uint8_t* data, std::size_t bytes) : m_pView(data), m_nBits(bytes * 8) {}

    // Empties the stream for reuse; its storage stays allocated.
    void Reset() {
        m_Bytes.clear();
        m_pView = nullptr;
        m_nBits = 0;
        m_nReadBits = 0;
    }
    void ResetReadPointer() { m_nReadBits = 0; }

    // Sends the highest of the chosen bits first: value 5 with 3 bits writes 1, 0, 1, which makes
    // an empty stream's first byte 0xA0. bits must not exceed 32, as a wider shift is undefined.
    void WriteBits(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            WriteBit(((value >> i) & 1u) != 0);
    }
    void WriteBit(bool bit) {
        if (m_pView)
            Detach();
        // A new byte starts at zero and only set bits are written, so unused bits at the end stay
        // 0.
        if (m_nBits % 8 == 0)
            m_Bytes.push_back(0);
        if (bit)
            m_Bytes.back() |= static_cast<std::uint8_t>(0x80u >> (m_nBits % 8));
        ++m_nBits;
    }
    void Write(std::uint8_t value) {
        // On a byte boundary the whole byte is appended at once. A view is excluded because its
        // bytes are not yet in m_Bytes; the slower path copies them first.
        if (m_nBits % 8 == 0 && !m_pView) {
            m_Bytes.push_back(value);
            m_nBits += 8;
            return;
        }
        WriteBits(value, 8);
    }
    // A bool takes one bit, so whatever follows is usually no longer byte-aligned.
    void Write(bool value) { WriteBit(value); }
    void Write(std::uint16_t value) { WriteLittleEndian(value, 2); }
    void Write(std::int32_t value) { WriteLittleEndian(static_cast<std::uint32_t>(value), 4); }
    void Write(std::uint32_t value) { WriteLittleEndian(value, 4); }
    void Write(float value) {
        std::uint32_t bits = 0;
        // Sends the float's bit pattern: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
        std::memcpy(&bits, &value, sizeof bits);
        WriteLittleEndian(bits, 4);
    }
    void WriteBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            Write(bytes[i]);
    }

    // Reads; each fails without moving the read position when too few bits
    // are left.
    bool ReadBits(std::uint32_t& value, int bits) {
        if (bits < 0 || bits > 32 || GetNumberOfUnreadBits() < static_cast<std::size_t>(bits))
            return false;
        std::uint32_t result = 0;
        const std::uint8_t* data = Data();
        for (int i = 0; i < bits; ++i) {
            // Bit 10, for example, is in byte 1 under mask 0x80 >> 2 = 0x20.
            const std::size_t at = m_nReadBits + static_cast<std::size_t>(i);
            const bool bit = (data[at / 8] & (0x80u >> (at % 8))) != 0;
            result = (result << 1) | (bit ? 1u : 0u);
        }
        m_nReadBits += static_cast<std::size_t>(bits);
        value = result;
        return true;
    }
    bool Read(bool& value) {
        std::uint32_t bit = 0;
        if (!ReadBits(bit, 1))
            return false;
        value = bit != 0;
        return true;
    }
    bool Read(std::uint8_t& value) {
        std::uint32_t bits = 0;
        if (!ReadBits(bits, 8))
            return false;
        value = static_cast<std::uint8_t>(bits);
        return true;
    }
    bool Read(std::uint16_t& value) {
        std::uint32_t bits = 0;
        if (!ReadLittleEndian(bits, 2))
            return false;
        value = static_cast<std::uint16_t>(bits);
        return true;
    }
    bool Read(std::uint32_t& value) { return ReadLittleEndian(value, 4); }
    bool Read(std::int32_t& value) {
        std::uint32_t bits = 0;
        if (!ReadLittleEndian(bits, 4))
            return false;
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    bool Read(float& value) {
        std::uint32_t bits = 0;
        if (!ReadLittleEndian(bits, 4))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    bool ReadBytes(void* data, std::size_t size) {
        if (GetNumberOfUnreadBits() < size * 8)
            return false;
        auto* bytes = static_cast<std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i)
            Read(bytes[i]);
        return true;
    }

    // The pointer into the stream's own storage is good only until the next write, which may move
    // it.
    const std::uint8_t* Data() const { return m_pView ? m_pView : m_Bytes.data(); }
    // Rounds up: 9 bits occupy 2 bytes.
    std::size_t GetNumberOfBytesUsed() const { return (m_nBits + 7) / 8; }
    std::vector<std::uint8_t> GetData() const {
        return std::vector<std::uint8_t>(Data(), Data() + GetNumberOfBytesUsed());
    }
    std::size_t GetNumberOfBitsUsed() const { return m_nBits; }
    std::size_t GetReadOffset() const { return m_nReadBits; }
    // Cannot wrap below zero, because the read position advances only after ReadBits has checked
    // the length.
    std::size_t GetNumberOfUnreadBits() const { return m_nBits - m_nReadBits; }

private:
    // A reader that is written to takes its own copy first.
    void Detach() {
        // The bit count and read position are left alone, so reading carries on where it was.
        m_Bytes.assign(m_pView, m_pView + GetNumberOfBytesUsed());
        m_pView = nullptr;
    }
    void WriteLittleEndian(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            Write(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
    }
    bool ReadLittleEndian(std::uint32_t& value, int bytes) {
        // Checked for the whole value up front: with 3 bytes left, a 4-byte read fails before any
        // byte is consumed.
        if (GetNumberOfUnreadBits() < static_cast<std::size_t>(bytes) * 8)
            return false;
        std::uint32_t result = 0;
        for (int i = 0; i < bytes; ++i) {
            std::uint8_t byte = 0;
            Read(byte);
            // The first byte read is the lowest: 34 12 gives 0x1234.
            result |= static_cast<std::uint32_t>(byte) << (8 * i);
        }
        value = result;
        return true;
    }

    std::vector<std::uint8_t> m_Bytes;
    // Non-null while the stream is a view; copying such a stream copies this pointer, not the
    // bytes.
    const std::uint8_t* m_pView = nullptr;
    std::size_t m_nBits = 0;
    std::size_t m_nReadBits = 0;
};
