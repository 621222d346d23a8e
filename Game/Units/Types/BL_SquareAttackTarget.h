// An area-attack target: a pseudo-unit of kind 5 standing at the attacked
// point, always targetable and seen by both players, that keeps the units
// attacking it; the application drops it once nobody uses it.
#pragma once

#include <algorithm>
#include <vector>

#include "Units/Model/BL_Unit.h"

class BLSquareAttackTarget : public BLUnit {
public:
    BLSquareAttackTarget() {
        m_iUnitKind = 5;
        m_iSpeciesState = 6;
        m_iVisibleBits = 3;
    }
    ~BLSquareAttackTarget() override { Attackers.clear(); }
    bool IsTargetable() const override { return true; }
    D3DXVECTOR3 GetTargetPos() const { return GetPosition(); }
    void AddAttacker(BLUnit* unit) {
        m_bWaitForFirstAttacker = false;
        Attackers.push_back(unit);
    }
    // The first entry of the unit goes; a unit not listed changes nothing.
    void RemoveAttacker(BLUnit* unit) {
        if (auto it = std::find(Attackers.begin(), Attackers.end(), unit); it != Attackers.end())
            Attackers.erase(it);
    }
    virtual bool IsInUse() const { return m_bWaitForFirstAttacker || !Attackers.empty(); }

    bool m_bWaitForFirstAttacker = true;
    std::vector<BLUnit*> Attackers; // in registration order; a unit may be listed twice
    int m_iTargetState = 0;
};
