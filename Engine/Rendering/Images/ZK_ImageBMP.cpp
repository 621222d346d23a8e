// Windows BMP: the bit-depth probe, the 24/32-bit reader into 32-bit pixels,
// the palettised reader (1, 4, 8 and 24 bits to one byte per pixel) and the
// 8-bit writer. Every size and offset is checked against the file first.
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

// The shared 54-byte header record: file header and 40-byte information header.
constexpr int BMPHeaderSize = 54;
unsigned char BMPHeader[BMPHeaderSize];

struct BMPInfo {
    std::int64_t DataOffset, Width, Height;
    int BitCount;
    std::uint32_t Compression;
};

BMPInfo DecodeHeader() {
    return {Get32(BMPHeader + 10), static_cast<std::int32_t>(Get32(BMPHeader + 18)),
            static_cast<std::int32_t>(Get32(BMPHeader + 22)), Get16(BMPHeader + 28),
            Get32(BMPHeader + 30)};
}

// Reads the header; true for a whole, uncompressed "BM" header.
bool ReadHeader(ZKFile& file) {
    std::memset(BMPHeader, 0, sizeof BMPHeader);
    if (file.fread(BMPHeader, 1, BMPHeaderSize) != BMPHeaderSize)
        return false;
    return BMPHeader[0] == 'B' && BMPHeader[1] == 'M' && DecodeHeader().Compression == 0;
}

// True when the image's size is sane and all its rows of rowBytes lie in the file.
bool RowsInFile(const ZKFile& file, const BMPInfo& info, std::int64_t rowBytes) {
    return ZKImage::SizeAllowed(info.Width, info.Height, file.Size, 32) &&
           info.DataOffset >= BMPHeaderSize &&
           info.DataOffset + rowBytes * info.Height <= file.Size;
}

std::int64_t Padded(std::int64_t bytes) {
    return (bytes + 3) & ~std::int64_t{3};
}

} // namespace

int ZKImage::GetBMPBitDepth(const char* fileName) {
    ZKFile file;
    if (!file.fopen(fileName))
        return 0;
    FileCloser closer{file};
    return ReadHeader(file) ? DecodeHeader().BitCount : 0;
}

unsigned char* ZKImage::LoadBMP32bit(const char* fileName, int* width, int* height) {
    ZKFile file;
    FileCloser closer{file};
    if (!file.fopen(fileName) || !ReadHeader(file))
        return nullptr;
    BMPInfo info = DecodeHeader();
    std::int64_t rowBytes = Padded((info.Width * info.BitCount + 7) / 8);
    // Top-down (negative height) files are refused, as are sizes the file
    // cannot hold.
    if (!RowsInFile(file, info, rowBytes))
        return nullptr;
    *width = static_cast<int>(info.Width);
    *height = static_cast<int>(info.Height);
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(info.Width * info.Height * 4));
    if (!pixels)
        return nullptr;
    if (info.BitCount != 24 && info.BitCount != 32)
        return pixels; // other depths: the buffer stays zero

    const int bytesPerPixel = info.BitCount / 8;
    file.fseek(static_cast<std::int32_t>(info.DataOffset), 0);
    for (std::int64_t row = 0; row < info.Height; ++row) {
        const unsigned char* source = file.Data + file.Position;
        unsigned char* dest = pixels + (info.Height - 1 - row) * info.Width * 4;
        for (std::int64_t x = 0; x < info.Width; ++x, source += bytesPerPixel, dest += 4) {
            dest[0] = source[2];
            dest[1] = source[1];
            dest[2] = source[0];
            dest[3] = bytesPerPixel == 4 ? source[3] : 255;
        }
        file.fseek(static_cast<std::int32_t>(rowBytes), 1);
    }
    return pixels;
}

