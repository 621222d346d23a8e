// Stand-in: an event of the mission; keeps the element it loaded and writes it back unchanged.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"

class BLEvent : public BLBaseObject {
public:
    void Load(TXMLNode* node) override { m_Element.Keep(node); }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual void Evaluate() {}

    TXMLKeptElement m_Element;
};
