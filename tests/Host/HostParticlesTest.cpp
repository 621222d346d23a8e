// The host's particle scene run headless: it logs its live particles, and
// its last frame's screenshot shows the additive sparks (orange) and the
// haze that shows the striped picture behind it (blue stripes).
#include "Direct3D/GL/GLContext.h"

#include <gtest/gtest.h>

#include "Host/HostSceneRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace HostParticlesTestFile {

namespace {

TEST(HostParticlesTest, DrawsEmittersOfEachMethod) {
    std::string reason;
    if (!Platform::D3D9::GL::HeadlessAvailable(&reason)) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "no OpenGL under CI: " << reason;
        GTEST_SKIP() << "no OpenGL here (" << reason << "): the host draws nothing to check";
    }
    constexpr int kWidth = 160, kHeight = 120;
    const HostSceneRun run = RunHostScene("particles", 40, kWidth, kHeight);
    const int status = run.Status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string& text = run.Log;
    EXPECT_NE(text.find("Particles frame 1: "), std::string::npos) << text;
    EXPECT_EQ(text.find("could not be loaded"), std::string::npos) << text;

    const std::vector<unsigned char>& bytes = run.Screenshot;
    ASSERT_EQ(bytes.size(), 54u + kWidth * 3u * kHeight);
    int orange = 0, blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &bytes[54 + std::size_t(y) * kWidth * 3 + std::size_t(x) * 3];
            orange += p[2] > p[1] + 40 && p[1] > p[0] + 20;
            blue += p[0] > p[2] + 60;
        }
    EXPECT_GT(orange, 20);
    EXPECT_GT(blue, 20);
}

} // namespace

} // namespace HostParticlesTestFile
