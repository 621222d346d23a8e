// A mission object that writes one element for the level form and the saved
// game alike; the saved game's copy adds a "State" child with what the object
// is doing now.
#pragma once

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Data/TXMLDoc.h"

class BLMissionObject : public BLBaseObject {
public:
    TXMLNode* Save(TXMLNode* parent) override { return parent ? Write(parent) : nullptr; }
    TXMLNode* SaveState(TXMLNode* parent) override {
        if (!parent)
            return nullptr;
        TXMLNode* node = Write(parent);
        WriteState(node->AddChild("State"));
        return node;
    }

protected:
    // The object's element under the parent.
    virtual TXMLNode* Write(TXMLNode* parent) const = 0;
    // The "State" child's content.
    virtual void WriteState(TXMLNode* state) const = 0;
};
