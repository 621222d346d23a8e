// ZKZKOFileReader: the one-call reader behind ZKEngine::LoadZKO. It walks the
// chunk tree of a ZKO file (ZK_ZKOFormat.h) held in memory by ZKFile, creating
// the object, its segments and buffers, and the textures, materials and
// shaders the file names in the engine's lists. Every count, index and length
// is checked against its table, the segment and the chunk; a file that breaks
// one is refused and whatever this load created is taken out again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Files/ZK_File.h"
#include "Models/Formats/ZK_ZKOFormat.h"

namespace Zelkor {

class ZKEngineResource;
class ZKMaterial;
class ZKObject;
class ZKSegment;
class ZKTexture;

class ZKZKOFileReader {
public:
    static constexpr int MaxTextures = 256;
    static constexpr int MaxMaterials = 512;
    // Load flags.
    static constexpr int SkipMaterials = 1;
    static constexpr int SkipTextures = 4;
    static constexpr int CornerOrder2 = 32;

    ZKZKOFileReader();
    ~ZKZKOFileReader();
    ZKZKOFileReader(const ZKZKOFileReader&) = delete;
    ZKZKOFileReader& operator=(const ZKZKOFileReader&) = delete;

    ZKObject* Load(const char* name, int flags);

    // The chunk walk and one parser per chunk; each reads the payload of the
    // chunk it is given.
    void LZKO_BeginChunk(ZK_CHUNKHEADER& chunk);
    void LZKO_EndChunk(const ZK_CHUNKHEADER& chunk);
    void LZKO_Parse(const ZK_CHUNKHEADER& outer);
    void LZKO_Parse_Version(ZKO::ByteReader& in);
    void LZKO_Parse_ObjectName(ZKO::ByteReader& in);
    void LZKO_Parse_Segments(const ZK_CHUNKHEADER& chunk);
    void LZKO_Parse_SegmentName(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentFlags(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentBBox(ZKO::ByteReader& in);
    void LZKO_Parse_Vertices(ZKO::ByteReader& in);
    void LZKO_Parse_Faces(ZKO::ByteReader& in);
    void LZKO_Parse_TexCoords(ZKO::ByteReader& in);
    // Versions 1 to 3 of the segment buffers.
    void LZKO_Parse_SegmentBuffer(ZKO::ByteReader& in, int version);
    void LZKO_Parse_SegmentPivot(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentMatrix(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentRotKeys(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentPosKeys(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentSclKeys(ZKO::ByteReader& in);
    void LZKO_Parse_SegmentLinks(ZKO::ByteReader& in);
    void LZKO_Parse_TextureList(ZKO::ByteReader& in);
    // Alpha, stage, format or multi-texture bytes into `table`.
    void LZKO_Parse_TextureAttributes(ZKO::ByteReader& in, std::uint8_t* table);
    void LZKO_Parse_MaterialList(const ZK_CHUNKHEADER& chunk);
    void LZKO_Parse_Material(std::uint16_t id, ZKO::ByteReader& in);
    void LZKO_Parse_ObjectBBox(ZKO::ByteReader& in);
    // Versions 1 to 3.
    void LZKO_Parse_VertexShaders(ZKO::ByteReader& in, int version);
    // Versions 1, 3 and 4.
    void LZKO_Parse_PixelShaders(ZKO::ByteReader& in, int version);

    // Why the file is refused (logged once); the walks stop.
    void Refuse(const char* reason);

    float Version = 0;
    ZKFile File;
    int Flags = 0;
    ZKSegment* CurrentSegment = nullptr;
    int CurrentSegmentNumber = -1;
    int NumSegments = 0; // of the segments chunk
    ZKObject* Object = nullptr;
    int LastKeyframe = -1;
    int FileSize = 0;
    std::string Name;
    int TextureCount = 0;
    ZKTexture* Textures[MaxTextures] = {};
    std::uint8_t TextureAlpha[MaxTextures] = {};
    std::uint8_t TextureStage[MaxTextures] = {};
    std::uint8_t TextureFormat[MaxTextures] = {};
    std::uint8_t TextureMulti[MaxTextures] = {};
    ZKMaterial* Materials[MaxMaterials] = {};
    int NumMaterials = 0;

private:
    // A walk over the children of [start, end): reads each header, refuses
    // lengths below a header, skips children that end past the parent and
    // hands the rest to `dispatch`. `list` names the walk in the log: null for
    // the top level.
    template <typename Dispatch> void Walk(int start, int end, const char* list, Dispatch dispatch);
    ZKO::ByteReader Payload(const ZK_CHUNKHEADER& chunk) const;
    // Refuses a payload that was read past its end.
    bool Check(const ZKO::ByteReader& in, const char* what);
    // Undoes this load: its object, materials, shaders, effects and texture references.
    void Discard();

    ZKMaterial* Current = nullptr; // the material being filled
    std::int32_t SlotNumbers[16] = {};
    int MaterialsStarted = 0;
    bool SegmentsRead = false;
    bool Refused = false;
    std::vector<ZKEngineResource*> Created;    // materials and shaders made here
    std::vector<ZKEngineResource*> Referenced; // textures and effects taken here
};

} // namespace Zelkor
