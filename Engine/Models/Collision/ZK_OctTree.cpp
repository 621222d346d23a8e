// The collision octree: building it over an object's triangles into one
// block, the near-leaf query, its statistics, the cache file, and the wire
// boxes an entity draws of it. Cache files are read field by field and checked
// whole (sizes against the file, child offsets against the node records,
// face and vertex indices against their arrays) before anything changes.
#include "Models/Collision/ZK_OctTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Formats/ZK_ZKOFormat.h"
#include "System/Win32.h"

namespace Zelkor {

namespace {

// A file this writer created and could not finish; devices and the like stay.
void RemovePartialFile(const char* name) {
    // The error_code overloads keep a failed lookup or removal from throwing, so the caller can
    // still log its own message.
    const std::string path = Platform::ResolvePath(name);
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error))
        std::filesystem::remove(path, error);
}

// A flat box (all y equal, or all x or all z) is deepened by this much below
// its plane, so that every node has a volume.
constexpr float kFlatDepth = 100.0f;
// Halving a float box this often leaves no size: deeper cache trees are forged.
constexpr int kMaxDepth = 256;

// Also takes an object whose arrays were only partly allocated, which is how NewCollisionObject
// backs out of a failed allocation.
void FreeCollisionObject(ZK_COLLISION_OBJECT* object) {
    if (!object)
        return;
    ZK.free(object->Vertices);
    ZK.free(object->Faces);
    ZK.free(object->FaceFlags);
    ZK.free(object);
}

// A collision object with room for the counts, zero-filled; null without memory.
ZK_COLLISION_OBJECT* NewCollisionObject(int vertices, int faces) {
    auto* object = static_cast<ZK_COLLISION_OBJECT*>(ZK.malloc(sizeof(ZK_COLLISION_OBJECT)));
    if (!object)
        return nullptr;
    object->Vertices = static_cast<D3DXVECTOR3*>(ZK.malloc(sizeof(D3DXVECTOR3) * vertices));
    object->Faces = static_cast<ZK_COLLISION_FACE*>(ZK.malloc(sizeof(ZK_COLLISION_FACE) * faces));
    object->FaceFlags = static_cast<std::uint8_t*>(ZK.malloc(std::size_t(faces)));
    object->VertexCount = vertices;
    object->FaceCount = faces;
    if (!object->Vertices || !object->Faces || !object->FaceFlags) {
        FreeCollisionObject(object);
        return nullptr;
    }
    return object;
}

} // namespace

// ---- Nodes ------------------------------------------------------------------------

ZKOctTree::ZKOctTree(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
    // A box without size on some axis is not taken over, and Min and Max keep their initial
    // values. CreateOctTree deepens flat meshes first so that the root does not end up here.
    if (maximum.x - minimum.x == 0 || maximum.y - minimum.y == 0 || maximum.z - minimum.z == 0)
        return;
    Min = minimum;
    Max = maximum;
}

// The result goes into the shared ZK.Collision list, so the next query replaces it.
// TraverseNearNodes only appends, which is why the count is reset here and not there.
void ZKOctTree::GetNearNodes(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
    ZK.Collision.NearNodeCount = 0;
    TraverseNearNodes(minimum, maximum);
}

void ZKOctTree::TraverseNearNodes(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
    ZKCollision& collision = ZK.Collision;
    // A node with faces is listed before its own box is tested, on the strength of its parent's
    // centre test alone. The list can therefore hold leaves outside the query box, and callers
    // still have to test the faces. Once the limit is reached further leaves are left out.
    if (FaceCount > 0 && collision.NearNodeCount < MaxNearNodes)
        collision.NearNodes[collision.NearNodeCount++] = this;
    if (Min.x > maximum.x || Min.y > maximum.y || Min.z > maximum.z || Max.x < minimum.x ||
        Max.y < minimum.y || Max.z < minimum.z)
        return;
    const D3DXVECTOR3 c = (Min + Max) * 0.5f;
    // Bit per axis of the child number: x 1, z 2, y 4.
    const float lo[3] = {minimum.x, minimum.z, minimum.y};
    const float hi[3] = {maximum.x, maximum.z, maximum.y};
    const float centre[3] = {c.x, c.z, c.y};
    for (int k = 0; k < 8; ++k) {
        if (!Children[k])
            continue;
        bool meets = true;
        for (int axis = 0; axis < 3 && meets; ++axis) {
            // Bit by bit, child 5 (binary 101) is the upper half in x, the lower in z and the
            // upper in y.
            const bool upper = (k >> axis) & 1;
            // The negated comparisons keep equality in, so a query box that touches the centre
            // plane visits the children on both sides of it.
            meets = upper ? !(hi[axis] < centre[axis]) : !(lo[axis] > centre[axis]);
        }
        if (meets)
            Children[k]->TraverseNearNodes(minimum, maximum);
    }
}

