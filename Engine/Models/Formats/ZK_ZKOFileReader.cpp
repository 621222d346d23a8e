// The ZKO reader: ZKEngine::LoadZKO and the chunk parsers of ZKZKOFileReader.
// Payloads are read through a bounded byte reader over the chunk, so no parser
// can leave its chunk; counts and indices are checked against the tables, the
// segment and the bytes left before anything is allocated or pointed at.
#include "Models/Formats/ZK_ZKOFileReader.h"

#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Shaders/ZK_PixelShader.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

using ZKO::ByteReader;

namespace {

// More segments than any model holds; a segment list may name this many
// without a chunk for each.
constexpr std::size_t MaxSegmentsWithoutChunks = 1024;

// Copies a string into a field of `capacity` bytes; false when it does not fit.
template <std::size_t N> bool FitName(char (&field)[N], const char* text) {
    const std::size_t length = std::strlen(text);
    // Equality is refused too, because the copy below takes the terminator along: 31 characters
    // fill a 32-byte field, 32 do not. A text that does not fit leaves the field as it was.
    if (length >= N)
        return false;
    std::memcpy(field, text, length + 1);
    return true;
}

// A sized byte block of a shader record, copied with a terminator added; the
// length kept counts the terminator, whether or not the file stored one.
bool ReadBlock(ByteReader& in, char** text, std::int32_t* length) {
    // The size is compared with the bytes left before it is used for an allocation, so a damaged
    // size cannot ask for more memory than the chunk has bytes, plus one.
    const std::uint32_t size = in.Dword();
    if (in.Failed || !in.Has(size))
        return false;
    // A caller without a shader to fill passes null for both pointers. The block is still stepped
    // over, so that the next read starts at the next part of the record.
    if (!text) {
        in.Skip(size);
        return true;
    }
    // The byte past the block is not written here, so the terminator depends on ZK.malloc
    // returning zeroed memory.
    auto* copy = static_cast<char*>(ZK.malloc(std::size_t(size) + 1));
    if (!copy)
        return false;
    in.Block(copy, size);
    // The old text is freed only once the new copy exists, so a failed allocation leaves the field
    // as it was. A block of "ab" with its zero (3 bytes) keeps length 3, and a bare "ab" (2 bytes)
    // also becomes 3.
    ZK.free(*text);
    *text = copy;
    *length = size > 0 && copy[size - 1] == 0 ? std::int32_t(size) : std::int32_t(size) + 1;
    return true;
}

// Reads one constant of a shader record. The short form ends after the values and only the long
// form carries a name. ReadConstants has already checked that all counted records are in the
// chunk.
template <typename Constant> void ReadConstant(ByteReader& in, Constant* c, int size) {
    c->Register = in.Int();
    c->Kind = in.Int();
    for (float& value : c->Value)
        value = in.Float();
    if (size == ZKO::ConstantSize) {
        in.Block(c->Name, sizeof c->Name);
        // The name is a fixed-size field that the file may fill to the last byte, so the end is
        // forced here.
        c->Name[sizeof c->Name - 1] = 0;
    }
}

// A shader record's constant list: its count, then the constants into the
// shader (skipped without one); false when the chunk holds fewer than counted.
template <typename Shader> bool ReadConstants(ByteReader& in, Shader* shader, int size) {
    // The product is taken in 64 bits: a count near 2^32 would wrap in 32 bits and could pass as a
    // small size.
    const std::uint32_t count = in.Dword();
    if (in.Failed || !in.Has(std::uint64_t(count) * size))
        return false;
    for (std::uint32_t c = 0; c < count; ++c) {
        if (shader)
            ReadConstant(in, shader->AddConstant(), size);
        else
            in.Skip(std::uint64_t(size));
    }
    return true;
}

// Returns a pointer into the name, just past its last separator: "maps\wall.tga" and "c:wall.tga"
// both give "wall.tga". A name without a separator comes back whole and one that ends in a
// separator gives an empty string. Nothing is copied, so the result lives only as long as the
// name.
const char* StripFolder(const char* name) {
    const char* last = name;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            last = p + 1;
    return last;
}

} // namespace

// A texture whose format no chunk sets keeps 255, and the texture list passes that value on unless
// the alpha table turns it into 1. Slot numbers start at -1, which the end of a material resolves
// to no texture.
ZKZKOFileReader::ZKZKOFileReader() {
    std::fill(std::begin(TextureFormat), std::end(TextureFormat), std::uint8_t(255));
    std::fill(std::begin(SlotNumbers), std::end(SlotNumbers), -1);
}

// Created and Referenced are not walked here: the resources of a good load outlive the reader, and
// those of a refused load have already gone through Discard.
ZKZKOFileReader::~ZKZKOFileReader() {
    Name.clear();
}

// Marks the whole load as failed and logs only the first reason, since later ones tend to follow
// from it. Nothing is unwound here: the calling parser has to return by itself, each running Walk
// stops at its next loop test, and Load then calls Discard.
void ZKZKOFileReader::Refuse(const char* reason) {
    if (!Refused)
        ZK.LogMessage(2, "ZKO file %s not loaded: %s", Name.c_str(), reason);
    Refused = true;
}

// Turns a read past the payload into a refusal. The answer concerns the whole load, not just this
// reader, so it is also false when something was refused earlier. Parsers may read several fields
// and call this once at the end, which counts on Failed staying set.
bool ZKZKOFileReader::Check(const ByteReader& in, const char* what) {
    if (in.Failed)
        Refuse(what);
    return !Refused;
}

void ZKZKOFileReader::LZKO_BeginChunk(ZK_CHUNKHEADER& chunk) {
    File.BeginChunk(chunk);
}

void ZKZKOFileReader::LZKO_EndChunk(const ZK_CHUNKHEADER& chunk) {
    File.EndChunk(chunk);
}

// The reader is built on a pointer into File.Data, so it must not be used after the file is
// closed. The chunk must also be at least a header long, or the subtraction would go negative and
// turn into a huge size; Walk tests both conditions before it dispatches.
ByteReader ZKZKOFileReader::Payload(const ZK_CHUNKHEADER& chunk) const {
    // Only called for chunks that end inside the file.
    return ByteReader(File.Data + chunk.Start + ZKO::HeaderSize,
                      std::size_t(chunk.End - chunk.Start - ZKO::HeaderSize));
}

// Goes over one level of chunks and hands those that end inside it to dispatch, which may call
// Walk again for a nested list. The name in list is used for the log; null marks the outer level,
// where a zero length is reported as a fatal error instead of being logged as skipped.
template <typename Dispatch>
void ZKZKOFileReader::Walk(int start, int end, const char* list, Dispatch dispatch) {
    // A level may claim to reach past the end of the file, so its end is cut back before any chunk
    // is compared with it.
    end = std::min(end, FileSize);
    File.fseek(start, 0);
    // Refused is shared by all levels, so a refusal inside a nested list also ends the loops
    // around it.
    while (!Refused && File.Position < end) {
        ZK_CHUNKHEADER chunk;
        LZKO_BeginChunk(chunk);
        if (chunk.Length == 0) {
            // The same header would be read again for ever: the level ends here.
            if (!list)
                ZK.FatalError("Error in file format", "LoadZKO");
            else
                ZK.LogMessage(1,
                              "ZKO file %s: chunk 0x%04X at byte %d has length 0; the rest of "
                              "the %s (%d bytes) is skipped",
                              Name.c_str(), unsigned(chunk.ID), chunk.Start, list,
                              end - chunk.Start);
            return;
        }
        // Payload subtracts the header size from the extent of the chunk, so anything shorter must
        // not reach it.
        if (chunk.Length < ZKO::HeaderSize) {
            Refuse("a chunk length shorter than its header");
            return;
        }
        // A chunk that runs past its level is passed over without refusing the file: in a level
        // ending at 500, a chunk from 480 to 520 is not dispatched, but what came before it is
        // kept.
        if (chunk.End <= end)
            dispatch(chunk);
        // Runs for chunks that were not dispatched as well. The loop depends on it to bring the
        // file position past this chunk, also after a nested Walk has moved that position.
        LZKO_EndChunk(chunk);
    }
}

