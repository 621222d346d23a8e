// Stand-in: a trigger of the mission; keeps the element it loaded and writes it back unchanged.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "Logic/Core/BL_Group.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_Entity.h"

class BLTrigger : public BLBaseObject {
public:
    // The rectangle from the marker entity's box (x and z; y as the box).
    void UpdateBounds() {
        if (m_pEntity)
            m_pEntity->GetWorldBox(&m_vCorner1, &m_vCorner2);
    }

    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        if (node)
            m_sName = node->GetAttribute("Name", "");
    }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }

    // The group tests the events ask: a member inside (edges included), else
    // a carried member inside; and no member of the unit list inside.
    bool ContainsGroup(const BLGroup* group) const {
        if (!m_bActive || !group)
            return false;
        for (const BLUnit* unit : group->m_Units)
            if (Inside(unit))
                return true;
        for (const BLUnit* unit : group->m_SecondUnits)
            if (unit->m_bInTransport && Inside(unit))
                return true;
        return false;
    }
    bool ExcludesGroup(const BLGroup* group) const {
        if (!m_bActive || !group)
            return false;
        for (const BLUnit* unit : group->m_Units)
            if (Inside(unit))
                return false;
        return true;
    }
    bool Inside(const BLUnit* unit) const {
        const D3DXVECTOR3& p = unit->GetPosition();
        return p.x >= m_vCorner1.x && p.x <= m_vCorner2.x && p.z >= m_vCorner1.z &&
               p.z <= m_vCorner2.z;
    }

    std::string m_sName;
    bool m_bActive = false;
    TXMLKeptElement m_Element;
    // The marker placed in the world editor; its object's entity list owns it.
    BLEntity* m_pEntity = nullptr;
    D3DXVECTOR3 m_vCorner1{0.0f, 0.0f, 0.0f}, m_vCorner2{0.0f, 0.0f, 0.0f};
};
