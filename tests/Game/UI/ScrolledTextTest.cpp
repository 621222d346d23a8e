// The word wrap with a measure of 10 pixels a character, the rising text and
// the scrollable text window (fits, waits then scrolls, clicks stop it), and
// the fade of lines at the band's edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UI/Frame/SE_ScrolledText.h"

namespace {

float TenPerCharacter(const std::string& text) {
    return 10.0f * static_cast<float>(text.size());
}

TEST(WrapTextTest, GreedyBreaks) {
    struct Case {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"aaaa bbbb cccc", 100.0f, {"aaaa bbbb", "cccc"}},
        // Exactly the width is too wide.
        {"aaaa bbbbb", 100.0f, {"aaaa", "bbbbb"}},
        {"aaaa bbbb", 100.0f, {"aaaa bbbb"}},
        {"", 100.0f, {}},
        {"one", 100.0f, {"one"}},
        // Blanks other than the break stay in the lines.
        {"ab  cd ef gh", 60.0f, {"ab ", "cd ef", "gh"}},
        {"a\tb c", 100.0f, {"a\tb c"}},
        // A word wider than the line stands alone, wherever it is.
        {"abcdefghijkl", 50.0f, {"abcdefghijkl"}},
        {"abcdefghijkl xy", 50.0f, {"abcdefghijkl", "xy"}},
        {"xy abcdefghijkl z", 50.0f, {"xy", "abcdefghijkl", "z"}},
        {"xy abcdefghijkl", 50.0f, {"xy", "abcdefghijkl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines{"kept"};
        WrapText(c.text, TenPerCharacter, c.width, lines);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, expected);
    }
}

SEScrolledTextParams Band() {
    SEScrolledTextParams params;
    params.fLeft = 10.0f;
    params.fTop = 100.0f;
    params.fWidth = 100.0f;
    params.fHeight = 200.0f;
    params.fFadeZone = 20.0f;
    params.dwColour = 0xFFFFFFFFu;
    return params;
}

TEST(ScrolledTextTest, LinesOfLineFeedsAndWrap) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"line\n\nother", {"line", "other"}},
        {"last without feed", {"last", "without", "feed"}},
        {"a\n", {"a"}},
        {"\n\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SEScrolledText text(Band(), TenPerCharacter, 20.0f);
        text.SetText(c.text);
        EXPECT_EQ(text.m_vLines, c.lines);
    }
}

TEST(ScrolledTextTest, RisesThroughTheBandInTheTimeGiven) {
    SEScrolledText text(Band(), TenPerCharacter, 20.0f);
    text.SetText("one\ntwo\nthree");
    EXPECT_EQ(text.m_fY, 300.0f); // starts below the band
    text.SetTime(10.0f);
    EXPECT_FLOAT_EQ(text.m_Params.fSpeed, (200.0f + 60.0f) / 10.0f);
    for (int step = 0; step < 99; ++step)
        text.Update(0.1f);
    EXPECT_FALSE(text.IsFinished());
    text.Update(0.1f);
    text.Update(0.1f);
    EXPECT_TRUE(text.IsFinished());
    const float kept = text.m_fY;
    text.Update(1.0f);
    EXPECT_EQ(text.m_fY, kept);
}

TEST(ScrolledTextTest, NoFontMeansEmptyAndFinishedAtOnce) {
    SEScrolledText text(Band());
    EXPECT_TRUE(text.IsEmpty());
    text.Update(0.01f);
    EXPECT_TRUE(text.IsFinished());
}

TEST(ScrolledTextTest, LinesFadeAtTheEdges) {
    SEScrolledText text(Band(), TenPerCharacter, 20.0f);
    struct Case {
        float y;
        std::uint32_t alpha;
    };
    const Case cases[] = {{150.0f, 255}, {100.0f, 0}, {110.0f, 127}, {95.0f, 0},
                          {290.0f, 127}, {300.0f, 0}, {281.0f, 242}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(text.LineColour(c.y) >> 24, c.alpha);
        EXPECT_EQ(text.LineColour(c.y) & 0xFFFFFFu, 0xFFFFFFu);
    }
}

SEScrolledTextWindowParams Buttons() {
    SEScrolledTextWindowParams window;
    window.fButtonWidth = 16.0f;
    window.fStep = 20.0f;
    window.fDelay = 2.0f;
    return window;
}

TEST(ScrolledTextWindowTest, TextThatFitsIsFinishedAtOnce) {
    // 200 high, fade zones of 20: eight lines of 20 fit.
    SEScrolledTextWindow window(Band(), Buttons(), TenPerCharacter, 20.0f);
    window.Show();
    window.SetText("1\n2\n3\n4\n5\n6\n7\n8");
    EXPECT_TRUE(window.Fits());
    EXPECT_TRUE(window.IsFinished());
    EXPECT_EQ(window.m_fDelay, 0.0f);
    EXPECT_EQ(window.m_fY, 120.0f);
    window.Update(10.0f);
    EXPECT_EQ(window.m_fY, 120.0f);
}

TEST(ScrolledTextWindowTest, LongTextWaitsThenRisesToTheLowerFadeZone) {
    SEScrolledTextParams params = Band();
    params.fSpeed = 10.0f;
    SEScrolledTextWindow window(params, Buttons(), TenPerCharacter, 20.0f);
    window.SetText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"); // 200 pixels of text
    EXPECT_FALSE(window.Fits());
    EXPECT_FALSE(window.IsFinished());
    window.Update(1.5f);
    EXPECT_EQ(window.m_fY, 120.0f);
    window.Update(0.5f); // the delay is over: it scrolls in this same step
    EXPECT_TRUE(window.m_bAutoScroll);
    EXPECT_FLOAT_EQ(window.m_fY, 115.0f);
    // The end may rise until it reaches 280, the top of the lower fade zone:
    // the first line then stands at 80.
    for (int step = 0; step < 100 && !window.IsFinished(); ++step)
        window.Update(1.0f);
    EXPECT_TRUE(window.IsFinished());
    EXPECT_GE(window.m_fY + 200.0f, 280.0f);
    EXPECT_LT(window.m_fY + 200.0f - 10.0f, 280.0f);
}

TEST(ScrolledTextWindowTest, ClicksStopAutoScrollAndStayInRange) {
    SEScrolledTextParams params = Band();
    params.fSpeed = 10.0f;
    SEScrolledTextWindow window(params, Buttons(), TenPerCharacter, 20.0f);
    window.SetText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    // Up at the top: nothing moves, but the automatic scroll is off for good.
    window.Scroll(true);
    EXPECT_EQ(window.m_fY, 120.0f);
    window.Update(5.0f);
    EXPECT_FALSE(window.m_bAutoScroll);
    EXPECT_EQ(window.m_fY, 120.0f);
    window.Scroll(false);
    EXPECT_EQ(window.m_fY, 100.0f);
    window.Scroll(false);
    EXPECT_EQ(window.m_fY, 80.0f);
    EXPECT_FALSE(window.IsFinished());
    window.Scroll(false); // would lift the end above the lower fade zone
    EXPECT_EQ(window.m_fY, 80.0f);
    EXPECT_TRUE(window.IsFinished());
    window.Scroll(true);
    EXPECT_EQ(window.m_fY, 100.0f);
}

} // namespace
