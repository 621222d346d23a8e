// The host program run as a user runs it: headless, a few frames, numbered
// screenshots, the last frame's screenshot drawn through OpenGL, and a refused
// argument.
#include "Direct3D/GL/GLContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunHost(const std::string& arguments, const std::string& folder = ".") {
    const std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                ORVANE_BINARY_DIR "/bin/orvane-host " + arguments +
                                " > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostTest, RunsThreeFramesHeadlessAndExitsZero) {
    EXPECT_EQ(RunHost("--frames 3"), 0);
}

TEST(HostTest, WritesNumberedScreenshots) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-host-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string prefix = (folder / "frame").string();
    ASSERT_EQ(RunHost("--frames 2 --width 160 --height 120 --screenshots " + prefix), 0);
    // 160 x 120 at 24 bits: rows of 480 bytes after the 54-byte header.
    EXPECT_EQ(std::filesystem::file_size(prefix + "0001.bmp"), 54u + 480u * 120u);
    EXPECT_TRUE(std::filesystem::exists(prefix + "0002.bmp"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "0003.bmp"));
    std::filesystem::remove_all(folder);
}

TEST(HostTest, ScreenshotOfTheLastFrameShowsTheClearedViewport) {
    std::string reason;
    if (!Platform::D3D9::GL::HeadlessAvailable(&reason)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "no OpenGL under CI: " << reason;
        GTEST_SKIP() << "no OpenGL here (" << reason << "): the host draws nothing to check";
    }
    const auto folder =
        std::filesystem::temp_directory_path() / ("orvane-shot-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(RunHost("--frames 3 --width 64 --height 48 --screenshot", folder.string()), 0);
    const auto shot = folder / "screenshot0001.bmp";
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_FALSE(std::filesystem::exists(folder / "screenshot0002.bmp"));
    std::ifstream in(shot, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 54u + 64u * 3u * 48u);
    // The viewport's colour (32, 48, 96), stored blue first, in the first and last pixel.
    EXPECT_EQ(bytes[54], 96);
    EXPECT_EQ(bytes[55], 48);
    EXPECT_EQ(bytes[56], 32);
    EXPECT_EQ(bytes[bytes.size() - 1], 32);
    std::filesystem::remove_all(folder);
}

TEST(HostTest, RefusesABadArgument) {
    EXPECT_EQ(RunHost("--frames many"), 2);
    EXPECT_EQ(RunHost("--width"), 2);
}

} // namespace
