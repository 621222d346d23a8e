// ZKEngine::Load3DS and the chunk parsers of ZK3DSFileReader. The file is read
// whole; chunks are walked by their lengths inside their parents, and a parser
// reads only up to its chunk's end. Checks that fail refuse the file: one log
// line, and the object, materials and camera made so far are deleted.
#include "Models/Formats/ZK_3DSFileReader.h"
#include "Models/Formats/ZK_ImportNames.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Turns a 3DS file into an engine object with segments, materials, textures and an optional
// camera. Load opens the file and hands the main chunk to L3DS_Parse, which goes through the mesh
// data and the keyframer with Walk. The parsers share state: CurrentMaterial, CurrentObjectName
// and CurrentSegment tell a nested parser what it fills, while Created and Referenced tell Discard
// what to give back. Vertices keep the file's axes until L3DS_WorldToLocal runs at the end, but
// pivots and object keys are converted as they are read. A failed read sets Refused and yields
// zeros, so callers test the flag before they use values.
constexpr int HeaderSize = 6;
// Keyframer nodes nest only a few levels; deeper walking is not a real file.
constexpr int MaxDepth = 16;
// Two frames between 0 and 2^30 differ by at most 2^30, which a signed 32-bit integer holds. The
// file stores the number as an unsigned dword, so without a limit a large one would turn negative
// as a frame.
constexpr std::uint32_t MaxFrame = 1u << 30;

// Values of the 16-bit ID that opens a chunk. The same ID is looked for only inside the parent
// whose parser tests for it; an ID no parser tests for is stepped over by its length.
enum : std::uint16_t {
    CHUNK_MAIN = 0x4D4D,
    CHUNK_MESHDATA = 0x3D3D,
    CHUNK_MATERIAL = 0xAFFF,
    CHUNK_MATNAME = 0xA000,
    CHUNK_DIFFUSE = 0xA020,
    CHUNK_TEXTURE = 0xA200,
    CHUNK_REFLECTION = 0xA220,
    CHUNK_MAPFILE = 0xA300,
    CHUNK_MAPPARAMS = 0xA351,
    CHUNK_COLOR_F = 0x0010,
    CHUNK_COLOR_24 = 0x0011,
    CHUNK_OBJECT = 0x4000,
    CHUNK_TRIMESH = 0x4100,
    CHUNK_VERTICES = 0x4110,
    CHUNK_FACES = 0x4120,
    CHUNK_FACEMATERIAL = 0x4130,
    CHUNK_TEXVERTS = 0x4140,
    CHUNK_MESHMATRIX = 0x4160,
    CHUNK_LIGHT = 0x4600,
    CHUNK_CAMERA = 0x4700,
    CHUNK_KEYFRAMER = 0xB000,
    CHUNK_KFHEADER = 0xB00A,
    CHUNK_OBJNODE = 0xB002,
    CHUNK_CAMNODE = 0xB003,
    CHUNK_TARGETNODE = 0xB004,
    CHUNK_NODEID = 0xB030,
    CHUNK_NODEHEADER = 0xB010,
    CHUNK_INSTANCE = 0xB011,
    CHUNK_PIVOT = 0xB013,
    CHUNK_POSTRACK = 0xB020,
    CHUNK_ROTTRACK = 0xB021,
    CHUNK_SCLTRACK = 0xB022,
    CHUNK_FOVTRACK = 0xB023,
    CHUNK_ROLLTRACK = 0xB024,
};

// Z-up to Y-up.
D3DXVECTOR3 Swizzle(const D3DXVECTOR3& v) {
    // Swapping two axes is a reflection, so it also reverses handedness: L3DS_parse_rot_track
    // negates its angles and L3DS_WorldToLocal flips the faces to make up for it. Applying the
    // swap twice gives the input back.
    return {v.x, v.z, v.y};
}

} // namespace

// The reader lives for one call. Load does not reset Refused or the lists it fills, so a reader
// serves a single file.
ZKObject* ZKEngine::Load3DS(const char* name, float scale, int flags) {
    ZK3DSFileReader reader;
    return reader.Load(name, scale, flags);
}

// ---- Reading -----------------------------------------------------------------------

void ZK3DSFileReader::Refuse(const char* reason) {
    // Only the first reason is logged; failures that follow from it stay silent. The flag is not
    // cleared again, and it ends the loops in Walk and in the track parsers.
    if (!Refused)
        ZK.LogMessage(2, "3DS file %s not loaded: %s", FileName.c_str(), reason);
    Refused = true;
}

// Little-endian: the bytes 34 12 give 0x1234. On a short chunk Position moves to the end, so later
// reads against the same end fail too and a caller may read several values before it tests Refused
// once.
std::uint16_t ZK3DSFileReader::read_uword(int end) {
    if (!Has(end, 2)) {
        Refuse("a value past its chunk");
        Position = end;
        return 0;
    }
    const std::uint16_t v = std::uint16_t(Data[Position] | Data[Position + 1] << 8);
    Position += 2;
    return v;
}

std::uint32_t ZK3DSFileReader::read_dword(int end) {
    if (!Has(end, 4)) {
        Refuse("a value past its chunk");
        Position = end;
        return 0;
    }
    std::uint32_t v = 0;
    // Starts with the highest byte, so 78 56 34 12 becomes 0x12345678 whatever the machine's own
    // byte order is.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | Data[Position + i];
    Position += 4;
    return v;
}

float ZK3DSFileReader::read_float(int end) {
    const std::uint32_t bits = read_dword(end);
    float f;
    // Copies the bit pattern instead of converting the number. After a failed read the bits are
    // zero, which gives 0.0f.
    std::memcpy(&f, &bits, 4);
    return f;
}

