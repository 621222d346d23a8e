// Stand-in: a trigger of the mission; keeps the element it loaded and writes it back unchanged.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "World/Objects/BL_Entity.h"

class BLTrigger : public BLBaseObject {
public:
    // The rectangle from the marker entity's box (x and z; y as the box).
    void UpdateBounds() {
        if (m_pEntity)
            m_pEntity->GetWorldBox(&m_vCorner1, &m_vCorner2);
    }

    void Load(TXMLNode* node) override { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }

    TXMLKeptElement m_Element;
    // The marker placed in the world editor; its object's entity list owns it.
    BLEntity* m_pEntity = nullptr;
    D3DXVECTOR3 m_vCorner1{0.0f, 0.0f, 0.0f}, m_vCorner2{0.0f, 0.0f, 0.0f};
};
