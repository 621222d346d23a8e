// Groups: membership with the owner checks, the modes they give their units,
// the orders missions give through them, squads formed out of them and the
// hand-over to another player.
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_MissionCalls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Foundation/Data/BL_SaveChecks.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Simulation/Core/BL_MatchEvents.h"

namespace {

bool LoadingSave() {
    return g_pGameState && g_pGameState->LoadingSavedState();
}

// Without an owner or a game process no group counts as local, and SetRelationMode then picks the
// Other modes.
bool IsLocalOwner(const BLPlayer* owner) {
    return owner && g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer == owner;
}

// Swaps the Local and Other sides and keeps the counted or uncounted half, so LocalCounted becomes
// OtherCounted. Applying it twice gives the first mode back; Outside has no side and passes
// through unchanged.
BLOwnership MapMode(BLOwnership mode) {
    switch (mode) {
    case BLOwnership::LocalCounted:
        return BLOwnership::OtherCounted;
    case BLOwnership::LocalUncounted:
        return BLOwnership::OtherUncounted;
    case BLOwnership::OtherCounted:
        return BLOwnership::LocalCounted;
    case BLOwnership::OtherUncounted:
        return BLOwnership::LocalUncounted;
    default:
        return mode;
    }
}

// Left squared to spare the root, so it must be compared with a squared radius. Height counts too.
float DistanceSquared(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

} // namespace

// ---- The Group element ----

void BLGroup::Load(TXMLNode* node) {
    if (!node)
        return;
    m_sName = node->GetAttribute("Name", "");
    m_nNumber = node->GetChildInt("Number", -1);
    LoadId(node);
    if (g_pBLAI)
        for (const BLGroup* other : g_pBLAI->m_Groups) {
            // The group may already stand in the list and would clash with itself.
            if (other == this)
                continue;
            const std::string clash =
                BLSaveChecks::GroupClash(m_nNumber, m_sName, other->m_nNumber, other->m_sName);
            if (clash == "Number") {
                const std::string text = "BLGroup::Load, Same Numbers of Groups!!!!<" + m_sName +
                                         ">, <" + other->m_sName + ">";
                Zelkor::ZK.FatalError(text.c_str(), "Error");
            } else if (clash == "Name") {
                const std::string text = "BLGroup::Load, Same Names of Groups!!!!<" + m_sName + ">";
                Zelkor::ZK.FatalError(text.c_str(), "Error");
            }
        }
    // A freshly loaded group is unbound. LoadState relies on this order: it sets the saved mode
    // only after Load has reset it.
    ResetMode();
    m_bLoaded = true;
    m_bLevelGroup = true;
}

TXMLNode* BLGroup::Save(TXMLNode* parent) {
    if (!parent)
        return nullptr;
    TXMLNode* node = parent->AddChild("Group");
    node->SetAttribute("Name", m_sName);
    node->AddChild("Number")->SetAttribute("x", m_nNumber);
    // The plain form always writes 0; the live mode goes into the State element that SaveState
    // adds.
    node->AddChild("Active")->SetAttribute("x", 0);
    return node;
}

void BLGroup::LoadState(TXMLNode* node) {
    Load(node);
    if (!node)
        return;
    if (TXMLNode* state = node->FindChild("State")) {
        SetMode(static_cast<BLOwnership>(state->GetChildInt("Active", 0)));
        LoadId(state);
        // Saves written before the owner was kept have none: the members give it.
        const int owner = state->GetChildInt("Owner", -1);
        // A missing Owner reads as -1 and leaves m_pOwner alone; AddUnit then takes the player of
        // the first member that comes in.
        if (owner >= 0 && g_pBLGameProcess)
            m_pOwner = g_pBLGameProcess->GetPlayer(owner);
    }
}

TXMLNode* BLGroup::SaveState(TXMLNode* parent) {
    TXMLNode* node = Save(parent);
    if (!node)
        return nullptr;
    TXMLNode* state = node->AddChild("State");
    state->AddChild("Active")->SetAttribute("x", ToInt(m_iMode));
    // A group without members (all lost, or not yet made by the mission)
    // would otherwise come back without the player it was given to.
    if (m_pOwner)
        state->AddChildInt("Owner", m_pOwner->m_iNumber);
    SaveId(state);
    return node;
}

// ---- Members ----

void BLGroup::AddUnit(BLUnit* unit) {
    if (!unit)
        return;
    // The owner is settled before anything else: an ownerless group takes over the unit's player,
    // a unit without a player gets the group's, and two different players are reported.
    if (m_pOwner) {
        if (!unit->m_pPlayer) {
            unit->SetPlayer(m_pOwner->m_iNumber);
        } else if (unit->m_pPlayer != m_pOwner) {
            const D3DXVECTOR3 p = unit->GetPosition();
            BL_Util::GetMainLog().Error(
                "Unit of class %s at position %g,%g,%g with id doesn't want to add to group %s",
                unit->GetTypeName(), p.x, p.y, p.z, m_sName.c_str());
            Zelkor::ZK.FatalError("BLGroup::AddUnit, Units of different Players wanna added to "
                                  "one Group!!!",
                                  "Error");
        }
    } else {
        m_pOwner = unit->m_pPlayer;
    }
    // Mode 0 is a group no mission has bound yet (every group of a level file
    // starts so): the unit keeps its own state, so that the units of groups a
    // mission never binds stay in play.
    if (!LoadingSave() && m_iMode != BLOwnership::Outside)
        unit->SetOwnership(m_iMode, 0);
    unit->m_iGroupNumber = m_nNumber;
    m_Units.push_back(unit);
    // A newcomer walks the routes of this group's actions from their start
    // (the last such action decides).
    if (g_pBLAI)
        for (const BLAction* action : g_pBLAI->m_Actions)
            if (action && action->m_pGroup == this) {
                // The unit points at the action's own list, not at a copy, so the list must stay
                // in place as long as the unit walks it.
                unit->m_pActionPoints = &action->m_Points;
                unit->m_iActionPoint = 0;
            }
    // A transport brings its passengers into this group.
    if (unit->IsTransport())
        if (std::vector<BLUnit*>* passengers = unit->GetLoadedUnits())
            for (BLUnit* passenger : *passengers) {
                if (!passenger)
                    continue;
                // Passengers are entered directly and not through AddUnit: they get no owner
                // check, no mode and no route from here.
                BLGroup* old =
                    g_pBLAI ? g_pBLAI->FindGroupById(passenger->m_iGroupNumber) : nullptr;
                // A passenger that is already a member must not be listed twice.
                if (old == this)
                    continue;
                // The old group lets go first, because RemoveUnits sets the number to -1 and would
                // wipe the new number if it ran afterwards.
                if (old)
                    old->RemoveUnits({passenger});
                passenger->m_iGroupNumber = m_nNumber;
                m_Units.push_back(passenger);
            }
}

void BLGroup::AddUnits(const std::vector<BLUnit*>& units) {
    for (BLUnit* unit : units)
        AddUnit(unit);
}

void BLGroup::RemoveUnits(const std::vector<BLUnit*>& units) {
    // The list passed in must not be this group's own m_Units: the erase below would shift the
    // vector under the loop. The number is reset even for a unit that was not a member.
    for (BLUnit* unit : units) {
        if (!unit)
            continue;
        std::erase(m_Units, unit);
        unit->m_iGroupNumber = -1;
    }
    if (m_Units.empty()) {
        m_pOwner = nullptr;
        if (g_pBLAI)
            g_pBLAI->ForgetGroupInUnits(this);
    }
}

void BLGroup::CreateUnits(int type, int count) {
    if (!g_pBLAllUnits || type < 0 || type >= BLAllUnits::NumTypes)
        return; // no unit of that type can be made
    // An ownerless group passes -1 to the factory.
    const int owner = GetOwnerNumber();
    bool made = false;
    for (int i = 0; i < count; ++i) {
        BLUnit* unit =
            g_pBLAllUnits->CreateUnit(type, m_sName + "_" + std::to_string(i), owner, true);
        if (!unit)
            continue; // reported by the factory
        AddUnit(unit);
        if (g_pUnitRoster)
            g_pUnitRoster->m_Units.push_back(unit);
        made = true;
    }
    // One sort after the whole batch is enough, and none is needed when no unit was made.
    if (made && g_pUnitRoster)
        g_pUnitRoster->SortUnitsBySide();
}

void BLGroup::CreateUnitBatches(const std::vector<std::pair<int, int>>& batches) {
    const std::size_t n = std::min<std::size_t>(batches.size(), 5);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [type, count] = batches[i];
        // The first pair goes through unchecked, since CreateUnits itself turns away a bad type
        // and makes nothing for a count of 0. With valid types, (3,2), (4,0), (5,1) makes two
        // units of type 3 and one of type 5.
        if (i == 0 || (count > 0 && type < BLAllUnits::NumTypes))
            CreateUnits(type, count);
    }
}

