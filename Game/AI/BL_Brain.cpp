/*
 * Holds the frame of a computer player: its unit and building tables, its task schedule, its lists
 * of groups and the searches over them. The calls at the end forward to one brain; Start hands
 * over the player before Create fills the tables, and SetEnable then makes the order group and the
 * first idle group. From there RunTasks moves the timers and runs what fell due, in the order set
 * by the constructor. The tasks share the idle, attack, bunker and guard lists, which hold plain
 * pointers, so OnGroupDeleted and ForgetBuilding must be told of whatever goes away.
 */
#include "AI/BL_Brain.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// The side tables, in priority order: the command centre first, then the
// power station.
constexpr int RussianUnits[] = {0, 2, 1, 7, 8, 9, 10};
constexpr int RussianBuildings[] = {18, 22, 19, 21, 20};
constexpr int ChineseUnits[] = {26, 27, 28, 35, 33, 34, 29, 42};
constexpr int ChineseBuildings[] = {43, 47, 44, 46, 45};

// Answers 0 for a null group, so the debug lines can print a size without a check of their own.
int GroupSize(const BLGroup* group) {
    return group ? static_cast<int>(group->m_Units.size()) : 0;
}

// Works on any list whose records have a pGroup, which lets four unrelated record types share one
// loop. It appends to out without clearing it, so the results of several lists add up.
template <class Records>
void AppendGroupUnits(const Records& records, BLBrain::QUCF_IsMatch& test,
                      std::vector<BLUnit*>& out) {
    for (const auto& record : records)
        if (record.pGroup)
            for (BLUnit* unit : record.pGroup->m_Units)
                if (unit && test.IsMatch(unit))
                    out.push_back(unit);
}

// The brains alive, so a building being deleted can leave their lists.
std::vector<BLBrain*>& LiveBrains() {
    // A function-local static is built at its first use, so it exists before the first brain
    // registers, whatever the order in which globals are set up.
    static std::vector<BLBrain*> brains;
    return brains;
}

} // namespace

// Each row gives the group size, the force time and then three pairs of units and wait. The unit
// counts run downwards: the first preset pairs 7 with no wait, 5 with 30 and 0 with 90, so busier
// zones are served again sooner.
const BLBrain::SpecAbilityProps BLBrain::SpecAbilityPresets[3] = {
    {3, 90.0f, {7, 0.0f}, {5, 30.0f}, {0, 90.0f}},
    {2, 45.0f, {7, 0.0f}, {5, 25.0f}, {0, 45.0f}},
    {2, 0.0f, {7, 0.0f}, {5, 15.0f}, {0, 30.0f}},
};

BLBrain::~BLBrain() {
    // ForgetBuilding walks this list and dereferences every entry, so a brain has to leave it
    // before its memory goes.
    std::erase(LiveBrains(), this);
}

// Compares addresses only and never reads through the pointer, so it also works while the building
// is being destroyed. It visits every living brain, since the caller need not know which one lists
// the building.
void BLBrain::ForgetBuilding(const BLBuildingUnit* building) {
    for (BLBrain* brain : LiveBrains()) {
        brain->m_Buildings.remove_if(
            [building](const BLBuildingUnit* own) { return own == building; });
        // Guard zones list it too; a zone keeps its group until the next rebuild.
        for (GuardGroupRecord& record : brain->m_GuardGroups)
            record.zone_units.remove_if(
                [building](const BLUnit* unit) { return unit == building; });
    }
}