void ZKOctTree::GetStats(int* size, int* count) const {
    int bytes = 0, nodes = 0;
    StatFunc(&bytes, &nodes);
    if (size)
        *size = bytes;
    if (count)
        *count = nodes;
}

// Adds up the bytes the subtree takes in the cache file, not in memory. SaveOctTree writes the sum
// as the block size, so it has to agree with what WriteNodeRecord puts out for each node.
void ZKOctTree::StatFunc(int* size, int* count) const {
    *size += RecordSize + 4 * FaceCount;
    ++*count;
    for (const ZKOctTree* child : Children)
        if (child)
            child->StatFunc(size, count);
}

// ---- Building ---------------------------------------------------------------------

// The temporary tree of the build: nodes made with new, face arrays with the
// engine's allocator, copied into the block afterwards.
class ZKOctTreeBuilder {
public:
    // The object is only borrowed and has to outlive the builder.
    ZKOctTreeBuilder(const ZK_COLLISION_OBJECT* object, int facesPerLeaf, float minLeaf)
        : Object(object), FacesPerLeaf(facesPerLeaf), MinLeaf(minLeaf) {}

    // Gives the faces (count of them, engine allocator) to the node's children.
    void SubDivideNode(ZKOctTree* node, std::uint32_t* faces, int count) {
        const D3DXVECTOR3 size = node->Max - node->Min;
        // Measured on the node being split, not on its children: once any side is under MinLeaf,
        // this split is the last one on its branch.
        const bool small = size.x < MinLeaf || size.y < MinLeaf || size.z < MinLeaf;
        const D3DXVECTOR3 c = (node->Min + node->Max) * 0.5f;
        std::vector<std::uint32_t> lists[8];
        for (int i = 0; i < count; ++i) {
            const ZK_COLLISION_FACE& face = Object->Faces[faces[i]];
            // The flags record which sides of each centre plane the corners lie on. A corner
            // exactly on the plane counts as above.
            bool below[3] = {}, above[3] = {}; // x, z, y as the child bits
            for (int corner = 0; corner < 3; ++corner) {
                const D3DXVECTOR3& v = Object->Vertices[face.Indices[corner]];
                const float p[3] = {v.x, v.z, v.y};
                const float m[3] = {c.x, c.z, c.y};
                for (int axis = 0; axis < 3; ++axis) {
                    if (p[axis] < m[axis])
                        below[axis] = true;
                    else
                        above[axis] = true;
                }
            }
            // A face goes to every child its bounding box reaches, so it can be listed up to eight
            // times. With corners on both sides in x but below in z and y it lands in children 0
            // and 1. It may also land in a child that the triangle itself misses, but it is not
            // lost from one that it crosses.
            for (int k = 0; k < 8; ++k) {
                bool in = true;
                for (int axis = 0; axis < 3 && in; ++axis)
                    in = ((k >> axis) & 1) ? above[axis] : below[axis];
                if (in)
                    lists[k].push_back(faces[i]);
            }
        }
        // The node's own list is released once the child lists are filled. The caller must not use
        // the array after the call.
        ZK.free(faces);
        for (int k = 0; k < 8; ++k) {
            const int n = int(lists[k].size());
            if (n == 0)
                continue;
            // Starts as the lower octant; each set bit of k moves one axis to the upper half. For
            // k 5 the box runs from the centre to Max in x and y and from Min to the centre in z.
            D3DXVECTOR3 lo = node->Min, hi = c;
            if (k & 1)
                lo.x = c.x, hi.x = node->Max.x;
            if (k & 2)
                lo.z = c.z, hi.z = node->Max.z;
            if (k & 4)
                lo.y = c.y, hi.y = node->Max.y;
            auto* child = new ZKOctTree(lo, hi);
            node->Children[k] = child;
            auto* array = static_cast<std::uint32_t*>(ZK.malloc(sizeof(std::uint32_t) * n));
            std::copy(lists[k].begin(), lists[k].end(), array);
            // With FacesPerLeaf 10, nine faces make a leaf and ten are split again. n == count
            // means that the split separated nothing for this child; going on could repeat that
            // without end. Since each deeper call gets fewer faces than its parent, the recursion
            // has to stop.
            if (n < FacesPerLeaf || n == count || small) {
                child->Faces = array;
                child->FaceCount = n;
            } else {
                // The array changes owner here: a leaf keeps it, while the deeper call frees it.
                SubDivideNode(child, array, n);
            }
        }
    }

