// ZKEngine::LoadLWO and the chunk parsers of ZKLWOFileReader. The file is read
// whole; top-level chunks (u32 sizes) and sub-chunks (u16 sizes) are walked by
// their padded sizes, and a parser never reads past its chunk. Point, polygon,
// tag and clip indices are checked; a failed check refuses the file (one log
// line; the object and the materials made for it are deleted). Only a tagged
// polygon past the faces is skipped instead.
#include "Models/Formats/ZK_LWOFileReader.h"
#include "Models/Formats/ZK_ImportNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Builds an engine object with one segment from a LWO2 file. Load checks the header, Parse hands
// each chunk to its parser, and the parsers share the read position, the segment, the tag and clip
// lists and the current projection. Results depend on chunk order: polygons need points, polygon
// tags need faces and tag names, and a surface needs its clips and tagged faces in place when its
// image is applied. A failed check sets Refused, which ends the loops and makes Load discard what
// was made.
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;
constexpr float QuarterTurn = 1.57075f; // as the format's tools write it, not pi / 2
constexpr int MaxStringBytes = 80;

// Compares exactly four bytes, so neither side needs its ending zero.
bool Is(const char id[5], const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

// Chunks start on even offsets while the stored size leaves out the pad byte: 5 becomes 6, and 6
// stays 6.
int Padded(std::uint32_t size) {
    return int(size + (size & 1));
}

} // namespace

ZKObject* ZKEngine::LoadLWO(const char* name, float scale, int flags) {
    ZKLWOFileReader reader;
    return reader.Load(name, scale, flags);
}

// ---- Reading -----------------------------------------------------------------------

void ZKLWOFileReader::Refuse(const char* reason) {
    // Only the first reason is logged; failures that follow from it while the parsers unwind stay
    // silent.
    if (!Refused)
        ZK.LogMessage(2, "LWO file %s not loaded: %s", FileName.c_str(), reason);
    Refused = true;
}

// Values are big-endian: bytes 0x12 0x34 give 0x1234. A failed read returns 0 and moves Position
// to the end, so loops that run while Position < end also stop.
std::uint16_t ZKLWOFileReader::ReadWord(int end) {
    if (Position + 2 > end) {
        Refuse("a value past its chunk");
        Position = end;
        return 0;
    }
    const std::uint16_t v = std::uint16_t(Data[Position] << 8 | Data[Position + 1]);
    Position += 2;
    return v;
}

