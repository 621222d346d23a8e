// What the tests that play a level twice and compare the logs share: the
// engine's random numbers put back at their start, float bits for exact logs,
// the logic of one frame through the game's own step, and where two logs part.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Core/Math/ZK_DrawingRandom.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_Unit.h"

namespace Replay {

// Brings the engine's random indices (the game's and the drawing's) back to
// their start: a table of
// indices reveals where it stands, and the draws up to the table's end move
// it there, so that the next draw is entry 0 again.
inline void ResetEngineRandomIndex() {
    auto& table = Zelkor::ZK.Math.RandTable;
    std::vector<std::int32_t> saved(std::begin(table), std::end(table));
    for (int i = 0; i < 4096; ++i)
        table[i] = i;
    for (int at = Zelkor::ZK.Math.GetRand(); at != 4095; at = Zelkor::ZK.Math.GetRand()) {
    }
    // The drawing's own index (effects, particles) the same way.
    for (int at = Zelkor::GetDrawingRand(Zelkor::ZK.Math); at != 4095;
         at = Zelkor::GetDrawingRand(Zelkor::ZK.Math)) {
    }
    std::copy(saved.begin(), saved.end(), std::begin(table));
}

// The engine's random numbers as in a program's first engine: its table is
// drawn from the process-wide runtime generator when the engine is built, so
// each engine a test program builds gets another table, and a run would
// depend on the tests before it. The table is drawn again by the same rule
// from the generator's start (without touching the process-wide one), and
// the shared index goes back to its start.
inline void ResetEngineRandom() {
    std::uint32_t state = 1;
    for (auto& entry : Zelkor::ZK.Math.RandTable) {
        state = state * 214013u + 2531011u;
        entry = static_cast<std::int32_t>((state >> 16) & 0x7FFF);
    }
    ResetEngineRandomIndex();
}

inline std::uint32_t Bits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Path searches stop at a time budget read from the wall clock: on a loaded
// machine they would stop at other points and the two runs would part. With
// this clock every search ends in its frame.
inline double StoppedPathClock() {
    return 0.0;
}

// The logic of one frame as the game's frame runs it (its own step, the
// order and all), at 60 frames a second, with the path searches' clock stopped.
inline void StepLogic(BLGameApplication& app,
                      BLGameApplication::LogicStep kind = BLGameApplication::LogicStep::Frame) {
    g_pBLTimer->m_fScaledFrameTicks = 1.0f;
    g_pBLTimer->m_fScaledFrameSeconds = 1.0f / 60.0f;
    g_pBLTimer->m_fGameTime += 1.0f / 60.0f;
    app.m_fFrameTime = 1.0f;
    BLPathFinder::SetClock(StoppedPathClock);
    app.StepLogic(kind);
    BLPathFinder::SetClock(nullptr);
}

// The log from the frame line before the first byte where the two differ.
inline std::string FirstDifference(const std::string& a, const std::string& b,
                                   std::size_t length = 300) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const std::size_t frame = a.rfind("frame ", at);
    return a.substr(frame == std::string::npos ? 0 : frame, length);
}

} // namespace Replay
