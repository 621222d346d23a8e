// PNG through libpng, read from a ZKFile (archive or disk) into 32-bit pixels.
// Every image kind is asked of libpng as 8-bit RGBA (palette and grey expanded,
// 16-bit stripped, interlacing undone); any libpng error gives null quietly.
#include <csetjmp>
#include <memory>
#include <vector>

#include <png.h>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

// Deflate expands at most about 1032:1 and a 1-bit image packs 8 pixels a byte.
constexpr std::int64_t PixelsPerByte = 1032 * 8;

void ErrorFunction(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void WarningFunction(png_structp, png_const_charp) {}

void ReadFunction(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<ZKFile*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF ||
        file->fread(data, 1, static_cast<int>(length)) != static_cast<int>(length))
        png_error(png, "read past the end of the file");
}

// Survives the jump back from libpng's error path.
struct ReadState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    unsigned char* Pixels = nullptr;
    std::vector<png_bytep> Rows;
};

} // namespace

unsigned char* ZKImage::LoadPNG(const char* fileName, int* width, int* height) {
    ZKFile file;
    if (!file.fopen(fileName))
        return nullptr;
    FileCloser closer{file};
    unsigned char signature[4] = {};
    if (file.fread(signature, 1, 4) != 4 || png_sig_cmp(signature, 0, 4) != 0)
        return nullptr;

    auto state = std::make_unique<ReadState>();
    state->Png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFunction, WarningFunction);
    if (!state->Png)
        return nullptr;
    state->Info = png_create_info_struct(state->Png);
    if (!state->Info) {
        png_destroy_read_struct(&state->Png, nullptr, nullptr);
        return nullptr;
    }
    if (setjmp(png_jmpbuf(state->Png))) {
        png_destroy_read_struct(&state->Png, &state->Info, nullptr);
        if (state->Pixels)
            ZK.free(state->Pixels);
        return nullptr;
    }
    png_set_user_limits(state->Png, MaxSide, MaxSide);
    png_set_read_fn(state->Png, &file, ReadFunction);
    png_set_sig_bytes(state->Png, 4);
    png_read_info(state->Png, state->Info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(state->Png, state->Info, &w, &h, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state->Png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(state->Png);
    if (png_get_valid(state->Png, state->Info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(state->Png);
    png_set_filler(state->Png, 0xFFFF, PNG_FILLER_AFTER);
    // Beyond the 8-bit RGB, RGBA and palette files the texture code expects:
    // 16-bit and grey images are brought to 8-bit RGBA, interlacing undone.
    png_set_strip_16(state->Png);
    png_set_gray_to_rgb(state->Png);
    int passes = png_set_interlace_handling(state->Png);
    png_read_update_info(state->Png, state->Info);

    if (!SizeAllowed(w, h, file.Size, PixelsPerByte) ||
        png_get_rowbytes(state->Png, state->Info) != static_cast<png_size_t>(w) * 4) {
        png_destroy_read_struct(&state->Png, &state->Info, nullptr);
        return nullptr;
    }
    state->Pixels = static_cast<unsigned char*>(ZK.malloc(static_cast<std::size_t>(w) * h * 4));
    if (!state->Pixels) {
        png_destroy_read_struct(&state->Png, &state->Info, nullptr);
        return nullptr;
    }
    state->Rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        state->Rows[y] = state->Pixels + static_cast<std::size_t>(y) * w * 4;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(state->Png, state->Rows[y], nullptr);
    png_read_end(state->Png, nullptr);
    png_destroy_read_struct(&state->Png, &state->Info, nullptr);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return state->Pixels;
}

} // namespace Zelkor
