// Runs orvane-host headless on one scene in a fresh folder of its own and
// gives back its exit status, its log and the first screenshot's bytes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

struct HostSceneRun {
    int Status = -1; // as std::system answers it
    std::string Log;
    std::vector<unsigned char> Screenshot; // "screenshot0001.bmp"
};

inline HostSceneRun RunHostScene(const std::string& scene, int frames, int width, int height) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvane-scene-" + scene + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command =
        "cd '" + folder.string() +
        "' && env -u DISPLAY -u WAYLAND_DISPLAY " ORVANE_BINARY_DIR "/bin/orvane-host --scene " +
        scene + " --frames " + std::to_string(frames) + " --width " + std::to_string(width) +
        " --height " + std::to_string(height) + " --screenshot > out.txt 2>&1";
    HostSceneRun run;
    run.Status = std::system(command.c_str());
    std::ifstream log(folder / "out.txt");
    run.Log.assign(std::istreambuf_iterator<char>(log), {});
    std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
    run.Screenshot.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove_all(folder);
    return run;
}