D3DXVECTOR3 ZK3DSFileReader::read_vector(int end) {
    D3DXVECTOR3 v;
    v.x = read_float(end);
    v.y = read_float(end);
    v.z = read_float(end);
    return v;
}

// Reads up to a zero byte that must lie before end, and leaves Position just past it, where the
// data after the name begins. An empty name is accepted. On false the file has been refused and
// out may hold part of a name.
bool ZK3DSFileReader::read_string(int end, std::string& out) {
    out.clear();
    while (Position < end && Data[Position] != 0) {
        if (int(out.size()) >= MaxName) {
            Refuse("a name longer than 256 characters");
            return false;
        }
        out.push_back(char(Data[Position++]));
    }
    if (Position >= end) {
        Refuse("a name without its end");
        return false;
    }
    ++Position; // the terminator
    return true;
}

// Materials, meshes, cameras and keyframer nodes all pass their names through here, so a name
// still matches when another chunk refers to it.
std::string ZK3DSFileReader::L3DS_cleanup_name(const char* name) {
    return ImportNames::Identifier(name);
}

// The header is an ID of two bytes and a length of four, and the length counts the header itself.
// False means fewer than six bytes are left in the file, which is not a refusal. The caller must
// still check Length and End against the parent.
bool ZK3DSFileReader::L3DS_BeginChunk(ZK_3DSCHUNKHEADER& chunk) {
    chunk = ZK_3DSCHUNKHEADER();
    if (!Has(Size, HeaderSize))
        return false;
    chunk.Start = Position;
    chunk.ID = read_uword(Size);
    const std::uint32_t length = read_dword(Size);
    // Lengths above the signed range are clamped instead of turning negative.
    chunk.Length = length > 0x7FFFFFFFu ? 0x7FFFFFFF : std::int32_t(length);
    // Added in 64 bits: a chunk at 100 with length 0x7FFFFFFF would overflow an int, but here End
    // becomes 0x7FFFFFFF, which Walk then finds to lie beyond the parent.
    chunk.End = int(std::min<std::int64_t>(std::int64_t(chunk.Start) + chunk.Length, 0x7FFFFFFF));
    return true;
}

void ZK3DSFileReader::L3DS_EndChunk(const ZK_3DSCHUNKHEADER& chunk) {
    // Sets Position from the header and not from what was read, so a parser may stop early or
    // leave Position anywhere within its chunk.
    Position = std::min(chunk.End, Size);
}

// Sub-chunks from `from` to the parent's end; a sub-chunk is handled only when
// it ends within its parent, and the walk stops at the first that does not.
template <typename Handler>
void ZK3DSFileReader::Walk(const ZK_3DSCHUNKHEADER& parent, int from, Handler handle) {
    // Depth counts the walks now open, so each way out below must take its own step back. Sixteen
    // nested walks pass and the seventeenth refuses the file.
    if (++Depth > MaxDepth) {
        Refuse("chunks nested too deep");
        --Depth;
        return;
    }
    // A parent whose length runs past the file is read as far as the file goes.
    const int end = std::min(parent.End, Size);
    Position = from;
    while (!Refused && Position + HeaderSize <= end) {
        ZK_3DSCHUNKHEADER chunk;
        if (!L3DS_BeginChunk(chunk))
            break;
        // Without this a length of 0 would put Position back on the same header and the loop would
        // not end.
        if (chunk.Length < HeaderSize) {
            Refuse("a chunk shorter than its header");
            break;
        }
        if (chunk.End > end)
            break;
        handle(chunk);
        L3DS_EndChunk(chunk);
    }
    --Depth;
}

// ---- The load ----------------------------------------------------------------------

ZKObject* ZK3DSFileReader::Load(const char* name, float scale, int flags) {
    FileName = name ? name : "";
    Flags = flags;
    Scale = scale;
    Camera = nullptr;
    HighestFrame = -1;
    SegmentCount = 0;
    // Up to the check of the main chunk no resource has been made, so these early returns need no
    // Discard and write no log line here.
    if (!File.fopen(FileName.c_str()))
        return nullptr;
    // Data is borrowed from File: it is good only until fclose, after which it is set to null.
    // Anything kept from the file has to be copied out during the parse.
    Data = File.Data;
    Size = File.Size;
    Position = 0;
    ZK_3DSCHUNKHEADER main;
    if (!Data || !L3DS_BeginChunk(main) || main.ID != CHUNK_MAIN) {
        File.fclose();
        return nullptr;
    }
    L3DS_Parse(main);
    File.fclose();
    Data = nullptr;
    // Refused can be set with Object already built in part, so the object is given up as a whole
    // and not returned half filled.
    if (Refused || !Object) {
        Discard();
        return nullptr;
    }
    Referenced.clear(); // the materials keep the references LoadTexture took
    // Stays -1 when the file holds no keys. Camera keys count towards it as well as those of the
    // object's segments.
    Object->LastKeyframe = HighestFrame;
    Object->SetFaceFlags(0x02, 0);
    // The normals and the bounding box are computed here because L3DS_Parse has by now moved the
    // vertices to local coordinates and flipped the faces. The conversion to the hardware format
    // comes last, when the vertex data is complete.
    Object->InitializeFaceNormals();
    Object->InitializeVertexNormals();
    Object->CalculateBoundingBox();
    if (ZK.Settings.HardwarePipeline)
        Object->ConvertToTnL();
    return Object;
}

