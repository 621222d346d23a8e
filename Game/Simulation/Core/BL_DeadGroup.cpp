/*
 * Watches a list of groups and calls the mission once none of them has units left. Load fills the
 * list by looking up group names, so the groups must exist before the watcher is loaded; Evaluate
 * tests the list while the watcher is active and switches it off as it fires. The list holds plain
 * pointers that Evaluate follows, so ForgetGroup has to be called before a listed group is
 * destroyed.
 */
#include "Simulation/Core/BL_DeadGroup.h"

#include <algorithm>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Simulation/Core/BL_Group.h"
#include "Foundation/Base/BL_RunningMission.h"

TXMLNode* BLDeadGroup::Write(TXMLNode* parent) const {
    TXMLNode* node = parent->AddChild("DeadGroup");
    node->SetAttribute("Name", m_sName);
    // The definition is written as switched off; the real flag goes into the state, where
    // LoadState reads it back.
    node->AddChildBool("Active", false);
    TXMLNode* groups = node->AddChild("Groups");
    for (const BLGroup* group : m_Groups)
        groups->AddChild("Group")->SetAttribute("Name", group->m_sName);
    node->AddChildInt("Function", m_iFunction);
    return node;
}

void BLDeadGroup::WriteState(TXMLNode* state) const {
    state->AddChildBool("Active", m_bActive);
}

void BLDeadGroup::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    m_bActive = node->GetChildBool("Active", false);
    m_Groups.clear();
    m_bBroken = false;
    m_bBrokenLogged = false;
    TXMLNode* groups = node->FindChild("Groups");
    if (!groups)
        // Watched as an empty list: it fires once switched on.
        BL_Util::LogMessage("DeadGroup <" + m_sName + "> has no Groups; its list is empty");
    for (TXMLNode* child : TXMLGetChildren(groups)) {
        const std::string name = child->GetAttribute("Name", "NoName");
        if (BLGroup* group = BLMissionLoad::FindGroup(name)) {
            m_Groups.push_back(group);
        } else {
            // With one group missing, the rest could be wiped out and fire too early, so the whole
            // watcher is blocked.
            m_bBroken = true;
            BLMissionLoad::Fail("DeadGroup <" + m_sName + "> load failed! Group <" + name +
                                    "> not found!",
                                "error");
        }
    }
    m_iFunction = node->GetChildInt("Function", 0);
    m_bLevelWatcher = true;
}

void BLDeadGroup::LoadState(TXMLNode* node) {
    Load(node);
    if (TXMLNode* state = node ? node->FindChild("State") : nullptr)
        m_bActive = state->GetChildBool("Active", false);
}

void BLDeadGroup::ForgetGroup(const BLGroup* group) {
    const auto end = std::remove(m_Groups.begin(), m_Groups.end(), group);
    // Not listed: leave at once, so that a watcher whose list was empty from the start is not
    // switched off by an unrelated group.
    if (end == m_Groups.end())
        return;
    m_Groups.erase(end, m_Groups.end());
    // An empty list would pass the test in Evaluate and fire, so losing the last group switches
    // the watcher off.
    if (m_Groups.empty())
        m_bActive = false;
}

void BLDeadGroup::Evaluate() {
    if (!m_bActive)
        return;
    if (m_bBroken) {
        BLMissionLoad::LogOnce(m_bBrokenLogged,
                               "DeadGroup <" + m_sName + "> lacks a group; it never fires");
        return;
    }
    for (const BLGroup* group : m_Groups)
        if (!group->m_Units.empty() || !group->m_SecondUnits.empty())
            return;
    // Off before the handler, so the handler may switch it on again.
    m_bActive = false;
    BLRunningMission::OnDeadGroup(m_iFunction, m_sName);
}
