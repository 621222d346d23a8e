// Conversion of an engine mesh into Direct3D buffers for the hardware path:
// each segment's faces grouped by material, their corners merged into
// vertices of a flexible vertex format and written into ZKVertexBuffer
// records of at most 65532 vertices, skinned layers with a bone palette of at
// most 28 bones per buffer.
#include "Core/Meshes/ZK_Object.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Models/Characters/ZK_Character.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

namespace {

// The limit is tested before a face is added, with its bones counted corner by corner.
constexpr int kMaxPaletteBones = 28;
constexpr int kPaletteFirstRegister = 12;
// This is the largest float, and the comparison is a strict less-than, so a corner normal
// component at or above it falls back to the vertex normal.
constexpr float kUseVertexNormal = 3.4028235e38f;
constexpr int kMaxBuildSets = 8;

// The bytes two build vertices are compared on: position, normal, colour,
// palette slots and the first `sets` texture sets. Negative zero counts as
// zero, as an exact float comparison has it. A fixed-size key with a hash of
// its own: a string built per corner cost most of an import's time. Unused
// texture sets stay zero.
struct MergeKey {
    // That makes 27 words: 6 for position and normal, 16 for eight texture sets, 1 for colour and
    // 4 for slots. The braces clear them, so keys built with fewer sets still compare equal.
    std::array<std::uint32_t, 6 + 2 * kMaxBuildSets + 1 + 4> Words{};
    bool operator==(const MergeKey& other) const { return Words == other.Words; }
};

// Source is deliberately absent from the key: corners from different source vertices that agree in
// all the compared values become one build vertex, which keeps the Source of the first.
MergeKey MakeMergeKey(const ZK_BUILDVERTEX& v, int sets) {
    MergeKey key;
    std::size_t n = 0;
    auto put = [&](float f) {
        // Negative zero compares equal to 0.0f but has other bits, and the key is compared by
        // bits, so it is rewritten as plain zero.
        if (f == 0.0f)
            f = 0.0f;
        std::memcpy(&key.Words[n++], &f, sizeof f);
    };
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz})
        put(f);
    for (int k = 0; k < sets; ++k) {
        put(v.u[k]);
        put(v.v[k]);
    }
    // Jumps to the fixed place of the colour, word 22, however many sets were written; the slots
    // follow in words 23 to 26.
    n = 6 + 2 * kMaxBuildSets;
    key.Words[n++] = v.Color;
    for (std::int32_t slot : v.Slots)
        key.Words[n++] = static_cast<std::uint32_t>(slot);
    return key;
}

struct MergeKeyHash {
    std::size_t operator()(const MergeKey& key) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::uint32_t w : key.Words) {
            h ^= w;
            h *= 0xFF51AFD7ED558CCDull;
            // Folds the high half into the low one, because FindOrAdd keeps only the low 32 bits
            // of the result and picks the slot from the lowest of these.
            h ^= h >> 32;
        }
        return static_cast<std::size_t>(h);
    }
};

// Merge lookups for the work area: equal vertices always resolve to the
// first one written, so the index gives what a search from the start gives.
// Open addressing over flat arrays kept between conversions: a node per
// vertex in a node-based map cost most of a large import's conversion.
class MergeIndex {
public:
    // Empty, with room for `vertices` keys at most half the slots full.
    void Reset(int vertices) {
        // The size is a power of two so that Mask can replace a division. For 300 vertices the
        // loop stops at 1024, the first power not below 600, and Mask is 1023.
        std::size_t size = 16;
        while (size < std::size_t(vertices) * 2)
            size *= 2;
        // When the size fits, the arrays are cleared without being allocated again; a segment that
        // is split into several buffers resets to the same size each time.
        if (Slots.size() != size)
            Slots.assign(size, Slot{});
        else
            std::fill(Slots.begin(), Slots.end(), Slot{});
        Entries.clear();
        Mask = size - 1;
    }
    // The vertex of a key equal to `key`, or -1 after recording `key` as
    // vertex `next`.
    int FindOrAdd(const MergeKey& key, int next) {
        // Growing at half full means a free slot always exists, which is what ends the probing
        // loop below. It also makes an index work that was never reset and has no slots.
        if (Entries.size() * 2 >= Slots.size())
            Grow();
        const std::uint32_t hash = std::uint32_t(MergeKeyHash()(key));
        for (std::size_t i = hash & Mask;; i = (i + 1) & Mask) {
            Slot& slot = Slots[i];
            if (slot.Entry == 0) {
                // The entry is stored first, so its number plus one equals the new size of
                // Entries. The caller must then really write vertex `next`, since later equal keys
                // are answered with that number.
                Entries.push_back({key, next});
                slot = {std::uint32_t(Entries.size()), hash};
                return -1;
            }
            // The stored hash is compared first to save most of the full key comparisons; equal
            // hashes alone prove nothing, so the key decides.
            if (slot.Hash == hash && Entries[slot.Entry - 1].Key == key)
                return Entries[slot.Entry - 1].Vertex;
        }
    }

private:
    struct Slot {
        std::uint32_t Entry = 0; // entry + 1; 0 is empty
        std::uint32_t Hash = 0;
    };
    struct Entry {
        MergeKey Key;
        int Vertex;
    };
    // Only the slots move; Entries stays as it is. The stored hash gives the new place without
    // hashing the keys again: hash 0x35 sits at 5 among 16 slots and at 21 among 32.
    void Grow() {
        std::vector<Slot> old(std::max<std::size_t>(Slots.size() * 2, 16));
        old.swap(Slots);
        Mask = Slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.Entry == 0)
                continue;
            // The recorded keys are all different, so no comparison is needed here, just the next
            // free slot.
            std::size_t i = slot.Hash & Mask;
            while (Slots[i].Entry != 0)
                i = (i + 1) & Mask;
            Slots[i] = slot;
        }
    }

    std::vector<Slot> Slots;
    std::vector<Entry> Entries;
    std::size_t Mask = 0;
};

