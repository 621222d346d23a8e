// The editor's marker models, "Trigger/Trigger.zko" and
// "SpawnPoint/SpawnPoint.zko": small upright boxes in the engine's ZKO format,
// written by the engine's own writer, that show where a trigger or a spawn
// point stands.
#pragma once

#include <string>

namespace VeltaraContent {

// Half its width and depth, and its height, in world units.
inline constexpr float TriggerMarkerHalfWidth = 40.0f;
inline constexpr float TriggerMarkerHeight = 120.0f;

// A spawn point's marker is wider and lower, in another colour.
inline constexpr float SpawnPointMarkerHalfWidth = 60.0f;
inline constexpr float SpawnPointMarkerHeight = 40.0f;

// The models' ZKO bytes; empty when the engine could not write them.
std::string TriggerMarkerModelBytes();
std::string SpawnPointMarkerModelBytes();

} // namespace VeltaraContent
