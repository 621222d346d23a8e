// Radiance HDR (RGBE) reader: the text header, flat and run-length scan lines,
// and the conversion of each shared-exponent pixel to four half floats.
// Malformed files are reported through the fatal-error path and give null.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <Imath/half.h>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

// A run-length scan line carries at most 127 pixels of one plane in two bytes.
constexpr std::int64_t PixelsPerByte = 16;

std::uint16_t* Fail(const char* text, std::uint16_t* pixels = nullptr) {
    if (pixels)
        ZK.free(pixels);
    ZK.FatalError(text, "LoadHDR");
    return nullptr; // the image is never used after the report
}

// Decodes one plane of a run-length scan line into every fourth byte of line.
bool ReadPlane(ZKFile& file, unsigned char* line, int width) {
    int x = 0;
    while (x < width) {
        if (file.eof())
            return false;
        int count = file.fgetc();
        unsigned char value = file.fgetc();
        if (count > 128) {
            count -= 128;
            if (x + count > width)
                return false; // a run past the plane's end: the file is rejected
            for (; count > 0; --count)
                line[4 * x++] = value;
        } else {
            if (count == 0)
                count = 1;
            if (x + count > width)
                return false;
            line[4 * x++] = value;
            for (--count; count > 0; --count)
                line[4 * x++] = file.fgetc();
        }
    }
    return true;
}

} // namespace

std::uint16_t* ZKImage::LoadHDR(const char* fileName, int* width, int* height) {
    ZKFile file;
    if (!file.fopen(fileName))
        return nullptr;
    FileCloser closer{file};
    if (file.Size == 0)
        return Fail("RGBE: no format specifier found");

    char line[200];
    bool formatFound = false;
    for (;;) {
        file.fgets(line, sizeof line);
        if (!line[0])
            break;
        if (line[0] == '#')
            continue;
        if (std::strcmp(line, "FORMAT=32-bit_rle_rgbe") == 0)
            formatFound = true;
    }
    if (!formatFound)
        return Fail("RGBE: no format specifier found");

    file.fgets(line, sizeof line);
    char axis1[200], axis2[200];
    int h = 0, w = 0;
    if (std::sscanf(line, "%199s %d %199s %d", axis1, &h, axis2, &w) < 4)
        return Fail("RGBE: unknown image size");
    // A size the rest of the file cannot hold is as unknown as a missing one.
    if (!SizeAllowed(w, h, file.Size - file.Position, PixelsPerByte))
        return Fail("RGBE: unknown image size");

    auto* pixels = static_cast<std::uint16_t*>(ZK.malloc(static_cast<std::size_t>(w) * h * 8));
    if (!pixels)
        return nullptr;
    std::vector<unsigned char> scan(static_cast<std::size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        unsigned char start[4];
        if (file.fread(start, 1, 4) != 4)
            return Fail("RGBE: not enough data to read in the simple format.", pixels);
        if (start[0] == 2 && start[1] == 2) {
            if (((start[2] << 8) | start[3]) != w)
                return Fail("RGBE: widths of scanline and image are different.", pixels);
            for (int plane = 0; plane < 4; ++plane)
                if (!ReadPlane(file, scan.data() + plane, w))
                    return Fail("RGBE: difference in size while reading RLE scanline", pixels);
        } else {
            std::memcpy(scan.data(), start, 4);
            int rest = (w - 1) * 4;
            if (rest > 0 && file.fread(scan.data() + 4, 1, rest) != rest)
                return Fail("RGBE: not enough data to read in the simple format.", pixels);
        }
        std::uint16_t* dest = pixels + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, dest += 4) {
            const unsigned char* rgbe = scan.data() + 4 * x;
            if (rgbe[3] == 0)
                continue; // black; alpha stays 0 as well
            float f = std::ldexp(1.0f, rgbe[3] - 136);
            dest[0] = Imath::half(rgbe[0] * f).bits();
            dest[1] = Imath::half(rgbe[1] * f).bits();
            dest[2] = Imath::half(rgbe[2] * f).bits();
        }
    }
    *width = w;
    *height = h;
    return pixels;
}

} // namespace Zelkor
