/*
 * Shows explosions and keeps them from piling up. ExplodeAt drops one that repeats a recent
 * explosion of the same class nearby; otherwise it records it and calls its Explode, which places
 * it, starts its particles and sound and hands it to the animator. LoadResources must have run
 * before an explosion is constructed, since the constructor clones the class's group template;
 * without a clone, Explode just logs and leaves the object to the animator. Network messages join
 * the same path through ShowByType.
 */
#include "World/Effects/BL_Explosion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Models/Formats/ZK_ObjectX.h"
#include "System/Win32.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

namespace {

constexpr const char* GroupTemplateText = "NULL != ms_pPSGroupTemplate";

struct CraterTextures {
    const char* Texture;
    const char* NormalMap;
};
constexpr CraterTextures Craters[4] = {{"voronka_001.DDS", "voronka_001_N.DDS"},
                                       {"voronka_002.DDS", "voronka_002_N.dds"},
                                       {"voronka_003.DDS", "voronka_003_N.dds"},
                                       {"tw_vzriv1_cm.dds", "tw_vzriv1_nm.dds"}};

// A group template survives only as long as the particle manager that holds it.
bool IsGroupLive(const BLParticleGroup* group) {
    if (!group || !g_pBLParticleSystemManager)
        return false;
    const auto& groups = g_pBLParticleSystemManager->m_Groups;
    // Searches by address and does not dereference the group, which may be long gone.
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Loads a class's group template when missing; a missing or broken file is
// logged once (the class then reports at each explosion that it has none).
void LoadGroupTemplate(BLParticleGroup*& group, const std::string& relative) {
    // A template left from a former manager is dropped first; otherwise the test below would take
    // it as loaded.
    if (group && !IsGroupLive(group))
        group = nullptr;
    if (group || !g_pBLParticleSystemManager)
        return;
    if (BLEffects::RootFileExists(relative))
        group = g_pBLParticleSystemManager->LoadGroup(g_GameSettings.MakeRootPath(relative));
    if (!group) {
        BLEffects::ReportMissingOnce(relative);
        BL_Util::LogMessage(GroupTemplateText);
    }
}

BLParticleGroup* CloneTemplate(BLParticleGroup* group) {
    if (!IsGroupLive(group))
        return nullptr;
    return g_pBLParticleSystemManager->CloneGroup(group);
}

void DeleteGroup(BLParticleGroup*& group) {
    if (group && g_pBLParticleSystemManager)
        g_pBLParticleSystemManager->DeleteGroup(group);
    group = nullptr;
}

void LoadModel(BLResourceRef<Zelkor::ZKObjectX>& model, const char* relative) {
    if (model && !BLEffects::IsLive(model))
        model = nullptr;
    if (!model)
        model = BLEffects::LoadModel(relative);
}

// An explosion that cannot show (no group) is logged once per class; it
// still goes to the animator, which ends and deletes it at its first update,
// since nobody else holds it any more.
void ReportNotInitialised(BLExplosion* explosion, const char* className) {
    const std::string text =
        Platform::Utf8ToCp1251("Попытка взорвать не проинициализированный взрыв ") + className;
    BLEffects::ReportMissingOnce(text);
    explosion->m_fAnimationSpeed = 100.0f;
    explosion->m_bAnimAutoKill = true;
    explosion->m_nDrawList = 0;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(explosion);
}

void StartGroup(BLParticleGroup* group, const D3DXVECTOR3& point) {
    // Only the translation row changes, so the clone keeps its rotation and scale. The transforms
    // are updated before the restart, so the group starts at the new point rather than the old
    // one.
    group->m_Transform._41 = point.x;
    group->m_Transform._42 = point.y;
    group->m_Transform._43 = point.z;
    BLParticleGroup::UpdateTransforms(group);
    BLParticleGroup::Restart(group);
}

// The common part of the two ground blasts.
void ExplodeBlast(BLExplosion* explosion, Zelkor::ZKObjectX* model, Zelkor::ZKEntityX*& entity,
                  BLParticleGroup* group, const char* className, int soundKind,
                  const D3DXVECTOR3& p) {
    if (!group) {
        ReportNotInitialised(explosion, className);
        return;
    }
    // The model and the particles stand on the terrain, while the crater and the sound get the
    // point as given: with p.y at 50 over ground at 12, the blast is placed at 12.
    const float ground = g_pBLTerrain ? g_pBLTerrain->GetHeight(p.x, p.z) : 0.0f;
    const D3DXVECTOR3 g(p.x, ground, p.z);
    BLExplosion::PlaceCrater(BLExplosion::CreateCrater(1024.0f, 1024.0f), p,
                             BLExplosion::CraterFadeSpeed);
    // A missing model costs just the mesh: RenderBlast skips it, and the crater, particles and
    // sound go on.
    if (BLEffects::IsLive(model)) {
        entity = ZK.CreateEntityX(model, "ExplosionArtilleryBlastEnt");
        if (entity) {
            entity->SetScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
            entity->SetPosition(g);
            entity->MotionFlag = 0;
            entity->SetFlags(Zelkor::ZK_ELEMENT_SELECTABLE, 1);
            entity->InitiateMotion(0, Zelkor::ZKAnimationMode(0), 0, 1.0f);
        }
    }
    StartGroup(group, g);
    // Set before AddObject, because from then on the animator runs the explosion and deletes it
    // when it ends.
    explosion->m_bAnimAutoKill = true;
    explosion->m_nDrawList = 2;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(explosion);
    BLEffects::PlayEffectSound(p, soundKind, ESE_Explosion);
}

// The mesh fades by 1 - 1.2 * progress: the alpha is 1 at the start, 0.4 at progress 0.5 and
// reaches 0 at about 0.83.
void RenderBlast(const BLExplosion* explosion, Zelkor::ZKObjectX* model,
                 Zelkor::ZKEntityX* entity) {
    if (!entity || !BLEffects::IsLive(model))
        return;
    entity->Animate(BLEffects::FrameSeconds());
    // The parameter lives on the shared mesh: each blast sets it before it draws.
    BLEffects::SetAlphaFade(model, 1.0f - 1.2f * explosion->m_fProgress);
    entity->Transform(); // drawn at once, not through a render list
    entity->Render();
}

float ReadFloat(const std::uint8_t* data) {
    // Built byte by byte, lowest first, so neither alignment nor the machine's byte order matters:
    // 00 00 80 3F gives 0x3F800000, which memcpy turns into 1.0 without breaking the aliasing
    // rules.
    std::uint32_t bits = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                         std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteWord(std::uint32_t bits, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(bits >> (8 * i));
}

} // namespace

// ---- The family -------------------------------------------------------------------------

BLExplosion::~BLExplosion() {
    // ExplodeAt reads the class of recorded explosions through their pointers, so a record must
    // not outlive its object. This also ends the suppression as soon as the earlier explosion is
    // deleted.
    std::erase_if(s_History, [this](const Record& record) { return record.Explosion == this; });
}

bool BLExplosion::ExplodeAt(BLExplosion* explosion, const D3DXVECTOR3& point) {
    if (!explosion)
        return false;
    const float now = BLEffects::Now();
    for (auto it = s_History.begin(); it != s_History.end();) {
        if (now - it->Time > SuppressSeconds) {
            it = s_History.erase(it);
            continue;
        }
        const D3DXVECTOR3 d = it->Point - point;
        // Squares are compared, which saves the root. typeid on the objects gives their actual
        // classes, so a tank shell and an artillery blast at one spot both go off.
        if (d.x * d.x + d.y * d.y + d.z * d.z < SuppressDistanceSq && it->Explosion &&
            typeid(*it->Explosion) == typeid(*explosion))
            return false;
        ++it;
    }
    // From here on the explosion is no longer the caller's; after the false returns above it still
    // is, and the caller has to delete it.
    s_History.push_back({explosion, now, point});
    explosion->Explode(point);
    return true;
}

// The network message carries these numbers, and BLReadNetExplosion refuses those outside 1 to 3,
// so a new type has to be added in both places.
BLExplosion* BLExplosion::CreateByType(int type) {
    switch (type) {
    case 1:
        return new BLExplosionTankShell;
    case 2:
        return new SEExplosionWater;
    case 3:
        return new BLExplosionArtilleryWithTrails;
    default:
        return nullptr;
    }
}

void BLExplosion::ShowByType(int type, const D3DXVECTOR3& point) {
    // Only the animator frees an explosion that went off: with no level
    // (a peer's message in the menus) there is nothing to show it in.
    if (!g_pBLAnimator)
        return;
    // An unknown type gives null and shows nothing; a suppressed explosion is deleted here, and
    // its cloned group with it.
    BLExplosion* explosion = CreateByType(type);
    if (explosion && !ExplodeAt(explosion, point))
        delete explosion;
}

BLStaticTerrainDecal* BLExplosion::CreateCrater(float width, float height) {
    // The cast to unsigned comes before the remainder, so a negative random number cannot give a
    // negative index: -1 becomes 4294967295, which leaves 3.
    const CraterTextures& crater = Craters[std::uint32_t(ZK.Math.GetRand()) % 4];
    auto* decal = new BLStaticTerrainDecal;
    decal->Setup(crater.Texture, crater.NormalMap, "", width, height, 0.0f);
    return decal;
}

void BLExplosion::PlaceCrater(BLStaticTerrainDecal* crater, const D3DXVECTOR3& point,
                              float fadeSpeed) {
    if (!crater)
        return;
    crater->m_vPosition = point;
    if (crater->m_pDecal) {
        crater->m_pDecal->SetPosition(point);
        crater->m_pDecal->SetAlpha(255.0f);
        crater->m_pDecal->SetRotation(float(std::uint32_t(ZK.Math.GetRand()) % 360));
    }
    crater->m_fFadeSpeed = fadeSpeed;
    // Ownership ends here: AddGroundDecal deletes a crater that the terrain refuses, so callers
    // must not use the pointer afterwards.
    BLEffects::AddGroundDecal(crater);
}

// ---- Message 91 ---------------------------------------------------------------------------

bool BLReadNetExplosion(const std::uint8_t* data, std::size_t size, BLNetExplosion& out) {
    // A message of another length is refused whole. The type is at byte 0 and x, y and z are at 4,
    // 8 and 12, four bytes each, lowest first.
    if (!data || size != BLNetExplosion::Size)
        return false;
    const std::uint32_t type = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                               std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    const D3DXVECTOR3 point(ReadFloat(data + 4), ReadFloat(data + 8), ReadFloat(data + 12));
    // The type is compared unsigned, so a sent -1 reads as 4294967295 and is refused too. NaN and
    // infinity would spoil the distance test in ExplodeAt, where a less-than with NaN is always
    // false. On failure out is left unwritten.
    if (type < 1 || type > 3 || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(point.z))
        return false;
    out.Type = std::int32_t(type);
    out.Point = point;
    return true;
}

void BLWriteNetExplosion(const BLNetExplosion& message, std::uint8_t (&out)[BLNetExplosion::Size]) {
    WriteWord(std::uint32_t(message.Type), out);
    const float values[3] = {message.Point.x, message.Point.y, message.Point.z};
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        WriteWord(bits, out + 4 + 4 * i);
    }
}

bool BLHandleNetExplosion(const std::uint8_t* data, std::size_t size) {
    BLNetExplosion message;
    if (!BLReadNetExplosion(data, size, message))
        return false;
    // The result tells whether the message was well formed, not whether an explosion appeared: one
    // that is suppressed, or that arrives without an animator, still gives true.
    BLExplosion::ShowByType(message.Type, message.Point);
    return true;
}

// ---- Ground blasts ------------------------------------------------------------------------

BLExplosionArtilleryWithTrails::BLExplosionArtilleryWithTrails() {
    m_fAnimationSpeed = 0.008f;
    m_pGroup = CloneTemplate(s_pGroupTemplate);
}

BLExplosionArtilleryWithTrails::~BLExplosionArtilleryWithTrails() {
    BLReleaseEngineResource(m_pEntity);
    DeleteGroup(m_pGroup);
}

// May be called again: what is loaded and live is kept, and what a restarted engine or particle
// manager lost is loaded anew.
void BLExplosionArtilleryWithTrails::LoadResources() {
    LoadModel(s_pModel, "Media/ZKO/FX/BlastRose.X");
    LoadGroupTemplate(s_pGroupTemplate, "Media\\ParticleSystems\\Groups/ExplosionGroup.xml");
}

void BLExplosionArtilleryWithTrails::Explode(const D3DXVECTOR3& point) {
    ExplodeBlast(this, s_pModel, m_pEntity, m_pGroup, "BLExplosionArtilleryWithTrails",
                 ESK_Artillery, point);
}

void BLExplosionArtilleryWithTrails::Render() {
    RenderBlast(this, s_pModel, m_pEntity);
}

BLExplosionTankShell::BLExplosionTankShell() {
    m_fAnimationSpeed = 0.008f;
    m_pGroup = CloneTemplate(s_pGroupTemplate);
}

BLExplosionTankShell::~BLExplosionTankShell() {
    BLReleaseEngineResource(m_pEntity);
    DeleteGroup(m_pGroup);
}

// Follows the same course as the artillery blast, with a model and group template of its own.
void BLExplosionTankShell::LoadResources() {
    LoadModel(s_pModel, "Media/ZKO/FX/BlastRose01.X");
    LoadGroupTemplate(s_pGroupTemplate, "Media\\ParticleSystems\\Groups/ExplosionGroup01.xml");
}

void BLExplosionTankShell::Explode(const D3DXVECTOR3& point) {
    ExplodeBlast(this, s_pModel, m_pEntity, m_pGroup, "BLExplosionTankShell", ESK_TankShell, point);
}

void BLExplosionTankShell::Render() {
    RenderBlast(this, s_pModel, m_pEntity);
}

// ---- Water --------------------------------------------------------------------------------

SEExplosionWater::SEExplosionWater() {
    m_fAnimationSpeed = 0.05f;
    m_pGroup = CloneTemplate(s_pGroupTemplate);
}

SEExplosionWater::~SEExplosionWater() {
    DeleteGroup(m_pGroup);
}

void SEExplosionWater::LoadResources() {
    LoadGroupTemplate(s_pGroupTemplate, "Media\\ParticleSystems\\Groups\\WaterExplosion.xml");
}

void SEExplosionWater::Explode(const D3DXVECTOR3& p) {
    if (!m_pGroup) {
        ReportNotInitialised(this, "SEExplosionWater");
        return;
    }
    BLWater* water = g_pWorldScene ? g_pWorldScene->Water() : nullptr;
    float height = 0.0f;
    // No water and no height at this spot both end in 0; the reset covers a failed call that wrote
    // to height.
    if (water && !water->GetWaterHeight(p, &height))
        height = 0.0f;
    m_vSurfacePoint = D3DXVECTOR3(p.x, height, p.z);
    StartGroup(m_pGroup, m_vSurfacePoint);
    if (water) {
        // The splashes get the point as given, the particles the surface point: p at height 50
        // over water at 5 puts the group at 5.
        water->Splash(p, 100.0f, 400.0f);
        water->Splash(p, 100.0f, 600.0f);
        water->Splash(p, 100.0f, 800.0f);
    }
    m_bAnimAutoKill = true;
    m_nDrawList = 1;
    if (g_pBLAnimator)
        g_pBLAnimator->AddObject(this);
    BLEffects::PlayEffectSound(p, ESK_Water, ESE_Explosion);
}
