// The Russian tank (type 6, "RussianT34"): one cannon shell per attack
// animation, 0.2 s into it.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianT34 : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 4;

    explicit BLRussianT34(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    bool m_bShotFired = false;
};
