// TGA files: the true-colour and grey reader (uncompressed and run-length,
// either row and column order) in two byte orders, and the 32-bit writer with its
// per-row run-length encoder. Pixels land only inside the allocated image.
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

constexpr int TGAHeaderSize = 18;
unsigned char TGAHeader[TGAHeaderSize]; // shared by the readers and the writer

enum : unsigned char { TGATopDown = 0x20, TGARightToLeft = 0x10 };

// Reads one stored pixel as blue, green, red, alpha. False when the depth has
// no decoding or the data has ended.
bool ReadPixel(ZKFile& file, int bits, bool runLength, unsigned char bgra[4]) {
    if (file.eof())
        return false;
    switch (bits) {
    case 8: { // grey
        unsigned char grey = 0;
        if (file.fread(&grey, 1, 1) != 1)
            return false;
        bgra[0] = bgra[1] = bgra[2] = grey;
        bgra[3] = 255;
        return true;
    }
    case 24:
        // Run-length 24-bit pixels keep alpha 0, uncompressed ones get 255.
        bgra[3] = runLength ? 0 : 255;
        return file.fread(bgra, 1, 3) == 3;
    case 32:
        return file.fread(bgra, 1, 4) == 4;
    case 15:
    case 16: {
        if (runLength)
            return false;
        // The standard's 16-bit layout: x RRRRR GGGGG BBBBB, little-endian.
        unsigned char bytes[2] = {};
        if (file.fread(bytes, 1, 2) != 2)
            return false;
        unsigned value = Get16(bytes);
        auto expand = [](unsigned v) { return static_cast<unsigned char>((v << 3) | (v >> 2)); };
        bgra[0] = expand(value & 31);
        bgra[1] = expand((value >> 5) & 31);
        bgra[2] = expand((value >> 10) & 31);
        bgra[3] = 255;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

unsigned char* ZKImage::ReadTGA(const char* fileName, int* width, int* height, bool keepBGR) {
    ZKFile file;
    if (!file.fopen(fileName))
        return nullptr;
    FileCloser closer{file};
    std::memset(TGAHeader, 0, sizeof TGAHeader);
    file.fread(TGAHeader, 1, TGAHeaderSize);
    const int w = Get16(TGAHeader + 12);
    const int h = Get16(TGAHeader + 14);
    *width = w;
    *height = h;
    file.fseek(TGAHeader[0], 1);
    if (TGAHeader[1] != 0)
        return nullptr;

    const int bits = TGAHeader[16];
    const int type = TGAHeader[2];
    const bool runLength = type == 10 || type == 11;
    const bool grey = type == 3 || type == 11;
    const unsigned char descriptor = TGAHeader[17];
    // Depths without a decoding are refused rather than handed back black:
    // 24 and 32 bits, 15 and 16 bits uncompressed, and 8-bit grey.
    const int bytesPerPixel = (bits + 7) / 8;
    if (grey ? bits != 8 : bits != 24 && bits != 32 && (runLength || (bits != 15 && bits != 16)))
        return nullptr;
    // Uncompressed pixels must all be in the file; a run-length packet gives
    // at most 128 pixels for its header and one pixel value.
    const std::int64_t left = file.Size - file.Position;
    if (!SizeAllowed(w, h, runLength ? left / (1 + bytesPerPixel) * 128 : left / bytesPerPixel, 1))
        return nullptr;
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(static_cast<std::size_t>(w) * h * 4));
    if (!pixels)
        return nullptr;
    // The origin fields are not used for placement: the image always fills the
    // buffer. Run-length packets may run on into the next row. Data that ends
    // before the last pixel refuses the file.
    int packetLeft = 0;
    bool repeat = false;
    unsigned char bgra[4] = {};
    for (int row = 0; row < h; ++row) {
        int y = (descriptor & TGATopDown) ? row : h - 1 - row;
        for (int column = 0; column < w; ++column) {
            bool got = true;
            if (runLength) {
                if (packetLeft == 0) {
                    got = !file.eof();
                    unsigned char head = got ? file.fgetc() : 0;
                    repeat = (head & 0x80) != 0;
                    packetLeft = (head & 0x7F) + 1;
                    if (got && repeat)
                        got = ReadPixel(file, bits, true, bgra);
                }
                if (got && !repeat)
                    got = ReadPixel(file, bits, true, bgra);
                --packetLeft;
            } else {
                got = ReadPixel(file, bits, false, bgra);
            }
            if (!got) {
                ZK.free(pixels);
                return nullptr;
            }
            int x = (descriptor & TGARightToLeft) ? w - 1 - column : column;
            unsigned char* dest = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
            dest[0] = keepBGR ? bgra[0] : bgra[2];
            dest[1] = bgra[1];
            dest[2] = keepBGR ? bgra[2] : bgra[0];
            dest[3] = bgra[3];
        }
    }
    // A packet that claims pixels past the last one is a broken file.
    if (packetLeft != 0) {
        ZK.free(pixels);
        return nullptr;
    }
    return pixels;
}

unsigned char* ZKImage::LoadTGA(const char* fileName, int* width, int* height) {
    return ReadTGA(fileName, width, height, false);
}

unsigned char* ZKImage::LoadTGA_ABGR(const char* fileName, int* width, int* height) {
    return ReadTGA(fileName, width, height, true);
}

int ZKImage::SaveTGA(const char* fileName, bool runLength, const unsigned char* data, int width,
                     int height) {
    if (!data || width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
        return 0;
    std::memset(TGAHeader, 0, sizeof TGAHeader);
    TGAHeader[2] = runLength ? 10 : 2;
    Put16(TGAHeader + 12, width);
    Put16(TGAHeader + 14, height);
    TGAHeader[16] = 32;
    TGAHeader[17] = TGATopDown;
    FILE* stream = Platform::OpenFile(fileName, "wb");
    if (!stream)
        return 0;
    // A write that fails (a full disk) is reported: the caller must not take
    // the cut file for a whole one.
    const auto closed = [&stream](bool written) {
        const bool ok = std::fclose(stream) == 0 && written;
        stream = nullptr;
        return ok ? 1 : 0;
    };
    if (std::fwrite(TGAHeader, 1, TGAHeaderSize, stream) != TGAHeaderSize)
        return closed(false);
    if (!runLength) {
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        return closed(std::fwrite(data, 4, pixels, stream) == pixels);
    }

    for (int row = 0; row < height; ++row) {
        const unsigned char* line = data + static_cast<std::size_t>(row) * width * 4;
        auto same = [line](int a, int b) {
            return std::memcmp(line + 4 * a, line + 4 * b, 4) == 0;
        };
        int s = 0;
        while (s < width) {
            int n = 1;
            bool written = false;
            if (s + 1 < width && same(s, s + 1)) {
                while (n < 128 && s + n < width && same(s, s + n))
                    ++n;
                unsigned char head = static_cast<unsigned char>(0x80 | (n - 1));
                written = std::fwrite(&head, 1, 1, stream) == 1 &&
                          std::fwrite(line + 4 * s, 4, 1, stream) == 1;
            } else {
                for (int k = s + 1; k + 1 < width && n < 128 && !same(k, k + 1); ++k)
                    ++n;
                unsigned char head = static_cast<unsigned char>(n - 1);
                written = std::fwrite(&head, 1, 1, stream) == 1 &&
                          std::fwrite(line + 4 * s, 4, n, stream) == static_cast<std::size_t>(n);
            }
            if (!written)
                return closed(false);
            s += n;
        }
    }
    return closed(true);
}

} // namespace Zelkor