// One index serves every conversion and carries state from face to face, so two conversions must
// not run at the same time.
MergeIndex g_mergeIndex;

// Counts the floats a format holds before the normal. The blended formats are two apart, so
// D3DFVF_XYZB1 gives 4 and D3DFVF_XYZB4 gives 7: three for the position and four for blending.
int PositionFloats(DWORD fvf) {
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZRHW:
        return 4;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        return 3 + int(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1);
    default:
        return 3;
    }
}

// A writer that never passes the end of one vertex.
struct VertexWriter {
    std::uint8_t* At;
    std::size_t Left;
    void Put(const void* data, std::size_t bytes) {
        // A field that does not fit is dropped whole, and Left becomes 0 so that the smaller
        // fields after it are dropped too instead of landing at a wrong offset.
        if (bytes > Left) {
            Left = 0;
            return;
        }
        std::memcpy(At, data, bytes);
        At += bytes;
        Left -= bytes;
    }
    void Skip(std::size_t bytes) {
        bytes = std::min(bytes, Left);
        At += bytes;
        Left -= bytes;
    }
};

} // namespace

// ---- Whole objects ----------------------------------------------------------------

void ZKObject::ConvertToTnL() {
    // The old buffers go first, because SegmentBuffers is about to be overwritten and is the only
    // path to them.
    if (SegmentBuffers)
        FreeD3DPipelineData();
    // One record per segment, in the order of Segments. The number of segments must stay the same
    // until FreeD3DPipelineData, which walks the records by that count.
    SegmentBuffers =
        static_cast<ZK_SEGMENTBUFFER*>(ZK.malloc(Segments.size() * sizeof(ZK_SEGMENTBUFFER)));
    if (!SegmentBuffers)
        return;
    for (std::size_t i = 0; i < Segments.size(); ++i)
        ConvertSegmentToTnL(Segments[i], &SegmentBuffers[i], ZK.CurrentDeformedMesh);
}

// Same frame as ConvertToTnL, but vertices are not merged and no bone palette is used, so the
// deformed mesh is not passed on.
void ZKObject::ConvertToTnLFast() {
    if (SegmentBuffers)
        FreeD3DPipelineData();
    SegmentBuffers =
        static_cast<ZK_SEGMENTBUFFER*>(ZK.malloc(Segments.size() * sizeof(ZK_SEGMENTBUFFER)));
    if (!SegmentBuffers)
        return;
    for (std::size_t i = 0; i < Segments.size(); ++i)
        ConvertSegmentToTnLFast(Segments[i], &SegmentBuffers[i]);
}