BLBrain::BLBrain() {
    // From here on the address of this object is kept in the list, and the registrations below
    // keep addresses of its members. A brain must therefore stay where it was built and not be
    // copied or moved.
    LiveBrains().push_back(this);
    RegisterVar("m_bEnable", &m_bEnable);
    RegisterHolder("m_pUnitOrderGroup", MakeGroupPtrHolder(&m_pUnitOrderGroup));
    RegisterVar("m_enUnitOrderNeedClass", &m_enUnitOrderNeedClass);
    RegisterVar("m_enBuildingOrderNeedClass", &m_enBuildingOrderNeedClass);
    RegisterVar("m_enBrainTactic", &m_enBrainTactic);
    RegisterVar("m_gen_group_number", &m_gen_group_number);
    RegisterVar("m_bUnitOrderAvailable", &m_bUnitOrderAvailable);
    // Gives the properties defined values before their addresses are registered; the registrations
    // themselves set nothing.
    m_spec_ability_props = SpecAbilityPresets[0];
    SpecAbilityProps& props = m_spec_ability_props;
    RegisterVar("m_spec_ability_props.nSpecAbilityGroupSize", &props.nSpecAbilityGroupSize);
    RegisterVar("m_spec_ability_props.fForceTimeToApply", &props.fForceTimeToApply);
    RegisterVar("m_spec_ability_props.gs_to_time_0.units", &props.gs_to_time_0.units);
    RegisterVar("m_spec_ability_props.gs_to_time_0.next_time", &props.gs_to_time_0.next_time);
    RegisterVar("m_spec_ability_props.gs_to_time_1.units", &props.gs_to_time_1.units);
    RegisterVar("m_spec_ability_props.gs_to_time_1.next_time", &props.gs_to_time_1.next_time);
    RegisterVar("m_spec_ability_props.gs_to_time_2.units", &props.gs_to_time_2.units);
    RegisterVar("m_spec_ability_props.gs_to_time_2.next_time", &props.gs_to_time_2.next_time);
    RegisterVar("m_attack.cur_group_size", &m_attack.cur_group_size);
    RegisterVar("m_attack.debug.groups_ready", &m_attack.debug.groups_ready);
    RegisterVar("m_attack.debug.units_ready_in_last", &m_attack.debug.units_ready_in_last);
    // The registered name is the string, which here differs from the member's own name. Renaming a
    // member leaves the string as it is, while changing the string changes the name under which
    // the value is known.
    RegisterVar("m_attack.enemy_zone.center", &m_attack.zone_center);
    RegisterVar("m_attack.enemy_zone.radius", &m_attack.zone_radius);
    RegisterVar("m_attack.estimation.asked_number", &m_attack.estimation.asked_number);
    RegisterVar("m_attack.estimation.near_to_pt", &m_attack.estimation.near_to_pt);
    RegisterVar("m_attack.force_time_to_attack", &m_attack.force_time_to_attack);
    RegisterVar("m_attack.sended_units", &m_attack.sended_units);
    RegisterVar("m_attack.state", &m_attack.state);

    // The order of the rows is the order in which tasks due in the same frame run. The uneven
    // periods keep most of them from falling due together.
    const struct {
        TaskFunction task;
        float period;
    } schedule[] = {
        {&BLBrain::Update_RepairBuildings, 0.95f},
        {&BLBrain::Update_UnitOrderAvailabability, 4.37f},
        {&BLBrain::Update_CheckAttackBase, 4.0f},
        {&BLBrain::Update_CountStrongpoints, 5.03f},
        {&BLBrain::Update_OrderBuilding, 7.235f},
        {&BLBrain::Update_GuardGroups, 10.31f},
        {&BLBrain::Update_Groups, 1.17f},
        {&BLBrain::Update_UnitReactions, 0.7f},
        {&BLBrain::Update_DefendBase, 2.15f},
        {&BLBrain::Update_BunkerGroups, 2.13f},
        {&BLBrain::Update_AttackProgress, 9.45f},
        {&BLBrain::Update_OrderUnit, 1.02f},
        {&BLBrain::Update_BattleZones, 1.33f},
        {&BLBrain::Update_BunkerCapture, 11.0f},
        {&BLBrain::Update_SpecAbilities, 2.31f},
    };
    // The timer starts at a full period, so nothing runs at once: repairs first fall due after
    // 0.95, bunker capture only after 11.
    for (const auto& entry : schedule)
        m_Tasks.push_back({entry.task, entry.period, entry.period, false});
    // One flag for each ability row, all starting at 0.
    m_SpecAbilityFlags.assign(NumSpecAbilityRows, 0);
}

