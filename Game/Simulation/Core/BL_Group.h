// A named, numbered set of units of one player, through which missions and
// the computer player reach units: they fill it, place, turn, hold and kill
// it, send it against another group, hand it to another player and form
// infantry squads out of it. The group does not own its units; a unit knows
// its group by number.
#pragma once

#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLPlayer;
class BLUnit;

class BLGroup : public BLBaseObject, public BLLoadIdGenerator {
public:
    BLGroup() = default;

    // ---- The Group element ----
    // Name, Number and Active (0); refuses a number or name another group has.
    void Load(TXMLNode* node) override;
    TXMLNode* Save(TXMLNode* parent) override;
    // Load, then the mode and the load id from State.
    void LoadState(TXMLNode* node) override;
    TXMLNode* SaveState(TXMLNode* parent) override;

    // ---- Members ----
    // A unit of another player is reported (and added when the report is ignored).
    virtual void AddUnit(BLUnit* unit);
    void AddUnits(const std::vector<BLUnit*>& units);
    // The units leave; an emptied group has no owner and no unit attacks it.
    void RemoveUnits(const std::vector<BLUnit*>& units);
    // Creates count units of the type named "<name>_<i>" for the owner.
    void CreateUnits(int type, int count);
    // Up to five (type, count) pairs; pairs after the first need a count and
    // a type below "no type".
    void CreateUnitBatches(const std::vector<std::pair<int, int>>& batches);
    int GetOwnerNumber() const;

    // ---- Modes: the ownership state the group gives its units ----
    void SetRelationMode(bool flag);
    void SetMode(BLOwnership mode);
    virtual void RefreshUnitsMode();
    void ResetMode();

    // ---- Queries and orders ----
    // The members' positions weighted by health; with no health at all their
    // plain mean; (0, 0, 0) for an empty group.
    D3DXVECTOR3 GetCenter() const;
    void SetAttackGroup(BLGroup* target);
    void AttackGroup(BLGroup* target);
    void Hold();
    void KillUnits();
    void SetUnitsRotation(const D3DXVECTOR3& rotation);
    void PlaceAtPoint(const D3DXVECTOR3& point);
    // Squads of the size out of close members of the type that have none.
    void FormSquads(int type, int size);
    // The level loader's squad forming for one row of the squad-size table.
    virtual void SpreadUnits(int type, int size) { FormSquads(type, size); }
    void MakeOneSquad();
    // The group passes to player 0 with its units.
    void ChangePlayer();

    std::string m_sName;
    int m_nNumber = -1;
    BLOwnership m_iMode = BLOwnership::Outside;
    bool m_bLoaded = false;
    BLPlayer* m_pOwner = nullptr;
    std::vector<BLUnit*> m_Units;       // not owned
    std::vector<BLUnit*> m_SecondUnits; // further units, counted with the members
    bool m_bLevelGroup = false;         // read from a level file: the level form writes it
    bool m_bEditorMade = false;         // made in the world editor from a selection
    // Units whose enemy group this is fight only this group's units.
    bool m_bEnemyRestriction = false;

private:
    void ApplyModeToUnits();
};
