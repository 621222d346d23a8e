// OpenEXR through the OpenEXR library into four half floats per pixel. The file
// is read from disk (never from an archive) through O_IStream over a C stream;
// every OpenEXR exception is caught here and gives null.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <Iex.h>
#include <IexThrowErrnoExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Images/ZK_Image.h"
#include "Rendering/Images/ZK_ImageBytes.h"
#include "System/Win32.h"

namespace Zelkor {

using namespace ImageBytes;

// The engine's OpenEXR input stream over a C runtime stream.
class O_IStream : public Imf::IStream {
public:
    O_IStream(FILE* file, const char* name) : Imf::IStream(name), File(file) {}

    bool read(char c[], int n) override {
        if (std::fread(c, 1, static_cast<std::size_t>(n), File) != static_cast<std::size_t>(n)) {
            if (std::ferror(File))
                Iex::throwErrnoExc("%T.");
            // A short read without an error is a truncated file: decoding
            // must not go on with bytes that were never read.
            throw Iex::InputExc("Unexpected end of file.");
        }
        return std::feof(File) != 0;
    }
    std::uint64_t tellg() override {
        long position = std::ftell(File);
        return position < 0 ? 0 : static_cast<std::uint64_t>(position);
    }
    void seekg(std::uint64_t position) override {
        std::clearerr(File);
        std::fseek(File, static_cast<long>(position), SEEK_SET);
    }
    void clear() override { std::clearerr(File); }

private:
    FILE* File;
};

namespace {

// Compressed EXR data expands at most about 1032:1; a pixel holds 6 to 8 bytes.
constexpr std::int64_t PixelsPerByte = 1024;

// The C++ reader allocates an unknown header attribute at its declared size
// (and a preview at its declared pixel count) before reading it, and reads known
// attributes by their content, whatever their declared size. The headers are
// walked here the same way first; an allocation the file cannot back refuses it.
bool HeadersFit(const std::vector<unsigned char>& file) {
    std::size_t at = 8;
    auto left = [&file, &at]() {
        return static_cast<std::int64_t>(file.size()) - static_cast<std::int64_t>(at);
    };
    auto text = [&file, &at](std::string& out) {
        out.clear();
        while (at < file.size() && file[at] != 0 && out.size() < 256)
            out.push_back(static_cast<char>(file[at++]));
        return at++ < file.size() && out.size() < 256;
    };
    auto int32 = [&file, &at](std::int64_t& out) {
        if (file.size() < at + 4)
            return false;
        out = static_cast<std::int32_t>(ImageBytes::Get32(file.data() + at));
        at += 4;
        return true;
    };
    static const std::pair<const char*, int> fixed[] = {{"box2i", 16},      {"box2f", 16},
                                                        {"compression", 1}, {"envmap", 1},
                                                        {"lineOrder", 1},   {"deepImageState", 1},
                                                        {"int", 4},         {"float", 4},
                                                        {"double", 8},      {"v2i", 8},
                                                        {"v2f", 8},         {"v2d", 16},
                                                        {"v3i", 12},        {"v3f", 12},
                                                        {"v3d", 24},        {"m33f", 36},
                                                        {"m33d", 72},       {"m44f", 64},
                                                        {"m44d", 128},      {"chromaticities", 32},
                                                        {"keycode", 28},    {"timecode", 8},
                                                        {"rational", 8},    {"tiledesc", 9}};
    if (file.size() < 8)
        return false;
    const bool multiPart = file[5] & 0x10;
    std::string name, type;
    for (;;) {
        if (!text(name))
            return false;
        if (name.empty()) {
            // A multi-part file ends its list of headers with an empty one.
            if (!multiPart || at >= file.size() || file[at] == 0)
                return true;
            continue;
        }
        std::int64_t size;
        if (!text(type) || !int32(size) || size < 0 || size > left())
            return false;
        std::int64_t used = size;
        for (const auto& [known, bytes] : fixed)
            if (type == known)
                used = bytes;
        if (type == "chlist") {
            std::size_t start = at;
            for (std::string channel; text(channel) && !channel.empty();)
                at += 16;
            used = static_cast<std::int64_t>(at - start);
            at = start;
        } else if (type == "preview") {
            std::int64_t w = 0, h = 0;
            std::size_t start = at;
            if (!int32(w) || !int32(h))
                return false;
            w &= 0xFFFFFFFF;
            h &= 0xFFFFFFFF;
            if (h != 0 && w > left() / 4 / h)
                return false;
            used = 8 + w * h * 4;
            at = start;
        }
        if (used > left())
            return false;
        // The line and tile buffers are sized from these before any pixel is read.
        if (type == "box2i" && name == "dataWindow") {
            std::int64_t box[4] = {};
            for (std::int64_t& v : box)
                int32(v);
            at -= 16;
            if (!ZKImage::SizeAllowed(box[2] - box[0] + 1, box[3] - box[1] + 1,
                                      static_cast<std::int64_t>(file.size()), PixelsPerByte))
                return false;
        } else if (type == "tiledesc") {
            std::int64_t tileWidth = 0, tileHeight = 0;
            int32(tileWidth);
            int32(tileHeight);
            at -= 8;
            if (tileWidth < 1 || tileHeight < 1 || tileWidth > ZKImage::MaxSide ||
                tileHeight > ZKImage::MaxSide)
                return false;
        }
        at += static_cast<std::size_t>(used);
    }
}

} // namespace

std::uint16_t* ZKImage::LoadEXR(const char* fileName, int* width, int* height) {
    FILE* stream = Platform::OpenFile(fileName, "rb");
    if (!stream)
        return nullptr;
    StreamCloser closer{stream};
    long fileBytes = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        fileBytes = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    if (fileBytes < 0)
        return nullptr;
    {
        std::vector<unsigned char> whole(static_cast<std::size_t>(fileBytes));
        if (std::fread(whole.data(), 1, whole.size(), stream) != whole.size() || !HeadersFit(whole))
            return nullptr;
        std::fseek(stream, 0, SEEK_SET);
    }

    std::uint16_t* pixels = nullptr;
    try {
        O_IStream input(stream, fileName);
        Imf::InputFile exr(input);
        const Imath::Box2i window = exr.header().dataWindow();
        std::int64_t w = static_cast<std::int64_t>(window.max.x) - window.min.x + 1;
        std::int64_t h = static_cast<std::int64_t>(window.max.y) - window.min.y + 1;
        if (!SizeAllowed(w, h, fileBytes, PixelsPerByte))
            return nullptr;
        bool hasAlpha = exr.header().channels().findChannel("A") != nullptr;
        pixels = static_cast<std::uint16_t*>(ZK.malloc(static_cast<std::size_t>(w * h * 8)));
        if (!pixels)
            return nullptr;

        // Slices are placed by the data window, whatever its origin.
        Imf::FrameBuffer frame;
        const char* names[4] = {"R", "G", "B", "A"};
        for (int c = 0; c < (hasAlpha ? 4 : 3); ++c)
            frame.insert(names[c], Imf::Slice::Make(Imf::HALF, pixels + c, window, 8,
                                                    static_cast<std::size_t>(w) * 8, 1, 1, 0.0));
        exr.setFrameBuffer(frame);
        exr.readPixels(window.min.y, window.max.y);
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
        return pixels;
    } catch (...) {
        if (pixels)
            ZK.free(pixels);
        return nullptr;
    }
}

} // namespace Zelkor
