// The Chinese artillery (type 30, "ChineseArtillery"): one ballistic shell
// per attack animation, 1.35 s into it, from one of its two barrels.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLChineseArtillery : public BLFactionAnimated<BLChineseArtillery, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 8;
    static constexpr BLMotionEntry Motions[] = {{0, 7},  {5, 6},  {6, 6},  {7, 6},
                                                {10, 5}, {14, 4}, {15, 3}, {16, 2}};

    explicit BLChineseArtillery(const std::string& name);

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.2f; }

    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    bool m_bShotFired = false;
};
