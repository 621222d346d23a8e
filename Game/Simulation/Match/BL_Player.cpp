// The player's state: side, brain, unit classes and the laboratory rule,
// upgrades, minerals and food, hot-key groups, allies, and its "Player"
// element of "mission.xml".
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "Graphics/ZK_Graphics.h"

namespace {

// The text reaches the main log before the engine's fatal-error call, so it is recorded whatever
// that call does. Callers must not count on the call ending the function: SetMainGroup, for one,
// returns by itself afterwards.
void Fatal(const std::string& text, const char* caption = "Error") {
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), caption);
}

// Zero stands in while no timer exists, so a player can be constructed before the timer is.
float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float FrameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

// Null without the unit registry, so callers test the result or pass it through dynamic_cast,
// which gives null for null.
BLUnit* Prototype(int type) {
    return g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
}

// The armour upgrades: the upgrade type and the two unit types it arms.
constexpr int ArmourUpgrades[4][3] = {{1, 0, 26}, {2, 2, 27}, {12, 7, 35}, {13, 8, 35}};

// A production building: unit kind 3.
bool IsProductionBuilding(const BLUnit* unit) {
    return unit && unit->m_iUnitKind == BLUnitKind::Building;
}

// Visits the roster's units whose owner number matches. Prototypes are not filtered out here: a
// visitor that counts or changes live units has to test m_bPrototype itself. The list is walked in
// place, so a visitor must not add units to it or remove them.
template <typename Visit> void ForEachUnitOf(int number, Visit visit) {
    if (!g_pUnitRoster)
        return;
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit && unit->m_iPlayer == number)
            visit(unit);
}

// Writes a child with the value in "x".
void AddChildByte(TXMLNode* node, const char* name, bool value) {
    node->AddChildInt(name, value ? 1 : 0);
}

// A missing child leaves the value as it was, so a saved game without the element keeps the
// player's present setting. ReadInt and ReadFloat follow the same rule.
void ReadBool(TXMLNode* node, const char* name, bool& value) {
    if (node && node->FindChild(name))
        value = node->GetChildInt(name, value ? 1 : 0) != 0;
}

void ReadInt(TXMLNode* node, const char* name, int& value) {
    if (node && node->FindChild(name))
        value = node->GetChildInt(name, value);
}

void ReadFloat(TXMLNode* node, const char* name, float& value) {
    if (node && node->FindChild(name))
        value = node->GetChildFloat(name, value);
}

} // namespace

BLPlayer::BLPlayer() : BLPlayer("", -1) {}

// The hierarchy is made here and used elsewhere without a null test, so every constructor has to
// come through this one.
BLPlayer::BLPlayer(const std::string& name, int number)
    : m_sName(name), m_iNumber(number), m_pHierarchy(std::make_unique<BLHierarchy>()) {
    m_fLastAlertTime = GameTime();
}

// Defined here and not in the header: the header only declares BLHierarchy, and a unique_ptr needs
// the complete type to delete what it owns.
BLPlayer::~BLPlayer() = default;

// ---- Side and brain ----

void BLPlayer::SetCombatSide(int side) {
    m_iCombatSide = side;
    // The match keeps one player number for each side, so the last player given a side takes its
    // entry over from an earlier one.
    if (side == 1) {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_iHumansPlayerNumber = m_iNumber;
    } else if (side == 0) {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_iDemonsPlayerNumber = m_iNumber;
    } else {
        Fatal("BLPlayer::SetCombatSide, bad Player CombatSide!!");
    }
}

void BLPlayer::CreateBrain() {
    // Controller 1 gets a brain in any case, another controller only when the setting asks for it.
    // Without one m_pBrain stays null, which is why each use of it is tested.
    if (m_iController != 1 && !g_GameSettings.e_LocalPlayerBrainEnable)
        return;
    // The brain is stored before it is started, so that the player already owns it when Start
    // receives the player. A second call replaces the earlier brain.
    m_pBrain = BLPlayerBrain::Make();
    BLPlayerBrain::Start(*m_pBrain, this);
}

bool BLPlayer::HasEnabledComputerBrain() const {
    return m_pBrain && BLPlayerBrain::IsEnabled(*m_pBrain);
}

