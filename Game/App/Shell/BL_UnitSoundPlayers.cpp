// The fades of the looping unit sounds and the choice of the ground under a
// walking unit. The application's unit pass steps them on the main thread,
// right after each unit's update.
#include "App/Shell/BL_UnitSoundPlayers.h"

#include <map>

#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "World/Environment/BL_Terrain.h"

using Zelkor::ZK;

namespace {

// Drops one reference; the proxy deletes itself with the last one.
void ReleaseProxy(SESoundProxy*& proxy) {
    if (proxy)
        proxy->Release();
    // The caller's pointer is cleared, so a second call does nothing and BLUnitMoveSound::Update
    // sees an empty slot that it may fill again.
    proxy = nullptr;
}

// Gives null when there is no sound manager. Update then finds the slot still empty and tries
// again on its next step, as long as the slot's volume is above zero.
SESoundProxy* NewProxy(const D3DXVECTOR3& position, const BLSoundKey& key, float volume) {
    return g_pBLSoundManager ? g_pBLSoundManager->CreateSoundProxy(position, key, volume) : nullptr;
}

} // namespace

namespace BLUnitSoundPass {

BLUnitSoundPlayers& PlayersOf(BLUnit& unit) {
    // The cast is unchecked, so m_pSoundPlayers must hold nothing but the BLUnitSoundPlayers made
    // below.
    auto* players = static_cast<BLUnitSoundPlayers*>(unit.m_pSoundPlayers.get());
    if (!players) {
        auto made = std::make_unique<BLUnitSoundPlayers>(&unit);
        // The plain pointer is taken before the move, which leaves made empty.
        players = made.get();
        unit.m_pSoundPlayers = std::move(made);
    }
    return *players;
}

void Step(BLUnit& unit, float dt) {
    BLUnitSoundPlayers& players = PlayersOf(unit);
    players.Move.m_bMoving = unit.m_bMoving;
    players.Move.Update(dt);
    for (const auto& [key, loop] : unit.m_LoopSounds) {
        // Indexing makes an empty entry the first time a key is seen. The sound is built once and
        // then kept, so its state carries over from step to step.
        std::unique_ptr<BLUnitSound>& sound = players.Loops[key];
        if (!sound)
            sound =
                std::make_unique<BLUnitSound>(BLSoundKey(loop.ObjectClass, loop.EffectKind,
                                                         std::uint8_t(loop.Effect), loop.Event, 0),
                                              &unit);
        sound->m_bActive = loop.Playing;
        sound->Update(dt);
    }
}

bool Audible(const BLUnit& unit) {
    return g_pBLSoundManager && g_pBLSoundManager->m_bSoundOn &&
           g_pBLSoundManager->IsAudible(unit.GetPosition());
}

} // namespace BLUnitSoundPass

// ---- BLUnitMoveSound ----

void BLUnitMoveSound::Release() {
    // Only the proxies go. The volumes stay, so a later Update makes a new proxy for a slot that
    // is still above zero.
    for (Slot& slot : m_Slots)
        ReleaseProxy(slot.Proxy);
}

bool BLUnitMoveSound::IsHardGround(const std::string& textureName) {
    // Keyed by the name as the terrain gives it; kept for the program's life.
    static std::map<std::string, bool> cache;
    auto it = cache.find(textureName);
    if (it != cache.end())
        return it->second;
    // The search is case sensitive, so it runs on a lowered copy: "Rock_02" counts as hard, and so
    // does "Bedrock".
    const std::string lower = BL_Util::ToLower(textureName);
    const bool hard =
        lower.find("asphalt") != std::string::npos || lower.find("rock") != std::string::npos;
    cache.emplace(textureName, hard);
    return hard;
}

int BLUnitMoveSound::GetSurfaceIndex() const {
    if (!m_pUnit)
        return 0;
    const D3DXVECTOR3 p = m_pUnit->GetPosition();
    // Water wins over the ground layer, but only where it stands above the terrain. Water at 5
    // over ground at 3 gives 2; with ground at 6 the layer decides.
    float water = 0.0f;
    if (g_pWorldScene && g_pBLTerrain && g_pWorldScene->WaterHeightAt(p, &water) &&
        g_pBLTerrain->GetHeight(p.x, p.z) < water)
        return 2;
    if (!g_pBLTerrain)
        return 0;
    const int layer = g_pBLTerrain->GetSurfaceTypeAt(p);
    // A layer number outside m_Layers counts as plain ground.
    if (layer < 0 || std::size_t(layer) >= g_pBLTerrain->m_Layers.size())
        return 0;
    const Zelkor::ZKTexture* diffuse = g_pBLTerrain->m_Layers[std::size_t(layer)].pDiffuse;
    return diffuse && IsHardGround(diffuse->Name) ? 1 : 0;
}

void BLUnitMoveSound::Update(float dt) {
    if (!m_pUnit)
        return;
    const D3DXVECTOR3 position = m_pUnit->GetPosition();
    const bool inView = ZK.CurrentCamera && ZK.CurrentCamera->Frustum.ContainsPoint(position) !=
                                                Zelkor::ZKFrustum::Outside;
    // A unit out of view is skipped only once all three slots are silent; until then it goes on
    // fading. The exact comparison with zero works because the clamp below stores exactly 0.
    if (!inView && m_Slots[0].Volume == 0.0f && m_Slots[1].Volume == 0.0f &&
        m_Slots[2].Volume == 0.0f)
        return;
    // Units other than infantry keep slot 0 on any surface and play the sounds of their own type.
    int chosen = 0;
    int objectClass = m_pUnit->m_iUnitType;
    if (m_pUnit->m_iUnitKind == BLUnitKind::Infantry) {
        // Every foot soldier walks with the sounds of type 0.
        chosen = GetSurfaceIndex();
        objectClass = 0;
    }
    const bool grow = m_bMoving && inView;
    // Volumes change by one a second. After 0.25 seconds on a new surface the old slot has gone
    // from 1 to 0.75 and the new one from 0 to 0.25. When the unit stops or leaves the view, all
    // three fall.
    for (int i = 0; i < 3; ++i)
        m_Slots[i].Volume += grow && i == chosen ? dt : -dt;
    for (int i = 0; i < 3; ++i) {
        Slot& slot = m_Slots[i];
        slot.Volume = std::max(std::min(slot.Volume, 1.0f), 0.0f);
        if (slot.Volume == 0.0f) {
            ReleaseProxy(slot.Proxy);
        } else if (!slot.Proxy) {
            // Only the chosen slot grows, so a new proxy is always its own.
            slot.Key = BLSoundKey(objectClass, BLSoundKey::NoEffect, 0, Events[i], 0);
            slot.Proxy = NewProxy(position, slot.Key, slot.Volume);
        } else {
            // A playing proxy is moved along with the unit on each step, also while it fades out.
            slot.Proxy->SetPosition(position);
            slot.Proxy->SetVolume(slot.Volume);
        }
    }
}
