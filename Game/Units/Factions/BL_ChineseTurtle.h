// The Chinese tank (type 28, "ChineseTurtle"): one cannon shell per attack
// animation, 0.8 s into it, in any ranged attack action.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseTurtle : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 8;

    explicit BLChineseTurtle(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.8f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    bool m_bShotFired = false;
};