void BLPlayer::Update() {
    const float frame = FrameTime();
    // Each cooldown stops at zero: 0.05 seconds left and a frame of 0.1 give 0, not -0.05.
    for (float& cooldown : m_SpecAbilityCooldown)
        cooldown = std::max(cooldown - frame, 0.0f);
    if (m_pBrain && BLPlayerBrain::IsEnabled(*m_pBrain))
        BLPlayerBrain::RunTasks(*m_pBrain, frame);
    UpdateAlertZones();
    m_Statistics.fGameTime += frame;
    // The timer starts at zero, so the first update recounts at once and later ones about every
    // 2.12 seconds. The recount replaces whatever sum AddFoodUsage and RemoveFoodUsage have built
    // up in between, so an error in those steps does not last.
    m_fFoodRecountTimer -= frame;
    if (m_fFoodRecountTimer <= 0.0f) {
        RecountFoodUsage();
        m_fFoodRecountTimer = FoodRecountPeriod;
    }
}

// ---- Unit classes ----

void BLPlayer::RecountUnits() {
    // The allowance is first set back to the prototype's full limit and only then reduced by what
    // stands. Without this pass a second call would subtract the same buildings again. Classes
    // whose prototype is no production building are passed over and keep their -1.
    for (int type = 0; type < NumUnitClasses; ++type)
        if (auto* building = dynamic_cast<BLBuildingUnit*>(Prototype(type));
            building && IsProductionBuilding(building))
            m_UnitClasses[type].BuildingsLeft = building->m_iBuildingNumberLimit;
    // Each live building of this player takes one from its class: a limit of 3 with two standing
    // leaves 1. The prototype in the roster is no building of the player's and must not use up a
    // place.
    ForEachUnitOf(m_iNumber, [this](BLUnit* unit) {
        if (IsProductionBuilding(unit) && unit->m_iUnitType >= 0 &&
            unit->m_iUnitType < NumUnitClasses && !unit->m_bPrototype)
            --m_UnitClasses[unit->m_iUnitType].BuildingsLeft;
    });
}

// Gives one building place back, never beyond the prototype's limit: with a limit of 3, 2 left
// becomes 3 and 3 stays 3. The result is the shared prototype, not a unit of the player's, and is
// null for a type out of range or one that is no building.
BLUnit* BLPlayer::IncBuildingCount(int unitType) {
    if (unitType < 0 || unitType >= NumUnitClasses)
        return nullptr;
    auto* building = dynamic_cast<BLBuildingUnit*>(Prototype(unitType));
    if (building && m_UnitClasses[unitType].BuildingsLeft < building->m_iBuildingNumberLimit)
        ++m_UnitClasses[unitType].BuildingsLeft;
    return building;
}

bool BLPlayer::HasUnitClass(int unitType) const {
    if (unitType < 0 || unitType >= NumUnitClasses)
        return false;
    // Classes that are not production buildings hold -1 and so answer false unless everything is
    // unlocked. A type out of range is refused even then.
    return m_bAllClassesUnlocked || m_UnitClasses[unitType].BuildingsLeft > 0;
}

bool BLPlayer::IsUnitClassEnabled(int unitType) const {
    if (unitType < 0 || unitType >= NumUnitClasses)
        return false;
    const UnitClass& c = m_UnitClasses[unitType];
    // Under a script overlay the script's flag decides alone; otherwise the tech tree must agree
    // too. With IsEnabled true and IsEnabledHier false the class is open under an overlay and
    // closed without one.
    return c.IsScriptOverlay ? c.IsEnabled : c.IsEnabled && c.IsEnabledHier;
}

void BLPlayer::AddBuilding(BLUnit* building) {
    // A null building skips the hierarchy, but the brain is still told and the last call becomes a
    // full recount.
    if (building)
        m_pHierarchy->AddBuilding(building->m_iUnitType);
    if (m_pBrain)
        BLPlayerBrain::OnBuildingAdded(*m_pBrain, building);
    UpdateUnitClassAvailability(building);
}

void BLPlayer::RemoveBuilding(BLUnit* building) {
    if (building)
        m_pHierarchy->RemoveBuilding(building->m_iUnitType);
    if (m_pBrain)
        BLPlayerBrain::OnBuildingRemoved(*m_pBrain, building);
    // Null asks for a full recount. The rule for a single building can only open classes, and
    // whether they must close depends on the laboratories that remain.
    UpdateUnitClassAvailability(nullptr);
}