// ---- The load ---------------------------------------------------------------------

ZKObject* ZKEngine::LoadZKO(const char* name, int flags) {
    // The reader lives for one call, so its tables, counts and flags start fresh for each file.
    ZKZKOFileReader reader;
    return reader.Load(name, flags);
}

// Opens the file, parses it in one pass, and then does the steps that need the complete object:
// binding shaders by name, the bounding box, the winding and the choice of pipeline. The result is
// null when the file does not open, is empty, does not begin with the main chunk, or is refused by
// a parser.
ZKObject* ZKZKOFileReader::Load(const char* name, int flags) {
    Name = name ? name : "";
    Flags = flags;
    // Stays -1 when the file has no animation keys; each key read can only raise it.
    LastKeyframe = -1;
    if (!File.fopen(Name.c_str()))
        return nullptr;
    FileSize = File.Size;
    if (FileSize <= 0) {
        File.fclose();
        return nullptr;
    }
    ZK_CHUNKHEADER outer;
    LZKO_BeginChunk(outer);
    // No resource has been created at this point, so closing the file is enough and Discard is not
    // needed.
    if (outer.ID != ZKO::CHUNK_MAIN) {
        File.fclose();
        return nullptr;
    }
    LZKO_Parse(outer);
    File.fclose();
    if (Refused) {
        Discard();
        return nullptr;
    }

    // Shaders are bound only after the whole file is read, because the material list may stand
    // before the shader chunks. The lookup goes through the engine, so a shader that was loaded
    // earlier is found as well.
    for (int i = 0; i < NumMaterials; ++i) {
        ZKMaterial* m = Materials[i];
        m->VertexShader = m->VertexShaderName[0]
                              ? static_cast<ZKVertexShader*>(
                                    ZK.FindResource(m->VertexShaderName, ZK_RESOURCE_VERTEXSHADER))
                              : nullptr;
        m->PixelShader = m->PixelShaderName[0] ? static_cast<ZKPixelShader*>(ZK.FindResource(
                                                     m->PixelShaderName, ZK_RESOURCE_PIXELSHADER))
                                               : nullptr;
    }
    Object->LastKeyframe = LastKeyframe;
    Object->CalculateBoundingBox();
    if (Flags & CornerOrder2)
        Object->Winding = 2;
    // Comes after the flag test and so overrides it: a file of an older version gets winding 1
    // even when the caller passed CornerOrder2.
    if (Version < ZKO::CurrentVersion)
        Object->Winding = 1;
    // With the hardware pipeline, an object that brought no buffers of its own is converted, while
    // one that did only needs its segments marked.
    if (ZK.Settings.HardwarePipeline) {
        if (!Object->SegmentBuffers)
            Object->ConvertToTnL();
        else
            for (ZKSegment* segment : Object->Segments)
                segment->Flags |= ZK_SEGMENT_HARDWARE;
    } else {
        // The flags word of a segment is taken from the file as it stands and may have this bit
        // set, so it is cleared here explicitly.
        for (ZKSegment* segment : Object->Segments)
            segment->Flags &= ~std::uint32_t(ZK_SEGMENT_HARDWARE);
    }
    if (Object->SegmentBuffers && ZK.Settings.UseMeshObjects)
        Object->Optimize();
    return Object;
}

// Undoes a refused load. The object goes first, because its faces and buffers point at the
// materials. Resources made through CreateResource are deleted, whereas textures and effects were
// obtained from load calls and only give back their reference.
void ZKZKOFileReader::Discard() {
    ZK.DeleteResource(Object);
    Object = nullptr;
    for (ZKEngineResource* resource : Created)
        ZK.DeleteResource(resource);
    Created.clear();
    for (ZKEngineResource* resource : Referenced)
        resource->Release();
    Referenced.clear();
    // The Materials and Textures tables still hold the old pointers. With both counts at zero, no
    // index check lets one of them through.
    NumMaterials = 0;
    TextureCount = 0;
}

// Creates the object and sends each chunk of the outer level to its parser. References are
// resolved as they are read, so the order in the file matters: the version before the faces,
// texture attributes before the texture list, textures before materials, and materials before
// segments. A number that comes before its table finds nothing.
void ZKZKOFileReader::LZKO_Parse(const ZK_CHUNKHEADER& outer) {
    Object = static_cast<ZKObject*>(ZK.CreateResource(Name.c_str(), ZK_RESOURCE_OBJECT));
    if (!Object) {
        Refuse("no object");
        return;
    }
    Walk(outer.Start + ZKO::HeaderSize, outer.End, nullptr, [this](const ZK_CHUNKHEADER& chunk) {
        ByteReader in = Payload(chunk);
        switch (chunk.ID) {
        case ZKO::CHUNK_VERSION:
            LZKO_Parse_Version(in);
            break;
        case ZKO::CHUNK_OBJECTNAME:
            LZKO_Parse_ObjectName(in);
            break;
        case ZKO::CHUNK_SEGMENTS:
            LZKO_Parse_Segments(chunk);
            break;
        case ZKO::CHUNK_TEXTURELIST:
            if (!(Flags & SkipTextures))
                LZKO_Parse_TextureList(in);
            break;
        case ZKO::CHUNK_TEXTUREALPHA:
        case ZKO::CHUNK_TEXTURESTAGE:
        case ZKO::CHUNK_TEXTUREFORMAT:
        case ZKO::CHUNK_TEXTUREMULTI: {
            // The distance of the id from CHUNK_TEXTUREALPHA picks the table, so the four ids must
            // be consecutive and in the order of this array: the id one above the first selects
            // TextureStage.
            std::uint8_t* tables[] = {TextureAlpha, TextureStage, TextureFormat, TextureMulti};
            if (!(Flags & SkipTextures))
                LZKO_Parse_TextureAttributes(in, tables[chunk.ID - ZKO::CHUNK_TEXTUREALPHA]);
            break;
        }
        case ZKO::CHUNK_MATERIALLIST:
            if (!(Flags & SkipMaterials))
                LZKO_Parse_MaterialList(chunk);
            break;
        case ZKO::CHUNK_OBJECTBBOX:
            LZKO_Parse_ObjectBBox(in);
            break;
        case ZKO::CHUNK_VERTEXSHADERS:
            // The number selects the record layout, which differs in its header fields, its text
            // blocks and the size of its constants.
            LZKO_Parse_VertexShaders(in, 1);
            break;
        case ZKO::CHUNK_VERTEXSHADERS2:
            LZKO_Parse_VertexShaders(in, 2);
            break;
        case ZKO::CHUNK_VERTEXSHADERS3:
            LZKO_Parse_VertexShaders(in, 3);
            break;
        case ZKO::CHUNK_PIXELSHADERS:
            LZKO_Parse_PixelShaders(in, 1);
            break;
        case ZKO::CHUNK_PIXELSHADERS3:
            LZKO_Parse_PixelShaders(in, 3);
            break;
        case ZKO::CHUNK_PIXELSHADERS4:
            LZKO_Parse_PixelShaders(in, 4);
            break;
        default: // 0x0101 (object flags), 0x3000 (camera) and unknown ids
            break;
        }
    });
}