int BLGroup::GetOwnerNumber() const {
    return m_pOwner ? m_pOwner->m_iNumber : -1;
}

// ---- Modes ----

void BLGroup::ApplyModeToUnits() {
    for (BLUnit* unit : m_Units) {
        // Units carried in a transport keep their ownership, but those with a bunker take the
        // group's mode even when m_bInTransport is set.
        if (!unit->m_bInTransport || unit->m_pBunker)
            unit->SetOwnership(m_iMode, 1);
        // A selected unit leaves the selection on a mode change. This only records an event; the
        // selection itself is handled when the event is taken.
        if (unit->GetSelectionFlag() != 0)
            BLMatchEvents::Deselect(unit);
    }
    if (m_pOwner)
        m_pOwner->UpdateUnitClassAvailability(nullptr);
}

void BLGroup::SetRelationMode(bool flag) {
    // The side comes from the owner and the counted half from the flag: true gives LocalCounted
    // for the local player's group and OtherCounted for another's. The owner must therefore be set
    // before this call.
    if (IsLocalOwner(m_pOwner))
        m_iMode = flag ? BLOwnership::LocalCounted : BLOwnership::LocalUncounted;
    else
        m_iMode = flag ? BLOwnership::OtherCounted : BLOwnership::OtherUncounted;
    ApplyModeToUnits();
}

