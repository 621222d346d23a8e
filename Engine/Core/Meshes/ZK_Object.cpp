// ZKObject and ZKSegment: building and editing segments, normals, boxes, the
// material order of faces, triangle picking, duplication and destruction.
// Duplicates share their source's geometry through a user count, so each
// array is freed once, by its last user.
#include "Core/Meshes/ZK_Object.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Characters/ZK_Character.h"
#include "Models/Collision/ZK_Ray.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

// A null text becomes an empty string, so FindSegment can pass its argument straight on.
std::string Upper(const char* text) {
    std::string out = text ? text : "";
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The box layout every mesh box shares: corners in the usual order, the
// centre, the maximum and the minimum; the sphere around it.
void FillBox(ZKBoundingBox& box, ZKBoundingSphere& sphere, const D3DXVECTOR3& lo,
             const D3DXVECTOR3& hi) {
    // Corners 0 to 3 lie at the lowest z and 4 to 7 repeat the same x and y order at the highest
    // z, so corner k + 4 is always corner k moved along z.
    box.Corners[0] = {lo.x, lo.y, lo.z};
    box.Corners[1] = {hi.x, lo.y, lo.z};
    box.Corners[2] = {hi.x, hi.y, lo.z};
    box.Corners[3] = {lo.x, hi.y, lo.z};
    box.Corners[4] = {lo.x, lo.y, hi.z};
    box.Corners[5] = {hi.x, lo.y, hi.z};
    box.Corners[6] = {hi.x, hi.y, hi.z};
    box.Corners[7] = {lo.x, hi.y, hi.z};
    const D3DXVECTOR3 centre = lo + (hi - lo) * 0.5f;
    // The members called Unused are filled all the same: the box's three hold the centre, and the
    // sphere's two repeat the radius.
    box.Unused[0] = centre.x, box.Unused[1] = centre.y, box.Unused[2] = centre.z;
    box.Max = hi;
    box.Min = lo;
    sphere.Center = centre;
    // The radius is asked of the box only after its corners, centre, Max and Min are set, so it is
    // worked out from the new values.
    const float radius = box.CalculateRadius();
    sphere.Radius = sphere.Unused[0] = sphere.Unused[1] = radius;
}

D3DXVECTOR3 Position(const ZK_VERTEX* v) {
    return {v->x, v->y, v->z};
}

bool HasCorners(const ZK_FACE& face) {
    return face.Vertices[0] && face.Vertices[1] && face.Vertices[2];
}

} // namespace

// ---- Segments ---------------------------------------------------------------------

ZKSegment::ZKSegment() : Keyframes(new ZKKeyframeSet) {
    D3DXMatrixIdentity(&Matrix);
    D3DXMatrixIdentity(&MeshMatrix);
}

// The segment's keyframes are its own and go unconditionally; the geometry arrays go only with
// their last user. A segment that was never duplicated has no SharedGeometry and counts as the
// sole owner.
ZKSegment::~ZKSegment() {
    delete Keyframes;
    Keyframes = nullptr;
    Child = Sibling = Parent = nullptr;
    bool owner = true;
    if (SharedGeometry) {
        // With one duplicate Users is 2: the first destructor takes it to 1 and leaves the arrays,
        // the second takes it to 0 and frees both the counter and the arrays. The order in which
        // source and copy die does not matter.
        owner = --SharedGeometry->Users <= 0;
        if (owner)
            delete SharedGeometry;
        SharedGeometry = nullptr;
    }
    if (owner) {
        ZK.free(Faces);
        for (float*& set : TexCoords)
            ZK.free(set);
        ZK.free(VertexData);
        ZK.free(Vertices);
    }
    Faces = nullptr;
    std::fill(std::begin(TexCoords), std::end(TexCoords), nullptr);
    VertexData = nullptr;
    Vertices = nullptr;
    Name.clear();
}

