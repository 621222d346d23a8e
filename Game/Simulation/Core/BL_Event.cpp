/*
 * Calls a mission handler when the condition picked by the event type holds: units selected, a
 * hidden unit, a changed camera, or a group's place relative to a trigger. Load resolves names to
 * groups and triggers and marks the event broken if a needed one is missing; SetActive arms it and
 * records the camera view to compare with; Evaluate tests the condition and ends in Fire, which
 * calls the handler and disarms the event. Groups are held as plain pointers, so ForgetGroup must
 * run before one is destroyed.
 */
#include "Simulation/Core/BL_Event.h"

#include <algorithm>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Units/Model/BL_Unit.h"

namespace {

// The save checks declare their own copies of these type numbers, and Write and Load ask their
// helpers which elements a type has; a number changed on one side only stops the build.
static_assert(BLSaveChecks::EventTriggerOnly == BLEvent::TriggerOnly &&
              BLSaveChecks::EventGroupsSelected == BLEvent::GroupsSelected &&
              BLSaveChecks::EventHiddenUnit == BLEvent::HiddenUnit &&
              BLSaveChecks::EventCameraTurned == BLEvent::CameraTurned &&
              BLSaveChecks::EventCameraZoomed == BLEvent::CameraZoomed);
using BLSaveChecks::EventUsesCamera;
using BLSaveChecks::EventUsesGroupList;

// How the player has turned and zoomed the view; false without a strategic camera.
bool StrategicView(BLWorldScene::TurnAndZoom& view) {
    return g_pWorldScene && g_pWorldScene->StrategicView(view);
}

} // namespace

// ---- The Event element ----

TXMLNode* BLEvent::Write(TXMLNode* parent) const {
    TXMLNode* node = parent->AddChild("Event");
    node->SetAttribute("Name", m_sName);
    node->AddChildBool("Active", false); // an event starts inactive
    if (EventUsesGroupList(m_iEventType)) {
        TXMLNode* groups = node->AddChild("Groups");
        for (const BLGroup* group : m_Groups)
            groups->AddChild("Group")->SetAttribute("Name", group->m_sName);
    } else if (!EventUsesCamera(m_iEventType)) {
        // An empty name stands for a null pointer; Load tells an empty group name from one that
        // cannot be found.
        node->AddChild("Group")->SetAttribute("Name", m_pGroup ? m_pGroup->m_sName : "");
        node->AddChild("Trigger")->SetAttribute("Name", m_pTrigger ? m_pTrigger->m_sName : "");
        node->AddChildBool("UseTrigger", m_bUseTrigger);
    }
    node->AddChildInt("EventType", m_iEventType);
    node->AddChildInt("Function", m_iFunction);
    return node;
}

void BLEvent::WriteState(TXMLNode* state) const {
    state->AddChildBool("Active", m_bActive);
}

void BLEvent::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    // The broken flag and the pointers are reset for a reload, or an event could stay broken after
    // its group is back.
    m_bActive = false;
    m_bPending = false;
    m_bBroken = false;
    m_bBrokenLogged = false;
    m_pGroup = nullptr;
    m_pTrigger = nullptr;
    m_Groups.clear();
    m_iEventType = node->GetChildInt("EventType", 0);
    const std::string prefix = "Event <" + m_sName + "> load failed! ";
    if (EventUsesGroupList(m_iEventType)) {
        TXMLNode* groups = node->FindChild("Groups");
        if (!groups) {
            m_bBroken = true;
            BLMissionLoad::Fail(prefix + "Groups-list not found!", "Error");
        }
        for (TXMLNode* child : TXMLGetChildren(groups)) {
            const std::string name = child->GetAttribute("Name", "NoName");
            if (BLGroup* group = BLMissionLoad::FindGroup(name)) {
                m_Groups.push_back(group);
            } else {
                m_bBroken = true;
                BLMissionLoad::Fail(prefix + "Group <" + name + "> not found!", "error");
            }
        }
    } else if (!EventUsesCamera(m_iEventType)) {
        const std::string groupName = node->GetChildAttribute("Group", "Name", "NoName");
        m_pGroup = BLMissionLoad::FindGroup(groupName);
        const std::string triggerName = node->GetChildAttribute("Trigger", "Name", "NoName");
        m_pTrigger = BLMissionLoad::FindTrigger(triggerName);
        // Needed by every type of this branch, TriggerOnly included; just the group may be absent,
        // and only for TriggerOnly.
        if (!m_pTrigger) {
            m_bBroken = true;
            BLMissionLoad::Fail(prefix + "Trigger <" + triggerName + "> not found!", "error");
        }
        m_bUseTrigger = node->GetChildBool("UseTrigger", false);
        if (m_iEventType != TriggerOnly && !m_pGroup) {
            m_bBroken = true;
            // An empty name is what the writer leaves when the event's group was
            // deleted (the editor clears all groups): it loads and never fires.
            if (groupName.empty())
                BL_Util::LogMessage("Event <" + m_sName + "> has no group; it never fires");
            else
                BLMissionLoad::Fail(prefix + "Group <" + groupName + "> not found!", "error");
        }
    }
    m_iFunction = node->GetChildInt("Function", 0);
}