void BLGroup::SetMode(BLOwnership mode) {
    m_iMode = mode;
    ApplyModeToUnits();
}

// Unlike ApplyModeToUnits this reaches carried units as well, and leaves the selection and the
// owner's class availability alone.
void BLGroup::RefreshUnitsMode() {
    for (BLUnit* unit : m_Units)
        unit->SetOwnership(m_iMode, 1);
}

void BLGroup::ResetMode() {
    return BLMissionCalls::Seam(&BLMissionCalls::ResetMode, *this).Otherwise([&] {
        m_iMode = BLOwnership::Outside;
        // Every carried unit is skipped here, with a bunker or without, unlike in
        // ApplyModeToUnits.
        for (BLUnit* unit : m_Units)
            if (!unit->m_bInTransport)
                unit->SetOwnership(BLOwnership::Outside, 0);
        // Units sent against this group drop it as their target. The group keeps its owner and
        // members.
        if (g_pBLAI)
            g_pBLAI->ForgetGroupInUnits(this);
    });
}

// ---- Queries and orders ----

D3DXVECTOR3 BLGroup::GetCenter() const {
    D3DXVECTOR3 weighted(0.0f, 0.0f, 0.0f), plain(0.0f, 0.0f, 0.0f);
    if (m_Units.empty())
        return weighted;
    float health = 0.0f;
    // Both sums are built in one pass. Health 100 at x = 0 and 300 at x = 40 give a centre of
    // 12000 / 400 = 30, where the plain mean would be 20.
    for (const BLUnit* unit : m_Units) {
        weighted += unit->GetPosition() * unit->m_fHealth;
        plain += unit->GetPosition();
        health += unit->m_fHealth;
    }
    // Members without health have no weight: their plain mean stands for them.
    if (health == 0.0f || !std::isfinite(health))
        return plain / static_cast<float>(m_Units.size());
    return weighted / health;
}