std::uint32_t ZKLWOFileReader::ReadDword(int end) {
    if (Position + 4 > end) {
        Refuse("a value past its chunk");
        Position = end;
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | Data[Position + i];
    Position += 4;
    return v;
}

float ZKLWOFileReader::ReadFloat(int end) {
    const std::uint32_t bits = ReadDword(end);
    float f;
    // Copies the bits instead of converting the number; a failed read has bits 0 and so gives 0.0.
    std::memcpy(&f, &bits, 4);
    return f;
}

bool ZKLWOFileReader::ReadString(int end, std::string& out) {
    out.clear();
    while (Position < end && Data[Position] != 0) {
        // Leaves room for the ending zero: 79 characters pass, an 80th is refused.
        if (int(out.size()) >= MaxStringBytes - 1) {
            Refuse("a string longer than 80 bytes");
            return false;
        }
        out.push_back(char(Data[Position++]));
    }
    if (Position >= end) {
        Refuse("a string without its end");
        return false;
    }
    ++Position;
    // Counts the ending zero: "ab" takes 3 bytes and is padded to 4, "abc" fills 4 and has no pad.
    // The clamp allows for a last string whose pad is missing.
    if ((out.size() + 1) & 1) // the pad byte after an odd length
        Position = std::min(Position + 1, end);
    return true;
}

// Two bytes, or four when the first is 0xFF (the index is then the other three).
std::uint32_t ZKLWOFileReader::GetVX(int end) {
    // Bytes 00 05 give 5, while FF 01 02 03 give 0x010203. The short form therefore ends at
    // 0xFEFF, and larger indices need the long one.
    if (Position < end && Data[Position] == 0xFF) {
        VXSize = 4;
        return ReadDword(end) & 0x00FFFFFF;
    }
    VXSize = 2;
    return ReadWord(end);
}

// Unlike the number readers it leaves Position alone on failure, so a caller either makes sure of
// the room beforehand or returns on false.
bool ZKLWOFileReader::ReadId(int end, char id[5]) {
    if (Position + 4 > end) {
        Refuse("an id past its chunk");
        return false;
    }
    std::memcpy(id, Data + Position, 4);
    id[4] = 0;
    Position += 4;
    return true;
}

// Tag names and surface names both pass through here, which is how a surface finds the material
// its tag made: "1 Red" becomes "N1_Red" in both places.
std::string ZKLWOFileReader::CleanupName(const char* name) {
    return ImportNames::Identifier(name);
}

// ---- The load ----------------------------------------------------------------------

ZKObject* ZKLWOFileReader::Load(const char* name, float scale, int flags) {
    FileName = name ? name : "";
    Scale = scale;
    Flags = flags;
    if (!File.fopen(FileName.c_str()))
        return nullptr;
    Data = File.Data;
    Size = File.Size;
    // The twelve bytes are the FORM id, its size and the layout id; the size itself is not used. A
    // file that fails here returns null without a log line.
    if (!Data || Size < 12 || std::memcmp(Data, "FORM", 4) != 0) {
        File.fclose();
        return nullptr;
    }
    if (std::memcmp(Data + 8, "LWO2", 4) != 0) {
        if (std::memcmp(Data + 8, "LWOB", 4) == 0)
            ZK.FatalError("Invalid file format!  The file is using the old LWO format which is no "
                          "longer supported.",
                          "ZK_LoadLWO");
        ZK.FatalError("Unknown file format!", "ZK_LoadLWO");
        // Going on would read chunks of a layout this reader does not know.
        File.fclose();
        return nullptr;
    }
    Position = 12;
    Parse();
    File.fclose();
    Data = nullptr;
    // Every failure below Parse ends up here, so the parsers need not free anything themselves.
    if (Refused || !Object) {
        Discard();
        return nullptr;
    }
    Referenced.clear(); // the materials keep the references LoadTexture took
    Object->SetFaceFlags(0, 2);
    Object->InitializeFaceNormals();
    Object->InitializeVertexNormals();
    Object->CalculateBoundingBox();
    if (ZK.Settings.HardwarePipeline)
        Object->ConvertToTnL();
    return Object;
}

// The object goes before the materials its faces point to. Created holds just the materials this
// load made, so those that FindResource returned are not deleted.
void ZKLWOFileReader::Discard() {
    if (Object)
        ZK.DeleteResource(Object);
    Object = nullptr;
    for (ZKEngineResource* resource : Created)
        ZK.DeleteResource(resource);
    Created.clear();
    for (ZKEngineResource* resource : Referenced)
        resource->Release();
    Referenced.clear();
}

void ZKLWOFileReader::Parse() {
    Object = static_cast<ZKObject*>(ZK.CreateResource(FileName.c_str(), ZK_RESOURCE_OBJECT));
    if (!Object) {
        Refuse("no object");
        return;
    }
    Segment = Object->AddSegment("lwo");
    // Eight bytes are an id and a size; a shorter remainder at the end of the file is ignored.
    while (!Refused && Position + 8 <= Size) {
        char id[5];
        ReadId(Size, id);
        const std::uint32_t size = ReadDword(Size);
        const int start = Position;
        // Added in 64 bits, because a size near 0xFFFFFFFF would wrap in 32 and pass the test.
        if (std::int64_t(start) + size > Size) { // a last pad byte may be missing
            Refuse("a chunk past the end of the file");
            return;
        }
        const int end = start + int(size);
        if (Is(id, "PNTS"))
            ParseVertices(end);
        else if (Is(id, "TAGS"))
            ParseMaterialnames(end);
        else if (Is(id, "POLS"))
            ParseFaces(end);
        else if (Is(id, "PTAG"))
            ParsePtags(end);
        else if (Is(id, "VMAP"))
            ParseVmap(end);
        else if (Is(id, "CLIP"))
            ParseClips(end);
        else if (Is(id, "SURF"))
            ParseMaterial(end);
        // Counted from the chunk's start and not from where the parser stopped, so unknown chunks
        // and parsers that return early leave the walk in step.
        Position = start + Padded(size);
    }
}

// The null pointer matters as much as the count: ParsePtags and FixTextureScaleHardware test Faces
// before they use it.
void ZKLWOFileReader::FreeFaces() {
    ZK.free(Segment->Faces);
    Segment->Faces = nullptr;
    Segment->NumFaces = 0;
}

void ZKLWOFileReader::FreeVertices() {
    ZK.free(Segment->Vertices);
    ZK.free(Segment->VertexData);
    Segment->Vertices = nullptr;
    Segment->VertexData = nullptr;
    Segment->NumVertices = 0;
}

// A later PNTS starts a new layer: it replaces the points, and the faces of
// the old points go with them.
void ZKLWOFileReader::ParseVertices(int end) {
    // A point is three 4-byte floats; bytes left over are ignored, so a chunk of 40 bytes gives 3
    // points.
    const int count = (end - Position) / 12;
    // Faces hold pointers into the vertex array, so they must not outlive it.
    FreeFaces();
    FreeVertices();
    // At least one element is asked for, so that a null result means failure and not an empty
    // chunk.
    const std::size_t n = std::size_t(std::max(count, 1));
    Segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * n));
    Segment->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * n));
    if (!Segment->Vertices || !Segment->VertexData) {
        Refuse("out of memory");
        return;
    }
    Segment->NumVertices = count;
    for (int i = 0; i < count; ++i) {
        ZK_VERTEX& v = Segment->Vertices[i];
        v.x = ReadFloat(end) * Scale;
        v.y = ReadFloat(end) * Scale;
        v.z = ReadFloat(end) * Scale;
        // Ties each point to its entry in the parallel array, where ParseVmap and SetTexture put
        // the texture coordinates.
        v.Data = &Segment->VertexData[i];
    }
}

