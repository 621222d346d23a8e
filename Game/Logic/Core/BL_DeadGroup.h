// Stand-in: a dead-group watcher of the mission; keeps the element it loaded
// and writes it back unchanged. Watchers read from a level file are level
// watchers, which the level form writes.
#pragma once

#include "App/Base/BL_BaseObject.h"
#include "App/Data/TXMLDoc.h"

class BLDeadGroup : public BLBaseObject {
public:
    void Load(TXMLNode* node) override {
        m_Element.Keep(node);
        m_bLevelWatcher = true;
    }
    TXMLNode* Save(TXMLNode* parent) override { return m_Element.WriteTo(parent); }
    virtual void Evaluate() {}

    TXMLKeptElement m_Element;
    bool m_bLevelWatcher = false;
};
