// The missions' commands on mission objects found by name (exact names, as
// the level's elements give them), which report a missing object through the
// fatal-error call with the caption "error".
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// "<kind> <name> not found!!!" through the fatal-error call.
void NotFound(const char* kind, const std::string& name) {
    // With the kind "Group" and the name "Alpha" the text reads "Group <Alpha> not found!!!", the
    // angle brackets showing stray spaces in a name that has to match exactly.
    const std::string text = std::string(kind) + " <" + name + "> not found!!!";
    // A true result ends the report here, so neither the log nor the fatal-error call sees the
    // text.
    if (BLRunningMission::StopOnMissing(text))
        return;
    // The text goes in as an argument to "%s", so a percent sign in an object's name is printed as
    // it stands. Logging comes first, so the line is written even if the fatal-error call does not
    // return.
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "error");
}

} // namespace

// Looks the group up, then optionally changes its owner, then sets its relation mode. It is
// therefore more than a query: each successful lookup sets the mode again. The result is null when
// the group is missing, so callers have to check it.
BLGroup* BLPlayer::GetGroup(const std::string& name, int playerNumber, int mode) {
    return BLMissionCalls::Seam(&BLMissionCalls::GetGroup, name, playerNumber, mode)
        .Otherwise([&]() -> BLGroup* {
            // A missing AI object is handled like an unknown name, which lets one null check cover
            // both cases.
            BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
            if (!group) {
                NotFound("Group", name);
                return nullptr;
            }
            // Player number -1 leaves the present owner alone. The owner is assigned before the
            // relation mode, so that the mode is applied with the new owner already in place.
            if (playerNumber != -1 && g_pBLGameProcess)
                group->m_pOwner = g_pBLGameProcess->GetPlayer(playerNumber);
            // The members enter play under the owner's relation, counted for food
            // with the flag and not counted without it.
            group->SetRelationMode(mode != 0);
            return group;
        });
}

void BLPlayer::SetMainGroup(const std::string& name, int playerNumber) {
    return BLMissionCalls::Seam(&BLMissionCalls::SetMainGroup, name, playerNumber).Otherwise([&] {
        BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
        if (!group) {
            // The text is built here and not by NotFound because it carries the name of the
            // command in front.
            const std::string text = "BLPlayer::SetMainGroup, Group <" + name + "> not found!!!";
            if (!BLRunningMission::StopOnMissing(text)) {
                BL_Util::GetMainLog().Error("%s", text.c_str());
                Zelkor::ZK.FatalError(text.c_str(), "Error");
            }
        }
        // This picks the overload that takes a group pointer, which does the actual assignment;
        // this one only turns the name into a pointer.
        SetMainGroup(group, playerNumber);
    });
}

void BLScript::ResetGroupMode(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::ResetGroupMode, name).Otherwise([&] {
        // An unknown name is passed over silently here, so a mission may reset a group that does
        // not exist.
        if (BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr)
            group->ResetMode();
    });
}

void BLScript::ActivateEvent(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::ActivateEvent, name).Otherwise([&] {
        if (BLEvent* event = g_pBLAI ? g_pBLAI->FindEvent(name) : nullptr)
            event->SetActive(true);
        else
            NotFound("Event", name);
    });
}

void BLScript::StartEventTime(const std::string& name, bool fireNow) {
    return BLMissionCalls::Seam(&BLMissionCalls::StartEventTime, name, fireNow).Otherwise([&] {
        if (BLEventTime* event = g_pBLAI ? g_pBLAI->FindEventTime(name) : nullptr)
            event->Start(fireNow);
        else
            NotFound("EventTime", name);
    });
}

void BLScript::ActivateAction(const std::string& name, int selTest) {
    return BLMissionCalls::Seam(&BLMissionCalls::ActivateAction, name, selTest).Otherwise([&] {
        // Any nonzero selTest counts as true, so 1 and 2 have the same effect.
        if (BLAction* action = g_pBLAI ? g_pBLAI->FindAction(name) : nullptr)
            action->SetActive(true, selTest != 0);
        else
            NotFound("Action", name);
    });
}

void BLScript::DeactivateAction(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::DeactivateAction, name).Otherwise([&] {
        // Both flags are cleared together, so no selTest state from an earlier activation outlasts
        // the action. Unlike activation, an unknown name is not reported.
        if (BLAction* action = g_pBLAI ? g_pBLAI->FindAction(name) : nullptr) {
            action->m_bActive = false;
            action->m_bSelTest = false;
        }
    });
}