// Needs the player set beforehand, because the side picks the tables and the player's hierarchy
// names the producers.
void BLBrain::Create() {
    if (!m_pPlayer) {
        Zelkor::ZK.FatalError("BLBrain::Create, Where Player???", "Error");
        return; // nothing to fill the tables for
    }
    // Emptying both tables first means a second call rebuilds them instead of doubling the
    // entries.
    m_UnitTable.clear();
    m_BuildingTable.clear();
    const int side = GetCombatSide();
    // With a side other than 0 or 1 all four pointers stay null, so both loops below end at once
    // and the tables remain empty.
    const int *units = nullptr, *unitsEnd = nullptr, *buildings = nullptr, *buildingsEnd = nullptr;
    if (side == 1) {
        units = std::begin(RussianUnits), unitsEnd = std::end(RussianUnits);
        buildings = std::begin(RussianBuildings), buildingsEnd = std::end(RussianBuildings);
    } else if (side == 0) {
        units = std::begin(ChineseUnits), unitsEnd = std::end(ChineseUnits);
        buildings = std::begin(ChineseBuildings), buildingsEnd = std::end(ChineseBuildings);
    }
    for (const int* type = units; type != unitsEnd; ++type) {
        // Without a hierarchy the entry is still added, with NoType as its producer.
        int producer = BLUnit::NoType;
        if (m_pPlayer->m_pHierarchy)
            producer = m_pPlayer->m_pHierarchy->m_Trainers[*type].second;
        m_UnitTable.push_back({*type, producer, false, 0.0f});
    }
    for (const int* type = buildings; type != buildingsEnd; ++type)
        m_BuildingTable.push_back({*type, BLUnit::NoType, false, 0.0f});
}

int BLBrain::GetCombatSide() const {
    if (!m_pPlayer) {
        Zelkor::ZK.FatalError("BLBrain::GetCombatSide, Where Player???", "Error");
        return -1; // no side: the caller finds no table and no names
    }
    return m_pPlayer->m_iCombatSide;
}

// Player 3 on side 0 gets "03_Chi", and on side 1 "03_Rus". When it answers false, prefix already
// holds the number part, "03_", and not an empty string.
bool BLBrain::MakePlayerPrefix(std::string& prefix) const {
    char number[16];
    std::snprintf(number, sizeof(number), "%02i_", m_pPlayer ? m_pPlayer->m_iNumber : 0);
    prefix = number;
    const int side = GetCombatSide();
    if (side == 0)
        prefix += "Chi";
    else if (side == 1)
        prefix += "Rus";
    else
        return false;
    return true;
}

// The front record of m_IdleGroups counts as the main one. Adding at the back makes a main group
// only when the list is empty; atFront serves the case where other idle groups outlived the old
// main group.
void BLBrain::CreateMainIdleGroup(bool atFront) {
    const int number = m_pPlayer ? m_pPlayer->m_iNumber : -1;
    BLGroup* group = BLScript::GetOrCreateGroup(GenerateUnusedGroupName("MainIdleGroup"), number);
    if (!group)
        return;
    group->SetRelationMode(true);
    if (atFront)
        m_IdleGroups.push_front({group, 0.0f});
    else
        m_IdleGroups.push_back({group, 0.0f});
}

