// The game clock: once per frame it turns the engine clock's ticks (1/60 s)
// into the frame's game time, at most one second a frame, scaled by a game
// speed that eases towards a target speed.
#pragma once

#include "Foundation/Base/BL_Singleton.h"

class BLTimer : public BLSingleton {
public:
    BLTimer();
    ~BLTimer() override;

    void Update();
    // Takes the engine clock's ticks since the last update (a start-up, a
    // level's loading) off the next frame without counting them as game time.
    void SkipElapsed();
    void ChangeSpeed(float target, float rate);

    // Whether a network match runs (host or client); the application answers
    // it, and a match outside the main menu always runs at normal speed.
    using NetworkMatchQuery = bool (*)();
    static NetworkMatchQuery s_IsNetworkGame;

    float m_fSpeed = 1.0f;
    float m_fTargetSpeed = 1.0f;
    float m_fSpeedRate = 0.0f;          // per second while easing; 0: at once
    float m_fScaledFrameTicks = 0.0f;   // frame ticks x speed
    float m_fScaledFrameSeconds = 0.0f; // the game's frame time
    float m_fFrameTicks = 0.0f;         // unscaled, clamped: the cameras' time
    float m_fGameTime = 0.0f;           // seconds of game time since creation
    float m_fTicksPerSecond = 60.0f;
    float m_fForcedFrameTicks = 0.0f; // > 0: every frame's tick count
    int m_iStepsPerFrame = 1;         // logic steps (each a frame long) a drawn frame
    bool m_bHeld = false;             // a test holds the game: no logic step at all
};

extern BLTimer* g_pBLTimer;