void ZKObject::FreeD3DPipelineData() {
    if (!SegmentBuffers)
        return;
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        ZK_SEGMENTBUFFER& segment = SegmentBuffers[i];
        for (int m = 0; segment.MaterialBuffers && m < segment.NumMaterialBuffers; ++m) {
            ZKVertexBuffer* buffer = segment.MaterialBuffers[m].Buffers;
            while (buffer) {
                // The link has to be read before the buffer that holds it is deleted.
                ZKVertexBuffer* next = buffer->Next;
                delete buffer;
                buffer = next;
            }
        }
        ZK.free(segment.MaterialBuffers);
        segment.MaterialBuffers = nullptr;
    }
    ZK.free(SegmentBuffers);
    // Setting the pointer to null makes a second call return at once and tells Optimize and
    // Duplicate that there are no buffers.
    SegmentBuffers = nullptr;
}

void ZKObject::Optimize() {
    if (!SegmentBuffers)
        return;
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        const ZK_SEGMENTBUFFER& segment = SegmentBuffers[i];
        for (int m = 0; segment.MaterialBuffers && m < segment.NumMaterialBuffers; ++m)
            for (ZKVertexBuffer* b = segment.MaterialBuffers[m].Buffers; b; b = b->Next)
                b->Optimize();
    }
}

// ---- One segment ------------------------------------------------------------------

void ZKObject::ConvertSegmentToTnL(ZKSegment* segment, ZK_SEGMENTBUFFER* buffer,
                                   ZK_DEFORMED_MESH* deformed) {
    // VertexInfo looks up the influences by CurrentLayer, so it must be set before the first face
    // is handled.
    CurrentLayer = segment->Index;
    // The loops below treat each stretch of equal materials as one run, and the number of runs
    // sizes the array, so the faces must be grouped before they are counted.
    segment->SortMaterials();
    const int runs = segment->GetNumberOfMaterials();
    if (runs == 0)
        return;
    buffer->NumMaterialBuffers = runs;
    buffer->MaterialBuffers =
        static_cast<ZK_MATERIALBUFFER*>(ZK.malloc(std::size_t(runs) * sizeof(ZK_MATERIALBUFFER)));
    buffer->TotalVertices = buffer->TotalFaces = 0;
    // Room for every corner a buffer of this segment can take: each face adds at
    // most three vertices, and a buffer is flushed before it passes the limit. A
    // small model thus clears (and touches) kilobytes, not the largest buffer's
    // megabytes.
    const int mergeRoom = int(std::min<long long>(3LL * segment->NumFaces, MaxBuildVertices));
    BuildVertices = static_cast<ZK_BUILDVERTEX*>(
        ZK.malloc(std::size_t(std::max(mergeRoom, 1)) * sizeof(ZK_BUILDVERTEX)));
    if (!buffer->MaterialBuffers || !BuildVertices) {
        // On failure the work area is released and the count is put back to 0, so that freeing or
        // optimising later finds no material buffers to walk.
        ZK.free(BuildVertices);
        BuildVertices = nullptr;
        buffer->NumMaterialBuffers = 0;
        return;
    }
    NumBuildVertices = 0;
    // The index and the work area must start empty together, since the index answers with
    // positions in BuildVertices.
    g_mergeIndex.Reset(mergeRoom);
    // A build vertex carries eight texture sets; further ones are dropped.
    NumTexCoordSets = std::clamp(segment->NumTexCoordSets + 1, 1, kMaxBuildSets);
    ConvertingMesh = deformed;
    if (deformed)
        ResetMatrixPalette();

    auto flush = [&](ZK_MATERIALBUFFER* target) {
        // The order matters: the buffer is written while counts, vertices and palette are intact,
        // and it receives the total reached before it as its base. Then the counters return to 0,
        // and the merge index must be cleared with them, or it would hand out vertex numbers of
        // the finished buffer.
        ConvertBufferToDX(target, buffer->TotalVertices);
        buffer->TotalFaces += NumBuildIndices / 3;
        buffer->TotalVertices += NumBuildVertices;
        NumBuildIndices = NumBuildVertices = 0;
        g_mergeIndex.Reset(mergeRoom);
        if (deformed)
            ResetMatrixPalette();
    };

    int first = 0;
    for (int run = 0; run < runs; ++run) {
        int last = first;
        while (last + 1 < segment->NumFaces &&
               segment->Faces[last + 1].Material == segment->Faces[first].Material)
            ++last;
        ZK_MATERIALBUFFER* target = &buffer->MaterialBuffers[run];
        target->Material = segment->Faces[first].Material;
        // Each face writes three 16-bit indices, six bytes, so this is enough for the whole run
        // even if it is never flushed. If the allocation fails, the run's faces are skipped.
        BuildIndices = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(last - first + 1) * 12));
        NumBuildIndices = 0;
        for (int face = first; BuildIndices && face <= last; ++face) {
            if (deformed) {
                const ZK_FACE& f = segment->Faces[face];
                int added = 0;
                // The corners are counted one at a time, so a new bone shared by all three counts
                // three times. With 26 bones in the palette that gives 29 and a flush, although 27
                // would have been the true number: the estimate may split early but does not miss
                // an overflow.
                for (const ZK_VERTEX* corner : f.Vertices)
                    if (corner)
                        added += CountNewMatrices(VertexInfo(
                            ZK.GetVertexNumber(segment->Vertices, const_cast<ZK_VERTEX*>(corner))));
                // An empty palette is not flushed, since there would be nothing to gain: a face
                // goes into a fresh buffer whatever its own bone count.
                if (ZK.MatrixPaletteCount > 0 && ZK.MatrixPaletteCount + added > kMaxPaletteBones)
                    flush(target);
                // The bones must have their slots before AddFace runs, because it copies the slot
                // numbers into the build vertices. After a flush this loop also brings back bones
                // the face shares with the buffer just closed.
                for (const ZK_VERTEX* corner : f.Vertices)
                    if (corner)
                        AddNewMatrices(VertexInfo(
                            ZK.GetVertexNumber(segment->Vertices, const_cast<ZK_VERTEX*>(corner))));
            }
            AddFace(segment, face);
            // Before a face there are at most 65531 vertices and it adds at most three, so the
            // count peaks at 65534, within the 65535 the work area can hold.
            if (NumBuildVertices >= BufferVertexLimit)
                flush(target);
        }
        // Closes the run, because a buffer belongs to a single material and the next run has
        // another.
        if (NumBuildVertices > 0)
            flush(target);
        ZK.free(BuildIndices);
        BuildIndices = nullptr;
        first = last + 1;
    }
    ZK.free(BuildVertices);
    BuildVertices = nullptr;
    // Cleared so that VertexInfo falls back to the current mesh and later buffers without a skin
    // do not take over a palette.
    ConvertingMesh = nullptr;
    segment->Flags |= ZK_SEGMENT_HARDWARE;
}