// Undoes a refused load. The object goes first, then the materials and camera in Created, and last
// the texture references that LoadTexture took, so the textures are let go after their users. The
// lists are cleared so that nothing is given back twice.
void ZK3DSFileReader::Discard() {
    if (Object)
        ZK.DeleteResource(Object);
    Object = nullptr;
    for (ZKEngineResource* resource : Created)
        ZK.DeleteResource(resource);
    Created.clear();
    for (ZKEngineResource* resource : Referenced)
        resource->Release();
    Referenced.clear();
    Camera = nullptr;
}

// Makes the object before the walk, since the mesh and keyframer parsers add to it. The conversion
// to local coordinates waits until the walk is over: keyframer nodes look segments up by name and
// may still add dummy segments.
void ZK3DSFileReader::L3DS_Parse(const ZK_3DSCHUNKHEADER& main) {
    Object = static_cast<ZKObject*>(ZK.CreateResource(FileName.c_str(), ZK_RESOURCE_OBJECT));
    if (!Object) {
        Refuse("no object");
        return;
    }
    Walk(main, main.Start + HeaderSize, [this](const ZK_3DSCHUNKHEADER& chunk) {
        if (chunk.ID == CHUNK_MESHDATA)
            L3DS_parse_meshdata(chunk);
        else if (chunk.ID == CHUNK_KEYFRAMER)
            L3DS_parse_kfdata(chunk);
    });
    if (!Refused)
        L3DS_WorldToLocal();
}

// ---- Mesh data ---------------------------------------------------------------------

void ZK3DSFileReader::L3DS_parse_meshdata(const ZK_3DSCHUNKHEADER& parent) {
    Walk(parent, parent.Start + HeaderSize, [this](const ZK_3DSCHUNKHEADER& chunk) {
        if (chunk.ID == CHUNK_MATERIAL)
            L3DS_parse_material_entry(chunk);
        else if (chunk.ID == CHUNK_OBJECT)
            L3DS_parse_object(chunk);
    });
    // Done after the walk, when the faces of all meshes in this chunk have their materials.
    MarkReflectiveSegments();
}

void ZK3DSFileReader::L3DS_parse_material_entry(const ZK_3DSCHUNKHEADER& parent) {
    // Colours and maps that come before the entry's name, or in an entry that makes no material,
    // find null here and are read without effect. Otherwise they would change the material of the
    // entry before.
    CurrentMaterial = nullptr;
    Walk(parent, parent.Start + HeaderSize, [this, &parent](const ZK_3DSCHUNKHEADER& chunk) {
        const int end = chunk.End;
        Position = chunk.Start + HeaderSize;
        switch (chunk.ID) {
        case CHUNK_MATNAME: {
            std::string name;
            if (!read_string(end, name) || (Flags & NoMaterials))
                return;
            const std::string clean = L3DS_cleanup_name(name.c_str());
            auto* material =
                static_cast<ZKMaterial*>(ZK.CreateResource(clean.c_str(), ZK_RESOURCE_MATERIAL));
            if (!material)
                return;
            // Recorded at once, so that a refusal anywhere later in the file deletes it.
            Created.push_back(material);
            material->SetRenderMethod(5);
            material->SetAlpha(255);
            material->BumpEnvMat00 = 1, material->BumpEnvMat01 = 0;
            material->BumpEnvMat10 = 0, material->BumpEnvMat11 = 1;
            material->BumpEnvLScale = 1;
            CurrentMaterial = material;
            break;
        }
        // Colours and maps: the chunks met from here to the entry's end.
        case CHUNK_DIFFUSE:
            L3DS_parse_diffuse(chunk.Start + HeaderSize, parent.End);
            break;
        case CHUNK_TEXTURE:
            L3DS_parse_texture(chunk.Start + HeaderSize, parent.End, false);
            break;
        case CHUNK_REFLECTION:
            L3DS_parse_texture(chunk.Start + HeaderSize, parent.End, true);
            break;
        default:
            break;
        }
    });
}

// Walks from the first sub-chunk of the diffuse entry to the end of the whole material. The
// made-up parent needs only an End, because Walk takes its start separately. Once this returns,
// the outer Walk sets Position back to the end of the diffuse chunk and goes on from there.
void ZK3DSFileReader::L3DS_parse_diffuse(int from, int end) {
    ZK_3DSCHUNKHEADER span;
    span.Start = from - HeaderSize;
    span.End = end;
    Walk(span, from, [this](const ZK_3DSCHUNKHEADER& chunk) {
        Position = chunk.Start + HeaderSize;
        if (chunk.ID == CHUNK_COLOR_F) {
            const D3DXVECTOR3 c = read_vector(chunk.End);
            if (!Refused && CurrentMaterial)
                CurrentMaterial->SetColor(c.x, c.y, c.z);
        } else if (chunk.ID == CHUNK_COLOR_24) {
            // The three bytes are taken straight from Data, past the read functions and their
            // checks, so the bounds are tested here.
            if (!Has(chunk.End, 3)) {
                Refuse("a colour past its chunk");
                return;
            }
            const std::uint8_t* rgb = Data + Position;
            if (CurrentMaterial)
                CurrentMaterial->SetColor(rgb[0], rgb[1], rgb[2]);
        }
    });
}