// The version decides later which face record is read and which winding the object gets, so it has
// to be known before the segment list is parsed.
void ZKZKOFileReader::LZKO_Parse_Version(ByteReader& in) {
    Version = in.Float();
    if (!Check(in, "a cut version chunk"))
        return;
    // The face record is only defined up to 6.1.
    if (Version > ZKO::CurrentVersion) {
        // Logged separately because Refuse takes a fixed text and cannot show the number.
        ZK.LogMessage(2, "ZKO file %s has version %.2f, newer than 6.1", Name.c_str(),
                      double(Version));
        Refuse("unknown version");
    }
}

// The object was created under the file name; this chunk replaces its Name field.
void ZKZKOFileReader::LZKO_Parse_ObjectName(ByteReader& in) {
    char name[ZKO::MaxStringBytes];
    if (in.String(name))
        Object->Name = name;
    Check(in, "an object name without its end");
}

void ZKZKOFileReader::LZKO_Parse_ObjectBBox(ByteReader& in) {
    ReadBoxRecord(in, &Object->BoundingBox, &Object->BoundingSphere);
    Check(in, "a cut object box");
}

// ---- Textures ---------------------------------------------------------------------

void ZKZKOFileReader::LZKO_Parse_TextureAttributes(ByteReader& in, std::uint8_t* table) {
    // The tables are read once, while the texture list loads its textures, so an attribute chunk
    // that comes after the list has no effect on them. Entries past n keep what they held before.
    const std::uint16_t n = in.Word();
    if (n > MaxTextures || !in.Has(n)) {
        Refuse("a texture attribute count past the table or the chunk");
        return;
    }
    in.Block(table, n);
}

// Loads the textures in file order. The position in this list is the number materials refer to,
// and also the index into the four attribute tables.
void ZKZKOFileReader::LZKO_Parse_TextureList(ByteReader& in) {
    const std::uint16_t n = in.Word();
    if (!Check(in, "a cut texture list"))
        return;
    if (n > MaxTextures) {
        Refuse("more than 256 textures");
        return;
    }
    for (int i = 0; i < n; ++i) {
        char name[ZKO::MaxStringBytes];
        if (!in.String(name)) {
            Refuse("a texture name without its end");
            return;
        }
        // The alpha table wins over the format table: a texture with an alpha entry is loaded with
        // format 1 whatever its format entry says.
        if (TextureAlpha[i])
            TextureFormat[i] = 1;
        // The format is set on the engine and not passed to LoadTexture, so the two calls have to
        // stay together and in this order.
        ZK.SetTextureFormat(TextureFormat[i]);
        ZKTexture* texture = ZK.LoadTexture(StripFolder(name), 0);
        // Only the table entry is dropped. The earlier texture stays in Referenced, so a refused
        // load still releases it.
        if (Textures[i]) // a second list replaces the first
            Textures[i] = nullptr;
        // A texture that cannot be loaded does not refuse the file. Its entry stays null but keeps
        // its place, so the numbers of the textures after it do not shift.
        if (texture) {
            Referenced.push_back(texture);
            Textures[i] = texture;
            texture->Alpha = TextureAlpha[i];
            texture->Multi = TextureMulti[i];
        } else if (ZK.Settings.VerboseLogging) {
            ZK.LogMessage(2, "Texture not loaded - %s", name);
        }
    }
    // Set after the loop, once all names have been read. A second, shorter list lowers the count,
    // which puts the leftover entries of the first list out of reach.
    TextureCount = n;
}

// ---- Materials --------------------------------------------------------------------

void ZKZKOFileReader::LZKO_Parse_MaterialList(const ZK_CHUNKHEADER& chunk) {
    // The list is flat: a start chunk, property chunks and an end chunk, tied together only by
    // Current. It is cleared before and after the walk so that no property lands on a material
    // from another list.
    Current = nullptr;
    const char* list = "material list";
    Walk(chunk.Start + ZKO::HeaderSize, chunk.End, list, [this](const ZK_CHUNKHEADER& sub) {
        ByteReader in = Payload(sub);
        LZKO_Parse_Material(sub.ID, in);
    });
    Current = nullptr;
}