// Works on the vertices as stored, before any matrix. A segment without vertices returns early and
// keeps the box it had.
void ZKSegment::CalculateBoundingBox() {
    if (!Vertices || NumVertices <= 0)
        return;
    // Both limits start at the first vertex rather than at fixed extremes, so the loop can begin
    // at 1 and coordinates of any size work.
    D3DXVECTOR3 lo = Position(&Vertices[0]), hi = lo;
    for (int i = 1; i < NumVertices; ++i) {
        const D3DXVECTOR3 p = Position(&Vertices[i]);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    FillBox(BoundingBox, BoundingSphere, lo, hi);
}

// Projects the eight TransformedCorners, which must be up to date for the current view, and takes
// their limits. Without a viewport, or with no corner in front of the camera, the start values
// stay: a minimum of 999999 above a maximum of -999999 marks an empty rectangle.
void ZKSegment::GetBBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
    *minimum = {999999, 999999, 999999};
    *maximum = {-999999, -999999, -999999};
    const ZKViewport* viewport = ZK.CurrentViewport;
    if (!viewport)
        return;
    for (const D3DXVECTOR4& p : BoundingBox.TransformedCorners) {
        // A corner at or behind the camera plane has no usable projection, and dividing by z = 0
        // must not happen. The test is written so that a NaN depth is skipped too.
        if (!(p.z > 0))
            continue;
        // The cast to long cuts off the fraction, so the limits are whole pixels held in floats.
        // Screen y grows downwards, which is why the next line subtracts from the centre.
        const float sx = float(long(p.x / p.z * viewport->HalfWidth + viewport->CenterX));
        const float sy = float(long(viewport->CenterY - p.y / p.z * viewport->HalfHeight));
        const D3DXVECTOR3 point(sx, sy, p.z);
        D3DXVec3Minimize(minimum, minimum, &point);
        D3DXVec3Maximize(maximum, maximum, &point);
    }
}

// Faces are grouped by material in the order each material first appears,
// keeping the faces' own order within a group: the same file gives the same
// buffers and the same saved model on every run (an order by the materials'
// addresses changed from run to run).
void ZKSegment::SortMaterials() {
    if (!Faces || NumFaces < 2)
        return;
    // Each material's rank is the number of different ones seen before it. Emplace leaves an
    // existing entry alone, so materials B, A, B, C get the ranks B 0, A 1, C 2.
    std::unordered_map<const ZKMaterial*, int> rank;
    for (int k = 0; k < NumFaces; ++k)
        rank.emplace(Faces[k].Material, int(rank.size()));
    // The sort moves face numbers, not faces, because the same permutation must be applied to the
    // texture-coordinate sets afterwards. For B, A, B, C the order becomes 0, 2, 1, 3. The sort
    // has to be stable to keep the faces' own order within a material.
    std::vector<int> order(std::size_t(NumFaces), 0);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return rank[Faces[a].Material] < rank[Faces[b].Material];
    });
    // Faces that are already grouped leave the order as 0, 1, 2 and so on, so a second call costs
    // no copying and changes nothing.
    if (std::is_sorted(order.begin(), order.end()))
        return;
    // The reordering reads from a copy because writing in place would overwrite faces still to be
    // moved. Duplicates share this array, so they see the new order as well.
    const std::vector<ZK_FACE> faces(Faces, Faces + NumFaces);
    for (int k = 0; k < NumFaces; ++k)
        Faces[k] = faces[std::size_t(order[std::size_t(k)])];
    // The extra sets are indexed by face number, six floats each, so they must follow the faces or
    // every texture coordinate beyond the first set would belong to another triangle.
    for (int set = 0; set < std::min(NumTexCoordSets, MaxTexCoordSets); ++set) {
        float* coords = TexCoords[set];
        if (!coords)
            continue;
        const std::vector<float> copy(coords, coords + 6 * std::size_t(NumFaces));
        for (int k = 0; k < NumFaces; ++k)
            std::copy_n(copy.begin() + 6 * std::ptrdiff_t(order[std::size_t(k)]), 6,
                        coords + 6 * std::ptrdiff_t(k));
    }
}

// Counts changes of material along the face array, so the result is the number of different
// materials only once SortMaterials has grouped them: A, B, A counts 3 before and 2 after.
int ZKSegment::GetNumberOfMaterials() const {
    int runs = 0;
    const ZKMaterial* previous = nullptr;
    for (int k = 0; Faces && k < NumFaces; ++k) {
        if (Faces[k].Material != previous)
            ++runs;
        previous = Faces[k].Material;
    }
    return runs;
}

// ---- Objects ----------------------------------------------------------------------

