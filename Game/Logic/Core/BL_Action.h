// Stand-in: an action of the mission; keeps the element it loaded and writes it back unchanged.
// The world editor makes new ones: an area's two corners or a path's points.
#pragma once

#include <vector>

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLAction : public BLBaseObject {
public:
    void Load(TXMLNode* node) override { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }

    TXMLKeptElement m_Element;
    int m_iType = 0; // 1 an area, 2 a path
    bool m_bActive = false;
    D3DXVECTOR3 m_vCorner1{0.0f, 0.0f, 0.0f}, m_vCorner2{0.0f, 0.0f, 0.0f};
    std::vector<D3DXVECTOR3> m_Points;
};
