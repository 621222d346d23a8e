// The missions' boarding, bunker and strike commands: infantry sent into
// transports and bunkers or put aboard at once, transports emptied, an air
// strike at a spawn point and an explosion wave at an enemy the player sees.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Core/BL_Squad.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_TransportUnit.h"
#include "Units/Types/SE_CostUnit.h"
#include "World/Effects/BL_StopTime.h"

namespace {

// The reach is measured from each soldier's own position, not from the centre of the group, so
// soldiers of one group may pick different bunkers and one with nothing in range gets no order.
constexpr float BunkerSearchRadius = 5120.0f;
constexpr float StrikeWaveRadius = 2000.0f;
// Shared by the commands that go through FindTransportGroup. GroupToTransport does not use it: it
// writes its own errors to the main log.
constexpr const char* MissingTransportGroup = "BLScript::GroupToTransport, Group not found!!!!";

// No AI and no such group both come back as null, so a caller needs one test for the two cases.
BLGroup* Find(const std::string& name) {
    return g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
}

// The named group of a transport call; a missing one is reported as fatal.
BLGroup* FindTransportGroup(const std::string& name) {
    BLGroup* group = Find(name);
    // Fatal can return, so the null is still passed on and each caller must test it before going
    // further.
    if (!group)
        BLScript::Fatal(MissingTransportGroup);
    return group;
}

bool UsesSquads() {
    return g_GameSettings.g_UseSquads != 0;
}

// The group's transports and its infantry, each in member order.
void Split(const BLGroup& group, std::vector<BLUnit*>& transports, std::vector<BLUnit*>& infantry) {
    // The transport test comes first, so a unit that is both a transport and of the infantry kind
    // is counted as a transport and is never loaded into itself. Units of other kinds land in
    // neither list.
    for (BLUnit* unit : group.m_Units)
        if (unit->IsTransport())
            transports.push_back(unit);
        else if (unit->m_iUnitKind == BLUnitKind::Infantry)
            infantry.push_back(unit);
}

// Hands the infantry to the transports in turn; a squad goes whole, once.
void SpreadOverTransports(const std::vector<BLUnit*>& transports,
                          const std::vector<BLUnit*>& infantry) {
    // An empty transport list has to stop here: below, it would be indexed at 0 and used as the
    // divisor of the remainder.
    if (transports.empty() || !g_pBLAI)
        return;
    std::size_t cursor = 0;
    // -1 matches no squad, because only squad numbers from 0 up are compared with it, so the first
    // squad met is always handed over.
    int lastSquad = -1;
    for (BLUnit* unit : infantry) {
        // With squads switched off each soldier is treated as a lone one and takes a turn of his
        // own.
        BLSquad* squad = UsesSquads() ? unit->GetSquad() : nullptr;
        if (squad && unit->m_iSquad >= 0) {
            // Only the last squad handed over is remembered, so this relies on the members of a
            // squad standing together in the list. Skipped members do not move the cursor: the
            // whole squad uses up one turn.
            if (unit->m_iSquad == lastSquad)
                continue;
            lastSquad = unit->m_iSquad;
            g_pBLAI->LoadUnitsInto(squad->m_Members, transports[cursor]);
        } else {
            g_pBLAI->LoadUnitsInto({unit}, transports[cursor]);
        }
        // Round robin: with two transports, three lone soldiers go to transports 0, 1 and 0. Free
        // places play no part in this choice, unlike in BoardAtOnce.
        cursor = (cursor + 1) % transports.size();
    }
}

// One pass of boarding at once: the units the filter takes go aboard the
// transport under the cursor, the next transport once it is full.
template <typename Take>
void BoardAtOnce(const std::vector<BLUnit*>& transports, const std::vector<BLUnit*>& infantry,
                 Take take) {
    std::size_t cursor = 0;
    // Ends when either list runs out; soldiers still waiting when the last transport is full stay
    // outside. With 1 and 2 free places and four soldiers, the first boards transport 0, the next
    // two board transport 1 and the fourth is left.
    for (std::size_t i = 0; i < infantry.size() && cursor < transports.size();) {
        BLUnit* unit = infantry[i];
        if (!take(unit)) {
            ++i;
            continue;
        }
        // Only the cursor moves here, not the soldier's index, so the same soldier is tried again
        // at the next transport.
        if (!transports[cursor]->HasFreePlaces()) {
            ++cursor;
            continue;
        }
        // The result is not looked at: the walk goes on to the next soldier whether or not this
        // one got in.
        transports[cursor]->TryLoadUnit(unit);
        ++i;
    }
}

} // namespace

