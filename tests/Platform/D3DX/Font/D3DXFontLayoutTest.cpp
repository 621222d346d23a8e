// DrawTextA's layout with fixed widths (every character 10 pixels, lines 12
// pixels): line breaks, word breaks, tabs, alignment, DT_CALCRECT's rectangle
// and the returned height. Also the Windows-1251 text the font reads.
#include "D3DX/Font/D3DX9FontInternal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using namespace Platform::D3DXFont;

constexpr int kAdvance = 10;
constexpr int kLine = 12;
// Eight advances. With DT_EXPANDTABS a tab moves the pen on to a multiple of this.
constexpr int kTab = 80;

// The callback gives the same advance for any character, so no font is opened and the expected
// numbers can be worked out by hand. rect may be null, as a test below uses.
TextLayout Lay(std::u32string_view text, DWORD format, const RECT* rect) {
    return LayoutText(text, format, rect, kLine, kTab, [](char32_t) { return kAdvance; });
}

// "left,top,width" per line, joined by ';'.
std::string Lines(const TextLayout& layout) {
    // Turns the placement into one string, so a failed comparison shows the lines together.
    // Character positions are left out and have tests of their own.
    std::ostringstream out;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const PlacedLine& line = layout.lines[i];
        out << (i ? ";" : "") << line.left << ',' << line.top << ',' << line.width;
    }
    return out.str();
}

// lines is in the format Lines writes. bounds is not where the ink lies but the rectangle a
// measure reports: it keeps rect's left and top even when alignment moves the line, as in
// "centre", where the line starts at 50 and bounds at 10.
struct LayoutCase {
    const char* name;
    std::u32string text;
    DWORD format;
    RECT rect;
    std::string lines;
    int result;
    RECT bounds;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesLinesInTheRectangle) {
    const LayoutCase& c = GetParam();
    // LayoutText is given the case's rectangle as const, so its answer comes back only in the
    // returned layout.
    const TextLayout layout = Lay(c.text, c.format, &c.rect);
    EXPECT_EQ(Lines(layout), c.lines);
    EXPECT_EQ(layout.result, c.result);
    // Compared field by field, since RECT has no equality operator and this way a failure names
    // the edge.
    EXPECT_EQ(layout.bounds.left, c.bounds.left);
    EXPECT_EQ(layout.bounds.top, c.bounds.top);
    EXPECT_EQ(layout.bounds.right, c.bounds.right);
    EXPECT_EQ(layout.bounds.bottom, c.bounds.bottom);
}

// Off the origin, so a forgotten left or top offset shows. One line of 12 centres at 20 + (50 -
// 12) / 2 = 39 and returns 39 + 12 - 20 = 31; at the bottom it starts at 70 - 12 = 58 and returns
// 50. Two lines centre at 20 + (50 - 24) / 2 = 33 and return 37.
const RECT kBox{10, 20, 110, 70}; // 100 x 50