ZKObject::~ZKObject() {
    // Keys a character installed are its motions' lists: they go back to it
    // before the segments free their own.
    ZKCharacter::ForgetObject(this);
    // The buffers must go while Segments is still filled, because FreeD3DPipelineData takes the
    // number of records to walk from it.
    if (SegmentBuffers)
        FreeD3DPipelineData();
    for (ZKSegment* segment : Segments)
        delete segment;
    Segments.clear();
    if (CollisionData)
        FreeCollisionData();
}

// The object owns the new segment and deletes it in its destructor. Index is its position in
// Segments; Duplicate finds its links by it, and the conversion picks the deformed layer with it.
ZKSegment* ZKObject::AddSegment(const char* name) {
    auto* segment = new ZKSegment;
    segment->Name = name ? name : "";
    Segments.push_back(segment);
    segment->Index = int(Segments.size()) - 1;
    return segment;
}

// Compares without regard to case and returns the first match, so of two segments with the same
// name the later one cannot be found this way. A null name looks for an empty one.
ZKSegment* ZKObject::FindSegment(const char* name) const {
    const std::string wanted = Upper(name);
    for (ZKSegment* segment : Segments)
        if (Upper(segment->Name.c_str()) == wanted)
            return segment;
    return nullptr;
}

int ZKObject::GetNumFaces() const {
    int total = 0;
    for (const ZKSegment* segment : Segments)
        total += segment->NumFaces;
    return total;
}

int ZKObject::GetNumVertices() const {
    int total = 0;
    for (const ZKSegment* segment : Segments)
        total += segment->NumVertices;
    return total;
}

// Computes the unit normal of each face from its corner positions and overwrites the old one.
// InitializeVertexNormals reads these values, so this has to run first.
void ZKObject::InitializeFaceNormals() {
    for (ZKSegment* segment : Segments) {
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
            ZK_FACE& face = segment->Faces[k];
            D3DXVECTOR3 n(0, 0, 0);
            // A face lacking a corner keeps the zero normal set above, and so does one with no
            // area, where the length is zero and the division is skipped. The corners (0,0,0),
            // (1,0,0), (0,1,0) give edges (1,0,0) and (-1,1,0) and the normal (0,0,1).
            if (HasCorners(face)) {
                const D3DXVECTOR3 a = Position(face.Vertices[1]) - Position(face.Vertices[0]);
                const D3DXVECTOR3 b = Position(face.Vertices[2]) - Position(face.Vertices[1]);
                D3DXVec3Cross(&n, &a, &b);
                const float squared = D3DXVec3LengthSq(&n);
                n = squared > 0 ? n / std::sqrt(squared) : D3DXVECTOR3(0, 0, 0);
            }
            face.FaceNormal[0] = n.x, face.FaceNormal[1] = n.y, face.FaceNormal[2] = n.z;
        }
    }
}

// Gives each vertex the normalised average of the normals of the faces that use it. The face
// normals have unit length, so a large face weighs no more than a small one. Faces with normals
// (0,0,1) and (1,0,0) average to (0.5,0,0.5), which becomes (0.707,0,0.707).
void ZKObject::InitializeVertexNormals() {
    for (ZKSegment* segment : Segments) {
        if (!segment->Vertices || segment->NumVertices <= 0)
            continue;
        ZK_VERTEX* vertices = segment->Vertices;
        std::vector<int> counters(std::size_t(segment->NumVertices), 0);
        // The normal fields serve as running sums, so they have to be cleared before the faces are
        // added.
        for (int i = 0; i < segment->NumVertices; ++i)
            vertices[i].nx = vertices[i].ny = vertices[i].nz = 0;
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
            const ZK_FACE& face = segment->Faces[k];
            for (ZK_VERTEX* v : face.Vertices) {
                const std::ptrdiff_t i = v - vertices;
                if (!v || i < 0 || i >= segment->NumVertices)
                    continue; // not a vertex of this segment
                v->nx += face.FaceNormal[0];
                v->ny += face.FaceNormal[1];
                v->nz += face.FaceNormal[2];
                ++counters[std::size_t(i)];
            }
        }
        for (int i = 0; i < segment->NumVertices; ++i) {
            ZK_VERTEX& v = vertices[i];
            // The count is kept in full here; the state word has only 16 bits, so what goes there
            // stops at 65535.
            const int count = counters[std::size_t(i)];
            // The state word of the vertex record serves as the counter.
            if (v.Data)
                v.Data->State = std::uint16_t(std::min(count, 0xFFFF));
            // A vertex that no face uses keeps the zero normal, and the division by its count is
            // avoided.
            if (count <= 0)
                continue;
            D3DXVECTOR3 n(v.nx / float(count), v.ny / float(count), v.nz / float(count));
            // Opposite normals can cancel to exactly zero, and that sum stays zero instead of
            // being divided by its length.
            const float squared = D3DXVec3LengthSq(&n);
            n = squared > 0 ? n / std::sqrt(squared) : D3DXVECTOR3(0, 0, 0);
            v.nx = n.x, v.ny = n.y, v.nz = n.z;
        }
    }
}

