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
#include "Host/HostSceneRun.h"
#include "Support/RequireOpenGL.h"

namespace HostTerrainTestFile {

namespace {

TEST(HostTerrainTest, DrawsTheTerrainSceneAndLogsThePatches) {
    REQUIRE_OPENGL();
    constexpr int kWidth = 160, kHeight = 120;
    const HostSceneRun run = RunHostScene("terrain", 2, kWidth, kHeight);
    const int status = run.Status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string& text = run.Log;
    EXPECT_NE(text.find("Terrain frame 1: PatchesDrawn "), std::string::npos) << text;
    EXPECT_EQ(text.find("PatchesDrawn 0"), std::string::npos) << text;

    const std::vector<unsigned char>& bytes = run.Screenshot;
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

} // namespace HostTerrainTestFile
