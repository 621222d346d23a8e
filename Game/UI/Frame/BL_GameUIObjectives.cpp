// The game interface's mission objectives: the list the missions fill and
// mark, and its part of a saved game ("Objectives" under the mission state).
#include "App/Data/TXMLDoc.h"
#include "UI/Frame/BL_GameUI.h"

void BLGameUI::AddObjective(const std::string& key, bool primary) {
    m_Objectives.push_back({key, primary, false});
}

void BLGameUI::SetObjectiveDone(int index) {
    if (index >= 0 && index < static_cast<int>(m_Objectives.size()))
        m_Objectives[index].Done = true;
}

void BLGameUI::Save(TXMLNode* state) const {
    if (!state)
        return;
    TXMLNode* list = state->AddChild("Objectives");
    for (const Objective& objective : m_Objectives) {
        TXMLNode* node = list->AddChild("Objective");
        node->SetAttribute("Key", objective.Key);
        node->SetAttribute("Primary", objective.Primary ? 1 : 0);
        node->SetAttribute("Done", objective.Done ? 1 : 0);
    }
}

void BLGameUI::Load(TXMLNode* state) {
    TXMLNode* list = state ? state->FindChild("Objectives") : nullptr;
    if (!list)
        return;
    m_Objectives.clear();
    for (TXMLNode* node : TXMLGetChildren(list))
        m_Objectives.push_back({node->GetAttribute("Key", ""),
                                node->GetAttributeInt("Primary", 1) != 0,
                                node->GetAttributeInt("Done", 0) != 0});
}