// The segments' boxes are refreshed first because the object's box is merged from them alone. No
// segment matrix is applied. An object without segments keeps its old box.
void ZKObject::CalculateBoundingBox() {
    for (ZKSegment* segment : Segments)
        segment->CalculateBoundingBox();
    if (Segments.empty())
        return;
    D3DXVECTOR3 lo = Segments[0]->BoundingBox.Min, hi = Segments[0]->BoundingBox.Max;
    for (const ZKSegment* segment : Segments) {
        D3DXVec3Minimize(&lo, &lo, &segment->BoundingBox.Min);
        D3DXVec3Maximize(&hi, &hi, &segment->BoundingBox.Max);
    }
    FillBox(BoundingBox, BoundingSphere, lo, hi);
}

void ZKObject::FlipFaceNormals() {
    for (ZKSegment* segment : Segments) {
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
            ZK_FACE& face = segment->Faces[k];
            // Swapping the outer corners reverses the winding: 0, 1, 2 becomes 2, 1, 0, and
            // InitializeFaceNormals run afterwards gives the opposite normal. Texture coordinates
            // and colours are stored by corner number, so they move along with their vertices.
            std::swap(face.Vertices[0], face.Vertices[2]);
            std::swap(face.u[0], face.u[2]);
            std::swap(face.v[0], face.v[2]);
            std::swap(face.Colors[0], face.Colors[2]);
        }
    }
}

// Operation 0 sets the given bits, 1 clears them, 2 replaces the byte; other values change
// nothing. With the byte at 0x0C and flags 0x04 the results are 0x0C, 0x08 and 0x04.
void ZKObject::SetFaceFlags(std::uint8_t flags, int operation) {
    if (operation < 0 || operation > 2)
        return;
    for (ZKSegment* segment : Segments) {
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
            std::uint8_t& byte = segment->Faces[k].Flags;
            byte = operation == 0   ? std::uint8_t(byte | flags)
                   : operation == 1 ? std::uint8_t(byte & ~flags)
                                    : flags;
        }
    }
}

// Moves the stored positions themselves, so duplicates that share the vertices move too. The boxes
// keep their old values until CalculateBoundingBox runs again.
void ZKObject::TranslateVertices(D3DXVECTOR3 offset) {
    for (ZKSegment* segment : Segments) {
        for (int i = 0; segment->Vertices && i < segment->NumVertices; ++i) {
            segment->Vertices[i].x += offset.x;
            segment->Vertices[i].y += offset.y;
            segment->Vertices[i].z += offset.z;
        }
    }
}

// Reads the depth and outcode in the vertex records, so these must have been filled for the
// current view. The starting distance is also a limit: a face at depth 500000 or beyond is not
// picked. On a miss *depth is left untouched.
int ZKObject::PickTriangle(float* depth, ZKRay* ray) {
    float best = 500000;
    int result = -1;
    for (ZKSegment* segment : Segments) {
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k) {
            const ZK_FACE& face = segment->Faces[k];
            if (!HasCorners(face) || !face.Vertices[0]->Data || !face.Vertices[1]->Data ||
                !face.Vertices[2]->Data)
                continue;
            const ZK_VERTEX_DATA* d[3] = {face.Vertices[0]->Data, face.Vertices[1]->Data,
                                          face.Vertices[2]->Data};
            // A triangle with a non-zero outcode at any of its corners is left out, even if part
            // of it is visible.
            if (d[0]->Outcode + d[1]->Outcode + d[2]->Outcode != 0)
                continue;
            float t = 0;
            if (!(ray->IntersectsTriangle(face.Vertices[0], face.Vertices[1], face.Vertices[2],
                                          &t) &
                  1))
                continue;
            // Faces are ranked by their nearest corner, not by the point where the ray hits; t is
            // not used for the choice. A face with a corner at or behind the camera fails the test
            // for a positive depth.
            const float nearest = std::min({d[0]->z, d[1]->z, d[2]->z});
            if (nearest > 0 && nearest < best) {
                best = nearest;
                *depth = nearest;
                result = k;
            }
        }
    }
    return result;
}

