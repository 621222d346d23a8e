// The Russian rifleman: volley, grenade decision and throw, the grenade keys
// of the template and the saved cooldown.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Factions/BL_RussianInfantry.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Factions/BL_FactionShot.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

constexpr float TracerSpeed = 8000.0f;
constexpr float TracerLift = 100.0f;
constexpr float TracerScale = 0.5f;
constexpr float FlashScale = 1.7f;
constexpr float GrenadeGravity = 1500.0f;
constexpr float GrenadeSlope = 1.0f;
constexpr float GrenadeScale = 3.0f;
constexpr int MoveToThrow = 6;
constexpr int ThrowSoundEvent = 5;
constexpr float TicksPerSecond = 60.0f;

} // namespace

BLRussianInfantry::BLRussianInfantry(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianInfantry";
    BLUnit::CreateStateMachine();
    m_iUnitType = 0;
    m_iFootprintRadius = 0;
    m_iUnitKind = BLUnitKind::Infantry;
    m_iSpeciesState = 1;
    m_iDamageKind = 0;
    m_iSecondDamageKind = 1;
    FillAnimationTable();
}

// ---- Saved games ----

TXMLNode* BLRussianInfantry::SaveState(TXMLNode* parent) {
    TXMLNode* element = BLHumanUnit::SaveState(parent);
    if (TXMLNode* state = element ? GetStateElement(element, true) : nullptr)
        state->AddChildFloat("fGrenadeTimeRemain", m_fGrenadeCooldown);
    return element;
}

void BLRussianInfantry::LoadState(TXMLNode* node) {
    BLHumanUnit::LoadState(node);
    TXMLNode* state = GetStateElement(node, false);
    if (!state)
        return;
    const float remain = state->GetChildFloat("fGrenadeTimeRemain", 0.0f);
    // A hostile number would block or hurry the grenade for good.
    m_fGrenadeCooldown = std::isfinite(remain) ? std::max(remain, 0.0f) : 0.0f;
}

// ---- Animation ----

// ---- Per frame ----

bool BLRussianInfantry::Update(float ticks) {
    UpdateGrenadeDecision();
    m_fGrenadeCooldown = std::max(0.0f, m_fGrenadeCooldown - ticks / TicksPerSecond);
    return BLHumanUnit::Update(ticks);
}

void BLRussianInfantry::UpdateGrenadeDecision() {
    const bool movingToThrow = m_iMoveType == MoveToThrow && m_iUnitState == BLUnitState::Move;
    const bool autoThrow =
        m_bAutoGrenade && m_fGrenadeCooldown <= 0.0f && m_iUnitState == BLUnitState::Attack;
    if (!movingToThrow && !autoThrow)
        return;
    if (autoThrow) {
        const BLUnit* enemy = m_pSquad ? m_pSquad->GetCurrentEnemy() : GetCurrentEnemy();
        // Without an enemy the last point stays the target.
        if (enemy)
            m_vGrenadeTarget = enemy->GetPosition();
    }
    const D3DXVECTOR3 position = GetPosition();
    const float distance =
        std::hypot(m_vGrenadeTarget.x - position.x, m_vGrenadeTarget.z - position.z);
    if (!(distance < s_fGrenadeRadius) || !IsSquadLeader())
        return;
    m_iMoveType = 0;
    // The squad stands while its leader throws; an automatic throw holds
    // only the thrower. The route goes first, as a stop's does: with
    // destinations left the thrower would walk on to the grenade's point as
    // soon as the throw ends.
    if (m_pSquad && !autoThrow) {
        for (BLUnit* member : m_pSquad->m_Members)
            if (member)
                member->ForgetRoute();
        m_pSquad->PlaceOnWalkableMap(true, true);
    } else {
        StopWhereItStands();
    }
    m_bCastRequest = true;
    const D3DXVECTOR3 to = m_vGrenadeTarget - position;
    if (to.x != 0.0f || to.z != 0.0f)
        TurnTo(D3DXToDegree(std::atan2(to.x, to.z)));
    else
        m_bTurnPending = true;
}

void BLRussianInfantry::SetUnitState(BLUnitState state) {
    if (state != m_iUnitState)
        m_bGrenadeThrown = false;
    BLHumanUnit::SetUnitState(state);
}

// ---- Visuals and shots ----

