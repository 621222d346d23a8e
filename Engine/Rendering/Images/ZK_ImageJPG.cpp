// JPEG through libjpeg-turbo: the reader with a data source that pulls from a
// ZKFile (archive or disk), and the writer. The reader decodes straight into
// the engine's red, green, blue, alpha order (CMYK and YCCK files through CMYK
// converted in place). libjpeg's error exit reports the fatal error and jumps
// back out, so a bad file gives null and never returns into the library.
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

namespace {

constexpr std::size_t SourceBufferSize = 4096;
// A Huffman-coded file spends at least one bit on every 8x8 block of its
// full-resolution component (its DC code), so no file holds more than 512
// pixels per byte; a header that claims more is not believed (arithmetic-coded
// files can be denser, and beyond this are refused too).
constexpr std::int64_t PixelsPerByte = 512;
// A progressive file of thousands of empty scans would keep the decoder busy
// for minutes: real files have a few dozen at most (libjpeg-turbo's own tools
// guard the same way through the progress monitor).
constexpr int MaxScans = 500;
// The library's own working memory (the whole-image coefficient buffers of
// progressive files): beyond it the file is refused rather than decoded.
constexpr long MaxLibraryMemory = 64L << 20;

struct ErrorManager {
    jpeg_error_mgr Standard;
    std::jmp_buf Escape;
    bool Report; // the reader reports through the fatal-error path
};

void ErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (errors->Report)
        ZK.FatalError("Error reading jpeg file", " ");
    std::longjmp(errors->Escape, 1);
}

void Silent(j_common_ptr) {}

struct FileSource {
    jpeg_source_mgr Manager;
    ZKFile* File;
    JOCTET Buffer[SourceBufferSize];
    bool Started;
};

void InitSource(j_decompress_ptr info) {
    reinterpret_cast<FileSource*>(info->src)->Started = true;
}

// Refills the buffer from the file; at the end, warns (or fails for an empty
// file) and supplies a fake end-of-image marker, as libjpeg's stdio source does.
boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    int got = source->File->fread(source->Buffer, 1, SourceBufferSize);
    if (got <= 0) {
        if (source->File->Size == 0)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->Buffer[0] = 0xFF;
        source->Buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->Manager.next_input_byte = source->Buffer;
    source->Manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<FileSource*>(info->src);
    if (count <= 0)
        return;
    while (count > static_cast<long>(source->Manager.bytes_in_buffer)) {
        count -= static_cast<long>(source->Manager.bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->Manager.next_input_byte += count;
    source->Manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void LimitScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MaxScans)
        ERREXIT1(info, JERR_NOTIMPL, decompress->input_scan_number);
}

// CMYK as libjpeg delivers it, four bytes a pixel, becomes red, green, blue,
// alpha in place. Adobe's files (those with its marker) store the inks
// inverted, 255 meaning no ink.
void CMYKToRGBA(unsigned char* pixels, std::size_t count, bool inverted) {
    for (unsigned char* p = pixels; count > 0; --count, p += 4) {
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = static_cast<unsigned char>((c * k + 127) / 255);
        p[1] = static_cast<unsigned char>((m * k + 127) / 255);
        p[2] = static_cast<unsigned char>((y * k + 127) / 255);
        p[3] = 255;
    }
}

// Everything the jump back must find again lives here, not in locals.
struct ReadState {
    jpeg_decompress_struct Info;
    ErrorManager Errors;
    FileSource Source;
    jpeg_progress_mgr Progress;
    unsigned char* Pixels = nullptr;
    std::vector<JSAMPROW> Rows;
};

} // namespace

