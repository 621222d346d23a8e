// Stand-in: the minimap; maps every screen point to its scripted world point.
// Keeps the element it loaded and writes it back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLMiniMap {
public:
    virtual ~BLMiniMap() = default;
    virtual D3DXVECTOR3 PickWorldPoint(const D3DXVECTOR3&) const { return m_vPicked; }
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    virtual void CreateResources() {}

    D3DXVECTOR3 m_vPicked{0.0f, 0.0f, 0.0f};
    TXMLKeptElement m_Element;
};
