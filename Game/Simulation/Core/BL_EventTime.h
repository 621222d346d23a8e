// A timed event of the mission: it calls the mission's OnTimer with its
// Function number after each period of game time, a number of times per start
// or without end, and holds still while a voice line plays.
#pragma once

#include <string>

#include "Simulation/Core/BL_MissionObject.h"

class BLEventTime : public BLMissionObject {
public:
    ~BLEventTime() override = default;
    void Load(TXMLNode* node) override;
    void LoadState(TXMLNode* node) override;

    void Evaluate();
    // A new start; fireNow: the first firing comes at once.
    void Start(bool fireNow);

    std::string m_sName;
    bool m_bActive = false;
    float m_fPeriodStart = 0.0f;
    float m_fTimeEvent = 0.0f;
    int m_iFunction = -1;
    int m_iRepeatNumber = -1; // 0 or less: without limit
    int m_iRepeatI = 0;       // firings still due in this start
    bool m_bFinished = false;

private:
    TXMLNode* Write(TXMLNode* parent) const override;
    void WriteState(TXMLNode* state) const override;
};