// Used for both plain and reflection maps, and both go into texture stage 0, so the map met last
// is the one that stays there. As in L3DS_parse_diffuse, the span runs to the end of the material
// entry.
void ZK3DSFileReader::L3DS_parse_texture(int from, int end, bool reflection) {
    ZK_3DSCHUNKHEADER span;
    span.Start = from - HeaderSize;
    span.End = end;
    Walk(span, from, [this, reflection](const ZK_3DSCHUNKHEADER& chunk) {
        Position = chunk.Start + HeaderSize;
        if (chunk.ID == CHUNK_MAPPARAMS) {
            read_uword(chunk.End);
            return;
        }
        if (chunk.ID != CHUNK_MAPFILE)
            return;
        std::string name;
        if (!read_string(chunk.End, name) || (Flags & NoTextures) || !CurrentMaterial)
            return;
        // The map's own file name: the engine keeps no extension to put in its place.
        ZKTexture* texture = ZK.LoadTexture(name.c_str());
        if (texture) {
            // The reference is remembered until the load succeeds. Load then just forgets it,
            // while Discard releases it.
            Referenced.push_back(texture);
            CurrentMaterial->SetTexture(0, texture);
        }
        // Does not depend on the texture having loaded: the material is set up for reflection
        // either way. The search keeps a material with several map chunks from being listed twice.
        if (reflection) {
            CurrentMaterial->SetRenderMethod(8);
            CurrentMaterial->SetEnvironmentMap(1);
            CurrentMaterial->SetEnvironmentAxis(2);
            if (std::find(ReflectiveMaterials.begin(), ReflectiveMaterials.end(),
                          CurrentMaterial) == ReflectiveMaterials.end())
                ReflectiveMaterials.push_back(CurrentMaterial);
        }
    });
}

// Materials come before every mesh in the file: the environment flag goes to
// the segments that use a reflection-mapped material.
void ZK3DSFileReader::MarkReflectiveSegments() {
    if (ReflectiveMaterials.empty() || !Object)
        return;
    for (ZKSegment* segment : Object->Segments)
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k)
            if (std::find(ReflectiveMaterials.begin(), ReflectiveMaterials.end(),
                          segment->Faces[k].Material) != ReflectiveMaterials.end()) {
                segment->Flags |= 0x20;
                // One reflective face is enough to flag the segment.
                break;
            }
}

void ZK3DSFileReader::L3DS_parse_object(const ZK_3DSCHUNKHEADER& parent) {
    Position = parent.Start + HeaderSize;
    std::string name;
    if (!read_string(parent.End, name))
        return;
    CurrentObjectName = L3DS_cleanup_name(name.c_str());
    // The sub-chunks begin right behind the name's terminator, where read_string left Position.
    // The name serves a mesh or a camera, whichever follows.
    Walk(parent, Position, [this](const ZK_3DSCHUNKHEADER& chunk) {
        if (chunk.ID == CHUNK_TRIMESH)
            L3DS_parse_trimesh(chunk);
        else if (chunk.ID == CHUNK_CAMERA)
            L3DS_parse_camera(chunk);
        // Lights (0x4600) are passed over.
    });
}

// Adds a segment and fills it from sub-chunks. Vertices have to come before faces and texture
// coordinates, which are checked against NumVertices.
void ZK3DSFileReader::L3DS_parse_trimesh(const ZK_3DSCHUNKHEADER& parent) {
    ZKSegment* segment = Object->AddSegment(CurrentObjectName.c_str());
    segment->Index = SegmentCount;
    // Marks a mesh that no keyframer node has claimed yet; node headers put the real id here.
    segment->NodeId = -1;
    D3DXMatrixIdentity(&segment->MeshMatrix);
    // Grows together with Object->Segments and is reached through the segment's Index. The
    // identity covers a mesh that brings no matrix, so L3DS_WorldToLocal needs no special case.
    InverseMeshMatrices.resize(Object->Segments.size());
    D3DXMatrixIdentity(&InverseMeshMatrices.back());
    CurrentSegment = segment;
    Walk(parent, parent.Start + HeaderSize, [this](const ZK_3DSCHUNKHEADER& chunk) {
        switch (chunk.ID) {
        case CHUNK_VERTICES:
            L3DS_parse_vertices(chunk);
            break;
        case CHUNK_FACES:
            L3DS_parse_faces(chunk);
            break;
        case CHUNK_TEXVERTS:
            L3DS_parse_texverts(chunk);
            break;
        case CHUNK_MESHMATRIX:
            L3DS_parse_matrix(chunk);
            break;
        default:
            break;
        }
    });
    if (!Refused)
        L3DS_FixTextureScaleD3D(segment);
    CurrentSegment = nullptr;
    ++SegmentCount;
}

// Reads a count and then twelve bytes per vertex. The positions stay unscaled and in the file's
// axes, as L3DS_WorldToLocal applies the inverse mesh matrix before it scales and swaps.
void ZK3DSFileReader::L3DS_parse_vertices(const ZK_3DSCHUNKHEADER& chunk) {
    ZKSegment* segment = CurrentSegment;
    Position = chunk.Start + HeaderSize;
    const int count = read_uword(chunk.End);
    if (Refused)
        return;
    if (segment->Vertices) {
        Refuse("a second vertex list in one mesh");
        return;
    }
    // The count has 16 bits, so the product is at most 65535 * 12 = 786420 and cannot overflow.
    if (!Has(chunk.End, count * 12)) {
        Refuse("more vertices than the chunk holds");
        return;
    }
    // At least one element, so that an empty list still gives a request of non-zero size.
    const std::size_t n = std::size_t(std::max(count, 1));
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * n));
    segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * n));
    if (!segment->Vertices || !segment->VertexData) {
        Refuse("out of memory");
        return;
    }
    segment->NumVertices = count;
    for (int i = 0; i < count; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        const D3DXVECTOR3 p = read_vector(chunk.End);
        v.x = p.x, v.y = p.y, v.z = p.z;
        // Ties the vertex to its entry in the parallel array; L3DS_FixTextureScaleD3D reaches the
        // texture coordinates through this pointer.
        v.Data = &segment->VertexData[i];
    }
}