void BLBrain::SetEnable(bool bRestoring) {
    // Set before any group is made, since OnGroupDeleted replaces a lost main idle group only
    // while this is true.
    m_bEnable = true;
    if (m_pPlayer)
        m_pPlayer->m_bAllClassesUnlocked = true;

    std::string prefix;
    int owner = -1;
    if (!MakePlayerPrefix(prefix)) {
        Zelkor::ZK.FatalError("BLBrain::SetEnable, Unknown Player's CombatSide!!!", "Error");
    } else if (g_pBLGameProcess) {
        // The number of the player who plays this side.
        const int side = GetCombatSide();
        owner = side == 0 ? g_pBLGameProcess->m_iDemonsPlayerNumber
                          : g_pBLGameProcess->m_iHumansPlayerNumber;
        // A negative number means the game process names no player for the side; the first player
        // found on that side is taken then. If there is none, owner stays -1.
        if (owner < 0)
            for (auto& player : g_pBLGameProcess->m_Players)
                if (player && player->m_iCombatSide == side) {
                    owner = player->m_iNumber;
                    break;
                }
    }
    // For player 1 on side 1 this gives "01_Rus_UOG"; the spawn point below is looked up as
    // "01_Rus_SP".
    const std::string orderName = prefix + "_UOG";
    m_pUnitOrderGroup = BLScript::GetOrCreateGroup(orderName, owner);
    BLPlayer::GetGroup(orderName, -1, 1);

    // When a saved game is being restored the list is left alone, so no extra group gets in front
    // of the restored ones and becomes the main one.
    if (m_IdleGroups.empty() && !bRestoring)
        CreateMainIdleGroup(false);

    m_pRallySpawnPoint = g_pBLAI ? g_pBLAI->FindSpawnPoint(prefix + "_SP") : nullptr;
    // Reaches only the buildings already in the list at this moment. Without a spawn point they
    // keep the rally points they have.
    if (m_pRallySpawnPoint)
        for (BLBuildingUnit* building : m_Buildings)
            if (building->HasRallyPoint())
                building->SetRallyPoint(m_pRallySpawnPoint->GetPosition());

    // Starts the countdown to the guard zone rebuild at 180.
    m_fGuardRebuildTimer = 180.0f;
}

// Only marks tasks as due; RunDueTasks runs them.
void BLBrain::TickTaskTimers(float dt) {
    for (BrainTask& entry : m_Tasks) {
        entry.fTimer -= dt;
        if (entry.fTimer < 0.0f) {
            entry.bDue = true;
            // Adding the period, instead of restarting from it, keeps the rhythm exact. One period
            // is added per call, so a long frame is caught up over the next ones: with a period of
            // 0.7 and a step of 2.0 the timer goes from 0.7 to -1.3, then to -0.6, and the task is
            // due again on the next call. Several expiries before a run still give one run, as
            // bDue is a single flag.
            entry.fTimer += entry.fPeriod;
        }
    }
}

void BLBrain::RunDueTasks() {
    for (std::size_t i = 0; i < m_Tasks.size(); ++i) {
        if (!m_Tasks[i].bDue)
            continue;
        (this->*m_Tasks[i].task)();
        // Cleared after the task returns, so a mark set while the task was running is dropped too.
        m_Tasks[i].bDue = false;
    }
}

float BLBrain::GetTaskPeriod(TaskFunction task) const {
    for (const BrainTask& entry : m_Tasks)
        if (entry.task == task)
            return entry.fPeriod;
    // The function is not in the schedule.
    return 0.0f;
}

std::string BLBrain::GenerateGroupName(const std::string& base) {
    // One counter serves every base name, and it grows before use: a new brain's first name ends
    // in "_1", and the next ends in "_2" even for another base.
    ++m_gen_group_number;
    return base + "_" + std::to_string(m_gen_group_number);
}

std::string BLBrain::GenerateUnusedGroupName(const std::string& base) {
    // Every brain counts its own names: with two computer players the second
    // would otherwise take over the first one's groups of the same name.
    std::string name = GenerateGroupName(base);
    // Ends because each try raises the counter. If "MainIdleGroup_1" is taken, "MainIdleGroup_2"
    // is tried next. Without the AI object there is nothing to search, and the first name is used.
    while (g_pBLAI && g_pBLAI->FindGroup(name))
        name = GenerateGroupName(base);
    return name;
}

bool BLBrain::IsAliveUnit(const BLUnit* unit) {
    return unit && unit->IsTargetable() && unit->GetOwnership() != BLOwnership::Outside;
}

