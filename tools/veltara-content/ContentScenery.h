// The scenery models of the levels: a swaying tree with a fall set
// ("obj.trees/tree01.X"), a bridge whose deck is walkable ground
// ("obj.bridge/bridge01.X") and a house in the engine's ZKO format written by
// the engine's own writer ("obj.house/house01.zko").
#pragma once

#include <string>
#include <vector>

#include "ContentEnvironment.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKObject;
class ZKMaterial;
} // namespace Zelkor

namespace VeltaraContent {

// Seconds of the tree's two animation sets: set 0 sways (looped), set 1 falls.
inline constexpr double TreeSwaySeconds = 3.0;
inline constexpr double TreeFallSeconds = 1.5;

std::string TreeModelText();
std::string BridgeModelText();
// The house's ZKO bytes; empty when the engine could not write them.
std::string HouseModelBytes();

// Finishes an engine object (normals, bounding box), writes it through the
// engine's ZKO writer and deletes it; empty when the writer failed. The name
// marks the scratch file.
std::string ZkoBytesOf(Zelkor::ZKObject* object, const char* name);

// Adds a segment of untextured faces to an engine object: three corners per
// face, clockwise seen from outside (the front of a one-sided material). Face
// k takes materials[k], or materials[0] when only one is given.
void AddPlainSegment(Zelkor::ZKObject* object, const char* name,
                     const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& corners,
                     const std::vector<Zelkor::ZKMaterial*>& materials);

// Paths below "Media" and bytes of the three models.
std::vector<EnvironmentFile> SceneryFiles();

} // namespace VeltaraContent