// Handles one chunk of the flat list. A start creates a material with defaults, property chunks
// change the one in Current, and the end chunk turns its texture numbers into textures and enters
// it in Materials. Material numbers used by faces and buffers therefore follow the order of the
// end chunks, and a material without an end gets no number.
void ZKZKOFileReader::LZKO_Parse_Material(std::uint16_t id, ByteReader& in) {
    char text[ZKO::MaxStringBytes];
    if (id == ZKO::CHUNK_MATERIAL) {
        if (!in.String(text)) {
            Refuse("a material name without its end");
            return;
        }
        // Starts are counted apart from NumMaterials, because a material that never reaches its
        // end still costs a resource.
        if (MaterialsStarted >= MaxMaterials) {
            Refuse("more than 512 materials");
            return;
        }
        ++MaterialsStarted;
        Current = static_cast<ZKMaterial*>(ZK.CreateResource(text, ZK_RESOURCE_MATERIAL));
        // Recorded at once, so that Discard deletes the material even if its end chunk never
        // comes.
        Created.push_back(Current);
        Current->SetColor(255, 255, 255);
        Current->SetAlpha(255);
        Current->SetTwoSided(0);
        Current->NumStages = 1;
        Current->RenderStyle = ZK.DefaultRenderStyle;
        // The slot numbers belong to the reader and not to the material. Without this reset, a
        // material with no texture chunk would take over the textures of the one before it.
        std::fill(std::begin(SlotNumbers), std::end(SlotNumbers), -1);
        return;
    }
    if (!Current)
        return; // properties before any material start
    ZKMaterial* m = Current;
    // Fills slots 1 to count; slot 0 has chunks of its own. With a count of 15 the last index
    // written is 15, so the arrays need 16 entries. Missing bytes are not tested here but by the
    // Check at the end of the method.
    auto slots = [&](int count, bool modes) {
        for (int s = 1; s <= count; ++s) {
            if (modes) {
                m->EnvironmentMap[s] = in.Byte();
                m->EnvironmentAxis[s] = in.Byte();
            } else {
                SlotNumbers[s] = in.Int();
            }
        }
    };
    // Reads a name through the shared text buffer and refuses one that the fixed field cannot
    // hold, rather than cutting it, since a shortened name could match a different resource.
    auto name = [&](auto& field, const char* what) {
        if (!in.String(text) || !FitName(field, text))
            Refuse(what);
    };
    switch (id) {
    case ZKO::CHUNK_MATERIALMETHOD:
        m->RenderMethod = in.Int();
        break;
    case ZKO::CHUNK_MATERIALTEXTURE:
        SlotNumbers[0] = in.Int();
        break;
    case ZKO::CHUNK_MATERIALENVMAP:
        m->EnvironmentMap[0] = in.Byte();
        m->EnvironmentAxis[0] = in.Byte();
        break;
    case ZKO::CHUNK_MATERIALCOLOR:
        m->Color.r = in.Float();
        m->Color.g = in.Float();
        m->Color.b = in.Float();
        m->Color.a = in.Float();
        break;
    case ZKO::CHUNK_MATERIALSTAGES:
        m->NumStages = static_cast<std::uint8_t>(in.Dword());
        break;
    case ZKO::CHUNK_MATERIALTEXTURE2:
        slots(7, false);
        break;
    case ZKO::CHUNK_MATERIALENVMAP2:
        slots(7, true);
        break;
    case ZKO::CHUNK_MATERIALTEXTURE3:
        slots(15, false);
        break;
    case ZKO::CHUNK_MATERIALENVMAP3:
        slots(15, true);
        break;
    case ZKO::CHUNK_MATERIALBUMP:
        m->BumpEnvLScale = in.Float();
        m->BumpEnvMat00 = in.Float();
        m->BumpEnvMat01 = in.Float();
        m->BumpEnvMat10 = in.Float();
        m->BumpEnvMat11 = in.Float();
        break;
    case ZKO::CHUNK_MATERIALSPECULAR:
        m->Specular.r = in.Float();
        m->Specular.g = in.Float();
        m->Specular.b = in.Float();
        m->Specular.a = in.Float();
        m->Power = in.Float();
        break;
    case ZKO::CHUNK_MATERIALTWOSIDED:
        m->TwoSided = in.Byte();
        break;
    case ZKO::CHUNK_MATERIALVERTEXSHADER:
        name(m->VertexShaderName, "a vertex-shader name longer than 31 characters");
        break;
    case ZKO::CHUNK_MATERIALPIXELSHADER:
        name(m->PixelShaderName, "a pixel-shader name longer than 31 characters");
        break;
    case ZKO::CHUNK_MATERIALNEXT:
        name(m->NextName, "a next-material name longer than 18 characters");
        break;
    case ZKO::CHUNK_MATERIALEFFECT:
        name(m->EffectName, "an effect name longer than 63 characters");
        // An empty name means no effect. An effect that does not load leaves the material with its
        // name only; one that does is noted in Referenced, so that a refused load gives it back.
        if (!Refused && m->EffectName[0]) {
            if (ZKMaterialEffect* effect = ZK.LoadMaterialEffect(m->EffectName, 0)) {
                Referenced.push_back(effect);
                m->SetEffect(effect);
            }
        }
        break;
    case ZK_CHUNK_RENDERSTYLE_NAME:
        if (!in.String(text) || std::strlen(text) >= ZKRenderStyle::NameLength) {
            Refuse("a render-style name longer than 63 characters");
            return;
        }
        m->RenderStyle.SetName(text);
        break;
    case ZK_CHUNK_RENDERSTYLE_SWITCHES:
    case ZK_CHUNK_RENDERSTYLE_VALUES:
    case ZK_CHUNK_RENDERSTYLE_MODES:
    case ZK_CHUNK_RENDERSTYLE_STAGES:
    case ZK_CHUNK_RENDERSTYLE_SAMPLERS:
        // ReadChunk works directly on the remaining bytes and judges the block size itself, so its
        // result takes the place of the Check below.
        if (!m->RenderStyle.ReadChunk(id, in.At, in.Left))
            Refuse("a render-style block of the wrong size");
        return;
    case ZKO::CHUNK_MATERIALEND:
        // Turns slot numbers into textures; -1 and numbers outside the list give null. A texture
        // already used by a lower stage is dropped from the higher one: slots 3, 5, 3 become
        // texture 3, texture 5 and null.
        for (int s = 0; s < ZKMaterial::NumTextureStages; ++s) {
            const int n = SlotNumbers[s];
            ZKTexture* texture = n >= 0 && n < TextureCount ? Textures[n] : nullptr;
            for (int lower = 0; texture && lower < s; ++lower)
                if (m->StageTextures[lower] == texture)
                    texture = nullptr;
            m->StageTextures[s] = texture;
        }
        // The start count bounds the table: at most 512 ends can follow starts.
        if (NumMaterials < MaxMaterials)
            Materials[NumMaterials++] = m;
        // Until the next start chunk, further properties are ignored, and a repeated end cannot
        // enter the same material twice.
        Current = nullptr;
        break;
    default: // 0x2106, 0x2108 and unknown ids
        break;
    }
    Check(in, "a cut material chunk");
}

// ---- Segments ---------------------------------------------------------------------

void ZKZKOFileReader::LZKO_Parse_Segments(const ZK_CHUNKHEADER& chunk) {
    if (SegmentsRead) {
        // A second list would outgrow the buffer table sized by the first.
        Refuse("a second segment list");
        return;
    }
    SegmentsRead = true;
    ByteReader in = Payload(chunk);
    const std::uint32_t count = in.Dword();
    if (!Check(in, "a cut segment list"))
        return;
    // Segments need no sub-chunks (they stay "seg" and empty), so a small
    // count is valid in any chunk; past that, each segment is started by a
    // name chunk of at least 7 bytes, which bounds a huge count by the file.
    if (count > std::max<std::size_t>(MaxSegmentsWithoutChunks, in.Remaining() / 7)) {
        Refuse("a segment count larger than its chunk");
        return;
    }
    // All segments are added before any of their chunks is read, so a link may name a segment that
    // is described later in the list.
    for (std::uint32_t i = 0; i < count; ++i)
        Object->AddSegment("seg");
    NumSegments = int(count);
    CurrentSegment = nullptr;
    // One below the first index, because a name chunk advances the number before using it.
    CurrentSegmentNumber = -1;
    const char* list = "segment list";
    // The extra 4 steps over the count, which was read through the payload reader and so did not
    // move the file position.
    Walk(chunk.Start + ZKO::HeaderSize + 4, chunk.End, list, [this](const ZK_CHUNKHEADER& sub) {
        ByteReader in = Payload(sub);
        if (sub.ID == ZKO::CHUNK_SEGMENTNAME) {
            LZKO_Parse_SegmentName(in);
            return;
        }
        // Chunks before the first name, or after a name beyond the count, belong to no segment and
        // are passed over. The parsers below can therefore use CurrentSegment without testing it.
        if (!CurrentSegment)
            return;
        switch (sub.ID) {
        case ZKO::CHUNK_SEGMENTFLAGS:
            LZKO_Parse_SegmentFlags(in);
            break;
        case ZKO::CHUNK_SEGMENTBBOX:
            LZKO_Parse_SegmentBBox(in);
            break;
        case ZKO::CHUNK_VERTICES:
            LZKO_Parse_Vertices(in);
            break;
        case ZKO::CHUNK_FACES:
            LZKO_Parse_Faces(in);
            break;
        case ZKO::CHUNK_TEXCOORDS:
            LZKO_Parse_TexCoords(in);
            break;
        case ZKO::CHUNK_SEGMENTBUFFER:
        case ZKO::CHUNK_SEGMENTBUFFER2:
        case ZKO::CHUNK_SEGMENTBUFFER3:
            // The three ids must be consecutive: their offset from the first, plus one, is the
            // layout version 1 to 3.
            LZKO_Parse_SegmentBuffer(in, sub.ID - ZKO::CHUNK_SEGMENTBUFFER + 1);
            break;
        case ZKO::CHUNK_SEGMENTPIVOT:
            LZKO_Parse_SegmentPivot(in);
            break;
        case ZKO::CHUNK_SEGMENTMATRIX:
            LZKO_Parse_SegmentMatrix(in);
            break;
        case ZKO::CHUNK_ROTATIONKEYS:
            LZKO_Parse_SegmentRotKeys(in);
            break;
        case ZKO::CHUNK_POSITIONKEYS:
            LZKO_Parse_SegmentPosKeys(in);
            break;
        case ZKO::CHUNK_SCALEKEYS:
            LZKO_Parse_SegmentSclKeys(in);
            break;
        case ZKO::CHUNK_SEGMENTLINKS:
            LZKO_Parse_SegmentLinks(in);
            break;
        default: // 0x1060 and unknown ids
            break;
        }
    });
    CurrentSegment = nullptr;
}

