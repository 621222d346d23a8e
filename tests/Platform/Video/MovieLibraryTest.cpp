// libav opened on first use: every entry point the movies call is found in the
// installed libraries, a missing library or entry point is named instead of
// crashing later, and the files music comes in are known as sound-only from
// their first bytes while movies and unknown files still go to libav.
#include "Video/MovieLibraryInternal.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Platform::DShow::IsSoundOnlyFile;
using Platform::DShow::MovieLibrary;

TEST(MovieLibraryTest, TheInstalledLibrariesHoldEveryEntryPoint) {
    std::string error;
    std::unique_ptr<MovieLibrary> library = MovieLibrary::Load(MovieLibrary::DefaultNames(), error);
    ASSERT_NE(library, nullptr) << error;
#define ORVANE_MOVIE_CHECK(name) EXPECT_NE(library->name, nullptr) << #name;
    ORVANE_MOVIE_ENTRY_POINTS(ORVANE_MOVIE_CHECK)
#undef ORVANE_MOVIE_CHECK
    // The copy the movies use is the same set.
    EXPECT_NE(MovieLibrary::Get(), nullptr);
}

TEST(MovieLibraryTest, AMissingLibraryOrEntryPointIsNamed) {
    struct Case {
        std::vector<std::string> names;
        std::string named;
    };
    std::vector<std::string> missing = MovieLibrary::DefaultNames();
    missing.insert(missing.begin() + 1, "libavnothere.so.0");
    const Case cases[] = {
        {missing, "libavnothere.so.0"},
        // A library that loads but holds none of libav's functions.
        {{"libz.so.1"}, "av_find_best_stream"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(MovieLibrary::Load(c.names, error), nullptr) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(MovieLibraryTest, SoundOnlyFilesAreKnownByTheirFirstBytes) {
    using Bytes = std::vector<std::uint8_t>;
    auto riff = [](const char* kind) {
        Bytes bytes = {'R', 'I', 'F', 'F', 36, 0, 0, 0};
        bytes.insert(bytes.end(), kind, kind + 4);
        bytes.resize(44, 0);
        return bytes;
    };
    // An ID3v2 tag of `size` bytes (as its four 7-bit bytes say) before `after`.
    auto id3 = [](std::uint8_t flags, int size, Bytes after) {
        Bytes bytes = {
            'I', 'D', '3', 4, 0, flags, 0, 0, std::uint8_t(size >> 7), std::uint8_t(size & 0x7F)};
        bytes.resize(bytes.size() + size + ((flags & 0x10) ? 10 : 0), 0);
        bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    const Bytes mp3Frame = {0xFF, 0xFB, 0x50, 0xC4, 0, 0};
    struct Case {
        const char* what;
        Bytes bytes;
        bool soundOnly;
    };
    const Case cases[] = {
        {"PCM WAV", riff("WAVE"), true},
        {"MPEG-1 layer III frame", mp3Frame, true},
        {"MPEG-2 layer II frame", {0xFF, 0xF5, 0x10, 0, 0, 0}, true},
        {"ID3 tag then a frame", id3(0, 300, mp3Frame), true},
        {"ID3 tag with a footer then a frame", id3(0x10, 20, mp3Frame), true},
        {"AVI", riff("AVI "), false},
        {"ID3 tag then zeros", id3(0, 300, {0, 0, 0, 0}), false},
        {"ID3 tag longer than the file", {'I', 'D', '3', 4, 0, 0, 0, 0, 0x7F, 0x7F}, false},
        {"ID3 size with a high bit", {'I', 'D', '3', 4, 0, 0, 0x80, 0, 0, 0, 0xFF, 0xFB}, false},
        {"reserved MPEG version", {0xFF, 0xEB, 0, 0}, false},
        {"no layer (AAC ADTS)", {0xFF, 0xF1, 0x50, 0x80}, false},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0}, false},
        {"MPEG program stream", {0x00, 0x00, 0x01, 0xBA, 0x44, 0}, false},
        {"cut RIFF", {'R', 'I', 'F', 'F', 0, 0}, false},
        {"empty", {}, false},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        TempFolder::Write("file", c.bytes);
        EXPECT_EQ(IsSoundOnlyFile("file"), c.soundOnly) << c.what;
    }
    EXPECT_FALSE(IsSoundOnlyFile("missing"));
}

} // namespace
