// Stand-in: a scene object with its model and entities; loads no model yet.
// Keeps the element it loaded and writes it back unchanged.
#pragma once

#include <string>
#include <vector>

#include "App/Data/TXMLDoc.h"

class BLEntity;

class BLObject {
public:
    virtual ~BLObject() = default;
    const std::string& GetModelResourceName() const { return m_strModelName; }
    virtual void Load(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* Save(TXMLNode* parent) {
        if (m_Element.Get())
            return m_Element.WriteTo(parent);
        TXMLNode* node = parent ? parent->AddChild("Object") : nullptr;
        if (node)
            node->SetAttribute("Name", m_strFileName);
        return node;
    }

    void* m_pModel = nullptr; // the model resource, shared with the cover units
    std::string m_strModelName;
    std::string m_strFileName;         // the model file it was made from
    std::vector<BLEntity*> m_Entities; // not owned here
    TXMLKeptElement m_Element;
};