void BLEvent::LoadState(TXMLNode* node) {
    Load(node);
    // SetActive and not the bare flag: a camera event needs its view recorded now, and that
    // depends on the type Load has just read.
    if (TXMLNode* state = node ? node->FindChild("State") : nullptr)
        SetActive(state->GetChildBool("Active", false));
}

// ---- Switching and firing ----

void BLEvent::SetActive(bool active) {
    m_bActive = active;
    // Switching either way drops a firing that was held back for a voice.
    m_bPending = false;
    if (!active)
        return;
    // The view at this moment is the mark Evaluate compares with; switching on again moves the
    // mark to the current view.
    BLWorldScene::TurnAndZoom view;
    const bool strategic = StrategicView(view);
    if (m_iEventType == CameraZoomed)
        m_fRecordedFootprint = strategic ? view.Footprint : 0.0f;
    else if (m_iEventType == CameraTurned)
        m_fRecordedAngle = strategic ? view.Yaw : 0.0f;
}

void BLEvent::ForgetGroup(const BLGroup* group) {
    if (!group)
        return;
    if (m_pGroup == group) {
        m_pGroup = nullptr;
        // Marked as Load does for a missing group, so Evaluate logs it once and stops there.
        if (m_iEventType != TriggerOnly)
            m_bBroken = true;
    }
    // A list that runs empty needs no flag: GroupsSelected and HiddenUnit both stay silent without
    // groups.
    m_Groups.erase(std::remove(m_Groups.begin(), m_Groups.end(), group), m_Groups.end());
}

// The handler first, then the event goes off: a handler that switches it on
// again has no effect on it.
void BLEvent::Fire() {
    BLRunningMission::OnEvent(m_iFunction, m_sName);
    SetActive(false);
}

// Needs m_pTrigger and m_pGroup set once m_bUseTrigger is on; Evaluate checks both before the
// call.
bool BLEvent::TriggerAnswer() {
    if (!m_bUseTrigger)
        return false;
    if (m_iEventType == TriggerContains)
        return m_pTrigger->ContainsGroup(m_pGroup);
    if (m_iEventType == TriggerExcludes)
        return m_pTrigger->ExcludesGroup(m_pGroup);
    if (m_iEventType == GroupInBunker) {
        if (!m_pTrigger->m_bActive)
            return false;
        // The bunker's position is tested, not the unit's, and one such unit is enough.
        for (const BLUnit* unit : m_pGroup->m_Units)
            if (unit && unit->m_pBunker && m_pTrigger->Contains(unit->m_pBunker->GetPosition()))
                return true;
    }
    return false;
}

void BLEvent::Evaluate() {
    if (!m_bActive)
        return;
    // Ahead of the broken check and the type switch: the condition held at an earlier call and is
    // not tested again, nor is the voice.
    if (m_bPending) {
        Fire();
        return;
    }
    if (m_bBroken) {
        BLMissionLoad::LogOnce(m_bBrokenLogged,
                               "Event <" + m_sName + "> lacks a group or trigger; it never fires");
        return;
    }
    switch (m_iEventType) {
    case GroupsSelected: {
        if (m_Groups.empty())
            return;
        // Every unit of every listed group must be LocalCounted and selected; a single empty or
        // Outside group blocks the event.
        for (const BLGroup* group : m_Groups) {
            if (group->m_iMode == BLOwnership::Outside || group->m_Units.empty())
                return;
            for (const BLUnit* unit : group->m_Units)
                if (unit->GetOwnership() != BLOwnership::LocalCounted || !unit->GetSelectionFlag())
                    return;
        }
        Fire();
        return;
    }
    case HiddenUnit:
        // Here one targetable hidden unit in any group is enough, and Outside groups or units are
        // passed over instead of blocking.
        for (const BLGroup* group : m_Groups) {
            if (group->m_iMode == BLOwnership::Outside)
                continue;
            for (const BLUnit* unit : group->m_Units)
                if (unit->IsTargetable() && unit->GetOwnership() != BLOwnership::Outside &&
                    unit->m_bHidden) {
                    Fire();
                    return;
                }
        }
        return;
    case CameraTurned:
    case CameraZoomed: {
        // Compared exactly, so the smallest change fires: recorded yaw 0.5, now 0.51. Without a
        // strategic view there is nothing to compare and the event fires at once.
        BLWorldScene::TurnAndZoom view;
        if (StrategicView(view) &&
            (m_iEventType == CameraTurned ? view.Yaw == m_fRecordedAngle
                                          : view.Footprint == m_fRecordedFootprint))
            return;
        Fire();
        return;
    }
    default:
        if (m_iEventType != TriggerContains && m_iEventType != TriggerExcludes &&
            m_iEventType != GroupInBunker)
            return; // type 2 and unknown types never fire by themselves
        if (!m_bUseTrigger)
            return;
        if (!m_pTrigger || !m_pGroup || !TriggerAnswer())
            return;
        if (BLMissionLoad::VoicePlaying())
            m_bPending = true; // fires at the start of the next tick
        else
            Fire();
    }
}