unsigned char* ZKImage::LoadBMPPixels(const char* fileName, color* palette, int* width,
                                      int* height) {
    palette[0] = {0, 0, 0};
    palette[1] = {255, 255, 255};
    ZKFile file;
    FileCloser closer{file};
    if (!file.fopen(fileName) || !ReadHeader(file))
        return nullptr;
    BMPInfo info = DecodeHeader();
    std::int64_t rowBytes;
    switch (info.BitCount) {
    case 1:
        rowBytes = (info.Width + 7) / 8;
        break;
    case 4:
        rowBytes = (info.Width + 7) / 8 * 4;
        break;
    case 8:
        rowBytes = info.Width;
        break;
    case 24:
        rowBytes = 3 * info.Width;
        break;
    default:
        return nullptr; // no row layout is defined for other depths
    }
    rowBytes = Padded(rowBytes);
    if (!RowsInFile(file, info, rowBytes))
        return nullptr;

    if (info.BitCount >= 2 && info.BitCount <= 8) {
        unsigned char entry[4];
        for (int i = 0; i < (1 << info.BitCount); ++i) {
            std::memset(entry, 0, sizeof entry);
            file.fread(entry, 1, 4);
            palette[i] = {static_cast<unsigned char>(entry[2] >> 2),
                          static_cast<unsigned char>(entry[1] >> 2),
                          static_cast<unsigned char>(entry[0] >> 2)};
        }
    } else if (info.BitCount == 24) {
        for (int i = 0; i < 256; ++i) {
            auto grey = static_cast<unsigned char>(i >> 2);
            palette[i] = {grey, grey, grey};
        }
    }

    auto* pixels = static_cast<unsigned char*>(ZK.malloc(info.Width * info.Height));
    if (!pixels)
        return nullptr;
    file.fseek(static_cast<std::int32_t>(info.DataOffset), 0);
    for (std::int64_t row = 0; row < info.Height; ++row) {
        const unsigned char* source = file.Data + file.Position;
        unsigned char* dest = pixels + (info.Height - 1 - row) * info.Width;
        for (std::int64_t x = 0; x < info.Width; ++x) {
            switch (info.BitCount) {
            case 1:
                dest[x] = (source[x >> 3] >> (7 - (x & 7))) & 1;
                break;
            case 4:
                dest[x] = (source[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                break;
            case 8:
                dest[x] = source[x];
                break;
            default: {
                const unsigned char* p = source + 3 * x;
                dest[x] =
                    static_cast<unsigned char>(30 * p[2] / 100 + 59 * p[1] / 100 + 11 * p[0] / 100);
            }
            }
        }
        file.fseek(static_cast<std::int32_t>(rowBytes), 1);
    }
    *width = static_cast<int>(info.Width);
    *height = static_cast<int>(info.Height);
    return pixels;
}

short ZKImage::SaveBMPPixels(const char* fileName, const unsigned char* pixels, int width,
                             int height, int pitch, const color* palette) {
    FILE* stream = Platform::OpenFile(fileName, "wb");
    if (!stream)
        return 1;
    StreamCloser closer{stream};
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(Padded(width));
    std::memset(BMPHeader, 0, sizeof BMPHeader);
    BMPHeader[0] = 'B';
    BMPHeader[1] = 'M';
    Put32(BMPHeader + 2, 1078 + rowBytes * height);
    Put32(BMPHeader + 10, 1078);
    Put32(BMPHeader + 14, 40);
    Put32(BMPHeader + 18, width);
    Put32(BMPHeader + 22, height);
    Put16(BMPHeader + 26, 1);
    Put16(BMPHeader + 28, 8);
    Put32(BMPHeader + 34, static_cast<std::uint32_t>(width) * height);
    std::fwrite(BMPHeader, 1, BMPHeaderSize, stream);
    for (int i = 0; i < 256; ++i) {
        unsigned char entry[4] = {static_cast<unsigned char>(palette[i].blue * 4),
                                  static_cast<unsigned char>(palette[i].green * 4),
                                  static_cast<unsigned char>(palette[i].red * 4), 0};
        std::fwrite(entry, 1, 4, stream);
    }
    static const unsigned char padding[3] = {};
    for (int row = height - 1; row >= 0; --row) {
        std::fwrite(pixels + static_cast<std::int64_t>(row) * pitch, 1, width, stream);
        std::fwrite(padding, 1, rowBytes - width, stream);
    }
    return 0;
}

bool ZKImage::SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t fileBytes,
                          std::int64_t pixelsPerByte) {
    return width >= 1 && height >= 1 && width <= MaxSide && height <= MaxSide &&
           width * height <= (fileBytes + 1) * pixelsPerByte;
}

} // namespace Zelkor
