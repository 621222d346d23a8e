// The tenth campaign level, "level10": the Russians take and hold every
// control point of the map (the neutral bunkers) and destroy the Chinese
// base while the Chinese computer player builds up from its factory and
// helipad. The set-up and the control-point logic of the logic tick live
// in BL_Mission10.cpp; the numbered story handlers in BL_Mission10Story.cpp.
#pragma once

#include "Missions/BL_Mission.h"

class BLMission10 : public BLMission {
public:
    BLMission10();
    ~BLMission10() override = default;

    // The control-point counter.
    BLMissionHUD HUDShown() override;
    // Counts and announces the control points (on the logic tick).
    void Update() override;
    void Init() override;
    void OnDeadGroup(int function) override;
    void OnTimer(int function) override;

    BLGroup* m_pGroup1 = nullptr;
    BLGroup* m_pGroup2 = nullptr;
    bool m_bShowTimer = false; // the control-point logic and its counter run
    bool m_bLetsGo = true;     // the first point's reaction is still to come
    bool m_bAllPoints = false; // every control point is held
    int m_iPointsCount = 5;    // control points not held yet
    // Objective indices; -1 until given, which marking done ignores.
    int m_nObj1 = -1, m_nObj2 = -1, m_nObj3 = -1, m_nObj4 = -1;
    // The Chinese base is destroyed; saved too, so that a game saved before
    // the victory step can still be won.
    bool m_bBaseDestroyed = false;
};
