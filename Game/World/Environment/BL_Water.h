// Stand-in: the water; makes no device resources yet. Keeps the element it
// loaded (none when the scene has none) and writes it back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"

class BLWater {
public:
    void UpdateVisiblePlanes() {}
    void Load(TXMLNode* node) { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    void Clear() { m_Element.Keep(nullptr); }

    TXMLKeptElement m_Element;
};
