// Windows BMP: the bit-depth probe, the 24/32-bit reader into 32-bit pixels,
// the palettised reader (1, 4, 8 and 24 bits to one byte per pixel) and the
// 8-bit writer. Every size and offset is checked against the file first.
#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

// The shared 54-byte header record: file header and 40-byte information header.
// Larger information headers (V4, V5) carry the same fields first.
constexpr int BMPHeaderSize = 54;
constexpr int FileHeaderSize = 14;
constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
unsigned char BMPHeader[BMPHeaderSize];

struct BMPInfo {
    std::int64_t DataOffset, Width, Height;
    int BitCount;
    std::uint32_t Compression;
    std::int64_t InfoSize, ColorsUsed;
};

BMPInfo DecodeHeader() {
    return {Get32(BMPHeader + 10),
            static_cast<std::int32_t>(Get32(BMPHeader + 18)),
            static_cast<std::int32_t>(Get32(BMPHeader + 22)),
            Get16(BMPHeader + 28),
            Get32(BMPHeader + 30),
            Get32(BMPHeader + 14),
            Get32(BMPHeader + 46)};
}

// Reads the header; true for a whole "BM" header that is uncompressed, or a
// 32-bit one whose channels are given by bit masks (BI_BITFIELDS).
bool ReadHeader(ZKFile& file) {
    std::memset(BMPHeader, 0, sizeof BMPHeader);
    if (file.fread(BMPHeader, 1, BMPHeaderSize) != BMPHeaderSize)
        return false;
    BMPInfo info = DecodeHeader();
    return BMPHeader[0] == 'B' && BMPHeader[1] == 'M' &&
           (info.Compression == BI_RGB ||
            (info.Compression == BI_BITFIELDS && info.BitCount == 32));
}

// True when the image's size is sane and all its rows of rowBytes lie in the file.
bool RowsInFile(const ZKFile& file, const BMPInfo& info, std::int64_t rowBytes) {
    return ZKImage::SizeAllowed(info.Width, info.Height, file.Size, 32) &&
           info.DataOffset >= BMPHeaderSize &&
           info.DataOffset + rowBytes * info.Height <= file.Size;
}

// One channel of a BI_BITFIELDS pixel: where its mask sits and how wide it is.
struct Channel {
    std::uint32_t Mask = 0;
    int Shift = 0, Bits = 0;

    // False for a mask whose bits are not one contiguous run.
    bool Set(std::uint32_t mask) {
        Mask = mask;
        Shift = Bits = 0;
        if (!mask)
            return true;
        while (!((mask >> Shift) & 1))
            ++Shift;
        while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1))
            ++Bits;
        return (mask >> Shift) == (Bits == 32 ? 0xFFFFFFFFu : (1u << Bits) - 1);
    }
    unsigned char Get(std::uint32_t pixel, unsigned char absent) const {
        if (!Mask)
            return absent;
        std::uint32_t value = (pixel & Mask) >> Shift;
        if (Bits >= 8)
            return static_cast<unsigned char>(value >> (Bits - 8));
        return static_cast<unsigned char>(value * 255 / ((1u << Bits) - 1));
    }
};

// The masks of a BI_BITFIELDS file: red, green and blue right after the
// 40-byte information header (inside it for V4 and V5 headers, which also
// carry an alpha mask). False when they are not in the file or not usable.
bool ReadMasks(const ZKFile& file, const BMPInfo& info, Channel channels[4]) {
    const bool hasAlpha = info.InfoSize >= 56;
    const std::int64_t end = BMPHeaderSize + (hasAlpha ? 16 : 12);
    if (info.InfoSize < 40 || file.Size < end || info.DataOffset < end)
        return false;
    std::uint32_t all = 0;
    for (int c = 0; c < 4; ++c) {
        std::uint32_t mask = c < 3 || hasAlpha ? Get32(file.Data + BMPHeaderSize + 4 * c) : 0;
        if ((all & mask) || !channels[c].Set(mask))
            return false;
        all |= mask;
    }
    return true;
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
    // Only 24 and 32 bits have a layout here; other depths are refused rather
    // than handed back as a black image.
    if (info.BitCount != 24 && info.BitCount != 32)
        return nullptr;
    Channel channels[4];
    if (info.Compression == BI_BITFIELDS && !ReadMasks(file, info, channels))
        return nullptr;
    std::int64_t rowBytes = Padded(info.Width * (info.BitCount / 8));
    // Top-down (negative height) files are refused, as are sizes the file
    // cannot hold.
    if (!RowsInFile(file, info, rowBytes))
        return nullptr;
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(info.Width * info.Height * 4));
    if (!pixels)
        return nullptr;
    *width = static_cast<int>(info.Width);
    *height = static_cast<int>(info.Height);

    const int bytesPerPixel = info.BitCount / 8;
    for (std::int64_t row = 0; row < info.Height; ++row) {
        const unsigned char* source = file.Data + info.DataOffset + row * rowBytes;
        unsigned char* dest = pixels + (info.Height - 1 - row) * info.Width * 4;
        for (std::int64_t x = 0; x < info.Width; ++x, source += bytesPerPixel, dest += 4) {
            if (info.Compression == BI_BITFIELDS) {
                std::uint32_t value = Get32(source);
                dest[0] = channels[0].Get(value, 0);
                dest[1] = channels[1].Get(value, 0);
                dest[2] = channels[2].Get(value, 0);
                dest[3] = channels[3].Get(value, 255);
                continue;
            }
            dest[0] = source[2];
            dest[1] = source[1];
            dest[2] = source[0];
            dest[3] = bytesPerPixel == 4 ? source[3] : 255;
        }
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
        // The palette follows the information header and ends before the
        // pixels: a file without room for it is refused, so that pixel bytes
        // are never taken as colours. Entries past the colours used are black.
        const std::int64_t entries = info.ColorsUsed > 0 && info.ColorsUsed < (1 << info.BitCount)
                                         ? info.ColorsUsed
                                         : (1 << info.BitCount);
        const std::int64_t start = FileHeaderSize + info.InfoSize;
        if (info.InfoSize < 40 || start + entries * 4 > info.DataOffset)
            return nullptr;
        for (int i = 0; i < (1 << info.BitCount); ++i) {
            const unsigned char* entry = file.Data + start + 4 * i;
            palette[i] = i < entries ? color{static_cast<unsigned char>(entry[2] >> 2),
                                             static_cast<unsigned char>(entry[1] >> 2),
                                             static_cast<unsigned char>(entry[0] >> 2)}
                                     : color{0, 0, 0};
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

std::int64_t ZKImage::SideLimit() {
    std::int64_t limit = MaxSide;
    // Zero until a device's capabilities were read: then no device limit yet.
    if (ZK.Caps.MaxTextureWidth > 0)
        limit = std::min<std::int64_t>(limit, ZK.Caps.MaxTextureWidth);
    if (ZK.Caps.MaxTextureHeight > 0)
        limit = std::min<std::int64_t>(limit, ZK.Caps.MaxTextureHeight);
    return limit;
}

bool ZKImage::SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t fileBytes,
                          std::int64_t pixelsPerByte) {
    const std::int64_t side = SideLimit();
    return width >= 1 && height >= 1 && width <= side && height <= side &&
           width * height <= MaxPixels && width * height <= (fileBytes + 1) * pixelsPerByte;
}

} // namespace Zelkor
