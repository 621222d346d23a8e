// The host's character scene (--scene character), called from HostMain.cpp:
// the generated tube character ("Media/CHR/Tube.chr" of the data tree, or
// beside the program) loaded with LoadCharacterType, one entity walking back
// and forth over a floor before a camera under a directional light, its
// "Walk" motion played and its animation events fired every frame, and its
// stencil shadow volume rebuilt from the pose and cast on the floor. The
// frame and motion are logged every 100 frames.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "Models/Characters/ZK_Character.h"
#include "Terrain/Shadows/ZK_Shadow.h"

using namespace Zelkor;

// Textures, materials and quad-built entities (HostGeometry.cpp).
namespace HostGeometry {
using Quad = std::array<D3DXVECTOR3, 4>;
ZKTexture* MakeTexture(const char* name, int size, std::uint32_t (*texel)(float x, float y));
ZKMaterial* MakeMaterial(const char* name, ZKTexture* texture);
ZKEntity* MakeEntity(const char* name, ZKMaterial* material, const std::vector<Quad>& quads);
} // namespace HostGeometry

namespace HostCharacter {

namespace {

ZKCharacterEntity* g_walker = nullptr;
ZKCamera* g_camera = nullptr;
ZKLight* g_light = nullptr;
ZKEntity* g_floor = nullptr;
ZKShadowVolume* g_volume = nullptr;
const unsigned char kAmbient = 60;

void DrawVolume() {
    g_volume->Render();
}

// The folder holding "Media/CHR/Tube.chr": the working folder, the
// program's folder or one of its parents.
std::string FindCharacterFolder() {
    std::vector<std::filesystem::path> candidates = {std::filesystem::current_path()};
    char exe[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        std::filesystem::path folder = std::filesystem::path(exe).parent_path();
        for (int up = 0; up < 3; ++up, folder = folder.parent_path())
            candidates.push_back(folder);
    }
    std::error_code error;
    for (const std::filesystem::path& root : candidates)
        if (std::filesystem::exists(root / "Media/CHR/Tube.chr", error))
            return (root / "Media/CHR").string();
    return {};
}

} // namespace

// Loads the character and places the walker; false (logged) without it.
bool SetUp(ZKViewport* viewport) {
    const std::string folder = FindCharacterFolder();
    if (folder.empty()) {
        ZK.LogMessage(2, "The character Media/CHR/Tube.chr was not found");
        return false;
    }
    // The archive and the files its script names are found from its folder.
    std::error_code error;
    const std::filesystem::path previous = std::filesystem::current_path(error);
    std::filesystem::current_path(folder, error);
    ZKCharacter* type = ZK.LoadCharacterType("Tube");
    ZK.FileSystem.CloseLibrary();
    std::filesystem::current_path(previous, error);
    g_walker = type ? ZK.CreateCharacterEntity("Walker", "Tube") : nullptr;
    if (!g_walker) {
        ZK.LogMessage(2, "The character Tube could not be loaded");
        return false;
    }
    g_walker->InitiateMotion(type->FindMotion("Walk", 0), ZKAnimationMode(0), 1, 0.5f);
    g_camera = new ZKCamera;
    g_camera->SetPosition(D3DXVECTOR3(0, 1.5f, -5));
    g_camera->SetTarget(D3DXVECTOR3(0, 1, 0));
    g_camera->SetFieldOfView(D3DX_PI / 3);
    g_camera->SetAspectRatio(viewport && viewport->Height > 0 ? viewport->Width / viewport->Height
                                                              : 4.0f / 3.0f);
    g_camera->NearClip = 0.1f;
    g_camera->FarClip = 100;
    g_light = new ZKLight;
    g_light->Type = 3;
    g_light->Direction = {0.3f, -0.6f, 0.7f};
    D3DXVec3Normalize(&g_light->Direction, &g_light->Direction);
    ZK.SetAmbientLight(kAmbient, kAmbient, kAmbient);

    // A pale floor under the walk, and the walker's volume cast away from
    // the light, closed at its far end well below the floor.
    const HostGeometry::Quad floor = {D3DXVECTOR3(-6, 0, -4), D3DXVECTOR3(-6, 0, 10),
                                      D3DXVECTOR3(6, 0, 10), D3DXVECTOR3(6, 0, -4)};
    ZKTexture* texture = HostGeometry::MakeTexture(
        "character floor", 8, [](float, float) { return std::uint32_t(0xFFD8D8D0); });
    g_floor = HostGeometry::MakeEntity(
        "character floor", HostGeometry::MakeMaterial("character floor", texture), {floor});
    ZK.Shadows.Initialize();
    ZK.Shadows.SetLightMode(1);
    g_volume = new ZKShadowVolume;
    g_volume->InitializeCharacterVolume(g_walker, ZKShadowVolume::BACK_CAP, 20.0f);
    if (!ZK.Shadows.ValidateStencilBuffer())
        ZK.LogMessage(1, "No depth-stencil format for stencil shadow volumes");
    return true;
}

// One animation step and the walker drawn, inside the frame's scene.
void Draw(long frame) {
    if (!g_walker)
        return;
    g_camera->SetActive();
    ZK.SceneLights.Lights.push_back(g_light);
    ZK.SetD3DPipeline(1);
    // Across the view and back, its tip swinging in the picture's plane.
    const long step = frame % 200;
    const float x = step < 100 ? -2 + 0.04f * float(step) : 2 - 0.04f * float(step - 100);
    g_walker->SetPosition(D3DXVECTOR3(x, 0, 0));
    g_walker->PlayAnimationEvents(0, 0.5f);
    if (g_floor) {
        g_floor->Transform();
        g_floor->Render();
    }
    g_walker->Animate(1);
    g_walker->Render();
    // The volume of this frame's pose, towards the light.
    g_volume->BuildVolume(-g_light->Direction);
    ZK.Shadows.RenderVolumes(DrawVolume);
    ZK.Shadows.DrawShadow();
    // The overlay leaves the ambient light black and the light list empty.
    ZK.SetAmbientLight(kAmbient, kAmbient, kAmbient);
    if (frame % 100 == 1)
        ZK.LogMessage(0, "Character frame %ld: motion %d at %.1f", frame,
                      int(g_walker->CurrentMotion), g_walker->Frame);
}

void Stop() {
    if (ZK.CurrentCamera == g_camera)
        ZK.CurrentCamera = nullptr;
    delete g_camera;
    delete g_light;
    g_camera = nullptr;
    g_light = nullptr;
    g_floor = nullptr; // the engine's lists own the floor
    if (g_volume) {
        delete g_volume;
        g_volume = nullptr;
        ZK.Shadows.Close();
    }
    g_walker = nullptr; // the engine's lists own the entity and its type
}

} // namespace HostCharacter