void ZKObject::ConvertSegmentToTnLFast(ZKSegment* segment, ZK_SEGMENTBUFFER* buffer) {
    CurrentLayer = segment->Index;
    segment->SortMaterials();
    const int runs = segment->GetNumberOfMaterials();
    if (runs == 0)
        return;
    buffer->NumMaterialBuffers = runs;
    buffer->MaterialBuffers =
        static_cast<ZK_MATERIALBUFFER*>(ZK.malloc(std::size_t(runs) * sizeof(ZK_MATERIALBUFFER)));
    buffer->TotalVertices = buffer->TotalFaces = 0;
    // The buffer keeps the segment's numbering: room for its vertices (the ones
    // 16 bits can name), zeroed where no face reaches.
    const int room = std::clamp(segment->NumVertices, 1, MaxBuildVertices);
    BuildVertices =
        static_cast<ZK_BUILDVERTEX*>(ZK.malloc(std::size_t(room) * sizeof(ZK_BUILDVERTEX)));
    if (!buffer->MaterialBuffers || !BuildVertices) {
        ZK.free(BuildVertices);
        BuildVertices = nullptr;
        buffer->NumMaterialBuffers = 0;
        return;
    }
    NumBuildVertices = 0;
    NumTexCoordSets = std::clamp(segment->NumTexCoordSets + 1, 1, kMaxBuildSets);
    // Without a converting mesh, ConvertBufferToDX attaches no bone palette to the buffers made
    // here.
    ConvertingMesh = nullptr;
    int first = 0;
    for (int run = 0; run < runs; ++run) {
        int last = first;
        while (last + 1 < segment->NumFaces &&
               segment->Faces[last + 1].Material == segment->Faces[first].Material)
            ++last;
        ZK_MATERIALBUFFER* target = &buffer->MaterialBuffers[run];
        target->Material = segment->Faces[first].Material;
        BuildIndices = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(last - first + 1) * 12));
        NumBuildIndices = 0;
        // The mark is reset for each run, so a run that uses only low vertex numbers gets a short
        // buffer even after one that reached higher.
        FastVertexHigh = 0;
        for (int face = first; BuildIndices && face <= last; ++face)
            AddFaceFast(segment, face);
        // The buffer keeps the segment's own numbering, so it holds every
        // vertex up to the highest one the run uses; it is never split.
        if (NumBuildIndices > 0) {
            // AddVertexFast has counted every corner written, shared vertices several times over.
            // The buffer needs the highest number used plus one instead: two triangles on vertices
            // 0 to 3 count 6, but the mark is 4.
            NumBuildVertices = FastVertexHigh;
            ConvertBufferToDX(target, buffer->TotalVertices);
            buffer->TotalFaces += NumBuildIndices / 3;
            buffer->TotalVertices += segment->NumVertices;
        }
        NumBuildIndices = NumBuildVertices = 0;
        ZK.free(BuildIndices);
        BuildIndices = nullptr;
        first = last + 1;
    }
    ZK.free(BuildVertices);
    BuildVertices = nullptr;
    segment->Flags |= ZK_SEGMENT_HARDWARE;
}

