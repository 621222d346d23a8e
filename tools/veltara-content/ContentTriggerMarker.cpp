// The editor's markers of triggers and spawn points, built as engine meshes
// and saved through the engine's ZKO writer, as the house of the scenery is.
#include "ContentTriggerMarker.h"
#include "ContentScenery.h"

#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace VeltaraContent {

namespace {

// An upright box standing on the ground at the marker's point, in one colour.
std::string MarkerBoxBytes(const char* name, float w, float h, int r, int g, int b) {
    using namespace Zelkor;
    const std::string resource = std::string(name) + "Marker";
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(resource.c_str(), ZK_RESOURCE_OBJECT));
    auto* material = static_cast<ZKMaterial*>(
        ZK.CreateResource((resource + "Material").c_str(), ZK_RESOURCE_MATERIAL));
    if (!object || !material) {
        if (object)
            ZK.DeleteResource(object);
        if (material)
            ZK.DeleteResource(material);
        return {};
    }
    material->RenderStyle = ZK.DefaultRenderStyle;
    material->SetColor(r, g, b);
    material->SetAlpha(255);
    material->NumStages = 1;
    material->SetRenderMethod(5); // Gouraud-shaded colour

    const std::vector<D3DXVECTOR3> positions = {{-w, 0, -w}, {w, 0, -w}, {w, 0, w}, {-w, 0, w},
                                                {-w, h, -w}, {w, h, -w}, {w, h, w}, {-w, h, w}};
    const std::vector<int> corners = {0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                      3, 7, 4, 3, 4, 0, 4, 7, 6, 4, 6, 5, 0, 1, 2, 0, 2, 3};
    AddPlainSegment(object, name, positions, corners, {material});
    const std::string bytes = ZkoBytesOf(object, name);
    ZK.DeleteResource(material);
    return bytes;
}

} // namespace

std::string TriggerMarkerModelBytes() {
    return MarkerBoxBytes("Trigger", TriggerMarkerHalfWidth, TriggerMarkerHeight, 255, 200, 40);
}

std::string SpawnPointMarkerModelBytes() {
    return MarkerBoxBytes("SpawnPoint", SpawnPointMarkerHalfWidth, SpawnPointMarkerHeight, 60, 160,
                          255);
}

} // namespace VeltaraContent