bool BLRussianInfantry::SetupVisuals() {
    if (!BLHumanUnit::SetupVisuals())
        return false;
    m_pWeaponFrame = BLFactionShot::FindFrame(*this, "dummy_weapon");
    m_pHandFrame = BLFactionShot::FindFrame(*this, "Bip01_L_Hand");
    return m_pWeaponFrame != nullptr;
}

void BLRussianInfantry::Render(int pass, float ticks) {
    BLHumanUnit::Render(pass, ticks);
    if (pass != 0 || IsInStasis())
        return;
    if (BLFactionShot::IsRangedAction(m_iCurrentSlot))
        FireVolley();
    else if (m_iCurrentSlot == ThrowAction)
        ThrowGrenade();
}

void BLRussianInfantry::FireVolley() {
    // A missing weapon frame was reported: the rifleman cannot fire.
    if (!m_pWeaponFrame)
        return;
    for (int k = 0; k < Shots; ++k) {
        if (m_bShotFired[k] || !IsAnimationTimePassed(ShotTimes[k]))
            continue;
        const D3DXVECTOR3 from = BLFactionShot::FramePosition(*m_pWeaponFrame);
        BLFactionShot::FireTracer(*this, from, BLFactionShot::AimPoint(*this, TracerLift),
                                  TracerSpeed, D3DXVECTOR3(TracerScale, TracerScale, TracerScale));
        BLFactionShot::ShowMuzzle(*this, *m_pWeaponFrame, FlashScale);
        m_bShotFired[k] = true;
    }
}

void BLRussianInfantry::ThrowGrenade() {
    if (m_bGrenadeThrown || !m_pHandFrame || !IsAnimationTimePassed(ThrowTime))
        return;
    if (g_pEffectSpawner) {
        BLArtilleryShell* shell =
            g_pEffectSpawner->FireArtilleryShellAt(BLFactionShot::FramePosition(*m_pHandFrame),
                                                   m_vGrenadeTarget, GrenadeGravity, GrenadeSlope);
        shell->m_vScale = D3DXVECTOR3(GrenadeScale, GrenadeScale, GrenadeScale);
        BLFactionShot::SetOwner(*shell, *this);
        // The grenade is the second weapon: the splash rule knows it by that.
        shell->m_iDamageKind = m_iSecondDamageKind;
        shell->SetExplosion(new BLExplosionArtilleryWithTrails);
    }
    m_bGrenadeThrown = true;
    BLMatchEvents::Cue(GetPosition(), m_iUnitType, BLSoundCue::NoEffect, 0, ThrowSoundEvent);
    m_fGrenadeCooldown = s_fGrenadeCooldown;
}

bool BLRussianInfantry::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this))
        return false;
    std::fill(std::begin(m_bShotFired), std::end(m_bShotFired), false);
    return true;
}

void BLRussianInfantry::OnAttackOrder() {
    EndSpecialAttack();
}

// ---- Template ----

bool BLRussianInfantry::LoadTemplateParams(TXMLNode* element) {
    bool good = BLHumanUnit::LoadTemplateParams(element);
    if (!element)
        return good;
    const auto refuse = [&](const char* key, float value) {
        BL_Util::GetMainLog().Error("Unit template \"%s\": %s=%g refused", m_sName.c_str(), key,
                                    double(value));
        good = false;
    };
    // Without the key the grenade reaches as far as the rifle (nothing for a
    // type without a far attack); a key given must be a real distance.
    if (!element->FindChild("GrenadeRadius")) {
        s_fGrenadeRadius = GetAttackRange();
    } else if (const float radius = element->GetChildFloat("GrenadeRadius", 0.0f);
               std::isfinite(radius) && radius >= 0.0f) {
        s_fGrenadeRadius = radius;
    } else {
        refuse("GrenadeRadius", radius);
    }
    const float factor = element->GetChildFloat("GrenadeDamageFactor", m_fGrenadeDamageFactor);
    if (std::isfinite(factor))
        m_fGrenadeDamageFactor = factor;
    else
        refuse("GrenadeDamageFactor", factor);
    const float cooldown = element->GetChildFloat("GrenadeCooldown", s_fGrenadeCooldown);
    if (std::isfinite(cooldown) && cooldown >= 0.0f)
        s_fGrenadeCooldown = cooldown;
    else
        refuse("GrenadeCooldown", cooldown);
    return good;
}
