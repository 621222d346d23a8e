// The ZKO writer: ZKEngine::SaveZKO, the material and texture lists, and the
// chunks in the order readers expect (texture attributes before the texture
// names, textures and materials before the segments that number them).
#include "Models/Formats/ZK_ZKOFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "System/Win32.h"

namespace Zelkor {

using ZKO::ByteWriter;

namespace {

// A file this writer created and could not finish; devices and the like stay.
void RemovePartialFile(const char* name) {
    // The error_code overloads report a problem through `error` instead of throwing, so a clean-up
    // that fails still lets Save log the failure and return 0.
    const std::string path = Platform::ResolvePath(name);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        std::filesystem::remove(path, error);
}

// A normal component x 1024, truncated toward zero, kept inside 16 bits.
std::int16_t NormalValue(float component) {
    // Truncating first means the range tests see the value that will be cast: 0.5 gives 512, and
    // -0.3 gives -307.2 and then -307.
    const float scaled = std::trunc(component * 1024.0f);
    // Written as a negated comparison so that NaN, which fails every ordering test, also lands
    // here. Casting NaN or an out-of-range float to an integer is undefined behaviour.
    if (!(scaled > -32768.0f))
        return -32768;
    // A component of 40.0 scales to 40960 and is stored as 32767 instead of wrapping to a negative
    // value.
    if (scaled > 32767.0f)
        return 32767;
    return static_cast<std::int16_t>(scaled);
}

// A sized text block of a shader record: the text with its terminator.
void WriteBlock(ByteWriter& out, const char* text, std::int32_t length) {
    // The size is the smaller of the recorded length and the text with its terminator. For "abc",
    // a length of 10 writes 4 bytes, while a length of 2 writes two bytes and no terminator. Null
    // text or a length of zero or less gives size 0, so the block is just its size field. The text
    // must be terminated, because strlen runs whatever the length says.
    const std::size_t size =
        text && length > 0 ? std::min(std::size_t(length), std::strlen(text) + 1) : 0;
    out.Dword(std::uint32_t(size));
    out.Block(text, size);
}

// Shared by the vertex and pixel shader lists, whose constants have the same fields. Name is
// written whole, padding included, so it takes the same room whatever the text; this relies on
// Name being an array, since sizeof on a pointer would give the pointer's size.
template <typename Constant> void WriteConstant(ByteWriter& out, const Constant& c) {
    out.Int(c.Register);
    out.Int(c.Kind);
    for (float value : c.Value)
        out.Float(value);
    out.Block(c.Name, sizeof c.Name);
}

// The common front of a keyframe. Flags is narrowed to 16 bits here, so higher bits do not reach
// the file.
void WriteKeyHeader(ByteWriter& out, const ZKKeyframe& key) {
    out.Int(key.Frame);
    out.Word(static_cast<std::uint16_t>(key.Flags));
    out.Float(key.Tension);
    out.Float(key.Continuity);
    out.Float(key.Bias);
    out.Float(key.EaseTo);
    out.Float(key.EaseFrom);
}

void WriteVector(ByteWriter& out, const D3DXVECTOR3& v) {
    out.Float(v.x);
    out.Float(v.y);
    out.Float(v.z);
}

// The U and V divisors of a face's texture coordinates.
void TexelScales(const ZKMaterial* material, float* u, float* v) {
    *u = *v = 255.0f;
    // Stage 0 of the face's first material decides the scale; the other stages play no part.
    const ZKTexture* texture = material ? material->StageTextures[0] : nullptr;
    // The divisors stay at 255 unless the texture has a name and both scales are nonzero, so
    // Write_Faces does not divide by zero. With a UScale of 2 the divisor is 510, and a face u of
    // 510 is stored as 1.0.
    if (texture && !texture->Name.empty() && texture->UScale != 0 && texture->VScale != 0) {
        *u = 255.0f * texture->UScale;
        *v = 255.0f * texture->VScale;
    }
}

} // namespace

// ---- Camera -----------------------------------------------------------------------

void WriteCameraRecord(ByteWriter& out, ZKCamera& camera) {
    ZKCameraKeyframeList& keys = camera.Keyframes;
    // A camera without keys is given one at frame 0, built from its current position, target and
    // field of view. The key is added to the camera itself, not to a copy, which is why the
    // parameter is not const: writing the record can change the live camera.
    if (keys.GetNumKeys() == 0) {
        ZKCameraKeyframe* key = keys.AddKey();
        key->Frame = 0;
        key->Position = camera.Position;
        key->Target = camera.Target;
        key->FieldOfView = camera.FieldOfView;
    }
    out.Int(camera.Mode);
    WriteVector(out, camera.Position);
    WriteVector(out, camera.Target);
    out.Float(camera.AspectRatio);
    out.Float(camera.LookDistance);
    WriteVector(out, camera.Side);
    WriteVector(out, camera.Direction);
    WriteVector(out, camera.UpVector);
    out.Byte(camera.Loop);
    out.Float(camera.NearClip);
    out.Float(camera.FarClip);
    out.Float(camera.FieldOfView);
    out.Float(camera.Roll);
    WriteVector(out, camera.Rotation);
    out.Int(camera.KeyCache);
    // The key count goes out twice in a row, and both fields hold the same number. It has to be
    // read after the step above, which may have raised it from 0 to 1.
    out.Dword(std::uint32_t(keys.GetNumKeys()));
    out.Dword(std::uint32_t(keys.GetNumKeys()));
    for (int i = 0; i < keys.GetNumKeys(); ++i) {
        const ZKCameraKeyframe* key = keys.GetKey(i);
        WriteKeyHeader(out, *key);
        WriteVector(out, key->Position);
        WriteVector(out, key->Target);
        out.Float(key->FieldOfView);
        out.Float(key->Roll);
    }
}

// ---- The save ---------------------------------------------------------------------

int ZKEngine::SaveZKO(const char* name, ZKObject* object, int options) {
    // Each save gets its own writer, so no lists or bytes carry over from one file to the next.
    ZKZKOFileWriter writer;
    return writer.Save(name, object, options);
}

// Returns 1 when the whole file was written and closed, and 0 otherwise. A null name or object is
// turned down before the disk is touched.
int ZKZKOFileWriter::Save(const char* name, ZKObject* object, int options) {
    if (!name || !object)
        return 0;
    // Opening with "wb" empties an existing file at once, so from here on the old contents are
    // gone even if the write fails later.
    FILE* file = Platform::OpenFile(name, "wb");
    if (!file)
        return 0;
    const std::vector<std::uint8_t> bytes = Build(object, options);
    // The model is built completely in memory and written with one call, so a short count is
    // enough to detect a full disk or a device error.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes what stdio still buffers, so it can fail after fwrite reported success; its
    // result counts as part of the write. The file is also closed before it is removed, since
    // Windows may refuse to delete an open file.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A cut file would load as a different model; none is better.
        RemovePartialFile(name);
        ZK.LogMessage(2, "ZKO file %s could not be written", name);
        return 0;
    }
    return 1;
}

