// The brain's base building and unit production: which of its buildings it
// uses, the building it builds next by priority, the unit it orders next by
// weighted chance, and when its army is large enough.
#include <algorithm>
#include <vector>

#include "AI/BL_Brain.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_BuildPlacePoint.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "System/Win32.h"

namespace {

// Answers null for a null unit, a unit without a group, or when there is no BLAI to look the
// number up in.
BLGroup* GroupOf(const BLUnit* unit) {
    if (!unit || unit->m_iGroupNumber < 0 || !g_pBLAI)
        return nullptr;
    return g_pBLAI->FindGroupById(unit->m_iGroupNumber);
}

// A type without a prototype counts as Other, which the unit weights treat like a vehicle.
BLUnitKind UnitKindOf(int type) {
    const BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
    return prototype ? prototype->m_iUnitKind : BLUnitKind::Other;
}

} // namespace

// The entries are used without a null test, which holds because OnBuildingAdded turns null away.
bool BLBrain::HoldsBuildingOfType(int type) const {
    return std::any_of(m_Buildings.begin(), m_Buildings.end(),
                       [type](const BLBuildingUnit* b) { return b->m_iUnitType == type; });
}

// A building trains a unit if it is the producer named in the table, or if its own list of
// creatable units offers that type and marks it accessible.
bool BLBrain::Trains(const BLBuildingUnit* building, const UnitEntry& entry) {
    if (building->m_iUnitType == entry.producer)
        return true;
    return std::any_of(
        building->m_UnitCreatings.begin(), building->m_UnitCreatings.end(),
        [&entry](const BLUnitCreating& c) { return c.Type == entry.type && c.Accesible; });
}

bool BLBrain::AnyBuildingTrains(const UnitEntry& entry) const {
    return std::any_of(m_Buildings.begin(), m_Buildings.end(),
                       [&entry](const BLBuildingUnit* b) { return Trains(b, entry); });
}

// The match is by group name, so a building without a group is not disabled.
bool BLBrain::IsInDisabledGroup(const BLBuildingUnit* building) const {
    const BLGroup* group = GroupOf(building);
    return group &&
           std::find(m_DisabledForBuildingGroups.begin(), m_DisabledForBuildingGroups.end(),
                     group->m_sName) != m_DisabledForBuildingGroups.end();
}

// Sets the access of every table entry whose type this building's own access list names; other
// entries stay as they are.
void BLBrain::GrantAccess(const BLBuildingUnit* building, bool value) {
    std::vector<BLUnitCreating> accesses;
    building->GetBuildingAccesses(accesses);
    for (const BLUnitCreating& access : accesses)
        for (BuildingEntry& entry : m_BuildingTable)
            if (entry.type == access.Type)
                entry.bAccessible = value;
}

// Takes a new building into the brain's use and opens what it makes possible: the units it trains
// and, given a command centre, the buildings it gives access to. A building of a disabled group is
// ignored altogether.
void BLBrain::OnBuildingAdded(BLUnit* unit) {
    auto* building = dynamic_cast<BLBuildingUnit*>(unit);
    if (!building || IsInDisabledGroup(building))
        return;
    m_Buildings.push_back(building);
    for (UnitEntry& entry : m_UnitTable)
        if (Trains(building, entry))
            entry.bAvailable = true;
    if (IsCommandCentre(building->m_iUnitType)) {
        // Buildings that came before the command centre opened nothing at the time, so all of them
        // are gone through now; the new centre is already in the list and is covered too.
        for (BLBuildingUnit* own : m_Buildings)
            GrantAccess(own, true);
    } else if (m_pPlayer && HoldsBuildingOfType(OwnCommandCentreType())) {
        GrantAccess(building, true);
    }
}

void BLBrain::OnBuildingRemoved(BLUnit* building) {
    // Without force, a building of a disabled group is skipped: it was never taken in, or was
    // taken out when its group was disabled.
    UpdateBuildingGroupFlags(dynamic_cast<BLBuildingUnit*>(building), false);
}