// A face is eight bytes: three corner indices and a flag word. Behind the list come sub-chunks
// that give materials to groups of these faces.
void ZK3DSFileReader::L3DS_parse_faces(const ZK_3DSCHUNKHEADER& chunk) {
    ZKSegment* segment = CurrentSegment;
    Position = chunk.Start + HeaderSize;
    const int count = read_uword(chunk.End);
    if (Refused)
        return;
    if (segment->Faces) {
        Refuse("a second face list in one mesh");
        return;
    }
    if (!Has(chunk.End, count * 8)) {
        Refuse("more faces than the chunk holds");
        return;
    }
    segment->Faces =
        static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(std::max(count, 1))));
    if (!segment->Faces) {
        Refuse("out of memory");
        return;
    }
    segment->NumFaces = count;
    for (int k = 0; k < count; ++k) {
        ZK_FACE& face = segment->Faces[k];
        for (int c = 0; c < 3; ++c) {
            const int index = read_uword(chunk.End);
            // Also catches a face list that comes before its vertices. The check has to precede
            // the pointer taken from the index below.
            if (index >= segment->NumVertices) {
                Refuse("a face corner beyond the vertices");
                return;
            }
            face.Indices[c] = index;
            face.Vertices[c] = ZK.GetVertexPointer(segment->Vertices, index);
        }
        for (int c = 0; c < 3; ++c) // lit with the vertex normals
            face.NormalX[c] = face.NormalY[c] = face.NormalZ[c] = FLT_MAX;
        const std::uint16_t flags = read_uword(chunk.End);
        face.Value = flags;
        // The three low bits move to other places: 0x04 to 0x10, 0x02 to 0x08 and 0x01 to 0x40. A
        // file value of 0x05 thus becomes 0x50. The unchanged word stays in Value.
        face.Flags = std::uint8_t((flags & 0x04 ? 0x10 : 0) | (flags & 0x02 ? 0x08 : 0) |
                                  (flags & 0x01 ? 0x40 : 0));
    }
    // Starts at Position, which now stands count * 8 bytes behind the count.
    Walk(chunk, Position, [this, count](const ZK_3DSCHUNKHEADER& sub) {
        if (sub.ID == CHUNK_FACEMATERIAL)
            L3DS_parse_material(sub, count);
    });
}

// Gives one material to the faces it lists by index. If no material has that name, for instance
// because NoMaterials kept it from being made, the faces get null. A face listed in two groups
// keeps the later one.
void ZK3DSFileReader::L3DS_parse_material(const ZK_3DSCHUNKHEADER& chunk, int faceCount) {
    ZKSegment* segment = CurrentSegment;
    Position = chunk.Start + HeaderSize;
    std::string name;
    if (!read_string(chunk.End, name))
        return;
    const std::string clean = L3DS_cleanup_name(name.c_str());
    auto* material = static_cast<ZKMaterial*>(ZK.FindResource(clean.c_str(), ZK_RESOURCE_MATERIAL));
    const int count = read_uword(chunk.End);
    if (Refused)
        return;
    if (!Has(chunk.End, count * 2)) {
        Refuse("more material faces than the chunk holds");
        return;
    }
    for (int i = 0; i < count; ++i) {
        const int face = read_uword(chunk.End);
        if (face >= faceCount) {
            Refuse("a material face beyond the faces");
            return;
        }
        segment->Faces[face].Material = segment->Faces[face].Material2 = material;
    }
}

void ZK3DSFileReader::L3DS_parse_texverts(const ZK_3DSCHUNKHEADER& chunk) {
    ZKSegment* segment = CurrentSegment;
    Position = chunk.Start + HeaderSize;
    const int count = read_uword(chunk.End);
    if (Refused)
        return;
    // VertexData has one entry per vertex, so a longer list would write past it. Fewer coordinates
    // than vertices are accepted.
    if (count > segment->NumVertices) {
        Refuse("more texture coordinates than vertices");
        return;
    }
    if (!Has(chunk.End, count * 8)) {
        Refuse("more texture coordinates than the chunk holds");
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float u = read_float(chunk.End);
        const float v = read_float(chunk.End);
        segment->VertexData[i].u = u;
        // Turns the vertical direction round: a v of 0.25 in the file becomes 0.75.
        segment->VertexData[i].v = 1 - v;
    }
}

void ZK3DSFileReader::L3DS_parse_matrix(const ZK_3DSCHUNKHEADER& chunk) {
    ZKSegment* segment = CurrentSegment;
    Position = chunk.Start + HeaderSize;
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // The file holds four rows of three floats. The fourth column keeps the identity's 0, 0, 0, 1,
    // and the last row is the translation.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            m.m[row][column] = read_float(chunk.End);
    if (Refused)
        return;
    segment->MeshMatrix = m;
    // Kept for L3DS_WorldToLocal, which takes the vertices back out of the mesh's placement with
    // it.
    ZK.MatrixInvert(&m, &InverseMeshMatrices[std::size_t(segment->Index)]);
}

