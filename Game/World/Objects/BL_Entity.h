// Stand-in: a placed entity of a scene object; no models yet. Reads the name
// of its object ("ObjectName"), keeps the element it loaded and writes it back
// unchanged.
#pragma once

#include <string>

#include "App/Base/BL_NetBaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLEntity : public BLNetBaseObject {
public:
    virtual bool HasPlaceDummy() const { return m_bPlaceDummy; }
    virtual void CreateCoverUnit() {}
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }
    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        if (node)
            m_strObjectName = node->GetAttribute("ObjectName", m_strObjectName);
    }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual void UpdateSpecialMeshBounds() {}

    bool m_bPlaceDummy = false;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    std::string m_strObjectName;
    bool m_bRefitPosition = false;
    bool m_bRefitRotation = false;
    TXMLKeptElement m_Element;
};