// Lists first, then chunks. The material list has to be complete before the used textures and the
// shader counts are gathered from it, and all of them have to be final before Parse, because
// records refer to textures and materials by their position in these lists.
std::vector<std::uint8_t> ZKZKOFileWriter::Build(ZKObject* object, int options) {
    Object = object;
    Options = options;
    // Clearing here lets one writer build several times; it also restores Out.Bytes to a known
    // state after the move at the end of the previous call.
    Out.Bytes.clear();
    TextureList.clear();
    MaterialList.clear();
    TextureList.reserve(std::size_t(ZK.Textures.GetNumResources()));
    MaterialList.reserve(std::size_t(ZK.Materials.GetNumResources()));
    // A nonzero value of any kind selects the engine's whole material and texture lists, so
    // passing just SoftwareOnly or BuffersOnly also has this effect. With 0, the lists come from
    // what the object refers to.
    if (options) {
        BuildMaterialListAll();
        BuildTextureListAll();
    } else {
        BuildMaterialListUsed();
        BuildTextureListUsed();
    }
    BuildVertexShaderListUsed();
    BuildPixelShaderListUsed();
    // Everything Parse writes lies between this mark and its EndChunk, which makes all the other
    // chunks children of the main one.
    const std::size_t outer = Out.BeginChunk(ZKO::CHUNK_MAIN);
    Parse();
    Out.EndChunk(outer);
    // The lists hold plain pointers to engine resources; dropping them keeps the writer from
    // holding pointers that may go stale after the call.
    TextureList.clear();
    MaterialList.clear();
    return std::move(Out.Bytes);
}