bool BLPlayer::IsBuildingAccessible(int unitType) const {
    return m_pHierarchy->IsBuildingAccessible(unitType);
}

void BLPlayer::UpdateUnitClassAvailability(BLUnit* building) {
    // The rule only switches things on, so it may run for several laboratories in any order with
    // the same result. Closing is left to the recount below, which clears first.
    auto rule = [this](BLUnit* unit) {
        const BLOwnership ownership = unit->GetOwnership();
        // A laboratory still being placed or appearing opens nothing, nor does one that cannot be
        // targeted or whose ownership does not count for food.
        if (!IsProductionBuilding(unit) || !CountsForFood(ownership) || !unit->IsTargetable() ||
            unit->m_iUnitState == BLUnitState::Placing ||
            unit->m_iUnitState == BLUnitState::BAppear)
            return;
        if (unit->IsType(BLUnitTypeId::RussianLaboratory)) {
            m_UnitClasses[2].IsEnabledHier = true;
            m_UnitClasses[8].IsEnabledHier = true;
            // The tree flag was set just above, so this test now comes down to IsEnabled, with or
            // without an overlay: a class switched off there keeps its upgrade closed. Setting the
            // flag after the test would give the wrong answer following a recount.
            if (IsUnitClassEnabled(2))
                m_Upgrades[2].IsEnabled = true;
            if (IsUnitClassEnabled(8))
                m_Upgrades[13].IsEnabled = true;
        } else if (unit->IsType(BLUnitTypeId::ChineseLaboratory)) {
            m_UnitClasses[42].IsEnabledHier = true;
            m_UnitClasses[28].IsEnabledHier = true;
            // The grenadier class (27), not the clone it unlocks, opens upgrade 2.
            if (IsUnitClassEnabled(27))
                m_Upgrades[2].IsEnabled = true;
            if (IsUnitClassEnabled(28))
                m_Upgrades[13].IsEnabled = true;
        }
    };
    if (building) {
        rule(building);
        return;
    }
    // Everything a laboratory can open is closed before the roster is searched. If the Russian
    // laboratory is gone but a Chinese one stands, classes 2 and 8 stay closed while 42 and 28
    // open again, and upgrades 2 and 13 with them if their classes allow it.
    for (int type : {2, 8, 42, 28})
        m_UnitClasses[type].IsEnabledHier = false;
    m_Upgrades[2].IsEnabled = false;
    m_Upgrades[13].IsEnabled = false;
    ForEachUnitOf(m_iNumber, rule);
}

void BLPlayer::ApplyUpgrade(const BLUpgrade& upgrade) {
    // Upgrade 1, for example, matches the first row and arms types 0 and 26. An upgrade that is in
    // no row changes nothing here. For each type both the armour of units still to be made and
    // that of the live ones is raised.
    for (const auto& row : ArmourUpgrades) {
        if (row[0] != upgrade.Type)
            continue;
        for (int column = 1; column < 3; ++column) {
            const int type = row[column];
            RaiseNewUnitArmor(type, upgrade.IncArmorDelta);
            ForEachUnitOf(m_iNumber, [&](BLUnit* unit) {
                // The prototype is left alone because all players share it; raising it would arm
                // the enemy's new units as well.
                if (unit->m_iUnitType == type && !unit->m_bPrototype)
                    unit->m_iArmor = std::clamp(unit->m_iArmor + upgrade.IncArmorDelta,
                                                unit->m_iMinArmor, unit->m_iMaxArmor);
            });
        }
    }
}

// The prototype's limits hold, as they would for the prototype itself.
void BLPlayer::RaiseNewUnitArmor(int type, int delta) {
    const BLUnit* prototype = Prototype(type);
    if (!prototype || type < 0 || type >= NumUnitClasses)
        return;
    // The first upgrade starts from the prototype's armour, later ones from the value already
    // reached, so they add up. With a prototype of 10, a maximum of 12 and a delta of 5, the
    // stored value is 12.
    const int armour = m_UpgradedArmor[type].value_or(prototype->m_iArmor);
    m_UpgradedArmor[type] =
        std::clamp(armour + delta, prototype->m_iMinArmor, prototype->m_iMaxArmor);
}

