// The Russian heavy tank (type 8, "RussianT690"): one cannon shell per
// attack animation, 0.2 s into it; its cycle ends only in action mode 2.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLRussianT690 : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 6;

    explicit BLRussianT690(const std::string& name);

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