    // Nodes and faces of the temporary tree.
    static void Count(const ZKOctTree* node, std::size_t* nodes, std::size_t* faces) {
        // Sizes the block before anything is copied. Faces are counted once per leaf that lists
        // them, so the total can exceed the object's face count.
        ++*nodes;
        *faces += std::size_t(node->FaceCount);
        for (const ZKOctTree* child : node->Children)
            if (child)
                Count(child, nodes, faces);
    }

    // Copies the node and its subtree into the block in depth-first preorder,
    // deleting the temporary nodes; returns the copy.
    ZKOctTree* FillTreeMem(ZKOctTree* node) {
        // The plain copy still points at the temporary children and face array; both are
        // redirected into the block below.
        ZKOctTree* copy = new (NextNode++) ZKOctTree(*node);
        // Offsets are places in the cache file, not in memory. After a root without faces its
        // first child is at 68, and if that child is a leaf with 3 faces the next node is at 68 +
        // 68 + 12 = 148.
        copy->Offset = RunningOffset;
        RunningOffset += ZKOctTree::RecordSize + 4 * node->FaceCount;
        if (node->FaceCount > 0) {
            std::copy(node->Faces, node->Faces + node->FaceCount, NextFace);
            copy->Faces = NextFace;
            NextFace += node->FaceCount;
        } else {
            copy->Faces = nullptr;
        }
        ZK.free(node->Faces);
        node->Faces = nullptr;
        for (ZKOctTree*& child : copy->Children) {
            if (!child)
                continue;
            // The old pointer is kept because child is overwritten with the copy's address before
            // the temporary node is deleted. The root has no parent to do this, so CreateOctTree
            // deletes it.
            ZKOctTree* temporary = child;
            child = FillTreeMem(temporary);
            delete temporary;
        }
        return copy;
    }

    const ZK_COLLISION_OBJECT* Object;
    int FacesPerLeaf;
    float MinLeaf;
    // NextNode and NextFace are write positions in the block. They must be set to its node and
    // face areas before FillTreeMem runs, and they only move forward.
    ZKOctTree* NextNode = nullptr;
    std::uint32_t* NextFace = nullptr;
    std::int32_t RunningOffset = 0;
};

namespace {

// A block of `nodes` nodes followed by `faces` face numbers; the nodes are
// constructed empty.
ZKOctTree* AllocateBlock(std::size_t nodes, std::size_t faces, std::uint32_t** faceArea) {
    // Nodes and face numbers share one allocation, so a single free of the first node releases the
    // whole tree.
    const std::size_t nodeBytes = nodes * sizeof(ZKOctTree);
    void* block = ZK.malloc(nodeBytes + faces * sizeof(std::uint32_t));
    if (!block)
        return nullptr;
    auto* first = static_cast<ZKOctTree*>(block);
    for (std::size_t i = 0; i < nodes; ++i)
        new (first + i) ZKOctTree;
    *faceArea = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(block) + nodeBytes);
    return first;
}

} // namespace

