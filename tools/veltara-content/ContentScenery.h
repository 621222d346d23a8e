// The scenery models of the levels: a swaying tree with a fall set
// ("obj.trees/tree01.X"), a bridge whose deck is walkable ground
// ("obj.bridge/bridge01.X") and a house in the engine's ZKO format written by
// the engine's own writer ("obj.house/house01.zko").
#pragma once

#include <string>
#include <vector>

#include "ContentEnvironment.h"

namespace Zelkor {
class ZKObject;
}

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

// Paths below "Media" and bytes of the three models.
std::vector<EnvironmentFile> SceneryFiles();

} // namespace VeltaraContent
