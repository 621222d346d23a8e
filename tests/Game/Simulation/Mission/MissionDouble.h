// A mission that records what the watchers and the mission timers call on it,
// in call order, as short texts: "event 7", "timer 3", "dead 2" and
// "operation <name>" for a timer-bound operation. A hook lets a test act from
// inside a handler (switch the watcher on again, say).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Missions/BL_Mission.h"

class MissionDouble : public BLMission {
public:
    MissionDouble() { s_pCurrent = this; }
    ~MissionDouble() override {
        if (s_pCurrent == this)
            s_pCurrent = nullptr;
    }

    void OnEvent(int function) override { Note("event " + std::to_string(function)); }
    void OnTimer(int function) override { Note("timer " + std::to_string(function)); }
    void OnDeadGroup(int function) override { Note("dead " + std::to_string(function)); }

    // A parameterless operation to bind to a mission timer
    // (BLAI::SetMissionTimerFunction); it records "operation <Name>".
    template <const char* Name> static void Operation() {
        if (s_pCurrent)
            s_pCurrent->Note(std::string("operation ") + Name);
    }

    // The calls so far, then forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

    std::vector<std::string> m_Calls;
    // Runs after each recorded call, with its text.
    std::function<void(const std::string&)> m_OnCall;

private:
    void Note(const std::string& call) {
        m_Calls.push_back(call);
        if (m_OnCall)
            m_OnCall(call);
    }

    static inline MissionDouble* s_pCurrent = nullptr;
};