ZK_COLLISION_OBJECT* ZKObject::ConvertCollisionObject() {
    const int vertices = GetNumVertices();
    const int faces = GetNumFaces();
    ZK_COLLISION_OBJECT* object = NewCollisionObject(vertices, faces);
    if (!object)
        return nullptr;
    // Object-space positions: the collider and the drawing place the data
    // with the entity's matrix, whatever the last software transform left.
    int vertexBase = 0, face = 0;
    // The segments are joined into one vertex array, so face corners are shifted by the vertices
    // before them. After a first segment of 100 vertices, corner 5 of the second becomes 105.
    for (const ZKSegment* segment : Segments) {
        for (int i = 0; segment->Vertices && i < segment->NumVertices; ++i) {
            const ZK_VERTEX& v = segment->Vertices[i];
            object->Vertices[vertexBase + i] = {v.x, v.y, v.z};
        }
        for (int k = 0; segment->Faces && k < segment->NumFaces; ++k, ++face)
            for (int c = 0; c < 3; ++c)
                object->Faces[face].Indices[c] = vertexBase + segment->Faces[k].Indices[c];
        // Advances even when the segment has no vertex array, which keeps the later segments'
        // indices in step with their places.
        vertexBase += segment->NumVertices;
    }
    return object;
}

ZKOctTree* ZKObject::CreateOctTree(ZK_COLLISION_OBJECT* object, int facesPerLeaf,
                                   float minLeafDimension) {
    // Stored before the checks, so the limits are recorded even when no tree is made.
    ZK.Collision.FacesPerLeaf = facesPerLeaf;
    ZK.Collision.MinLeafDimension = minLeafDimension;
    if (!object || object->VertexCount <= 0)
        return nullptr;
    D3DXVECTOR3 lo = object->Vertices[0], hi = lo;
    for (int i = 1; i < object->VertexCount; ++i) {
        D3DXVec3Minimize(&lo, &lo, &object->Vertices[i]);
        D3DXVec3Maximize(&hi, &hi, &object->Vertices[i]);
    }
    // A floor with all vertices at y 20 gets a box from -80 to 20. Its surface stays on the box's
    // top face.
    if (hi.y == lo.y)
        lo.y -= kFlatDepth;
    if (hi.x == lo.x)
        lo.x -= kFlatDepth;
    if (hi.z == lo.z)
        lo.z -= kFlatDepth;
    const int faces = object->FaceCount;
    auto* all = static_cast<std::uint32_t*>(ZK.malloc(sizeof(std::uint32_t) * faces));
    if (!all)
        return nullptr;
    // The root starts with every face. The list belongs to SubDivideNode from the call below on.
    for (int i = 0; i < faces; ++i)
        all[i] = std::uint32_t(i);
    ZKOctTreeBuilder builder(object, facesPerLeaf, minLeafDimension);
    auto* root = new ZKOctTree(lo, hi);
    builder.SubDivideNode(root, all, faces);
    // Counting, allocating and filling must keep this order: FillTreeMem does no bounds checks and
    // relies on the block having exactly the counted size.
    std::size_t nodes = 0, faceTotal = 0;
    ZKOctTreeBuilder::Count(root, &nodes, &faceTotal);
    std::uint32_t* faceArea = nullptr;
    ZKOctTree* block = AllocateBlock(nodes, faceTotal, &faceArea);
    if (block) {
        builder.NextNode = block;
        builder.NextFace = faceArea;
        // Leaves only the root of the temporary tree, which is deleted at the end on both paths.
        builder.FillTreeMem(root);
    } else {
        // Without the block the temporary tree still has to go.
        std::vector<ZKOctTree*> pending{root};
        while (!pending.empty()) {
            ZKOctTree* node = pending.back();
            pending.pop_back();
            // The children are queued before their parent is deleted, since their pointers are
            // stored in it.
            for (ZKOctTree* child : node->Children)
                if (child)
                    pending.push_back(child);
            ZK.free(node->Faces);
            if (node != root)
                delete node;
        }
    }
    delete root;
    return block;
}

void ZKObject::CreateCollisionData(int facesPerLeaf, float minLeafDimension) {
    // The old data goes first, so after a failed allocation the object has no collision data at
    // all.
    FreeCollisionData();
    auto* data = static_cast<ZK_COLLISION_DATA*>(ZK.malloc(sizeof(ZK_COLLISION_DATA)));
    if (!data)
        return;
    data->Object = ConvertCollisionObject();
    if (data->Object)
        data->Tree = CreateOctTree(data->Object, facesPerLeaf, minLeafDimension);
    // Stored even if Object or Tree came back null. Users have to test those too, as SaveOctTree
    // and DrawOctTree do.
    CollisionData = data;
}