unsigned char* ZKImage::LoadJPG(const char* fileName, int* width, int* height) {
    ZKFile file;
    if (!file.fopen(fileName))
        return nullptr;
    FileCloser closer{file};
    if (file.Size == 0)
        return nullptr;

    auto state = std::make_unique<ReadState>();
    state->Info.err = jpeg_std_error(&state->Errors.Standard);
    state->Errors.Standard.error_exit = ErrorExit;
    state->Errors.Standard.output_message = Silent;
    state->Errors.Report = true;
    if (setjmp(state->Errors.Escape)) {
        jpeg_destroy_decompress(&state->Info);
        if (state->Pixels)
            ZK.free(state->Pixels);
        return nullptr;
    }
    jpeg_create_decompress(&state->Info);
    state->Source.File = &file;
    state->Source.Manager.init_source = InitSource;
    state->Source.Manager.fill_input_buffer = FillInputBuffer;
    state->Source.Manager.skip_input_data = SkipInputData;
    state->Source.Manager.resync_to_restart = jpeg_resync_to_restart;
    state->Source.Manager.term_source = TermSource;
    state->Source.Manager.bytes_in_buffer = 0;
    state->Source.Manager.next_input_byte = nullptr;
    state->Info.src = &state->Source.Manager;

    state->Progress.progress_monitor = LimitScans;
    state->Info.progress = &state->Progress;
    state->Info.mem->max_memory_to_use = MaxLibraryMemory;

    jpeg_read_header(&state->Info, TRUE);
    // Every file is decoded to four bytes a pixel: grey and colour files by the
    // library in the engine's order (alpha 255), CMYK and YCCK files as CMYK,
    // converted afterwards.
    const bool cmyk =
        state->Info.jpeg_color_space == JCS_CMYK || state->Info.jpeg_color_space == JCS_YCCK;
    state->Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    if (!SizeAllowed(state->Info.image_width, state->Info.image_height, file.Size, PixelsPerByte)) {
        jpeg_destroy_decompress(&state->Info);
        return nullptr;
    }
    jpeg_start_decompress(&state->Info);
    const std::size_t w = state->Info.output_width, h = state->Info.output_height;
    if (state->Info.output_components != 4 || !SizeAllowed(w, h, file.Size, PixelsPerByte)) {
        jpeg_destroy_decompress(&state->Info);
        return nullptr;
    }
    state->Pixels = static_cast<unsigned char*>(ZK.malloc(w * h * 4));
    if (!state->Pixels) {
        jpeg_destroy_decompress(&state->Info);
        return nullptr;
    }
    state->Rows.resize(h);
    for (std::size_t y = 0; y < h; ++y)
        state->Rows[y] = state->Pixels + y * w * 4;
    while (state->Info.output_scanline < h) {
        JDIMENSION line = state->Info.output_scanline;
        if (jpeg_read_scanlines(&state->Info, state->Rows.data() + line,
                                static_cast<JDIMENSION>(h - line)) == 0)
            break;
    }
    if (cmyk)
        CMYKToRGBA(state->Pixels, w * h, state->Info.saw_Adobe_marker);
    jpeg_finish_decompress(&state->Info);
    jpeg_destroy_decompress(&state->Info);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return state->Pixels;
}

namespace {

struct WriteState {
    jpeg_compress_struct Info;
    ErrorManager Errors;
};

} // namespace

int ZKImage::SaveJPG(const char* fileName, int quality, const unsigned char* data, int width,
                     int height) {
    if (!data || width < 1 || height < 1 || width > JPEG_MAX_DIMENSION ||
        height > JPEG_MAX_DIMENSION)
        return 0;
    std::vector<unsigned char> rgb;
    try {
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
    } catch (...) {
        return 0;
    }
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = data[4 * i + c];

    auto state = std::make_unique<WriteState>();
    state->Info.err = jpeg_std_error(&state->Errors.Standard);
    state->Errors.Standard.error_exit = ErrorExit;
    state->Errors.Standard.output_message = Silent;
    state->Errors.Report = false;
    jpeg_create_compress(&state->Info);

    // A file that cannot be created is reported on stderr and the call fails;
    // a library call never ends the process.
    FILE* stream = Platform::OpenFile(fileName, "wb");
    if (!stream) {
        std::fprintf(stderr, "can't open %s\n", fileName);
        jpeg_destroy_compress(&state->Info);
        return 0;
    }
    StreamCloser closer{stream};
    if (setjmp(state->Errors.Escape)) {
        jpeg_destroy_compress(&state->Info);
        return 0;
    }
    jpeg_stdio_dest(&state->Info, stream);
    state->Info.image_width = static_cast<JDIMENSION>(width);
    state->Info.image_height = static_cast<JDIMENSION>(height);
    state->Info.input_components = 3;
    state->Info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state->Info);
    jpeg_set_quality(&state->Info, quality, TRUE);
    jpeg_start_compress(&state->Info, TRUE);
    while (state->Info.next_scanline < state->Info.image_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(state->Info.next_scanline) * width * 3;
        jpeg_write_scanlines(&state->Info, &row, 1);
    }
    jpeg_finish_compress(&state->Info);
    jpeg_destroy_compress(&state->Info);
    return 1;
}

} // namespace Zelkor
