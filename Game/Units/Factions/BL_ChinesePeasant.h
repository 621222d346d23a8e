// The Chinese peasant (type 40, "ChinesePeasant"): armed with a gun, he fights
// like light infantry, firing every 0.5 s of an attack animation from 0.2 s
// on (BL_Civilians.h).
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_Civilians.h"
#include "Units/Types/BL_HumanUnit.h"

class BLChinesePeasant : public BLFactionAnimated<BLChinesePeasant, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = BLCivilians::ArmedNoMotion;
    static constexpr const auto& Motions = BLCivilians::ArmedMotions;

    explicit BLChinesePeasant(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon"
    float m_fShotTimer = 0.0f;            // seconds to the next shot
};
