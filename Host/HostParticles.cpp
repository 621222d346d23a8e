// The host's particle demonstration (--scene particles), called from
// HostMain.cpp: the game's particle set-up (pools, sorting cell, the effect
// Media/ShaderFX/Particles.fx and its three techniques) with one emitter of
// each render method side by side: alpha-blended smoke, additive sparks and a
// refracting haze over a striped picture. Updated and drawn each frame as the
// game's render step does; the live particles are logged every 100 frames.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"

using namespace Zelkor;

namespace {

// The file under the working folder or the program's folder or one of its
// three parents (the build tree beside the repository's Media).
std::string FindMediaFile(const std::string& relative) {
    // The path as given is tried first, so a file under the working folder wins over one found
    // near the program.
    std::vector<std::string> candidates = {relative};
    char exe[4096] = {};
    // readlink puts no terminator after the path and returns -1 on failure, so the string below is
    // built from the returned length. On failure the path as given stays the sole candidate.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0) {
        std::string folder(exe, static_cast<std::size_t>(length));
        // Each round cuts the last part off the path and adds what remains: for a program
        // /a/b/c/host the folders are /a/b/c, /a/b and /a, nearest first. A path that runs out of
        // slashes ends the loop early.
        for (int up = 0; up < 3 && folder.rfind('/') != std::string::npos; ++up) {
            folder.erase(folder.rfind('/'));
            candidates.push_back(folder + "/" + relative);
        }
    }
    for (const std::string& candidate : candidates)
        if (FILE* file = std::fopen(candidate.c_str(), "rb")) {
            std::fclose(file);
            return candidate;
        }
    // An empty string tells the caller that no candidate could be opened.
    return {};
}

// Stays null until SetUpParticleScene has loaded the effect, so DrawParticleScene also uses it as
// the sign that there is something to draw.
ZKParticleSystem* g_system = nullptr;
ZKCamera g_camera;

// A size x size texture from a texel function.
template <typename Texel> ZKTexture* MakeTexture(const char* name, int size, Texel texel) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource(name, ZK_RESOURCE_TEXTURE));
    // With no device, or when creation fails, the caller still gets the named resource, but with
    // no picture and its size not set here.
    if (!ZK.Device ||
        FAILED(ZK.Device->CreateTexture(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, &texture->D3DTexture, nullptr)))
        return texture;
    texture->Width = texture->Height = size;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->D3DTexture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const std::uint32_t c = texel(x, y);
                // Rows are stepped by the locked pitch, which may be larger than size * 4 bytes.
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        texture->D3DTexture->UnlockRect(0);
    }
    return texture;
}

// A round sprite of one colour whose alpha falls off towards its rim.
std::uint32_t Round(int x, int y, int size, std::uint32_t rgb) {
    // The half texel measures from texel centres, which keeps the sprite symmetrical. The distance
    // is scaled so that d is 1 in the middle and 0 where the circle touches the sides. For size
    // 32, texel (16, 16) gives d of about 0.96 and alpha 243, while corner (0, 0) gives about
    // -0.37 and alpha 0.
    const float dx = (x + 0.5f) / size - 0.5f, dy = (y + 0.5f) / size - 0.5f;
    const float d = 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy);
    const std::uint32_t alpha = d <= 0 ? 0 : std::uint32_t(d * 255);
    // The colour is combined by OR, so rgb must leave its top byte clear or the fall-off would be
    // lost.
    return (alpha << 24) | rgb;
}

// Builds one particle type with a material of its own for the given render method. The material is
// added to g_system as well as set on the type, so g_system must exist before the first call.
ZKParticle* Type(const char* name, int method, ZKTexture* texture) {
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource(name, ZK_RESOURCE_MATERIAL));
    material->SetColor(255, 255, 255);
    material->SetTexture(0, texture);
    material->SetRenderMethod(method);
    g_system->AddMaterial(material);
    ZKParticle* type = g_system->AllocateParticleType();
    type->SetMaterial(material);
    type->SetMovement(1);
    type->SetDrawProc([](void*) {});
    return type;
}

ZKEmitter* Emitter(long particleType, short delay, float speed) {
    ZKEmitter* emitter = g_system->AllocateEmitterType();
    emitter->SetParticleType(particleType);
    emitter->SetDelay(delay);
    emitter->SetNumParticles(2);
    emitter->SetSpray({0, 0, 0}, speed * 0.3f, speed);
    return emitter;
}

} // namespace

