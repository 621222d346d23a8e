// The Chinese artillery (type 30, "ChineseArtillery"): one ballistic shell
// per attack animation, 1.35 s into it, from one of its two barrels.
#pragma once

#include <string>

#include "Units/Types/BL_BigUnit.h"

class BLChineseArtillery : public BLBigUnit {
public:
    static constexpr int NoMotionValue = 8;

    explicit BLChineseArtillery(const std::string& name);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }

    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    bool m_bShotFired = false;
};