// A name chunk is what moves on to the next segment; the chunks after it apply to that segment
// until another name comes.
void ZKZKOFileReader::LZKO_Parse_SegmentName(ByteReader& in) {
    ++CurrentSegmentNumber;
    // Names beyond the announced count do not refuse the file. They clear CurrentSegment, so their
    // chunks are ignored.
    if (CurrentSegmentNumber >= NumSegments) {
        CurrentSegment = nullptr;
        return;
    }
    char name[ZKO::MaxStringBytes];
    if (!in.String(name)) {
        Refuse("a segment name without its end");
        return;
    }
    CurrentSegment = Object->Segments[std::size_t(CurrentSegmentNumber)];
    CurrentSegment->Name = name;
    CurrentSegment->Index = CurrentSegmentNumber;
    CurrentSegment->NumTexCoordSets = 0;
}

// Replaces the whole flags word. The hardware bit is settled later by Load, according to the
// engine settings.
void ZKZKOFileReader::LZKO_Parse_SegmentFlags(ByteReader& in) {
    CurrentSegment->Flags = in.Dword();
    Check(in, "cut segment flags");
}

void ZKZKOFileReader::LZKO_Parse_SegmentBBox(ByteReader& in) {
    ReadBoxRecord(in, &CurrentSegment->BoundingBox, &CurrentSegment->BoundingSphere);
    Check(in, "a cut segment box");
}

// Reads the vertices of the current segment. They have to come before the faces, whose corners are
// checked against NumVertices and keep pointers into this array.
void ZKZKOFileReader::LZKO_Parse_Vertices(ByteReader& in) {
    ZKSegment* segment = CurrentSegment;
    const std::uint32_t n = in.Dword();
    // The byte count is formed in 64 bits and compared with the chunk before any memory is
    // requested, so n cannot exceed what the file really holds.
    if (!in.Has(std::uint64_t(n) * ZKO::VertexRecordSize) || in.Failed) {
        Refuse("more vertices than the chunk holds");
        return;
    }
    // Face corners point into the vertex array, so it must not be replaced once it exists.
    if (segment->Vertices || segment->Faces) {
        Refuse("a second vertex list for one segment");
        return;
    }
    if (n == 0)
        return;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * n));
    segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * n));
    if (!segment->Vertices || !segment->VertexData) {
        Refuse("no memory for the vertices");
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const ZKO::ZKO_VERTEX_RECORD record = ZKO::ReadVertexRecord(in);
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = record.x;
        v.y = record.y;
        v.z = record.z;
        // Normals are stored multiplied by 1024: a stored 512 becomes 0.5.
        v.nx = record.nx / 1024.0f;
        v.ny = record.ny / 1024.0f;
        v.nz = record.nz / 1024.0f;
        // The two arrays run in parallel, with each vertex pointing at the data entry of the same
        // index.
        v.Data = &segment->VertexData[i];
    }
    // Set only after every vertex is filled, since face and buffer indices are checked against it.
    segment->NumVertices = std::int32_t(n);
}

// Reads the faces of the current segment and resolves their corners, materials and texture scale
// right away. Vertices, materials and textures must all have been read by then.
void ZKZKOFileReader::LZKO_Parse_Faces(ByteReader& in) {
    ZKSegment* segment = CurrentSegment;
    // Only the current version has the full record. Newer versions have been refused, so anything
    // else here is older and uses the short one.
    const bool full = Version == ZKO::CurrentVersion;
    const int size = full ? ZKO::FaceRecordSize : ZKO::ShortFaceRecordSize;
    const std::uint32_t n = in.Dword();
    if (!in.Has(std::uint64_t(n) * std::uint64_t(size)) || in.Failed) {
        Refuse("more faces than the chunk holds");
        return;
    }
    if (segment->Faces) {
        Refuse("a second face list for one segment");
        return;
    }
    if (n == 0)
        return;
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * n));
    if (!segment->Faces) {
        Refuse("no memory for the faces");
        return;
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        const ZKO::ZKO_FACE_RECORD r = ZKO::ReadFaceRecord(in, full);
        ZK_FACE& f = segment->Faces[k];
        for (int c = 0; c < 3; ++c) {
            // The comparison is unsigned, so a corner of 0xFFFFFFFF fails like any other number
            // that is too large. NumVertices counts what has been read so far, so faces placed
            // before their vertices are refused here.
            if (r.Vertices[c] >= std::uint32_t(segment->NumVertices)) {
                Refuse("a face corner past the segment's vertices");
                return;
            }
            f.Indices[c] = std::int32_t(r.Vertices[c]);
            f.Vertices[c] = ZK.GetVertexPointer(segment->Vertices, f.Indices[c]);
            f.Colors[c] = r.Values[c];
            f.NormalX[c] = r.NormalX[c];
            f.NormalY[c] = r.NormalY[c];
            f.NormalZ[c] = r.NormalZ[c];
        }
        // A material number outside the table gives a face without a material. Material buffers
        // treat this case differently and fall back to the last material.
        f.Material = r.Material < NumMaterials ? Materials[r.Material] : nullptr;
        f.Material2 = r.Material2 < NumMaterials ? Materials[r.Material2] : nullptr;
        // Coordinates are scaled by 255 and by the scale of the first-stage texture: 0.5 becomes
        // 127.5 with a UScale of 1 and 255 with a UScale of 2. Without a named texture in that
        // stage, the plain 255 applies.
        float uScale = 255.0f, vScale = 255.0f;
        if (f.Material && f.Material->StageTextures[0] &&
            !f.Material->StageTextures[0]->Name.empty()) {
            uScale = 255.0f * f.Material->StageTextures[0]->UScale;
            vScale = 255.0f * f.Material->StageTextures[0]->VScale;
        }
        for (int c = 0; c < 3; ++c) {
            f.u[c] = r.u[c] * uScale;
            f.v[c] = r.v[c] * vScale;
        }
        for (int a = 0; a < 3; ++a)
            f.FaceNormal[a] = r.Normal[a] / 1024.0f;
        f.Flags = r.Flags;
        f.Value = r.Value;
    }
    // Set only after all corners have passed. The coordinate arrays below are sized by the same n:
    // six floats a face, u and v for each of three corners.
    segment->NumFaces = std::int32_t(n);
    // Sets announced before the faces (by buffers or an early 0x4000) get
    // arrays now, so every counted set can be read for every face.
    for (int k = 0; k < std::min(segment->NumTexCoordSets, ZKSegment::MaxTexCoordSets); ++k)
        if (!segment->TexCoords[k])
            segment->TexCoords[k] = static_cast<float*>(ZK.malloc(sizeof(float) * 6 * n));
}