void ZKObject::FreeCollisionData() {
    if (!CollisionData)
        return;
    // The parts are freed before the structure that points to them. Clearing the pointer
    // afterwards makes a second call do nothing.
    FreeCollisionObject(CollisionData->Object);
    ZK.free(CollisionData->Tree); // nodes and faces are one block
    ZK.free(CollisionData);
    CollisionData = nullptr;
}

// ---- The cache file ---------------------------------------------------------------
//
// i32 vertex count nV, i32 face count nF, nV x 3 f32, nF x 3 i32, i32 block size
// S, then S bytes: per node in depth-first preorder a 68-byte record (3 f32 min,
// 3 f32 max, 8 i32 child offsets or -1, 4 reserved bytes, i32 face count, i32
// own offset) followed by its face numbers (u32 each).

namespace {

// Needs the Offset of each node to be set already, by FillTreeMem or by LoadOctTree. Absent
// children are written as -1 because 0 is a real offset, that of the root.
void WriteNodeRecord(ZKO::ByteWriter& out, const ZKOctTree& node) {
    for (float value : {node.Min.x, node.Min.y, node.Min.z, node.Max.x, node.Max.y, node.Max.z})
        out.Float(value);
    for (const ZKOctTree* child : node.Children)
        out.Int(child ? child->Offset : -1);
    out.Dword(0); // reserved
    out.Int(node.FaceCount);
    out.Int(node.Offset);
    for (int i = 0; i < node.FaceCount; ++i)
        out.Dword(node.Faces[i]);
    // The children follow in the same order in which FillTreeMem numbered them. Any other order
    // would put records away from their stored offsets, and LoadOctTree would refuse the file.
    for (const ZKOctTree* child : node.Children)
        if (child)
            WriteNodeRecord(out, *child);
}

} // namespace

void ZKObject::SaveOctTree(const char* name) {
    if (!CollisionData || !CollisionData->Object || !name)
        return;
    const ZK_COLLISION_OBJECT& object = *CollisionData->Object;
    // The whole file is put together in memory first, so the disk sees a single write.
    ZKO::ByteWriter out;
    out.Int(object.VertexCount);
    out.Int(object.FaceCount);
    for (int i = 0; i < object.VertexCount; ++i)
        for (float value : {object.Vertices[i].x, object.Vertices[i].y, object.Vertices[i].z})
            out.Float(value);
    for (int i = 0; i < object.FaceCount; ++i)
        for (std::int32_t index : object.Faces[i].Indices)
            out.Int(index);
    int size = 0, count = 0;
    if (CollisionData->Tree)
        CollisionData->Tree->GetStats(&size, &count);
    // Without a tree the size is 0 and no records follow; loading accepts that and leaves Tree
    // null.
    out.Int(size);
    if (CollisionData->Tree)
        WriteNodeRecord(out, *CollisionData->Tree);
    FILE* file = Platform::OpenFile(name, "wb");
    if (!file)
        return;
    const bool written =
        std::fwrite(out.Bytes.data(), 1, out.Bytes.size(), file) == out.Bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts as well, because buffered data may only reach the disk at that point.
    if (std::fclose(file) != 0 || !written) {
        RemovePartialFile(name);
        ZK.LogMessage(2, "Octree file %s could not be written", name);
    }
}