bool BLBrain::StandsForItself(const BLUnit* unit) {
    return unit && unit->IsSquadLeader();
}

// Appends the matches of every form whose bit is set in mask, in the fixed order below. Duplicates
// are not removed: a group held by records of two requested forms, such as a main idle group lent
// to a guard zone, adds its units twice.
void BLBrain::QueryUnitsInForms(QUCF_IsMatch& predicate, int mask,
                                std::vector<BLUnit*>& out) const {
    if (mask & FORM_IDLE)
        AppendGroupUnits(m_IdleGroups, predicate, out);
    if (mask & FORM_ATTACK)
        AppendGroupUnits(m_attack.groups, predicate, out);
    if (mask & FORM_BUNKER)
        AppendGroupUnits(m_BunkerGroups, predicate, out);
    if (mask & FORM_GUARD)
        AppendGroupUnits(m_GuardGroups, predicate, out);
    if (mask & FORM_BUILDINGS)
        for (BLBuildingUnit* building : m_Buildings)
            if (building && predicate.IsMatch(building))
                out.push_back(building);
    // Enemies come from the roster of all units, not from the brain's own lists, so this bit costs
    // a full pass over the roster for each hostile player.
    if ((mask & FORM_ENEMY) && m_pPlayer && g_pBLGameProcess && g_pUnitRoster) {
        for (auto& player : g_pBLGameProcess->m_Players) {
            if (!player || player.get() == m_pPlayer || m_pPlayer->IsAlly(player->m_iNumber))
                continue;
            // A player's units are picked by their player number: the side
            // segments of the unit list need not match player numbers.
            for (BLUnit* unit : g_pUnitRoster->m_Units)
                if (unit && unit->m_iPlayer == player->m_iNumber && predicate.IsMatch(unit))
                    out.push_back(unit);
        }
    }
}

// Counts the units that stand for themselves, so a squad adds one through its leader, however many
// members it has.
int BLBrain::QueryUnitCountInForms(int type, int mask) const {
    class QUCF_IsMatchByClass : public QUCF_IsMatch {
    public:
        explicit QUCF_IsMatchByClass(int type) : m_iType(type) {}
        bool IsMatch(BLUnit* unit) override {
            return IsAliveUnit(unit) && unit->m_iUnitType == m_iType && StandsForItself(unit);
        }

    private:
        int m_iType;
    } test(type);
    std::vector<BLUnit*> units;
    QueryUnitsInForms(test, mask, units);
    return static_cast<int>(units.size());
}

int BLBrain::QueryUnitCountInForms(int mask) const {
    class QUCF_IsMatchAny : public QUCF_IsMatch {
    public:
        bool IsMatch(BLUnit* unit) override { return IsAliveUnit(unit) && StandsForItself(unit); }
    } test;
    std::vector<BLUnit*> units;
    QueryUnitsInForms(test, mask, units);
    return static_cast<int>(units.size());
}

// A unit without a player is no enemy, nor is one that is dead or out of play. A brain without a
// player has no enemies at all.
bool BLBrain::BLIsEnemy::IsEnemy(const BLUnit* other) const {
    const BLPlayer* own = m_pBrain ? m_pBrain->m_pPlayer : nullptr;
    if (!own || !IsAliveUnit(other) || !other->m_pPlayer || other->m_pPlayer == own)
        return false;
    return !own->IsAlly(other->m_pPlayer->m_iNumber);
}

// Drops the records only; the group itself is left to the caller.
void BLBrain::OnGroupDeleted(BLGroup* group) {
    if (!group)
        return;
    if (m_pUnitOrderGroup == group)
        m_pUnitOrderGroup = nullptr;
    // Must be read before the removals below, after which the front record would already be a
    // different group.
    const bool wasMain = !m_IdleGroups.empty() && m_IdleGroups.front().pGroup == group;
    auto holds = [group](const auto& record) { return record.pGroup == group; };
    m_IdleGroups.remove_if(holds);
    m_attack.groups.remove_if(holds);
    m_BunkerGroups.remove_if(holds);
    m_GuardGroups.remove_if(holds);
    // The first idle group is where free units gather: a brain at work
    // always has one.
    if (wasMain && m_bEnable)
        CreateMainIdleGroup(true);
}

