// An area-attack target: a pseudo-unit of kind 5 standing at the attacked
// point, always targetable and seen by both players, that keeps the units
// attacking it; the application drops it once nobody uses it.
#pragma once

#include <algorithm>
#include <vector>

#include "Units/Model/BL_Unit.h"

class BLSquareAttackTarget : public BLUnit {
public:
    BLSquareAttackTarget();
    ~BLSquareAttackTarget() override { Attackers.clear(); }
    // A "Unit" element whose State holds the waiting flag, the point, the
    // ownership state, the load id and the attackers' load ids.
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    // The saved attackers, once every unit is loaded (ids naming nothing are skipped).
    void ResolveReferences(TXMLNode* node) override;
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
    // A target waits for its first attacker only in the logic frame it was
    // made in: one that nobody took then is never taken, and would stay for
    // ever otherwise.
    virtual bool IsInUse() const;

    bool m_bWaitForFirstAttacker = true;
    std::vector<BLUnit*> Attackers; // in registration order; a unit may be listed twice
    int m_iTargetState = 0;
    int m_iMadeInFrame = -1; // the logic core's frame counter when made
};