// Undoes what OnBuildingAdded did, leaving open whatever the remaining buildings still provide.
// bForce is for DisableToBuildInBuildingsOfGroup, which has already listed the group's name, so
// that the test for disabled groups would otherwise stop the removal.
void BLBrain::UpdateBuildingGroupFlags(BLBuildingUnit* building, bool bForce) {
    if (!building)
        return;
    if (!bForce && IsInDisabledGroup(building))
        return;
    // The building has to leave the list first, because the questions below about what is still
    // held and trained must be answered by the others alone.
    m_Buildings.remove(building);
    // The building leaves every guard zone; a zone left without buildings
    // gives its group back to the idle groups.
    for (auto it = m_GuardGroups.begin(); it != m_GuardGroups.end();) {
        it->zone_units.remove(building);
        // The main idle group's record stays even when empty: its group already stands at the
        // front of m_IdleGroups and must not be added again.
        if (it->zone_units.empty() && !it->bMainIdle) {
            if (it->pGroup)
                m_IdleGroups.push_back({it->pGroup, 0.0f});
            it = m_GuardGroups.erase(it);
        } else {
            ++it;
        }
    }
    // Only units this building trained can become unavailable, and they stay available if another
    // building trains them.
    for (UnitEntry& entry : m_UnitTable)
        if (Trains(building, entry))
            entry.bAvailable = AnyBuildingTrains(entry);
    const int type = building->m_iUnitType;
    // Another building of the same type keeps the access open.
    if (HoldsBuildingOfType(type))
        return;
    if (!IsCommandCentre(type)) {
        GrantAccess(building, false);
        return;
    }
    // With the last command centre gone everything is closed except the first table entry, the
    // centre itself, so that a new one is what the brain can order next.
    for (BuildingEntry& entry : m_BuildingTable)
        entry.bAccessible = false;
    if (!m_BuildingTable.empty()) {
        m_BuildingTable.front().bAccessible = true;
        m_BuildingTable.front().fWeight = 1.0f;
    }
}

// Withdraws a group's buildings from the brain's use. The name stays listed, so buildings that
// join the brain later while in that group are refused as well.
void BLBrain::DisableToBuildInBuildingsOfGroup(const std::string& name) {
    BLGroup* group = g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
    if (!group) {
        BL_Util::GetMainLog().Error("BLBrain::DisableToBuildInBuildingsOfGroup group %s not found",
                                    name.c_str());
        return;
    }
    if (std::find(m_DisabledForBuildingGroups.begin(), m_DisabledForBuildingGroups.end(), name) ==
        m_DisabledForBuildingGroups.end())
        m_DisabledForBuildingGroups.push_back(name);
    // The buildings are gathered first, since UpdateBuildingGroupFlags removes them from
    // m_Buildings and would upset a walk over it.
    std::vector<BLBuildingUnit*> lost;
    for (auto it = m_Buildings.begin(); it != m_Buildings.end(); ++it) {
        if (GroupOf(*it) != group)
            continue;
        auto next = std::next(it);
        if (next != m_Buildings.end() && *next == *it) {
            BL_Util::GetMainLog().Error(
                "BLBrain::DisableToBuildInBuildingsOfGroup identical buildings found in list");
            while (next != m_Buildings.end() && *next == *it)
                ++next;
            lost.push_back(*it);
            // Steps to the last of the equal neighbours, so the loop's increment moves past them;
            // one entry in lost is enough, as the removal drops every copy.
            it = std::prev(next);
            continue;
        }
        lost.push_back(*it);
    }
    for (BLBuildingUnit* building : lost)
        UpdateBuildingGroupFlags(building, true);
}

// Sets the tactic from the brain's share of the targetable bunkers: 1 of 5 gives 0, 3 of 5 gives
// 1, and a map without bunkers gives 1 because 0 >= 0. Tactic 0 makes ComputeUnitWeights favour
// infantry.
void BLBrain::Update_CountStrongpoints() {
    int total = 0, own = 0;
    if (g_pUnitRoster)
        for (BLUnit* unit : g_pUnitRoster->m_Units) {
            if (!unit || unit->GetOwnership() == BLOwnership::Outside || !unit->IsTargetable() ||
                unit->m_iUnitKind != BLUnitKind::Bunker)
                continue;
            ++total;
            if (m_pPlayer && unit->m_pPlayer == m_pPlayer)
                ++own;
        }
    m_enBrainTactic = own >= 0.4f * total ? 1 : 0;
}

