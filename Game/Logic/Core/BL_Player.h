// Stand-in: a player of the match; keeps its saved-game element and writes it
// back unchanged.
#pragma once

#include <vector>

#include "App/Data/TXMLDoc.h"
#include "World/Overlay/BL_Selection.h"

class BLUnit;

class BLPlayer {
public:
    virtual ~BLPlayer() = default;
    // The finished frame or click becomes the selection (targets of orders
    // come with the order handlers).
    virtual void TakeSelection() {
        if (g_pBLSelection && g_pBLSelection->m_bFrameDone && !g_pBLSelection->m_bTargetPending)
            g_pBLSelection->Update();
    }
    virtual bool HasSelectedUnits() const { return false; }
    // A unit leaves play: it goes from the selection, the hot-key groups and
    // the selection's remembered units.
    virtual void RemoveFromSelection(BLUnit* unit) {
        std::erase(m_SelectedUnits, unit);
        for (auto& group : m_HotkeyGroups)
            std::erase(group, unit);
        if (g_pBLSelection)
            g_pBLSelection->RemoveUnit(unit);
    }
    // A unit goes: out of the hot-key groups.
    virtual void ForgetUnit(BLUnit* unit) {
        for (auto& group : m_HotkeyGroups)
            std::erase(group, unit);
    }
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
    // The selection (written by BLSelection only) and what it consults.
    std::vector<BLUnit*> m_SelectedUnits;
    int m_iSelectionKind = 0; // 0 own units, 1 ownership 2, 2 foreign, 3 and 4 structures
    std::vector<BLUnit*> m_HotkeyGroups[10];
    int m_iCommandMode = 0;
    bool m_bPlacingBuilding = false;
    bool m_bReleaseConsumed = false; // a command used the last left-button release
};