// "ab" is 20 wide: centred it starts at 10 + (100 - 20) / 2 = 50, right-aligned at 110 - 20 = 90.
// Line ends take no width, so "ab\ncd" on a single line is 40, and "\r\n" makes one break. Once a
// word break happens, bounds take the rectangle's full width, 110, even under a longer word; an
// unbroken text keeps its own. Trailing blanks count only without DT_WORDBREAK: "ab   " is 50
// wide, or 20 when trimmed.
INSTANTIATE_TEST_SUITE_P(
    Formats, LayoutTable,
    ::testing::Values(
        LayoutCase{"left_top", U"ab", DT_LEFT, kBox, "10,20,20", 12, {10, 20, 30, 32}},
        LayoutCase{"centre", U"ab", DT_CENTER, kBox, "50,20,20", 12, {10, 20, 30, 32}},
        LayoutCase{"right", U"ab", DT_RIGHT, kBox, "90,20,20", 12, {10, 20, 30, 32}},
        // The block's top moves; the result reaches from the rectangle's top to the text's bottom.
        LayoutCase{
            "vcentre", U"ab", DT_VCENTER | DT_SINGLELINE, kBox, "10,39,20", 31, {10, 20, 30, 32}},
        LayoutCase{
            "bottom", U"ab", DT_BOTTOM | DT_SINGLELINE, kBox, "10,58,20", 50, {10, 20, 30, 32}},
        LayoutCase{"vcentre_two_lines",
                   U"ab\ncd",
                   DT_VCENTER,
                   kBox,
                   "10,33,20;10,45,20",
                   37,
                   {10, 20, 30, 44}},
        LayoutCase{"line_feeds",
                   U"ab\ncde\r\nf",
                   DT_LEFT,
                   kBox,
                   "10,20,20;10,32,30;10,44,10",
                   36,
                   {10, 20, 40, 56}},
        LayoutCase{"single_line_ignores_line_feeds",
                   U"ab\ncd",
                   DT_SINGLELINE,
                   kBox,
                   "10,20,40",
                   12,
                   {10, 20, 50, 32}},
        // "aaa bbb " is 80 wide and fits; "ccc" would end at 110.
        LayoutCase{"word_break",
                   U"aaa bbb ccc",
                   DT_WORDBREAK,
                   kBox,
                   "10,20,70;10,32,30",
                   24,
                   {10, 20, 110, 44}},
        LayoutCase{"word_break_centred",
                   U"aaa bbb ccc",
                   DT_WORDBREAK | DT_CENTER,
                   kBox,
                   "25,20,70;45,32,30",
                   24,
                   {10, 20, 110, 44}},
        LayoutCase{"word_break_one_line_keeps_measure",
                   U"aaa bbb",
                   DT_WORDBREAK,
                   kBox,
                   "10,20,70",
                   12,
                   {10, 20, 80, 32}},
        LayoutCase{"long_word_overflows_alone",
                   U"aaaaaaaaaaaa b",
                   DT_WORDBREAK,
                   kBox,
                   "10,20,120;10,32,10",
                   24,
                   {10, 20, 110, 44}},
        LayoutCase{"no_word_break_overflows",
                   U"aaa bbb ccc",
                   DT_LEFT,
                   kBox,
                   "10,20,110",
                   12,
                   {10, 20, 120, 32}},
        LayoutCase{"word_break_trims_trailing_blanks",
                   U"ab   ",
                   DT_WORDBREAK | DT_RIGHT,
                   kBox,
                   "90,20,20",
                   12,
                   {10, 20, 30, 32}},
        LayoutCase{"blanks_kept_without_word_break",
                   U"ab   ",
                   DT_RIGHT,
                   kBox,
                   "60,20,50",
                   12,
                   {10, 20, 60, 32}},
        // The broken block is centred both ways as one (the interface's 0x15).
        LayoutCase{"word_break_block_centred_both_ways",
                   U"aaa bbb ccc",
                   DT_WORDBREAK | DT_VCENTER | DT_CENTER,
                   kBox,
                   "25,33,70;45,45,30",
                   37,
                   {10, 20, 110, 44}},
        // A measure from an empty rectangle with tabs expanded (0x440).
        LayoutCase{"measure_with_tabs_from_an_empty_rectangle",
                   U"a\tb",
                   DT_CALCRECT | DT_EXPANDTABS,
                   RECT{0, 0, 0, 0},
                   "0,0,90",
                   12,
                   {0, 0, 90, 12}},
        LayoutCase{"empty", U"", DT_CENTER | DT_VCENTER, kBox, "", 0, {10, 20, 10, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontLayout, TabsStopEveryTabWidthOnlyWhenExpanded) {
    const RECT box{0, 0, 200, 20};
    const TextLayout expanded = Lay(U"a\tb\tc", DT_EXPANDTABS, &box);
    ASSERT_EQ(expanded.lines.size(), 1u);
    // A tab keeps its own entry among the characters, so "b" is at index 2 and "c" at index 4.
    ASSERT_EQ(expanded.lines[0].chars.size(), 5u);
    // "a" ends at 10 and the tab carries the pen to 80; "b" ends at 90 and the next tab carries it
    // to 160.
    EXPECT_EQ(expanded.lines[0].chars[2].x, 80);
    EXPECT_EQ(expanded.lines[0].chars[4].x, 160);
    const TextLayout plain = Lay(U"a\tb", DT_LEFT, &box);
    // Without the flag the tab is an ordinary character of 10 pixels, so "b" follows at 20.
    EXPECT_EQ(plain.lines[0].chars[2].x, 20);
}

TEST(FontLayout, NullRectangleStartsAtTheOriginWithoutWidth) {
    const TextLayout left = Lay(U"ab", DT_LEFT, nullptr);
    EXPECT_EQ(Lines(left), "0,0,20");
    // A null rectangle has no width to centre in, so the line straddles the origin: (0 - 20) / 2 =
    // -10.
    const TextLayout centred = Lay(U"ab", DT_CENTER, nullptr);
    EXPECT_EQ(Lines(centred), "-10,0,20");
    // Word breaks with no width put every word on its own line.
    EXPECT_EQ(Lay(U"ab cd", DT_WORDBREAK, nullptr).lines.size(), 2u);
}

TEST(FontLayout, CharactersCarryTheirPenPositions) {
    // "abc" is 30 wide and ends at 110, so the pens stand at 80, 90 and 100. They are absolute
    // positions that already include the alignment, not offsets from the line's left.
    const TextLayout layout = Lay(U"abc", DT_RIGHT, &kBox);
    ASSERT_EQ(layout.lines[0].chars.size(), 3u);
    EXPECT_EQ(layout.lines[0].chars[0].x, 80);
    EXPECT_EQ(layout.lines[0].chars[2].x, 100);
    EXPECT_EQ(layout.lines[0].chars[2].ch, U'c');
}

TEST(FontText, Windows1251BytesBecomeCodePoints) {
    // "Жё" and a euro sign, then an embedded zero that a count keeps.
    EXPECT_EQ(WidenText("\xC6\xB8\x88", -1), U"\u0416\u0451\u20AC");
    // The expected string is built with a count too; from the literal alone it would end at the
    // zero.
    EXPECT_EQ(WidenText("a\0b", 3), std::u32string(U"a\0b", 3));
    // A count cuts the text short, -1 reads up to the terminating zero, and null gives an empty
    // string.
    EXPECT_EQ(WidenText("abc", 2), U"ab");
    EXPECT_EQ(WidenText(nullptr, -1), U"");
}

} // namespace
