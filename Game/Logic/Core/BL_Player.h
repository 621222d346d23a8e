// Stand-in: a player of the match; keeps its saved-game element and writes it
// back unchanged.
#pragma once

#include <vector>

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
    // Whether a computer brain runs this player (none yet).
    virtual bool HasEnabledComputerBrain() const { return false; }
    virtual void UpdateUnitClassAvailability(BLUnit* /*building*/) {}
    virtual void AddFoodUsage(int food) { m_iFoodUsage += food; }
    virtual void RemoveFoodUsage(int food) { m_iFoodUsage -= food; }
    virtual void AddFood(int food) { m_iFood += food; }
    virtual void RemoveFood(int food) { m_iFood -= food; }

    // Own number or one of the allies' numbers.
    virtual bool IsAlly(int number) const {
        if (number == m_iNumber)
            return true;
        for (int ally : m_Allies)
            if (ally == number)
                return true;
        return false;
    }

    int m_iNumber = -1;
    int m_iNetOwner = 2; // the owner part of the net ids of its units
    std::vector<int> m_Allies;
    int m_iCombatSide = 1;
    int m_iFoodUsage = 0;
    int m_iFood = 0;
    bool m_bHeroLost = false;
    TXMLKeptElement m_Element;
};
