// Stand-in: the water; makes no device resources yet. Keeps the element it
// loaded (none when the scene has none) and writes it back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"

class BLWater {
public:
    void UpdateVisiblePlanes() {}
    void Load(TXMLNode* node) { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    void Clear() { m_Element.Keep(nullptr); }
    // No planes yet: no point is under water.
    bool GetWaterHeight(const D3DXVECTOR3&, float*) const { return false; }

    TXMLKeptElement m_Element;
};
