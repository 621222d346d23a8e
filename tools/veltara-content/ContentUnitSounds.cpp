/*
 * Supplies the fixed list of looping unit sounds, built afresh as a new vector on each call.
 */
#include "ContentUnitSounds.h"

namespace VeltaraContent {

std::vector<std::string> UnitLoopSoundNames() {
    return {"RussianInfantry_asphaltmove_1.wav",
            "RussianInfantry_watermove_1.wav",
            "RussianCC_work_1.wav",
            "RussianCC_repare_1.wav",
            "ChineseCC_work_1.wav",
            "ChineseCC_repare_1.wav"};
}

} // namespace VeltaraContent
