// The match's objective list: filled and marked by the missions, recorded as
// match events for the game interface, saved with the mission's state.
#include "Simulation/Match/BL_Objectives.h"

#include <deque>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_MissionCalls.h"

namespace {
namespace BLObjectivesFile {

// A deque: an objective the story holds stays where it is as others join.
std::deque<BLObjective>& List() {
    static std::deque<BLObjective> list;
    return list;
}

std::string Cut(const std::string& text, std::size_t limit) {
    return text.size() > limit ? text.substr(0, limit) : text;
}

// Over-long texts from a mission or a saved game are cut to their fields.
int Append(const std::string& title, const std::string& description, bool primary) {
    BLObjective objective;
    objective.IsPrimary = primary;
    objective.Name = Cut(title, BLObjective::MaxName);
    objective.Description = Cut(description, BLObjective::MaxDescription);
    List().push_back(std::move(objective));
    return static_cast<int>(List().size()) - 1;
}

} // namespace BLObjectivesFile
} // namespace

namespace BLObjectives {

int Add(const std::string& title, const std::string& description, bool primary) {
    const int index = BLObjectivesFile::Append(title, description, primary);
    BLMatchEvents::ObjectiveAdded(index);
    return index;
}

void SetDone(int index) {
    return BLMissionCalls::Seam<void, int>(&BLMissionCalls::SetObjectiveDone, index).Otherwise([&] {
        SetDone(index, true);
    });
}

void SetDone(int index, bool done) {
    return BLMissionCalls::Seam<void, int, bool>(&BLMissionCalls::SetObjectiveDone, index, done)
        .Otherwise([&] {
            BLObjective* objective = Get(index);
            if (!objective)
                return;
            objective->IsDone = done;
            // Marks the script asked for earlier in this step would have gone
            // with the others; the interface takes those off in its turn.
            if (done)
                BLMatchEvents::ForgetObjectiveMarks(index);
            BLMatchEvents::ObjectiveDone(index, done);
        });
}

BLObjective* Get(int index) {
    if (index < 0 || index >= Count())
        return nullptr;
    return &BLObjectivesFile::List()[static_cast<std::size_t>(index)];
}

int Count() {
    return static_cast<int>(BLObjectivesFile::List().size());
}

void Clear() {
    BLObjectivesFile::List().clear();
}

void Save(TXMLNode* state) {
    if (!state)
        return;
    TXMLNode* list = state->AddChild("UIObjectives");
    for (int index = 0; index < Count(); ++index) {
        const BLObjective& objective = BLObjectivesFile::List()[static_cast<std::size_t>(index)];
        TXMLNode* node = list->AddChild("UIObjective");
        node->AddChild("Name")->SetAttribute("str", objective.Name);
        node->AddChild("Description")->SetAttribute("str", objective.Description);
        node->AddChild("IsPrimary")->SetAttribute("x", objective.IsPrimary ? 1 : 0);
        node->AddChild("IsDone")->SetAttribute("x", objective.IsDone ? 1 : 0);
        if (g_pMatchUI)
            g_pMatchUI->SaveObjectiveMarks(index, node);
    }
}

void Load(TXMLNode* state) {
    TXMLNode* list = state ? state->FindChild("UIObjectives") : nullptr;
    if (!list)
        return;
    for (TXMLNode* node : TXMLGetChildren(list)) {
        const auto text = [&](const char* name) {
            TXMLNode* child = node->FindChild(name);
            return child ? child->GetAttribute("str", "") : std::string();
        };
        const auto flag = [&](const char* name, int fallback) {
            TXMLNode* child = node->FindChild(name);
            return (child ? child->GetAttributeInt("x", fallback) : fallback) != 0;
        };
        const int index =
            BLObjectivesFile::Append(text("Name"), text("Description"), flag("IsPrimary", 1));
        BLObjectivesFile::List().back().IsDone = flag("IsDone", 0);
        if (g_pMatchUI)
            g_pMatchUI->RestoreObjective(index, node);
    }
}

} // namespace BLObjectives
