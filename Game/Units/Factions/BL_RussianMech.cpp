// The walker's machine guns, flamethrower and idle sounds.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Factions/BL_RussianMech.h"

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Types/BL_BigUnit.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

// Shared by all walkers. An index stays -1 until SetupVisuals loads it, and Burn creates no flame
// emitter while Flame is negative.
struct MechDescriptors {
    int ShotSmoke = -1;
    int Flame = -1;
} s_Descriptors;

constexpr float GunSpeed = 10000.0f;
constexpr float GunFlashScale = 6.0f;
constexpr float TicksPerSecond = 60.0f;
constexpr int FireEvent = 3;
// Armour classes the flame is for: infantry, and buildings and turrets.
constexpr int InfantryArmour = 1;
constexpr int StructureArmour = 5;
constexpr const char* IdleSoundFirst = "con_russianmech_idle_01.wav";
constexpr const char* IdleSoundSecond = "con_russianmech_idle_02.wav";
constexpr float FirstIdleSoundTime = 0.75f;
constexpr float SecondIdleSoundTime = 2.375f;

void PlayNamed(const BLUnit& unit, const char* name) {
    BLMatchEvents::CueNamed(unit.GetPosition(), name);
}

} // namespace

BLRussianMech::BLRussianMech(const std::string& name) {
    m_sName = name;
    m_sClassName = "BLRussianMech";
    BLUnit::CreateStateMachine();
    m_iUnitType = 16;
    m_iFootprintRadius = 1;
    m_iUnitKind = BLUnitKind::Vehicle;
    m_iSpeciesState = 2;
    m_iDamageKind = 1;
    m_iSecondDamageKind = 5;
    FillAnimationTable();
}

// The walker owns its napalm and holds its emitters by raw pointer, so both must go with it; this
// is also why the class forbids copying.
BLRussianMech::~BLRussianMech() {
    BLEffects::RemoveEmitter(m_pDamageEmitter);
    StopFlame();
}

// Each animation started through here rearms the idle sounds, so a repeated idle is heard again.
void BLRussianMech::PlayAnimation(int slot, bool loop, float speed) {
    BLUnit::PlayAnimation(slot, loop, speed);
    m_iIdleSoundStep = 0;
}

bool BLRussianMech::LoadTemplateParams(TXMLNode* element) {
    // Both bases read the same element. The unit's result is stored first and tested last, so the
    // cost part is loaded even when the unit part fails.
    const bool unit = BLUnit::LoadTemplateParams(element);
    return SECostUnit::LoadTemplateParams(element) && unit;
}

bool BLRussianMech::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    if (!BLUnit::InitFromPrototype(prototype, ownership))
        return false;
    CopyPrice(prototype);
    return true;
}

// The flame needs both a fitting target and one within the near attack radius. Infantry beyond
// that radius gets the guns, as does a vehicle at any distance; without an enemy the guns are the
// default.
int BLRussianMech::ChooseFarAttackSlot() {
    const BLUnit* enemy = GetCurrentEnemy();
    if (!enemy)
        return GunAction;
    const bool flammable =
        enemy->m_iSpeciesState == InfantryArmour || enemy->m_iSpeciesState == StructureArmour;
    if (flammable &&
        BL_Util::IsWithinRadiusXZ(enemy->GetPosition(), GetPosition(), m_fAttackRadiusNear))
        return FlameAction;
    return GunAction;
}

bool BLRussianMech::Update(float ticks) {
    // The base update goes first, so that the checks below see the dead state, unit state and slot
    // this frame ends up with.
    const bool result = BLUnit::Update(ticks);
    // A dead or expired walker stops burning even when it is no longer drawn.
    if (m_iDeadState != 0 || !IsTargetable())
        StopFlame();
    UpdateIdleSounds();
    return result;
}