// Writes, in spite of its name. Build must have filled the lists and set Object, Options and both
// shader counts before this runs.
void ZKZKOFileWriter::Parse() {
    Write_Version();
    for (std::uint16_t id : {ZKO::CHUNK_TEXTUREALPHA, ZKO::CHUNK_TEXTURESTAGE,
                             ZKO::CHUNK_TEXTUREFORMAT, ZKO::CHUNK_TEXTUREMULTI})
        Write_TextureAttributes(id);
    Write_TextureList();
    Write_MaterialList();
    Write_VertexShaderList();
    Write_PixelShaderList();
    Write_ObjectName();
    Write_ObjectFlags();
    Write_Segments();
    Write_Camera();
    Write_Object_BBox();
}

// ---- Lists ------------------------------------------------------------------------

int ZKZKOFileWriter::GetTextureNumber(const ZKTexture* texture) const {
    // A texture's number is its position in TextureList, so the third one added is 2. Null and
    // unlisted textures give -1, which the material chunks store for an empty stage.
    const auto found = std::find(TextureList.begin(), TextureList.end(), texture);
    return texture && found != TextureList.end() ? int(found - TextureList.begin()) : -1;
}

int ZKZKOFileWriter::GetMaterialNumber(const ZKMaterial* material) const {
    // Unlike textures, a null or unlisted material gives 0, the same number as the first entry.
    // The result therefore cannot be used to test whether a material is listed.
    const auto found = std::find(MaterialList.begin(), MaterialList.end(), material);
    return material && found != MaterialList.end() ? int(found - MaterialList.begin()) : 0;
}

void ZKZKOFileWriter::AddTexture(ZKTexture* texture) {
    if (texture && GetTextureNumber(texture) < 0)
        TextureList.push_back(texture);
}

void ZKZKOFileWriter::AddMaterial(ZKMaterial* material) {
    // Searches the list directly because GetMaterialNumber cannot tell an unlisted material from
    // the first one. Null ends here too, including a NextName that FindResource did not resolve.
    if (!material ||
        std::find(MaterialList.begin(), MaterialList.end(), material) != MaterialList.end())
        return;
    // The material is stored before its successor is followed, which is what stops circular
    // chains: with A naming B and B naming A, A and B are added and the second visit to A returns
    // at the test above.
    MaterialList.push_back(material);
    if (material->NextName[0])
        AddMaterial(
            static_cast<ZKMaterial*>(ZK.FindResource(material->NextName, ZK_RESOURCE_MATERIAL)));
}

void ZKZKOFileWriter::BuildTextureListUsed() {
    // Textures are numbered by first use, going through the materials in list order and the stages
    // within each. AddTexture drops repeats and empty stages.
    for (const ZKMaterial* material : MaterialList)
        for (ZKTexture* texture : material->StageTextures)
            AddTexture(texture);
}

void ZKZKOFileWriter::BuildTextureListAll() {
    ZK.Textures.Iterate([this](ZKEngineResource* r) { AddTexture(static_cast<ZKTexture*>(r)); });
}

void ZKZKOFileWriter::BuildMaterialListUsed() {
    for (std::size_t s = 0; s < Object->Segments.size(); ++s) {
        const ZKSegment* segment = Object->Segments[s];
        if (segment->NumFaces > 0 && segment->Faces) {
            // Second materials are numbered in the faces too, so they are listed.
            for (int k = 0; k < segment->NumFaces; ++k) {
                AddMaterial(segment->Faces[k].Material);
                AddMaterial(segment->Faces[k].Material2);
            }
            continue;
        }
        if (!Object->SegmentBuffers)
            break;
        const ZK_SEGMENTBUFFER& entry = Object->SegmentBuffers[s];
        // A null MaterialBuffers ends the loop before its first pass, whatever NumMaterialBuffers
        // says.
        for (int m = 0; entry.MaterialBuffers && m < entry.NumMaterialBuffers; ++m)
            AddMaterial(entry.MaterialBuffers[m].Material);
    }
}