void BLPlayer::ArmNewUnit(BLUnit* unit) const {
    if (!unit || unit->m_iUnitType < 0 || unit->m_iUnitType >= NumUnitClasses)
        return;
    // The armour is assigned, not added, so arming the same unit twice gives the same result. With
    // no upgrade for its type the unit keeps the armour it was made with.
    if (const std::optional<int>& armour = m_UpgradedArmor[unit->m_iUnitType])
        unit->m_iArmor = std::clamp(*armour, unit->m_iMinArmor, unit->m_iMaxArmor);
}

// A saved game keeps the completed upgrades, not what they gave: the live units
// keep their saved armour, and the armour of new units is worked out again.
void BLPlayer::RecountNewUnitArmor() {
    // The old values go first, since RaiseNewUnitArmor builds on what is stored: loading into a
    // player who already has upgrades would count them twice.
    for (std::optional<int>& armour : m_UpgradedArmor)
        armour.reset();
    if (!g_pBLUpgradeManager)
        return;
    for (const auto& row : ArmourUpgrades) {
        if (!m_Upgrades[row[0]].IsComplete)
            continue;
        if (const BLUpgrade* upgrade = g_pBLUpgradeManager->FindUpgrade(row[0]))
            for (int column = 1; column < 3; ++column)
                RaiseNewUnitArmor(row[column], upgrade->IncArmorDelta);
    }
}

void BLPlayer::ApplyUpgradeToAllUnits() {
    const BLUpgrade* mines = g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(4) : nullptr;
    if (!mines)
        return;
    // The number of mines is set, not increased, so repeated calls leave it the same. The
    // upgrade's IncArmorDelta serves as that number. Whether the upgrade is complete is not tested
    // here; that is up to the caller.
    ForEachUnitOf(m_iNumber, [&](BLUnit* unit) {
        if (unit->IsType(BLUnitTypeId::RussianBMP) || unit->IsType(BLUnitTypeId::ChineseBMP))
            unit->m_iMines = mines->IncArmorDelta;
    });
}

// ---- Food ----

void BLPlayer::AddFood(int delta) {
    // RemoveFood comes through here with a negative delta. A capacity below zero is reported, not
    // corrected.
    m_iFood += delta;
    if (m_iFood < 0)
        Fatal("BLPlayer::AddFood, Food <0!!!!!!!!!!!");
}

void BLPlayer::AddFoodUsage(int food) {
    m_iFoodUsage += food;
    // Usage of 2 with a change of -5 would give -3; it is logged and held at 0 until
    // RecountFoodUsage, run from Update, works out the real sum.
    if (m_iFoodUsage < 0) {
        BL_Util::GetMainLog().Warning("Detected incorrect food set %d; recalculate", food);
        m_iFoodUsage = 0;
    }
}

void BLPlayer::RemoveFoodUsage(int food) {
    AddFoodUsage(-food);
}

void BLPlayer::RecountFoodUsage() {
    // The sum is built apart and stored at the end, so m_iFoodUsage never holds a partial count.
    int used = 0;
    ForEachUnitOf(m_iNumber, [&](BLUnit* unit) {
        const BLOwnership ownership = unit->GetOwnership();
        if (CountsForFood(ownership) && g_pBLAllUnits && !unit->m_bPrototype)
            used += g_pBLAllUnits->GetFood(unit->m_iUnitType, false);
    });
    m_iFoodUsage = used;
}

// ---- Hot-key groups and selection ----

std::vector<BLUnit*>* BLPlayer::GetHotkeyGroup(int index) {
    // The pointer leads into the player's own array, so it stays valid as long as the player does.
    // Callers must test for null, which an index outside 0 to 9 gives.
    return index >= 0 && index < NumHotkeyGroups ? &m_HotkeyGroups[index] : nullptr;
}

void BLPlayer::AssignHotkeyGroup(int index) {
    std::vector<BLUnit*>* group = GetHotkeyGroup(index);
    if (!group || m_SelectedUnits.empty())
        return;
    // Membership is kept on both sides, in the group and in each unit's index list. The old
    // members drop the index before the group is refilled; otherwise units left out would still
    // claim to belong, and those selected again would list it twice.
    for (BLUnit* unit : *group)
        std::erase(unit->m_HotkeyGroupIndices, index);
    group->clear();
    for (BLUnit* unit : m_SelectedUnits) {
        group->push_back(unit);
        unit->m_HotkeyGroupIndices.push_back(index);
    }
}