// Writes the texture coordinates per face corner, since one vertex may be shared by faces whose
// textures have different scales. With UScale 1 a u of 0.5 becomes 127.5. Faces without a texture
// are left alone.
void ZK3DSFileReader::L3DS_FixTextureScaleD3D(ZKSegment* segment) {
    for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
        ZK_FACE& face = segment->Faces[k];
        const ZKTexture* texture = face.Material ? face.Material->StageTextures[0] : nullptr;
        if (!texture)
            continue;
        for (int c = 0; c < 3; ++c) {
            const ZK_VERTEX_DATA& data = *face.Vertices[c]->Data;
            face.u[c] = data.u * 255 * texture->UScale;
            face.v[c] = data.v * 255 * texture->VScale;
        }
    }
}

void ZK3DSFileReader::L3DS_parse_camera(const ZK_3DSCHUNKHEADER& chunk) {
    Position = chunk.Start + HeaderSize;
    const D3DXVECTOR3 position = read_vector(chunk.End) * Scale;
    const D3DXVECTOR3 target = read_vector(chunk.End) * Scale;
    if (Refused)
        return;
    auto* camera =
        static_cast<ZKCamera*>(ZK.CreateResource(CurrentObjectName.c_str(), ZK_RESOURCE_CAMERA));
    if (!camera)
        return;
    Created.push_back(camera);
    camera->SetMode(1);
    camera->SetPosition(position);
    camera->SetTarget(target);
    // The camera tracks of the keyframer go to this camera; a later camera chunk takes its place.
    Camera = camera;
}

// ---- Keyframer ---------------------------------------------------------------------

void ZK3DSFileReader::L3DS_parse_kfdata(const ZK_3DSCHUNKHEADER& parent) {
    Position = parent.Start + HeaderSize;
    ZK_3DSCHUNKHEADER header;
    // The keyframer must open with its header chunk. Unlike in Walk, where an overlong chunk just
    // ends the loop, a header that is missing or too long refuses the file.
    if (!Has(parent.End, HeaderSize) || !L3DS_BeginChunk(header) || header.ID != CHUNK_KFHEADER ||
        header.Length < HeaderSize || header.End > parent.End) {
        Refuse("Error parsing the keyframe animation");
        return;
    }
    Walk(parent, header.End, [this](const ZK_3DSCHUNKHEADER& chunk) {
        if (chunk.ID == CHUNK_OBJNODE)
            L3DS_parse_obj_node(chunk);
        else if (chunk.ID == CHUNK_CAMNODE)
            L3DS_parse_cam_node(chunk, false);
        else if (chunk.ID == CHUNK_TARGETNODE)
            L3DS_parse_cam_node(chunk, true);
    });
    CurrentSegment = nullptr;
}

// Depends on the order of the sub-chunks: the id comes first, then the node header, which picks
// CurrentSegment, then pivot and tracks. With no segment picked, pivot and tracks are skipped.
void ZK3DSFileReader::L3DS_parse_obj_node(const ZK_3DSCHUNKHEADER& parent) {
    int nodeId = -1;
    CurrentSegment = nullptr;
    Walk(parent, parent.Start + HeaderSize, [this, &nodeId](const ZK_3DSCHUNKHEADER& chunk) {
        Position = chunk.Start + HeaderSize;
        switch (chunk.ID) {
        case CHUNK_NODEID:
            nodeId = read_uword(chunk.End);
            break;
        case CHUNK_NODEHEADER:
            L3DS_parse_node_hdr(chunk, nodeId);
            break;
        case CHUNK_PIVOT: {
            const D3DXVECTOR3 p = read_vector(chunk.End) * Scale;
            // Scaled and swapped here, so L3DS_parse_pos_track can add a parent's pivot to its
            // keys without converting it.
            if (!Refused && CurrentSegment && nodeId != -1)
                CurrentSegment->Pivot = Swizzle(p);
            break;
        }
        case CHUNK_POSTRACK:
            if (CurrentSegment)
                L3DS_parse_pos_track(chunk);
            break;
        case CHUNK_ROTTRACK:
            if (CurrentSegment)
                L3DS_parse_rot_track(chunk);
            break;
        case CHUNK_SCLTRACK:
            if (CurrentSegment)
                L3DS_parse_scl_track(chunk);
            break;
        default:
            break;
        }
    });
}

// An id that no segment carries falls back to the first segment. Null is possible only with an
// empty list, which L3DS_parse_node_hdr rules out because its own segment is already in there.
ZKSegment* ZK3DSFileReader::L3DS_FindLevel(int nodeId) {
    for (ZKSegment* segment : Object->Segments)
        if (segment->NodeId == nodeId)
            return segment;
    return Object->Segments.empty() ? nullptr : Object->Segments[0];
}