void ZKZKOFileWriter::BuildMaterialListAll() {
    // Following NextName can list a material before the iteration gets to it; the duplicate test
    // in AddMaterial keeps it at one entry.
    ZK.Materials.Iterate([this](ZKEngineResource* r) { AddMaterial(static_cast<ZKMaterial*>(r)); });
}

namespace {

// Gives null both when the material names no shader and when the name is not found. The counting
// pass and the writing pass both use this function, so the count in the chunk matches the records
// behind it.
ZKVertexShader* ListedVertexShader(const ZKMaterial* material) {
    return material->VertexShaderName[0]
               ? static_cast<ZKVertexShader*>(
                     ZK.FindResource(material->VertexShaderName, ZK_RESOURCE_VERTEXSHADER))
               : nullptr;
}

// The pixel shader twin of ListedVertexShader, with the same two reasons for null and the same
// double use.
ZKPixelShader* ListedPixelShader(const ZKMaterial* material) {
    return material->PixelShaderName[0] ? static_cast<ZKPixelShader*>(ZK.FindResource(
                                              material->PixelShaderName, ZK_RESOURCE_PIXELSHADER))
                                        : nullptr;
}

} // namespace

void ZKZKOFileWriter::BuildVertexShaderListUsed() {
    // This counts materials, not distinct shaders: three materials sharing one shader count as 3,
    // matching the three records Write_VertexShaderList produces. It has to be recounted if
    // MaterialList changes.
    NumVertexShaders =
        int(std::count_if(MaterialList.begin(), MaterialList.end(),
                          [](const ZKMaterial* m) { return ListedVertexShader(m); }));
}

void ZKZKOFileWriter::BuildPixelShaderListUsed() {
    NumPixelShaders = int(std::count_if(MaterialList.begin(), MaterialList.end(),
                                        [](const ZKMaterial* m) { return ListedPixelShader(m); }));
}

// ---- Textures and materials -------------------------------------------------------