// ---- Duplication ------------------------------------------------------------------

namespace {

template <typename List> void CopyKeys(const List* from, List* to) {
    for (int k = 0; from && to && k < from->GetNumKeys(); ++k)
        *to->AddKey() = *from->GetKey(k);
}

// Builds an independent buffer with the same layout, vertex bytes, indices and vertex map. Next is
// not taken over, because Duplicate links the copies itself.
ZKVertexBuffer* CopyVertexBuffer(const ZKVertexBuffer& source, ZKMaterial* material) {
    auto* copy = new ZKVertexBuffer;
    copy->NumVertices = source.NumVertices;
    copy->NumIndices = source.NumIndices;
    copy->VertexFormat = source.VertexFormat;
    copy->Stride = source.Stride;
    copy->Tag = source.Tag;
    copy->Software = source.Software;
    copy->CreateBuffer(source.VertexFormat, source.Stride, source.NumVertices, source.NumIndices,
                       source.Software, material ? material->VertexShader : nullptr);
    auto& from = const_cast<ZKVertexBuffer&>(source);
    IDirect3DVertexBuffer9* sourceVertices = from.GetVertexBuffer();
    IDirect3DVertexBuffer9* vertices = copy->GetVertexBuffer();
    // The byte count is the number of vertices times the stride, so a format of any layout is
    // copied whole without looking at its fields.
    const std::size_t bytes = std::size_t(source.NumVertices) * std::size_t(source.Stride);
    if (sourceVertices && vertices && bytes) {
        const void* in = ZK.LockVertexBuffer(sourceVertices);
        void* out = ZK.LockVertexBuffer(vertices);
        if (in && out)
            std::memcpy(out, in, bytes);
        ZK.UnlockVertexBuffer(vertices);
        ZK.UnlockVertexBuffer(sourceVertices);
    }
    if (source.Indices && source.NumIndices > 0) {
        const std::size_t count = std::size_t(source.NumIndices);
        // The copy in memory is always 16 bits per index; only the Direct3D buffer may be 32 bits
        // wide, so each index is widened one by one below instead of being copied as a block.
        copy->Indices = static_cast<std::uint16_t*>(ZK.malloc(count * 2));
        if (copy->Indices)
            std::memcpy(copy->Indices, source.Indices, count * 2);
        IDirect3DIndexBuffer9* indices = copy->GetIndexBuffer();
        // The copy's index buffer holds the index size it was created with.
        const bool wide = copy->IndexBits == 32;
        void* out = indices && copy->Indices
                        ? ZK.LockIndexBuffer(indices, long(count * (wide ? 4 : 2)))
                        : nullptr;
        if (out) {
            for (std::size_t i = 0; i < count; ++i) {
                if (wide)
                    static_cast<std::uint32_t*>(out)[i] = copy->Indices[i];
                else
                    static_cast<std::uint16_t*>(out)[i] = copy->Indices[i];
            }
        }
        if (indices)
            ZK.UnlockIndexBuffer(indices);
    }
    // The copy gets its own vertex map, so either buffer can go first.
    if (source.VertexMap && source.NumVertices > 0) {
        const std::size_t bytes4 = std::size_t(source.NumVertices) * 4;
        copy->VertexMap = static_cast<std::int32_t*>(ZK.malloc(bytes4));
        if (copy->VertexMap)
            std::memcpy(copy->VertexMap, source.VertexMap, bytes4);
    }
    return copy;
}

} // namespace

