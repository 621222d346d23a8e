// The unit registry: type names, the template reader, the factory and the
// per-type questions. The factory's switch names every concrete unit class.
#include "Units/Model/BL_AllUnits.h"

#include <algorithm>
#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_UnitTypeNames.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_Player.h"
#include "System/Win32.h"
#include "Units/Factions/BL_ChineseArtillery.h"
#include "Units/Factions/BL_ChineseBMP.h"
#include "Units/Factions/BL_ChineseBarrack.h"
#include "Units/Factions/BL_ChineseCC.h"
#include "Units/Factions/BL_ChineseDragon.h"
#include "Units/Factions/BL_ChineseFactory.h"
#include "Units/Factions/BL_ChineseFlametank.h"
#include "Units/Factions/BL_ChineseGeneral.h"
#include "Units/Factions/BL_ChineseGrenade.h"
#include "Units/Factions/BL_ChineseHelipad.h"
#include "Units/Factions/BL_ChineseInfantry.h"
#include "Units/Factions/BL_ChineseLaboratory.h"
#include "Units/Factions/BL_ChineseMedic.h"
#include "Units/Factions/BL_ChineseMine.h"
#include "Units/Factions/BL_ChineseOld.h"
#include "Units/Factions/BL_ChinesePS.h"
#include "Units/Factions/BL_ChinesePeasant.h"
#include "Units/Factions/BL_ChinesePlane.h"
#include "Units/Factions/BL_ChineseQorr3.h"
#include "Units/Factions/BL_ChineseTurtle.h"
#include "Units/Factions/BL_ChineseType11.h"
#include "Units/Factions/BL_ChineseWhitetiger.h"
#include "Units/Factions/BL_RussianAngel.h"
#include "Units/Factions/BL_RussianBMP.h"
#include "Units/Factions/BL_RussianBarrack.h"
#include "Units/Factions/BL_RussianCC.h"
#include "Units/Factions/BL_RussianCivil.h"
#include "Units/Factions/BL_RussianFactory.h"
#include "Units/Factions/BL_RussianHelipad.h"
#include "Units/Factions/BL_RussianHelo.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "Units/Factions/BL_RussianIvan.h"
#include "Units/Factions/BL_RussianKatusha.h"
#include "Units/Factions/BL_RussianLaboratory.h"
#include "Units/Factions/BL_RussianMech.h"
#include "Units/Factions/BL_RussianMedic.h"
#include "Units/Factions/BL_RussianMine.h"
#include "Units/Factions/BL_RussianPS.h"
#include "Units/Factions/BL_RussianProfessor.h"
#include "Units/Factions/BL_RussianSniper.h"
#include "Units/Factions/BL_RussianSu.h"
#include "Units/Factions/BL_RussianT34.h"
#include "Units/Factions/BL_RussianT690.h"
#include "Units/Factions/BL_RussianTOS.h"
#include "Units/Factions/BL_RussianShershen.h"
#include "Units/Factions/SE_ChineseGeneralClone.h"
#include "Units/Factions/SE_ChineseGreatQorr.h"
#include "Units/Factions/SE_ChineseTech.h"
#include "Units/Factions/SE_ChineseTurret.h"
#include "Units/Factions/SE_RussianTech.h"
#include "Units/Factions/SE_RussianTurret.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_NeutralBunker.h"
#include "Units/Types/BL_Train.h"
#include "Units/Types/SE_NeutralCover.h"
#include "World/Objects/BL_Character.h"