// Reads the additional coordinate sets for the faces already present. When the chunk comes before
// the faces, each set has size zero and only the number of sets is kept; LZKO_Parse_Faces then
// allocates the arrays.
void ZKZKOFileReader::LZKO_Parse_TexCoords(ByteReader& in) {
    ZKSegment* segment = CurrentSegment;
    const std::uint32_t s = in.Dword();
    if (s > std::uint32_t(ZKO::MaxTexCoordSets)) {
        Refuse("more than 15 texture-coordinate sets");
        return;
    }
    // Each face takes 24 bytes a set, two floats for each of three corners, so 100 faces need 2400
    // bytes a set.
    const std::uint64_t perSet = std::uint64_t(segment->NumFaces) * 24;
    if (!in.Has(perSet * s) || in.Failed) {
        Refuse("texture-coordinate sets larger than the chunk");
        return;
    }
    // Arrays from an earlier chunk, or allocated for sets that buffers announced, are replaced.
    // Each pointer is cleared with its memory, so returning early below leaves no pointer to freed
    // memory.
    for (float*& set : segment->TexCoords) {
        ZK.free(set);
        set = nullptr;
    }
    for (std::uint32_t k = 0; k < s && segment->NumFaces > 0; ++k) {
        float* set = static_cast<float*>(ZK.malloc(std::size_t(perSet)));
        if (!set) {
            Refuse("no memory for texture coordinates");
            return;
        }
        segment->TexCoords[k] = set;
        for (int i = 0; i < segment->NumFaces * 6; ++i)
            set[i] = in.Float();
    }
    segment->NumTexCoordSets = std::int32_t(s);
}

