// Windows-1251 / UTF-8 / wide conversions: the code-page table, Cyrillic round
// trips, unmappable characters and the Windows counting rules of
// MultiByteToWideChar and WideCharToMultiByte.
#include "System/Win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Feeds single bytes, short strings and malformed input to the two Platform helpers and the two
// Win32-style calls, then compares text and returned counts with pinned values. The parameterised
// cases pair one byte with its UTF-8 text; the later tests move on to whole strings, counts,
// failures and buffer limits. The tests share no state, so their order does not matter.
struct CodePageCase {
    unsigned char byte;
    const char* utf8;
};

class Cp1251Table : public testing::TestWithParam<CodePageCase> {};

TEST_P(Cp1251Table, ConvertsBothWays) {
    const CodePageCase& c = GetParam();
    const std::string narrow(1, static_cast<char>(c.byte));
    EXPECT_EQ(Platform::Cp1251ToUtf8(narrow), c.utf8);
    EXPECT_EQ(Platform::Utf8ToCp1251(c.utf8), narrow);
}

INSTANTIATE_TEST_SUITE_P(
    Chart, Cp1251Table,
    testing::Values(CodePageCase{0x41, "A"}, CodePageCase{0x7F, "\x7F"}, CodePageCase{0x80, "Ђ"},
                    CodePageCase{0x82, "‚"}, CodePageCase{0x88, "€"}, CodePageCase{0x96, "–"},
                    CodePageCase{0x97, "—"}, CodePageCase{0x99, "™"}, CodePageCase{0xA0, "\u00A0"},
                    CodePageCase{0xA5, "Ґ"}, CodePageCase{0xA8, "Ё"}, CodePageCase{0xAB, "«"},
                    CodePageCase{0xB2, "І"}, CodePageCase{0xB8, "ё"}, CodePageCase{0xB9, "№"},
                    CodePageCase{0xBF, "ї"}, CodePageCase{0xC0, "А"}, CodePageCase{0xC8, "И"},
                    CodePageCase{0xDF, "Я"}, CodePageCase{0xE0, "а"}, CodePageCase{0xFF, "я"}),
    [](const testing::TestParamInfo<CodePageCase>& info) {
        // Byte 0xC0 gives "ByteC0": six characters and a terminator, which fit in eight. Test
        // names must be unique within a suite, so a byte may stand in the chart only once.
        char name[8];
        std::snprintf(name, sizeof name, "Byte%02X", info.param.byte);
        return std::string(name);
    });

TEST(Cp1251, EveryByteRoundTrips) {
    std::string all;
    // Leaves NUL out and counts with an int, since an unsigned char would wrap before reaching
    // 256. The range includes 0x98, which Windows-1251 leaves unassigned, so that byte has to
    // survive the trip too.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Platform::Cp1251ToUtf8(all);
    EXPECT_EQ(Platform::Utf8ToCp1251(utf8), all);
}

TEST(Cp1251, CyrillicRoundTrip) {
    const std::string utf8 = "Игра уже запущена";
    const std::string narrow = Platform::Utf8ToCp1251(utf8);
    ASSERT_EQ(narrow.size(), 17u);                          // one byte per letter
    EXPECT_EQ(static_cast<unsigned char>(narrow[0]), 0xC8); // И
    EXPECT_EQ(static_cast<unsigned char>(narrow[1]), 0xE3); // г
    EXPECT_EQ(narrow[4], ' ');
    EXPECT_EQ(Platform::Cp1251ToUtf8(narrow), utf8);

    // Through the wide form and back with the ANSI code page.
    wchar_t wide[32];
    // The -1 makes the terminator part of the count: 17 characters plus one is 18. The assertion
    // ends the test before an unfilled buffer is read as a string.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide, 32), 18);
    EXPECT_EQ(std::wstring(wide), L"Игра уже запущена");
    char back[32];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, -1, back, 32, nullptr, nullptr), 18);
    EXPECT_EQ(std::string(back), narrow);
}

TEST(Cp1251, UnmappableCharactersBecomeTheDefault) {
    // One question mark per character, not per UTF-8 byte: the two ideographs take six bytes but
    // give two marks.
    EXPECT_EQ(Platform::Utf8ToCp1251("a日本b"), "a??b");
    EXPECT_EQ(Platform::Utf8ToCp1251("ΩЖ"), "?\xC6");

    BOOL usedDefault = FALSE;
    char out[8];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"x\u4E00", -1, out, 8, "#", &usedDefault), 3);
    EXPECT_STREQ(out, "x#");
    EXPECT_EQ(usedDefault, TRUE);
    // The flag is still TRUE from the call above, so FALSE here shows that the call writes it even
    // when nothing was replaced.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"xy", -1, out, 8, "#", &usedDefault), 3);
    EXPECT_EQ(usedDefault, FALSE);
}

TEST(Cp1251, MalformedUtf8BecomesReplacement) {
    wchar_t wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF\xC3", 3, wide, 8), 3);
    EXPECT_EQ(wide[0], L'a');
    EXPECT_EQ(wide[1], 0xFFFD);
    EXPECT_EQ(wide[2], 0xFFFD); // a sequence cut at the end of the text
    // An overlong encoding of '/' is not accepted as '/'.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC0\xAF", 2, wide, 8), 2);
    EXPECT_EQ(wide[0], 0xFFFD);
    // Two bytes of a three-byte sequence give two marks, one for each byte.
    EXPECT_EQ(Platform::Utf8ToCp1251("\xE2\x82"), "??");
}

TEST(CodePageCounts, FollowWindowsRules) {
    // Size 0 asks the size; -1 counts the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "Жж", -1, nullptr, 0), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"Жж", -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"Жж", -1, nullptr, 0, nullptr, nullptr), 3);

    // An explicit count writes no terminator.
    wchar_t wide[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", 2, wide, 4), 2);
    EXPECT_EQ(wide[2], L'#');

    // Invalid arguments and unknown code pages fail.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, -1, wide, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, -1), 0);
    // "abc" and its terminator fill the four elements exactly, so only the code page can cause the
    // failure.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 4), 0);
}

TEST(CodePageCounts, TooSmallDestinationFailsWithoutOverrun) {
    wchar_t wide[6];
    std::fill(std::begin(wide), std::end(wide), L'#');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcd", -1, wide, 3), 0);
    EXPECT_EQ(wide[3], L'#');
    char narrow[6];
    std::memset(narrow, '#', sizeof narrow);
    // Two letters of two bytes each and a terminator need 5. A size of 4 would hold the letters
    // but still fails.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ЖЖ", -1, narrow, 4, nullptr, nullptr), 0);
    EXPECT_EQ(narrow[4], '#');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ЖЖ", -1, narrow, 5, nullptr, nullptr), 5);
    EXPECT_STREQ(narrow, "ЖЖ");
    EXPECT_EQ(narrow[5], '#');
}

} // namespace
