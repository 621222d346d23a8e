// OpenEXR through the OpenEXR library into four half floats per pixel. The file
// is read from disk (never from an archive) through O_IStream over a C stream;
// every OpenEXR exception is caught here and gives null.
#include <cerrno>
#include <cstdio>
#include <exception>

#include <Iex.h>
#include <IexThrowErrnoExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>

#include "Core/ZK_Engine.h"
#include "Rendering/ZK_Image.h"
#include "Rendering/ZK_ImageBytes.h"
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

// OpenEXR allocates each header attribute at its declared size before reading
// it, so a header that lies could ask for gigabytes: every attribute of every
// header is checked against the file's length first. The stream is rewound.
bool HeadersFit(FILE* stream, long fileBytes) {
    unsigned char start[8];
    bool fits = std::fread(start, 1, 8, stream) == 8;
    const bool multiPart = fits && (start[5] & 0x10);
    for (int headers = 0; fits; ++headers) {
        for (int attributes = 0;; ++attributes) {
            int c = std::fgetc(stream);
            if (c == EOF) {
                fits = false;
                break;
            }
            if (c == 0) {
                if (attributes == 0 && headers == 0)
                    fits = false;  // a file without a single attribute
                break;
            }
            for (int n = 0; c != 0 && n < 256 * 2; ++n)  // the rest of the name
                if ((c = std::fgetc(stream)) == EOF)
                    break;
            for (c = 1; c != 0 && c != EOF;)  // the type
                c = std::fgetc(stream);
            unsigned char size[4];
            if (c == EOF || std::fread(size, 1, 4, stream) != 4) {
                fits = false;
                break;
            }
            std::int64_t length = static_cast<std::int32_t>(ImageBytes::Get32(size));
            long here = std::ftell(stream);
            if (length < 0 || here < 0 || length > fileBytes - here ||
                std::fseek(stream, static_cast<long>(length), SEEK_CUR) != 0) {
                fits = false;
                break;
            }
        }
        // A multi-part file ends its list of headers with an empty one.
        if (!multiPart || !fits)
            break;
        int c = std::fgetc(stream);
        if (c == 0 || c == EOF)
            break;
        std::ungetc(c, stream);
    }
    std::fseek(stream, 0, SEEK_SET);
    return fits;
}

}  // namespace

std::uint16_t* ZKImage::LoadEXR(const char* fileName, int* width, int* height) {
    FILE* stream = Platform::OpenFile(fileName, "rb");
    if (!stream)
        return nullptr;
    StreamCloser closer{stream};
    long fileBytes = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0)
        fileBytes = std::ftell(stream);
    std::fseek(stream, 0, SEEK_SET);
    if (fileBytes < 0 || !HeadersFit(stream, fileBytes))
        return nullptr;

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

}  // namespace Zelkor