void ZKZKOFileWriter::Write_Version() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_VERSION);
    Out.Float(ZKO::CurrentVersion);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_TextureAttributes(std::uint16_t id) {
    const std::size_t chunk = Out.BeginChunk(id);
    // Each attribute table holds one byte per texture in TextureList order, so entry i of all four
    // tables and of the name list describes the same texture.
    Out.Word(std::uint16_t(TextureList.size()));
    for (const ZKTexture* texture : TextureList) {
        switch (id) {
        case ZKO::CHUNK_TEXTUREALPHA:
            Out.Byte(texture->Alpha);
            break;
        case ZKO::CHUNK_TEXTURESTAGE:
            // The stage is written as zero for all textures, but the byte is still needed to keep
            // the table as long as its count.
            Out.Byte(0);
            break;
        case ZKO::CHUNK_TEXTUREFORMAT:
            Out.Byte(texture->Format);
            break;
        // Reached for CHUNK_TEXTUREMULTI. Any further id added to the loop in Parse without its
        // own case would also end up writing Multi.
        default:
            Out.Byte(texture->Multi);
            break;
        }
    }
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_TextureList() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_TEXTURELIST);
    Out.Word(std::uint16_t(TextureList.size()));
    for (const ZKTexture* texture : TextureList)
        Out.String(texture->Name.c_str());
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_MaterialList() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_MATERIALLIST);
    for (const ZKMaterial* material : MaterialList)
        Write_Material(*material);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Material(const ZKMaterial& m) {
    // Pairs BeginChunk with EndChunk around the payload. Each chunk is closed before the next one
    // opens, so the parts of a material are siblings in the list, not children of CHUNK_MATERIAL,
    // and it is their order that ties them to the material named first.
    auto chunk = [this](std::uint16_t id, auto payload) {
        const std::size_t mark = Out.BeginChunk(id);
        payload();
        Out.EndChunk(mark);
    };
    chunk(ZKO::CHUNK_MATERIAL, [&] { Out.String(m.Name.c_str()); });
    chunk(ZKO::CHUNK_MATERIALMETHOD, [&] { Out.Int(m.RenderMethod); });
    chunk(ZKO::CHUNK_MATERIALSTAGES, [&] { Out.Dword(m.NumStages); });
    // Stage 0 has a chunk to itself and the remaining stages share the next one; an empty stage is
    // stored as -1. The environment map bytes below are split the same way.
    chunk(ZKO::CHUNK_MATERIALTEXTURE, [&] { Out.Int(GetTextureNumber(m.StageTextures[0])); });
    chunk(ZKO::CHUNK_MATERIALTEXTURE3, [&] {
        for (int s = 1; s < ZKMaterial::NumTextureStages; ++s)
            Out.Int(GetTextureNumber(m.StageTextures[s]));
    });
    chunk(ZKO::CHUNK_MATERIALENVMAP, [&] {
        Out.Byte(m.EnvironmentMap[0]);
        Out.Byte(m.EnvironmentAxis[0]);
    });
    chunk(ZKO::CHUNK_MATERIALENVMAP3, [&] {
        for (int s = 1; s < ZKMaterial::NumTextureStages; ++s) {
            Out.Byte(m.EnvironmentMap[s]);
            Out.Byte(m.EnvironmentAxis[s]);
        }
    });
    // Nothing of the material goes into this chunk; it is a fixed run of 13 zero bytes.
    chunk(ZKO::CHUNK_MATERIALMIPMAP, [&] { Out.Zeros(13); });
    chunk(ZKO::CHUNK_MATERIALCOLOR, [&] {
        for (float value : {m.Color.r, m.Color.g, m.Color.b, m.Color.a})
            Out.Float(value);
    });
    chunk(ZKO::CHUNK_MATERIALBUMP, [&] {
        for (float value :
             {m.BumpEnvLScale, m.BumpEnvMat00, m.BumpEnvMat01, m.BumpEnvMat10, m.BumpEnvMat11})
            Out.Float(value);
    });
    chunk(ZKO::CHUNK_MATERIALSPECULAR, [&] {
        for (float value : {m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a, m.Power})
            Out.Float(value);
    });
    chunk(ZKO::CHUNK_MATERIALTWOSIDED, [&] { Out.Byte(m.TwoSided); });
    chunk(ZKO::CHUNK_MATERIALVERTEXSHADER, [&] { Out.String(m.VertexShaderName); });
    chunk(ZKO::CHUNK_MATERIALPIXELSHADER, [&] { Out.String(m.PixelShaderName); });
    chunk(ZKO::CHUNK_MATERIALNEXT, [&] { Out.String(m.NextName); });
    chunk(ZKO::CHUNK_MATERIALEFFECT, [&] { Out.String(m.EffectName); });
    // The render style hands back finished bytes, which are appended as they are, without a chunk
    // around them from here.
    const std::vector<std::uint8_t> style = m.RenderStyle.WriteChunks();
    Out.Block(style.data(), style.size());
    // An empty chunk that closes the material's run of siblings.
    chunk(ZKO::CHUNK_MATERIALEND, [] {});
}

// ---- Shaders ----------------------------------------------------------------------

void ZKZKOFileWriter::Write_VertexShaderList() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_VERTEXSHADERS3);
    Out.Word(std::uint16_t(NumVertexShaders));
    // Once per material that uses the shader: readers skip the repeats.
    for (const ZKMaterial* material : MaterialList) {
        const ZKVertexShader* shader = ListedVertexShader(material);
        if (!shader)
            continue;
        Out.String(shader->Name.c_str());
        // Profile takes the high 16 bits and the vertex format the low 16: profile 2 with format
        // 0x112 gives 0x00020112. The mask keeps a format with higher bits set, such as a negative
        // one, from spilling into the profile.
        Out.Dword((std::uint32_t(shader->Profile) << 16) |
                  (std::uint32_t(shader->VertexFormat) & 0xFFFF));
        Out.Int(shader->Language);
        WriteBlock(Out, shader->Code, shader->CodeLength);
        WriteBlock(Out, shader->FVFText, shader->FVFTextLength);
        WriteBlock(Out, shader->DeclarationText, shader->DeclarationTextLength);
        // The count comes from GetNumConstants and the records from Constants, so the two must
        // agree for the next shader to start where it is expected.
        Out.Dword(std::uint32_t(shader->GetNumConstants()));
        for (const auto& constant : shader->Constants)
            WriteConstant(Out, *constant);
    }
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_PixelShaderList() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_PIXELSHADERS4);
    Out.Word(std::uint16_t(NumPixelShaders));
    for (const ZKMaterial* material : MaterialList) {
        const ZKPixelShader* shader = ListedPixelShader(material);
        if (!shader)
            continue;
        Out.String(shader->Name.c_str());
        // The halves are arranged differently from the vertex shader record: profile is low and
        // language is high, so profile 3 with language 1 gives 0x00010003. The vertex record
        // stores its language as a separate integer instead.
        Out.Dword((std::uint32_t(shader->Profile) & 0xFFFF) |
                  (std::uint32_t(shader->Language) << 16));
        Out.Dword(0); // the third value: not kept by the engine's pixel shaders
        WriteBlock(Out, shader->Code, shader->CodeLength);
        Out.Dword(std::uint32_t(shader->GetNumConstants()));
        for (const auto& constant : shader->Constants)
            WriteConstant(Out, *constant);
    }
    Out.EndChunk(chunk);
}

