// The scroll's picture strip with frames given by a fake loader: the frame
// numbering stops at the first missing file, the speed of a strip that is not
// wider than the screen, the slide and its end, and the cut of the last frame.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "UI/Frame/SE_ScrolledPicture.h"

namespace {

using Result = SEScrolledPicture::LoadResult;

// Frames of the given widths (all 100 high) under names "s_00.dds" on;
// numbers in `missing` do not exist, numbers in `broken` exist but fail.
SEScrolledPicture::FrameLoader Frames(std::vector<float> widths, std::set<int> missing = {},
                                      std::set<int> broken = {}) {
    return [=](const std::string& path, SEScrolledPicture::Frame& frame) {
        const int k = std::stoi(path.substr(path.size() - 6, 2));
        if (k >= static_cast<int>(widths.size()) || missing.count(k))
            return Result::Missing;
        if (broken.count(k))
            return Result::Failed;
        frame.Width = widths[static_cast<std::size_t>(k)];
        frame.Height = 100.0f;
        return Result::Loaded;
    };
}

SEScrolledPictureParams Strip() {
    SEScrolledPictureParams params;
    params.sName = "s";
    params.sExtension = ".dds";
    return params;
}

TEST(ScrolledPictureTest, NumberingStopsAtTheFirstMissingFrame) {
    struct Case {
        const char* what;
        std::set<int> missing, broken;
        std::size_t frames;
    };
    const Case cases[] = {
        {"05 missing of 00-07", {5}, {}, 5},
        {"none missing", {}, {}, 8},
        {"00 missing", {0}, {}, 0},
        {"03 fails to load", {}, {3}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEScrolledPicture picture(Strip(), 1000.0f, 500.0f,
                                  Frames(std::vector<float>(8, 256.0f), c.missing, c.broken));
        EXPECT_EQ(picture.m_vFrames.size(), c.frames);
        EXPECT_EQ(picture.IsEmpty(), c.frames == 0);
    }
}

TEST(ScrolledPictureTest, ScaleAndVisibleSize) {
    // 0.8 of a 500-pixel screen over 100-pixel frames: scale 4.
    SEScrolledPicture picture(Strip(), 1000.0f, 500.0f, Frames({100.0f, 200.0f}));
    EXPECT_FLOAT_EQ(picture.m_fScale, 4.0f);
    EXPECT_FLOAT_EQ(picture.VisibleHeight(), 400.0f);
    EXPECT_FLOAT_EQ(picture.VisibleWidth(), 1200.0f - 2.0f);
}

TEST(ScrolledPictureTest, NarrowStripDoesNotSlide) {
    SEScrolledPicture picture(Strip(), 1000.0f, 500.0f, Frames({100.0f, 100.0f}));
    picture.SetTime(10.0f);
    EXPECT_EQ(picture.m_Params.fSpeed, -1.0f);
    picture.Update(0.016f);
    EXPECT_TRUE(picture.IsFinished());
    EXPECT_EQ(picture.m_Params.fX, 0.0f);
}

TEST(ScrolledPictureTest, WideStripSlidesUntilItsRightEndReachesTheEdge) {
    // Visible width 4 x 500.5 - 2 = 2000 on a 1000-pixel screen.
    SEScrolledPicture picture(Strip(), 1000.0f, 500.0f, Frames({250.25f, 250.25f}));
    picture.SetTime(10.0f);
    EXPECT_FLOAT_EQ(picture.m_Params.fSpeed, -100.0f);
    for (int step = 0; step < 9; ++step)
        picture.Update(1.0f);
    EXPECT_FALSE(picture.IsFinished());
    EXPECT_EQ(picture.m_Params.fX, -900.0f);
    picture.Update(1.0f); // the right end would reach the edge
    EXPECT_TRUE(picture.IsFinished());
    EXPECT_EQ(picture.m_Params.fX, -900.0f);
}

TEST(ScrolledPictureTest, EdgeFramesAreCutByTheirTextureCoordinates) {
    // Three frames of 100 x 4 = 400 pixels, overlap 1, on a 500-pixel screen.
    SEScrolledPicture picture(Strip(), 500.0f, 500.0f, Frames({100.0f, 100.0f, 100.0f}));
    picture.m_Params.fX = -100.0f;
    const auto pieces = picture.Layout();
    ASSERT_EQ(pieces.size(), 2u);
    // Frame 0 from a quarter of its texture, drawn over 300 pixels.
    EXPECT_EQ(pieces[0].Frame, 0u);
    EXPECT_FLOAT_EQ(pieces[0].X, 0.0f);
    EXPECT_FLOAT_EQ(pieces[0].Width, 300.0f);
    EXPECT_FLOAT_EQ(pieces[0].U0, 0.25f);
    EXPECT_FLOAT_EQ(pieces[0].U1, 1.0f);
    // Frame 1 starts 1 pixel early and is cut at the edge, not squeezed.
    EXPECT_EQ(pieces[1].Frame, 1u);
    EXPECT_FLOAT_EQ(pieces[1].X, 299.0f);
    EXPECT_FLOAT_EQ(pieces[1].Width, 201.0f);
    EXPECT_FLOAT_EQ(pieces[1].U0, 0.0f);
    EXPECT_FLOAT_EQ(pieces[1].U1, 201.0f / 400.0f);
    for (const auto& piece : pieces)
        EXPECT_FLOAT_EQ(piece.Height, 400.0f);
}

TEST(ScrolledPictureTest, EmptyPictureIsFinishedAtOnceAndDrawsNothing) {
    SEScrolledPicture picture(Strip(), 500.0f, 500.0f, Frames({}));
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_TRUE(picture.Layout().empty());
    picture.Update(0.1f);
    EXPECT_TRUE(picture.IsFinished());
}

} // namespace
