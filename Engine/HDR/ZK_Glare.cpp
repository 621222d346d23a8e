// The star and glare definitions and their two built-in tables, built when the
// library loads and freed when it unloads.
#include "HDR/ZK_Glare.h"

#include <algorithm>
#include <cstring>

namespace Zelkor {

namespace {

// The degree constant the tables were made with.
constexpr double kDegree = 0.017453292;

float Radians(float degrees) {
    return static_cast<float>(degrees * kDegree);
}

// Copies at most 254 characters and terminates.
void CopyName(char* destination, const char* source) {
    // A null source counts as length 0 and gives an empty name. The longest copy fills indexes 0
    // to 253 and puts the terminator at 254, inside the 256-byte buffers.
    const std::size_t length =
        source ? std::min<std::size_t>(std::strlen(source), ZKStarDefinition::MaxNameLength) : 0;
    if (length)
        std::memcpy(destination, source, length);
    destination[length] = 0;
}

// One row of the star table. The angle stays in degrees here and is converted when the library is
// built.
struct StarRecord {
    const char* Name;
    int Lines;
    int Passes;
    float SampleLength;
    float Attenuation;
    float Inclination; // degrees
    bool Flag;
};

// Row order is the star type that the glare table refers to. A sixth star, type 5, is not listed
// because its lines alternate between two attenuations, which one row cannot express. Adding a row
// also means changing the loop bound of 5, the slot of that extra star and LibrarySize.
constexpr StarRecord kStars[] = {
    {"Disable", 0, 0, 0.0f, 0.0f, 0.0f, false},     {"Cross", 4, 3, 1.0f, 0.85f, 0.0f, true},
    {"CrossFilter", 4, 3, 1.0f, 0.95f, 0.0f, true}, {"snowCross", 6, 3, 1.0f, 0.96f, 20.0f, true},
    {"Vertical", 2, 3, 1.0f, 0.96f, 0.0f, false},
};

// One row of the glare table. StarType is an index into the star library, and StarInclination is
// the glare's own angle, kept apart from the inclination of the star it selects.
struct GlareRecord {
    const char* Name;
    float Glare, Bloom, Param3, Param4, Star;
    int StarType;
    float StarInclination; // degrees
    float Chromatic, Param8, Param9, Param10;
};

// A row's position is the glare type that SetGlareType accepts, so reordering rows changes what
// each type selects. The array size is fixed: an extra row does not compile, but a missing one
// would silently leave a zeroed entry with an empty name.
constexpr GlareRecord kGlares[ZKGlareDefinition::LibrarySize] = {
    {"Disable", 0.0f, 0.0f, 0.0f, 0.01f, 0.0f, 0, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f},
    {"Camera", 1.5f, 1.2f, 1.0f, 0.0f, 1.0f, 1, 0.0f, 0.5f, 0.25f, 0.9f, 1.0f},
    {"Natural Bloom", 1.5f, 1.2f, 0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f, 0.4f, 0.85f, 0.5f},
    {"Cheap Lens Camera", 1.25f, 2.0f, 1.5f, 0.05f, 2.0f, 1, 0.0f, 0.5f, 0.18f, 0.95f, 1.0f},
    {"Cross Screen Filter", 1.0f, 2.0f, 1.7f, 0.0f, 1.5f, 2, 25.0f, 0.5f, 0.2f, 0.93f, 1.0f},
    {"Spectral Cross Filter", 1.0f, 2.0f, 1.7f, 0.0f, 1.8f, 2, 70.0f, 1.5f, 0.2f, 0.93f, 1.0f},
    {"Snow Cross Filter", 1.0f, 2.0f, 1.7f, 0.0f, 1.5f, 3, 10.0f, 0.5f, 0.2f, 0.93f, 1.0f},
    {"Spectral Snow Cross", 1.0f, 2.0f, 1.7f, 0.0f, 1.8f, 3, 40.0f, 1.5f, 0.2f, 0.93f, 1.0f},
    {"Sunny Cross Filter", 1.0f, 2.0f, 1.7f, 0.0f, 1.5f, 5, 0.0f, 0.5f, 0.2f, 0.93f, 1.0f},
    {"Spectral Sunny Cross", 1.0f, 2.0f, 1.7f, 0.0f, 1.8f, 5, 45.0f, 1.5f, 0.2f, 0.93f, 1.0f},
    {"Cine Camera Vertical Slits", 1.0f, 2.0f, 1.5f, 0.0f, 1.0f, 4, 90.0f, 0.5f, 0.2f, 0.93f, 1.0f},
    {"Cine Camera Horizontal Slits", 1.0f, 2.0f, 1.5f, 0.0f, 1.0f, 4, 0.0f, 0.5f, 0.2f, 0.93f,
     1.0f},
};

} // namespace

float ZKStarDefinition::ChromaticAberrationColors[8][4] = {};
std::unique_ptr<ZKStarDefinition[]> ZKStarDefinition::StaticLibrary;
std::unique_ptr<ZKGlareDefinition[]> ZKGlareDefinition::StaticLibrary;

// ---- ZKStarDefinition ------------------------------------------------------------------

ZKStarDefinition::ZKStarDefinition() {
    Name[0] = 0;
}

// The default constructor runs first so that the assignment's Release works on initialised
// members.
ZKStarDefinition::ZKStarDefinition(const ZKStarDefinition& other) : ZKStarDefinition() {
    *this = other;
}

ZKStarDefinition& ZKStarDefinition::operator=(const ZKStarDefinition& other) {
    // Without this test, self-assignment would free the lines in Release before they could be
    // copied.
    if (this == &other)
        return *this;
    Release();
    CopyName(Name, other.Name);
    LineCount = other.LineCount;
    Inclination = other.Inclination;
    StarFlag = other.StarFlag;
    // The lines are copied into an array of this object's own, so the copy stays valid after the
    // source is released. A released source has a count of 0, and its null Lines pointer is then
    // never read.
    Lines = std::make_unique<ZKStarLine[]>(static_cast<std::size_t>(std::max(LineCount, 0)));
    for (int i = 0; i < LineCount; ++i)
        Lines[i] = other.Lines[i];
    return *this;
}

// The count goes to 0 together with the array, so loops bounded by LineCount never index a null
// pointer. The name, inclination and flag keep their values.
void ZKStarDefinition::Release() {
    Lines.reset();
    LineCount = 0;
}

// Can be called again on a used definition, since the old lines are released first. A negative
// line count is treated as 0, and the return value is always 0.
int ZKStarDefinition::Initialize(const char* name, int lineCount, int passes, float sampleLength,
                                 float attenuation, float inclination, bool starFlag) {
    Release();
    CopyName(Name, name);
    Inclination = inclination;
    StarFlag = starFlag ? 1 : 0;
    LineCount = std::max(lineCount, 0);
    Lines = std::make_unique<ZKStarLine[]>(static_cast<std::size_t>(LineCount));
    if (LineCount == 0)
        return 0;
    // Spreads the lines evenly over a full turn: 4 lines give a step of 90 degrees (about 1.571
    // radians), 6 lines give 60. The return above keeps a count of 0 out of this division.
    const float step = static_cast<float>(360.0 / LineCount * kDegree);
    for (int i = 0; i < LineCount; ++i) {
        Lines[i].Passes = passes;
        Lines[i].SampleLength = sampleLength;
        Lines[i].Attenuation = attenuation;
        // The definition's Inclination is not added to the line angles. The snowCross star has
        // lines at 0, 60, 120 and so on up to 300 degrees, while its 20 degrees stay in the
        // separate field.
        Lines[i].Inclination = static_cast<float>(i) * step;
    }
    return 0;
}

int ZKStarDefinition::InitializeSunnyCross(const char* name, float sampleLength, float attenuation,
                                           float secondAttenuation, float inclination) {
    Initialize(name, 8, 3, sampleLength, attenuation, inclination, false);
    for (int i = 0; i < LineCount; ++i)
        Lines[i].Attenuation = i % 2 == 0 ? secondAttenuation : attenuation;
    return 0;
}

void ZKStarDefinition::InitializeStaticLibrary() {
    // Makes repeated calls harmless: the glare code calls this again for every glare it
    // initialises.
    if (StaticLibrary)
        return;
    StaticLibrary = std::make_unique<ZKStarDefinition[]>(LibrarySize);
    for (int i = 0; i < 5; ++i) {
        const StarRecord& r = kStars[i];
        StaticLibrary[i].Initialize(r.Name, r.Lines, r.Passes, r.SampleLength, r.Attenuation,
                                    Radians(r.Inclination), r.Flag);
    }
    // Fills the last slot, index 5, which the loop over the table leaves empty.
    StaticLibrary[5].InitializeSunnyCross("SunnyCross", 1.0f, 0.88f, 0.95f, 0.0f);
    static constexpr float kColors[8][4] = {{0.5f, 0.5f, 0.5f, 0.0f}, {0.8f, 0.3f, 0.3f, 0.0f},
                                            {1.0f, 0.2f, 0.2f, 0.0f}, {0.5f, 0.2f, 0.6f, 0.0f},
                                            {0.2f, 0.2f, 1.0f, 0.0f}, {0.2f, 0.3f, 0.7f, 0.0f},
                                            {0.2f, 0.6f, 0.2f, 0.0f}, {0.3f, 0.5f, 0.3f, 0.0f}};
    std::memcpy(ChromaticAberrationColors, kColors, sizeof kColors);
}

void ZKStarDefinition::DeleteStaticLibrary() {
    StaticLibrary.reset();
}

// ---- ZKGlareDefinition -----------------------------------------------------------------

ZKGlareDefinition::ZKGlareDefinition() {
    Name[0] = 0;
}

ZKGlareDefinition::ZKGlareDefinition(const ZKGlareDefinition& other) : ZKGlareDefinition() {
    *this = other;
}

ZKGlareDefinition& ZKGlareDefinition::operator=(const ZKGlareDefinition& other) {
    if (this == &other)
        return *this;
    CopyName(Name, other.Name);
    GlareLuminance = other.GlareLuminance;
    BloomLuminance = other.BloomLuminance;
    GlareParam3 = other.GlareParam3;
    GlareParam4 = other.GlareParam4;
    StarLuminance = other.StarLuminance;
    StarInclination = other.StarInclination;
    ChromaticAberration = other.ChromaticAberration;
    GlareParam8 = other.GlareParam8;
    GlareParam9 = other.GlareParam9;
    GlareParam10 = other.GlareParam10;
    // A deep copy through the star's own assignment, so the two glares never share a line array.
    StarDef = other.StarDef;
    return *this;
}

int ZKGlareDefinition::Initialize(const char* name, float glare, float bloom, float param3,
                                  float param4, float starLuminance, int starType,
                                  float starInclination, float chromaticAberration, float param8,
                                  float param9, float param10) {
    CopyName(Name, name);
    GlareLuminance = glare;
    BloomLuminance = bloom;
    GlareParam3 = param3;
    GlareParam4 = param4;
    StarLuminance = starLuminance;
    StarInclination = starInclination;
    ChromaticAberration = chromaticAberration;
    GlareParam8 = param8;
    GlareParam9 = param9;
    GlareParam10 = param10;
    // The star table must exist before it is indexed below; once it is built, this call does
    // nothing.
    ZKStarDefinition::InitializeStaticLibrary();
    // The chosen star is copied, so a glare does not depend on the star library staying alive. A
    // type outside 0 to 5 leaves the glare with a star of no lines instead of reading past the
    // table.
    if (starType >= 0 && starType < ZKStarDefinition::LibrarySize)
        StarDef = ZKStarDefinition::StaticLibrary[starType];
    else
        StarDef.Release();
    return 0;
}

void ZKGlareDefinition::InitializeStaticLibrary() {
    if (StaticLibrary)
        return;
    ZKStarDefinition::InitializeStaticLibrary();
    StaticLibrary = std::make_unique<ZKGlareDefinition[]>(LibrarySize);
    for (int i = 0; i < LibrarySize; ++i) {
        const GlareRecord& r = kGlares[i];
        StaticLibrary[i].Initialize(r.Name, r.Glare, r.Bloom, r.Param3, r.Param4, r.Star,
                                    r.StarType, Radians(r.StarInclination), r.Chromatic, r.Param8,
                                    r.Param9, r.Param10);
    }
}

void ZKGlareDefinition::DeleteStaticLibrary() {
    StaticLibrary.reset();
}

// Resets both pointers to null, so a later InitializeStaticLibrary call builds the tables again.
void ZKGlareDefinition::FreeStaticLibraries() {
    DeleteStaticLibrary();
    ZKStarDefinition::DeleteStaticLibrary();
}

namespace {

// Builds both tables when the library loads and frees them when it unloads.
struct LibraryTables {
    LibraryTables() {
        ZKStarDefinition::InitializeStaticLibrary();
        ZKGlareDefinition::InitializeStaticLibrary();
    }
    // The object is defined after the two library pointers in the same source file, so this runs
    // while they still exist.
    ~LibraryTables() { ZKGlareDefinition::FreeStaticLibraries(); }
} g_LibraryTables;

} // namespace

} // namespace Zelkor
