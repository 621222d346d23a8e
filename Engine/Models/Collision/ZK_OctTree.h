// Collision data of an object: a flat copy of its triangles (all segments
// joined, object space) and an octree over them held in one allocation, with
// the cache file that stores both (ZKObject::SaveOctTree / LoadOctTree). The
// collide-and-slide code asks the tree for the leaves near a box; entities can
// draw it as wire boxes.
#pragma once

#include <cstdint>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

struct ZK_COLLISION_FACE {
    std::int32_t Indices[3]; // into the collision object's vertices
};

struct ZK_COLLISION_OBJECT {
    D3DXVECTOR3* Vertices;
    ZK_COLLISION_FACE* Faces;
    std::uint8_t* FaceFlags; // one byte per face, zero-filled: marks of the collider
    std::int32_t VertexCount;
    std::int32_t FaceCount;
};

class ZKOctTree;

// Owned by its object; ZKObject::FreeCollisionData frees it all.
struct ZK_COLLISION_DATA {
    ZK_COLLISION_OBJECT* Object;
    ZKOctTree* Tree; // the first node of the block: the root
};

// One node. Child k covers the octant whose x half is the upper one when bit 0
// of k is set, z when bit 1 is set, y when bit 2 is set. Only leaves have faces.
class ZKOctTree {
public:
    // The bytes of a node's record in the cache file; Offset counts in these.
    static constexpr int RecordSize = 68;
    static constexpr int MaxNearNodes = 256;

    ZKOctTree() = default;
    // A box with a zero side is not stored.
    ZKOctTree(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum);
    ~ZKOctTree() = default;

    // Collects the leaves near the box into ZK.Collision.NearNodes (at most 256).
    void GetNearNodes(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum);
    // The cache-file bytes of the subtree (68 + 4 x faces per node) and its nodes.
    void GetStats(int* size, int* count) const;

    D3DXVECTOR3 Min{0, 0, 0};
    D3DXVECTOR3 Max{0, 0, 0};
    ZKOctTree* Children[8] = {};
    std::uint32_t* Faces = nullptr;
    std::int32_t FaceCount = 0;
    std::int32_t Offset = 0; // of this node's record in the cache file's tree block

private:
    friend class ZKObject;
    friend class ZKOctTreeBuilder;

    void TraverseNearNodes(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum);
    void StatFunc(int* size, int* count) const;
};

} // namespace Zelkor