// Finds or makes the node's segment and hangs it under its parent. The parent id is read as
// signed, so 0xFFFF is -1 and stands for no parent. A name without a segment leaves CurrentSegment
// null.
void ZK3DSFileReader::L3DS_parse_node_hdr(const ZK_3DSCHUNKHEADER& chunk, int nodeId) {
    std::string name;
    if (!read_string(chunk.End, name))
        return;
    read_uword(chunk.End);
    read_uword(chunk.End);
    const std::int16_t parentId = read_word(chunk.End);
    if (Refused)
        return;
    const std::string clean = L3DS_cleanup_name(name.c_str());
    ZKSegment* segment = nullptr;
    // Names are compared cleaned: a dummy the tools write as "$$$DUMMY" is one too.
    if (clean == "___dummy" || clean == "___DUMMY") {
        // A dummy has no mesh of its own, so it gets a new segment with one vertex and no faces.
        // Each dummy node makes another one, even though the names are equal.
        segment = Object->AddSegment(clean.c_str());
        segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX)));
        segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA)));
        if (!segment->Vertices || !segment->VertexData) {
            Refuse("out of memory");
            return;
        }
        segment->Vertices[0].Data = segment->VertexData;
        segment->NumVertices = 1;
        segment->Flags = 0;
        // Takes the next index and extends the matrices just as a mesh does, so that
        // L3DS_WorldToLocal can treat both alike.
        segment->Index = SegmentCount++;
        InverseMeshMatrices.resize(Object->Segments.size());
        D3DXMatrixIdentity(&InverseMeshMatrices.back());
    } else {
        segment = Object->FindSegment(clean.c_str());
    }
    CurrentSegment = segment;
    if (!segment)
        return;
    // Set before the parent is looked up, so a node that names itself as its parent is found and
    // refused below.
    segment->NodeId = nodeId;
    if (parentId == -1)
        return;
    ZKSegment* parent = L3DS_FindLevel(parentId);
    // A link that would make a loop, or a second parent, corrupts the hierarchy.
    for (ZKSegment* up = parent; up; up = up->Parent)
        if (up == segment) {
            Refuse("a node that is its own ancestor");
            return;
        }
    // A segment has one Sibling link, so it can stand in only one list of children.
    if (segment->Parent) {
        Refuse("a node with two parents");
        return;
    }
    ZKSegment** link = &parent->Child;
    // Goes to the end of the list, which keeps the children in file order.
    while (*link)
        link = &(*link)->Sibling;
    *link = segment;
    segment->Parent = parent;
    segment->Flags |= ZK_SEGMENT_CHILD;
}

// Skips ten bytes, then returns the number of keys, or -1 on refusal, which keeps the callers'
// loops from running.
int ZK3DSFileReader::L3DS_parse_track_hdr(int end, int minimumKeyBytes) {
    read_uword(end);
    read_dword(end);
    read_dword(end);
    const std::uint32_t count = read_dword(end);
    if (Refused)
        return -1;
    // The product is formed in 64 bits so that a huge count cannot wrap to a small one. With 100
    // bytes left and 18 per key, 5 keys pass and 6 are refused. Optional spline values are not
    // counted here; the reads check those. Passing also means the count fits an int.
    if (std::uint64_t(count) * std::uint64_t(minimumKeyBytes) > std::uint64_t(end - Position)) {
        Refuse("more keys than the track holds");
        return -1;
    }
    return int(count);
}

bool ZK3DSFileReader::L3DS_parse_key_hdr(int end, std::int32_t& frame, std::uint16_t& flags,
                                         float tcb[5]) {
    const std::uint32_t number = read_dword(end);
    flags = read_uword(end);
    // The low five flag bits tell which floats follow, in this order. With flags 0x05 two floats
    // are read, into tcb[0] and tcb[2], and the other three are 0.
    for (int bit = 0; bit < 5; ++bit)
        tcb[bit] = flags & (1 << bit) ? read_float(end) : 0.0f;
    if (Refused)
        return false;
    // Interpolation subtracts frame numbers as 32-bit integers.
    if (number > MaxFrame) {
        Refuse("a key frame beyond any animation");
        return false;
    }
    frame = std::int32_t(number);
    HighestFrame = std::max(HighestFrame, frame);
    return true;
}

namespace {

// Frame, spline flags and the optional tension, continuity, bias, ease to, ease from.
void FillKey(ZKKeyframe* key, std::int32_t frame, std::uint16_t flags, const float tcb[5]) {
    key->Frame = frame;
    key->Flags = flags;
    key->Tension = tcb[0];
    key->Continuity = tcb[1];
    key->Bias = tcb[2];
    key->EaseTo = tcb[3];
    key->EaseFrom = tcb[4];
}

} // namespace

// Needs the parent linked and its pivot read beforehand. With Scale 2, a key (1, 2, 3) becomes (2,
// 6, 4), and a parent pivot of (0, 1, 0) makes it (2, 7, 4).
void ZK3DSFileReader::L3DS_parse_pos_track(const ZK_3DSCHUNKHEADER& chunk) {
    const int count = L3DS_parse_track_hdr(chunk.End, 6 + 12);
    for (int i = 0; i < count && !Refused; ++i) {
        std::int32_t frame;
        std::uint16_t flags;
        float tcb[5];
        if (!L3DS_parse_key_hdr(chunk.End, frame, flags, tcb))
            return;
        D3DXVECTOR3 p = Swizzle(read_vector(chunk.End)) * Scale;
        // Tested before AddKey, so a cut-off value adds no key.
        if (Refused)
            return;
        if (CurrentSegment->Parent)
            p += CurrentSegment->Parent->Pivot;
        ZKPositionKeyframe* key = CurrentSegment->Keyframes->PositionKeys->AddKey();
        FillKey(key, frame, flags, tcb);
        key->Position = p;
    }
}

void ZK3DSFileReader::L3DS_parse_rot_track(const ZK_3DSCHUNKHEADER& chunk) {
    const int count = L3DS_parse_track_hdr(chunk.End, 6 + 16);
    for (int i = 0; i < count && !Refused; ++i) {
        std::int32_t frame;
        std::uint16_t flags;
        float tcb[5];
        if (!L3DS_parse_key_hdr(chunk.End, frame, flags, tcb))
            return;
        const float angle = read_float(chunk.End);
        const D3DXVECTOR3 axis = Swizzle(read_vector(chunk.End));
        if (Refused)
            return;
        ZKRotationKeyframe* key = CurrentSegment->Keyframes->RotationKeys->AddKey();
        FillKey(key, frame, flags, tcb);
        // Swapping y and z mirrors space, and a mirrored rotation turns the other way about the
        // mirrored axis, hence the minus.
        key->Rotation.FromVector(axis, -angle);
    }
}