void BLScript::GroupSendToBunker(BLGroup* group, BLUnit* building) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupSendToBunker, group, building).Otherwise([&] {
        if (!group) {
            Fatal("BLScript::GroupSendToBunker, Group not found!");
            return;
        }
        if (!group->m_Units.empty() && g_pBLAI)
            g_pBLAI->LoadUnitsInto(group->m_Units, building);
    });
}

int BLScript::GetBunkerLoad(const std::string& buildingName) {
    const BLUnit* building = g_pBLAI ? g_pBLAI->FindBuildingByName(buildingName) : nullptr;
    // Zero stands for an empty bunker, but also for an unknown name, a building of another kind
    // and a missing AI, so a mission cannot tell these apart by the number.
    return building && building->m_iUnitKind == BLUnitKind::Bunker ? building->GetLoadedCount() : 0;
}

void BLScript::TransportsPickUpGroup(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::TransportsPickUpGroup, name).Otherwise([&] {
        BLGroup* group = FindTransportGroup(name);
        // A group whose mode is Outside is passed over without a report. GroupPutIntoTransport has
        // no such test and also loads a group in that mode.
        if (!group || group->m_iMode == BLOwnership::Outside)
            return;
        std::vector<BLUnit*> transports, infantry;
        Split(*group, transports, infantry);
        SpreadOverTransports(transports, infantry);
    });
}

void BLScript::GroupToTransport(const std::string& transportGroupName,
                                const std::string& infantryGroupName) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupToTransport, transportGroupName,
                                infantryGroupName)
        .Otherwise([&] {
            // Both groups are looked up and reported before anything is decided, so one call logs
            // both names if both are wrong.
            BLGroup* transports = Find(transportGroupName);
            BLGroup* infantry = Find(infantryGroupName);
            if (!transports)
                BL_Util::GetMainLog().Error(
                    "BLScript::GroupToTransport transport_group %s not exist",
                    transportGroupName.c_str());
            if (!infantry)
                BL_Util::GetMainLog().Error(
                    "BLScript::GroupToTransport infantry_group %s not exist",
                    infantryGroupName.c_str());
            // The lists are not passed through Split: every unit of the first group serves as a
            // transport and every unit of the second is loaded, whatever its kind. An empty second
            // group simply gives the loop nothing to do.
            if (transports && infantry && !transports->m_Units.empty())
                SpreadOverTransports(transports->m_Units, infantry->m_Units);
        });
}

void BLScript::GroupPutIntoTransport(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupPutIntoTransport, name).Otherwise([&] {
        BLGroup* group = FindTransportGroup(name);
        if (!group)
            return;
        std::vector<BLUnit*> transports, infantry;
        Split(*group, transports, infantry);
        if (transports.empty()) {
            BL_Util::GetMainLog().Warning("No transport in group %s", name.c_str());
            return;
        }
        // Squad members board first, lone soldiers in the second pass. A soldier whose squad
        // counts no members fits neither filter and stays outside.
        BoardAtOnce(transports, infantry, [](const BLUnit* unit) {
            const BLSquad* squad = unit->GetSquad();
            return squad && squad->GetMemberCount() > 0;
        });
        // The cursor starts again at the first transport, so lone soldiers fill the places the
        // squads left free.
        BoardAtOnce(transports, infantry, [](const BLUnit* unit) { return !unit->GetSquad(); });
    });
}

void BLScript::GroupUnloadTransports(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupUnloadTransports, name).Otherwise([&] {
        BLGroup* group = FindTransportGroup(name);
        if (!group || group->m_iMode == BLOwnership::Outside)
            return;
        // A copy, so that the walk stays valid even if unloading changes the group's own list.
        const std::vector<BLUnit*> members = group->m_Units;
        // A unit must both be of the transport class and report itself as a transport; the cast is
        // tested first because it gives null for other units.
        for (BLUnit* unit : members)
            if (auto* transport = dynamic_cast<BLTransportUnit*>(unit);
                transport && unit->IsTransport())
                transport->UnloadAll(false);
    });
}

