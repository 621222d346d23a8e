// The host's character scene run headless: the walker stands on its floor
// and its stencil shadow darkens the floor behind it, away from the light,
// while the floor as far to the other side stays lit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Host/HostSceneRun.h"
#include "Support/RequireOpenGL.h"

namespace HostCharacterTestFile {

namespace {

constexpr int kWidth = 160, kHeight = 120;

// Where a world point lands through the scene's camera: at (0, 1.5, -5)
// looking at (0, 1, 0), 60 degrees high.
std::pair<int, int> Screen(float x, float y, float z) {
    const float eye[3] = {0, 1.5f, -5};
    float f[3] = {0 - eye[0], 1 - eye[1], 0 - eye[2]};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& c : f)
        c /= fl;
    float r[3] = {f[2], 0, -f[0]}; // up (0, 1, 0) x forward
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl, r[2] /= rl;
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2],
                        f[0] * r[1] - f[1] * r[0]};
    const float p[3] = {x - eye[0], y - eye[1], z - eye[2]};
    const float cx = p[0] * r[0] + p[1] * r[1] + p[2] * r[2];
    const float cy = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
    const float cz = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
    const float h = 1 / std::tan(3.14159265f / 6);
    const float sx = cx * h / (float(kWidth) / kHeight) / cz, sy = cy * h / cz;
    return {int((sx + 1) * 0.5f * kWidth), int((1 - sy) * 0.5f * kHeight)};
}

TEST(HostCharacterTest, TheWalkerCastsItsStencilShadowOnTheFloor) {
    REQUIRE_OPENGL();
    const HostSceneRun run = RunHostScene("character", 3, kWidth, kHeight);
    const int status = run.Status;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string& text = run.Log;
    EXPECT_EQ(text.find("could not be loaded"), std::string::npos) << text;
    EXPECT_EQ(text.find("was not found"), std::string::npos) << text;

    const std::vector<unsigned char>& bytes = run.Screenshot;
    ASSERT_EQ(bytes.size(), 54u + kWidth * 3u * kHeight);
    auto red = [&bytes](std::pair<int, int> at) {
        const auto [x, y] = at;
        return int(bytes[54 + std::size_t(kHeight - 1 - y) * kWidth * 3 + std::size_t(x) * 3 + 2]);
    };
    // The walker stands near x = -1.9 in the first frames; the light falls
    // along (0.3, -0.6, 0.7), so the shadow of its lower half (which the
    // walk leaves still) lies behind it and to the right. The floor as far
    // to the right of the middle is open.
    struct Case {
        const char* name;
        float x, z;
    };
    for (const Case& c : {Case{"lower half", -1.64f, 0.7f}, Case{"middle", -1.54f, 0.93f}}) {
        SCOPED_TRACE(c.name);
        const int shadow = red(Screen(c.x, 0, c.z)), open = red(Screen(-c.x + 1.0f, 0, c.z));
        EXPECT_LT(shadow + 30, open) << "shadow " << shadow << ", open " << open;
    }
}

} // namespace

} // namespace HostCharacterTestFile
