// Glare and star definitions: the look of the bloom and of the star streaks the
// high-dynamic-range post-process adds around bright light. Two built-in
// tables (6 stars, 12 glares) are built when the library loads; SetGlareType of
// the post-process copies one glare out of them.
#pragma once

#include <cstdint>
#include <memory>

namespace Zelkor {

// One line of a star: its blur passes, tap spacing, decay and direction.
struct ZKStarLine {
    std::int32_t Passes = 0;
    float SampleLength = 0.0f;
    float Attenuation = 0.0f;
    float Inclination = 0.0f; // radians
};

class ZKStarDefinition {
public:
    static constexpr int NameCapacity = 256;
    static constexpr int MaxNameLength = 254;
    static constexpr int LibrarySize = 6;

    ZKStarDefinition();
    ~ZKStarDefinition() { Release(); }
    ZKStarDefinition(const ZKStarDefinition& other);
    ZKStarDefinition& operator=(const ZKStarDefinition& other);

    void Release();
    // Line i points at i * (360 / count) degrees; the angle is computed in
    // single precision from the constant the table was made with.
    int Initialize(const char* name, int lineCount, int passes, float sampleLength,
                   float attenuation, float inclination, bool starFlag);
    // Eight lines 45 degrees apart, the second attenuation on the even lines.
    int InitializeSunnyCross(const char* name, float sampleLength, float attenuation,
                             float secondAttenuation, float inclination);

    static void InitializeStaticLibrary();
    static void DeleteStaticLibrary();

    char Name[NameCapacity];
    std::int32_t LineCount = 0;
    std::unique_ptr<ZKStarLine[]> Lines;
    float Inclination = 0.0f; // radians
    std::uint8_t StarFlag = 0;

    // Tap colours of the chromatic star, (red, green, blue, alpha).
    static float ChromaticAberrationColors[8][4];
    static std::unique_ptr<ZKStarDefinition[]> StaticLibrary;
};

class ZKGlareDefinition {
public:
    static constexpr int LibrarySize = 12;

    ZKGlareDefinition();
    ~ZKGlareDefinition() { Release(); }
    ZKGlareDefinition(const ZKGlareDefinition& other);
    ZKGlareDefinition& operator=(const ZKGlareDefinition& other);

    void Release() { StarDef.Release(); }
    // Angles in radians; the star comes from the star library by type.
    int Initialize(const char* name, float glare, float bloom, float param3, float param4,
                   float starLuminance, int starType, float starInclination,
                   float chromaticAberration, float param8, float param9, float param10);

    static void InitializeStaticLibrary();
    static void DeleteStaticLibrary();
    static void FreeStaticLibraries();

    char Name[ZKStarDefinition::NameCapacity];
    float GlareLuminance = 0.0f;
    float BloomLuminance = 0.0f;
    float GlareParam3 = 0.0f;
    float GlareParam4 = 0.0f;
    float StarLuminance = 0.0f;
    float StarInclination = 0.0f; // radians
    float ChromaticAberration = 0.0f;
    float GlareParam8 = 0.0f;
    float GlareParam9 = 0.0f;
    float GlareParam10 = 0.0f;
    ZKStarDefinition StarDef;

    static std::unique_ptr<ZKGlareDefinition[]> StaticLibrary;
};

} // namespace Zelkor
