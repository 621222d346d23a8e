// Stand-in: the type names of the unit registry and its plain units.
#include "Units/Model/BL_AllUnits.h"

#include "App/Support/BL_Util.h"
#include "Units/Model/BL_Unit.h"

namespace {
const char* const TypeNames[BLAllUnits::NumTypes] = {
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
} // namespace

int BLAllUnits::GetTypeId(const std::string& name) {
    const std::string lower = BL_Util::ToLower(name);
    for (int id = 0; id < NumTypes; ++id)
        if (BL_Util::ToLower(TypeNames[id]) == lower)
            return id;
    return NumTypes;
}

const char* BLAllUnits::GetTypeName(int id) {
    return id >= 0 && id < NumTypes ? TypeNames[id] : "";
}

BLUnit* BLAllUnits::CreateUnit(int typeId, const std::string&, int, bool) {
    if (typeId < 0 || typeId >= NumTypes)
        return nullptr;
    auto* unit = new BLUnit();
    unit->m_iUnitType = typeId;
    unit->m_sType = TypeNames[typeId];
    return unit;
}
