// The host's slide scene run headless: the ellipsoid stays on the generated
// level, touching the ground as it walks, and moves from one report to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Support/RequireOpenGL.h"

namespace {

struct Report {
    float x = 0, y = 0, z = 0;
    int touched = -1;
};

Report Find(const std::string& log, int frame) {
    Report r;
    const std::string key = "Slide frame " + std::to_string(frame) + ": ";
    const std::size_t at = log.find(key);
    if (at != std::string::npos)
        std::sscanf(log.c_str() + at + key.size(), "(%f, %f, %f), touched %d", &r.x, &r.y, &r.z,
                    &r.touched);
    return r;
}

TEST(HostSlideTest, TheEllipsoidWalksOnTheLevel) {
    REQUIRE_OPENGL();
    const auto folder = std::filesystem::temp_directory_path() /
                        ("orvane-scene-slide-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string command = "cd '" + folder.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY " ORVANE_BINARY_DIR
                                "/bin/orvane-host --scene slide --frames 90 --width 160 "
                                "--height 120 > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(folder / "out.txt");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    const Report a = Find(log, 60), b = Find(log, 90);
    ASSERT_GE(a.touched, 0) << log;
    ASSERT_GE(b.touched, 0) << log;
    // Standing on rolling ground at most 2.5 high, with a half-height of 2.
    for (const Report& r : {a, b}) {
        EXPECT_GT(r.y, -1.0f) << log;
        EXPECT_LT(r.y, 5.0f) << log;
        EXPECT_EQ(r.touched, 30) << log;
    }
    EXPECT_GT(std::abs(a.x - b.x) + std::abs(a.z - b.z), 10.0f) << log;
}

} // namespace
