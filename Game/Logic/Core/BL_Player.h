// Stand-in: a player of the match; keeps its saved-game element and writes it
// back unchanged.
#pragma once

#include "App/Data/TXMLDoc.h"

class BLUnit;

class BLPlayer {
public:
    virtual ~BLPlayer() = default;
    virtual void TakeSelection() {}
    virtual bool HasSelectedUnits() const { return false; }
    virtual void RemoveFromSelection(BLUnit*) {}
    virtual void LoadState(TXMLNode* node) { m_Element.Keep(node); }
    virtual TXMLNode* SaveState(TXMLNode* parent) {
        if (m_Element.Get())
            return m_Element.WriteTo(parent);
        return parent ? parent->AddChild("Player") : nullptr;
    }
    virtual void RecountUnits() {}
    virtual void UpdateUnitClassAvailability(BLUnit* /*building*/) {}

    int m_iCombatSide = 1;
    TXMLKeptElement m_Element;
};
