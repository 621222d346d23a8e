// The full-screen movie holder: the engine movie resource and the subtitles
// read from the ".sbt" file beside the movie. The application opens one for the
// logos and the level movies and asks it each frame for the current subtitle.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Zelkor {
class ZKMovie;
} // namespace Zelkor

struct BLSubtitle {
    std::string Text;       // one line, or two joined by a line feed (Windows-1251 bytes)
    float StartTime = 0.0f; // milliseconds
    float EndTime = 0.0f;
};

class BLMoviePlayer {
public:
    BLMoviePlayer() = default;
    ~BLMoviePlayer();
    BLMoviePlayer(const BLMoviePlayer&) = delete;
    BLMoviePlayer& operator=(const BLMoviePlayer&) = delete;

    // Creates the movie resource for path, rewinds it and reads the subtitles
    // beside it. False when no resource could be made.
    bool Open(const std::string& path, const std::string& resourceName);
    // Appends the subtitles of an ".sbt" file; a missing or unreadable file
    // leaves the list as it was.
    void LoadSubtitles(const std::string& path);
    // The text of the first subtitle whose span holds the time strictly, or null.
    const std::string* FindSubtitle(float milliseconds) const;
    void Close();

    // Appends the entries of an ".sbt" text to subtitles.
    static void ParseSubtitles(const char* data, std::size_t size,
                               std::vector<BLSubtitle>& subtitles);
    // The path with its extension (after the last dot of the file name) replaced.
    static std::string ReplaceExtension(const std::string& path, const char* extension);

    Zelkor::ZKMovie* m_pMovie = nullptr;
    std::vector<BLSubtitle> m_Subtitles;
};
