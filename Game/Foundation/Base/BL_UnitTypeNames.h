// The unit types' names by type id, as the unit, scene and sound files spell
// them, and the id of a name.
#pragma once

#include <string>

#include "Foundation/Support/BL_Util.h"

inline constexpr int BLUnitTypeCount = 54; // also the id of "no type"

inline constexpr const char* BLUnitTypeNames[BLUnitTypeCount] = {
    "RussianInfantry",     "RussianSniper",   "RussianAngel",
    "RussianCivil",        "RussianIvan",     "RussianKatusha",
    "RussianT34",          "RussianBMP",      "RussianT690",
    "RussianTOS",          "RussianShershen", "RussianHelo",
    "RussianMedic",        "RussianTech",     "RussianSu",
    "RussianMine",         "RussianMech",     "RussianProfessor",
    "RussianCC",           "RussianBarrack",  "RussianLaboratory",
    "RussianFactory",      "RussianPS",       "RussianHelipad",
    "RussianTurret",       "ChineseOld",      "ChineseInfantry",
    "ChineseGrenade",      "ChineseTurtle",   "ChineseFlametank",
    "ChineseArtillery",    "ChineseDragon",   "ChineseMine",
    "ChineseWhitetiger",   "ChineseType11",   "ChineseBMP",
    "ChineseMedic",        "ChineseTech",     "ChineseGeneral",
    "ChineseQorr3",        "ChinesePeasant",  "ChineseGreatQorr",
    "ChineseGeneralClone", "ChineseCC",       "ChineseBarrack",
    "ChineseLaboratory",   "ChineseFactory",  "ChinesePS",
    "ChineseHelipad",      "ChineseTurret",   "ChinesePlane",
    "NeutralBunker",       "Train",           "NeutralCover"};

// The type id of a name in any case; BLUnitTypeCount when no type has it.
inline int BLUnitTypeIdOf(const std::string& name) {
    const std::string lower = BL_Util::ToLower(name);
    for (int id = 0; id < BLUnitTypeCount; ++id)
        if (BL_Util::ToLower(BLUnitTypeNames[id]) == lower)
            return id;
    return BLUnitTypeCount;
}