namespace {

// Turns a type number or name into a unit object and keeps one filled prototype per type for new
// units to start from. UnitsLoad has to run before CreateUnit, which hands the stored prototype to
// InitFromPrototype; the food, price and range questions read the same prototypes. Loading and
// creation meet in NewUnit, whose case numbers must agree with the order of BLUnitTypeNames. The
// registry owns the prototypes and frees them on a reload and in its destructor, so a pointer from
// GetPrototype must not be kept beyond either. Failures go through Report, after which the code
// still returns a fallback value.
static_assert(BLAllUnits::NumTypes == BLUnitTypeCount);

// g_UnitTypeNames: filled on first use, never changed afterwards.
std::string g_UnitTypeNames[BLAllUnits::NumTypes];

// Indexed by the number of a BLUnitState, so the order must follow the enum. The empty strings
// hold the places of numbers without a name: 14 and 15 are empty, which keeps "Work2" at 16 and
// "Siege" at 17.
const char* const StateNames[] = {"",         "Idle",     "Move",   "Attack", "Turn",  "Die",
                                  "Wounding", "PlaceGen", "Appear", "Jump",   "Work",  "Placing",
                                  "BWork",    "BAppear",  "",       "",       "Work2", "Siege"};

// Indexed by action slot, so a name put in the middle would shift the later ones. Slot 10 is
// "A_Attack_Far_1" and 11 is "A_Attack_Far_2", the two numbers SERussianTurret uses for its guns
// and its rocket.
const char* const SlotNames[] = {
    "A_Idle_1",       "A_Idle_2",       "A_Idle_3",       "A_Idle_Sit_1",   "A_Idle_Sit_2",
    "A_Move",         "A_Turn_L",       "A_Turn_R",       "A_Attack_Near",  "A_Attack2_Near",
    "A_Attack_Far_1", "A_Attack_Far_2", "A_Attack_Sit_1", "A_Attack_Sit_2", "A_Die_1",
    "A_Die_2",        "A_Die_3",        "A_Hit",          "A_Place_Gen",    "A_Start",
    "A_Stop",         "A_Appear",       "A_Jump",         "A_Work_1",       "A_Work_2",
    "A_Work_3",       "A_Repair_1",     "A_Repair_2",     "A_Damage_2",     "A_Damage_3",
    "A_GoDown",       "A_Freeze",       "A_Siege_On",     "A_Siege_Off"};

// The log line, then the fatal error with the registry's caption.
void Report(const std::string& text, const char* caption = "Error") {
    // Logged first, so that the text is kept even if the fatal error ends the program.
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text.c_str(), caption);
}

// Sets the flag that BLIsCreatingUnits reads. Without a roster nothing is stored, and
// BLIsCreatingUnits then answers false as well.
void SetCreationFlag(bool on) {
    if (g_pUnitRoster)
        g_pUnitRoster->m_bUnitCreationFlag = on;
}

} // namespace

// s_pInstance is the pointer that g_pBLAllUnits and g_AllUnits also name, so one registry serves
// them all.
BLAllUnits::BLAllUnits() {
    Attach(s_pInstance, this);
    BuildTypeNames();
}

// The prototypes are freed while s_pInstance is still set, so code that runs during a unit's
// destruction can still reach the registry. Each entry is nulled as it goes, so GetPrototype
// answers null rather than a freed unit.
BLAllUnits::~BLAllUnits() {
    for (BLUnit*& prototype : m_Prototypes) {
        delete prototype;
        prototype = nullptr;
    }
    Detach(s_pInstance, this);
}

// A filled first name stands for the whole table, because the loop fills every entry in one go.
// The static functions can therefore call this each time, even before a registry object exists.
void BLAllUnits::BuildTypeNames() {
    if (!g_UnitTypeNames[0].empty())
        return;
    for (int id = 0; id < NumTypes; ++id)
        g_UnitTypeNames[id] = BLUnitTypeNames[id];
}

// Returns the first id whose name matches. An unknown name gives 54, one past the last valid id
// 53, so callers must test for NumTypes before they use the result as an index.
int BLAllUnits::GetTypeId(const std::string& name) {
    BuildTypeNames();
    const std::string lower = BL_Util::ToLower(name);
    for (int id = 0; id < NumTypes; ++id)
        if (BL_Util::ToLower(g_UnitTypeNames[id]) == lower)
            return id;
    return NumTypes;
}

