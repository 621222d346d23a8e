// Stand-in: a scripted camera move of the mission; keeps the element it loaded and writes it back
// unchanged.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"

class BLCameraMove : public BLBaseObject {
public:
    void Load(TXMLNode* node) override { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }

    TXMLKeptElement m_Element;
};