void BLGroup::SetAttackGroup(BLGroup* target) {
    // An empty target is refused and the former one stays; a null target passes and clears it.
    if (target && target->m_Units.empty())
        return;
    for (BLUnit* unit : m_Units)
        unit->m_pEnemyGroup = target;
}

void BLGroup::AttackGroup(BLGroup* target) {
    if (!target || m_Units.empty() || target->m_Units.empty())
        return;
    SetAttackGroup(target);
    // The destination is the target's centre at this moment. SetAttackGroup comes first, so the
    // units already have their enemy group when the order reaches them.
    if (g_pBLAI)
        g_pBLAI->SendUnits(1, m_Units, target->GetCenter(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
}

void BLGroup::Hold() {
    for (BLUnit* unit : m_Units) {
        // The unit is lifted off the map before the flag changes and put back after it, so that it
        // is entered again with m_bKeepPlace already true. Its orders are cleared last.
        unit->PlaceOnWalkableMap(false, false);
        unit->m_bKeepPlace = true;
        unit->PlaceOnWalkableMap(true, true);
        unit->ClearOrders();
    }
}

void BLGroup::KillUnits() {
    // Members that cannot be targeted are left as they are.
    for (BLUnit* unit : m_Units)
        if (unit->IsTargetable())
            unit->SetHealth(0.0f);
}

void BLGroup::SetUnitsRotation(const D3DXVECTOR3& rotation) {
    for (BLUnit* unit : m_Units)
        unit->SetRotation(rotation);
}

void BLGroup::PlaceAtPoint(const D3DXVECTOR3& point) {
    if (!g_pBLAI || m_Units.empty())
        return;
    std::vector<D3DXVECTOR3> places;
    g_pBLAI->GenerateFormationPoints(point, D3DXVECTOR3(1.0f, 0.0f, 0.0f), m_Units, &places, false,
                                     false);
    // Places go to members by index; when fewer places than members come back, the rest stay where
    // they are.
    for (std::size_t i = 0; i < m_Units.size() && i < places.size(); ++i)
        m_Units[i]->SetPosition(places[i]);
}

void BLGroup::FormSquads(int type, int size) {
    if (type > BLAllUnits::NumTypes || size < 2 || !g_pBLAI)
        return;
    float cx = 0.0f, cz = 0.0f;
    if (g_pBLAI->m_pWalkableMap) {
        cx = g_pBLAI->m_pWalkableMap->m_fCellSizeX;
        cz = g_pBLAI->m_pWalkableMap->m_fCellSizeZ;
    }
    // This is the square of four cell diagonals: cells of 3 by 4 have a diagonal of 5, so the
    // radius is 20 and the value 16 * 25 = 400. Without a walkable map it is 0, and only units
    // exactly at the squad's centre can join.
    const float radiusSquared = 16.0f * (cx * cx + cz * cz);
    // The loops below count on the squad's AddUnit setting m_pSquad: a unit that joined stops
    // being a candidate, so it is neither picked twice nor used to start another squad.
    auto candidate = [type](const BLUnit* unit) {
        return unit->m_iUnitType == type && unit->IsTargetable() && !unit->m_pSquad;
    };
    for (BLUnit* first : m_Units) {
        if (!candidate(first))
            continue;
        auto squad = std::make_unique<BLSquad>(g_pBLAI->m_nSquadCount);
        squad->AddUnit(first, true);
        while (static_cast<int>(squad->m_Members.size()) < size) {
            // The centre is taken anew for each newcomer, so the reach moves with the squad as it
            // grows.
            const D3DXVECTOR3 centre = squad->GetCenter();
            BLUnit* nearest = nullptr;
            float best = std::numeric_limits<float>::max();
            for (BLUnit* unit : m_Units) {
                if (!candidate(unit))
                    continue;
                const float d = DistanceSquared(unit->GetPosition(), centre);
                if (d <= radiusSquared && d < best) {
                    best = d;
                    nearest = unit;
                }
            }
            if (!nearest)
                break;
            squad->AddUnit(nearest, true);
        }
        // A unit that found no partner is released before the squad object is destroyed, and can
        // still join a squad begun by a later member. The squad count has not moved, so the number
        // is used again.
        if (squad->m_Members.size() == 1) {
            squad->RemoveUnit(first);
            continue;
        }
        // The size is what was found, not what was asked: with three units in reach and a size of
        // 5 it becomes 3.
        squad->m_iSize = static_cast<int>(squad->m_Members.size());
        g_pBLAI->AddSquad(std::move(squad));
        ++g_pBLAI->m_nSquadCount;
    }
}

void BLGroup::MakeOneSquad() {
    return BLMissionCalls::Seam(&BLMissionCalls::MakeOneSquad, *this).Otherwise([&] {
        if (m_Units.size() < 2 || !g_pBLAI)
            return;
        // The number can be taken at once, since this squad is always handed over, unlike in
        // FormSquads.
        auto squad = std::make_unique<BLSquad>(g_pBLAI->m_nSquadCount++);
        for (BLUnit* unit : m_Units) {
            // A member leaves its old squad first, so that it never stands in two. Type and
            // distance play no part here.
            if (BLSquad* old = unit->m_pSquad)
                old->RemoveUnit(unit);
            squad->AddUnit(unit, true);
        }
        squad->m_iSize = static_cast<int>(squad->m_Members.size());
        g_pBLAI->AddSquad(std::move(squad));
    });
}

void BLGroup::ChangePlayer() {
    constexpr int NewPlayer = 0;
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(NewPlayer) : nullptr;
    if (!player) {
        BL_Util::GetMainLog().Error(
            "BLGroup::ChangePlayer impossible to find player with number %d", NewPlayer);
        return;
    }
    // A second call must stop here: MapMode is its own inverse and would turn the mode back.
    if (m_pOwner == player)
        return;
    m_iMode = MapMode(m_iMode);
    m_pOwner = player;
    for (std::vector<BLUnit*>* list : {&m_Units, &m_SecondUnits})
        for (BLUnit* unit : *list) {
            if (!unit->IsStructureClass()) {
                unit->SetPlayer(NewPlayer);
                continue;
            }
            // Structures go Outside while they change hands and then get the mirrored state, so
            // the old ownership has to be read before it is overwritten. Other units change the
            // player only.
            const BLOwnership ownership = unit->GetOwnership();
            unit->SetOwnership(BLOwnership::Outside, 1);
            unit->SetPlayer(NewPlayer);
            unit->SetOwnership(MapMode(ownership), 1);
        }
    // The roster is ordered by side, and the units have just changed theirs.
    if (g_pUnitRoster)
        g_pUnitRoster->SortUnitsBySide();
}

// Walks the whole roster and not one group, since units of any group may have this one as their
// enemy. Only the address is compared.
void BLAI::ForgetGroupInUnits(const BLGroup* group) {
    if (!g_pUnitRoster || !group)
        return;
    for (BLUnit* unit : g_pUnitRoster->m_Units)
        if (unit->m_pEnemyGroup == group)
            unit->m_pEnemyGroup = nullptr;
}
