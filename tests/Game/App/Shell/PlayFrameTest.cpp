// The picture a player sees, from the real program on a GL display
// (xvfb-run): level60's and level01's opening views and level60's lake, as
// screenshots. Each is checked for the faults it once showed (scenery drawn
// white, a grey haze over the ground, a white lake) and compared, at a quarter
// of its size, with its golden image; the goldens pass the same checks.
// Skipped with the reason where xvfb-run or OpenGL is missing, except under CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/Shell/PlayedGame.h"
#include "Support/GoldenImage.h"
#include "Support/TempFolder.h"

namespace {

using namespace Play;

constexpr int Scale = 4; // goldens are kept at a quarter of the window's size
constexpr int SmallWidth = Width / Scale, SmallHeight = Height / Scale;

struct Picture {
    int W = 0, H = 0;
    std::vector<std::uint32_t> Pixels; // 0xRRGGBB, rows from the top
    int Channel(int x, int y, int shift) const { return (Pixels[y * W + x] >> shift) & 255; }
};

// Each pixel the mean of a Scale x Scale block.
Picture Shrunk(const Picture& full) {
    Picture small{SmallWidth, SmallHeight, {}};
    small.Pixels.resize(static_cast<std::size_t>(SmallWidth) * SmallHeight);
    for (int y = 0; y < SmallHeight; ++y)
        for (int x = 0; x < SmallWidth; ++x) {
            std::uint32_t value = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                int sum = 0;
                for (int dy = 0; dy < Scale; ++dy)
                    for (int dx = 0; dx < Scale; ++dx)
                        sum += full.Channel(x * Scale + dx, y * Scale + dy, shift);
                value |= static_cast<std::uint32_t>(sum / (Scale * Scale)) << shift;
            }
            small.Pixels[y * SmallWidth + x] = value;
        }
    return small;
}

// The world's part of the picture, in shares of its size: below the top
// band of the interface, above its bottom panels.
constexpr float WorldTop = 0.06f, WorldBottom = 0.68f;

// Pixels whose every channel is near white: scenery drawn without its colour.
int NearWhite(const Picture& p) {
    int count = 0;
    for (int y = int(WorldTop * p.H); y < int(WorldBottom * p.H); ++y)
        for (int x = 0; x < p.W; ++x)
            count += p.Channel(x, y, 0) >= 220 && p.Channel(x, y, 8) >= 220 &&
                     p.Channel(x, y, 16) >= 220;
    return count;
}

// The mean colour of a box (shares of the size), as red, green, blue.
std::vector<float> Mean(const Picture& p, float left, float top, float right, float bottom) {
    std::vector<float> sum(3, 0.0f);
    int count = 0;
    for (int y = int(top * p.H); y < int(bottom * p.H); ++y)
        for (int x = int(left * p.W); x < int(right * p.W); ++x, ++count)
            for (int c = 0; c < 3; ++c)
                sum[c] += float(p.Channel(x, y, 16 - 8 * c));
    for (float& value : sum)
        value /= float(count ? count : 1);
    return sum;
}

// The grass layer's own colour (the generator paints Grass.dds 0.3, 0.5,
// 0.18) as shares of its sum: light changes the brightness, not these shares,
// while a grey haze pulls them towards a third each.
constexpr float GrassShares[3] = {0.3f / 0.98f, 0.5f / 0.98f, 0.18f / 0.98f};
constexpr float GrassDistance = 0.05f;

float ShareDistance(const std::vector<float>& colour) {
    const float total = colour[0] + colour[1] + colour[2];
    if (total <= 0.0f)
        return 1.0f;
    float distance = 0.0f;
    for (int c = 0; c < 3; ++c)
        distance = std::max(distance, std::fabs(colour[c] / total - GrassShares[c]));
    return distance;
}

// The checks of one view: no white scenery; the grass in the upper left
// (open ground in both levels' opening views) keeps its colour; the lake
// is water-coloured.
void ExpectNoFault(const Picture& p, bool lake, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_LT(NearWhite(p), p.W * p.H / 2000) << "near-white scenery";
    if (lake) {
        const std::vector<float> water = Mean(p, 0.35f, 0.45f, 0.6f, 0.6f);
        EXPECT_GT(water[2], water[0] + 30.0f) << water[0] << " " << water[1] << " " << water[2];
        EXPECT_GT(water[2], water[1] + 15.0f) << water[0] << " " << water[1] << " " << water[2];
    } else {
        const std::vector<float> grass = Mean(p, 0.05f, 0.08f, 0.25f, 0.38f);
        EXPECT_LT(ShareDistance(grass), GrassDistance)
            << "ground " << grass[0] << " " << grass[1] << " " << grass[2];
    }
}