void ZKLWOFileReader::ParseMaterialnames(int end) {
    while (!Refused && Position < end) {
        std::string name;
        if (!ReadString(end, name))
            return;
        if (int(Tags.size()) >= MaxTags) {
            Refuse("more than 256 tags");
            return;
        }
        // ParseMaterial cuts its name to the same length; if the two differed, long surface names
        // would no longer find their materials.
        const std::string clean = CleanupName(name.c_str()).substr(0, MaxNameLength);
        auto* material =
            static_cast<ZKMaterial*>(ZK.FindResource(clean.c_str(), ZK_RESOURCE_MATERIAL));
        if (!material) {
            material =
                static_cast<ZKMaterial*>(ZK.CreateResource(clean.c_str(), ZK_RESOURCE_MATERIAL));
            if (!material) {
                Refuse("no material");
                return;
            }
            // Recorded for Discard. A material that already existed is left out and keeps its
            // color here.
            Created.push_back(material);
            material->SetRenderMethod(5);
            material->SetColor(255, 255, 255);
        }
        // A material's place in Tags is its tag number in the file, so found and repeated names
        // are pushed as well.
        Tags.push_back(material);
    }
}

// Triangles and quads as the format's tools split them: (a, b, c) and
// (c, d, a); larger polygons go on as a fan about a, so no area is lost.
void ZKLWOFileReader::ParseFaces(int end) {
    char type[5];
    // Polygons of another type are passed over, and the faces read earlier stay.
    if (!ReadId(end, type) || !Is(type, "FACE"))
        return;
    FreeFaces();
    // The first pass only counts, so that the array can be allocated once; the second starts again
    // from this position.
    const int first = Position;
    int triangles = 0;
    while (!Refused && Position < end) {
        // The low ten bits are the corner count and the upper six are dropped.
        const int n = ReadWord(end) & 0x3FF;
        for (int i = 0; i < n; ++i)
            GetVX(end);
        // n corners give n - 2 triangles: 1 for a triangle, 2 for a quad, 3 for a pentagon. Points
        // and lines give none.
        triangles += std::max(n - 2, 0);
    }
    if (Refused)
        return;
    Segment->Faces =
        static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(std::max(triangles, 1))));
    if (!Segment->Faces) {
        Refuse("out of memory");
        return;
    }
    Position = first;
    std::array<int, 0x3FF> corners; // the count's ten bits
    int face = 0;
    // Needs no test of Refused: the first pass made the same reads within the same end, and a bad
    // corner returns.
    while (Position < end) {
        const int n = ReadWord(end) & 0x3FF;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t index = GetVX(end);
            if (index >= std::uint32_t(Segment->NumVertices)) {
                Refuse("a polygon corner beyond the points");
                return;
            }
            corners[std::size_t(i)] = int(index);
        }
        // For a pentagon 0 to 4 this gives (0, 1, 2), (2, 3, 0) and (3, 4, 0). It writes as many
        // faces as the first pass counted, so face stays inside the array.
        for (int t = 0; t + 2 < n; ++t) {
            const int a = t == 0 ? 0 : (t == 1 ? 2 : t + 1);
            const int b = t == 0 ? 1 : (t == 1 ? 3 : t + 2);
            const int c = t == 0 ? 2 : 0;
            ZK_FACE& f = Segment->Faces[face++];
            const int k[3] = {corners[std::size_t(a)], corners[std::size_t(b)],
                              corners[std::size_t(c)]};
            for (int i = 0; i < 3; ++i) {
                f.Indices[i] = k[i];
                f.Vertices[i] = ZK.GetVertexPointer(Segment->Vertices, k[i]);
                f.NormalX[i] = f.NormalY[i] = f.NormalZ[i] = FLT_MAX; // lit with the vertex normals
            }
        }
    }
    // Set last, so a refusal halfway leaves the count at 0 and no half-filled face is visited.
    Segment->NumFaces = face;
}