void ZK3DSFileReader::L3DS_parse_scl_track(const ZK_3DSCHUNKHEADER& chunk) {
    const int count = L3DS_parse_track_hdr(chunk.End, 6 + 12);
    for (int i = 0; i < count && !Refused; ++i) {
        std::int32_t frame;
        std::uint16_t flags;
        float tcb[5];
        if (!L3DS_parse_key_hdr(chunk.End, frame, flags, tcb))
            return;
        // The factors change places with their axes but are not multiplied by Scale, since they
        // are ratios and not lengths.
        const D3DXVECTOR3 s = Swizzle(read_vector(chunk.End));
        if (Refused)
            return;
        ZKScaleKeyframe* key = CurrentSegment->Keyframes->ScaleKeys->AddKey();
        FillKey(key, frame, flags, tcb);
        key->Scale = s;
    }
}

// Camera and target are separate nodes of the same layout. The last argument names the field to
// fill: 0 position, 1 target, 2 field of view, 3 roll. From a target node only the position track
// is used.
void ZK3DSFileReader::L3DS_parse_cam_node(const ZK_3DSCHUNKHEADER& parent, bool target) {
    Walk(parent, parent.Start + HeaderSize, [this, target](const ZK_3DSCHUNKHEADER& chunk) {
        Position = chunk.Start + HeaderSize;
        if (chunk.ID == CHUNK_POSTRACK)
            L3DS_parse_camera_track(chunk, target ? 1 : 0);
        else if (!target && chunk.ID == CHUNK_FOVTRACK)
            L3DS_parse_camera_track(chunk, 2);
        else if (!target && chunk.ID == CHUNK_ROLLTRACK)
            L3DS_parse_camera_track(chunk, 3);
    });
}

// Camera tracks without a camera in the mesh data are read and dropped.
void ZK3DSFileReader::L3DS_parse_camera_track(const ZK_3DSCHUNKHEADER& chunk, int what) {
    // Positions and targets are three floats, field of view and roll a single one.
    const int valueBytes = what < 2 ? 12 : 4;
    const int count = L3DS_parse_track_hdr(chunk.End, 6 + valueBytes);
    if (count < 0)
        return;
    ZKCameraKeyframeList* keys = Camera ? &Camera->Keyframes : nullptr;
    // The other tracks fill the position track's keys when the counts agree.
    const bool reuse = what != 0 && keys && keys->GetNumKeys() == count;
    for (int i = 0; i < count && !Refused; ++i) {
        std::int32_t frame;
        std::uint16_t flags;
        float tcb[5];
        if (!L3DS_parse_key_hdr(chunk.End, frame, flags, tcb))
            return;
        D3DXVECTOR3 v(0, 0, 0);
        float value = 0;
        if (what < 2)
            v = Swizzle(read_vector(chunk.End)) * Scale;
        else
            value = read_float(chunk.End);
        // Goes on instead of returning, so that without a camera the remaining keys are still read
        // and checked.
        if (Refused || !keys)
            continue;
        ZKCameraKeyframe* key = reuse ? keys->GetKey(i) : keys->AddKey();
        // On a reused key this replaces the frame and spline values with those of the later track.
        FillKey(key, frame, flags, tcb);
        if (what == 0)
            key->Position = v;
        else if (what == 1)
            key->Target = v;
        else if (what == 2)
            key->FieldOfView = ZK.Math.Deg2Rad(value);
        else
            key->Roll = value;
    }
}

// ---- Local coordinates -------------------------------------------------------------

void ZK3DSFileReader::L3DS_WorldToLocal() {
    for (ZKSegment* segment : Object->Segments) {
        const std::size_t index = std::size_t(segment->Index);
        D3DXMATRIX& inverse = InverseMeshMatrices[index];
        const D3DXMATRIX& m = segment->MeshMatrix;
        const D3DXVECTOR3 r0(m._11, m._12, m._13), r1(m._21, m._22, m._23), r2(m._31, m._32, m._33);
        D3DXVECTOR3 cross;
        D3DXVec3Cross(&cross, &r0, &r1);
        // A negative determinant means the matrix contains a mirror. With rows (1,0,0), (0,1,0),
        // (0,0,-1) the cross product is (0,0,1) and its dot product with the third row is -1. Such
        // meshes have their local x negated below.
        const bool mirrored = D3DXVec3Dot(&cross, &r2) < 0;
        for (int i = 0; segment->Vertices && i < segment->NumVertices; ++i) {
            ZK_VERTEX& v = segment->Vertices[i];
            const D3DXVECTOR3 p(v.x, v.y, v.z);
            D3DXVECTOR4 t;
            D3DXVec3Transform(&t, &p, &inverse);
            // For a matrix whose last column is 0, 0, 0, 1 this w is 1 and the division changes
            // nothing; the test avoids dividing by zero.
            if (t.w != 0)
                t.x /= t.w, t.y /= t.w, t.z /= t.w;
            if (mirrored)
                t.x = -t.x;
            // The y and z components change places here as in Swizzle, after the inverse has been
            // applied in the file's axes.
            v.x = t.x * Scale;
            v.y = t.z * Scale;
            v.z = t.y * Scale;
        }
        std::swap(inverse._42, inverse._43);
    }
    // The swap of y and z reverses the winding of the triangles, so the faces are turned round
    // once, after all segments are converted.
    Object->FlipFaceNormals();
}

} // namespace Zelkor