void SetUpParticleScene(ZKViewport* viewport) {
    ZKParticleEngine& engine = ZK.ParticleEngine;
    // Existing particles and emitters are released before the pools are allocated at their new
    // sizes.
    engine.FreeParticles();
    engine.FreeEmitters();
    engine.AllocParticles(32768, 2048);
    engine.AllocEmitters(4096);
    engine.SetSortingCellSize(100000);
    const std::string file = FindMediaFile("Media/ShaderFX/Particles.fx");
    ZKMaterialEffect* effect = file.empty() ? nullptr : ZK.LoadMaterialEffect(file.c_str(), 0);
    // Leaving here keeps g_system null when this is the first set-up, so drawing does nothing and
    // the camera is never needed.
    if (!effect) {
        ZK.LogMessage(2, "The particle effect Media/ShaderFX/Particles.fx could not be loaded");
        return;
    }
    engine.SetEffect(effect);
    engine.AddEffectTechnique(ZKParticleEngine::MethodAlpha, "RenderAlpha");
    engine.AddEffectTechnique(ZKParticleEngine::MethodAdd, "RenderAdd");
    engine.AddEffectTechnique(ZKParticleEngine::MethodRefraction, "RenderRefraction");
    // The picture behind the haze: vertical stripes.
    engine.SetRefractionTexture(MakeTexture(
        "ParticleBehind", 64, [](int x, int) { return (x / 8) % 2 ? 0xFF3060C0u : 0xFFC0C040u; }));

    // Must come before the Type and Emitter calls below, which allocate from g_system.
    g_system = static_cast<ZKParticleSystem*>(
        ZK.CreateResource("HostParticles", ZK_RESOURCE_PARTICLESYSTEM));
    engine.SetActiveParticleSystem(g_system);
    ZKParticle* smoke = Type(
        "Smoke", ZKParticleEngine::MethodAlpha,
        MakeTexture("SmokeSprite", 32, [](int x, int y) { return Round(x, y, 32, 0x909090); }));
    smoke->SetAlpha(200, -2);
    smoke->SetScale(0.02f, 0.001f);
    ZKParticle* sparks = Type(
        "Sparks", ZKParticleEngine::MethodAdd,
        MakeTexture("SparkSprite", 16, [](int x, int y) { return Round(x, y, 16, 0xFFA020); }));
    sparks->SetAlpha(255, -4);
    sparks->SetScale(0.02f, 0);
    sparks->SetGravity(-0.004f);
    ZKParticle* haze = Type(
        "Haze", ZKParticleEngine::MethodRefraction, MakeTexture("HazeSprite", 32, [](int x, int y) {
            // Red alternates between 228 and 28 in bands four texels wide and green stays at 128.
            // Round is called with no colour and supplies the alpha alone, so the haze fades at
            // its rim like the other sprites.
            const std::uint32_t r = std::uint32_t(128 + 100 * ((x % 8) < 4 ? 1 : -1));
            return (Round(x, y, 32, 0) & 0xFF000000u) | (r << 16) | 0x8000u;
        }));
    haze->SetAlpha(160, -1);
    haze->SetScale(0.03f, 0.0005f);
    // The first arguments follow the order of the Type calls above: 0 smoke, 1 sparks, 2 haze.
    // Reordering either group would pair an emitter with the wrong particles.
    Emitter(0, 3, 0.04f);
    Emitter(1, 1, 0.12f);
    Emitter(2, 4, 0.02f);

    D3DXMATRIX up;
    D3DXMatrixRotationX(&up, -D3DX_PI / 2); // sprays along +z turned to rise along +y
    const D3DXVECTOR3 still(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // The emitters stand at x = -1.6, 0 and 1.6, and i also picks the emitter type, so smoke
        // is left, sparks in the middle and haze right.
        const D3DXVECTOR3 at(float(i - 1) * 1.6f, -1.0f, 0);
        engine.CreateEmitter(i, &at, &still, up);
    }

    g_camera.SetPosition({0, 0.3f, -5});
    g_camera.SetTarget({0, 0.3f, 0});
    g_camera.SetFieldOfView(D3DX_PI / 3);
    g_camera.SetAspectRatio(viewport->Width / viewport->Height);
    g_camera.NearClip = 0.1f;
    g_camera.FarClip = 100;
}

void DrawParticleScene(ZKViewport*) {
    if (!g_system)
        return;
    g_camera.SetActive();
    ZK.ParticleEngine.SetActiveParticleSystem(g_system);
    // One step per drawn frame, whatever time has passed, so the particles move faster at a higher
    // frame rate. Updating first means the picture shows the state just computed.
    ZK.ParticleEngine.Update(1);
    ZK.ParticleEngine.Render();
    // True on frames 1, 101, 201 and so on, so the first line appears at once rather than after a
    // hundred frames.
    if (ZK.FrameNumber % 100 == 1)
        ZK.LogMessage(0, "Particles frame %d: %d live particles, %d emitters", ZK.FrameNumber,
                      ZK.ParticleEngine.GetNumLiveParticles(),
                      ZK.ParticleEngine.GetNumLiveEmitters());
}