void ZKObject::LoadOctTree(const char* name) {
    ZKFile file;
    if (!name || !file.fopen(name))
        return;
    const std::string fileName = name;
    ZKO::ByteReader in(file.Data, std::size_t(file.Size));
    // Only logs and closes the file. Each caller frees the object it has built so far and returns,
    // leaving the present CollisionData as it was.
    auto refuse = [&](const char* reason) {
        ZK.LogMessage(2, "Octree file %s not loaded: %s", fileName.c_str(), reason);
        file.fclose();
    };
    const std::int32_t nV = in.Int();
    const std::int32_t nF = in.Int();
    // Done in 64 bits and before any allocation: 400 million vertices would need 4.8 billion
    // bytes, which wraps around in 32 bits and could seem to fit.
    if (in.Failed || nV < 0 || nF < 0 || !in.Has(std::uint64_t(nV) * 12 + std::uint64_t(nF) * 12)) {
        refuse("counts larger than the file");
        return;
    }
    ZK_COLLISION_OBJECT* object = NewCollisionObject(nV, nF);
    if (!object) {
        refuse("no memory");
        return;
    }
    for (int i = 0; i < nV; ++i) {
        object->Vertices[i].x = in.Float();
        object->Vertices[i].y = in.Float();
        object->Vertices[i].z = in.Float();
    }
    for (int i = 0; i < nF; ++i)
        for (std::int32_t& index : object->Faces[i].Indices) {
            index = in.Int();
            // Corners are used as direct subscripts into Vertices later, so a bad one has to be
            // stopped here.
            if (index < 0 || index >= nV) {
                FreeCollisionObject(object);
                refuse("a face corner past the vertices");
                return;
            }
        }
    const std::int32_t size = in.Int();
    // Either no tree at all or room for at least one record; a size in between cannot hold a node.
    if (in.Failed || size < 0 || !in.Has(std::uint64_t(size)) ||
        (size > 0 && size < ZKOctTree::RecordSize)) {
        FreeCollisionObject(object);
        refuse("a tree block larger than the file");
        return;
    }
    // First pass: the node records lie end to end; note where each starts.
    struct Record {
        std::int32_t Offset;
        std::int32_t Children[8];
        std::int32_t FaceCount;
        const std::uint8_t* Faces;
        D3DXVECTOR3 Min, Max;
    };
    std::vector<Record> records;
    std::unordered_map<std::int32_t, std::size_t> byOffset;
    std::size_t faceTotal = 0;
    const std::uint8_t* blockStart = in.At;
    ZKO::ByteReader block(blockStart, std::size_t(size));
    while (block.Remaining() > 0) {
        Record r{};
        // The offset is taken from the reading position. The stored one is only compared with it
        // below, so the two must agree.
        r.Offset = std::int32_t(block.At - blockStart);
        if (!block.Has(ZKOctTree::RecordSize)) {
            FreeCollisionObject(object);
            refuse("a cut node record");
            return;
        }
        r.Min.x = block.Float(), r.Min.y = block.Float(), r.Min.z = block.Float();
        r.Max.x = block.Float(), r.Max.y = block.Float(), r.Max.z = block.Float();
        for (std::int32_t& child : r.Children)
            child = block.Int();
        block.Skip(4);
        r.FaceCount = block.Int();
        const std::int32_t own = block.Int();
        if (own != r.Offset || r.FaceCount < 0 || !block.Has(std::uint64_t(r.FaceCount) * 4)) {
            FreeCollisionObject(object);
            refuse("a node record that does not fit the block");
            return;
        }
        // Points into the file's buffer instead of copying, so the file has to stay open until the
        // face numbers have been moved into the block.
        r.Faces = block.At;
        // The loop also carries the reader past the face numbers to the next record. The unsigned
        // comparison catches values that would be negative as signed numbers.
        for (int i = 0; i < r.FaceCount; ++i)
            if (block.Dword() >= std::uint32_t(nF)) {
                FreeCollisionObject(object);
                refuse("a leaf face past the faces");
                return;
            }
        faceTotal += std::size_t(r.FaceCount);
        byOffset.emplace(r.Offset, records.size());
        records.push_back(r);
    }
    // Every child is a later record with no other parent: the nodes form a
    // tree, walked recursively, so its depth is bounded too.
    std::vector<std::uint8_t> hasParent(records.size(), 0);
    std::vector<int> depth(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::int32_t child : records[i].Children) {
            if (child == -1)
                continue;
            const auto found = byOffset.find(child);
            // Requiring a larger offset rules out cycles, and allowing one parent rules out shared
            // subtrees. Since parents come earlier in the list, depth[i] is final by the time
            // record i is reached.
            if (child <= records[i].Offset || found == byOffset.end() || hasParent[found->second] ||
                depth[i] >= kMaxDepth) {
                FreeCollisionObject(object);
                refuse("a child offset that names no later node");
                return;
            }
            hasParent[found->second] = 1;
            depth[found->second] = depth[i] + 1;
        }
    std::uint32_t* faceArea = nullptr;
    ZKOctTree* nodes =
        records.empty() ? nullptr : AllocateBlock(records.size(), faceTotal, &faceArea);
    if (!records.empty() && !nodes) {
        FreeCollisionObject(object);
        refuse("no memory");
        return;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        ZKOctTree& node = nodes[i];
        node.Min = r.Min;
        node.Max = r.Max;
        node.Offset = r.Offset;
        node.FaceCount = r.FaceCount;
        // Record i becomes node i, so a child's address is known before that child is filled in.
        // The lookup cannot miss, because the offsets were checked against the same map above.
        for (int k = 0; k < 8; ++k)
            node.Children[k] = r.Children[k] == -1 ? nullptr : &nodes[byOffset[r.Children[k]]];
        if (r.FaceCount > 0) {
            ZKO::ByteReader faces(r.Faces, std::size_t(r.FaceCount) * 4);
            node.Faces = faceArea;
            // faceArea keeps moving from node to node, which packs the lists one after another
            // behind the nodes.
            for (int f = 0; f < r.FaceCount; ++f)
                *faceArea++ = faces.Dword();
        }
    }
    // Nothing below reads the records' face pointers any more, so the file can be closed here.
    file.fclose();
    auto* data = static_cast<ZK_COLLISION_DATA*>(ZK.malloc(sizeof(ZK_COLLISION_DATA)));
    if (!data) {
        FreeCollisionObject(object);
        ZK.free(nodes);
        return;
    }
    data->Object = object;
    data->Tree = nodes;
    // The old data is dropped only now that the new set is complete, so a failed load keeps the
    // previous tree in use.
    FreeCollisionData();
    CollisionData = data;
}

