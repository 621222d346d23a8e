// The host's view of an .x model: the file loaded with LoadX (its effects and
// textures looked up beside it), an entity of it playing its first animation
// set, placed before a camera that frames its bounding sphere and turning
// about its vertical axis half a degree a frame.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"

using namespace Zelkor;

namespace HostModelX {

namespace {

ZKEntityX* g_entity = nullptr;
ZKCamera* g_camera = nullptr;

// Effects and textures a model names are looked up beside it.
void UseModelFolder(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    if (slash == std::string::npos)
        return;
    const std::string folder = file.substr(0, slash + 1);
    if (!ZK.EffectFolder)
        ZK.EffectFolder = strdup(folder.c_str());
    if (!ZK.TextureFolder)
        ZK.TextureFolder = strdup(folder.c_str());
}

} // namespace

// Whether the file name ends in ".x" (any case).
bool Handles(const std::string& file) {
    return file.size() > 2 && !strcasecmp(file.c_str() + file.size() - 2, ".x");
}

// Loads the model and sets up its camera; false (logged) when the model
// cannot be loaded.
bool Start(const std::string& file, int width, int height) {
    UseModelFolder(file);
    ZKObjectX* object = ZK.LoadX(file.c_str(), 0);
    if (!object) {
        ZK.LogMessage(2, "The model %s could not be loaded", file.c_str());
        return false;
    }
    g_entity = ZK.CreateEntityX(object, "model");
    g_entity->SetFlags(ZK_ELEMENT_NOCULL, 0);
    g_entity->Animate(0);
    const ZKBoundingSphere& sphere = g_entity->BoundingSphere;
    const float radius = std::max(sphere.Radius, 0.01f);
    ZK.LogMessage(0, "Model %s: %i frames, radius %g", file.c_str(), object->GetFramesCount(),
                  double(radius));
    g_camera = new ZKCamera;
    g_camera->SetPosition(sphere.Center + D3DXVECTOR3(0, radius * 0.5f, -radius * 2.5f));
    g_camera->SetTarget(sphere.Center);
    g_camera->SetFieldOfView(D3DX_PI / 3);
    g_camera->SetAspectRatio(float(width) / float(height));
    g_camera->NearClip = radius * 0.05f;
    g_camera->FarClip = radius * 10;
    return true;
}

// Draws the model turned and animated for this frame (60 frames a second),
// inside the frame's scene.
void Draw(long frame) {
    if (!g_entity)
        return;
    g_camera->SetActive();
    g_entity->SetRotation({0, float(frame % 720) * 0.5f, 0});
    g_entity->Animate(1.0f / 60);
    g_entity->Render();
}

void Stop() {
    if (ZK.CurrentCamera == g_camera)
        ZK.CurrentCamera = nullptr;
    delete g_camera;
    g_camera = nullptr;
    g_entity = nullptr; // the engine's lists own the entity and the object
}

} // namespace HostModelX