// Reads the stored vertex and index buffers of one segment: a block of pairs that is skipped, then
// the material buffers, each with a list of vertex buffers. Version 2 adds a map from buffer
// vertices to segment vertices, and version 3 adds a bone palette after the indices. Any count
// must be checked before use, as each decides where the next part starts.
void ZKZKOFileReader::LZKO_Parse_SegmentBuffer(ByteReader& in, int version) {
    ZKSegment* segment = CurrentSegment;
    // One table serves the whole object. It is made by the first buffer chunk, with an entry for
    // each segment, which is why the number of segments may not change afterwards. The test on
    // MaterialBuffers below relies on the new memory being zeroed.
    if (!Object->SegmentBuffers) {
        Object->SegmentBuffers = static_cast<ZK_SEGMENTBUFFER*>(
            ZK.malloc(sizeof(ZK_SEGMENTBUFFER) * Object->Segments.size()));
        if (!Object->SegmentBuffers) {
            Refuse("no memory for the segment buffers");
            return;
        }
    }
    ZK_SEGMENTBUFFER& entry = Object->SegmentBuffers[CurrentSegmentNumber];
    if (entry.MaterialBuffers) {
        Refuse("a second buffer list for one segment");
        return;
    }
    // The pairs are not kept. From version 2 on, four more bytes follow them, but only when there
    // are pairs: 3 pairs take 28 bytes, 0 pairs take none.
    const std::uint32_t pairs = in.Dword();
    if (pairs > 0)
        in.Skip(std::uint64_t(pairs) * 8 + (version >= 2 ? 4 : 0));
    // Each material buffer has at least a material number and a buffer count, so eight bytes
    // apiece is the least the chunk must still hold.
    const std::uint32_t m = in.Dword();
    if (in.Failed || !in.Has(std::uint64_t(m) * 8)) {
        Refuse("more material buffers than the chunk holds");
        return;
    }
    entry.TotalFaces = entry.TotalVertices = 0;
    if (m == 0)
        return;
    entry.MaterialBuffers =
        static_cast<ZK_MATERIALBUFFER*>(ZK.malloc(sizeof(ZK_MATERIALBUFFER) * m));
    if (!entry.MaterialBuffers) {
        Refuse("no memory for the material buffers");
        return;
    }
    entry.NumMaterialBuffers = std::int32_t(m);
    long software = 0;
    for (std::uint32_t b = 0; b < m; ++b) {
        ZK_MATERIALBUFFER& mb = entry.MaterialBuffers[b];
        const std::uint32_t number = in.Dword();
        // A number past the table falls back to the last material: with 4 materials, number 9
        // gives entry 3. Null is used only when there are no materials at all.
        ZKMaterial* material = NumMaterials > 0
                                   ? Materials[std::min<std::uint32_t>(number, NumMaterials - 1)]
                                   : nullptr;
        mb.Material = material;
        ZKVertexShader* shader = nullptr;
        if (material && material->VertexShaderName[0]) {
            // Looked up here as well as in Load, because CreateBuffer needs the shader now. A
            // shader chunk that comes after the segments is too late for this buffer.
            shader = static_cast<ZKVertexShader*>(
                ZK.FindResource(material->VertexShaderName, ZK_RESOURCE_VERTEXSHADER));
            // Without vertex shaders on the device this buffer and every later
            // one of the chunk are processed in software.
            if (ZK.Caps.VertexShaderProfile < 0)
                software = 1;
        }
        const std::uint32_t k = in.Dword();
        // The head of each vertex buffer is four 32-bit values, hence 16 bytes apiece.
        if (in.Failed || !in.Has(std::uint64_t(k) * 16)) {
            Refuse("more vertex buffers than the chunk holds");
            return;
        }
        // Points at the link to fill next, so buffers are appended in file order. Each one is
        // linked before it is filled and can be reached from the object even when its data is
        // refused.
        ZKVertexBuffer** tail = &mb.Buffers;
        for (std::uint32_t j = 0; j < k; ++j) {
            const std::uint32_t vertices = in.Dword();
            const std::uint32_t indices = in.Dword();
            const std::uint32_t fvf = in.Dword();
            const std::uint32_t stride = in.Dword();
            // What the rest of this record needs: in version 2, 4 vertices with stride 32 and 6
            // indices take 16 + 128 + 12 = 156 bytes. Version 3 adds 4 for the bone count; the
            // palette itself is checked when its length is known.
            const std::uint64_t bytes = (version >= 2 ? std::uint64_t(vertices) * 4 : 0) +
                                        std::uint64_t(vertices) * stride +
                                        std::uint64_t(indices) * 2 + (version == 3 ? 4 : 0);
            // Indices are 16-bit, so 65536 vertices at most; whole triangles only.
            if (in.Failed || !in.Has(bytes) || vertices > 65536 || indices % 3 != 0 ||
                (vertices > 0 && stride == 0) || stride > 4096 ||
                (!(fvf & 1) && vertices > 0 && stride != D3DXGetFVFVertexSize(fvf))) {
                // For a format with bit 0 clear, the stride must equal the size D3DX computes:
                // position, normal and one texture coordinate pair (0x112) take 32 bytes. Formats
                // with bit 0 set skip that test and depend on the comparison with the created
                // buffer further down.
                Refuse("a vertex buffer that does not fit its chunk or its format");
                return;
            }
            auto* buffer = new ZKVertexBuffer;
            *tail = buffer;
            tail = &buffer->Next;
            buffer->NumVertices = std::int32_t(vertices);
            buffer->NumIndices = std::int32_t(indices);
            buffer->VertexFormat = std::int32_t(fvf);
            buffer->Stride = std::int32_t(stride);
            // Version 1 stores no map, so there the array keeps what ZK.malloc returned.
            buffer->VertexMap = static_cast<std::int32_t*>(ZK.malloc(4 * std::size_t(vertices)));
            if (version >= 2) {
                for (std::uint32_t i = 0; i < vertices; ++i) {
                    const std::int32_t source = in.Int();
                    // A segment may consist of buffers alone. It then has no vertices to compare
                    // with, and the numbers are kept as they are.
                    if (segment->NumVertices > 0 &&
                        (source < 0 || source >= segment->NumVertices)) {
                        Refuse("a buffer vertex naming no segment vertex");
                        return;
                    }
                    buffer->VertexMap[i] = source;
                }
            }
            entry.TotalFaces += std::int32_t(indices / 3);
            entry.TotalVertices += std::int32_t(vertices);
            buffer->CreateBuffer(long(fvf), long(stride), long(vertices), long(indices), software,
                                 shader);
            const std::size_t vertexBytes = std::size_t(vertices) * stride;
            IDirect3DVertexBuffer9* vb = buffer->GetVertexBuffer();
            // A mesh sizes its buffer by the layout, not by the file's stride.
            D3DVERTEXBUFFER_DESC desc{};
            // The descriptor gives the real size of the buffer, which must hold everything the
            // copy below writes; a larger one is accepted.
            if (vb && (FAILED(vb->GetDesc(&desc)) || desc.Size < vertexBytes)) {
                Refuse("a vertex stride that does not match its layout");
                return;
            }
            // Without a buffer, or when the lock fails, the vertex bytes are still skipped so that
            // the indices are read from the right place.
            void* data = vb && vertexBytes ? ZK.LockVertexBuffer(vb) : nullptr;
            if (data) {
                in.Block(data, vertexBytes);
                ZK.UnlockVertexBuffer(vb);
            } else {
                in.Skip(vertexBytes);
            }
            if (indices > 0) {
                buffer->Indices =
                    static_cast<std::uint16_t*>(ZK.malloc(sizeof(std::uint16_t) * indices));
                // All indices are read and checked in the segment's own copy before the device
                // buffer is locked, so no index past the vertices reaches the device.
                for (std::uint32_t i = 0; i < indices; ++i) {
                    buffer->Indices[i] = in.Word();
                    if (buffer->Indices[i] >= vertices) {
                        Refuse("an index past its buffer's vertices");
                        return;
                    }
                }
                IDirect3DIndexBuffer9* ib = buffer->GetIndexBuffer();
                // The file stores 16-bit indices, but the created buffer may use 32-bit ones: 300
                // indices lock 600 or 1200 bytes, and each one is widened if needed.
                const long width = buffer->IndexBits == 32 ? 4 : 2;
                if (void* target = ib ? ZK.LockIndexBuffer(ib, long(indices) * width) : nullptr) {
                    for (std::uint32_t i = 0; i < indices; ++i) {
                        if (width == 4)
                            static_cast<std::uint32_t*>(target)[i] = buffer->Indices[i];
                        else
                            static_cast<std::uint16_t*>(target)[i] = buffer->Indices[i];
                    }
                    ZK.UnlockIndexBuffer(ib);
                }
            }
            if (version == 1 && ZK.Settings.UseMeshObjects)
                buffer->Optimize();
            // Bits 8 to 11 of a vertex format hold the number of texture coordinate sets. The
            // faces keep the first set in u and v, so only the others count here: 0x312 has three
            // sets and gives 2. Numbers above 8 count as none.
            const int texCount = int((fvf >> 8) & 0xF);
            const int extra = texCount >= 1 && texCount <= 8 ? texCount - 1 : 0;
            if (extra > segment->NumTexCoordSets) {
                // Faces read already get arrays for the new sets.
                for (int s = segment->NumTexCoordSets; s < extra && segment->NumFaces > 0; ++s)
                    if (!segment->TexCoords[s])
                        segment->TexCoords[s] = static_cast<float*>(
                            ZK.malloc(sizeof(float) * 6 * std::size_t(segment->NumFaces)));
                // Raised even when no faces have been read yet; LZKO_Parse_Faces then allocates
                // the arrays. The number never drops here, so the buffer with the most sets
                // decides.
                segment->NumTexCoordSets = extra;
            }
            if (version == 3) {
                const std::uint32_t bones = in.Dword();
                // Without bones the record ends here, with no first register after the count.
                if (bones == 0)
                    continue;
                const std::uint32_t first = in.Dword();
                // The size test at the head of the record covered only the bone count, so the list
                // needs a check of its own before it is allocated.
                if (in.Failed || !in.Has(std::uint64_t(bones) * 4)) {
                    Refuse("a bone palette larger than the chunk");
                    return;
                }
                auto* palette = static_cast<ZK_MATRIXPALETTE*>(ZK.malloc(sizeof(ZK_MATRIXPALETTE)));
                palette->Bones = static_cast<std::int32_t*>(ZK.malloc(4 * std::size_t(bones)));
                palette->NumBones = std::int32_t(bones);
                palette->FirstRegister = std::int32_t(first);
                for (std::uint32_t i = 0; i < bones; ++i)
                    palette->Bones[i] = in.Int();
                buffer->MatrixPalette = palette;
            }
        }
    }
    Check(in, "a cut segment buffer");
}

void ZKZKOFileReader::LZKO_Parse_SegmentPivot(ByteReader& in) {
    CurrentSegment->Pivot.x = in.Float();
    CurrentSegment->Pivot.y = in.Float();
    CurrentSegment->Pivot.z = in.Float();
    Check(in, "a cut pivot");
}

// The file holds the matrix transposed: its fourth value goes into stored.m[0][3] and ends up in
// Matrix.m[3][0]. All 16 values are read into a local first, so a cut chunk leaves the segment's
// matrix unchanged.
void ZKZKOFileReader::LZKO_Parse_SegmentMatrix(ByteReader& in) {
    D3DXMATRIX stored;
    for (int i = 0; i < 16; ++i)
        stored.m[i / 4][i % 4] = in.Float();
    if (Check(in, "a cut segment matrix"))
        D3DXMatrixTranspose(&CurrentSegment->Matrix, &stored);
}

namespace {

// Reads a key chunk's count and its records into the list; false when the
// chunk holds fewer records than it counts.
template <class List, class Read>
bool ReadKeys(ByteReader& in, List* list, std::uint64_t recordSize, Read read, int* lastFrame) {
    // The caller's recordSize must match what its read function consumes, because this one check
    // covers all the records and the loop does not test again.
    const std::uint32_t n = in.Dword();
    if (in.Failed || !in.Has(std::uint64_t(n) * recordSize))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto* key = list->AddKey();
        // The frame can be compared only after the record has been read into the key. The maximum
        // runs over all key types and segments: rotation keys up to frame 30 and position keys up
        // to 45 leave 45.
        read(in, key);
        *lastFrame = std::max(*lastFrame, int(key->Frame));
    }
    return true;
}

} // namespace