// ---- Drawing ----------------------------------------------------------------------

namespace {

void DrawNode(IDirect3DDevice9* device, const ZKOctTree& node) {
    const D3DXVECTOR3& lo = node.Min;
    const D3DXVECTOR3& hi = node.Max;
    D3DXVECTOR3 corners[8];
    // Corner 0 is lo on every axis and corner 6 is hi on every axis; corner 1 differs from corner
    // 0 in x only.
    for (int i = 0; i < 8; ++i) {
        // The numbering of ZKBoundingBox's corners.
        const bool x = i == 1 || i == 2 || i == 5 || i == 6;
        const bool y = i == 2 || i == 3 || i == 6 || i == 7;
        corners[i] = {x ? hi.x : lo.x, y ? hi.y : lo.y, i >= 4 ? hi.z : lo.z};
    }
    D3DXVECTOR3 lines[24];
    // Twelve edges with two ends each fill the 24 points of the line list.
    for (int e = 0; e < 12; ++e) {
        lines[2 * e] = corners[ZKBoundingBox::EdgeTable[e][0]];
        lines[2 * e + 1] = corners[ZKBoundingBox::EdgeTable[e][1]];
    }
    device->DrawPrimitiveUP(D3DPT_LINELIST, 12, lines, sizeof(D3DXVECTOR3));
    ++ZK.NumDrawCalls;
    // Inner nodes are drawn as well as leaves, at one draw call per node, so a large tree costs
    // many calls.
    for (const ZKOctTree* child : node.Children)
        if (child)
            DrawNode(device, *child);
}

} // namespace

void ZKEntity::DrawOctTree() {
    if (!Object || !Object->CollisionData || !Object->CollisionData->Tree || !ZK.Device)
        return;
    IDirect3DDevice9* device = ZK.Device;
    // The tree is kept in object space; the world matrix puts the boxes where the entity stands.
    device->SetTransform(D3DTS_WORLD, &WorldMatrix);
    // Without a vertex shader the fixed pipeline reads the bare positions that DrawNode passes.
    device->SetVertexShader(nullptr);
    device->SetFVF(D3DFVF_XYZ);
    ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The vertices carry no colour, so Direct3D supplies white as the diffuse colour and the lines
    // ignore any texture.
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    ZK.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ZK.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    // The positions come without normals, so lighting has to be off. The states set here are not
    // restored afterwards; later drawing must set its own.
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    DrawNode(device, *Object->CollisionData->Tree);
}

} // namespace Zelkor
