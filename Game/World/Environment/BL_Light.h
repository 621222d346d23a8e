// Stand-in: a scene light; keeps the element it loaded and writes it back
// unchanged. No engine light is made yet.
#pragma once

#include <string>

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"

class BLLight : public BLBaseObject {
public:
    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        if (node)
            m_strName = node->GetAttribute("Name", "");
    }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }

    std::string m_strName;
    TXMLKeptElement m_Element;
};
