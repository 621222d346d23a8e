// ZSoft PCX, 8 bits per pixel in one plane: the run-length reader into one
// byte per pixel with its 256-entry palette, and the writer. The header record
// is shared, so a file written after one was read keeps that file's fields.
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

// A run byte carries at most 63 pixels in two bytes.
constexpr std::int64_t PixelsPerByte = 32;

} // namespace

unsigned char* ZKImage::LoadPCXPixels(const char* fileName, color* palette, int* width,
                                      int* height) {
    ZKFile file;
    if (!file.fopen(fileName))
        return nullptr;
    FileCloser closer{file};
    // Only a whole header that is accepted replaces the shared record: a refused
    // file's fields would otherwise reach the next file SavePCX writes.
    unsigned char header[PCXHeaderSize];
    if (file.fread(header, 1, PCXHeaderSize) != PCXHeaderSize)
        return nullptr;
    if (header[3] != 8 || header[0] != 10)
        return nullptr;
    // Several colour planes have no one-byte-per-pixel form: refused.
    if (header[65] != 1)
        return nullptr;
    std::memcpy(PCXHeader, header, PCXHeaderSize);
    std::int64_t w = static_cast<std::int16_t>(Get16(PCXHeader + 8)) -
                     static_cast<std::int16_t>(Get16(PCXHeader + 4)) + 1;
    std::int64_t h = static_cast<std::int16_t>(Get16(PCXHeader + 10)) -
                     static_cast<std::int16_t>(Get16(PCXHeader + 6)) + 1;
    std::int64_t bytesPerLine = Get16(PCXHeader + 66);
    if (!SizeAllowed(w, h, file.Size, PixelsPerByte) ||
        !SizeAllowed(bytesPerLine, h, file.Size, PixelsPerByte))
        return nullptr;

    auto* pixels = static_cast<unsigned char*>(ZK.malloc(w * h));
    if (!pixels)
        return nullptr;
    // A run that crosses the end of a line is cut there; bytes beyond the
    // image's width (line padding) are dropped. A run past the end of the
    // last line claims pixels the image does not have, and data that ends
    // before the last line leaves pixels the file never gave: either way the
    // file is refused.
    auto refuse = [pixels] {
        ZK.free(pixels);
        return nullptr;
    };
    for (std::int64_t row = 0; row < h; ++row) {
        unsigned char* dest = pixels + row * w;
        std::int64_t produced = 0;
        while (produced < bytesPerLine) {
            if (file.eof())
                return refuse();
            unsigned char value = file.fgetc();
            std::int64_t count = 1;
            if (value >= 0xC0) {
                if (file.eof())
                    return refuse();
                count = value & 0x3F;
                value = file.fgetc();
            }
            for (; count > 0 && produced < bytesPerLine; --count, ++produced)
                if (produced < w)
                    dest[produced] = value;
            if (count > 0 && row == h - 1)
                return refuse();
        }
    }
    if (palette) {
        // The marker (12, not verified) and 256 entries of three bytes: a
        // file that ends before them has no palette to give, and a zero one
        // would show the picture black.
        if (file.Size - file.ftell() < 1 + 768)
            return refuse();
        file.fgetc();
        unsigned char entries[768] = {};
        file.fread(entries, 1, sizeof entries);
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<unsigned char>(entries[3 * i] >> 2),
                          static_cast<unsigned char>(entries[3 * i + 1] >> 2),
                          static_cast<unsigned char>(entries[3 * i + 2] >> 2)};
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return pixels;
}

short ZKImage::SavePCXPixels(const char* fileName, const unsigned char* pixels, int width,
                             int height, int pitch, const color* palette) {
    if (!pixels || width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        return 1;
    FILE* stream = Platform::OpenFile(fileName, "wb");
    if (!stream)
        return 1;
    StreamCloser closer{stream};
    Put16(PCXHeader + 4, 0);
    Put16(PCXHeader + 6, 0);
    Put16(PCXHeader + 8, width - 1);
    Put16(PCXHeader + 10, height - 1);
    Put16(PCXHeader + 66, width);
    std::fwrite(PCXHeader, 1, PCXHeaderSize, stream);

    for (int row = 0; row < height; ++row) {
        const unsigned char* line = pixels + static_cast<std::int64_t>(row) * pitch;
        int s = 0;
        while (s < width) {
            if (s + 1 < width && line[s] == line[s + 1]) {
                // The comparison never looks past the row's last byte.
                int i = 1;
                while (i < 63 && s + i + 1 < width && line[s + i] == line[s + i + 1])
                    ++i;
                std::fputc(0xC0 | i, stream);
                std::fputc(line[s], stream);
                s += i;
            } else {
                if (line[s] >= 0xC0)
                    std::fputc(0xC1, stream);
                std::fputc(line[s], stream);
                ++s;
            }
        }
    }
    std::fputc(12, stream);
    for (int i = 0; i < 256; ++i) {
        unsigned char entry[3] = {static_cast<unsigned char>(palette[i].red * 4),
                                  static_cast<unsigned char>(palette[i].green * 4),
                                  static_cast<unsigned char>(palette[i].blue * 4)};
        std::fwrite(entry, 1, 3, stream);
    }
    return 0;
}

} // namespace Zelkor
