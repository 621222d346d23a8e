// Finds libav's entry points for the movies when the first one is opened, and
// tells sound-only files from movies by their first bytes (MovieLibraryInternal.h).
#include "Video/MovieLibraryInternal.h"

#include "System/Win32.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace Platform::DShow {

std::vector<std::string> MovieLibrary::DefaultNames() {
    // A library depends on those before it; the major version is the ABI.
    return {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
            "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
            "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<MovieLibrary> MovieLibrary::Load(const std::vector<std::string>& names,
                                                 std::string& error) {
    std::unique_ptr<MovieLibrary> library(new MovieLibrary);
    if (!library->libraries_.Open(names, RTLD_NOW | RTLD_LOCAL, error))
        return nullptr;
#define ORVANE_MOVIE_FIND(name)                                                                    \
    library->name = reinterpret_cast<decltype(library->name)>(                                     \
        library->libraries_.Find(#name, "movie libraries", error));                                \
    if (!library->name)                                                                            \
        return nullptr;
    ORVANE_MOVIE_ENTRY_POINTS(ORVANE_MOVIE_FIND)
#undef ORVANE_MOVIE_FIND
    return library;
}

const MovieLibrary* MovieLibrary::Get() {
    // Never freed: movie threads may still run while the process exits.
    static const MovieLibrary* loaded = [] {
        std::string error;
        std::unique_ptr<MovieLibrary> library = Load(DefaultNames(), error);
        if (!library)
            OutputDebugStringA(("Movies cannot play: " + error + "\n").c_str());
        return library.release();
    }();
    return loaded;
}

namespace {

// An MPEG audio frame header: 11 sync bits, a version other than the reserved
// one, and a layer.
bool IsMpegAudioFrame(const unsigned char* at) {
    return at[0] == 0xFF && (at[1] & 0xE0) == 0xE0 && (at[1] & 0x18) != 0x08 && (at[1] & 0x06) != 0;
}

} // namespace

bool IsSoundOnlyFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char head[12] = {};
    std::size_t got = std::fread(head, 1, sizeof head, file);
    bool sound = false;
    if (got == sizeof head && std::memcmp(head, "RIFF", 4) == 0 &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        sound = true;
    } else if (got >= 10 && std::memcmp(head, "ID3", 3) == 0) {
        // The tag's size: four 7-bit bytes, then 10 more when a footer follows.
        if ((head[6] | head[7] | head[8] | head[9]) < 0x80) {
            long size = long(head[6]) << 21 | long(head[7]) << 14 | long(head[8]) << 7 | head[9];
            size += (head[5] & 0x10) ? 20 : 10;
            unsigned char frame[2] = {};
            sound = std::fseek(file, size, SEEK_SET) == 0 && std::fread(frame, 1, 2, file) == 2 &&
                    IsMpegAudioFrame(frame);
        }
    } else if (got >= 2) {
        sound = IsMpegAudioFrame(head);
    }
    std::fclose(file);
    return sound;
}

} // namespace Platform::DShow
