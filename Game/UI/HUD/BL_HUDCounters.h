// The HUD's small drawing rules that need no element: the resource counters'
// texts and colours, the pause banner's condition and its pulsing colour.
#pragma once

#include <cstdint>
#include <string>

struct BLHUDCounterText {
    std::string Text;
    std::uint32_t Colour = 0; // ARGB
};

// "used/capacity", red once the capacity is used up, else green.
BLHUDCounterText BLHUDEnergyCounter(int used, int capacity);
// "minerals(+income)" while the last income was positive, else "minerals(income)".
BLHUDCounterText BLHUDMineralCounter(int minerals, int income);
// The banner shows in the in-game state while paused, with the objectives
// window closed and the main panel shown and current.
bool BLHUDPauseBannerShown(int uiState, bool paused, bool objectivesShown, bool panelCurrent);
// The banner's colour at engine time t: its alpha pulses between 127 and 255.
std::uint32_t BLHUDPauseBannerColour(float seconds);
