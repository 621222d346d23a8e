// Fuzz target: octree cache files through ZKObject::LoadOctTree; a tree that
// loads is walked by a near-leaf query over its whole box and by its
// statistics, which must agree with the block size the file gave.
#include <cstdint>
#include <cstring>

#include "Core/Meshes/ZK_Object.h"
#include "FuzzSupport.h"
#include "Models/Collision/ZK_OctTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Zelkor;
    FuzzSupport::OfferInput(data, size);
    ZKObject object;
    object.LoadOctTree("input.oct");
    if (!object.CollisionData)
        return 0;
    if (ZKOctTree* root = object.CollisionData->Tree) {
        root->GetNearNodes(root->Min, root->Max);
        int bytes = 0, nodes = 0;
        root->GetStats(&bytes, &nodes);
        const ZK_COLLISION_OBJECT& flat = *object.CollisionData->Object;
        const std::size_t at = 8 + 12 * std::size_t(flat.VertexCount + flat.FaceCount);
        std::int32_t stored = 0;
        std::memcpy(&stored, data + at, 4);
        // Every record of the block belongs to the root's tree or lies beside it.
        if (bytes > stored)
            __builtin_trap();
    }
    return 0;
}