// ---- Faces and vertices -----------------------------------------------------------

void ZKObject::FillCorner(ZKSegment* segment, int face, int corner, ZK_BUILDVERTEX* out) const {
    const ZK_FACE& f = segment->Faces[face];
    const std::uint32_t value = f.Colors[corner];
    const std::uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    // The face stores red in the lowest byte while Direct3D wants alpha, red, green, blue from the
    // top down, so 0x00332211 becomes 0xFF112233.
    out->Color = 0xFF000000u | r << 16 | g << 8 | b;
    out->u[0] = f.u[corner];
    out->v[0] = f.v[corner];
    // NumTexCoordSets is at most 8 and includes the set held in the face, so k + 1 never passes
    // the end of u and v.
    for (int k = 0; k + 1 < NumTexCoordSets && k < segment->NumTexCoordSets; ++k) {
        // A missing set gives zeros.
        const float* set = k < ZKSegment::MaxTexCoordSets ? segment->TexCoords[k] : nullptr;
        // A face's six floats are the three u values and then the three v values: for face 2,
        // corner 1, u is float 13 and v is float 16.
        out->u[k + 1] = set ? set[6 * face + corner] : 0.0f;
        out->v[k + 1] = set ? set[6 * face + 3 + corner] : 0.0f;
    }
}

// Turns three corners into build vertices, reusing equal ones, and appends their indices.
// ConvertSegmentToTnL must have prepared the work area, the merge index and, for a skin, the
// palette slots.
void ZKObject::AddFace(ZKSegment* segment, int face) {
    const ZK_FACE& f = segment->Faces[face];
    int index[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const ZK_VERTEX* v = f.Vertices[c];
        if (!v)
            return; // a face without its corners gives no triangle
        // The braces clear the texture sets and slots that are not filled below; the slots are
        // part of the merge key, so leftovers there would keep equal vertices apart.
        ZK_BUILDVERTEX b{};
        b.x = v->x, b.y = v->y, b.z = v->z;
        b.Source = ZK.GetVertexNumber(segment->Vertices, const_cast<ZK_VERTEX*>(v));
        // Each component is chosen separately between the corner's normal and the vertex's, so
        // faces with their own corner normals get separate vertices at a hard edge.
        b.nx = f.NormalX[c] < kUseVertexNormal ? f.NormalX[c] : v->nx;
        b.ny = f.NormalY[c] < kUseVertexNormal ? f.NormalY[c] : v->ny;
        b.nz = f.NormalZ[c] < kUseVertexNormal ? f.NormalZ[c] : v->nz;
        FillCorner(segment, face, c, &b);
        if (ZK.CurrentDeformedMesh) {
            if (const ZK_VERTEX_INFO* info = VertexInfo(b.Source))
                for (int k = 0; k < std::min(info->NumInfluences, 4); ++k) {
                    const int bone = info->Influences[k].Bone;
                    b.Slots[k] = bone >= 0 && bone < 256 ? ZK.MatrixPaletteSlots[bone] : 0;
                }
        }
        index[c] = AddVertex(&b);
    }
    // The next free place, counted from the start of the current buffer because flush sets
    // NumBuildIndices back to 0.
    std::uint16_t* out = BuildIndices + NumBuildIndices;
    // Winding 3 keeps the corner order and 2 reverses it, turning the triangle over. Any other
    // value writes 2, 0, 1, a rotation of 0, 1, 2 that faces the same way but starts at another
    // corner.
    if (Winding == 3) {
        out[0] = std::uint16_t(index[0]), out[1] = std::uint16_t(index[1]),
        out[2] = std::uint16_t(index[2]);
    } else if (Winding == 2) {
        out[0] = std::uint16_t(index[2]), out[1] = std::uint16_t(index[1]),
        out[2] = std::uint16_t(index[0]);
    } else {
        out[0] = std::uint16_t(index[2]), out[1] = std::uint16_t(index[0]),
        out[2] = std::uint16_t(index[1]);
    }
    NumBuildIndices += 3;
}

