// The Russian rocket-volley vehicle (type 9, "RussianTOS"): a volley of
// scattered ballistic rockets per attack animation, then a pause before it
// may attack again. Volley size, scatter and pause are one set of values for
// every TOS, read from the unit templates.
#pragma once

#include <string>
#include <vector>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLRussianTOS : public BLFactionAnimated<BLRussianTOS, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 8;
    // A larger volley is refused: each shot is a separate projectile.
    static constexpr int MaxVolleySize = 64;
    // Scatter radius and pause beyond these are refused.
    static constexpr float MaxDeviationZone = 100000.0f;
    static constexpr float MaxVolleyPeriod = 3600.0f;
    static constexpr BLMotionEntry Motions[] = {{0, 7},  {5, 6},  {6, 6},  {7, 6},
                                                {10, 5}, {14, 4}, {15, 3}, {16, 2}};

    explicit BLRussianTOS(const std::string& name);

    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }
    int GetActionMode() const override;
    bool LoadTemplateParams(TXMLNode* element) override;
    bool UpdateAutoAttack() override;
    int GetSpeciesLevel() const override { return 6; }
    bool HasTurret() const override { return false; }

    // The volley values of every TOS.
    static inline int s_iVolleySize = 3;
    static inline float s_fDeviationZone = 1024.0f;
    static inline float s_fVolleyPeriod = 4.0f;

    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    // One flag per shot, sized to the volley when the unit is made.
    std::vector<bool> m_VolleyFired;
    float m_fVolleyCooldown = 0.0f; // seconds
};
