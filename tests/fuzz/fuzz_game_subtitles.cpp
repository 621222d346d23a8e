// Fuzz target: the movie subtitle reader, from a real ".sbt" file through the
// holder's loader, then a lookup at a few times.
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "Foundation/Support/BL_MoviePlayer.h"

namespace {

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/fuzz-game-subtitles-XXXXXX.sbt";
        const int fd = mkstemps(pattern, 4);
        if (fd >= 0)
            close(fd);
        Path = pattern;
    }
    ~Scratch() { unlink(Path.c_str()); }
    std::string Path;
};

const std::string& ScratchFile() {
    static const Scratch scratch;
    return scratch.Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    BLMoviePlayer player;
    player.LoadSubtitles(ScratchFile());
    for (float time : {0.0f, 1501.0f, 3.6e6f, -1.0f})
        if (const std::string* text = player.FindSubtitle(time))
            (void)text->size();
    return 0;
}
