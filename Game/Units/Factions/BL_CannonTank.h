// The tanks with one heavy cannon (the Chinese turtle, the T-34 and the
// T-690): one shell per attack animation from the "dummy_cannon_prim" frame.
// They differ only in the numbers of their kind; each named class passes its
// own and keeps its own smoke descriptors.
#pragma once

#include <span>
#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Factions/BL_FactionVehicle.h"
#include "Units/Types/BL_BigUnit.h"

struct BLCannonTankKind {
    const char* ClassName;
    int UnitType;
    int NoMotionValue;
    std::span<const BLMotionEntry> Motions;
    float HitTime; // seconds into the attack animation the shell leaves
    // The shell leaves in any ranged attack action, not only action 10.
    bool FiresInAnyRangedAction;
    // The attack cycle also ends in action mode 0, not only in mode 2.
    bool EndsInModeZero;
    BLFactionVehicle::Descriptors* Descriptors; // the class's own, loaded once
};

class BLCannonTank : public BLBigUnit {
public:
    BLCannonTank(const std::string& name, const BLCannonTankKind& kind);

    void FillAnimationTable() override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return m_Kind.HitTime; }

    D3DXMATRIX* m_pCannonFrame = nullptr; // "dummy_cannon_prim"
    bool m_bShotFired = false;

private:
    const BLCannonTankKind& m_Kind;
};
