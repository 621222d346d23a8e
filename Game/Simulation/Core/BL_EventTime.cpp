/*
 * Runs a mission timer on game time: Evaluate compares the clock with the start of the current
 * period and calls OnTimer once the period is exceeded. Start arms the timer, and Load calls it
 * for a definition marked active. LoadState runs Load first and then lays the saved progress over
 * it, so that order must stay.
 */
#include "Simulation/Core/BL_EventTime.h"

#include <cmath>

#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Core/BL_EventLoad.h"
#include "Foundation/Base/BL_RunningMission.h"

TXMLNode* BLEventTime::Write(TXMLNode* parent) const {
    TXMLNode* node = parent->AddChild("EventTime");
    node->SetAttribute("Name", m_sName);
    // The definition is written inactive; the live flag goes into State, so the Load inside
    // LoadState does not start the timer again.
    node->AddChildBool("Active", false);
    node->AddChildFloat("TimeEvent", m_fTimeEvent);
    node->AddChildInt("RepeatNumber", m_iRepeatNumber);
    node->AddChildInt("Function", m_iFunction);
    return node;
}

void BLEventTime::WriteState(TXMLNode* state) const {
    state->AddChildBool("Active", m_bActive);
    // Elapsed time is kept instead of the start: begun at 42 and saved at 50 it writes 8, and
    // loaded at clock 10 the start becomes 2.
    if (m_bActive)
        state->AddChildFloat("PastTime", BLMissionLoad::GameTime() - m_fPeriodStart);
    state->AddChildInt("RepeatI", m_iRepeatI);
}

void BLEventTime::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    const bool active = node->GetChildBool("Active", false);
    m_fTimeEvent =
        BLMissionLoad::ReadTime(node, "TimeEvent", m_fTimeEvent, "EventTime <" + m_sName + ">");
    m_iRepeatNumber = node->GetChildInt("RepeatNumber", -1);
    m_iFunction = node->GetChildInt("Function", m_iFunction);
    if (active)
        Start(false);
}

void BLEventTime::LoadState(TXMLNode* node) {
    Load(node);
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    if (!state)
        return;
    const bool active = state->GetChildBool("Active", false);
    if (active) {
        const float now = BLMissionLoad::GameTime();
        const float past = state->GetChildFloat("PastTime", -1.0f);
        // A damaged elapsed time counts as none: the period starts now.
        m_fPeriodStart = (past >= 0.0f && std::isfinite(past)) ? now - past : now;
        m_iRepeatI = state->GetChildInt("RepeatI", m_iRepeatNumber);
    }
    m_bActive = active;
}

void BLEventTime::Start(bool fireNow) {
    m_bActive = true;
    m_iRepeatI = m_iRepeatNumber;
    if (fireNow) {
        BLRunningMission::OnTimer(m_iFunction, m_sName);
        // The immediate firing counts: of 3 repeats, 2 stay due.
        --m_iRepeatI;
    }
    m_bFinished = false;
    m_fPeriodStart = BLMissionLoad::GameTime();
}

void BLEventTime::Evaluate() {
    if (!m_bActive || BLMissionLoad::VoicePlaying())
        return; // periods missed meanwhile are not made up
    const float now = BLMissionLoad::GameTime();
    // The comparison is strict, and the next period counts from this tick: a period of 10 that
    // fires at 10.3 fires next after 20.3.
    if (!(m_fTimeEvent < now - m_fPeriodStart))
        return;
    if (m_iRepeatNumber <= 0) {
        BLRunningMission::OnTimer(m_iFunction, m_sName);
        m_fPeriodStart = now;
        return;
    }
    if (m_iRepeatI == 0)
        return; // stays active but silent
    BLRunningMission::OnTimer(m_iFunction, m_sName);
    --m_iRepeatI;
    m_fPeriodStart = now;
    if (m_iRepeatI == 0) {
        m_bActive = false;
        m_bFinished = true;
    }
}
