// Tests: the texts the pre-game interface paints through the game's
// environment, gathered while a test script asks for them (its state report
// says what a screen shows, in which colour).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BLPaintedText {
    std::string Text;
    std::uint32_t Colour = 0;
};

// While set, every text the game's environment draws is added here.
inline std::vector<BLPaintedText>* g_pPaintedTexts = nullptr;