// The step remembers how far the current idle animation's sounds have come, since a passed time
// stays passed on later frames and would replay the sound each time. Leaving the idle state, or
// being in the main menu, sets it back to 0.
void BLRussianMech::UpdateIdleSounds() {
    if (m_iUnitState != BLUnitState::Idle || g_GameSettings.IsMainMenu) {
        m_iIdleSoundStep = 0;
        return;
    }
    switch (m_iCurrentSlot) {
    case 0: // A_Idle_1
        // The steps run in order, one sound per call at most: at 0.8 s the first sound plays and
        // the step becomes 1, and from 2.375 s on the second plays and the step becomes 2, which
        // keeps it silent.
        if (m_iIdleSoundStep == 0 && IsAnimationTimePassed(FirstIdleSoundTime)) {
            PlayNamed(*this, IdleSoundFirst);
            m_iIdleSoundStep = 1;
        } else if (m_iIdleSoundStep == 1 && IsAnimationTimePassed(SecondIdleSoundTime)) {
            PlayNamed(*this, IdleSoundSecond);
            m_iIdleSoundStep = 2;
        }
        break;
    case 2: // A_Idle_3
        // This animation has only the second sound, played at its start; jumping straight to step
        // 2 prevents a repeat.
        if (m_iIdleSoundStep == 0) {
            PlayNamed(*this, IdleSoundSecond);
            m_iIdleSoundStep = 2;
        }
        break;
    case 1: // A_Idle_2
        m_iIdleSoundStep = 0;
        break;
    default:
        break;
    }
}

bool BLRussianMech::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    const bool explode = BLFactionVehicle::FindFrames(*this, {{&m_pExplodeFrame, "dummy_explode"}});
    // The result of this search is ignored: FireBurst and Burn skip a missing cannon frame, so
    // only the explode frame decides whether the setup succeeds.
    BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameL, "dummy_cannon_prim_L"},
                                         {&m_pCannonFrameR, "dummy_cannon_prim_R"}});
    BLEffects::LoadDescriptor(s_Descriptors.ShotSmoke, "Media/ParticleSystems/SHOT_SMOKE.xml");
    BLEffects::LoadDescriptor(s_Descriptors.Flame, "Media/ParticleSystems/FLAME_SHOT_STRAIGHT.xml");
    return explode;
}

void BLRussianMech::Render(int pass, float ticks) {
    BLUnit::Render(pass, ticks);
    // Timers and shots advance in pass 0 only; otherwise a frame drawn in several passes would
    // count its ticks more than once.
    if (pass != 0)
        return;
    const bool stasis = IsInStasis();
    bool burning = false;
    if (m_iCurrentSlot == GunAction && !stasis) {
        // A burst sets the timer to 0.3 s, which is 18 ticks at 60 a second. The window from 1.5
        // to 4.0 s thus holds about nine bursts, the last near 3.9 s.
        if (IsAnimationTimePassed(GunStart) && !IsAnimationTimePassed(GunEnd) &&
            m_fGunTimer <= 0.0f)
            FireBurst();
        m_fGunTimer -= ticks / TicksPerSecond;
    } else if (m_iCurrentSlot == FlameAction && !stasis && IsAnimationTimePassed(FlameStart)) {
        Burn();
        burning = true;
    }
    // The flame has no end time of its own. The first pass-0 frame without burning, through
    // another slot or stasis, removes the emitters and the napalm together.
    if (!burning)
        StopFlame();
    // This runs outside attacks too. The pending flag and the damage emitter are handed over as
    // the walker's own state, so they carry over between frames.
    if (m_pExplodeFrame)
        BLBigUnit::SpawnDestructionEffects(this, m_pExplodeFrame, m_bExplodePending,
                                           &m_pDamageEmitter, true);
}

