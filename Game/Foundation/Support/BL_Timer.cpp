// The game clock, and the two services that read the clocks: the engine time
// in seconds and the time-stamped engine log line.
#include "Foundation/Support/BL_Timer.h"

#include <cstdio>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"

BLTimer* g_pBLTimer = nullptr;

namespace {
bool NoNetworkGame() {
    return false;
}
} // namespace

BLTimer::NetworkMatchQuery BLTimer::s_IsNetworkGame = NoNetworkGame;

BLTimer::BLTimer() {
    Attach(g_pBLTimer, this);
}

BLTimer::~BLTimer() {
    Detach(g_pBLTimer, this);
}

void BLTimer::Update() {
    float ticks = m_fForcedFrameTicks > 0.0f ? m_fForcedFrameTicks : Zelkor::ZK.Timer.GetTicks();
    if (ticks < 0.0f)
        ticks = 0.0f;
    if (ticks > m_fTicksPerSecond)
        ticks = m_fTicksPerSecond;
    m_fFrameTicks = ticks;
    if (m_fSpeed != m_fTargetSpeed) {
        if (m_fSpeedRate == 0.0f) {
            m_fSpeed = m_fTargetSpeed;
        } else {
            m_fSpeed += m_fSpeedRate * m_fFrameTicks / m_fTicksPerSecond;
            if ((m_fSpeedRate > 0.0f && m_fSpeed > m_fTargetSpeed) ||
                (m_fSpeedRate < 0.0f && m_fSpeed < m_fTargetSpeed))
                m_fSpeed = m_fTargetSpeed;
        }
    }
    // A held clock has no game time whatever its speed: a network game's
    // speed change (the match ending on the peer's word) sets speed 1 at once.
    m_fScaledFrameTicks = m_bHeld ? 0.0f : m_fFrameTicks * m_fSpeed;
    m_fScaledFrameSeconds = m_fScaledFrameTicks / m_fTicksPerSecond;
    m_fGameTime += m_fScaledFrameSeconds;
}

void BLTimer::SkipElapsed() {
    const float gameTime = m_fGameTime;
    Update();
    m_fGameTime = gameTime;
}

void BLTimer::ChangeSpeed(float target, float rate) {
    if (s_IsNetworkGame && s_IsNetworkGame() && !g_GameSettings.IsMainMenu) {
        m_fSpeed = m_fTargetSpeed = 1.0f;
        m_fSpeedRate = 0.0f;
        return;
    }
    m_fSpeedRate = rate;
    m_fTargetSpeed = target > 0.0f ? target : 0.0f;
    if (m_fSpeed > m_fTargetSpeed)
        m_fSpeedRate = -m_fSpeedRate;
    if (m_fSpeedRate == 0.0f)
        m_fSpeed = m_fTargetSpeed;
}

namespace BL_Util {

float GetEngineTimeSeconds() {
    // Counted in whole milliseconds since the engine timer started (unsigned,
    // so the system count's wrap does no harm) and converted once: seconds
    // since the system started would leave a float steps coarser than a frame
    // after a few days of uptime. Callers use differences and phases only.
    const std::uint32_t elapsed =
        Zelkor::ZK.Timer.CurrentTickCount - Zelkor::ZK.Timer.StartTickCount;
    return static_cast<float>(static_cast<double>(elapsed) * 0.001);
}

void LogMessage(const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.4f    ",
                  static_cast<double>(g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f));
    const std::string line = stamp + text;
    Zelkor::ZK.Log.AddString(line.c_str());
    Zelkor::ZK.LogMessage(3, "%s", line.c_str());
}

} // namespace BL_Util
