// The host's view of an engine model: a ZKO file loaded with LoadZKO (or an
// imported 3DS, LightWave object or LightWave scene file), placed before
// a camera that frames its bounding sphere, under a directional light, turning
// about its vertical axis one degree a frame; with --octree its collision
// octree (built once at start) is drawn over it as wire boxes.
#include <strings.h>

#include <cstring>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Models/Collision/ZK_OctTree.h"

using namespace Zelkor;

namespace HostModelZKO {

namespace {

ZKEntity* g_entity = nullptr;
ZKCamera* g_camera = nullptr;
ZKLight* g_light = nullptr;
bool g_octree = false;

} // namespace

namespace {

bool EndsWith(const std::string& file, const char* extension) {
    const std::size_t n = std::strlen(extension);
    return file.size() > n && !strcasecmp(file.c_str() + file.size() - n, extension);
}

ZKObject* Load(const std::string& file) {
    if (EndsWith(file, ".3ds"))
        return ZK.Load3DS(file.c_str(), 1.0f, 0);
    if (EndsWith(file, ".lwo"))
        return ZK.LoadLWO(file.c_str(), 1.0f, 0);
    if (EndsWith(file, ".lws"))
        return ZK.LoadLWS(file.c_str(), 1.0f, 0);
    return ZK.LoadZKO(file.c_str(), 0);
}

} // namespace

// Whether the file name ends in ".zko", ".3ds", ".lwo" or ".lws" (any case).
bool Handles(const std::string& file) {
    return EndsWith(file, ".zko") || EndsWith(file, ".3ds") || EndsWith(file, ".lwo") ||
           EndsWith(file, ".lws");
}

// Loads the model and sets up its camera and light; false (logged) when the
// model cannot be loaded.
bool Start(const std::string& file, bool octree, int width, int height) {
    ZKObject* object = Load(file);
    if (!object) {
        ZK.LogMessage(2, "The model %s could not be loaded", file.c_str());
        return false;
    }
    const float radius = object->BoundingSphere.Radius > 0 ? object->BoundingSphere.Radius : 1.0f;
    const D3DXVECTOR3 centre = object->BoundingSphere.Center;
    ZK.LogMessage(0, "Model %s: %i segments, %i faces, radius %g", file.c_str(),
                  object->GetNumSegments(), object->GetNumFaces(), double(radius));
    g_octree = octree;
    if (octree) {
        object->CreateCollisionData(4, radius / 2);
        int bytes = 0, nodes = 0;
        if (object->CollisionData && object->CollisionData->Tree)
            object->CollisionData->Tree->GetStats(&bytes, &nodes);
        ZK.LogMessage(0, "Octree: %i nodes, %i bytes", nodes, bytes);
    }
    g_entity = ZK.CreateEntity(object, "model");
    g_camera = new ZKCamera;
    g_camera->SetPosition(centre + D3DXVECTOR3(0, radius * 0.8f, -radius * 3.2f));
    g_camera->SetTarget(centre);
    g_camera->SetFieldOfView(D3DX_PI / 3);
    g_camera->SetAspectRatio(float(width) / float(height));
    g_camera->NearClip = radius * 0.1f;
    g_camera->FarClip = radius * 20;
    g_light = new ZKLight;
    g_light->Type = 3;
    g_light->Direction = {0.3f, -0.6f, 0.7f};
    D3DXVec3Normalize(&g_light->Direction, &g_light->Direction);
    ZK.SetAmbientLight(60, 60, 60);
    return true;
}

// Draws the model turned for this frame, inside the frame's scene.
void Draw(long frame) {
    if (!g_entity)
        return;
    g_camera->SetActive();
    ZK.SceneLights.Lights.push_back(g_light);
    ZK.SetD3DPipeline(1);
    g_entity->SetRotation({0, float(frame % 360), 0});
    g_entity->Transform();
    g_entity->Render();
    if (g_octree)
        g_entity->DrawOctTree();
}

void Stop() {
    if (ZK.CurrentCamera == g_camera)
        ZK.CurrentCamera = nullptr;
    delete g_camera;
    delete g_light;
    g_camera = nullptr;
    g_light = nullptr;
    g_entity = nullptr; // the engine's lists own the entity and the object
}

} // namespace HostModelZKO
