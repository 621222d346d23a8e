// The small steps the campaign scripts are written in: binding groups with a
// marker mode, moves, timers, texts, objectives, switching level objects off,
// garrisons and class locks. A step whose object may be missing does nothing
// then; the others report through the service they call.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace CampaignSteps {

// Marker modes of a bound group.
constexpr int Locked = 0, Controllable = 1;
// Icon codes of a mission text line.
constexpr int IvanPortrait = 4, ProfessorPortrait = 17, SoldierPortrait = 0;
constexpr int FirstSpecial = 0x10000000, SecondSpecial = 0x10000001;
// The empty pair of a unit batch.
constexpr int NoType = 54;

inline int HumansPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iHumansPlayerNumber : 0;
}
inline int DemonsPlayer() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_iDemonsPlayerNumber : 1;
}

// The group with its owner kept (player -1) or given, and its marker mode.
inline void Bind(const std::string& group, int mode, int player = -1) {
    BLPlayer::GetGroup(group, player, mode);
}
inline void Move(const std::string& group, float x, float y, float z) {
    BLScript::GroupAttackPoint(group, D3DXVECTOR3(x, y, z), false);
}
inline void AttackMove(const std::string& group, float x, float y, float z) {
    BLScript::GroupAttackPoint(group, D3DXVECTOR3(x, y, z), true);
}
inline void Timer(const std::string& name) {
    BLScript::StartEventTime(name, false);
}
inline void TimerNow(const std::string& name) {
    BLScript::StartEventTime(name, true);
}
inline void Line(const std::string& key, int icon) {
    BLScript::ShowTextLineByKey(key, icon);
}
inline void Hint(const std::string& key) {
    BLScript::ShowHintText(key);
}
inline void Done(int objective) {
    BLObjectives::SetDone(objective);
}
inline void Reset(const std::string& group) {
    if (BLGroup* found = g_pBLAI ? g_pBLAI->FindGroup(group) : nullptr)
        found->ResetMode();
}
inline void WatchOff(const std::string& name) {
    if (BLDeadGroup* watcher = g_pBLAI ? g_pBLAI->FindDeadGroup(name) : nullptr)
        watcher->m_bActive = false;
}
// The event stops watching and forgets a firing it has not run yet.
inline void EventOff(const std::string& name) {
    if (BLEvent* event = g_pBLAI ? g_pBLAI->FindEvent(name) : nullptr) {
        event->m_bActive = false;
        event->m_bPending = false;
    }
}
inline BLBunkerUnit* Bunker(const std::string& name) {
    BLUnit* building = g_pBLAI ? g_pBLAI->FindBuildingByName(name) : nullptr;
    return building && building->m_iUnitKind == BLUnitKind::Bunker
               ? dynamic_cast<BLBunkerUnit*>(building)
               : nullptr;
}
inline void SendIntoBunker(const std::string& group, const std::string& bunker) {
    if (BLBunkerUnit* building = Bunker(bunker))
        BLScript::GroupSendToBunker(g_pBLAI->FindGroup(group), building);
}
inline void Camera(const std::string& file) {
    if (g_pAppShell)
        g_pAppShell->StartCameraPath(g_GameSettings.LevelDir + file);
}
// Every unit of `from` joins `into`, whose mode is reset; the two are kept
// in the mission's scratch pointers.
inline void Join(BLGroup*& scratchFrom, BLGroup*& scratchInto, const std::string& into,
                 const std::string& from) {
    scratchFrom = g_pBLAI ? g_pBLAI->FindGroup(from) : nullptr;
    scratchInto = g_pBLAI ? g_pBLAI->FindGroup(into) : nullptr;
    BLScript::AddGroupToGroup(scratchInto, scratchFrom, true);
}
// The combat side of a named building, -1 when there is none.
inline int SideOf(const std::string& building) {
    return BLScript::GetBuildingProperty(building);
}
// Player 0 cannot build these classes until the script allows them.
inline void LockClasses(std::initializer_list<int> types) {
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(0) : nullptr;
    if (!player)
        return;
    for (int type : types)
        if (type >= 0 && type < BLPlayer::NumUnitClasses) {
            player->m_UnitClasses[type].IsEnabled = false;
            player->m_UnitClasses[type].IsScriptOverlay = true;
        }
}
inline void LockUpgrades(std::initializer_list<int> types) {
    for (int type : types)
        BLScript::SetUpgradeFlag(type, false);
}

// A new objective titled by one template and described by another (none for
// an empty key); its index, -1 without a game interface.
inline int ObjectiveWith(const std::string& title, const std::string& description, bool primary) {
    const int index = BLScript::AddObjective(title, primary);
    BLObjective* objective = BLObjectives::Get(index);
    if (objective && !description.empty())
        if (const std::string* text =
                g_pMatchUI ? g_pMatchUI->FindTemplateText(description, true) : nullptr)
            objective->Description = text->substr(0, BLObjective::MaxDescription);
    return index;
}

// Whether the level has a timed event of that name.
inline bool HasTimedEvent(const std::string& name) {
    return g_pBLAI && g_pBLAI->FindEventTime(name);
}

// The whole seconds a timed event has left: 0 once it fired its last time or
// when the level lacks it, its full period while it is stopped.
inline float SecondsLeft(const std::string& name) {
    const BLEventTime* timer = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr;
    if (!timer || timer->m_bFinished)
        return 0.0f;
    float left = timer->m_fTimeEvent;
    if (timer->m_bActive)
        left -= BLMissionLoad::GameTime() - timer->m_fPeriodStart;
    // A voice line can hold the timed event past its period: show 0 then.
    return std::max(0.0f, static_cast<float>(static_cast<int>(left)));
}

} // namespace CampaignSteps
