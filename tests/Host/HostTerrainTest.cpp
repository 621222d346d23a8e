// The host's terrain scene run headless: it logs the patches it draws, and
// its last frame's screenshot shows the two ground materials under the sky.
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
#include "Support/RequireOpenGL.h"

namespace {

TEST(HostTerrainTest, DrawsTheTerrainSceneAndLogsThePatches) {
    REQUIRE_OPENGL();
    constexpr int kWidth = 160, kHeight = 120;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvane-scene-terrain-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command = "cd '" + folder.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY " ORVANE_BINARY_DIR
                                "/bin/orvane-host --scene terrain --frames 2 --width 160 "
                                "--height 120 --screenshot > out.txt 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream log(folder / "out.txt");
    const std::string text{std::istreambuf_iterator<char>(log), {}};
    EXPECT_NE(text.find("Terrain frame 1: PatchesDrawn "), std::string::npos) << text;
    EXPECT_EQ(text.find("PatchesDrawn 0"), std::string::npos) << text;

    std::ifstream in(folder / "screenshot0001.bmp", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove_all(folder);
    ASSERT_EQ(bytes.size(), 54u + kWidth * 3u * kHeight);
    // Grass pixels are mostly green, earth pixels mostly red; rows are stored
    // bottom first, blue first.
    int grass = 0, earth = 0;
    for (int y = kHeight / 4; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p =
                &bytes[54 + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3];
            grass += p[1] > p[2] + 30 && p[1] > p[0] + 30;
            earth += p[2] > p[1] + 20 && p[2] > p[0] + 40;
        }
    EXPECT_GT(grass, kWidth * kHeight / 10);
    EXPECT_GT(earth, kWidth * kHeight / 10);
}

} // namespace