// ---- The object and its segments --------------------------------------------------

void ZKZKOFileWriter::Write_ObjectName() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_OBJECTNAME);
    Out.String(Object->Name.c_str());
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_ObjectFlags() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_OBJECTFLAGS);
    Out.Dword(0);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Segments() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_SEGMENTS);
    Out.Dword(std::uint32_t(Object->Segments.size()));
    // The position s is passed along because it also selects the segment's entry in
    // Object->SegmentBuffers.
    for (std::size_t s = 0; s < Object->Segments.size(); ++s)
        Write_Segment(*Object->Segments[s], int(s));
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Segment(const ZKSegment& segment, int number) {
    auto chunk = [this](std::uint16_t id, auto payload) {
        const std::size_t mark = Out.BeginChunk(id);
        payload();
        Out.EndChunk(mark);
    };
    chunk(ZKO::CHUNK_SEGMENTNAME, [&] { Out.String(segment.Name.c_str()); });
    chunk(ZKO::CHUNK_SEGMENTFLAGS, [&] { Out.Dword(segment.Flags); });
    // Options 0 writes the software geometry, plus the buffers if the object has them.
    // SoftwareOnly leaves the buffers out and BuffersOnly leaves the vertices, faces and texture
    // coordinates out. If both flags are set, SoftwareOnly wins.
    const bool software = (Options & SoftwareOnly) || !(Options & BuffersOnly);
    const bool buffers = !(Options & SoftwareOnly) && Object->SegmentBuffers;
    if (software) {
        Write_Vertices(segment);
        Write_Faces(segment);
        Write_TexCoords(segment);
    }
    if (buffers)
        Write_SegmentBuffer(number);
    chunk(ZKO::CHUNK_SEGMENTPIVOT, [&] { WriteVector(Out, segment.Pivot); });
    // The matrix is stored transposed, row by row. Element m[3][1] of the segment's matrix becomes
    // m[1][3] of the copy and is written at i = 7; a reader has to transpose it back.
    chunk(ZKO::CHUNK_SEGMENTMATRIX, [&] {
        D3DXMATRIX stored;
        D3DXMatrixTranspose(&stored, &segment.Matrix);
        for (int i = 0; i < 16; ++i)
            Out.Float(stored.m[i / 4][i % 4]);
    });
    Write_SegmentKeys(segment);
    Write_SegmentLinks(segment);
    chunk(ZKO::CHUNK_SEGMENTLOD, [&] { Out.Dword(0); });
    chunk(ZKO::CHUNK_SEGMENTBBOX,
          [&] { ZKO::WriteBoxRecord(Out, segment.BoundingBox, segment.BoundingSphere); });
}

