// The mission of every skirmish game, whatever map is loaded: the versus
// set-up with the computer's special-ability preset, a donation of 1500
// minerals to the computer every 60 counted seconds, and the end by the side
// the local player plays (BL_VersusMissions.cpp).
#pragma once

#include "Missions/BL_Mission.h"

class BLSkirmishMission : public BLMission {
public:
    static constexpr float DonationInterval = 60.0f;
    static constexpr int Donation = 1500;

    BLSkirmishMission();
    void Init() override;
    void Update() override;
    void OnDeadGroup(int function) override;

    float m_fBrainDonationTimeRemain = 0.0f;
};
