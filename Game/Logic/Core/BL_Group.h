// Stand-in: a group of units of one player. Reads its Number and load id,
// keeps the element it loaded and writes it back unchanged; groups read from
// a level file are level groups, which the level form writes.
#pragma once

#include <vector>

#include "App/Base/BL_BaseObject.h"
#include "App/Base/BL_LoadIdGenerator.h"
#include "App/Data/TXMLDoc.h"

class BLPlayer;
class BLUnit;

class BLGroup : public BLBaseObject, public BLLoadIdGenerator {
public:
    virtual void RefreshUnitsMode() {}
    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        if (!node)
            return;
        m_nNumber = node->GetChildInt("Number", m_nNumber);
        LoadId(node);
        m_bLevelGroup = true;
    }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual void AddUnit(BLUnit* unit) { m_Units.push_back(unit); }
    virtual void SpreadUnits(int /*unitClass*/, int /*squadSize*/) {}

    TXMLKeptElement m_Element;
    int m_nNumber = -1;
    bool m_bLevelGroup = false;
    bool m_bEditorMade = false;         // made in the world editor from a selection
    std::vector<BLUnit*> m_Units;       // not owned
    std::vector<BLUnit*> m_SecondUnits; // units whose second group this is
    BLPlayer* m_pOwner = nullptr;
    // Units whose enemy group this is fight only this group's units.
    bool m_bEnemyRestriction = false;
};