// Needs the player to have the class, an accessible table entry and a command centre whose group
// has a free place for it. groupName is written only on success, with the name of that centre's
// group, or empty if it has none. The shuffled order spreads the building over several centres.
bool BLBrain::CanBuild(int type, std::string& groupName) {
    if (!m_pPlayer || !m_pPlayer->HasUnitClass(type))
        return false;
    std::vector<BLBuildingUnit*> centres;
    for (BLBuildingUnit* building : m_Buildings)
        if (IsCommandCentre(building->m_iUnitType))
            centres.push_back(building);
    // A uniform shuffle driven by the game's rand.
    for (int i = static_cast<int>(centres.size()) - 1; i > 0; --i)
        std::swap(centres[i], centres[Platform::WinRand() % (i + 1)]);
    auto entry = std::find_if(m_BuildingTable.begin(), m_BuildingTable.end(),
                              [type](const BuildingEntry& e) { return e.type == type; });
    if (entry == m_BuildingTable.end() || !entry->bAccessible || !g_pBLAI)
        return false;
    for (BLBuildingUnit* centre : centres) {
        const BLGroup* group = GroupOf(centre);
        const std::string name = group ? group->m_sName : std::string();
        if (g_pBLAI->FindFreeBuildPlacePoint(type, name)) {
            groupName = name;
            return true;
        }
    }
    return false;
}

// Zero means the entry cannot be built now, either closed or without a free place anywhere.
float BLBrain::PlaceableWeight(const BuildingEntry& entry) const {
    if (!entry.bAccessible || !g_pBLAI || !g_pBLAI->FindFreeBuildPlacePoint(entry.type, ""))
        return 0.0f;
    return entry.fWeight;
}

// Sets the table's weights, keeps or chooses the building to order, waits for the minerals and
// then places it. The choice in m_enBuildingOrderNeedClass outlasts the run, and Update_OrderUnit
// orders nothing while it is set.
void BLBrain::Update_OrderBuilding() {
    if (!m_pPlayer || m_BuildingTable.empty())
        return;
    // The first entry is the command centre, wanted only while the brain holds none.
    BuildingEntry& centre = m_BuildingTable[0];
    if (HoldsBuildingOfType(OwnCommandCentreType())) {
        if (centre.fWeight > 0.0f)
            centre.fWeight = 0.0f;
    } else if (centre.fWeight == 0.0f) {
        centre.fWeight = 1.0f;
    }
    if (m_BuildingTable.size() > 1)
        m_BuildingTable[1].fWeight = m_pPlayer->m_iFood < m_pPlayer->m_iFoodUsage + 4 ? 1.0f : 0.0f;
    std::string groupName;
    // The remaining entries weigh the same when they can be built, so their place in the table
    // decides. The group name found here is not used.
    for (std::size_t i = 2; i < m_BuildingTable.size(); ++i)
        m_BuildingTable[i].fWeight = CanBuild(m_BuildingTable[i].type, groupName) ? 1.0f : 0.0f;

    groupName.clear();
    // An earlier choice is kept as long as it can still be built, so saving for it is not
    // interrupted by a new choice.
    if (m_enBuildingOrderNeedClass == BLUnit::NoType ||
        !CanBuild(m_enBuildingOrderNeedClass, groupName)) {
        m_enBuildingOrderNeedClass = BLUnit::NoType;
        // The first entry that qualifies wins; the size of its weight does not matter, only that
        // it is above zero.
        for (const BuildingEntry& entry : m_BuildingTable)
            if (PlaceableWeight(entry) > 0.0f && m_pPlayer->HasUnitClass(entry.type) &&
                m_pPlayer->IsUnitClassEnabled(entry.type)) {
                m_enBuildingOrderNeedClass = entry.type;
                break;
            }
        if (m_enBuildingOrderNeedClass == BLUnit::NoType)
            return;
        groupName.clear();
        // Called for the group name alone. Its answer is not tested, since it is false for a first
        // command centre, which has no other centre to stand by; the name then stays empty.
        CanBuild(m_enBuildingOrderNeedClass, groupName);
    }
    const int type = m_enBuildingOrderNeedClass;
    // The choice stays set while minerals are short, which also holds back unit orders so that
    // they do not spend the savings.
    if (!g_pBLAllUnits || m_pPlayer->GetMinerals() < g_pBLAllUnits->GetPrice(type))
        return; // saving up
    // No food test here: a building uses none, and over the food cap the
    // power station it would wait for is this very order.
    BLBuildPlacePoint* point = g_pBLAI ? g_pBLAI->FindFreeBuildPlacePoint(type, "") : nullptr;
    if (!point) {
        // Without a free place the choice is dropped, and the next run chooses again.
        m_enBuildingOrderNeedClass = BLUnit::NoType;
        return;
    }
    // Stays -1 when there is no group name or the name is not found.
    int groupNumber = -1;
    if (!groupName.empty())
        if (BLGroup* group = g_pBLAI->FindGroup(groupName))
            groupNumber = group->m_nNumber;
    // On refusal both the choice and the free point remain, so the next run tries the same
    // building again.
    if (!m_pPlayer->OrderBuilding(type, m_pPlayer, groupNumber, point->GetPosition(), true)) {
        BL_Util::GetMainLog().Error("Building %s can't be build by BLBrain some unknown reason",
                                    BLAllUnits::GetTypeName(type));
        return;
    }
    // Marked as taken at once, before the next search for a free point could offer it again.
    point->SetFree(false);
    // The order may leave nothing being placed: nothing then to hand the point.
    if (BLUnit* placed = m_pPlayer->m_pPlacedBuilding) {
        if (point->HasEntity())
            placed->SetRotation(point->GetRotation());
        placed->SetBuilder(point);
        // The building has been handed to its point, so the player's placing mode is ended here.
        m_pPlayer->m_pPlacedBuilding = nullptr;
        m_pPlayer->m_bPlacingBuilding = false;
        auto* building = dynamic_cast<BLBuildingUnit*>(placed);
        if (building && m_pRallySpawnPoint && building->HasRallyPoint())
            building->SetRallyPoint(m_pRallySpawnPoint->GetPosition());
    }
    // Clearing the choice lets Update_OrderUnit order units again.
    m_enBuildingOrderNeedClass = BLUnit::NoType;
}

