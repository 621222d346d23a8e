// The Russian armoured carrier (type 7, "RussianBMP"): three-shot gun bursts,
// and the mines of SEMinenUnit.
#pragma once

#include <string>

#include "Units/Types/SE_MinenUnit.h"

class BLRussianBMP : public SEMinenUnit {
public:
    static constexpr int NoMotionValue = 4;
    static constexpr int BurstShots = 3;

    explicit BLRussianBMP(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.3f; }
    float GetNearHitTime() const override { return 1.0f; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    D3DXMATRIX* m_pShellFrame = nullptr;  // "dummy_shell"
    bool m_abBurstFired[BurstShots] = {};
};
