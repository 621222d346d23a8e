// The host program run as a user runs it: headless, a few frames, numbered
// screenshots, and a refused argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

int RunHost(const std::string& arguments) {
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") +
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

TEST(HostTest, RefusesABadArgument) {
    EXPECT_EQ(RunHost("--frames many"), 2);
    EXPECT_EQ(RunHost("--width"), 2);
}

} // namespace