// Asks for both the player's permission and a building that trains the type; a type missing from
// the table is not wanted.
bool BLBrain::IsUnitWanted(int type) const {
    if (!m_pPlayer || !m_pPlayer->IsUnitClassEnabled(type))
        return false;
    for (const UnitEntry& entry : m_UnitTable)
        if (entry.type == type)
            return entry.bAvailable;
    return false;
}

// Each kind shares a weight of 1 among its types, so a kind with many types is not ordered more
// for that reason. With 4 infantry types and 5 others they start at 0.25 and 0.2; income above 90
// makes the latter 0.32, minerals above 3500 then 0.512, and tactic 0 raises infantry to 0.8.
void BLBrain::ComputeUnitWeights() {
    int infantry = 0, others = 0;
    for (const UnitEntry& entry : m_UnitTable)
        (UnitKindOf(entry.type) == BLUnitKind::Infantry ? infantry : others)++;
    // A kind with no types gets 1, which avoids a division by zero.
    float infantryWeight = infantry ? 1.0f / infantry : 1.0f;
    float vehicleWeight = others ? 1.0f / others : 1.0f;
    if (m_pPlayer && m_pPlayer->m_iPeriodIncome > 90)
        vehicleWeight *= 1.6f;
    if (m_enBrainTactic == 0)
        infantryWeight *= 3.2f;
    if (m_pPlayer && m_pPlayer->GetMinerals() > 3500)
        vehicleWeight *= 1.6f;
    for (UnitEntry& entry : m_UnitTable) {
        const bool enabled = m_pPlayer && m_pPlayer->IsUnitClassEnabled(entry.type);
        entry.fWeight = enabled ? (UnitKindOf(entry.type) == BLUnitKind::Infantry ? infantryWeight
                                                                                  : vehicleWeight)
                                : 0.0f;
    }
    if (GetCombatSide() != 0)
        return;
    // On combat side 0, type 34 is weighed by the enemy's units of type 11: none gives 0, and 5
    // against 2 of its own gives (5 - 2) * 3 = 9. With enough of its own it keeps the ordinary
    // weight.
    for (UnitEntry& entry : m_UnitTable) {
        if (entry.type != 34)
            continue;
        const int helicopters = QueryUnitCountInForms(11, FORM_ENEMY);
        if (helicopters < 1) {
            entry.fWeight = 0.0f;
            continue;
        }
        const int own = QueryUnitCountInForms(34, FORM_IDLE | FORM_GUARD);
        if (own < helicopters)
            entry.fWeight = static_cast<float>((helicopters - own) * 3);
    }
}

// Draws a type by chance in proportion to the weights of the available entries, or answers NoType
// when they are all zero. With weights 0.25, 0.25 and 0.5 a draw of 0.4 passes the first and lands
// on the second.
int BLBrain::ChooseUnitType() {
    ComputeUnitWeights();
    float sum = 0.0f;
    for (const UnitEntry& entry : m_UnitTable)
        if (entry.bAvailable)
            sum += entry.fWeight;
    if (sum == 0.0f)
        return BLUnit::NoType;
    const float r = Zelkor::ZK.Math.GetRandomMinMax(0.0f, sum);
    float running = 0.0f;
    for (const UnitEntry& entry : m_UnitTable) {
        // Entries of zero weight must be skipped: a draw of exactly 0 would satisfy the test below
        // and pick one of them. The filter also matches the one used for the sum.
        if (!entry.bAvailable || entry.fWeight == 0.0f)
            continue;
        running += entry.fWeight;
        if (r <= running)
            return entry.type;
    }
    return BLUnit::NoType;
}

