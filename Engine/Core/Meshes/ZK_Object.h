// ZKObject (first form) and the face record the software pipeline and the
// render methods read.
#pragma once

#include <cstdint>

#include "Core/Base/ZK_Resource.h"
#include "Core/Pipeline/ZK_Vertex.h"

namespace Zelkor {

class ZKMaterial;

// A triangle of an engine mesh. Plain record: its members are left unset.
struct ZK_FACE {
    ZKMaterial* Material;  // faces are grouped by this pointer
    ZKMaterial* Material2; // second material of the model file
    ZK_VERTEX* Vertices[3];
    float u[3], v[3]; // texture-coordinate set 0 of corners 0, 1, 2
    // Intensities for the intensity-lit render methods (ids below
    // 71); otherwise packed colours (byte 0 red, byte 1 green, byte 2 blue).
    union {
        float Intensities[3];
        std::uint32_t Colors[3];
    };
    float NormalX[3], NormalY[3], NormalZ[3]; // corner normals
    float FaceNormal[3];
    std::uint8_t Flags; // 8, 16, 64 edge flags of the wire method; 4 two-sided lighting
    std::uint16_t Value;
    std::int32_t Indices[3]; // corners in the segment's vertices
};

class ZKObject : public ZKEngineResource {};

} // namespace Zelkor