// Keeps the segment's vertex numbers instead of merging. A vertex has one place only, so when
// several faces share it, the colour and texture coordinates of the face handled last remain.
void ZKObject::AddFaceFast(ZKSegment* segment, int face) {
    const ZK_FACE& f = segment->Faces[face];
    // All three corners are checked before the first is written, so a rejected face leaves neither
    // vertices nor a raised FastVertexHigh behind. The two upper bounds together also keep the
    // index inside the work area.
    for (int c = 0; c < 3; ++c) {
        const int i = f.Indices[c];
        // Indices outside the segment, or beyond what 16 bits hold, give no triangle.
        if (!f.Vertices[c] || i < 0 || i >= segment->NumVertices || i >= MaxBuildVertices)
            return;
    }
    for (int c = 0; c < 3; ++c) {
        const ZK_VERTEX* v = f.Vertices[c];
        ZK_BUILDVERTEX b{};
        b.x = v->x, b.y = v->y, b.z = v->z;
        b.nx = v->nx, b.ny = v->ny, b.nz = v->nz;
        b.Source = f.Indices[c];
        FillCorner(segment, face, c, &b);
        AddVertexFast(&b, f.Indices[c]);
        BuildIndices[NumBuildIndices + c] = std::uint16_t(f.Indices[c]);
        FastVertexHigh = std::max(FastVertexHigh, f.Indices[c] + 1);
    }
    NumBuildIndices += 3;
}

int ZKObject::AddVertex(const ZK_BUILDVERTEX* vertex) {
    // The index records the key under NumBuildVertices at once, so the vertex has to be stored at
    // exactly that place. The first of several equal vertices is the one kept.
    const int found =
        g_mergeIndex.FindOrAdd(MakeMergeKey(*vertex, NumTexCoordSets), NumBuildVertices);
    if (found >= 0)
        return found;
    BuildVertices[NumBuildVertices] = *vertex;
    return NumBuildVertices++;
}

void ZKObject::AddVertexFast(const ZK_BUILDVERTEX* vertex, int index) {
    BuildVertices[index] = *vertex;
    ++NumBuildVertices;
}

// ---- Bone palette -----------------------------------------------------------------

void ZKObject::ResetMatrixPalette() {
    // The two arrays are each other's inverse: Bones gives the bone in a slot, Slots gives the
    // slot of a bone. A bone outside the palette also reads as slot 0, so Slots alone cannot tell
    // whether a bone is present.
    std::fill(std::begin(ZK.MatrixPaletteBones), std::end(ZK.MatrixPaletteBones), -1);
    std::fill(std::begin(ZK.MatrixPaletteSlots), std::end(ZK.MatrixPaletteSlots), 0);
    ZK.MatrixPaletteCount = 0;
}

const ZK_VERTEX_INFO* ZKObject::VertexInfo(int sourceVertex) const {
    // The mesh being converted comes first; without one the current deformed mesh is used, which
    // is how influences can be found outside a skinned conversion.
    const ZK_DEFORMED_MESH* mesh = ConvertingMesh ? ConvertingMesh : ZK.CurrentDeformedMesh;
    if (!mesh || !mesh->Layers || CurrentLayer < 0 || CurrentLayer >= mesh->NumLayers)
        return nullptr;
    const ZK_DEFORMED_LAYER& layer = mesh->Layers[CurrentLayer];
    if (!layer.VertexInfo || sourceVertex < 0 || sourceVertex >= layer.NumVertices)
        return nullptr;
    const ZK_VERTEX_INFO* info = &layer.VertexInfo[sourceVertex];
    // A vertex with no influences is reported as null, so callers need a single test for every
    // kind of missing data.
    return info->NumInfluences > 0 && info->Influences ? info : nullptr;
}

int ZKObject::CountNewMatrices(const ZK_VERTEX_INFO* info) const {
    if (!info)
        return 0;
    // Starts from all influences and takes one off for each bone already in the palette:
    // influences on bones 7, 3 and 9 with 3 present give 2.
    int fresh = info->NumInfluences;
    for (int k = 0; k < info->NumInfluences; ++k) {
        const int bone = info->Influences[k].Bone;
        for (int s = 0; s < ZK.MatrixPaletteCount; ++s)
            if (ZK.MatrixPaletteBones[s] == bone) {
                --fresh;
                break;
            }
    }
    return fresh;
}