// The engine's files number tagged polygons by triangle, in the order the
// polygons were split, so a number names one face: a quad tagged whole lists
// both its triangles. Numbers past the faces are skipped (one log line for
// the chunk); a tag past the tags refuses the file.
void ZKLWOFileReader::ParsePtags(int end) {
    char type[5];
    // Tags before any polygons have nothing to mark and are passed over.
    if (!ReadId(end, type) || !Is(type, "SURF") || !Segment->Faces)
        return;
    int skipped = 0;
    while (!Refused && Position < end) {
        const std::uint32_t face = GetVX(end);
        const std::uint16_t tag = ReadWord(end);
        // Failed reads return 0, which would otherwise tag face 0 with the first material.
        if (Refused)
            return;
        // Tested before the face number, so a bad tag refuses the file even when its face would
        // have been skipped.
        if (tag >= Tags.size()) {
            Refuse("a polygon tag beyond the tags");
            return;
        }
        if (face >= std::uint32_t(Segment->NumFaces)) {
            ++skipped;
            continue;
        }
        Segment->Faces[face].Material = Segment->Faces[face].Material2 = Tags[tag];
    }
    if (skipped)
        ZK.LogMessage(1, "LWO file %s: %d polygon tags past its %d triangles skipped",
                      FileName.c_str(), skipped, Segment->NumFaces);
}

void ZKLWOFileReader::ParseVmap(int end) {
    char type[5];
    if (!ReadId(end, type) || !Is(type, "TXUV"))
        return;
    ReadWord(end); // dimension
    // The map's name is read only to get past it; every TXUV map writes to the same coordinates,
    // so the last one wins.
    std::string name;
    if (!ReadString(end, name))
        return;
    while (!Refused && Position < end) {
        const std::uint32_t point = GetVX(end);
        const float u = ReadFloat(end);
        const float v = ReadFloat(end);
        if (Refused)
            return;
        if (point >= std::uint32_t(Segment->NumVertices)) {
            Refuse("a mapped point beyond the points");
            return;
        }
        Segment->VertexData[point].u = u;
        // Turns the vertical axis over: 0.25 in the file becomes 0.75.
        Segment->VertexData[point].v = 1 - v;
    }
}

void ZKLWOFileReader::ParseClips(int end) {
    // Clips are found by this number and not by their order in the file.
    const std::uint32_t index = ReadDword(end);
    while (!Refused && Position + 6 <= end) {
        char id[5];
        ReadId(end, id);
        const int size = ReadWord(end);
        const int start = Position;
        if (start + size > end) {
            Refuse("a sub-chunk past its chunk");
            return;
        }
        if (Is(id, "STIL")) {
            std::string name;
            if (!ReadString(start + size, name))
                return;
            if (int(Clips.size()) >= MaxClips) {
                Refuse("more than 256 clips");
                return;
            }
            // Keeps only what follows the last separator, so "Images/wood.tga" is loaded as
            // "wood.tga".
            const std::size_t slash = name.find_last_of("/\\:");
            Clips.push_back({slash == std::string::npos ? name : name.substr(slash + 1), index});
        }
        Position = start + Padded(std::uint32_t(size));
    }
}

