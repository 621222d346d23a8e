// Cursor files: the reader of .cur/.ico and .ani files and the cursor handles
// made from them with SDL colour cursors.
#include "Window/WindowCursors.h"
#include "Window/WindowInternal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// Little-endian fields at an offset the caller has checked.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr int MaxCursorSide = 256;

// Layout of a cursor or icon file:
//   u16 reserved 0, u16 type (1 icon, 2 cursor), u16 image count (>= 1)
//   count entries of 16 bytes: u8 width, u8 height, u8 colours, u8 reserved,
//     u16 hot-spot x, u16 hot-spot y (planes and bit count for icons),
//     u32 image size, u32 image offset
//   the first image: a bitmap header (u32 size >= 40, i32 width, i32 height
//     twice the cursor's, u16 planes, u16 bit count 1/4/8/24/32, u32
//     compression 0, ..., u32 colours used at 32), the palette (4 bytes per
//     colour, bit counts up to 8), the colour rows and the 1-bit mask rows,
//     bottom row first, rows padded to 4 bytes. PNG images are not read.
bool DecodeCur(const std::uint8_t* data, std::size_t size, Platform::CursorImage* image) {
    if (size < 6 || U16(data) != 0)
        return false;
    const std::uint16_t type = U16(data + 2), count = U16(data + 4);
    if ((type != 1 && type != 2) || count == 0 || size < 6 + 16u * count)
        return false;
    const std::uint8_t* entry = data + 6;
    const std::uint32_t bytes = U32(entry + 8), offset = U32(entry + 12);
    if (offset > size || bytes > size - offset || bytes < 40)
        return false;
    const std::uint8_t* bmp = data + offset;
    const std::uint32_t headerSize = U32(bmp);
    const std::int32_t width = static_cast<std::int32_t>(U32(bmp + 4));
    const std::int32_t doubled = static_cast<std::int32_t>(U32(bmp + 8));
    const std::uint16_t bitCount = U16(bmp + 14);
    const std::uint32_t compression = U32(bmp + 16);
    const std::uint32_t coloursUsed = U32(bmp + 32);
    if (headerSize < 40 || headerSize > bytes || compression != 0)
        return false;
    if (width <= 0 || width > MaxCursorSide || doubled <= 0 || doubled % 2 ||
        doubled / 2 > MaxCursorSide)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    const int height = doubled / 2;
    std::uint32_t colours = 0;
    if (bitCount <= 8) {
        const std::uint32_t most = 1u << bitCount;
        if (coloursUsed > most)
            return false;
        colours = coloursUsed ? coloursUsed : most;
    }
    const std::size_t colourStride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t paletteAt = headerSize;
    const std::size_t pixelsAt = paletteAt + 4 * static_cast<std::size_t>(colours);
    const std::size_t maskAt = pixelsAt + colourStride * height;
    const bool hasMask = maskAt + maskStride * height <= bytes;
    if (maskAt > bytes || (!hasMask && bitCount != 32))
        return false;

    image->Width = width;
    image->Height = height;
    image->HotX = type == 2 ? std::min<int>(U16(entry + 4), width - 1) : 0;
    image->HotY = type == 2 ? std::min<int>(U16(entry + 6), height - 1) : 0;
    image->Pixels.assign(static_cast<std::size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* src = bmp + pixelsAt + colourStride * (height - 1 - row);
        for (int x = 0; x < width; ++x) {
            std::uint32_t argb = 0;
            if (bitCount == 32) {
                argb = U32(src + 4 * x);
                anyAlpha = anyAlpha || (argb >> 24);
            } else if (bitCount == 24) {
                const std::uint8_t* p = src + 3 * x;
                argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                const unsigned shift = 8 - bitCount - (bit % 8);
                const unsigned index = (src[bit / 8] >> shift) & ((1u << bitCount) - 1);
                if (index < colours) {
                    const std::uint8_t* p = bmp + paletteAt + 4 * index;
                    argb = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
                }
            }
            image->Pixels[static_cast<std::size_t>(row) * width + x] = argb;
        }
    }
    // Without an alpha channel the mask decides: a set bit is transparent.
    if (hasMask && !(bitCount == 32 && anyAlpha)) {
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* mask = bmp + maskAt + maskStride * (height - 1 - row);
            for (int x = 0; x < width; ++x) {
                std::uint32_t& p = image->Pixels[static_cast<std::size_t>(row) * width + x];
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                p = transparent ? 0 : (p | 0xFF000000u);
            }
        }
    }
    return true;
}

// A RIFF chunk list: id, u32 size, body, padded to an even length (the last
// chunk may omit its pad byte). Calls visit(id, body, size) for each chunk
// and fails on a size that runs past the list.
template <typename Visit>
bool WalkChunks(const std::uint8_t* data, std::size_t size, Visit&& visit) {
    std::size_t pos = 0;
    while (size - pos >= 8) {
        const std::uint8_t* chunk = data + pos;
        const std::uint32_t chunkSize = U32(chunk + 4);
        if (chunkSize > size - pos - 8)
            return false;
        if (!visit(chunk, chunk + 8, chunkSize))
            return false;
        pos = std::min(size, pos + 8 + chunkSize + (chunkSize & 1));
    }
    return true;
}