bool BLAllUnits::IsTypeName(const std::string& name) {
    return GetTypeId(name) != NumTypes;
}

// An id out of range, including the 54 that GetTypeId gives for an unknown name, yields an empty
// string instead of a read past the table. The pointer belongs to the table; callers must not free
// it.
const char* BLAllUnits::GetTypeName(int id) {
    BuildTypeNames();
    return id >= 0 && id < NumTypes ? g_UnitTypeNames[id].c_str() : "";
}

// The match is exact: "Humans" with a capital counts as unknown, whereas type names are compared
// without regard to case.
int BLAllUnits::GetCombatSide(const std::string& text) {
    if (text == "humans")
        return 1;
    if (text == "demons")
        return 0;
    if (text == "neutrals")
        return 2;
    Report("Unknown CombatSide of Unit!!", "error");
    return -1;
}

// The reverse of GetCombatSide. The -1 which that function gives for unknown text is reported here
// again and becomes an empty name.
std::string BLAllUnits::GetCombatSideName(int side) {
    switch (side) {
    case 0:
        return "demons";
    case 1:
        return "humans";
    case 2:
        return "neutrals";
    default:
        Report("Unknown CombatSide!!!", "error");
        return "";
    }
}

const char* BLAllUnits::GetStateName(BLUnitState state) {
    // The bound comes from the table itself, so adding a name at the end widens the accepted range
    // without another change.
    const int index = ToInt(state);
    return index >= 0 && index < static_cast<int>(std::size(StateNames)) ? StateNames[index] : "";
}

const char* BLAllUnits::GetAnimationName(int slot) {
    return slot >= 0 && slot < static_cast<int>(std::size(SlotNames)) ? SlotNames[slot] : "";
}

// Null can mean two things: the number is out of range, or the type's template was absent or
// refused. The unit stays the registry's property, and callers must not delete it.
BLUnit* BLAllUnits::GetPrototype(int typeId) const {
    return typeId >= 0 && typeId < NumTypes ? m_Prototypes[typeId] : nullptr;
}

// Food for one unit, or for a whole squad when squads are switched on, the caller asks for it and
// the size table lists more than one member. With a food of 2 and a table size of 4 the answer is
// 8 for a squad and 2 for a single unit. A type without prototype costs 0.
int BLAllUnits::GetFood(int typeId, bool squad) const {
    const BLUnit* prototype = GetPrototype(typeId);
    if (!prototype)
        return 0;
    const int food = prototype->m_iFood;
    if (!g_GameSettings.g_UseSquads)
        return food;
    for (const auto& row : BLAI::SquadSizeTable)
        if (row[0] == typeId)
            return row[1] > 1 && squad ? food * row[1] : food;
    return food;
}

// The -1 tells a type without prototype from one that costs nothing; GetFood answers 0 in the same
// case.
int BLAllUnits::GetPrice(int typeId) const {
    const BLUnit* prototype = GetPrototype(typeId);
    return prototype ? prototype->m_iPrice : -1;
}

// Reads the prototypes, so the result does not follow changes made to single living units. A kind
// without any prototype gives 0.
float BLAllUnits::GetMaxAttackRange(BLUnitKind unitKind) const {
    float longest = 0.0f;
    for (const BLUnit* prototype : m_Prototypes)
        if (prototype && prototype->m_iUnitKind == unitKind)
            longest = std::max(longest, prototype->GetAttackRange());
    return longest;
}