void ZKObject::AddNewMatrices(const ZK_VERTEX_INFO* info) {
    if (!info)
        return;
    for (int k = 0; k < info->NumInfluences; ++k) {
        const int bone = info->Influences[k].Bone;
        if (bone < 0 || bone >= 256)
            continue; // bone numbers are below 256
        // The search covers the bones added earlier in this same loop, so a bone named twice takes
        // one slot. Starting empty, bones 7 and 3 get slots 0 and 1.
        const bool present =
            std::find(ZK.MatrixPaletteBones, ZK.MatrixPaletteBones + ZK.MatrixPaletteCount, bone) !=
            ZK.MatrixPaletteBones + ZK.MatrixPaletteCount;
        if (present || ZK.MatrixPaletteCount >= 256)
            continue;
        ZK.MatrixPaletteBones[ZK.MatrixPaletteCount] = bone;
        ZK.MatrixPaletteSlots[bone] = ZK.MatrixPaletteCount;
        ++ZK.MatrixPaletteCount;
    }
}

std::uint32_t ZKObject::MakePackedBoneIndex(const ZK_VERTEX_INFO* info, int buildVertex) const {
    if (!info)
        return 0;
    const ZK_BUILDVERTEX& v = BuildVertices[buildVertex];
    auto channel = [&](int k) -> std::uint32_t {
        // Slot numbers are stored plus 4, so slot 0 becomes 4 and slot 27 becomes 31; a channel
        // without an influence is 0.
        return k < info->NumInfluences ? std::uint32_t(v.Slots[k] + 4) & 0xFF : 0;
    };
    // The first three influences go to the red, green and blue bytes of a Direct3D colour and the
    // fourth to alpha. Two influences in slots 0 and 1 pack to 0x00040500.
    return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
}

// ---- Writing a buffer -------------------------------------------------------------

