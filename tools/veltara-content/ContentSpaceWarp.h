// The space warp's model ("SpaceWarpFX/SpaceWarpFX.zko"): a sphere of radius
// 100 in the engine's ZKO format, written by the engine's own writer, whose
// one material draws through "ShaderFX/SpaceWarpFX.fx" (the effect with
// "g_fTime").
#pragma once

#include <string>

namespace VeltaraContent {

inline constexpr double SpaceWarpRadius = 100.0;

// The model's ZKO bytes; empty when the engine could not write them.
std::string SpaceWarpModelBytes();

} // namespace VeltaraContent
