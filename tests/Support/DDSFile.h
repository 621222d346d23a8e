// DDS files made in tests: the 128-byte header written field by field (the same
// layout the D3DX reader documents) followed by the caller's pixel bytes, and
// level sizes for filling whole mip chains.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace DDSFile {

constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint8_t>(a) | (static_cast<std::uint8_t>(b) << 8) |
           (static_cast<std::uint8_t>(c) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

struct Header {
    std::uint32_t width = 1, height = 1;
    std::uint32_t mipCount = 0;     // 0: the mip-map count flag is not set
    std::uint32_t pixelFlags = 0x4; // four-character code
    std::uint32_t fourCC = FourCC('D', 'X', 'T', '1');
    std::uint32_t bits = 0, red = 0, green = 0, blue = 0, alpha = 0;
    std::uint32_t caps2 = 0, depth = 0;
    std::uint32_t headerSize = 124;
};

inline Header Compressed(std::uint32_t w, std::uint32_t h, std::uint32_t levels, char digit) {
    Header header;
    header.width = w, header.height = h, header.mipCount = levels;
    header.fourCC = FourCC('D', 'X', 'T', digit);
    return header;
}

inline Header ARGB(std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
    Header header;
    header.width = w, header.height = h, header.mipCount = levels;
    header.pixelFlags = 0x40 | 0x1; // RGB with alpha
    header.fourCC = 0;
    header.bits = 32, header.red = 0xFF0000, header.green = 0xFF00, header.blue = 0xFF;
    header.alpha = 0xFF000000;
    return header;
}

inline void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}

inline std::vector<std::uint8_t> Write(const Header& h, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put32(file, 4, h.headerSize);
    std::uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    if (h.mipCount)
        flags |= 0x20000;
    if (h.depth)
        flags |= 0x800000;
    Put32(file, 8, flags);
    Put32(file, 12, h.height);
    Put32(file, 16, h.width);
    Put32(file, 24, h.depth);
    Put32(file, 28, h.mipCount);
    Put32(file, 76, 32);
    Put32(file, 80, h.pixelFlags);
    Put32(file, 84, h.fourCC);
    Put32(file, 88, h.bits);
    Put32(file, 92, h.red);
    Put32(file, 96, h.green);
    Put32(file, 100, h.blue);
    Put32(file, 104, h.alpha);
    Put32(file, 108, 0x1000 | (h.mipCount > 1 ? 0x400008 : 0));
    Put32(file, 112, h.caps2);
    file.resize(128 + pixels.size());
    if (!pixels.empty())
        std::memcpy(file.data() + 128, pixels.data(), pixels.size());
    return file;
}

// Bytes of one level: 8 or 16 per 4x4 block for compressed formats, else
// bytesPerPixel per pixel.
inline std::size_t LevelBytes(std::uint32_t w, std::uint32_t h, std::uint32_t blockBytes,
                              std::uint32_t bytesPerPixel) {
    if (blockBytes)
        return static_cast<std::size_t>((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    return static_cast<std::size_t>(w) * h * bytesPerPixel;
}

// A whole chain of `levels` levels whose byte i of the file's pixel data is
// (i * 7 + level) & 0xFF, so each level's contents differ.
inline std::vector<std::uint8_t> Chain(std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                                       std::uint32_t blockBytes, std::uint32_t bytesPerPixel) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const std::size_t n = LevelBytes(std::max(1u, w >> level), std::max(1u, h >> level),
                                         blockBytes, bytesPerPixel);
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i * 7 + level));
    }
    return bytes;
}

// Offset of a level's bytes within Chain's data.
inline std::size_t LevelOffset(std::uint32_t w, std::uint32_t h, std::uint32_t level,
                               std::uint32_t blockBytes, std::uint32_t bytesPerPixel) {
    std::size_t offset = 0;
    for (std::uint32_t l = 0; l < level; ++l)
        offset += LevelBytes(std::max(1u, w >> l), std::max(1u, h >> l), blockBytes, bytesPerPixel);
    return offset;
}

} // namespace DDSFile