// Answers 0 both for an invalid type and for a missing prototype, so callers can pass any number.
int BLBrain::GetUnitClassCategory(int type) {
    if (!g_pBLAllUnits || type < 0 || type >= BLAllUnits::NumTypes)
        return 0;
    const BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
    return prototype ? prototype->GetSpeciesLevel() : 0;
}

void BLBrain::SetUnitClassFlags() {
    for (int& flags : m_UnitClassFlags)
        flags |= UnitClassFlag;
}

void BLBrain::ResetUnitClassTable() {
    // Clears just this one bit in classes of category 8 and leaves other bits alone. It relies on
    // the prototypes: before they exist every category reads 0 and nothing is cleared.
    for (int type = 0; type < BLAllUnits::NumTypes; ++type)
        if (GetUnitClassCategory(type) == 8)
            m_UnitClassFlags[type] &= ~UnitClassFlag;
}

void BLBrain::DebugDraw(int x, int y) {
    Zelkor::ZKGraphics& graphics = Zelkor::ZK.Graphics;
    graphics.SetTextForeground(Zelkor::ZKGraphics::MakeColor(250, 250, 50));
    graphics.SetColor(Zelkor::ZKGraphics::MakeColor(250, 0, 50));
    if (m_enUnitOrderNeedClass == BLUnit::NoType)
        graphics.printf(x, y, "UnitWant:   ---");
    else
        graphics.printf(x, y, "UnitWant:   %s", BLAllUnits::GetTypeName(m_enUnitOrderNeedClass));
    if (m_pUnitOrderGroup)
        graphics.printf(x, y + 30, "OrderGroup: %i", GroupSize(m_pUnitOrderGroup));
    const int inMain = m_IdleGroups.empty() ? 0 : GroupSize(m_IdleGroups.front().pGroup);
    graphics.printf(x, y + 40, "idle groups:  %i; in main: %d units",
                    static_cast<int>(m_IdleGroups.size()), inMain);
    graphics.printf(x, y + 50, "attack groups:  %i", static_cast<int>(m_attack.groups.size()));
    // The guard line follows the attack block: it sits at y + 60 when no attack is planned and
    // moves to y + 90 when the three attack lines take its place.
    int guardLine = y + 60;
    // Besides choosing when to draw, this test keeps the state within the bounds of StateNames
    // below.
    if (m_attack.state == 1 || m_attack.state == 2) {
        const D3DXVECTOR3 c = m_attack.zone_center;
        const float r = m_attack.zone_radius;
        graphics.Line3D(c, D3DXVECTOR3(c.x + r, c.y, c.z));
        graphics.Line3D(c, D3DXVECTOR3(c.x, c.y, c.z + r));
        for (const D3DXVECTOR3& p : m_attack.gather_points) {
            graphics.Line3D(p, D3DXVECTOR3(p.x + 256.0f, p.y, p.z));
            graphics.Line3D(p, D3DXVECTOR3(p.x, p.y, p.z + 256.0f));
        }
        graphics.printf(x, y + 60, "groups ready: %d ready in last: %d",
                        m_attack.debug.groups_ready, m_attack.debug.units_ready_in_last);
        graphics.printf(x, y + 70, "Need units: %d units allocated: %d",
                        m_attack.estimation.asked_number, m_attack.sended_units);
        static const char* const StateNames[] = {"Indefinete", "Prepare", "Attack"};
        graphics.printf(x, y + 80, "Global attack state: %s", StateNames[m_attack.state]);
        guardLine = y + 90;
    }
    if (!m_BunkerGroups.empty()) {
        // Only the first bunker group's assembly point is marked, with a cross reaching 255 to
        // each side.
        const D3DXVECTOR3 p = m_BunkerGroups.front().group_point;
        graphics.Line3D(D3DXVECTOR3(p.x - 255.0f, p.y, p.z), D3DXVECTOR3(p.x + 255.0f, p.y, p.z));
        graphics.Line3D(D3DXVECTOR3(p.x, p.y, p.z - 255.0f), D3DXVECTOR3(p.x, p.y, p.z + 255.0f));
    }
    graphics.SetColor(Zelkor::ZKGraphics::MakeColor(0, 250, 150));
    int guarded = 0;
    for (const GuardGroupRecord& record : m_GuardGroups) {
        // The main-idle record is neither drawn nor added to the unit sum, yet the group count
        // printed at the end includes it.
        if (record.bMainIdle)
            continue;
        D3DXVECTOR3 c = record.center;
        c.y = (g_pBLTerrain ? g_pBLTerrain->GetHeight(c.x, c.z) : c.y) + 100.0f;
        graphics.Line3D(c, D3DXVECTOR3(c.x + record.radius, c.y, c.z));
        graphics.Line3D(c, D3DXVECTOR3(c.x, c.y, c.z + record.radius));
        guarded += GroupSize(record.pGroup);
    }
    graphics.printf(x, guardLine, "Guard groups: %d; main units in: %d",
                    static_cast<int>(m_GuardGroups.size()), guarded);
}

