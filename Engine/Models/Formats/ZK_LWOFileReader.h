// The LightWave object importer (ZKEngine::LoadLWO): a reader that lives for
// one call and turns an LWO2 file (big-endian IFF) into an object of one
// segment, its tags and surfaces into engine materials, its clips and blocks
// into textures with generated or mapped texture coordinates. Every read stays
// inside its chunk and every index is checked; a bad file is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Core/Files/ZK_File.h"

namespace Zelkor {

class ZKEngineResource;
class ZKMaterial;
class ZKObject;
class ZKSegment;
class ZKTexture;

class ZKLWOFileReader {
public:
    static constexpr int MaxTags = 256;
    static constexpr int MaxClips = 256;
    static constexpr int MaxNameLength = 18; // engine material names
    // Load flag: a TIMG sub-chunk would clear the texture (TIMG is not read).
    static constexpr int NoImages = 4;

    ZKObject* Load(const char* name, float scale, int flags);

    // Leading blanks and quotes and trailing blanks, quotes and unprintables
    // dropped; "N" before a leading digit; other non-alphanumerics become "_".
    static std::string CleanupName(const char* name);
    // Heading, and heading and pitch, of a direction (the quarter turn is 1.57075).
    static float xyztoh(float x, float y, float z);
    static void xyztohp(float x, float y, float z, float* h, float* p);
    // x minus its nearest integer, moved into [0, 1).
    static float fract(float x);

    // The surface's projection state, public for GenerateUV's tests.
    struct Projection {
        bool Luminous = false;
        float CenterX = 0, CenterY = 0, CenterZ = 0;
        float SizeX = 0, SizeY = 0, SizeZ = 0;
        float WidthWrap = 1, HeightWrap = 1;
        int Mode = 0;
        int Axis = 0;
    };
    // Texture coordinates of the point (x, y, z) under the projection; false
    // for a mode that generates none.
    static bool GenerateUV(const Projection& projection, float x, float y, float z, float* u,
                           float* v);

private:
    struct Clip {
        std::string Name;
        std::uint32_t Index;
    };

    void Parse();
    void ParseVertices(int end);
    void ParseMaterialnames(int end);
    void ParseFaces(int end);
    void ParsePtags(int end);
    void ParseVmap(int end);
    void ParseClips(int end);
    void ParseMaterial(int end);
    void ParseBlok(ZKMaterial* material, int end);
    void ParseBlokAttributes(ZKMaterial* material, int end);
    void ApplyImage(ZKMaterial* material, std::uint32_t clipIndex);
    int FindClip(std::uint32_t index) const;
    void SetTexture(ZKTexture* texture, ZKMaterial* material);
    void FixTextureScaleHardware(ZKSegment* segment, ZKTexture* texture, ZKMaterial* material);

    // Bounded big-endian readers: a read past `end` refuses the file.
    std::uint16_t ReadWord(int end);
    std::uint32_t ReadDword(int end);
    float ReadFloat(int end);
    // A zero-ended, even-padded string of at most 80 bytes.
    bool ReadString(int end, std::string& out);
    std::uint32_t GetVX(int end);
    bool ReadId(int end, char id[5]);
    void FreeFaces();
    void FreeVertices();

    void Refuse(const char* reason);
    void Discard();

    ZKObject* Object = nullptr;
    std::string FileName;
    int VXSize = 0;
    float Scale = 1;
    int Flags = 0;
    ZKFile File;
    ZKSegment* Segment = nullptr;
    std::vector<ZKMaterial*> Tags;
    std::vector<Clip> Clips;
    Projection Surface;

    const std::uint8_t* Data = nullptr;
    int Size = 0;
    int Position = 0;
    bool Refused = false;
    std::vector<ZKEngineResource*> Created;
    std::vector<ZKEngineResource*> Referenced;
};

} // namespace Zelkor
