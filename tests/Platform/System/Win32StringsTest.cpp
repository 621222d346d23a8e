// The bounded string functions: results and error codes, and guard bytes past
// a too-small destination that must never be written; _splitpath_s cases;
// ASCII-only case conversion and case-blind compares.
#include "System/Win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The value is not zero, so a terminator written too far shows up as damage, and it occurs in none
// of the test strings.
constexpr char kGuard = '#';

// A 32-byte buffer of guard bytes of which the function under test is told
// only `size`; everything past it must stay untouched.
struct Guarded {
    char bytes[32];
    // Without an initial text the 32 bytes hold no terminator at all, which the unterminated cases
    // rely on. An initial text is copied with its terminator, so it may have at most 31
    // characters.
    explicit Guarded(const char* initial = nullptr) {
        std::memset(bytes, kGuard, sizeof bytes);
        if (initial)
            std::memcpy(bytes, initial, std::strlen(initial) + 1);
    }
    // Looks only at the bytes from `size` on, so a terminator at index size - 1 is still allowed.
    // A size of 32 or more leaves nothing to check and gives true.
    bool IntactFrom(std::size_t size) const {
        for (std::size_t i = size; i < sizeof bytes; ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

// One source string is run through both copy functions. `expected` is what strncpy_s must leave;
// strcpy_s is held to it only where `count` does not shorten the text.
struct CopyCase {
    const char* name;
    std::size_t size;
    const char* source;
    std::size_t count; // strncpy_s only
    errno_t copyResult;
    errno_t ncopyResult;
    const char* expected;
};

class BoundedCopy : public testing::TestWithParam<CopyCase> {};

TEST_P(BoundedCopy, CutsAndNeverOverruns) {
    const CopyCase& c = GetParam();
    Guarded a;
    EXPECT_EQ(strcpy_s(a.bytes, c.size, c.source), c.copyResult);
    EXPECT_TRUE(a.IntactFrom(c.size));
    // strcpy_s knows no count. In CountLimits it copies all of "abcdef" while `expected` is "ab",
    // so the text is compared only when the count covers the whole source.
    if (c.count == _TRUNCATE || c.count >= std::strlen(c.source)) {
        EXPECT_STREQ(a.bytes, c.expected);
    }

    // A second buffer, so that text left by strcpy_s cannot pass for the result of strncpy_s.
    Guarded b;
    EXPECT_EQ(strncpy_s(b.bytes, c.size, c.source, c.count), c.ncopyResult);
    EXPECT_STREQ(b.bytes, c.expected);
    EXPECT_TRUE(b.IntactFrom(c.size));
}

// The size includes the terminator: "abc" fits in 4 bytes, is cut to "ab" in 3, and leaves an
// empty string in 1. Where _TRUNCATE asks for a cut, the same shortened text is reported as
// STRUNCATE by strncpy_s but as ERANGE by strcpy_s.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedCopy,
    testing::Values(CopyCase{"Fits", 8, "abc", 10, 0, 0, "abc"},
                    CopyCase{"ExactFit", 4, "abc", 3, 0, 0, "abc"},
                    CopyCase{"OneShort", 3, "abc", 3, ERANGE, ERANGE, "ab"},
                    CopyCase{"SizeOne", 1, "abc", 3, ERANGE, ERANGE, ""},
                    CopyCase{"CountLimits", 8, "abcdef", 2, 0, 0, "ab"},
                    CopyCase{"TruncateCuts", 4, "abcdef", _TRUNCATE, ERANGE, STRUNCATE, "abc"},
                    CopyCase{"TruncateFits", 8, "abc", _TRUNCATE, 0, 0, "abc"}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST(BoundedCopy, InvalidArguments) {
    Guarded g("xyz");
    EXPECT_EQ(strcpy_s(nullptr, 8, "a"), EINVAL);
    // With size 0 there is no room even for a terminator, so the old text must survive. A null
    // source with a real size empties the buffer instead.
    EXPECT_EQ(strcpy_s(g.bytes, 0, "a"), EINVAL);
    EXPECT_STREQ(g.bytes, "xyz");
    EXPECT_EQ(strcpy_s(g.bytes, 8, nullptr), EINVAL);
    EXPECT_STREQ(g.bytes, "");
    // A count of 0 needs nothing from the source, so null is accepted; a count of 3 would have to
    // read it.
    EXPECT_EQ(strncpy_s(g.bytes, 8, nullptr, 0), 0);
    EXPECT_EQ(strncpy_s(g.bytes, 8, nullptr, 3), EINVAL);
}

TEST(BoundedCat, AppendsCutsAndRejectsUnterminated) {
    Guarded g("abc");
    EXPECT_EQ(strcat_s(g.bytes, 8, "de"), 0);
    EXPECT_STREQ(g.bytes, "abcde");
    // Five characters are in place and 8 bytes hold seven plus the terminator, so only "fg" of the
    // five new ones fits.
    EXPECT_EQ(strcat_s(g.bytes, 8, "fghij"), ERANGE);
    EXPECT_STREQ(g.bytes, "abcdefg");
    EXPECT_TRUE(g.IntactFrom(8));

    Guarded unterminated; // no terminator within the size
    EXPECT_EQ(strcat_s(unterminated.bytes, 8, "x"), EINVAL);
    EXPECT_EQ(unterminated.bytes[0], '\0');
    EXPECT_TRUE(unterminated.IntactFrom(8));
    EXPECT_EQ(strcat_s(nullptr, 8, "x"), EINVAL);
}

TEST(BoundedFormat, ReturnsLengthOrCutsWithMinusOne) {
    Guarded g;
    EXPECT_EQ(sprintf_s(g.bytes, 16, "%i suitable", 2), 10);
    EXPECT_STREQ(g.bytes, "2 suitable");
    // The earlier result ran past byte 6, so the guard bytes are laid again before IntactFrom(6)
    // can mean anything.
    g = Guarded();
    // The full text "abcdef-12345" has 12 characters; six bytes keep the first five and a
    // terminator.
    EXPECT_EQ(sprintf_s(g.bytes, 6, "%s-%d", "abcdef", 12345), -1);
    EXPECT_STREQ(g.bytes, "abcde");
    EXPECT_TRUE(g.IntactFrom(6));
    EXPECT_EQ(sprintf_s(g.bytes, 6, "%s", "abcde"), 5); // exactly fits
    EXPECT_EQ(sprintf_s(nullptr, 6, "x"), -1);
}

// The drive keeps its colon, the folder its last separator and the extension its dot, so the four
// parts joined give the path back.
struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
};

class SplitPath : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPath, MatchesWindows) {
    const SplitCase& c = GetParam();
    char drive[8], dir[64], name[64], ext[16];
    // The buffers start uninitialised, so the compares below also prove that an absent part is
    // written as an empty string.
    ASSERT_EQ(_splitpath_s(c.path, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext,
                           sizeof ext),
              0);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
}

// The extension starts at the last dot after the last separator: "file.tar.gz" gives ".gz", while
// the dot in "a.b\c" belongs to the folder. A name that is only a dot and letters, such as
// ".hidden", counts wholly as extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitPath,
    testing::Values(SplitCase{"C:\\dir\\name.ext", "C:", "\\dir\\", "name", ".ext"},
                    SplitCase{"name", "", "", "name", ""},
                    SplitCase{"dir/sub/", "", "dir/sub/", "", ""},
                    SplitCase{".hidden", "", "", "", ".hidden"},
                    SplitCase{"a.b\\c", "", "a.b\\", "c", ""},
                    SplitCase{"D:file.tar.gz", "D:", "", "file.tar", ".gz"},
                    SplitCase{"Data\\Maps/One.map", "", "Data\\Maps/", "One", ".map"},
                    SplitCase{"", "", "", "", ""}));

TEST(SplitPath, SkipsUnwantedPartsAndCutsSmallOnes) {
    char name[32];
    EXPECT_EQ(
        _splitpath_s("C:\\a\\file.txt", nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0), 0);
    EXPECT_STREQ(name, "file");

    Guarded small;
    char ext[8];
    // Five bytes cut "longname" to "long". The error is reported, yet the extension that follows
    // the name is still filled in.
    EXPECT_EQ(_splitpath_s("C:\\a\\longname.txt", nullptr, 0, nullptr, 0, small.bytes, 5, ext,
                           sizeof ext),
              ERANGE);
    EXPECT_STREQ(small.bytes, "long");
    EXPECT_TRUE(small.IntactFrom(5));
    EXPECT_STREQ(ext, ".txt");

    EXPECT_EQ(_splitpath_s(nullptr, nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0), EINVAL);
    // A null buffer means an unwanted part only together with size 0; null with size 4 is
    // rejected.
    EXPECT_EQ(_splitpath_s("x", nullptr, 4, nullptr, 0, name, sizeof name, nullptr, 0), EINVAL);
}

TEST(CaseConversion, AsciiOnlyAndBounded) {
    // The z ends the escape \xE0 because it is no hex digit; a letter from a to f there would be
    // read as part of the number.
    char text[16] = "AbC-\xC0\xE0z";
    EXPECT_EQ(_strlwr_s(text, sizeof text), 0);
    EXPECT_STREQ(text, "abc-\xC0\xE0z"); // 1251 letters are left alone
    EXPECT_EQ(_strupr_s(text, sizeof text), 0);
    EXPECT_STREQ(text, "ABC-\xC0\xE0Z");

    Guarded unterminated;
    EXPECT_EQ(_strupr_s(unterminated.bytes, 4), EINVAL);
    EXPECT_TRUE(unterminated.IntactFrom(4));
    EXPECT_EQ(_strlwr_s(nullptr, 4), EINVAL);
}

struct CompareCase {
    const char* a;
    const char* b;
    std::size_t count;
    int sign; // of _strnicmp(a, b, count)
};

class CaseBlindCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(CaseBlindCompare, GivesTheSign) {
    const CompareCase& c = GetParam();
    // Only the sign is checked, since the size of a non-zero compare result carries no meaning.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(_strnicmp(c.a, c.b, c.count)), c.sign);
    // _stricmp has no count, so it must agree only when the count reaches past the end of one
    // string. "abX" and "ABy" are equal over 2 characters but differ as whole strings.
    if (c.count > std::strlen(c.a) || c.count > std::strlen(c.b)) {
        EXPECT_EQ(sign(_stricmp(c.a, c.b)), c.sign);
    }
}

// '_' (0x5F) lies between 'A' (0x41) and 'a' (0x61), so folding to upper case would turn that sign
// round. The last case needs bytes compared as unsigned: 0xE0 is 224, above 97 for 'a', but would
// be negative as a signed char.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseBlindCompare,
    testing::Values(CompareCase{"D3D9.DLL", "d3d9.dll", 99, 0}, CompareCase{"abc", "ABD", 99, -1},
                    CompareCase{"abd", "ABC", 99, 1}, CompareCase{"ab", "ABC", 99, -1},
                    CompareCase{"abX", "ABy", 2, 0},
                    CompareCase{"_", "A", 99, -1}, // folded to lower case, as Windows does
                    CompareCase{"\xE0", "a", 99, 1}));

} // namespace
