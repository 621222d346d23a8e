// Decode speed of PNG and JPEG through the engine's readers next to libpng and
// libjpeg called directly on the same files (Mpixel/s), and zip member reads
// through the file object next to minizip alone (MB/s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <minizip/unzip.h>
#include <png.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"

using namespace Zelkor;

namespace {

// Builds one synthetic RGBA picture, stores it as a JPEG, a PNG and a zip member, and times how
// fast each is read back by two routes. The three file helpers each hold a function-local static,
// so a file is written on the first call and later calls only return its path. Within each pair,
// both benchmarks therefore read identical bytes. Every loop decodes or unpacks the whole picture
// per iteration, and the totals become a rate counter once the loop has ended.
constexpr int Side = 1024;

// The process id keeps two runs at the same time from writing over each other's files. Within one
// process the same name gives the same string, which the zip benchmarks rely on to name the member
// again.
std::string Path(const char* name) {
    return "/tmp/orvane-bench-" + std::to_string(getpid()) + "-" + name;
}

// The XOR pattern with slow ramps gives the coders varied data that is the same on every run. The
// cast keeps the low 8 bits: at x = 1023, y = 0 the third channel is 1023 * 3 + 146 = 3215, stored
// as 143. Alpha is 255 throughout.
std::vector<unsigned char> Picture() {
    std::vector<unsigned char> rgba(Side * Side * 4);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(y * Side + x) * 4 + c] =
                    static_cast<unsigned char>(c == 3 ? 255 : ((x ^ y) * (c + 1) + x / 7 + y / 5));
    return rgba;
}

// Gives an empty vector when the file can't be opened; otherwise appends blocks until fread
// returns 0.
std::vector<unsigned char> ReadAll(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char block[65536];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, f)) > 0)
            bytes.insert(bytes.end(), block, block + got);
        std::fclose(f);
    }
    return bytes;
}

const std::string& JpegFile() {
    static std::string path = [] {
        std::string p = Path("a.jpg");
        // The temporary picture lives until the end of this full expression, so its data stays
        // valid for the whole call.
        ZK.Image.SaveJPG(p.c_str(), 90, Picture().data(), Side, Side);
        return p;
    }();
    return path;
}

const std::string& PngFile() {
    static std::string path = [] {
        std::string p = Path("a.png");
        std::vector<unsigned char> rgba = Picture();
        FILE* f = std::fopen(p.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, Side, Side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < Side; ++y)
            png_write_row(png, rgba.data() + y * Side * 4);
        // Writes the closing chunk, so it must come after the last row and before the structs are
        // destroyed.
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return p;
    }();
    return path;
}

// One iteration counts as 1024 * 1024 / 1e6 = 1.048576 Mpixel, and kIsRate divides the sum by the
// measured time: 100 iterations in 0.5 s show about 209.7. Call it after the loop, when the
// iteration count is complete.
void Mpixels(benchmark::State& state) {
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * Side * Side / 1e6, benchmark::Counter::kIsRate);
}

void EngineJpeg(benchmark::State& state) {
    int w, h;
    for (auto _ : state) {
        unsigned char* pixels = ZK.Image.LoadJPG(JpegFile().c_str(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        // Each load hands back a buffer that is released here, so memory doesn't grow with the
        // iteration count.
        ZK.free(pixels);
    }
    Mpixels(state);
}

// The library's own work for the same result: the file read, then decoded
// straight into a whole 32-bit image in the engine's byte order. The engine's
// reader adds only its fresh, zero-filled result buffer and its checks.
void LibraryJpeg(benchmark::State& state) {
    std::vector<unsigned char> out(Side * Side * 4);
    // libjpeg takes an array of row pointers; these point into `out`, so `out` must not be
    // resized.
    std::vector<JSAMPROW> rows(Side);
    for (int y = 0; y < Side; ++y)
        rows[y] = out.data() + y * Side * 4;
    for (auto _ : state) {
        std::vector<unsigned char> file = ReadAll(JpegFile());
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_decompress, which may already
        // report through it.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        // libjpeg reads from this memory without copying it, so `file` must outlive the decode.
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        // Set between reading the header, which fills in the default colour space, and starting
        // the decompression, which fixes the output format.
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        // A call may return fewer rows than asked for, so each pass resumes at output_scanline
        // until the image is complete.
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, rows.data() + info.output_scanline,
                                info.output_height - info.output_scanline);
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
    Mpixels(state);
}

void EnginePng(benchmark::State& state) {
    int w, h;
    for (auto _ : state) {
        unsigned char* pixels = ZK.Image.LoadPNG(PngFile().c_str(), &w, &h);
        benchmark::DoNotOptimize(pixels);
        ZK.free(pixels);
    }
    Mpixels(state);
}

void LibraryPng(benchmark::State& state) {
    std::vector<unsigned char> out(Side * Side * 4);
    for (auto _ : state) {
        FILE* f = std::fopen(PngFile().c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_read_update_info(png, info);
        // Rows can be read once each, top to bottom, because PngFile writes without interlacing;
        // 8-bit RGBA makes a row exactly Side * 4 bytes.
        for (int y = 0; y < Side; ++y)
            png_read_row(png, out.data() + y * Side * 4, nullptr);
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        // libpng doesn't close a stream given to png_init_io, so it is closed here.
        std::fclose(f);
        benchmark::DoNotOptimize(out.data());
    }
    Mpixels(state);
}

const std::string& ZipFile() {
    static std::string path = [] {
        std::string member = Path("member.bin");
        std::vector<unsigned char> data = Picture();
        FILE* f = std::fopen(member.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
        std::string p = Path("a.zip");
        ZK.FileSystem.ZKZIP_CreateArchive(p);
        ZK.FileSystem.ZKZIP_AddFile(member);
        ZK.FileSystem.ZKZIP_CloseArchive();
        return p;
    }();
    return path;
}

void EngineZip(benchmark::State& state) {
    const std::string zip = ZipFile();
    const std::string member = Path("member.bin");
    // The archive is built and opened before the loop, which leaves both costs out of the timing.
    ZK.FileSystem.OpenLibrary(zip);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        ZKFile file;
        file.fopen(member.c_str());
        bytes += file.Size;
        file.fclose();
    }
    ZK.FileSystem.CloseLibrary();
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void LibraryZip(benchmark::State& state) {
    const std::string zip = ZipFile();
    const std::string member = Path("member.bin");
    std::vector<unsigned char> out(Side * Side * 4);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        unzFile z = unzOpen(zip.c_str());
        unzLocateFile(z, member.c_str(), 2);
        unzOpenCurrentFile(z);
        // The return value is the number of bytes unpacked; `out` has exactly the picture's size,
        // so one call can take the whole member, 4,194,304 bytes.
        bytes += unzReadCurrentFile(z, out.data(), static_cast<unsigned>(out.size()));
        unzCloseCurrentFile(z);
        unzClose(z);
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

// The unit affects only the reported times; the rate counters keep their own.
BENCHMARK(EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryPng)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineZip)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryZip)->Unit(benchmark::kMillisecond);
