// The space warp's sphere, built as an engine mesh and saved through the
// engine's ZKO writer, as the house of the scenery is.
#include "ContentSpaceWarp.h"
#include "ContentScenery.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace VeltaraContent {

std::string SpaceWarpModelBytes() {
    using namespace Zelkor;
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("SpaceWarpFX", ZK_RESOURCE_OBJECT));
    auto* material =
        static_cast<ZKMaterial*>(ZK.CreateResource("SpaceWarpMaterial", ZK_RESOURCE_MATERIAL));
    if (!object || !material) {
        if (object)
            ZK.DeleteResource(object);
        if (material)
            ZK.DeleteResource(material);
        return {};
    }
    material->RenderStyle = ZK.DefaultRenderStyle;
    material->SetColor(255, 255, 255);
    material->SetAlpha(255);
    material->NumStages = 1;
    // The reader looks for a material's effect from the textures' folder,
    // where the warp loads its model; the effect lives with the others.
    std::snprintf(material->EffectName, sizeof material->EffectName, "%s",
                  "..\\ShaderFX\\SpaceWarpFX.fx");

    // A UV sphere: rings from the top pole down, segments around y.
    constexpr int Rings = 8, Segments = 16;
    const double pi = 3.14159265358979323846;
    std::vector<D3DXVECTOR3> positions;
    for (int r = 0; r <= Rings; ++r)
        for (int s = 0; s <= Segments; ++s) {
            const double theta = pi * r / Rings, phi = 2 * pi * s / Segments;
            positions.emplace_back(float(SpaceWarpRadius * std::sin(theta) * std::cos(phi)),
                                   float(SpaceWarpRadius * std::cos(theta)),
                                   float(SpaceWarpRadius * std::sin(theta) * std::sin(phi)));
        }
    std::vector<int> corners;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            const int a = r * (Segments + 1) + s, b = a + Segments + 1;
            corners.insert(corners.end(), {a, b, a + 1, a + 1, b, b + 1});
        }

    AddPlainSegment(object, "Warp", positions, corners, {material});
    const std::string bytes = ZkoBytesOf(object, "spacewarp");
    ZK.DeleteResource(material);
    return bytes;
}

} // namespace VeltaraContent
