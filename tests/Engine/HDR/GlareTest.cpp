// The glare and star tables entry by entry (angles in single-precision
// radians), copying, self-assignment and name truncation.
#include <gtest/gtest.h>

#include <string>

#include "HDR/ZK_Glare.h"
#include "HDR/ZK_HDR.h"

namespace {

using namespace Zelkor;

// Compares the static star and glare libraries with literal tables, using the type number as the
// index into both. A glare entry holds its own star definition, so the glare test looks up the
// expected star in the star library. The remaining tests copy entries, assign them to themselves,
// initialise them with overlong names and select them through ZKHighDynamicRange::SetGlareType.
// Angles are written in degrees in the tables and converted to radians for the comparison.
float Rad(float degrees) {
    // The product is formed in double and rounded to float once. The exact comparison of
    // StarInclination depends on this rounding.
    return static_cast<float>(degrees * 0.017453292);
}

// One expected library entry. The inclination is in degrees and belongs to the whole star; the
// angles of the single lines are worked out in the test from the line count.
struct StarCase {
    const char* name;
    int lines, passes;
    float attenuation, inclination;
    int flag;
};

TEST(StarLibraryTest, EveryEntryHoldsItsLines) {
    const StarCase cases[] = {{"Disable", 0, 0, 0.0f, 0, 0},      {"Cross", 4, 3, 0.85f, 0, 1},
                              {"CrossFilter", 4, 3, 0.95f, 0, 1}, {"snowCross", 6, 3, 0.96f, 20, 1},
                              {"Vertical", 2, 3, 0.96f, 0, 0},    {"SunnyCross", 8, 3, 0.0f, 0, 0}};
    ASSERT_NE(ZKStarDefinition::StaticLibrary, nullptr);
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        const StarCase& c = cases[type];
        const ZKStarDefinition& star = ZKStarDefinition::StaticLibrary[type];
        EXPECT_STREQ(star.Name, c.name);
        // Fatal, because the loop below indexes Lines up to the expected count.
        ASSERT_EQ(star.LineCount, c.lines);
        EXPECT_FLOAT_EQ(star.Inclination, Rad(c.inclination));
        EXPECT_EQ(star.StarFlag, c.flag);
        // The angle between neighbouring lines. Six lines give 60 degrees, about 1.0472 radians.
        // The condition avoids a division by zero for "Disable", which has no lines.
        const float step = static_cast<float>(c.lines ? 360.0 / c.lines * 0.017453292 : 0);
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(star.Lines[i].Passes, c.passes);
            EXPECT_EQ(star.Lines[i].SampleLength, 1.0f);
            // Compared exactly, so the order of the arithmetic matters: the step is rounded to
            // float first and then multiplied by the line index.
            EXPECT_EQ(star.Lines[i].Inclination, static_cast<float>(i) * step);
            // Type 5 alternates by line, 0.95 for even and 0.88 for odd indices, so the
            // attenuation in its table row is not used. The other types share one value among
            // their lines.
            const float attenuation = type == 5 ? (i % 2 == 0 ? 0.95f : 0.88f) : c.attenuation;
            EXPECT_EQ(star.Lines[i].Attenuation, attenuation);
        }
    }
    EXPECT_FLOAT_EQ(ZKStarDefinition::ChromaticAberrationColors[3][2], 0.6f);
    EXPECT_FLOAT_EQ(ZKStarDefinition::ChromaticAberrationColors[7][1], 0.5f);
}

// One expected glare entry, with fields in the order of the table's columns. starType is an index
// into the star library and inclination is in degrees.
struct GlareCase {
    const char* name;
    float glare, bloom, p3, p4, star;
    int starType;
    float inclination, chromatic, p8, p9, p10;
};

