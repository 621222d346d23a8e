// The Chinese flame tank (type 29, "ChineseFlametank"): while it plays a
// ranged attack its napalm area burns at the aim point and, while drawn, a
// flame emitter follows its nozzle.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"

class BLNapalm;
namespace Zelkor {
class ZKEmitter;
}

class BLChineseFlametank : public BLFactionAnimated<BLChineseFlametank, BLBigUnit> {
public:
    static constexpr int NoMotionValue = 9;
    static constexpr BLMotionEntry Motions[] = {{0, 8},  {1, 7},  {5, 6},  {6, 5}, {7, 4},
                                                {10, 3}, {11, 2}, {14, 1}, {15, 0}};

    explicit BLChineseFlametank(const std::string& name);
    ~BLChineseFlametank() override;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.1f; }
    // Carried inside a transport (state 0) it stops burning.
    void SetOwnershipState(BLOwnership value) override;

    BLNapalm* m_pNapalm = nullptr;        // owned
    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    Zelkor::ZKEmitter* m_pFlameEmitter = nullptr;

private:
    void StopFlame();
    void RemoveFlameEmitter();
};