void ZKObject::ConvertBufferToDX(ZK_MATERIALBUFFER* target, int baseVertex) {
    ZKMaterial* material = target->Material;
    ZKVertexShader* shader = material ? material->VertexShader : nullptr;
    long stride = 0;
    long format = 0;
    if (shader && shader->FVFText && shader->FVFText[0]) {
        format = ZK.ParseFVF(shader->FVFText, &stride);
    } else {
        const int n = NumTexCoordSets;
        // 0x52 is position, normal and diffuse colour, 12 + 12 + 4 = 28 bytes; each set adds 0x100
        // to the format and two floats to the stride. Two sets give 0x252 and 44 bytes.
        format = 0x52 + 0x100 * n;
        stride = 28 + 8 * n;
    }
    if (stride <= 0)
        return;

    auto* vb = new ZKVertexBuffer;
    vb->NumVertices = NumBuildVertices;
    vb->NumIndices = NumBuildIndices;
    vb->VertexFormat = std::int32_t(format);
    vb->Stride = std::int32_t(stride);
    vb->Tag = baseVertex;
    const bool namesShader = material && material->VertexShaderName[0];
    // 0xFFFE0100 is how Direct3D writes vertex shader version 1.0, so a material that names a
    // shader is processed in software on a device below that.
    vb->Software = namesShader && DWORD(ZK.Caps.VertexShaderVersion) < 0xFFFE0100u ? 1 : 0;
    vb->Indices = static_cast<std::uint16_t*>(ZK.malloc(std::size_t(NumBuildIndices) * 2));
    if (vb->Indices)
        std::memcpy(vb->Indices, BuildIndices, std::size_t(NumBuildIndices) * 2);
    vb->VertexMap = static_cast<std::int32_t*>(ZK.malloc(std::size_t(NumBuildVertices) * 4));
    vb->CreateBuffer(format, stride, NumBuildVertices, NumBuildIndices, vb->Software, shader);

    if (IDirect3DIndexBuffer9* ib = vb->GetIndexBuffer()) {
        // The build indices are 16 bits wide, so for a 32-bit index buffer they have to be widened
        // one at a time.
        const bool wide = ZK.Settings.Index32 != 0;
        void* out = ZK.LockIndexBuffer(ib, long(NumBuildIndices) * (wide ? 4 : 2));
        for (int i = 0; out && i < NumBuildIndices; ++i) {
            if (wide)
                static_cast<std::uint32_t*>(out)[i] = BuildIndices[i];
            else
                static_cast<std::uint16_t*>(out)[i] = BuildIndices[i];
        }
        ZK.UnlockIndexBuffer(ib);
    }

    const DWORD fvf = DWORD(format);
    const int positionFloats = PositionFloats(fvf);
    const bool blended = positionFloats > 3 && (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
    // The smaller count wins: a format with fewer sets drops the rest, and one with more does not
    // read sets that were not built.
    const int texSets =
        std::min(int((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT), NumTexCoordSets);
    IDirect3DVertexBuffer9* vertexBuffer = vb->GetVertexBuffer();
    auto* bytes =
        vertexBuffer ? static_cast<std::uint8_t*>(ZK.LockVertexBuffer(vertexBuffer)) : nullptr;
    for (int i = 0; i < NumBuildVertices; ++i) {
        const ZK_BUILDVERTEX& v = BuildVertices[i];
        // The map leads from each buffer vertex back to its source vertex, and it is filled even
        // when the vertex buffer cannot be locked.
        if (vb->VertexMap)
            vb->VertexMap[i] = v.Source;
        if (!bytes)
            continue;
        // The writer is limited to this vertex's stride, so a format that asks for more than the
        // stride holds cannot spill into the next vertex.
        VertexWriter w{bytes + std::size_t(i) * std::size_t(stride), std::size_t(stride)};
        w.Put(&v.x, 12);
        if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
            const float rhw = 1.0f;
            w.Put(&rhw, 4);
        } else if (blended) {
            const ZK_VERTEX_INFO* info = VertexInfo(v.Source);
            // For D3DFVF_XYZB4 positionFloats is 7, which leaves three weights and the packed
            // value; for D3DFVF_XYZB1 there is only the packed value. Missing influences get
            // weight 0.
            const int weights = positionFloats - 4; // the last value is the packed bones
            for (int k = 0; k < weights; ++k) {
                const float weight =
                    info && k < info->NumInfluences ? info->Influences[k].Weight : 0.0f;
                w.Put(&weight, 4);
            }
            const std::uint32_t packed = MakePackedBoneIndex(info, i);
            w.Put(&packed, 4);
        }
        // From here the fields follow the fixed order of a flexible vertex format: normal, point
        // size, diffuse, specular, texture sets. Point size and specular have no source value, but
        // their bytes must be stepped over so that later fields land correctly.
        if (fvf & D3DFVF_NORMAL)
            w.Put(&v.nx, 12);
        if (fvf & D3DFVF_PSIZE)
            w.Skip(4);
        if (fvf & D3DFVF_DIFFUSE)
            w.Put(&v.Color, 4);
        if (fvf & D3DFVF_SPECULAR)
            w.Skip(4);
        for (int k = 0; k < texSets; ++k) {
            w.Put(&v.u[k], 4);
            w.Put(&v.v[k], 4);
        }
    }
    if (bytes)
        ZK.UnlockVertexBuffer(vertexBuffer);

    // New buffers go to the end, so the chain keeps the order in which the run's faces were cut.
    // An empty list must begin with a null head.
    ZKVertexBuffer** tail = &target->Buffers;
    while (*tail)
        tail = &(*tail)->Next;
    *tail = vb;

    // This has to wait until both buffers are filled and unlocked, because the tangents are worked
    // out from their contents.
    if ((fvf & 1) && material && material->RenderMethod == 131) {
        if (vb->Mesh)
            D3DXComputeTangent(vb->Mesh, 0, 0, 0, TRUE, nullptr);
        else
            ZK.CreateBasisVectors(vb->GetVertexBuffer(), vb->GetIndexBuffer());
    }

    // Only a skinned conversion owns the palette's state.
    if (ConvertingMesh && ZK.MatrixPaletteCount > 0) {
        auto* palette = static_cast<ZK_MATRIXPALETTE*>(ZK.malloc(sizeof(ZK_MATRIXPALETTE)));
        if (palette) {
            const int count = ZK.MatrixPaletteCount;
            // The bones are copied because flush clears the shared palette straight after this
            // call, while the buffer needs its own list for as long as it lives.
            palette->Bones = static_cast<std::int32_t*>(ZK.malloc(std::size_t(count) * 4));
            if (palette->Bones)
                std::memcpy(palette->Bones, ZK.MatrixPaletteBones, std::size_t(count) * 4);
            // If the list could not be allocated the count is 0, so NumBones never promises
            // entries that are not there.
            palette->NumBones = palette->Bones ? count : 0;
            palette->FirstRegister = kPaletteFirstRegister;
            vb->MatrixPalette = palette;
        }
    }
}

} // namespace Zelkor