// Makes a new object that has its own segments, matrices, keys and Direct3D buffers but uses the
// source's faces, vertices and texture sets. Changing those arrays through either object therefore
// shows in both. Returns null when the resource cannot be created.
ZKObject* ZKObject::Duplicate(const char* name) {
    auto* copy = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    if (!copy)
        return nullptr;
    copy->LastKeyframe = LastKeyframe;
    copy->BoundingBox = BoundingBox;
    auto indexOf = [this](const ZKSegment* s) { return s ? s->Index : -1; };
    for (ZKSegment* source : Segments) {
        ZKSegment* segment = copy->AddSegment(source->Name.c_str());
        segment->NumFaces = source->NumFaces;
        segment->NumVertices = source->NumVertices;
        segment->NodeId = source->NodeId;
        segment->BoundingBox = source->BoundingBox;
        segment->BoundingSphere = source->BoundingSphere;
        segment->Flags = source->Flags;
        segment->Pivot = source->Pivot;
        segment->Matrix = source->Matrix;
        segment->NumTexCoordSets = source->NumTexCoordSets;
        CopyKeys(source->Keyframes->RotationKeys, segment->Keyframes->RotationKeys);
        CopyKeys(source->Keyframes->PositionKeys, segment->Keyframes->PositionKeys);
        CopyKeys(source->Keyframes->ScaleKeys, segment->Keyframes->ScaleKeys);
        segment->Faces = source->Faces;
        segment->Vertices = source->Vertices;
        segment->VertexData = source->VertexData;
        std::copy(std::begin(source->TexCoords), std::end(source->TexCoords), segment->TexCoords);
        // The source itself is counted when its first duplicate is made. The first copy takes
        // Users from 1 to 2, the second to 3.
        if (!source->SharedGeometry) {
            source->SharedGeometry = new ZKSharedGeometry;
            source->SharedGeometry->Users = 1;
        }
        segment->SharedGeometry = source->SharedGeometry;
        ++segment->SharedGeometry->Users;
    }
    // Links once every segment exists.
    for (std::size_t i = 0; i < Segments.size(); ++i) {
        // Links are carried over as indices, since the pointers lead to the source's segments.
        // Both lists have the same order, so index 2 there is segment 2 here; an index outside the
        // list gives a null link.
        const int child = indexOf(Segments[i]->Child);
        const int sibling = indexOf(Segments[i]->Sibling);
        const int parent = indexOf(Segments[i]->Parent);
        const int count = int(copy->Segments.size());
        ZKSegment* segment = copy->Segments[i];
        segment->Child = child >= 0 && child < count ? copy->Segments[std::size_t(child)] : nullptr;
        segment->Sibling =
            sibling >= 0 && sibling < count ? copy->Segments[std::size_t(sibling)] : nullptr;
        segment->Parent =
            parent >= 0 && parent < count ? copy->Segments[std::size_t(parent)] : nullptr;
        segment->Index = Segments[i]->Index;
    }
    if (SegmentBuffers) {
        const std::size_t count = Segments.size();
        copy->SegmentBuffers =
            static_cast<ZK_SEGMENTBUFFER*>(ZK.malloc(count * sizeof(ZK_SEGMENTBUFFER)));
        for (std::size_t i = 0; copy->SegmentBuffers && i < count; ++i) {
            const ZK_SEGMENTBUFFER& from = SegmentBuffers[i];
            ZK_SEGMENTBUFFER& to = copy->SegmentBuffers[i];
            to.NumMaterialBuffers = from.NumMaterialBuffers;
            to.TotalVertices = from.TotalVertices;
            to.TotalFaces = from.TotalFaces;
            if (from.NumMaterialBuffers <= 0 || !from.MaterialBuffers)
                continue;
            to.MaterialBuffers = static_cast<ZK_MATERIALBUFFER*>(
                ZK.malloc(std::size_t(from.NumMaterialBuffers) * sizeof(ZK_MATERIALBUFFER)));
            if (!to.MaterialBuffers) {
                to.NumMaterialBuffers = 0;
                continue;
            }
            for (int m = 0; m < from.NumMaterialBuffers; ++m) {
                ZK_MATERIALBUFFER& target = to.MaterialBuffers[m];
                target.Material = from.MaterialBuffers[m].Material;
                // Appending through the tail pointer keeps the copies in the order of the source
                // chain. The list head must start as null, which relies on the memory block being
                // cleared.
                ZKVertexBuffer** tail = &target.Buffers;
                for (const ZKVertexBuffer* b = from.MaterialBuffers[m].Buffers; b; b = b->Next) {
                    *tail = CopyVertexBuffer(*b, target.Material);
                    tail = &(*tail)->Next;
                }
            }
        }
    }
    return copy;
}

} // namespace Zelkor