TEST(GlareLibraryTest, EveryEntryHoldsItsValues) {
    const GlareCase cases[12] = {
        {"Disable", 0, 0, 0, 0.01f, 0, 0, 0, 0.5f, 0, 0, 0},
        {"Camera", 1.5f, 1.2f, 1.0f, 0, 1.0f, 1, 0, 0.5f, 0.25f, 0.9f, 1.0f},
        {"Natural Bloom", 1.5f, 1.2f, 0, 0, 0, 0, 0, 0, 0.4f, 0.85f, 0.5f},
        {"Cheap Lens Camera", 1.25f, 2.0f, 1.5f, 0.05f, 2.0f, 1, 0, 0.5f, 0.18f, 0.95f, 1.0f},
        {"Cross Screen Filter", 1.0f, 2.0f, 1.7f, 0, 1.5f, 2, 25, 0.5f, 0.2f, 0.93f, 1.0f},
        {"Spectral Cross Filter", 1.0f, 2.0f, 1.7f, 0, 1.8f, 2, 70, 1.5f, 0.2f, 0.93f, 1.0f},
        {"Snow Cross Filter", 1.0f, 2.0f, 1.7f, 0, 1.5f, 3, 10, 0.5f, 0.2f, 0.93f, 1.0f},
        {"Spectral Snow Cross", 1.0f, 2.0f, 1.7f, 0, 1.8f, 3, 40, 1.5f, 0.2f, 0.93f, 1.0f},
        {"Sunny Cross Filter", 1.0f, 2.0f, 1.7f, 0, 1.5f, 5, 0, 0.5f, 0.2f, 0.93f, 1.0f},
        {"Spectral Sunny Cross", 1.0f, 2.0f, 1.7f, 0, 1.8f, 5, 45, 1.5f, 0.2f, 0.93f, 1.0f},
        {"Cine Camera Vertical Slits", 1.0f, 2.0f, 1.5f, 0, 1.0f, 4, 90, 0.5f, 0.2f, 0.93f, 1.0f},
        {"Cine Camera Horizontal Slits", 1.0f, 2.0f, 1.5f, 0, 1.0f, 4, 0, 0.5f, 0.2f, 0.93f, 1.0f},
    };
    ASSERT_NE(ZKGlareDefinition::StaticLibrary, nullptr);
    for (int type = 0; type < 12; ++type) {
        SCOPED_TRACE(type);
        const GlareCase& c = cases[type];
        const ZKGlareDefinition& g = ZKGlareDefinition::StaticLibrary[type];
        EXPECT_STREQ(g.Name, c.name);
        EXPECT_EQ(g.GlareLuminance, c.glare);
        EXPECT_EQ(g.BloomLuminance, c.bloom);
        EXPECT_EQ(g.GlareParam3, c.p3);
        EXPECT_EQ(g.GlareParam4, c.p4);
        EXPECT_EQ(g.StarLuminance, c.star);
        EXPECT_EQ(g.StarInclination, Rad(c.inclination));
        EXPECT_EQ(g.ChromaticAberration, c.chromatic);
        EXPECT_EQ(g.GlareParam8, c.p8);
        EXPECT_EQ(g.GlareParam9, c.p9);
        EXPECT_EQ(g.GlareParam10, c.p10);
        // The embedded star must match the library entry that starType selects. "Cheap Lens
        // Camera" has 1, so its star is "Cross" with four lines.
        EXPECT_STREQ(g.StarDef.Name, ZKStarDefinition::StaticLibrary[c.starType].Name);
        EXPECT_EQ(g.StarDef.LineCount, ZKStarDefinition::StaticLibrary[c.starType].LineCount);
    }
}

TEST(GlareLibraryTest, SelfAssignmentKeepsTheLinesAndCopiesAreDeep) {
    // Entry 8 is "Sunny Cross Filter", whose star has eight lines, so there is an array to lose or
    // to share by mistake.
    ZKGlareDefinition glare = ZKGlareDefinition::StaticLibrary[8];
    const ZKStarLine* lines = glare.StarDef.Lines.get();
    // Assigns the object to itself. An assignment that freed the old lines before copying them
    // would read released memory, so both the pointer and the contents are checked afterwards.
    glare = *&glare;
    EXPECT_EQ(glare.StarDef.Lines.get(), lines);
    ASSERT_EQ(glare.StarDef.LineCount, 8);
    EXPECT_EQ(glare.StarDef.Lines[7].Attenuation, 0.88f);
    // The copy must own a separate array; a shared one would tie its lifetime to the library
    // entry.
    EXPECT_NE(lines, ZKGlareDefinition::StaticLibrary[8].StarDef.Lines.get());
    ZKStarDefinition star = glare.StarDef;
    // The same self-assignment on the star alone, which does not pass through the glare's
    // assignment.
    star = *&star;
    EXPECT_EQ(star.LineCount, 8);
}

TEST(GlareLibraryTest, LongNamesKeep254Characters) {
    const std::string longName(300, 'x');
    ZKStarDefinition star;
    star.Initialize(longName.c_str(), 2, 3, 1.0f, 0.9f, 0.0f, false);
    // Of 300 characters the first 254 remain, and the name still ends in a terminator, as building
    // the string from it requires.
    EXPECT_EQ(std::string(star.Name), longName.substr(0, 254));
    ZKGlareDefinition glare;
    glare.Initialize(longName.c_str(), 1, 1, 0, 0, 1, 1, 0, 0.5f, 0, 0, 0);
    EXPECT_EQ(std::string(glare.Name), longName.substr(0, 254));
    // Copies a name already at its full length, so the copy must not shorten it further.
    ZKGlareDefinition copy(glare);
    EXPECT_EQ(std::string(copy.Name), longName.substr(0, 254));
}

TEST(GlareLibraryTest, SetGlareTypeCopiesAnEntryAndIgnoresOthers) {
    ZKHighDynamicRange hdr;
    hdr.SetGlareType(ZK_GLARE_NATURAL);
    EXPECT_EQ(hdr.GlareType, 2);
    EXPECT_STREQ(hdr.GlareDef.Name, "Natural Bloom");
    // The natural glare uses star type 0, "Disable", so the copied star has no lines.
    EXPECT_EQ(hdr.GlareDef.StarDef.LineCount, 0);
    // 12 is one past the last of the twelve entries and -1 is just before the first. Both calls
    // must leave the type and the copied definition as they were.
    hdr.SetGlareType(static_cast<ZK_HDRGlareType>(12));
    hdr.SetGlareType(static_cast<ZK_HDRGlareType>(-1));
    EXPECT_EQ(hdr.GlareType, 2);
    EXPECT_STREQ(hdr.GlareDef.Name, "Natural Bloom");
}

} // namespace
