// The movie holder and its ".sbt" subtitle reader. The reader works on lines
// that end in a line feed; a line cut off by the end of the file never counts,
// so an entry whose closing line is missing is dropped.
#include "Foundation/Support/BL_MoviePlayer.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "Services/Video/ZK_Movie.h"

using Zelkor::ZK;

namespace {

// Reads the time line the way "%d:%d:%d,%d --> %d:%d:%d,%d" is scanned: each
// number may follow blanks, the blank in the arrow matches any run of blanks,
// and scanning stops at the first mismatch, leaving later values as they were.
// Numbers saturate instead of overflowing.
void ScanTimeLine(const std::string& line, int (&values)[8]) {
    // Each # stores the next of the eight values, four for the start and four for the end.
    // "00:01:02,500 --> 00:01:04,000" gives 0, 1, 2, 500, 0, 1, 4, 0.
    static const char Format[] = "#:#:#,# --> #:#:#,#";
    std::size_t at = 0;
    int index = 0;
    for (const char* f = Format; *f; ++f) {
        if (*f == ' ') {
            while (at < line.size() && line[at] == ' ')
                ++at;
            continue;
        }
        if (*f != '#') {
            if (at >= line.size() || line[at] != *f)
                return;
            ++at;
            continue;
        }
        while (at < line.size() && line[at] == ' ')
            ++at;
        bool negative = false;
        if (at < line.size() && (line[at] == '-' || line[at] == '+'))
            negative = line[at++] == '-';
        if (at >= line.size() || !std::isdigit(static_cast<unsigned char>(line[at])))
            return;
        long long value = 0;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
            // Growth stops once the value has passed INT_MAX, so it never exceeds 21474836479 and
            // fits long long. The remaining digits are still consumed, so that the next separator
            // is found.
            if (value <= INT_MAX)
                value = value * 10 + (line[at] - '0');
            ++at;
        }
        // The negative limit is one larger, so that negating it below gives exactly INT_MIN.
        if (value > INT_MAX)
            value = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
        values[index++] = static_cast<int>(negative ? -value : value);
    }
}

float Milliseconds(const int* hmsm) {
    // Computed in double because large hour counts would overflow int; it is rounded to float
    // once. 0, 1, 2, 500 gives 62500.
    return static_cast<float>(static_cast<double>(hmsm[0]) * 3600000.0 +
                              static_cast<double>(hmsm[1]) * 60000.0 +
                              static_cast<double>(hmsm[2]) * 1000.0 + hmsm[3]);
}

} // namespace

BLMoviePlayer::~BLMoviePlayer() {
    Close();
}

void BLMoviePlayer::ParseSubtitles(const char* data, std::size_t size,
                                   std::vector<BLSubtitle>& subtitles) {
    // One step is taken per complete line: number, time, first text, then either a blank line or a
    // second text and a closing line. "1", a time line, "Hello" and a blank line make one entry.
    enum { Number, Time, FirstText, SecondText, Closing } state = Number;
    // Kept across entries, so values that ScanTimeLine does not reach stay as the previous entry
    // left them, or zero in the first.
    int times[8] = {};
    BLSubtitle entry;
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte != '\n') {
            // Dropping control bytes removes the carriage return of Windows line ends; otherwise a
            // blank line would not test as empty below.
            if (byte >= 32)
                line += static_cast<char>(byte);
            continue;
        }
        switch (state) {
        // The number line is skipped unread; entries keep the order of the file.
        case Number:
            state = Time;
            break;
        case Time:
            ScanTimeLine(line, times);
            entry.StartTime = Milliseconds(times);
            entry.EndTime = Milliseconds(times + 4);
            state = FirstText;
            break;
        case FirstText:
            entry.Text = line;
            state = SecondText;
            break;
        case SecondText:
            if (line.empty()) {
                subtitles.push_back(entry);
                state = Number;
            } else {
                entry.Text += '\n';
                entry.Text += line;
                state = Closing;
            }
            break;
        // Whatever this line holds, it ends the entry, so a subtitle has at most two lines of
        // text.
        case Closing:
            subtitles.push_back(entry);
            state = Number;
            break;
        }
        line.clear();
    }
}

std::string BLMoviePlayer::ReplaceExtension(const std::string& path, const char* extension) {
    const std::size_t folder = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    // A dot inside a folder name is not an extension: "a.b\movie" becomes "a.b\movie.sbt", while
    // "a.b\movie.avi" loses ".avi" first. The new extension must bring its own dot.
    const bool hasExtension =
        dot != std::string::npos && (folder == std::string::npos || dot > folder);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

bool BLMoviePlayer::Open(const std::string& path, const std::string& resourceName) {
    // Releases the movie and subtitles of an earlier Open(), since LoadSubtitles only appends.
    Close();
    m_pMovie = static_cast<Zelkor::ZKMovie*>(
        ZK.CreateResource(resourceName.c_str(), Zelkor::ZK_RESOURCE_MOVIE));
    if (!m_pMovie)
        return false;
    m_pMovie->Initialize(path, true, false);
    m_pMovie->SetPosition(0.0);
    // Subtitles are optional: without the file the movie still opens and the result is true.
    LoadSubtitles(ReplaceExtension(path, ".sbt"));
    return true;
}

void BLMoviePlayer::LoadSubtitles(const std::string& path) {
    if (!ZK.FileSystem.FileExists(path))
        return;
    // Binary mode hands the bytes over unchanged; text mode on Windows would stop at a 0x1A byte.
    // The parser deals with the carriage returns itself.
    FILE* file = Platform::OpenFile(path.c_str(), "rb");
    if (!file)
        return;
    std::string text;
    char chunk[16384];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);
    ParseSubtitles(text.data(), text.size(), m_Subtitles);
}

// Where spans overlap, the earlier entry in the file wins. For a span of 1000 to 2000, the times
// 1000 and 2000 themselves find nothing. The pointer leads into m_Subtitles and holds only until
// the list is changed or cleared.
const std::string* BLMoviePlayer::FindSubtitle(float milliseconds) const {
    for (const BLSubtitle& subtitle : m_Subtitles)
        if (subtitle.StartTime < milliseconds && subtitle.EndTime > milliseconds)
            return &subtitle.Text;
    return nullptr;
}

// Can be called repeatedly: the pointer is nulled after the resource is deleted, so the call from
// Open() or the destructor finds nothing left to release.
void BLMoviePlayer::Close() {
    if (m_pMovie) {
        m_pMovie->Stop();
        ZK.DeleteResource(m_pMovie);
        m_pMovie = nullptr;
    }
    m_Subtitles.clear();
}
