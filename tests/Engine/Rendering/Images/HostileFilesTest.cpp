// Every reader of the engine on files made to hurt it: lying sizes, cut data,
// decompression bombs, endless scans. Each file is read in a child process
// whose address space is limited to 64 MB above what it had, with a time
// limit; the reader must refuse the file (null or nothing found) within a
// second of processor time, without a crash or running out of memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Support/DDSFile.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace HostileFilesTestFile {

using namespace Zelkor;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSpaceLimited = false; // the sanitizer's shadow memory needs it all
#else
constexpr bool AddressSpaceLimited = true;
#endif

using Bytes = std::vector<std::uint8_t>;

void IgnoreFatal(const char*, const char*) {}

Bytes Fixture(const char* name) {
    std::ifstream in(std::string(ORVANE_TEST_DATA) + "/Engine/Rendering/Images/fixtures/" + name,
                     std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
}

void Put16(Bytes& v, std::size_t at, unsigned x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(Bytes& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void PutBig16(Bytes& v, std::size_t at, unsigned x) {
    v[at] = static_cast<std::uint8_t>(x >> 8);
    v[at + 1] = static_cast<std::uint8_t>(x);
}
void PutBig32(Bytes& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<std::uint8_t>(x >> (24 - 8 * i));
}

std::size_t Find(const Bytes& v, const std::string& text, std::size_t from = 0) {
    const Bytes what(text.begin(), text.end());
    auto at = std::search(v.begin() + static_cast<std::ptrdiff_t>(from), v.end(), what.begin(),
                          what.end());
    return at == v.end() ? std::string::npos : static_cast<std::size_t>(at - v.begin());
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

Bytes BMP(int w, int h, int bits, std::uint32_t offset, std::uint32_t compression = 0) {
    Bytes v(54, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 10, offset);
    Put32(v, 14, 40);
    Put32(v, 18, static_cast<std::uint32_t>(w));
    Put32(v, 22, static_cast<std::uint32_t>(h));
    v[26] = 1;
    v[28] = static_cast<std::uint8_t>(bits);
    Put32(v, 30, compression);
    return v;
}

Bytes PCX(int xMax, int yMax, int bytesPerLine) {
    Bytes v(128, 0);
    v[0] = 10;
    v[1] = 5;
    v[2] = 1;
    v[3] = 8;
    Put16(v, 8, static_cast<unsigned>(xMax));
    Put16(v, 10, static_cast<unsigned>(yMax));
    v[65] = 1;
    Put16(v, 66, static_cast<unsigned>(bytesPerLine));
    v.resize(400, 0xC1);
    return v;
}

Bytes TGA(int type, int w, int h, int bits, std::size_t dataBytes) {
    Bytes v(18, 0);
    v[2] = static_cast<std::uint8_t>(type);
    Put16(v, 12, static_cast<unsigned>(w));
    Put16(v, 14, static_cast<unsigned>(h));
    v[16] = static_cast<std::uint8_t>(bits);
    v.resize(18 + dataBytes, 0xFF); // run packets of 128 where run-length
    return v;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The first frame header's size fields set to w x h.
Bytes JpegOfSize(Bytes jpeg, int w, int h) {
    std::size_t sof = Find(jpeg, "\xFF\xC0");
    if (sof == std::string::npos)
        sof = Find(jpeg, "\xFF\xC2");
    PutBig16(jpeg, sof + 5, static_cast<unsigned>(h));
    PutBig16(jpeg, sof + 7, static_cast<unsigned>(w));
    return jpeg;
}

// The last scan of a progressive file repeated until there are `scans` more.
Bytes JpegWithScans(const Bytes& jpeg, int scans) {
    std::size_t last = 0;
    for (std::size_t at = Find(jpeg, "\xFF\xDA"); at != std::string::npos;
         at = Find(jpeg, "\xFF\xDA", at + 2))
        last = at;
    const std::size_t end = jpeg.size() - 2; // the end-of-image marker
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < scans; ++i)
        out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(last),
                   jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Every component sampled 1x1 and the file padded with a comment to `bytes`,
// so that its size believes the claimed 4096 x 4096: the whole-image buffers
// a progressive file needs then pass the decoder's memory limit.
Bytes JpegFullResolution(Bytes jpeg, std::size_t bytes) {
    jpeg = JpegOfSize(jpeg, 4096, 4096);
    std::size_t sof = Find(jpeg, "\xFF\xC2");
    for (int c = 0; c < jpeg[sof + 9]; ++c)
        jpeg[sof + 11 + 3 * c] = 0x11;
    Bytes comment = {0xFF, 0xFE, 0, 0};
    const std::size_t length = std::min<std::size_t>(bytes, 0xFFFF);
    PutBig16(comment, 2, static_cast<unsigned>(length));
    comment.resize(2 + length, 'c');
    jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
    return jpeg;
}

Bytes PngOfSize(Bytes png, std::uint32_t w, std::uint32_t h) {
    PutBig32(png, 16, w);
    PutBig32(png, 20, h);
    PutBig32(png, 29, Crc32(png.data() + 12, 17));
    return png;
}

Bytes ExrWindow(Bytes exr, std::int32_t maxX, std::int32_t maxY) {
    std::size_t at = Find(exr, std::string("dataWindow\0box2i\0", 17)) + 17 + 4;
    Put32(exr, at + 8, static_cast<std::uint32_t>(maxX));
    Put32(exr, at + 12, static_cast<std::uint32_t>(maxY));
    return exr;
}

// An archive of one stored member whose headers claim `claimed` bytes, and
// a central directory claiming `entries` entries.
Bytes Zip(std::uint32_t claimed, unsigned entries, unsigned nameLength = 1) {
    Bytes local = {0x50, 0x4B, 0x03, 0x04, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0, 0,  0,
                   0,    0,    0,    0,    0,  0, 0, 0, 0, 0, 0, 0, 0,    0, 'm'};
    Put32(local, 18, claimed);
    Put32(local, 22, claimed);
    Put16(local, 26, 1);
    local.insert(local.end(), {'h', 'e', 'l', 'l', 'o'});
    Bytes central = {0x50, 0x4B, 0x01, 0x02, 20, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0x21, 0,
                     0,    0,    0,    0,    0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 0,    0,
                     0,    0,    0,    0,    0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 'm'};
    Put32(central, 20, claimed);
    Put32(central, 24, claimed);
    Put16(central, 28, nameLength);
    Bytes end = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(end, 8, entries);
    Put16(end, 10, entries);
    Put32(end, 12, static_cast<std::uint32_t>(central.size()));
    Put32(end, 16, static_cast<std::uint32_t>(local.size()));
    Bytes zip = local;
    zip.insert(zip.end(), central.begin(), central.end());
    zip.insert(zip.end(), end.begin(), end.end());
    return zip;
}

template <typename T> bool Took(T* pixels) {
    if (!pixels)
        return false;
    ZK.free(pixels);
    return true;
}

// Each reader, on the file "h" + extension; true when it accepted the file.
int w, h;
color palette[256];
bool ReadBMP32(const char* name) {
    return Took(ZK.Image.LoadBMP32bit(name, &w, &h));
}
bool ReadBMP8(const char* name) {
    return Took(ZK.Image.LoadBMPPixels(name, palette, &w, &h));
}
bool ReadPCX(const char* name) {
    return Took(ZK.Image.LoadPCXPixels(name, palette, &w, &h));
}
bool ReadTGA(const char* name) {
    return Took(ZK.Image.LoadTGA(name, &w, &h)) || Took(ZK.Image.LoadTGA_ABGR(name, &w, &h));
}
bool ReadHDR(const char* name) {
    return Took(ZK.Image.LoadHDR(name, &w, &h));
}
bool ReadJPG(const char* name) {
    return Took(ZK.Image.LoadJPG(name, &w, &h));
}
bool ReadPNG(const char* name) {
    return Took(ZK.Image.LoadPNG(name, &w, &h));
}
bool ReadEXR(const char* name) {
    return Took(ZK.Image.LoadEXR(name, &w, &h));
}
bool ReadDDS(const char* name) {
    D3DFORMAT format;
    IDirect3DTexture9* texture = ZK.Image.LoadDDSTexture(name, &w, &h, &format);
    if (texture)
        texture->Release();
    return texture != nullptr;
}
// An archive reader: every member it lists is read; accepted when any is.
bool ReadArchive(const char* name) {
    ZK.FileSystem.OpenLibrary(name);
    bool any = false;
    for (int i = 0, n = ZK.FileSystem.GetNumFiles(); i < n; ++i) {
        std::string member;
        ZK.FileSystem.GetFileName(i, member);
        ZKFile file;
        if (file.fopen(member.c_str())) {
            any = true;
            file.fclose();
        }
    }
    ZK.FileSystem.CloseLibrary();
    return any;
}

struct Hostile {
    const char* what;
    const char* name;
    Bytes file;
    bool (*read)(const char*);
};

std::size_t AddressSpaceNow() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Reads the file in a child under the limits; the child's exit status: 0
// refused, 3 accepted, a signal when it crashed or ran over its time.
// The child's exit status; its processor time goes to seconds (wall time
// swings with the machine's load, a reader's own work does not).
int ReadInChild(const Hostile& c, double& seconds) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (AddressSpaceLimited) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = AddressSpaceNow() + (64u << 20);
            setrlimit(RLIMIT_AS, &limit);
        }
        // Processor time, which a busy machine does not use up; the alarm only
        // ends a child that hangs without using any.
        rlimit processor{10, 10};
        setrlimit(RLIMIT_CPU, &processor);
        alarm(600);
        _exit(c.read(c.name) ? 3 : 0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return status;
}

class HostileFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // D3DX reads DDS files onto a device: the recording one.
        window = RecordingEngine::Start(64, 64);
        ZK.RegisterErrorHandler(IgnoreFatal);
    }
    void TearDown() override {
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    TempFolder folder;
    HWND window = nullptr;
};

TEST_F(HostileFilesTest, EveryReaderRefusesWithinTimeAndMemory) {
    ASSERT_NE(window, nullptr);
    const Bytes progressive = Fixture("jpg-progressive.jpg");
    DDSFile::Header dxt = DDSFile::Compressed(16384, 16384, 1, '1');
    DDSFile::Header dxtFit = DDSFile::Compressed(4096, 4096, 1, '1');
    const Hostile cases[] = {
        {"BMP 100000 x 100000", "h.bmp", BMP(100000, 100000, 24, 54), ReadBMP32},
        {"BMP 4096 x 4096 in 60 bytes", "h.bmp", BMP(4096, 4096, 32, 54), ReadBMP32},
        {"BMP 8-bit rows past the end", "h.bmp", BMP(4096, 4096, 8, 1078), ReadBMP8},
        {"BMP 8-bit without a palette", "h.bmp",
         [] {
             Bytes v = BMP(4, 1, 8, 54);
             v.resize(58, 1);
             return v;
         }(),
         ReadBMP8},
        {"BMP bit fields past the end", "h.bmp", BMP(1, 1, 32, 54, 3), ReadBMP32},
        {"PCX 32768 x 32768", "h.pcx", PCX(0x7FFF, 0x7FFF, 0x7FFF), ReadPCX},
        {"PCX 4096 x 4096 in 400 bytes", "h.pcx", PCX(4095, 4095, 4096), ReadPCX},
        {"TGA 65535 x 65535", "h.tga", TGA(2, 65535, 65535, 32, 64), ReadTGA},
        {"TGA run-length 4096 x 4096 in 100 bytes", "h.tga", TGA(10, 4096, 4096, 24, 100), ReadTGA},
        {"TGA 8-bit colour", "h.tga", TGA(2, 2, 2, 8, 4), ReadTGA},
        {"HDR 30000 x 30000", "h.hdr",
         Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 30000 +X 30000\nabcd"), ReadHDR},
        {"HDR 4000 x 4000 in a few bytes", "h.hdr",
         Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4000 +X 4000\n\x02\x02\x0F\xA0"), ReadHDR},
        {"JPEG 16384 x 16384", "h.jpg", JpegOfSize(Fixture("jpg-rgb.jpg"), 16384, 16384), ReadJPG},
        {"JPEG 4000 x 4000 in 750 bytes", "h.jpg", JpegOfSize(Fixture("jpg-rgb.jpg"), 4000, 4000),
         ReadJPG},
        {"JPEG progressive, 3000 scans", "h.jpg", JpegWithScans(progressive, 3000), ReadJPG},
        {"JPEG progressive 4096 x 4096, full resolution", "h.jpg",
         JpegFullResolution(progressive, 40000), ReadJPG},
        {"PNG 16384 x 16384", "h.png", PngOfSize(Fixture("png-rgb.png"), 16384, 16384), ReadPNG},
        {"PNG 4096 x 4096 in 81 bytes", "h.png", PngOfSize(Fixture("png-rgb.png"), 4096, 4096),
         ReadPNG},
        {"EXR data window 100000 x 100000", "h.exr",
         ExrWindow(Fixture("exr-rgb.exr"), 99999, 99999), ReadEXR},
        {"EXR 4096 x 4096 in 363 bytes", "h.exr", ExrWindow(Fixture("exr-rgb.exr"), 4095, 4095),
         ReadEXR},
        {"DDS 16384 x 16384", "h.dds", DDSFile::Write(dxt, Bytes(64, 1)), ReadDDS},
        {"DDS 4096 x 4096 in 200 bytes", "h.dds", DDSFile::Write(dxtFit, Bytes(64, 1)), ReadDDS},
        {"zip member claiming 2 GB", "h.zip", Zip(0x7FFFFF00, 1), ReadArchive},
        {"zip claiming 65535 entries", "h.zip", Zip(5, 0xFFFF), ReadArchive},
        {"zip name running past the directory", "h.zip", Zip(5, 1, 0xFFFF), ReadArchive},
        {"library archive of garbage", "h.lib", Bytes(300, 0xA5), ReadArchive},
    };
    for (const Hostile& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.what;
        TempFolder::Write(c.name, c.file);
        double seconds = 0;
        const int status = ReadInChild(c, seconds);
        ASSERT_TRUE(WIFEXITED(status))
            << c.what << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << ": accepted";
        EXPECT_LT(seconds, 1.0) << c.what;
    }
}

} // namespace

} // namespace HostileFilesTestFile