// The view against its golden: every channel within 16 on 90 % of the
// world's pixels (the program runs on its own clock, so units and effects
// stand a little differently from run to run).
void ExpectGolden(const Picture& small, const std::string& name, bool lake) {
    const std::string golden = std::string(ORVANE_TEST_DATA) + "/Game/App/Shell/" + name;
    const std::string written =
        (std::filesystem::temp_directory_path() / (name + ".actual.bmp")).string();
    const std::vector<std::uint32_t> expected =
        GoldenImage::ReadBmp(golden, SmallWidth, SmallHeight);
    if (expected.empty()) {
        GoldenImage::WriteBmp(written, small.Pixels, SmallWidth, SmallHeight);
        FAIL() << "golden image " << golden << " missing; this run's picture: " << written;
    }
    ExpectNoFault(Picture{SmallWidth, SmallHeight, expected}, lake, "golden " + name);
    int misses = 0, total = 0;
    for (int y = int(WorldTop * SmallHeight); y < int(WorldBottom * SmallHeight); ++y)
        for (int x = 0; x < SmallWidth; ++x, ++total)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(small.Channel(x, y, shift) -
                             int((expected[y * SmallWidth + x] >> shift) & 255)) > 16) {
                    ++misses;
                    break;
                }
    if (misses * 10 > total) {
        GoldenImage::WriteBmp(written, small.Pixels, SmallWidth, SmallHeight);
        ADD_FAILURE() << misses << " of " << total << " pixel(s) off in " << name
                      << "; this run's picture: " << written;
    }
}

Picture Screenshot(const std::string& path) {
    Picture p{Width, Height, GoldenImage::ReadBmp(path, Width, Height)};
    return p;
}

std::string NoXvfb() {
    return access("/usr/bin/xvfb-run", X_OK) == 0
               ? ""
               : "xvfb-run is missing: the play tests need a GL display";
}
#define SKIP_UNLESS_PLAYABLE(why)                                                                  \
    if (const std::string reason = (why); !reason.empty()) {                                       \
        if (OnCi())                                                                                \
            FAIL() << reason << " (under CI)";                                                     \
        GTEST_SKIP() << reason;                                                                    \
    }

class PlayFrameTest : public testing::TestWithParam<const char*> {};

TEST_P(PlayFrameTest, TheWorldInItsOwnColours) {
    SKIP_UNLESS_PLAYABLE(NoXvfb());
    const std::string level = GetParam();
    const bool lake = level == "level60";
    TempFolder temp;
    PlayedGame game(temp.Path, level, "frame-open.txt", {}, PlayedGame::Picture::Full);
    ASSERT_TRUE(game.Started);
    const Report open = game.Wait("open.txt");
    ASSERT_FALSE(open.Text.empty()) << "no report from the program\n" << game.Logs();
    SKIP_UNLESS_PLAYABLE(game.DrewWithOpenGL() ? "" : "no OpenGL on xvfb-run's display");
    // The lake of level60 lies around the middle of its map.
    if (lake) {
        ASSERT_GT(open.WorldWidth, 0) << open.Text;
        const float mx = open.MapLeft + 0.5f * (open.MapRight - open.MapLeft);
        const float my = open.MapTop + 0.5f * (open.MapBottom - open.MapTop);
        game.Write("frame-lake.txt", "next-steps.txt", Point(mx, my));
    } else {
        game.Write("frame-quit.txt", "next-steps.txt", {});
    }

    const Picture opening = Screenshot(temp.Path + "/open0001.bmp");
    ASSERT_FALSE(opening.Pixels.empty()) << "no screenshot\n" << game.Logs();
    ExpectNoFault(opening, false, level + " opening view");
    ExpectGolden(Shrunk(opening), "Play" + level + "Open.bmp", false);
    if (!lake)
        return;
    const Report water = game.Wait("lake.txt");
    ASSERT_FALSE(water.Text.empty()) << game.Logs();
    const Picture view = Screenshot(temp.Path + "/lake0001.bmp");
    ASSERT_FALSE(view.Pixels.empty()) << "no screenshot\n" << game.Logs();
    ExpectNoFault(view, true, "level60 lake");
    ExpectGolden(Shrunk(view), "Playlevel60Lake.bmp", true);
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayFrameTest, testing::Values("level60", "level01"));

} // namespace