// The three key parsers differ only in list, record size and read function. They share
// LastKeyframe, which Load copies to the object.
void ZKZKOFileReader::LZKO_Parse_SegmentRotKeys(ByteReader& in) {
    if (!ReadKeys(in, CurrentSegment->Keyframes->RotationKeys, ZKO::RotationKeySize,
                  ZKO::ReadRotationKey, &LastKeyframe))
        Refuse("more rotation keys than the chunk holds");
}

void ZKZKOFileReader::LZKO_Parse_SegmentPosKeys(ByteReader& in) {
    if (!ReadKeys(in, CurrentSegment->Keyframes->PositionKeys, ZKO::PositionKeySize,
                  ZKO::ReadPositionKey, &LastKeyframe))
        Refuse("more position keys than the chunk holds");
}

void ZKZKOFileReader::LZKO_Parse_SegmentSclKeys(ByteReader& in) {
    if (!ReadKeys(in, CurrentSegment->Keyframes->ScaleKeys, ZKO::ScaleKeySize, ZKO::ReadScaleKey,
                  &LastKeyframe))
        Refuse("more scale keys than the chunk holds");
}

// Reads three segment numbers, in the order child, sibling, parent, where -1 stands for no link.
// They are collected in a local array first, so the segment gets all three links or none.
void ZKZKOFileReader::LZKO_Parse_SegmentLinks(ByteReader& in) {
    ZKSegment* links[3] = {};
    for (ZKSegment*& link : links) {
        const std::int32_t number = in.Int();
        if (number == -1)
            continue;
        if (number < 0 || number >= NumSegments) {
            Refuse("a link to a segment the object does not have");
            return;
        }
        link = Object->Segments[std::size_t(number)];
    }
    // Tested before the links are stored, because a cut chunk can yield numbers that are not in
    // the file.
    if (!Check(in, "cut links"))
        return;
    CurrentSegment->Child = links[0];
    CurrentSegment->Sibling = links[1];
    CurrentSegment->Parent = links[2];
}

// ---- Shaders ----------------------------------------------------------------------

void ZKZKOFileReader::LZKO_Parse_VertexShaders(ByteReader& in, int version) {
    const std::uint16_t count = in.Word();
    const int constantSize = version == 3 ? ZKO::ConstantSize : ZKO::ShortConstantSize;
    for (int r = 0; r < count && !Refused; ++r) {
        char name[ZKO::MaxStringBytes];
        if (!in.String(name)) {
            Refuse("a vertex shader name without its end");
            return;
        }
        // A shader of that name is shared: its record is read past, not used.
        const bool exists = ZK.FindResource(name, ZK_RESOURCE_VERTEXSHADER) != nullptr;
        ZKVertexShader* shader = nullptr;
        if (!exists) {
            shader =
                static_cast<ZKVertexShader*>(ZK.CreateResource(name, ZK_RESOURCE_VERTEXSHADER));
            // Noted right away, so that Discard also deletes a shader whose record turns out to be
            // cut.
            Created.push_back(shader);
        }
        const std::uint32_t declaration = in.Dword();
        std::uint32_t kind = 0;
        if (version == 3)
            kind = in.Dword();
        bool ok =
            ReadBlock(in, shader ? &shader->Code : nullptr, shader ? &shader->CodeLength : nullptr);
        // Version 1 records go straight from the code to the constants. The calls are chained, so
        // after a failed block nothing more is read from a position that is no longer known.
        if (ok && version >= 2) {
            ok = ReadBlock(in, shader ? &shader->FVFText : nullptr,
                           shader ? &shader->FVFTextLength : nullptr) &&
                 ReadBlock(in, shader ? &shader->DeclarationText : nullptr,
                           shader ? &shader->DeclarationTextLength : nullptr);
        }
        if (!ok || !ReadConstants(in, shader, constantSize)) {
            Refuse("a vertex shader record larger than its chunk");
            return;
        }
        // A shared shader keeps its own code and declaration and is not initialized again.
        if (!shader)
            continue;
        // Version 3 packs two values into one: 0x00020112 gives profile 2 and vertex format 0x112.
        // Older records use the whole value as the format.
        if (version == 3) {
            shader->Profile = std::int32_t(declaration >> 16);
            shader->VertexFormat = std::int32_t(declaration & 0xFFFF);
            shader->Language = std::int32_t(kind);
        } else {
            shader->Profile = 0;
            shader->VertexFormat = std::int32_t(declaration);
        }
        const char* text = shader->DeclarationText;
        // A text that is empty or begins with a carriage return holds no declaration, and the
        // vertex format is used instead.
        const bool ownDeclaration = version >= 2 && text && text[0] && text[0] != '\r';
        D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
        // In version 3, a kind other than 0 or 2 is initialized without a declaration, even if the
        // record has a text for one. Otherwise the record's own text comes first, and the
        // declaration derived from the vertex format is the fallback.
        if (version == 3 && kind != 0 && kind != 2) {
            shader->Initialize(nullptr);
        } else if (ownDeclaration) {
            ZK.ParseVertexDecl(text, elements, int(MAX_FVF_DECL_SIZE));
            shader->Initialize(elements);
        } else {
            shader->Initialize(ZK.GetVertexShaderDecl(shader->VertexFormat));
        }
    }
    Check(in, "a cut vertex shader list");
}

// Works like the vertex shader list with a simpler record: one value, the code and the constants.
// The short constants are used by version 1 only, whereas vertex shaders keep them up to version
// 2.
void ZKZKOFileReader::LZKO_Parse_PixelShaders(ByteReader& in, int version) {
    const std::uint16_t count = in.Word();
    const int constantSize = version == 1 ? ZKO::ShortConstantSize : ZKO::ConstantSize;
    for (int r = 0; r < count && !Refused; ++r) {
        char name[ZKO::MaxStringBytes];
        if (!in.String(name)) {
            Refuse("a pixel shader name without its end");
            return;
        }
        const bool exists = ZK.FindResource(name, ZK_RESOURCE_PIXELSHADER) != nullptr;
        ZKPixelShader* shader = nullptr;
        if (!exists) {
            shader = static_cast<ZKPixelShader*>(ZK.CreateResource(name, ZK_RESOURCE_PIXELSHADER));
            Created.push_back(shader);
        }
        const std::uint32_t value = in.Dword();
        if (version == 4)
            in.Dword(); // a third value the engine's pixel shaders do not keep
        const bool ok =
            ReadBlock(in, shader ? &shader->Code : nullptr, shader ? &shader->CodeLength : nullptr);
        if (!ok || !ReadConstants(in, shader, constantSize)) {
            Refuse("a pixel shader record larger than its chunk");
            return;
        }
        if (!shader)
            continue;
        // The halves lie the other way round than in vertex shaders: 0x00010003 gives profile 3
        // from the low half and language 1 from the high half.
        if (version == 4) {
            shader->Profile = std::int32_t(value & 0xFFFF);
            shader->Language = std::int32_t(value >> 16);
        } else {
            shader->Profile = std::int32_t(value);
            shader->Language = 0;
        }
        // Called last, when code, constants, profile and language are all in place.
        shader->Initialize();
    }
    Check(in, "a cut pixel shader list");
}

} // namespace Zelkor