// An animated cursor: "RIFF" size "ACON", then chunks:
//   "anih": u32 header size 36, u32 frame count, u32 step count, u32 width,
//     u32 height, u32 bit count, u32 planes, u32 default rate, u32 flags
//     (bit 0: frames are icon files, bit 1: a "seq " chunk orders the steps)
//   "rate": a u32 display time per step; "seq ": a u32 frame index per step
//   "LIST" of type "fram": the frames, as "icon" chunks.
// Every header and table is checked; the cursor shows the first frame.
bool DecodeAni(const std::uint8_t* data, std::size_t size, Platform::CursorImage* image) {
    const std::uint32_t riffSize = U32(data + 4);
    if (riffSize < 4 || riffSize > size - 8)
        return false;
    constexpr std::uint32_t IconFrames = 1;
    const std::uint8_t *header = nullptr, *rate = nullptr, *sequence = nullptr;
    const std::uint8_t* firstIcon = nullptr;
    std::uint32_t rateSize = 0, sequenceSize = 0, firstIconSize = 0, icons = 0;
    bool framesSeen = false;
    const bool walked =
        WalkChunks(data + 12, riffSize - 4,
                   [&](const std::uint8_t* id, const std::uint8_t* body, std::uint32_t length) {
                       if (std::memcmp(id, "anih", 4) == 0) {
                           if (header || length < 36 || U32(body) != 36)
                               return false;
                           header = body;
                       } else if (std::memcmp(id, "rate", 4) == 0) {
                           rate = body;
                           rateSize = length;
                       } else if (std::memcmp(id, "seq ", 4) == 0) {
                           sequence = body;
                           sequenceSize = length;
                       } else if (std::memcmp(id, "LIST", 4) == 0 && length >= 4 &&
                                  std::memcmp(body, "fram", 4) == 0) {
                           if (framesSeen)
                               return false;
                           framesSeen = true;
                           return WalkChunks(body + 4, length - 4,
                                             [&](const std::uint8_t* frameId,
                                                 const std::uint8_t* frame, std::uint32_t bytes) {
                                                 if (std::memcmp(frameId, "icon", 4) != 0)
                                                     return true;
                                                 if (icons++ == 0) {
                                                     firstIcon = frame;
                                                     firstIconSize = bytes;
                                                 }
                                                 return true;
                                             });
                       }
                       return true;
                   });
    if (!walked || !header || !firstIcon)
        return false;
    const std::uint32_t frames = U32(header + 4), steps = U32(header + 8), flags = U32(header + 32);
    if (!(flags & IconFrames) || frames == 0 || steps == 0 || frames > icons)
        return false;
    // Each table holds one entry per step; without a sequence, step i shows frame i.
    if (rate && rateSize / 4 < steps)
        return false;
    if (sequence) {
        if (sequenceSize / 4 < steps)
            return false;
        for (std::uint32_t i = 0; i < steps; ++i)
            if (U32(sequence + 4 * static_cast<std::size_t>(i)) >= frames)
                return false;
    } else if (steps > frames) {
        return false;
    }
    return DecodeCur(firstIcon, firstIconSize, image);
}

} // namespace

namespace Platform {

bool DecodeCursorFile(const std::uint8_t* data, std::size_t size, CursorImage* image) {
    if (!data || !image)
        return false;
    CursorImage decoded;
    const bool ok =
        size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "ACON", 4) == 0
            ? DecodeAni(data, size, &decoded)
            : DecodeCur(data, size, &decoded);
    if (ok)
        *image = std::move(decoded);
    return ok;
}

} // namespace Platform

HCURSOR LoadCursorFromFileA(LPCSTR fileName) {
    if (!fileName)
        return nullptr;
    FILE* file = Platform::OpenFile(fileName, "rb");
    if (!file)
        return nullptr;
    // Cursor files are small: anything past 4 MiB is not one.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && bytes.size() <= (4u << 20))
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    Platform::CursorImage image;
    if (bytes.size() > (4u << 20) ||
        !Platform::DecodeCursorFile(bytes.data(), bytes.size(), &image))
        return nullptr;
    auto* cursor = new HCURSOR__;
    cursor->fromFile = true;
    if (Platform::EnsureVideo()) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(image.Pixels.data(), image.Width, image.Height, 32,
                                               image.Width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            cursor->sdl = SDL_CreateColorCursor(surface, image.HotX, image.HotY);
            SDL_FreeSurface(surface);
        }
    }
    return cursor;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!cursor || !cursor->fromFile)
        return FALSE; // shared system cursors are not destroyed
    if (GetCursor() == cursor)
        SetCursor(nullptr);
    if (cursor->sdl)
        SDL_FreeCursor(cursor->sdl);
    delete cursor;
    return TRUE;
}
