// The steps the later campaign scripts add to the common ones: objectives
// with a description and minimap markers, reopening an objective, whether a
// task is open and whether a group stands in a square, the green report
// line, reveals, minimap signals, unit waves, the Chinese computer player's
// start and the countdown of a timed event.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AI/BL_Brain.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Missions/Campaign/BL_CampaignSteps.h"
#include "Foundation/Base/BL_MatchUI.h"

namespace CampaignSteps {

inline void Undone(int objective) {
    BLObjectives::SetDone(objective, false);
}
// The objective is given and not yet done.
inline bool TaskOpen(int objective) {
    const BLObjective* task = BLObjectives::Get(objective);
    return task && !task->IsDone;
}
// A unit of the group, or one riding with it, stands in the trigger's square;
// with types given, only a unit of one of them counts.
inline bool InSquare(const std::string& group, const std::string& trigger,
                     std::initializer_list<int> types = {}) {
    const BLGroup* units = g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr;
    const BLTrigger* square = g_pBLAI ? g_pBLAI->FindTrigger(trigger) : nullptr;
    if (!units || !square)
        return false;
    const auto there = [&](const BLUnit* unit) {
        return unit && unit->IsTargetable() &&
               (types.size() == 0 ||
                std::find(types.begin(), types.end(), unit->m_iUnitType) != types.end()) &&
               square->Contains(unit->GetPosition());
    };
    return std::any_of(units->m_Units.begin(), units->m_Units.end(), there) ||
           std::any_of(units->m_SecondUnits.begin(), units->m_SecondUnits.end(), there);
}
// A staff report: light green on black, without a portrait.
inline void Report(const std::string& key) {
    constexpr unsigned ReportText = 0xFFC8FFC8u, ReportBackground = 0xC8000000u;
    if (const std::string* text = g_pMatchUI ? g_pMatchUI->FindTemplateText(key, true) : nullptr)
        BLScript::ShowTextLineIn(*text, ReportText, ReportBackground, -1);
}
inline void Reveal(float x, float z, float radius, float seconds) {
    BLScript::AddVisibleArea(x, z, radius, seconds);
}
inline void Signal(int kind, float x, float z) {
    BLScript::MinimapSignal(kind, x, z, 18.0f, 0.3f);
}
// New units of up to five (type, count) pairs in the named group of a player.
inline BLGroup* Wave(const std::string& group, int player,
                     std::initializer_list<std::pair<int, int>> units) {
    BLGroup* wave = BLScript::GetOrCreateGroup(group, player);
    std::vector<std::pair<int, int>> batches(units);
    batches.resize(5, {NoType, 0});
    BLScript::AddUnitsToGroup(wave, batches);
    return wave;
}
inline BLBrain* ComputerBrain() {
    BLPlayer* computer = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(1) : nullptr;
    return computer ? computer->m_pBrain.get() : nullptr;
}
// The Chinese computer player starts (when it has a brain).
inline void StartComputer() {
    if (BLBrain* brain = ComputerBrain())
        brain->SetEnable(false);
}

} // namespace CampaignSteps