void BLScript::ActivateDeadGroup(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::ActivateDeadGroup, name).Otherwise([&] {
        if (BLDeadGroup* watcher = g_pBLAI ? g_pBLAI->FindDeadGroup(name) : nullptr)
            watcher->m_bActive = true;
        else
            NotFound("DeadGroup", name);
    });
}

void BLScript::AddVisibleArea(float x, float z, float radius, float time) {
    return BLMissionCalls::Seam(&BLMissionCalls::AddVisibleArea, x, z, radius, time).Otherwise([&] {
        // Each call appends its own entry, so repeating the same area adds a second one and does
        // not replace or extend the first. Without a terrain the request is dropped.
        if (g_pBLTerrain)
            g_pBLTerrain->m_RevealedAreas.push_back({x, z, radius, time});
    });
}

// Finds the group by name or makes a new one, so repeated calls with one name give the same group
// as long as it stays in the AI's list. Null comes back only when the AI object is missing, and
// that case is not reported here.
BLGroup* BLScript::GetOrCreateGroup(const std::string& name, int playerNumber) {
    return BLMissionCalls::Seam(&BLMissionCalls::GetOrCreateGroup, name, playerNumber)
        .Otherwise([&]() -> BLGroup* {
            if (!g_pBLAI)
                return nullptr;
            if (BLGroup* group = g_pBLAI->FindGroup(name)) {
                // An emptied group has lost its owner; asked for again on behalf of a
                // player, it is that player's once more, so that the units made into
                // it are made for that player and not for the side their type
                // suggests. A group with an owner or members stays as it is.
                if (!group->m_pOwner && group->m_Units.empty() && playerNumber != -1 &&
                    g_pBLGameProcess)
                    group->m_pOwner = g_pBLGameProcess->GetPlayer(playerNumber);
                return group;
            }
            auto* group = new BLGroup();
            group->m_sName = name;
            // The number is taken before the counter moves on: with the counter at 7 the group
            // gets 7 and the next one gets 8. Units refer to groups by this number through their
            // backup group, so it must stay distinct.
            group->m_nNumber = g_pBLAI->m_nNewNumberGroup++;
            group->ResetMode();
            if (playerNumber != -1 && g_pBLGameProcess)
                group->m_pOwner = g_pBLGameProcess->GetPlayer(playerNumber);
            // From here on FindGroup can meet the group, so its name, number, mode and owner are
            // filled in beforehand.
            g_pBLAI->m_Groups.push_back(group);
            return group;
        });
}

// Moves the source's units into the target and leaves the source in existence but empty and
// without an owner. GetOrCreateGroup can later hand it to a player again. The result is false only
// for a null group.
bool BLScript::AddGroupToGroup(BLGroup* target, BLGroup* source, bool reset) {
    return BLMissionCalls::Seam(&BLMissionCalls::AddGroupToGroup, target, source, reset)
        .Otherwise([&]() -> bool {
            if (!target || !source) {
                const char* text =
                    "BLScript::AddGroupToGroup, not Exist Group, that you wanna added!!!";
                BL_Util::GetMainLog().Error("%s", text);
                Zelkor::ZK.FatalError(text, "Error");
                return false;
            }
            // Merging a group into itself would empty it.
            if (target == source)
                return true;
            // The loop runs over a copy, so it stays valid even if adding a unit to the target
            // changes the source's own list.
            const std::vector<BLUnit*> members = source->m_Units;
            for (BLUnit* unit : members)
                target->AddUnit(unit);
            for (BLDeadGroup* watcher : g_pBLAI->m_DeadGroups)
                watcher->ForgetGroup(source);
            // Units carried in transports rejoin the target when they are put down.
            const int owner = target->m_pOwner ? target->m_pOwner->m_iNumber : -1;
            if (g_pUnitRoster)
                for (BLUnit* unit : g_pUnitRoster->m_Units)
                    if (unit && unit->m_iPlayer == owner &&
                        unit->m_iBackupGroup == source->m_nNumber)
                        unit->SetBackupGroup(target->m_nNumber);
            source->m_Units.clear();
            source->m_pOwner = nullptr;
            if (reset)
                source->ResetMode();
            return true;
        });
}

bool BLScript::AddGroupToGroup(const std::string& target, const std::string& source) {
    BLGroup* to = g_pBLAI ? g_pBLAI->FindGroup(target) : nullptr;
    BLGroup* from = g_pBLAI ? g_pBLAI->FindGroup(source) : nullptr;
    // Names that are not found arrive as null pointers and are reported by the pointer overload,
    // whose message does not say which name was missing. Merging by name always asks for the
    // source's mode to be reset.
    return AddGroupToGroup(to, from, true);
}