void BLScript::GroupEnterNearestBunkers(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupEnterNearestBunkers, name).Otherwise([&] {
        BLGroup* group = Find(name);
        // The check is also true for a null group and for an empty one, so past this line the
        // group exists and has at least one unit that is not dead.
        if (GroupCheckAllHaveDead(group) || !g_pBLAI)
            return;
        const int owner = group->GetOwnerNumber();
        // The map is sorted by pointer, which may differ from run to run; the separate list keeps
        // the loading order tied to the order of the group's units.
        std::map<BLUnit*, std::vector<BLUnit*>> chosen;
        std::vector<BLUnit*> order; // bunkers in the order first chosen
        for (BLUnit* unit : group->m_Units) {
            if (unit->m_iUnitKind != BLUnitKind::Infantry)
                continue;
            BLUnit* bunker =
                unit->FindNearestUnitInRange(unit->GetPosition(), owner, BunkerSearchRadius, {});
            if (!bunker)
                continue;
            // Indexing creates an empty list for a bunker not seen before, so the emptiness test
            // must come before the soldier is added. If three soldiers choose B, A and B, the
            // order is B, A with two soldiers and one.
            auto& members = chosen[bunker];
            if (members.empty())
                order.push_back(bunker);
            members.push_back(unit);
        }
        // Loading starts only after every soldier has chosen, with one call for each bunker and
        // its whole party.
        for (BLUnit* bunker : order)
            g_pBLAI->LoadUnitsInto(chosen[bunker], bunker);
    });
}

void BLScript::ApplyAirStrikeToSpawnPoint(const std::string& pointName, float spread, int count,
                                          int playerNumber) {
    return BLMissionCalls::Seam(&BLMissionCalls::ApplyAirStrikeToSpawnPoint, pointName, spread,
                                count, playerNumber)
        .Otherwise([&] {
            // A missing AI is reported as a missing spawn point, which also guarantees that the AI
            // exists when the strike is launched below.
            BLSpawnPoint* point = g_pBLAI ? g_pBLAI->FindSpawnPoint(pointName) : nullptr;
            if (!point) {
                Fatal("BLScript::ApplyAirStrikeToSpawnPoint, SpawnPoint <" + pointName +
                      "> not exist!");
                return;
            }
            BLPlayer* player =
                g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(playerNumber) : nullptr;
            // The player may be null here, when there is no game process, and is handed on as it
            // is.
            g_pBLAI->LaunchAirStrike(player, point->GetEntity()->GetPosition(), spread, count);
        });
}

void BLScript::StrikeRandomVisibleEnemy(int playerNumber) {
    return BLMissionCalls::Seam(&BLMissionCalls::StrikeRandomVisibleEnemy, playerNumber)
        .Otherwise([&] {
            if (!g_pUnitRoster)
                return;
            std::vector<D3DXVECTOR3> candidates;
            // Only the two players see units: any other number can hit only a
            // stop-time area.
            const bool sees = playerNumber == 0 || playerNumber == 1;
            for (const BLUnit* unit : g_pUnitRoster->m_Units) {
                if (!sees)
                    break;
                if ((unit->m_iUnitKind != BLUnitKind::Infantry &&
                     unit->m_iUnitKind != BLUnitKind::Vehicle) ||
                    unit->GetOwnership() == BLOwnership::Outside)
                    continue;
                // A unit of no player is nobody's ally: a candidate.
                if (unit->m_pPlayer && unit->m_pPlayer->IsAlly(playerNumber))
                    continue;
                // Player 0 is tested against bit value 1 and player 1 against bit value 2; the
                // check on the player number above keeps the shift within these two.
                if (!(unit->m_iVisibleBits & (1 << playerNumber)))
                    continue;
                // Being a visible enemy is not enough: the unit must also have a negative mana
                // regeneration speed or be an SECostUnit.
                if (unit->m_fManaRegenSpeed < 0.0f || dynamic_cast<const SECostUnit*>(unit))
                    candidates.push_back(unit->GetPosition());
            }
            // Stop-time areas are added without a test of owner or visibility. Each weighs as much
            // as one unit in the draw.
            for (const BLStopTime* zone : g_pEffectSpawner->m_StopTimeZones)
                if (zone)
                    candidates.push_back(zone->GetPosition());
            if (candidates.empty())
                return;
            const int n = static_cast<int>(candidates.size());
            const float drawn = Zelkor::ZK.Math.GetRandomMinMax(0.0f, static_cast<float>(n));
            // The clamp catches a draw equal to the upper bound: with three candidates 2.7 gives
            // index 2, and 3.0 would give 3, one past the end, but is brought back to 2.
            const int index = std::clamp(static_cast<int>(std::trunc(drawn)), 0, n - 1);
            g_pEffectSpawner->SpawnExplosionWave(candidates[index], StrikeWaveRadius, true);
        });
}
