// Pictures for the engine's pixel tests: the back buffer read back as 0xRRGGBB
// values row by row, 24-bit bottom-up BMP files to keep golden images in (and
// to write a failing run's picture beside them), and flat texture resources
// made under a file name so a test needs no image files.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Engine/ZK_Engine.h"

namespace GoldenImage {

// The back buffer's pixels, alpha dropped; empty when it cannot be locked.
inline std::vector<std::uint32_t> BackBufferPixels(int width, int height) {
    using Zelkor::ZK;
    int pitch = 0;
    const auto* bits =
        static_cast<const std::uint8_t*>(ZK.BackBufferRenderTarget.Surface.Lock(&pitch));
    if (!bits)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::memcpy(&pixels[y * width + x], bits + y * pitch + x * 4, 4);
            pixels[y * width + x] &= 0xFFFFFF;
        }
    ZK.BackBufferRenderTarget.Surface.Unlock();
    return pixels;
}

// A 24-bit bottom-up BMP of exactly that size, or empty.
inline std::vector<std::uint32_t> ReadBmp(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    if (bytes.size() != 54 + row * height || bytes[0] != 'B' || bytes[1] != 'M')
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[54 + (height - 1 - y) * row + x * 3];
            pixels[y * width + x] = p[2] << 16 | p[1] << 8 | p[0];
        }
    return pixels;
}

inline void WriteBmp(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                     int height) {
    const std::uint32_t row = static_cast<std::uint32_t>(width) * 3, size = 54 + row * height;
    std::vector<unsigned char> bytes(54, 0);
    auto put32 = [&](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1, bytes[28] = 24;
    put32(34, row * height);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            bytes.insert(bytes.end(),
                         {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                          static_cast<unsigned char>(p >> 16)});
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Fails the running test unless the picture matches the golden BMP at
// `golden`: every channel within 6 on 99.5 % of the pixels. When the golden is
// missing or off, this run's picture is left in the temporary folder as
// "<name>.actual.bmp" to look at or to keep.
inline void ExpectMatches(const std::vector<std::uint32_t>& actual, int width, int height,
                          const std::string& golden, const std::string& name) {
    ASSERT_EQ(actual.size(), static_cast<std::size_t>(width) * height);
    const std::string written =
        (std::filesystem::temp_directory_path() / (name + ".actual.bmp")).string();
    const std::vector<std::uint32_t> expected = ReadBmp(golden, width, height);
    if (expected.empty()) {
        WriteBmp(written, actual, width, height);
        FAIL() << "golden image " << golden << " missing; this run's picture: " << written;
    }
    int misses = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((actual[i] >> shift) & 255) - int((expected[i] >> shift) & 255)) > 6) {
                ++misses;
                break;
            }
    if (misses * 1000 > width * height * 5) {
        WriteBmp(written, actual, width, height);
        ADD_FAILURE() << misses << " pixel(s) off in " << name
                      << "; this run's picture: " << written;
    }
}

// Fails the running test unless two paintings of one picture (drawn two ways)
// are equal pixel for pixel, and unless more than `least` pixels of it differ
// from the cleared `background` (so that an empty picture does not pass).
inline void ExpectSamePicture(const std::vector<std::uint32_t>& one,
                              const std::vector<std::uint32_t>& other, std::uint32_t background,
                              int least) {
    ASSERT_EQ(one.size(), other.size());
    int differ = 0, drawn = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        differ += (one[i] & 0xFFFFFFu) != (other[i] & 0xFFFFFFu);
        drawn += (other[i] & 0xFFFFFFu) != background;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn, least);
}

// Paints one picture joined and apart (`paint(joined, calls)` returns the
// back buffer's pixels and counts the draw calls it took) and expects each
// way's calls and the same pixels, more than `least` of them drawn.
template <typename Paint>
void ExpectJoinedPaintsAsApart(Paint paint, std::uint64_t joinedCalls, std::uint64_t apartCalls,
                               std::uint32_t background, int least) {
    std::uint64_t joined = 0, apart = 0;
    const std::vector<std::uint32_t> one = paint(true, joined);
    const std::vector<std::uint32_t> other = paint(false, apart);
    EXPECT_EQ(joined, joinedCalls);
    EXPECT_EQ(apart, apartCalls);
    ExpectSamePicture(one, other, background, least);
}

// A texture resource of flat colour with a 1-pixel frame at half the colour.
inline void FramedTexture(const char* name, int size, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b) {
    using Zelkor::ZK;
    auto* pixels =
        static_cast<unsigned char*>(ZK.malloc(static_cast<std::size_t>(size) * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = pixels + (y * size + x) * 4;
            const bool frame = x == 0 || y == 0 || x == size - 1 || y == size - 1;
            p[0] = frame ? r / 2 : r;
            p[1] = frame ? g / 2 : g;
            p[2] = frame ? b / 2 : b;
            p[3] = 255;
        }
    ZK.AddTexture32(name, pixels, size, size);
}

} // namespace GoldenImage