void BLRussianMech::FireBurst() {
    for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR}) {
        if (!frame)
            continue;
        if (BLTracerBullet* tracer =
                BLFactionShot::FireTracer(*this, BLFactionShot::FramePosition(*frame),
                                          BLFactionVehicle::OffsetAim(*this, *frame, 0.0f),
                                          GunSpeed, D3DXVECTOR3(1.8f, 1.0f, 1.0f)))
            tracer->m_iDamageKind = m_iDamageKind;
    }
    for (const D3DXMATRIX* frame : {m_pCannonFrameL, m_pCannonFrameR})
        if (frame) {
            BLFactionVehicle::ShowFlash(*this, *frame, GunFlashScale);
            BLFactionShot::StartEmitterAtFrame(*this, s_Descriptors.ShotSmoke, *frame, false);
        }
    // One light at the explode frame serves both barrels.
    if (m_pExplodeFrame)
        BLFactionVehicle::ShowLight(*this, *m_pExplodeFrame, BLFactionVehicle::GunLightFade);
    // Restarting the timer here spaces the bursts; Render subtracts this frame's ticks right
    // afterwards. The sound is cued once for the pair, not per barrel.
    m_fGunTimer = GunPeriod;
    BLMatchEvents::Cue(GetPosition(), m_iUnitType, BLSoundCue::NoEffect, 0, FireEvent);
}

// Called on each burning frame. The first call spawns one napalm at the aim point and later calls
// only move it, so the fire follows the target instead of piling up. This comes before the drawn
// check because the fire must go on unseen.
void BLRussianMech::Burn() {
    const D3DXVECTOR3 aim = BLFactionShot::AimPoint(*this, 0.0f);
    if (!m_pNapalm) {
        if (g_pEffectSpawner)
            m_pNapalm = g_pEffectSpawner->SpawnNapalm(aim, m_fSplashRadius, 0.0f);
    } else {
        m_pNapalm->m_vPosition = aim;
    }
    if (!m_bDrawn) {
        // Unseen, the fire keeps burning without its flames.
        RemoveFlameEmitters();
        return;
    }
    BLParticleSystemManager* particles = g_pBLParticleSystemManager;
    const std::pair<const D3DXMATRIX*, Zelkor::ZKEmitter**> nozzles[] = {
        {m_pCannonFrameL, &m_pFlameEmitterL}, {m_pCannonFrameR, &m_pFlameEmitterR}};
    for (const auto& [frame, emitter] : nozzles) {
        if (!frame || !particles)
            continue;
        D3DXMATRIX rotation = *frame;
        // The frame's translation is cleared to leave a pure rotation; MoveEmitter sets the
        // position separately.
        rotation._41 = rotation._42 = rotation._43 = 0.0f;
        if (!*emitter && s_Descriptors.Flame >= 0)
            *emitter = particles->CreateEmitter(&rotation, s_Descriptors.Flame);
        // The manager's dummy emitter is left unmoved. It still fills the pointer, so creation is
        // not tried again until the flame stops.
        if (*emitter && *emitter != particles->m_pDummyEmitter) {
            BLEffects::MoveEmitter(*emitter, BLFactionShot::FramePosition(*frame));
            (*emitter)->SetRotationMatrix(rotation);
        }
    }
}

void BLRussianMech::RemoveFlameEmitters() {
    BLEffects::RemoveEmitter(m_pFlameEmitterL);
    BLEffects::RemoveEmitter(m_pFlameEmitterR);
    // Cleared pointers make Burn create new emitters when the flame starts again or the walker is
    // drawn again.
    m_pFlameEmitterL = m_pFlameEmitterR = nullptr;
}

// May be called repeatedly, and is on each frame without flame: deleting a null napalm does
// nothing, and the null left behind tells Burn to spawn a new one.
void BLRussianMech::StopFlame() {
    RemoveFlameEmitters();
    delete m_pNapalm;
    m_pNapalm = nullptr;
}

bool BLRussianMech::EndSpecialAttack() {
    if (GetActionMode() != 2 || !IsAnimationFinished())
        return false;
    // Time left over from the last burst would delay the first burst of the next attack.
    m_fGunTimer = 0.0f;
    SetActionMode(-1);
    return true;
}
