// The infantry base's hit effect (message 115, blood burst and stain) and its
// death sound.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Types/BL_HumanUnit.h"

#include <algorithm>

#include "Foundation/Base/BL_NetState.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_DrawingRandom.h"
#include "Net/BitStream.h"
#include "System/Win32.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

using Zelkor::ZK;

BLHumanUnit::BLHumanUnit() {
    m_iUnitKind = BLUnitKind::Infantry;
    m_bStasisAllowed = true;
}

void BLHumanUnit::PlayHitEffect() {
    if (g_pNetState && g_pNetState->BLNetMode == 1 && g_pNetState->IsRemotePlayerConnected())
        if (BeginObjectMessage(MessageHitEffect, SendMode))
            BLNetFlushImmediate();
    if (!m_bDrawn)
        return;
    // Shown only to a player who sees the unit: its draws come from the
    // drawing's random, or what the camera shows would change the match.
    const D3DXVECTOR3 at = GetPosition();
    if (g_pBLParticleSystemManager) {
        const D3DXVECTOR3 offset(Zelkor::GetDrawingRandomMinMax(ZK.Math, -30.0f, 30.0f),
                                 130.0f + Zelkor::GetDrawingRandomMinMax(ZK.Math, 0.0f, 30.0f),
                                 Zelkor::GetDrawingRandomMinMax(ZK.Math, -30.0f, 30.0f));
        g_pBLParticleSystemManager->CreateEmitterAt(at + offset, BloodTemplate);
    }
    const auto draw = static_cast<unsigned>(Zelkor::GetDrawingRand(ZK.Math));
    auto* stain = new BLStaticTerrainDecal; // from the decal pool
    stain->Setup((draw & 1) ? "Blow_blood2.dds" : "Blow_blood.dds", "", "", BloodSize, BloodSize,
                 0.0f);
    stain->SetPosition(at);
    stain->m_fFadeSpeed = BloodFadePerTick;
    stain->Rotate(static_cast<float>((draw >> 1) % 360u));
    BLStaticTerrainDecal* kept = BLEffects::AddGroundDecal(stain);
    if (!kept)
        return;
    BLEffects::SetDecalAlpha(kept, 255.0f);
    RememberStain(kept);
}

void BLHumanUnit::RememberStain(BLStaticTerrainDecal* stain) {
    // A stain lasts minutes: in a long fight they would pile up by the
    // thousand. Past the limit the oldest one still on the ground goes at
    // its next draw.
    std::deque<BLStaticTerrainDecal*>& stains = s_Stains;
    stains.push_back(stain);
    while (stains.size() > MaxBloodStains) {
        BLStaticTerrainDecal* oldest = stains.front();
        stains.pop_front();
        if (!g_pBLTerrain)
            continue;
        const auto& live = g_pBLTerrain->m_DynamicDecals;
        if (std::find(live.begin(), live.end(), oldest) != live.end())
            oldest->m_fFadeSpeed = -255.0f;
    }
}

void BLHumanUnit::PlayDeathSound() {
    BLMatchEvents::Cue(GetPosition(), 0, BLSoundCue::NoEffect, 0, 2);
}