// The case numbers are type ids: 24 must build the class that belongs to the name at index 24 of
// BLUnitTypeNames, or a template would fill the wrong class. The caller owns the new object. A
// number without a case, such as the 54 of an unknown name, is reported and gives null.
BLUnit* BLAllUnits::NewUnit(const std::string& name, int typeId) {
    switch (typeId) {
    case 0:
        return new BLRussianInfantry(name);
    case 1:
        return new BLRussianSniper(name);
    case 2:
        return new BLRussianAngel(name);
    case 3:
        return new BLRussianCivil(name);
    case 4:
        return new BLRussianIvan(name);
    case 5:
        return new BLRussianKatusha(name);
    case 6:
        return new BLRussianT34(name);
    case 7:
        return new BLRussianBMP(name);
    case 8:
        return new BLRussianT690(name);
    case 9:
        return new BLRussianTOS(name);
    case 10:
        return new BLRussianShershen(name);
    case 11:
        return new BLRussianHelo(name);
    case 12:
        return new BLRussianMedic(name);
    case 13:
        return new SERussianTech(name);
    case 14:
        return new BLRussianSu(name);
    case 15:
        return new BLRussianMine(name);
    case 16:
        return new BLRussianMech(name);
    case 17:
        return new BLRussianProfessor(name);
    case 18:
        return new BLRussianCC(name);
    case 19:
        return new BLRussianBarrack(name);
    case 20:
        return new BLRussianLaboratory(name);
    case 21:
        return new BLRussianFactory(name);
    case 22:
        return new BLRussianPS(name);
    case 23:
        return new BLRussianHelipad(name);
    case 24:
        return new SERussianTurret(name);
    case 25:
        return new BLChineseOld(name);
    case 26:
        return new BLChineseInfantry(name);
    case 27:
        return new BLChineseGrenade(name);
    case 28:
        return new BLChineseTurtle(name);
    case 29:
        return new BLChineseFlametank(name);
    case 30:
        return new BLChineseArtillery(name);
    case 31:
        return new BLChineseDragon(name);
    case 32:
        return new BLChineseMine(name);
    case 33:
        return new BLChineseWhitetiger(name);
    case 34:
        return new BLChineseType11(name);
    case 35:
        return new BLChineseBMP(name);
    case 36:
        return new BLChineseMedic(name);
    case 37:
        return new SEChineseTech(name);
    case 38:
        return new BLChineseGeneral(name);
    case 39:
        return new BLChineseQorr3(name);
    case 40:
        return new BLChinesePeasant(name);
    case 41:
        return new SEChineseGreatQorr(name);
    case 42:
        return new SEChineseGeneralClone(name);
    case 43:
        return new BLChineseCC(name);
    case 44:
        return new BLChineseBarrack(name);
    case 45:
        return new BLChineseLaboratory(name);
    case 46:
        return new BLChineseFactory(name);
    case 47:
        return new BLChinesePS(name);
    case 48:
        return new BLChineseHelipad(name);
    case 49:
        return new SEChineseTurret(name);
    case 50:
        return new BLChinesePlane(name);
    case 51:
        return new BLNeutralBunker(name);
    case 52:
        return new BLTrain(name);
    case 53:
        return new SENeutralCover(name);
    default:
        Report("Unit's class not specified");
        return nullptr;
    }
}

// An unknown name is reported twice, here and in NewUnit, because the id 54 goes on to the default
// case there. That case returns null, so a caller needs only the null test.
BLUnit* BLAllUnits::CreatePrototype(const std::string& typeName, const std::string& unitName) {
    const int typeId = GetTypeId(typeName);
    if (typeId == NumTypes)
        Report("Unit's type not specified!");
    return NewUnit(unitName, typeId);
}