void ZKZKOFileWriter::Write_Vertices(const ZKSegment& segment) {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_VERTICES);
    // A missing array counts as zero vertices, so the count always equals the number of records
    // that follow. Write_Faces treats a missing face array the same way.
    const int n = segment.Vertices ? segment.NumVertices : 0;
    Out.Dword(std::uint32_t(n));
    for (int i = 0; i < n; ++i) {
        const ZK_VERTEX& v = segment.Vertices[i];
        ZKO::WriteVertexRecord(
            Out, {v.x, v.y, v.z, NormalValue(v.nx), NormalValue(v.ny), NormalValue(v.nz)});
    }
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Faces(const ZKSegment& segment) {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_FACES);
    const int n = segment.Faces ? segment.NumFaces : 0;
    Out.Dword(std::uint32_t(n));
    for (int k = 0; k < n; ++k) {
        const ZK_FACE& f = segment.Faces[k];
        ZKO::ZKO_FACE_RECORD r{};
        r.Material = std::uint16_t(GetMaterialNumber(f.Material));
        r.Material2 = std::uint16_t(GetMaterialNumber(f.Material2));
        float uScale, vScale;
        // The first material alone sets the divisors, even for a face that has a second one.
        TexelScales(f.Material, &uScale, &vScale);
        for (int c = 0; c < 3; ++c) {
            // A corner with a vertex pointer is numbered through the engine relative to the
            // segment's vertex array; without a pointer the index kept in the face is used.
            r.Vertices[c] = std::uint32_t(
                f.Vertices[c] ? ZK.GetVertexNumber(segment.Vertices, f.Vertices[c]) : f.Indices[c]);
            // Brings texel-style coordinates back to a fraction of the texture: with the default
            // divisor of 255, a u of 127.5 is stored as 0.5.
            r.u[c] = f.u[c] / uScale;
            r.v[c] = f.v[c] / vScale;
            r.Values[c] = f.Colors[c];
            r.NormalX[c] = f.NormalX[c];
            r.NormalY[c] = f.NormalY[c];
            r.NormalZ[c] = f.NormalZ[c];
            // The face normal is converted to 1/1024 steps, whereas the corner normals above are
            // copied unchanged.
            r.Normal[c] = NormalValue(f.FaceNormal[c]);
        }
        r.Flags = f.Flags;
        r.Value = f.Value;
        ZKO::WriteFaceRecord(Out, r);
    }
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_TexCoords(const ZKSegment& segment) {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_TEXCOORDS);
    // The clamp keeps the count within the TexCoords slots that the loop below indexes.
    const int sets = std::clamp(segment.NumTexCoordSets, 0, ZKO::MaxTexCoordSets);
    const int faces = segment.Faces ? segment.NumFaces : 0;
    Out.Dword(std::uint32_t(sets));
    // Each set takes six floats per face, so 2 sets on 10 faces make 120. A set without data is
    // filled with zeros to keep that size. Unlike the coordinates in the faces, these are not
    // divided by the texel scales.
    for (int s = 0; s < sets; ++s)
        for (int i = 0; i < faces * 6; ++i)
            Out.Float(segment.TexCoords[s] ? segment.TexCoords[s][i] : 0.0f);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_SegmentBuffer(int number) {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_SEGMENTBUFFER3);
    const ZK_SEGMENTBUFFER& entry = Object->SegmentBuffers[number];
    const int materials = entry.MaterialBuffers ? entry.NumMaterialBuffers : 0;
    Out.Dword(0); // the obsolete pair table
    Out.Dword(std::uint32_t(materials));
    for (int m = 0; m < materials; ++m) {
        const ZK_MATERIALBUFFER& mb = entry.MaterialBuffers[m];
        Out.Dword(std::uint32_t(GetMaterialNumber(mb.Material)));
        // The buffers form a linked list and their count precedes them in the file, so the list is
        // walked once to count and again to write.
        int count = 0;
        for (const ZKVertexBuffer* b = mb.Buffers; b; b = b->Next)
            ++count;
        Out.Dword(std::uint32_t(count));
        for (ZKVertexBuffer* b = mb.Buffers; b; b = b->Next) {
            // Negative counts are raised to 0 before the conversion, because -1 as a size_t would
            // become an enormous loop bound and block size.
            const std::size_t vertices = std::size_t(std::max(b->NumVertices, 0));
            const std::size_t indices = std::size_t(std::max(b->NumIndices, 0));
            const std::size_t stride = std::size_t(std::max(b->Stride, 0));
            Out.Dword(std::uint32_t(vertices));
            Out.Dword(std::uint32_t(indices));
            Out.Dword(std::uint32_t(b->VertexFormat));
            Out.Dword(std::uint32_t(stride));
            for (std::size_t i = 0; i < vertices; ++i)
                Out.Int(b->VertexMap ? b->VertexMap[i] : 0);
            IDirect3DVertexBuffer9* vb = b->GetVertexBuffer();
            // No lock is attempted without a vertex buffer or vertices, and the unlock runs only
            // after a lock that returned data. Otherwise zeros of the same length are written: 100
            // vertices of stride 32 take 3200 bytes either way, so the indices that follow stay in
            // place.
            const void* data = vb && vertices ? ZK.LockVertexBuffer(vb) : nullptr;
            if (data) {
                Out.Block(data, vertices * stride);
                ZK.UnlockVertexBuffer(vb);
            } else {
                Out.Zeros(vertices * stride);
            }
            for (std::size_t i = 0; i < indices; ++i)
                Out.Word(b->Indices ? b->Indices[i] : 0);
            const ZK_MATRIXPALETTE* palette = b->MatrixPalette;
            // The first register and the bone list follow only a nonzero bone count. Without a
            // usable palette the single 0 is the whole record, so a reader must not expect a
            // register after it.
            if (palette && palette->Bones && palette->NumBones > 0) {
                Out.Dword(std::uint32_t(palette->NumBones));
                Out.Int(palette->FirstRegister);
                for (int i = 0; i < palette->NumBones; ++i)
                    Out.Int(palette->Bones[i]);
            } else {
                Out.Dword(0);
            }
        }
    }
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_SegmentKeys(const ZKSegment& segment) {
    // A segment without keyframes still gets all three key chunks, each with a count of 0. If a
    // set exists, its rotation, position and scale lists must all be present, since they are used
    // without a test.
    const ZKKeyframeSet* keys = segment.Keyframes;
    std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_ROTATIONKEYS);
    const int rotations = keys ? keys->RotationKeys->GetNumKeys() : 0;
    Out.Dword(std::uint32_t(rotations));
    for (int i = 0; i < rotations; ++i)
        ZKO::WriteRotationKey(Out, *keys->RotationKeys->GetKey(i));
    Out.EndChunk(chunk);
    chunk = Out.BeginChunk(ZKO::CHUNK_POSITIONKEYS);
    const int positions = keys ? keys->PositionKeys->GetNumKeys() : 0;
    Out.Dword(std::uint32_t(positions));
    for (int i = 0; i < positions; ++i)
        ZKO::WritePositionKey(Out, *keys->PositionKeys->GetKey(i));
    Out.EndChunk(chunk);
    chunk = Out.BeginChunk(ZKO::CHUNK_SCALEKEYS);
    const int scales = keys ? keys->ScaleKeys->GetNumKeys() : 0;
    Out.Dword(std::uint32_t(scales));
    for (int i = 0; i < scales; ++i)
        ZKO::WriteScaleKey(Out, *keys->ScaleKeys->GetKey(i));
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_SegmentLinks(const ZKSegment& segment) {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_SEGMENTLINKS);
    // The order is child, sibling, parent, with -1 for a missing link. The number is the linked
    // segment's own Index field, not a lookup in Object->Segments.
    for (const ZKSegment* link : {segment.Child, segment.Sibling, segment.Parent})
        Out.Int(link ? link->Index : -1);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Camera() {
    // The camera is looked up by this fixed name in the engine, not taken from the object. Without
    // one the chunk is left out entirely, which is why the test comes before BeginChunk.
    auto* camera = static_cast<ZKCamera*>(ZK.FindResource("SceneCamera", ZK_RESOURCE_CAMERA));
    if (!camera)
        return;
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_CAMERA);
    // May add a first key to the scene's camera, so saving an object can leave that camera
    // changed.
    WriteCameraRecord(Out, *camera);
    Out.EndChunk(chunk);
}

void ZKZKOFileWriter::Write_Object_BBox() {
    const std::size_t chunk = Out.BeginChunk(ZKO::CHUNK_OBJECTBBOX);
    // Uses the same box and sphere record as the segments, here for the object as a whole.
    ZKO::WriteBoxRecord(Out, Object->BoundingBox, Object->BoundingSphere);
    Out.EndChunk(chunk);
}

} // namespace Zelkor