// Returns a position in Clips, not the file's number. If two clips share a number, the first is
// taken.
int ZKLWOFileReader::FindClip(std::uint32_t index) const {
    for (std::size_t i = 0; i < Clips.size(); ++i)
        if (Clips[i].Index == index)
            return int(i);
    return -1;
}

void ZKLWOFileReader::ParseMaterial(int end) {
    // The source name is not used, but it must be read to reach the sub-chunks.
    std::string name, source;
    if (!ReadString(end, name) || !ReadString(end, source))
        return;
    const std::string clean = CleanupName(name.c_str()).substr(0, MaxNameLength);
    auto* material = static_cast<ZKMaterial*>(ZK.FindResource(clean.c_str(), ZK_RESOURCE_MATERIAL));
    // A surface whose name matches no material is skipped without refusing the file.
    if (!material)
        return;
    material->SetRenderMethod(5);
    material->SetAlpha(255);
    // Surface is a member and outlives one SURF chunk, so the flag of the surface before would
    // carry over.
    Surface.Luminous = false;
    while (!Refused && Position + 6 <= end) {
        char id[5];
        ReadId(end, id);
        const int size = ReadWord(end);
        const int start = Position;
        const int sub = start + size;
        if (sub > end) {
            Refuse("a sub-chunk past its chunk");
            return;
        }
        if (Is(id, "COLR")) {
            // Separate declarations fix the order of the reads; as arguments of one call they
            // could run in any order.
            const float r = ReadFloat(sub), g = ReadFloat(sub), b = ReadFloat(sub);
            material->SetColor(r * 256, g * 256, b * 256);
        } else if (Is(id, "TSIZ")) {
            Surface.SizeX = ReadFloat(sub);
            Surface.SizeY = ReadFloat(sub);
            Surface.SizeZ = ReadFloat(sub);
            Surface.WidthWrap = Surface.HeightWrap = 1;
            Surface.CenterX = Surface.CenterY = Surface.CenterZ = 0;
        } else if (Is(id, "TCTR")) {
            Surface.CenterX = ReadFloat(sub);
            Surface.CenterY = ReadFloat(sub);
            Surface.CenterZ = ReadFloat(sub);
        } else if (Is(id, "TRAN")) {
            const float t = ReadFloat(sub);
            // The file stores transparency and the engine opacity: 0.25 gives 191.25. ApplyImage
            // tests this alpha, so a TRAN after the image block does not affect the render method
            // chosen there.
            material->SetAlpha(255 - t * 255);
            material->SetRenderMethod(71);
        } else if (Is(id, "LUMI")) {
            // The threshold is about 0.04: 0.03 gives 7.65 and is not luminous, 0.05 gives 12.75
            // and is.
            Surface.Luminous = ReadFloat(sub) * 255 > 10;
        } else if (Is(id, "BLOK")) {
            ParseBlok(material, sub);
        }
        // FLAG is passed over; so is TIMG, an image name of the older layout.
        Position = start + Padded(std::uint32_t(size));
    }
}

void ZKLWOFileReader::ParseBlok(ZKMaterial* material, int end) {
    if (Position + 6 > end)
        return;
    char id[5];
    ReadId(end, id);
    const int size = ReadWord(end);
    const int start = Position;
    // Blocks that are not image maps end here, and ParseMaterial steps over them by their size.
    if (!Is(id, "IMAP"))
        return;
    if (start + size > end) {
        Refuse("a sub-chunk past its chunk");
        return;
    }
    // Read only to reach the attributes nested in the header.
    std::string ordinal;
    if (!ReadString(start + size, ordinal))
        return;
    Surface.CenterX = Surface.CenterY = Surface.CenterZ = 0;
    // The same parser runs twice, first over the attributes inside the IMAP header and then over
    // those that follow it in the block. If the first run refuses the file, the second does
    // nothing.
    ParseBlokAttributes(material, start + size);
    Position = start + Padded(std::uint32_t(size));
    ParseBlokAttributes(material, end);
}