// Orders one unit at a time, once no building is being saved for. The chosen type is remembered
// between runs while minerals or food are short, and is drawn again if it is no longer wanted.
void BLBrain::Update_OrderUnit() {
    if (!m_bUnitOrderAvailable || m_enBuildingOrderNeedClass != BLUnit::NoType || !m_pPlayer)
        return;
    if (m_enUnitOrderNeedClass == BLUnit::NoType || !IsUnitWanted(m_enUnitOrderNeedClass)) {
        m_enUnitOrderNeedClass = ChooseUnitType();
        if (m_enUnitOrderNeedClass == BLUnit::NoType)
            return;
    }
    const int type = m_enUnitOrderNeedClass;
    if (!g_pBLAllUnits || m_pPlayer->GetMinerals() < g_pBLAllUnits->GetPrice(type))
        return; // saving up
    // At the food cap the building would refuse the order (and report it):
    // wait for a power station, which the building order wants by now.
    if (m_pPlayer->m_iFood < g_pBLAllUnits->GetFood(type, true) + m_pPlayer->m_iFoodUsage)
        return;
    auto entry = std::find_if(m_UnitTable.begin(), m_UnitTable.end(),
                              [type](const UnitEntry& e) { return e.type == type; });
    if (entry == m_UnitTable.end() || entry->producer == BLUnit::NoType)
        return;
    std::vector<BLBuildingUnit*> idle;
    // Only buildings with an empty task list qualify, so orders do not queue up behind one
    // another.
    for (BLBuildingUnit* building : m_Buildings)
        if (Trains(building, *entry) && building->m_BuildingTasks.empty())
            idle.push_back(building);
    if (!idle.empty()) {
        // The remainder is at most 32766, so the share stays below 1; a share of 0.5 among 3
        // buildings gives index 1. The min keeps the index in range should the product round up.
        const float share = static_cast<float>(Platform::WinRand() % 32767) / 32767.0f;
        const std::size_t index =
            std::min(idle.size() - 1, static_cast<std::size_t>(share * idle.size()));
        idle[index]->OrderUnitOfType(type, m_pUnitOrderGroup ? m_pUnitOrderGroup->m_sName : "");
    }
    // Cleared even when every fitting building was busy, so the next run draws a type afresh.
    m_enUnitOrderNeedClass = BLUnit::NoType;
}

// Stops unit orders when the brain's army is large enough against the enemy's, and then fits the
// attack's size to the units there are.
void BLBrain::Update_UnitOrderAvailabability() {
    class QUCF_IsMatchEnemy : public QUCF_IsMatch {
    public:
        bool IsMatch(BLUnit* unit) override {
            // The enemy is counted as living infantry and vehicles that stand for themselves, so
            // buildings and other kinds do not raise the limit.
            return IsAliveUnit(unit) && StandsForItself(unit) &&
                   (unit->m_iUnitKind == BLUnitKind::Infantry ||
                    unit->m_iUnitKind == BLUnitKind::Vehicle);
        }
    } enemyTest;
    std::vector<BLUnit*> enemies;
    QueryUnitsInForms(enemyTest, FORM_ENEMY, enemies);
    const int e = static_cast<int>(enemies.size());
    const int o = QueryUnitCountInForms(FORM_IDLE | FORM_ATTACK | FORM_GUARD);
    // Up to 20 units of its own the brain keeps ordering, however few enemies there are.
    if (o <= 20) {
        m_bUnitOrderAvailable = true;
        return;
    }
    // Above that it orders only while it has fewer than twice the enemy's number: 30 units against
    // 16 go on, against 15 they stop.
    m_bUnitOrderAvailable = o < 2 * e;
    if (!m_bUnitOrderAvailable) {
        // With orders stopped, the attack may not ask for more than the idle and sent units less
        // 2. With 10 idle and 5 sent the limit is 13: a request for 16 becomes 13, one for 12
        // stays.
        const int t = QueryUnitCountInForms(FORM_IDLE) + m_attack.sended_units - 2;
        if (t <= m_attack.estimation.asked_number)
            m_attack.estimation.asked_number = t;
    }
}
