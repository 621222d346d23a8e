// Characters and character entities (first form), and the skinned-layer
// records that the engine-mesh conversion and the bone palette read.
#pragma once

#include <cstdint>

#include "Core/Base/ZK_Resource.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {

class ZKCharacter : public ZKEngineResource {};

class ZKCharacterEntity : public ZKEngineResource {};

// One bone's pull on a vertex.
struct ZK_VERTEX_INFLUENCE {
    std::int32_t Bone; // below 256
    float Weight;
};

// The bones that move one vertex.
struct ZK_VERTEX_INFO {
    std::int32_t NumInfluences;
    ZK_VERTEX_INFLUENCE* Influences;
};

// One layer of a skinned mesh: influences indexed by source vertex number.
struct ZK_DEFORMED_LAYER {
    ZK_VERTEX_INFO* VertexInfo;
    std::int32_t NumVertices;
};

// The skinned copy of a character: layers indexed by segment index, and one
// offset matrix per bone number.
struct ZK_DEFORMED_MESH {
    ZK_DEFORMED_LAYER* Layers;
    std::int32_t NumLayers;
    D3DXMATRIX* OffsetMatrices;
    std::int32_t NumBones;
};

} // namespace Zelkor
