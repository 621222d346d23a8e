// The game's unit list as the floors under the application object see it: the
// units in side order with each side's range, the array the brains index, the
// units fading out, the square-attack targets and the operations that keep
// them. The application object owns and implements it.
#pragma once

#include <list>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLSquareAttackTarget;
class BLUnit;

class BLUnitRoster {
public:
    using UnitList = std::list<BLUnit*>;

    virtual void AddUnit(BLUnit* unit) = 0;
    virtual void RemoveUnit(BLUnit* unit) = 0;
    virtual void SortUnitsBySide() = 0;
    virtual UnitList::iterator GetSideUnitsBegin(int side) = 0;
    virtual UnitList::iterator GetSideUnitsEnd(int side) = 0;
    virtual BLSquareAttackTarget* CreateSquareAttackTarget(const D3DXVECTOR3& point) = 0;
    virtual void SetAllUnitsOwnership(bool own, bool force) = 0;
    virtual void RestoreUnitsOwnership() = 0;
    virtual void ForgetUnitAsTarget(BLUnit* unit) = 0;
    virtual void ForgetProjectileTarget(const void* object) = 0;
    virtual void RemoveTrackedObject(const void* object) = 0;
    // A unit leaves the match: the local player's selection, hot-key groups
    // and what the selection keeps of it forget it, and once it is detached
    // it (its squad with it) is deselected. Both now, not as recorded events:
    // it may be deleted before presentation's turn after the logic step.
    virtual void ForgetShownUnit(BLUnit* unit) = 0;
    virtual void DeselectLeavingUnit(BLUnit* unit) = 0;
    virtual void CreateCoverUnits() = 0;
    virtual void ReplayUnitNetEvents() = 0;

    UnitList m_Units;
    std::vector<BLUnit*> m_UnitArray;
    std::vector<BLUnit*> m_FadingUnits;
    // The frame's see-through dead units, drawn again by the depth pass.
    std::vector<BLUnit*> m_DrawnDeadUnits;
    std::list<BLSquareAttackTarget*> m_SquareTargets;
    UnitList::iterator m_SideBegins[3];
    bool m_bUnitCreationFlag = false;

protected:
    BLUnitRoster() = default;
    ~BLUnitRoster() = default;
};

// Set while the application object lives.
extern BLUnitRoster* g_pUnitRoster;
