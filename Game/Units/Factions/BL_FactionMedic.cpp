// The medics' and technicians' shared bodies (BL_FactionMedic.h).
#include "Units/Factions/BL_FactionMedic.h"

#include <cstdint>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Match/BL_Player.h"
#include "Net/BitStream.h"
#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Model/BL_Unit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace {

// The ring the pulse lays on the ground: it starts nearly opaque and grows
// while it fades.
constexpr float RingSize = 400.0f;
constexpr int RingAlpha = 240;
constexpr float RingFade = -3.0f;
constexpr float RingGrowth = 0.08f;

// Lays one ring at the unit's position in the healer's colour. AddGroundDecal may return null, so
// the starting alpha is set through the pointer it returns and not through the ring itself.
void LayRing(const BLUnit& unit, const BLFactionMedic::Healer& healer) {
    auto* ring = new BLStaticTerrainDecal;
    ring->Setup("ExplosionWave.dds", "", "", RingSize, RingSize, 0.0f);
    ring->SetPosition(unit.GetPosition());
    ring->UseTerrainLighting();
    // Packs alpha, red, green and blue from the top byte down: 240 with red 0, green 255 and blue
    // 0 gives 0xF000FF00. The casts to unsigned come first because 240 shifted by 24 doesn't fit a
    // signed int.
    ring->m_iColor = static_cast<std::int32_t>(
        (std::uint32_t(RingAlpha) << 24) | (std::uint32_t(healer.Red) << 16) |
        (std::uint32_t(healer.Green) << 8) | std::uint32_t(healer.Blue));
    ring->m_fFadeSpeed = RingFade;
    ring->m_fGrowthSpeed = RingGrowth;
    if (BLStaticTerrainDecal* kept = BLEffects::AddGroundDecal(ring))
        BLEffects::SetDecalAlpha(kept, float(RingAlpha));
}

// The species state serves as the armour class here. The two heroes are matched by type, so a
// medic heals them whatever their class is.
bool HealsKind(const BLUnit& target, bool technician) {
    const int armour = target.m_iSpeciesState;
    if (technician)
        return armour == 2 || armour == 3;
    return armour == 0 || armour == 1 || target.IsType(BLUnitTypeId::RussianAngel) ||
           target.IsType(BLUnitTypeId::RussianIvan);
}

} // namespace

// Unlike the medics' table this one has a motion for slot 2, and slots 0 and 1 use 10 and 9
// instead of 9 and 8. Unlisted slots, such as 4, keep 11 and count as having no animation.
void BLFactionMedic::FillTechnicianTable(BLUnit& unit) {
    BLFactionAnimation::Fill(unit.m_AnimationTable, NoMotionValue,
                             {{0, 10},
                              {1, 9},
                              {2, 8},
                              {3, 3},
                              {5, 7},
                              {6, 6},
                              {7, 5},
                              {14, 1},
                              {15, 0},
                              {32, 4},
                              {33, 2}});
}

void BLFactionMedic::LoadDescriptor(const Healer& healer) {
    if (healer.Descriptor)
        BLEffects::LoadDescriptor(*healer.Descriptor, healer.Particle);
}

bool BLFactionMedic::Heals(const BLUnit& healer, const BLUnit& target, const Healer& kind) {
    // A healer never heals itself, and units of players other than 0 and 1 are left out before the
    // alliance is looked up.
    if (&target == &healer || (target.m_iPlayer != 0 && target.m_iPlayer != 1))
        return false;
    if (!healer.m_pPlayer || !healer.m_pPlayer->IsAlly(target.m_iPlayer))
        return false;
    // Each machine heals only the units it controls and tells the peer of
    // the new health, so a network game never heals a unit twice.
    if (!target.IsNetworkControllable() || !target.IsTargetable() || target.m_bHidden ||
        target.IsInStasis() || !HealsKind(target, kind.Technician))
        return false;
    // Adding the target's own radius measures to its edge: a splash radius of 500 and a collision
    // radius of 40 reach a centre 540 away.
    return BL_Util::IsWithinRadiusXZ(healer.GetPosition(), target.GetPosition(),
                                     healer.m_fSplashRadius + target.m_fCollisionRadius);
}

// Only records the request; the deployed flag is changed by SwitchSiege. The early return applies
// to a true request alone, so a false one is taken even in the Siege state.
void BLFactionMedic::RequestMode(BLUnit& unit, bool request, bool& specialMode) {
    // A deploy or undeploy animation is running.
    if (request && unit.m_iUnitState == BLUnitState::Siege)
        return;
    // As a stop: with destinations left it would set off along them again
    // once deployed.
    unit.StopWhereItStands();
    specialMode = request;
}

void BLFactionMedic::SwitchSiege(BLUnit& unit, bool on, bool& siegeMode) {
    siegeMode = on;
    if (on)
        unit.StartLoopSound(LoopSoundKey);
    else
        unit.StopLoopSound(LoopSoundKey);
    // The flag and the sound change on this machine whether or not a message goes out, and nothing
    // is written if no stream is given.
    if (unit.ShouldSendNetMessage())
        if (BitStream* stream = unit.BeginObjectMessage(MessageSiege, BLUnit::SendMode))
            stream->Write(on);
}

void BLFactionMedic::Pulse(BLUnit& unit, int pass, float& timer, bool specialMode, bool siegeMode,
                           const Healer& healer) {
    // Other passes must not reach the timer, or it would run down more than once a frame. While
    // undeployed the timer keeps its remainder, so the first pulse after deploying again can come
    // in under a second.
    if (pass != 0 || !siegeMode)
        return;
    if (specialMode && unit.IsAnimationFinished())
        unit.PlayAnimation(3, true, unit.GetAnimationSpeed()); // A_Idle_Sit_1
    timer -= BLEffects::FrameSeconds();
    if (timer > 0.0f)
        return;
    // Being drawn decides only the ring and the particles; the healing below runs off screen too.
    if (unit.m_bDrawn)
        LayRing(unit, healer);
    if (g_pUnitRoster)
        for (BLUnit* target : g_pUnitRoster->m_Units) {
            if (!target || !Heals(unit, *target, healer))
                continue;
            target->AddHealth(unit.m_fDamage);
            // Health is read after the healing, so a unit this pulse brings to full shows no
            // particles.
            if (unit.m_bDrawn && target->m_fHealth < target->m_fMaxHealth && healer.Descriptor)
                BLEffects::EmitterAt(target->GetPosition() +
                                         D3DXVECTOR3(0.0f, healer.ParticleLift, 0.0f),
                                     *healer.Descriptor);
        }
    // Set, not added: a long frame gives one pulse, never several.
    timer = PulsePeriod;
}
