// Stand-in: the sky; draws and moves nothing yet. Keeps the element it loaded
// (none when the scene has none) and writes it back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"

class BLSky {
public:
    void Update() {}
    void Load(TXMLNode* node) { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }

    TXMLKeptElement m_Element;
};
