// The Chinese armoured carrier (type 35, "ChineseBMP"): five-shot gun bursts,
// and the mines of SEMinenUnit.
#pragma once

#include <string>

#include "Units/Types/SE_MinenUnit.h"

class BLChineseBMP : public SEMinenUnit {
public:
    static constexpr int NoMotionValue = 8;
    static constexpr int BurstShots = 5;

    explicit BLChineseBMP(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.0f; }
    float GetNearHitTime() const override { return 1.0f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    bool m_abBurstFired[BurstShots] = {};
};
