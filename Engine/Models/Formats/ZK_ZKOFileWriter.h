// ZKZKOFileWriter: the one-call writer behind ZKEngine::SaveZKO. It lists the
// materials and textures an object needs (or every one the engine has), then
// writes the chunk tree of a ZKO file (ZK_ZKOFormat.h) in its fixed order into
// memory and from there into the file, so every chunk length is the number of
// bytes its chunk really holds. A failed write leaves no file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "Models/Formats/ZK_ZKOFormat.h"

namespace Zelkor {

class ZKCamera;
class ZKMaterial;
class ZKObject;
class ZKSegment;
class ZKTexture;

class ZKZKOFileWriter {
public:
    // Option bits.
    static constexpr int SoftwareOnly = 4;
    static constexpr int BuffersOnly = 2;

    ZKZKOFileWriter() = default;
    ZKZKOFileWriter(const ZKZKOFileWriter&) = delete;
    ZKZKOFileWriter& operator=(const ZKZKOFileWriter&) = delete;

    // 1 when the whole file was written, else 0 (and no file).
    int Save(const char* name, ZKObject* object, int options);
    // The file's bytes without writing them.
    std::vector<std::uint8_t> Build(ZKObject* object, int options);

    int GetTextureNumber(const ZKTexture* texture) const;    // -1 when not listed
    int GetMaterialNumber(const ZKMaterial* material) const; // 0 when not listed
    void AddTexture(ZKTexture* texture);
    // Also adds the material's next material, found by name.
    void AddMaterial(ZKMaterial* material);
    void BuildTextureListUsed();
    void BuildTextureListAll();
    void BuildMaterialListUsed();
    void BuildMaterialListAll();
    void BuildVertexShaderListUsed();
    void BuildPixelShaderListUsed();

    void Parse();
    void Write_Version();
    void Write_TextureAttributes(std::uint16_t id);
    void Write_TextureList();
    void Write_MaterialList();
    void Write_Material(const ZKMaterial& material);
    void Write_VertexShaderList();
    void Write_PixelShaderList();
    void Write_ObjectName();
    void Write_ObjectFlags();
    void Write_Segments();
    void Write_Segment(const ZKSegment& segment, int number);
    void Write_Vertices(const ZKSegment& segment);
    void Write_Faces(const ZKSegment& segment);
    void Write_TexCoords(const ZKSegment& segment);
    void Write_SegmentBuffer(int number);
    void Write_SegmentKeys(const ZKSegment& segment);
    void Write_SegmentLinks(const ZKSegment& segment);
    void Write_Camera();
    void Write_Object_BBox();

    ZKO::ByteWriter Out;
    ZKObject* Object = nullptr;
    int Options = 0;
    std::vector<ZKTexture*> TextureList;
    std::vector<ZKMaterial*> MaterialList;
    int NumVertexShaders = 0;
    int NumPixelShaders = 0;
};

// The camera chunk's payload: the 113-byte block, then 58 bytes per key.
void WriteCameraRecord(ZKO::ByteWriter& out, ZKCamera& camera);

} // namespace Zelkor