// Gathers the projection into Surface and applies it as soon as IMAG is met, so only the
// attributes before IMAG shape the coordinates made for that image.
void ZKLWOFileReader::ParseBlokAttributes(ZKMaterial* material, int end) {
    while (!Refused && Position + 6 <= end) {
        char id[5];
        ReadId(end, id);
        const int size = ReadWord(end);
        const int start = Position;
        const int sub = start + size;
        if (sub > end) {
            Refuse("a sub-chunk past its chunk");
            return;
        }
        if (Is(id, "PROJ")) {
            Surface.Mode = ReadWord(sub);
        } else if (Is(id, "AXIS")) {
            Surface.Axis = ReadWord(sub);
        } else if (Is(id, "TMAP")) {
            // TMAP holds sub-chunks of its own, so they are walked with the same bounds and
            // padding one level down.
            while (!Refused && Position + 6 <= sub) {
                char inner[5];
                ReadId(sub, inner);
                const int innerSize = ReadWord(sub);
                const int innerStart = Position;
                if (innerStart + innerSize > sub) {
                    Refuse("a sub-chunk past its chunk");
                    return;
                }
                if (Is(inner, "CNTR")) {
                    Surface.CenterX = ReadFloat(innerStart + innerSize);
                    Surface.CenterY = ReadFloat(innerStart + innerSize);
                    Surface.CenterZ = ReadFloat(innerStart + innerSize);
                } else if (Is(inner, "SIZE")) {
                    Surface.SizeX = ReadFloat(innerStart + innerSize);
                    Surface.SizeY = ReadFloat(innerStart + innerSize);
                    Surface.SizeZ = ReadFloat(innerStart + innerSize);
                    // A wrap of 1 makes GenerateUV leave out its repeat step.
                    Surface.WidthWrap = Surface.HeightWrap = 1;
                }
                Position = innerStart + Padded(std::uint32_t(innerSize));
            }
        } else if (Is(id, "IMAG")) {
            const std::uint32_t clip = GetVX(sub);
            if (!Refused)
                ApplyImage(material, clip);
        }
        Position = start + Padded(std::uint32_t(size));
    }
}

// An unknown clip leaves the material as it was. A texture that fails to load still sets the
// render method and the vertex coordinates, but the faces' coordinates are not written.
void ZKLWOFileReader::ApplyImage(ZKMaterial* material, std::uint32_t clipIndex) {
    const int clip = FindClip(clipIndex);
    if (clip < 0)
        return;
    ZK.SetTextureFormat(0);
    ZKTexture* texture = ZK.LoadTexture(Clips[std::size_t(clip)].Name.c_str());
    // Kept so that Discard can give the reference back if a later chunk refuses the file.
    if (texture)
        Referenced.push_back(texture);
    material->SetTexture(0, texture);
    // Full alpha takes 8; below that, a luminous surface takes 10 and any other 34. Each replaces
    // the method that ParseMaterial set.
    material->SetRenderMethod(material->Color.a == 255 ? 8 : Surface.Luminous ? 10 : 34);
    SetTexture(texture, material);
}

// The coordinates are generated for all vertices, whichever material uses them, and the next
// surface overwrites them. What lasts is the copy FixTextureScaleHardware puts into this
// material's faces, so it has to run right after. When GenerateUV returns false, the coordinates
// from the VMAP chunk are copied instead.
void ZKLWOFileReader::SetTexture(ZKTexture* texture, ZKMaterial* material) {
    for (ZKSegment* segment : Object->Segments)
        for (int i = 0; segment->Vertices && i < segment->NumVertices; ++i) {
            const ZK_VERTEX& p = segment->Vertices[i];
            float u, v;
            if (GenerateUV(Surface, p.x, p.y, p.z, &u, &v))
                p.Data->u = u, p.Data->v = v;
        }
    if (texture)
        for (ZKSegment* segment : Object->Segments)
            FixTextureScaleHardware(segment, texture, material);
}

void ZKLWOFileReader::FixTextureScaleHardware(ZKSegment* segment, ZKTexture* texture,
                                              ZKMaterial* material) {
    for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
        ZK_FACE& face = segment->Faces[k];
        // Faces get their material from PTAG, so those tagged after this surface was read are not
        // reached.
        if (face.Material != material)
            continue;
        for (int c = 0; c < 3; ++c) {
            // Coordinates go from fractions to texture units: with UScale 1, 0.5 becomes 127.5.
            face.u[c] = texture->UScale * 255 * face.Vertices[c]->Data->u;
            face.v[c] = texture->VScale * 255 * face.Vertices[c]->Data->v;
        }
    }
}

// ---- Projections -------------------------------------------------------------------