// A missing file, an unreadable document or a missing root returns before the prototypes are
// touched, so the earlier set stays in use. A missing "Units" element is found only after the
// clearing and leaves every type without prototype.
void BLAllUnits::UnitsLoad(const std::string& path) {
    if (!Zelkor::ZK.FileSystem.FileExists(path)) {
        Report("file unit.xml not found!!!");
        return;
    }
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
    if (!doc) {
        Report(Platform::Utf8ToCp1251("Неправильный формат файла template_units.xml"));
        return;
    }
    TXMLNode* root = doc->GetRoot("TemplateUnits");
    if (!root) {
        Report(Platform::Utf8ToCp1251(
            "Неправильный формат файла template_units.xml, <TemplateUnits/> not found"));
        return;
    }
    if (TXMLNode* characters = root->FindChild("Characters"))
        for (TXMLNode* element : TXMLGetChildren(characters)) {
            // The unique_ptr frees the character when its model fails, when there is no world
            // scene and when the scene already has one of that name. Only the call to AddCharacter
            // takes it out of the pointer.
            auto character = std::make_unique<BLCharacter>();
            character->Load(element);
            if (!character->LoadFromFile(character->m_Name)) {
                BL_Util::GetMainLog().Warning("Character %s: its model did not load",
                                              character->m_Name.c_str());
                continue;
            }
            if (!g_pWorldScene)
                continue;
            const auto& list = g_pWorldScene->Characters();
            const bool known = std::any_of(list.begin(), list.end(), [&](BLCharacter* other) {
                return other->m_Name == character->m_Name;
            });
            if (!known)
                g_pWorldScene->AddCharacter(character.release());
        }
    // The old set goes before the new one is read, so a type that the new file lacks does not keep
    // a prototype from an earlier load.
    for (BLUnit*& prototype : m_Prototypes) {
        delete prototype;
        prototype = nullptr;
    }
    TXMLNode* units = root->FindChild("Units");
    if (!units) {
        Report(Platform::Utf8ToCp1251("Неправильный формат файла unit.xml, <Units/> not found"));
        return;
    }
    for (TXMLNode* element : TXMLGetChildren(units)) {
        const std::string name = element->GetAttribute("Name", "");
        const std::string type = element->GetAttribute("Type", "");
        BLUnit* prototype = CreatePrototype(type, name);
        if (!prototype)
            continue;
        if (!prototype->LoadTemplateParams(element)) {
            // A refused template leaves its type without prototype.
            delete prototype;
            continue;
        }
        // The number is taken from the loaded unit, not from the "Type" text, and it becomes an
        // array index. The range test must therefore come before the store.
        const int id = prototype->m_iUnitType;
        if (id < 0 || id >= NumTypes) {
            delete prototype;
            continue;
        }
        // When two templates lead to the same type, the later one wins and the earlier is freed
        // here. For the first template the slot is null, and deleting null does nothing.
        delete m_Prototypes[id];
        m_Prototypes[id] = prototype;
    }
    // One report is made for each empty slot: a file that fills 50 of the 54 types gives four. The
    // slot stays null, and GetPrice then answers -1 for that type.
    for (int id = 0; id < NumTypes; ++id)
        if (!m_Prototypes[id])
            Report("Some unit's parameters not exist!!!");
}

BLUnit* BLAllUnits::CreateUnit(int typeId, const std::string& name, int player, bool quiet) {
    // The flag stays on until the unit is complete, and both ways out switch it off. While it is
    // on, IsNetworkControllable answers false and SetPlayer does not announce, so these steps send
    // the peer no half-made unit. A flag left on would keep later units silent too.
    SetCreationFlag(true);
    BLUnit* unit = NewUnit(name, typeId);
    if (!unit || !unit->InitFromPrototype(GetPrototype(typeId), BLOwnership::LocalCounted)) {
        // The half-made unit goes at once: nothing refers to it yet.
        delete unit;
        Report("Unit Create failed!!!");
        SetCreationFlag(false);
        return nullptr;
    }
    // A player of -1 keeps whatever player the unit has after InitFromPrototype. Arming follows
    // SetPlayer because it needs the final m_pPlayer.
    if (player != -1)
        unit->SetPlayer(player);
    if (unit->m_pPlayer)
        unit->m_pPlayer->ArmNewUnit(unit);
    // Announced after the player and the arming are settled, so the health and mana in the message
    // are the values the unit has by then.
    if (!quiet)
        unit->AnnounceOnNetwork();
    // BLUnit::SetUnitState turns None into Idle, so a new unit starts out idle.
    unit->SetUnitState(BLUnitState::None);
    SetCreationFlag(false);
    return unit;
}
