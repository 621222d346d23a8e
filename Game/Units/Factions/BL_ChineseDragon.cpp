// The dragon's lean, rockets and trails.
#include "Units/Factions/BL_ChineseDragon.h"

#include "Core/Engine/ZK_Engine.h"
#include "Models/Characters/ZK_Character.h"
#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Types/BL_BigUnit.h"

namespace {

// Flies a leaning aircraft that fires two rockets per attack and trails emitters from its two
// smoke frames. SetupVisuals must find the frames and load the descriptors before Render can use
// them. In pass 0 Render launches the rockets that are due, then updates the trails and the
// destruction effects whether or not it attacks. The burst flags hold each rocket back until
// EndSpecialAttack clears them, and the destructor removes the emitters the dragon still holds.
BLFactionAircraft::Descriptors s_Descriptors;

constexpr float RocketSpeed = 3500.0f;
constexpr float Scatter = 400.0f;
constexpr float LeftRocketTime = 0.6f;

} // namespace

BLChineseDragon::BLChineseDragon(const std::string& name) : BLFactionAnimated(TiltRate) {
    m_sName = name;
    m_sClassName = "BLChineseDragon";
    BLUnit::CreateStateMachine();
    BLFactionAircraft::SetUpFlying(*this, 31, 2);
    FillAnimationTable();
}

// Takes the addresses of the emitter pointers, all seven that the class holds; an emitter added to
// the class has to be added here too.
BLChineseDragon::~BLChineseDragon() {
    BLFactionAircraft::RemoveEmitters({&m_pTorchL, &m_pTorchR, &m_pRefractionL, &m_pRefractionR,
                                       &m_pSmokeL, &m_pSmokeR, &m_pDamageEmitter});
}

bool BLChineseDragon::SetupVisuals() {
    if (!BLUnit::SetupVisuals())
        return false;
    // Its wings are bent by the game, not only by the motions.
    if (auto* character = dynamic_cast<Zelkor::ZKCharacterEntity*>(GetEngineEntity()))
        character->EnableUserMatrices(true);
    // Only the cannon frames decide the result. The explosion and smoke frames below are looked up
    // too, but their outcome is not checked.
    const bool cannons =
        BLFactionVehicle::FindFrames(*this, {{&m_pCannonFrameL, "dummy_cannon_prim_L"},
                                             {&m_pCannonFrameR, "dummy_cannon_prim_R"}});
    BLFactionVehicle::FindFrames(*this, {{&m_pExplodeFrame, "dummy_explode"},
                                         {&m_pSmokeFrameL, "dummy_smoke_L"},
                                         {&m_pSmokeFrameR, "dummy_smoke_R"}});
    BLFactionAircraft::LoadShotSmoke(s_Descriptors);
    BLFactionAircraft::LoadBlueTorch(s_Descriptors);
    BLFactionAircraft::LoadTrails(s_Descriptors);
    return cannons;
}

void BLChineseDragon::Render(int pass, float ticks) {
    BLUnit::Render(pass, ticks);
    if (pass != 0)
        return;
    if (BLFactionShot::MayShoot(*this, pass) && m_iCurrentSlot == 10) {
        // At most one rocket a frame: the right one first.
        const D3DXMATRIX* frame = nullptr;
        // The right rocket is due at 0.4 s and the left at 0.6 s. If a slow frame jumps from 0.3
        // to 0.7 s, the right one goes now and the left one in the next frame that may shoot,
        // because of the else.
        if (!m_abBurstFired[0] && IsAnimationTimePassed(GetHitTime())) {
            m_abBurstFired[0] = true;
            frame = m_pCannonFrameR;
        } else if (!m_abBurstFired[1] && IsAnimationTimePassed(LeftRocketTime)) {
            m_abBurstFired[1] = true;
            frame = m_pCannonFrameL;
        }
        if (frame) {
            // Drawn anew for each rocket, so the two of one attack head for different points.
            const D3DXVECTOR3 aim =
                BLFactionShot::AimPoint(*this, 0.0f) + Zelkor::ZK.Math.GetRandomVector() * Scatter;
            BLFactionAircraft::FireRocket(*this, *frame, aim, RocketSpeed);
            BLFactionAircraft::ShotSmoke(*this, s_Descriptors, *frame);
        }
    }
    // Each smoke frame carries three emitters: torch, refraction and smoke. The pointers go in by
    // address, so that the update can set them.
    BLFactionAircraft::UpdateTrails(*this,
                                    {{&m_pTorchL, m_pSmokeFrameL, s_Descriptors.BlueTorch},
                                     {&m_pTorchR, m_pSmokeFrameR, s_Descriptors.BlueTorch},
                                     {&m_pRefractionL, m_pSmokeFrameL, s_Descriptors.Refraction},
                                     {&m_pRefractionR, m_pSmokeFrameR, s_Descriptors.Refraction},
                                     {&m_pSmokeL, m_pSmokeFrameL, s_Descriptors.SmokeTrail},
                                     {&m_pSmokeR, m_pSmokeFrameR, s_Descriptors.SmokeTrail}});
    BLBigUnit::SpawnDestructionEffects(this, m_pExplodeFrame, m_bExplodePending, &m_pDamageEmitter,
                                       false);
}

bool BLChineseDragon::EndSpecialAttack() {
    if (!BLFactionShot::EndRangedCycle(*this, true))
        return false;
    // Both flags go together: if the cycle ends after the right rocket alone, the left one is
    // dropped and the next attack starts with the right again.
    m_abBurstFired[0] = m_abBurstFired[1] = false;
    return true;
}