float ZKLWOFileReader::xyztoh(float x, float, float z) {
    // On the vertical axis the heading is undefined, and 0 is returned instead of dividing zero by
    // zero.
    if (x == 0 && z == 0)
        return 0;
    if (z == 0)
        return x < 0 ? QuarterTurn : -QuarterTurn;
    // atan alone cannot tell front from back, so half a turn is added for negative z: (x 1, z 1)
    // gives about -0.785 and (x 1, z -1) about 3.927.
    if (z < 0)
        return Pi - std::atan(x / z);
    return -std::atan(x / z);
}

// The heading comes from xyztoh, and the pitch is the angle above the xz plane: y = 5 and z = 5
// with x = 0 give about 0.785.
void ZKLWOFileReader::xyztohp(float x, float y, float z, float* h, float* p) {
    if (x == 0 && z == 0) {
        *h = 0;
        *p = y == 0 ? 0 : y > 0 ? QuarterTurn : -QuarterTurn;
        return;
    }
    *h = xyztoh(x, y, z);
    // The squares of very small x and z can underflow to 0 although the values are not 0, hence
    // the second test for a zero root.
    const float root = std::sqrt(x * x + z * z);
    *p = root == 0 ? (y > 0 ? QuarterTurn : -QuarterTurn) : std::atan(y / root);
}

float ZKLWOFileReader::fract(float x) {
    // nearbyint rounds to the nearest whole number, so the difference can be negative and is
    // lifted by 1: 1.25 gives 0.25, 1.75 gives -0.25 and then 0.75.
    float f = x - std::nearbyint(x);
    if (f < 0)
        f += 1;
    return f;
}

// Works on the point relative to the projection's center. Axis 0, 1 or 2 picks x, y or z as the
// axis of the projection.
bool ZKLWOFileReader::GenerateUV(const Projection& s, float px, float py, float pz, float* u,
                                 float* v) {
    const float x = px - s.CenterX, y = py - s.CenterY, z = pz - s.CenterZ;
    switch (s.Mode) {
    // A flat projection drops the coordinate along the axis. For axis 2 with center 0 and size 2,
    // x from -1 to 1 gives u from 0 to 1, and y = 1 gives v = 0.
    case 0:
        if (s.Axis == 0)
            *u = z / s.SizeZ + 0.5f, *v = 0.5f - y / s.SizeY;
        else if (s.Axis == 1)
            *u = x / s.SizeX + 0.5f, *v = 0.5f - z / s.SizeZ;
        else
            *u = x / s.SizeX + 0.5f, *v = 0.5f - y / s.SizeY;
        return true;
    // A cylinder: u comes from the angle around the axis and v from the height along it. The
    // swapped arguments bring the chosen axis into the y place that xyztoh turns about. Heading 0
    // gives u = 1, half a turn gives 0.5.
    case 1: {
        float h;
        if (s.Axis == 0)
            h = xyztoh(z, x, -y), *v = 0.5f - x / s.SizeX;
        else if (s.Axis == 1)
            h = xyztoh(-x, y, z), *v = 0.5f - y / s.SizeY;
        else
            h = xyztoh(-x, z, -y), *v = 0.5f - z / s.SizeZ;
        *u = 1 - h / TwoPi;
        // A negative heading takes u above 1, so it is brought back into one turn before it is
        // multiplied: 1.25 with a wrap of 2 gives 0.5.
        if (s.WidthWrap != 1)
            *u = fract(*u) * s.WidthWrap;
        return true;
    }
    // A sphere: u is found as for the cylinder, and v runs from about 0 straight up the axis
    // through 0.5 at the equator to about 1 straight down.
    case 2: {
        float h, p;
        if (s.Axis == 0)
            xyztohp(z, x, -y, &h, &p);
        else if (s.Axis == 1)
            xyztohp(-x, y, z, &h, &p);
        else
            xyztohp(-x, z, -y, &h, &p);
        *u = 1 - h / TwoPi;
        *v = 0.5f - p / Pi;
        if (s.WidthWrap != 1)
            *u = fract(*u) * s.WidthWrap;
        if (s.HeightWrap != 1)
            *v = fract(*v) * s.HeightWrap;
        return true;
    }
    default:
        // Other modes write neither u nor v, and the false result tells SetTexture to keep what
        // the vertex already has.
        return false;
    }
}

} // namespace Zelkor
