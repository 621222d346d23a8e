// Stand-in: the scene fog; SetEnabled is the application's (BL_FogEnable.cpp).
// Keeps the element it loaded and writes it back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"

class BLFog {
public:
    void SetEnabled(bool enabled);
    void Load(TXMLNode* node) { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    void Apply() {}

    bool m_bEnabled = false;
    TXMLKeptElement m_Element;
};
