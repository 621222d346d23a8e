// The trigger's marker model ("Trigger/Trigger.zko"): a small upright box in
// the engine's ZKO format, written by the engine's own writer, that shows
// where a trigger stands in the editor.
#pragma once

#include <string>

namespace VeltaraContent {

// Half its width and depth, and its height, in world units.
inline constexpr float TriggerMarkerHalfWidth = 40.0f;
inline constexpr float TriggerMarkerHeight = 120.0f;

// The model's ZKO bytes; empty when the engine could not write them.
std::string TriggerMarkerModelBytes();

} // namespace VeltaraContent