// ---- The player's calls (Simulation/Match/BL_PlayerBrain.h) ----

void std::default_delete<BLBrain>::operator()(BLBrain* brain) const {
    // The class is complete here, so its destructor really runs. Code that holds a std::unique_ptr
    // to a brain can then do with a forward declaration.
    delete brain;
}

namespace BLPlayerBrain {

// The new brain is already registered with the living ones but has no player and empty tables
// until Start is called.
std::unique_ptr<BLBrain> Make() {
    return std::make_unique<BLBrain>();
}

void Start(BLBrain& brain, BLPlayer* player) {
    // Has to come before Create, which reports a fatal error and fills nothing without a player.
    brain.SetPlayer(player);
    brain.Create();
}

bool IsEnabled(const BLBrain& brain) {
    return brain.m_bEnable;
}

void SetEnable(BLBrain& brain, bool restoring) {
    brain.SetEnable(restoring);
}

// Does not look at m_bEnable itself; the caller decides whether the brain may run. Ticking first
// lets a task that expires in this frame run in this frame.
void RunTasks(BLBrain& brain, float frameTime) {
    brain.TickTaskTimers(frameTime);
    brain.RunDueTasks();
}

void OnBuildingAdded(BLBrain& brain, BLUnit* building) {
    brain.OnBuildingAdded(building);
}

// Takes no brain, as the building is removed from the lists of all of them.
void ForgetBuilding(const BLBuildingUnit* building) {
    BLBrain::ForgetBuilding(building);
}

void OnBuildingRemoved(BLBrain& brain, BLUnit* building) {
    brain.OnBuildingRemoved(building);
}

void OnGroupDeleted(BLBrain& brain, BLGroup* group) {
    brain.OnGroupDeleted(group);
}

void SaveState(BLBrain& brain, TXMLNode* parent) {
    brain.SaveState(parent);
}

void LoadState(BLBrain& brain, TXMLNode* parent) {
    brain.LoadState(parent);
}

void DisableToBuildInBuildingsOfGroup(BLBrain& brain, const std::string& name) {
    brain.DisableToBuildInBuildingsOfGroup(name);
}

int AllocateUnitsForGroup(BLBrain& brain, BLGroup* group, int count) {
    // The three equal shares favour no kind of unit.
    return brain.AllocateUnitsForGroup(group, count, 1.0f, 1.0f, 1.0f);
}

void DebugDraw(BLBrain& brain, int x, int y) {
    brain.DebugDraw(x, y);
}

} // namespace BLPlayerBrain