void BLPlayer::AddToHotkeyGroup(int index) {
    std::vector<BLUnit*>* group = GetHotkeyGroup(index);
    if (!group)
        return;
    for (BLUnit* unit : m_SelectedUnits) {
        std::vector<int>& listed = unit->m_HotkeyGroupIndices;
        // The unit's own list answers whether it is already a member, so a unit is not added
        // twice. New members go to the end, which keeps the first one, over which the label is
        // drawn, in its place.
        if (std::find(listed.begin(), listed.end(), index) != listed.end())
            continue;
        listed.push_back(index);
        group->push_back(unit);
    }
}

void BLPlayer::ForgetUnit(BLUnit* unit) {
    // Every group, not only those the unit lists: the input may fill a group
    // directly, and a deleted unit must leave no pointer behind.
    for (auto& group : m_HotkeyGroups)
        std::erase(group, unit);
    if (unit)
        unit->m_HotkeyGroupIndices.clear();
}

void BLPlayer::RemoveFromSelection(BLUnit* unit) {
    // This clears more than the selection: boarding orders, the awaited bunker, hot-key groups,
    // the building being placed and the roster's shown unit all let go of the pointer. The unit
    // must still exist at this point, because ForgetUnit writes to it.
    std::erase(m_SelectedUnits, unit);
    std::erase(m_BoardingUnits, unit);
    std::erase(m_CaptureBoarders, unit);
    // Without the bunker the men waiting to enter it have nowhere to go, so the whole waiting list
    // goes too.
    if (m_pCaptureBunker == unit) {
        m_pCaptureBunker = nullptr;
        m_CaptureBoarders.clear();
    }
    if (m_pBoardingTarget == unit)
        m_pBoardingTarget = nullptr;
    ForgetUnit(unit);
    // The pointer and the flag are cleared together, so that no placement goes on without its
    // building.
    if (m_pPlacedBuilding == unit) {
        m_pPlacedBuilding = nullptr;
        m_bPlacingBuilding = false;
    }
    if (g_pUnitRoster)
        g_pUnitRoster->ForgetShownUnit(unit);
}

void BLPlayer::DrawHotkeyGroupLabels() const {
    if (!IsLocal())
        return;
    Zelkor::ZKGraphics& graphics = Zelkor::ZK.Graphics;
    graphics.SetTextForeground(Zelkor::ZKGraphics::MakeColor(255, 255, 255));
    graphics.SetTextTransparent(0);
    for (int index = 0; index < NumHotkeyGroups; ++index) {
        if (m_HotkeyGroups[index].empty())
            continue;
        const BLUnit* first = m_HotkeyGroups[index].front();
        // The label belongs to the group's first member: the point at its full height is
        // projected, and the digit is drawn 16 pixels above that.
        const D3DXVECTOR3 p = first->GetPosition();
        bool inFront = false;
        D3DXVECTOR2 screen;
        BL_Util::WorldToScreen(D3DXVECTOR3(p.x, p.y + first->m_fHeight, p.z), &inFront, screen);
        // A point behind the camera also projects to screen coordinates, so without this test
        // digits would appear for units out of view.
        if (inFront)
            graphics.printf(static_cast<long>(screen.x), static_cast<long>(screen.y) - 16, "%d",
                            index);
    }
}

// ---- Allies and groups ----

bool BLPlayer::IsAlly(int number) const {
    // A player counts as an ally of itself without being in its own list.
    return number == m_iNumber ||
           std::find(m_Allies.begin(), m_Allies.end(), number) != m_Allies.end();
}

bool BLPlayer::IsEnemyOf(const BLPlayer* other) const {
    // Only this player's list is asked, so the answer can differ when the two players are swapped.
    // Null and the player itself are no enemies.
    return other && other != this && !IsAlly(other->m_iNumber);
}

void BLPlayer::SetMainGroup(BLGroup* group, int playerNumber) {
    if (!group) {
        Fatal("BLPlayer::SetMainGroup, Group not found!!!");
        return;
    }
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(playerNumber) : nullptr;
    if (!player)
        return;
    // The link is set in both directions; changing one side alone would leave the group and its
    // player disagreeing about the owner. An unknown player number is passed over silently, a
    // missing group is reported.
    player->m_pMainGroup = group;
    group->m_pOwner = player;
}

