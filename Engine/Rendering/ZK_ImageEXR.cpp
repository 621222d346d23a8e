// OpenEXR through the OpenEXR library into four half floats per pixel. The file
// is read from disk (never from an archive) through O_IStream over a C stream;
// every OpenEXR exception is caught here and gives null.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include <Iex.h>
#include <IexThrowErrnoExc.h>
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <openexr.h>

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

void SilentCoreError(exr_const_context_t, exr_result_t, const char*) {}

// The C++ reader allocates each unknown header attribute at its declared size
// before reading it, so a header that lies could ask for gigabytes. OpenEXR's
// own hardened core reads the headers first; only what it accepts goes on.
bool HeadersSound(const std::string& path) {
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = SilentCoreError;
    init.max_image_width = ZKImage::MaxSide;
    init.max_image_height = ZKImage::MaxSide;
    exr_context_t context = nullptr;
    exr_result_t result = exr_start_read(&context, path.c_str(), &init);
    if (context)
        exr_finish(&context);
    return result == EXR_ERR_SUCCESS;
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
    if (fileBytes < 0 || !HeadersSound(Platform::ResolvePath(fileName)))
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
