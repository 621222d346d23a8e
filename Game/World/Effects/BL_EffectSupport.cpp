/*
 * Gives the effects guarded access to the engine, the particle manager, the terrain and the
 * sounds: where a global object is null, a call returns null, false or the unchanged cache, or
 * does nothing, so the effects need no tests of their own. Model and descriptor loads probe the
 * file first and report a missing one through ReportMissingOnce. SceneTextureShare counts its
 * users and lends them the scene texture between Attach and Detach.
 */
#include "World/Effects/BL_EffectSupport.h"

#include <set>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Terrain/ZK_Terrain.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace BLEffects {

bool IsInView(const D3DXVECTOR3& point) {
    Zelkor::ZKCamera* camera = g_pWorldScene && g_pWorldScene->Camera()
                                   ? g_pWorldScene->Camera()->GetEngineCamera()
                                   : nullptr;
    // Whatever the frustum test does not call Outside counts as in view, borderline results
    // included.
    return camera && camera->Frustum.ContainsPoint(point) != Zelkor::ZKFrustum::Outside;
}

bool RootFileExists(const std::string& relative) {
    return ZK.FileSystem.FileExists(g_GameSettings.MakeRootPath(relative));
}

void ReportMissingOnce(const std::string& what) {
    // The set lasts as long as the process, so a name reported once stays quiet even after a level
    // or the engine is loaded again.
    static std::set<std::string> reported;
    if (reported.insert(what).second)
        BL_Util::GetMainLog().Warning("Effect resource missing: %s", what.c_str());
}

int LoadDescriptor(int& cache, const std::string& relative) {
    // A loaded number is returned without touching the disk. Without a manager the cache stays -1,
    // so a later call can still load it.
    if (cache != -1 || !g_pBLParticleSystemManager)
        return cache;
    if (!RootFileExists(relative)) {
        ReportMissingOnce(relative);
        return -1;
    }
    cache = g_pBLParticleSystemManager->LoadParticleSystemDescriptor(
        g_GameSettings.MakeRootPath(relative));
    return cache;
}

Zelkor::ZKTexture* ProbeTexture(const std::string& name) {
    // The name is used as it stands, without the game root, and a missing file is not reported,
    // unlike in LoadModel.
    if (!ZK.Device || !ZK.FileSystem.FileExists(name))
        return nullptr;
    return ZK.LoadTexture(name.c_str(), 0);
}

Zelkor::ZKObjectX* LoadModel(const std::string& relative) {
    if (!ZK.Device)
        return nullptr;
    if (!RootFileExists(relative)) {
        ReportMissingOnce(relative);
        return nullptr;
    }
    Zelkor::ZKObjectX* model = ZK.LoadX(g_GameSettings.MakeRootPath(relative).c_str(), 0);
    if (!model)
        ReportMissingOnce(relative);
    return model;
}

void SceneTextureShare::Acquire() {
    if (!m_pTexture)
        m_pTexture = new Zelkor::ZKTexture();
    ++m_iReferences;
}

void SceneTextureShare::Release(Zelkor::ZKMaterial* material, int stage) {
    // Surplus releases are ignored, and earlier holders just lower the count: after two Acquires
    // the first Release goes from 2 to 1 and returns, the second reaches 0 and deletes the
    // texture.
    if (m_iReferences <= 0 || --m_iReferences > 0)
        return;
    // A stage that has since been given another texture keeps it.
    if (material && stage >= 0 && stage < Zelkor::ZKMaterial::NumTextureStages &&
        material->StageTextures[stage] == m_pTexture)
        material->StageTextures[stage] = nullptr;
    Detach();
    delete m_pTexture;
    m_pTexture = nullptr;
}

Zelkor::ZKTexture* SceneTextureShare::Attach() {
    if (!m_pTexture)
        return nullptr;
    Zelkor::ZKTexture* scene = g_pWorldScene ? g_pWorldScene->SceneTarget() : nullptr;
    // Read afresh at each Attach, so a scene target replaced between frames is picked up. Without
    // a scene the object is still returned, with a null D3DTexture.
    m_pTexture->D3DTexture = scene ? scene->D3DTexture : nullptr;
    return m_pTexture;
}

void SceneTextureShare::Detach() {
    // Borrowed, never owned: the object's destructor must not release it.
    if (m_pTexture)
        m_pTexture->D3DTexture = nullptr;
}

void SetAlphaFade(Zelkor::ZKObjectX* model, float alpha) {
    if (!model || model->m_Materials.empty() || !model->m_Materials.front())
        return;
    if (Zelkor::ZKMaterialEffect* effect = model->m_Materials.front()->Effect)
        effect->SetValue("g_fAlphaFade", &alpha);
}

Zelkor::ZKParticle* ParticleTypeOf(int templateIndex) {
    if (templateIndex < 0 || !g_pBLParticleSystemManager)
        return nullptr;
    return g_pBLParticleSystemManager->GetParticleType(templateIndex);
}

Zelkor::ZKEmitter* EmitterAt(const D3DXVECTOR3& point, int templateIndex) {
    if (templateIndex < 0 || !g_pBLParticleSystemManager)
        return nullptr;
    return g_pBLParticleSystemManager->CreateEmitterAt(point, templateIndex);
}

bool IsLive(const Zelkor::ZKEngineResource* resource) {
    return resource && BLIsEngineResourceListed(resource);
}

void PlayEffectSound(const D3DXVECTOR3& point, int kind, int event) {
    if (g_pBLSoundManager)
        g_pBLSoundManager->PlaySound3D(point, BLSoundKey(EffectSoundClass, kind, 1, event, 0),
                                       1.0f);
}

void RemoveEmitter(Zelkor::ZKEmitter* emitter) {
    if (emitter && g_pBLParticleSystemManager)
        g_pBLParticleSystemManager->RemoveEmitter(emitter);
}

void MoveEmitter(Zelkor::ZKEmitter* emitter, const D3DXVECTOR3& position) {
    if (!emitter ||
        (g_pBLParticleSystemManager && emitter == g_pBLParticleSystemManager->m_pDummyEmitter))
        return;
    // Moving and rotating emitters start each update from their origin: it
    // goes along, or the smoke stays where the emitter was made.
    emitter->Origin = emitter->CurrentPosition = position;
}

BLStaticTerrainDecal* AddGroundDecal(BLStaticTerrainDecal* decal) {
    if (!decal)
        return nullptr;
    // The caller gives up the decal in either case and may use just the returned pointer: on
    // refusal the argument is already deleted.
    if (g_pBLTerrain && g_pBLTerrain->AddDynamicDecal(decal))
        return decal;
    delete decal;
    return nullptr;
}

void SetDecalAlpha(BLStaticTerrainDecal* decal, float alpha) {
    if (decal && decal->m_pDecal)
        decal->m_pDecal->SetAlpha(alpha);
}

} // namespace BLEffects