// ---- Persistence ----

void BLPlayer::Save(TXMLNode* node) {
    if (node)
        node->SetAttribute("Name", m_sName);
}

void BLPlayer::Load(TXMLNode* node) {
    // Unlike the values of the state, the name is not kept when its attribute is missing: it
    // becomes empty.
    if (node)
        m_sName = node->GetAttribute("Name", "");
}

TXMLNode* BLPlayer::SaveState(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    // The buildings left in each class and the armour of new units are not written, because
    // LoadState works both out again from the units and the completed upgrades.
    TXMLNode* node = parent->AddChild("Player");
    Save(node);
    TXMLNode* state = node->AddChild("State");
    state->AddChildInt("Minerals", m_iMinerals);
    state->AddChild("CombatSide")
        ->SetAttribute("side", BLAllUnits::GetCombatSideName(m_iCombatSide));
    state->AddChildFloat("MineralsToRestore", static_cast<float>(m_iMineralsToRestore));
    AddChildByte(state, "UnitsMoveTogether", m_bUnitsMoveTogether);
    AddChildByte(state, "TimeReturnAvailable", m_bTimeReturnAvailable);
    TXMLNode* upgrades = state->AddChild("Upgrades");
    // The entries carry no type number; their position is the type. Changing the order of upgrades
    // or classes would make older saved games load into the wrong ones.
    for (const Upgrade& upgrade : m_Upgrades) {
        TXMLNode* each = upgrades->AddChild("Upgrade");
        AddChildByte(each, "IsComplete", upgrade.IsComplete);
        AddChildByte(each, "IsEnabled", upgrade.IsEnabled);
        AddChildByte(each, "IsOrdered", upgrade.IsOrdered);
    }
    TXMLNode* classes = state->AddChild("UnitClasses");
    for (const UnitClass& unitClass : m_UnitClasses) {
        TXMLNode* each = classes->AddChild("UnitClass");
        AddChildByte(each, "IsEnabled", unitClass.IsEnabled);
        AddChildByte(each, "IsScriptOverlay", unitClass.IsScriptOverlay);
        AddChildByte(each, "IsEnabledHier", unitClass.IsEnabledHier);
    }
    TXMLNode* statistics = state->AddChild("Statistics");
    statistics->AddChildFloat("fGameTime", m_Statistics.fGameTime);
    statistics->AddChildInt("nUnitsBuilt", m_Statistics.nUnitsBuilt);
    statistics->AddChildInt("nUnitsLost", m_Statistics.nUnitsLost);
    statistics->AddChildInt("nEnemiesKilled", m_Statistics.nEnemiesKilled);
    statistics->AddChildInt("nBuildingsBuilt", m_Statistics.nBuildingsBuilt);
    statistics->AddChildInt("nBuildingsLost", m_Statistics.nBuildingsLost);
    statistics->AddChildInt("nEnemiesBuildingsKilled", m_Statistics.nEnemiesBuildingsKilled);
    state->AddChildInt("AirStrikesOrdered", m_iAirStrikesOrdered);
    state->AddChildVector3("LastAirStrike", m_vLastAirStrike);
    TXMLNode* cooldowns = state->AddChild("SpecAbilityCooldowns");
    for (float cooldown : m_SpecAbilityCooldown)
        cooldowns->AddChildFloat("m_SpecAbilityCooldown", cooldown);
    // The brain writes beside the "State" element, not inside it, and LoadState hands it the same
    // node.
    if (m_pBrain)
        BLPlayerBrain::SaveState(*m_pBrain, node);
    return node;
}

void BLPlayer::LoadState(TXMLNode* node) {
    if (!node)
        return;
    Load(node);
    if (TXMLNode* state = node->FindChild("State")) {
        ReadInt(state, "Minerals", m_iMinerals);
        if (TXMLNode* side = state->FindChild("CombatSide")) {
            const std::string text = side->GetAttribute("side", "");
            // A neutral side would be refused by SetCombatSide below.
            if (BLSaveChecks::PlayerCombatSide(text))
                SetCombatSide(BLAllUnits::GetCombatSide(text));
            else
                Fatal("BLPlayer::LoadState, unknown CombatSide!!!");
        }
        if (state->FindChild("MineralsToRestore"))
            m_iMineralsToRestore = static_cast<int>(
                state->GetChildFloat("MineralsToRestore", float(m_iMineralsToRestore)));
        ReadBool(state, "UnitsMoveTogether", m_bUnitsMoveTogether);
        ReadBool(state, "TimeReturnAvailable", m_bTimeReturnAvailable);
        int index = 0;
        for (TXMLNode* each : TXMLGetChildren(state->FindChild("Upgrades"))) {
            // Surplus entries are ignored, and when there are too few the remaining upgrades keep
            // their present flags.
            if (index >= NumUpgrades)
                break;
            Upgrade& upgrade = m_Upgrades[index++];
            ReadBool(each, "IsComplete", upgrade.IsComplete);
            ReadBool(each, "IsEnabled", upgrade.IsEnabled);
            ReadBool(each, "IsOrdered", upgrade.IsOrdered);
        }
        // This must follow the loop above, since it reads the IsComplete flags just loaded.
        RecountNewUnitArmor();
        index = 0;
        for (TXMLNode* each : TXMLGetChildren(state->FindChild("UnitClasses"))) {
            if (index >= NumUnitClasses)
                break;
            UnitClass& unitClass = m_UnitClasses[index++];
            ReadBool(each, "IsEnabled", unitClass.IsEnabled);
            ReadBool(each, "IsScriptOverlay", unitClass.IsScriptOverlay);
            ReadBool(each, "IsEnabledHier", unitClass.IsEnabledHier);
        }
        // The count is taken from the roster, so the player's units have to be there before the
        // player is loaded; otherwise every class gets its full limit back.
        RecountUnits();
        // For classes 2, 8, 28 and 42 the saved tree flag, and for upgrades 2 and 13 the saved
        // IsEnabled, give way to what the standing laboratories allow. The other classes and
        // upgrades keep what was read.
        UpdateUnitClassAvailability(nullptr);
        if (TXMLNode* statistics = state->FindChild("Statistics")) {
            ReadFloat(statistics, "fGameTime", m_Statistics.fGameTime);
            ReadInt(statistics, "nUnitsBuilt", m_Statistics.nUnitsBuilt);
            ReadInt(statistics, "nUnitsLost", m_Statistics.nUnitsLost);
            ReadInt(statistics, "nEnemiesKilled", m_Statistics.nEnemiesKilled);
            ReadInt(statistics, "nBuildingsBuilt", m_Statistics.nBuildingsBuilt);
            ReadInt(statistics, "nBuildingsLost", m_Statistics.nBuildingsLost);
            ReadInt(statistics, "nEnemiesBuildingsKilled", m_Statistics.nEnemiesBuildingsKilled);
        }
        ReadInt(state, "AirStrikesOrdered", m_iAirStrikesOrdered);
        if (state->FindChild("LastAirStrike"))
            m_vLastAirStrike = state->GetChildVector3("LastAirStrike", m_vLastAirStrike.x,
                                                      m_vLastAirStrike.y, m_vLastAirStrike.z);
        index = 0;
        // All these children have the same name, so FindChild could not tell them apart; they are
        // read by position, straight from their "x" attribute.
        for (TXMLNode* each : TXMLGetChildren(state->FindChild("SpecAbilityCooldowns"))) {
            if (index >= NumCooldowns)
                break;
            m_SpecAbilityCooldown[index] =
                each->GetAttributeFloat("x", m_SpecAbilityCooldown[index]);
            ++index;
        }
    }
    // The saved state reaches only a brain that already exists, so CreateBrain has to come before
    // loading.
    if (m_pBrain)
        BLPlayerBrain::LoadState(*m_pBrain, node);
}

// ---- Mission commands ----

bool BLScript::ChangeMinerals(int amount, int playerNumber) {
    return BLMissionCalls::Seam(&BLMissionCalls::ChangeMinerals, amount, playerNumber)
        .Otherwise([&]() -> bool {
            BLPlayer* player =
                g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(playerNumber) : nullptr;
            if (!player)
                return false;
            if (amount > 0) {
                player->AddMinerals(amount);
                return true;
            }
            // With 100 minerals, -150 is refused and changes nothing, while -100 is taken and
            // leaves 0. An amount of 0 also comes this way and succeeds without a change unless
            // the balance is negative.
            if (player->GetMinerals() < -amount)
                return false;
            player->SubMinerals(-amount);
            return true;
        });
}
