// The missions' commands on groups: deleting, filling, moving units between
// groups, orders to a group, handing it to another side, and the counts the
// missions test. A missing object is reported in one of the four forms the
// commands share (see Report below) and changes nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Simulation/Match/BL_MissionCalls.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Environment/BL_Terrain.h"

namespace {

// FillRectWithGroup picks between the two mine types by the side of player 1.
constexpr int RussianMine = 15;
constexpr int ChineseMine = 32;
constexpr int NeutralBunker = 51;
// GroupMakeNeutral writes this side into units, and CountCapturedNeutralBunkers reads any other
// side on a bunker as a capture, so both must use the same value.
constexpr int NeutralSide = 2;
constexpr int SpeciesScripted = 2;
// The number under which a change of m_bNotEnemy is sent in the flag message.
constexpr int FlagNotEnemy = 3;
// Limits the random draws for one mine, so a rectangle too small for its mines cannot keep the
// loop running for ever.
constexpr int MinePlacementTries = 100;

BLGroup* Find(const std::string& name) {
    return g_pBLAI ? g_pBLAI->FindGroup(name) : nullptr;
}
BLPlayer* Player(int number) {
    return g_pBLGameProcess ? g_pBLGameProcess->GetPlayer(number) : nullptr;
}

} // namespace

void BLScript::Fatal(const std::string& text) {
    // When the running mission takes the report, nothing is logged here and no fatal error is
    // raised, and control goes back to the caller. Commands must therefore still return or test
    // for null after calling Fatal.
    if (BLRunningMission::StopOnMissing(text))
        return;
    BL_Util::LogMessage(text);
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

void BLScript::DeleteGroup(const std::string& name) {
    BLGroup* group = Find(name);
    if (!group) {
        // A missing group is only a warning here, unlike in most order commands: deleting what is
        // already gone does not stop the mission.
        BL_Util::GetMainLog().Warning("Group for delete with name %s not found", name.c_str());
        return;
    }
    DeleteGroup(group);
}

void BLScript::DeleteGroup(BLGroup* group) {
    if (!group || !g_pBLAI)
        return;
    // Running time ghosts may hold the group as their target; the pointer is cleared so that they
    // do not follow it after the delete.
    if (g_pBLAnimator)
        for (BLBaseObject* object : g_pBLAnimator->m_Running)
            if (auto* ghost = dynamic_cast<BLTimeGhost*>(object);
                ghost && ghost->m_pTargetGroup == group)
                ghost->m_pTargetGroup = nullptr;
    // The brains' records and the players' main groups must not keep the
    // deleted group (new units would join it).
    if (g_pBLGameProcess)
        for (auto& player : g_pBLGameProcess->m_Players) {
            if (player && player->m_pBrain)
                BLPlayerBrain::OnGroupDeleted(*player->m_pBrain, group);
            if (player && player->m_pMainGroup == group)
                player->m_pMainGroup = nullptr;
        }
    // A copy is needed because RemoveUnits shortens the very list it would otherwise be reading.
    // The units themselves are not deleted, only taken out of the group.
    const std::vector<BLUnit*> members = group->m_Units;
    group->RemoveUnits(members);
    // An empty group is forgotten by the units that attack it only when it
    // empties: a group deleted already empty must not stay their enemy.
    g_pBLAI->ForgetGroupInUnits(group);
    // Events, actions and watchers must not keep the deleted group.
    for (BLEvent* event : g_pBLAI->m_Events)
        event->ForgetGroup(group);
    for (BLAction* action : g_pBLAI->m_Actions)
        action->ForgetGroup(group);
    for (BLDeadGroup* watcher : g_pBLAI->m_DeadGroups)
        watcher->ForgetGroup(group);
    // Taken off the AI's list before the delete, so that no later search by name can return the
    // freed group. The caller's own pointer is dead after this call.
    std::erase(g_pBLAI->m_Groups, group);
    delete group;
}

void BLScript::AddUnitsToGroup(BLGroup* group, const std::vector<std::pair<int, int>>& batches) {
    return BLMissionCalls::Seam(&BLMissionCalls::AddUnitsToGroup, group, batches).Otherwise([&] {
        if (!group) {
            Fatal("Try add units to NULL-Group!!");
            return;
        }
        // A group that is not in the Outside mode is reset and reported, but there is no return:
        // if Fatal comes back, the units are added all the same.
        if (group->m_iMode != BLOwnership::Outside) {
            group->ResetMode();
            Fatal("AddUnits to active group");
        }
        // The units must exist before the squads are formed. Each row of the size table then gives
        // FormSquads its two numbers, in table order.
        group->CreateUnitBatches(batches);
        if (g_GameSettings.g_UseSquads)
            for (const auto& row : BLAI::SquadSizeTable)
                group->FormSquads(row[0], row[1]);
    });
}

void BLScript::MoveUnitsClassToGroup(const std::string& sourceName, const std::string& targetName,
                                     int type) {
    return BLMissionCalls::Seam(&BLMissionCalls::MoveUnitsClassToGroup, sourceName, targetName,
                                type)
        .Otherwise([&] {
            BLGroup* source = Find(sourceName);
            BLGroup* target = Find(targetName);
            // Only a missing source is logged, with the counts 0 and 1 or 0 for source and target.
            // A missing target ends the command silently below.
            if (!source) {
                BL_Util::GetMainLog().Error(
                    "BLScript::MoveUnitsClassToGroup one of the groups %s and %s "
                    "not found not found %d %d groups",
                    targetName.c_str(), sourceName.c_str(), 0, target ? 1 : 0);
                return;
            }
            // Source and target must differ: with one group as both, each unit taken out would be
            // put back in and the loop below would never end.
            if (!target || target == source)
                return;
            // The search starts from the beginning after each move, because removing a unit makes
            // iterators into the list invalid. It ends when the source holds no more units of this
            // type.
            for (;;) {
                auto unit =
                    std::find_if(source->m_Units.begin(), source->m_Units.end(),
                                 [type](const BLUnit* u) { return u->m_iUnitType == type; });
                if (unit == source->m_Units.end())
                    break;
                // The pointer is saved first, as the iterator cannot be used once the unit has
                // been removed.
                BLUnit* moved = *unit;
                source->RemoveUnits({moved});
                target->AddUnit(moved);
            }
        });
}

BLGroup* BLScript::FillRectWithGroup(const std::string& name, const D3DXVECTOR3& a,
                                     const D3DXVECTOR3& b) {
    return BLMissionCalls::Seam(&BLMissionCalls::FillRectWithGroup, name, a, b)
        .Otherwise([&]() -> BLGroup* {
            BLGroup* group = Find(name);
            // An existing group of this name is used again with its units, and these are scattered
            // together with the new mines further down.
            if (!group)
                group = GetOrCreateGroup(name, 1);
            if (!group)
                return nullptr;
            const BLPlayer* computer = Player(1);
            // Side 0 for player 1 gives the Chinese mine; any other side, or no such player, gives
            // the Russian one.
            const int type = computer && computer->m_iCombatSide == 0 ? ChineseMine : RussianMine;
            // One mine per million square units, the area taken in single precision
            // and scaled by the single-precision millionth.
            const float area = (b.z - a.z) * (b.x - a.x);
            const double perUnit = static_cast<double>(0.000001f);
            // The single-precision millionth is slightly below 0.000001, so round areas fall just
            // short of a whole number: 2000 by 3000 gives about 5.99999998, which is cut to 5, and
            // the added one makes 6 mines.
            const double scaled = static_cast<double>(area) * perUnit;
            // Bounded so that a hostile rectangle cannot overflow the count.
            const int count =
                std::isfinite(scaled)
                    ? 1 + static_cast<int>(std::trunc(std::clamp(scaled, -1.0e6, 1.0e6)))
                    : 0;
            // A rectangle with no area still gets one mine. If just one axis has its corners
            // swapped the area is negative: -2.5 million gives 1 - 2 = -1 and nothing is created.
            // An area that is not finite gives 0.
            if (count > 0)
                group->CreateUnits(type, count);
            // Starts at the first unit of the group, not at the first new one, so units that were
            // there before are moved into the rectangle as well.
            for (std::size_t i = 0; i < group->m_Units.size(); ++i) {
                BLUnit* unit = group->m_Units[i];
                const float radius = unit->m_fCollisionRadius;
                float x = 0.0f, z = 0.0f;
                // If all tries fail, the spot drawn last is kept, so a mine may overlap another in
                // a crowded rectangle but is always placed.
                for (int attempt = 0; attempt < MinePlacementTries; ++attempt) {
                    x = Zelkor::ZK.Math.GetRandomMinMax(a.x, b.x);
                    z = Zelkor::ZK.Math.GetRandomMinMax(a.z, b.z);
                    bool crowded = false;
                    // Only units before this one are compared, since the later ones have not been
                    // given their place yet.
                    for (std::size_t j = 0; j < i && !crowded; ++j) {
                        const D3DXVECTOR3 p = group->m_Units[j]->GetPosition();
                        const float dx = p.x - x, dz = p.z - z;
                        // Squares are compared, which saves the root. Only this unit's radius
                        // counts, and touching is already too close: with radius 50 and offsets 30
                        // and 40, 2500 >= 2500 rejects the spot.
                        crowded = radius * radius >= dx * dx + dz * dz;
                    }
                    if (!crowded)
                        break;
                }
                // The height is read once, for the final spot; without a terrain the mine lies at
                // height 0.
                const float y = g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
                unit->SetPosition({x, y, z});
            }
            group->SetRelationMode(true);
            return group;
        });
}

// ---- Orders ----

namespace {

BLGroup* FindOrFatal(const char* command, const std::string& name) {
    BLGroup* group = Find(name);
    // The message is put together from the command's name and the group's, so callers pass the
    // bare command name. Null is still returned if Fatal comes back.
    if (!group)
        BLScript::Fatal(std::string("BLScript::") + command + ", Group <" + name + "> not exist!");
    return group;
}

BLGroup* FindOrErrorThenFatal(const char* command, const std::string& name) {
    BLGroup* group = Find(name);
    if (!group) {
        // The group's name goes only to the main log; the fatal text that follows names the
        // command and points the reader to that log.
        BL_Util::GetMainLog().Error("BLScript::%s group %s not found", command, name.c_str());
        BLScript::Fatal(std::string("BLScript::") + command +
                        " no asked group - see main_log.txt for details");
    }
    return group;
}

} // namespace

void BLScript::GroupAttackGroup(const std::string& attackerName, const std::string& targetName) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupAttackGroup, attackerName, targetName)
        .Otherwise([&] {
            BLGroup* attacker = FindOrFatal("GroupAttackGroup", attackerName);
            BLGroup* target = FindOrFatal("GroupAttackGroup", targetName);
            // Both names have been looked up by now, so two wrong names are both reported when
            // Fatal returns, and the attack needs both groups.
            if (attacker && target)
                attacker->AttackGroup(target);
        });
}

void BLScript::GroupAttackPoint(const std::string& name, const D3DXVECTOR3& point, bool attack) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupAttackPoint, name, point, attack)
        .Otherwise([&] {
            BLGroup* group = FindOrFatal("GroupAttackPoint", name);
            // The AI needs no test of its own here: Find returns a group only when the AI exists.
            // An empty group gets no order and no report.
            if (group && !group->m_Units.empty())
                g_pBLAI->SendUnits(attack ? 1 : 0, group->m_Units, point, {0.0f, 0.0f, 0.0f},
                                   false);
        });
}

void BLScript::GroupHold(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupHold, name).Otherwise([&] {
        if (BLGroup* group = FindOrFatal("GroupHold", name))
            group->Hold();
    });
}

void BLScript::PlaceGroupToPoint(const std::string& name, const D3DXVECTOR3& point) {
    return BLMissionCalls::Seam(&BLMissionCalls::PlaceGroupToPoint, name, point).Otherwise([&] {
        if (BLGroup* group = FindOrFatal("PlaceGroupToPoint", name))
            group->PlaceAtPoint(point);
    });
}

void BLScript::PlaceGroupToSpawnPoint(const std::string& groupName, const std::string& pointName) {
    return BLMissionCalls::Seam(&BLMissionCalls::PlaceGroupToSpawnPoint, groupName, pointName)
        .Otherwise([&] {
            BLGroup* group = FindOrFatal("PlaceGroupToSpawnPoint", groupName);
            BLSpawnPoint* point = g_pBLAI ? g_pBLAI->FindSpawnPoint(pointName) : nullptr;
            if (!point)
                Fatal("BLScript::PlaceGroupToSpawnPoint, SpawnPoint <" + pointName +
                      "> not exist!");
            // Tested only after both lookups, so a wrong group name does not hide a wrong spawn
            // point name.
            if (!group || !point)
                return;
            group->PlaceAtPoint(point->GetEntity()->GetPosition());
            group->SetUnitsRotation(point->GetEntity()->m_vRotation);
        });
}

void BLScript::GroupKill(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupKill, name).Otherwise([&] {
        BLGroup* group = Find(name);
        if (!group) {
            const std::string text = "BLScript::GroupKill, Group <" + name + "> not found!!!";
            // Does the mission check itself instead of calling Fatal, so the text is not written
            // by LogMessage before the error is raised.
            if (!BLRunningMission::StopOnMissing(text))
                Zelkor::ZK.FatalError(text.c_str(), "error");
            return;
        }
        group->KillUnits();
    });
}

void BLScript::OrderUnit(int count, const std::string& buildingName, int type,
                         const std::string& groupName) {
    return BLMissionCalls::Seam(&BLMissionCalls::OrderUnit, count, buildingName, type, groupName)
        .Otherwise([&] {
            auto* building = dynamic_cast<BLBuildingUnit*>(
                g_pBLAI ? g_pBLAI->FindBuildingByName(buildingName) : nullptr);
            // An unknown name and a building that is not a BLBuildingUnit both end here without a
            // report, as the cast gives null in both cases.
            if (!building)
                return;
            const char key = building->GetUnitKey(type);
            // Orders are given by key, and only a capital letter counts as one; any other
            // character means that this building does not offer the type.
            if (key < 'A' || key > 'Z') {
                Fatal("BLScript::OrderUnit, Unit doesn't Order in this Building!!!!!!");
                return;
            }
            // One order for each unit wanted, all for the same group. A count of zero or less
            // orders nothing, though the building and the key have been checked by then.
            for (int i = 0; i < count; ++i)
                building->OrderByKey(key, groupName);
        });
}

void BLScript::GroupChangePlayer(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupChangePlayer, name).Otherwise([&] {
        if (BLGroup* group = FindOrErrorThenFatal("GroupChangePlayer", name))
            group->ChangePlayer();
    });
}

void BLScript::GroupMakeNeutral(const std::string& name, bool neutral) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupMakeNeutral, name, neutral).Otherwise([&] {
        BLGroup* group = FindOrErrorThenFatal("GroupMakeNeutral", name);
        if (!group)
            return;
        // Owner number -1 means that nobody owns the group, so no player is looked up.
        const BLPlayer* owner =
            group->GetOwnerNumber() != -1 ? Player(group->GetOwnerNumber()) : nullptr;
        for (BLUnit* unit : group->m_Units) {
            // The former side is not stored anywhere: going back takes it from the group's owner
            // at that moment. Without an owner the unit keeps the side it has, neutral or not, and
            // only the flag is cleared.
            if (neutral) {
                unit->enCombatSide = NeutralSide;
                unit->m_bNotEnemy = true;
            } else {
                if (owner)
                    unit->enCombatSide = owner->m_iCombatSide;
                unit->m_bNotEnemy = false;
            }
            // Sent after the flag has been set, so that the message carries the new value. It
            // holds only the flag, not the new side.
            if (unit->ShouldSendNetMessage())
                unit->SendFlagMessage(FlagNotEnemy, unit->m_bNotEnemy);
        }
        // The unit list is kept sorted by side: a unit left among its former
        // side's would cut that side's range short at the next removal, and the
        // units past it would drop out of every walk over a side (the player's
        // select-all, the searches for enemies).
        if (g_pUnitRoster)
            g_pUnitRoster->SortUnitsBySide();
    });
}

namespace {

// The format must contain exactly one %s, which receives the group's name.
BLGroup* FindOrError(const char* format, const std::string& name) {
    BLGroup* group = Find(name);
    if (!group)
        BL_Util::GetMainLog().Error(format, name.c_str());
    return group;
}

} // namespace

void BLScript::GroupSetSpecies(const std::string& name) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupSetSpecies, name).Otherwise([&] {
        // Applies to the units in the group at this moment; those that join later are not marked.
        if (BLGroup* group = FindOrError("BLScript::GroupSetSpecies no group <<%s>>", name))
            for (BLUnit* unit : group->m_Units)
                unit->m_iSpeciesState = SpeciesScripted;
    });
}

void BLScript::GroupSetBlinking(const std::string& name, bool flag) {
    return BLMissionCalls::Seam(&BLMissionCalls::GroupSetBlinking, name, flag).Otherwise([&] {
        // The same command switches blinking on and off, for the present members only.
        if (BLGroup* group = FindOrError("BLScript::GroupSetBlinking no group <<%s>>", name))
            for (BLUnit* unit : group->m_Units)
                unit->m_bScriptBlink = flag;
    });
}

void BLScript::GroupForceToOneSquad(const std::string& name) {
    // The flag is only ever set here, never cleared, so calling the command again does not take
    // immortality away.
    return BLMissionCalls::Seam(&BLMissionCalls::GroupForceToOneSquad, name).Otherwise([&] {
        // Despite its name the missions use it to make a group immortal; the
        // squads stay as they are.
        if (BLGroup* group =
                FindOrError("BLScript::GroupForceToOneSquad - group %s wasn't found", name))
            for (BLUnit* unit : group->m_Units)
                unit->m_bImmortal = true;
    });
}

// ---- Queries ----

int BLScript::GetGroupUnitsNumber(const std::string& name) {
    BLGroup* group = FindOrFatal("GetGroupUnitsNumber", name);
    // Units in the dying state count too, as long as they are in the list; m_SecondUnits is left
    // out. Zero may mean an empty group or a missing one.
    return group ? static_cast<int>(group->m_Units.size()) : 0;
}

int BLScript::GroupGetUnitCountByUnitClass(const std::string& name, int type) {
    BLGroup* group = Find(name);
    if (!group) {
        Fatal("BLScript::GroupGetUnitCountByUnitClass, Group not found!!!!");
        return 0;
    }
    auto ofType = [type](const BLUnit* unit) { return unit->m_iUnitType == type; };
    // Both unit lists are counted, so the number for one type can be higher than the total from
    // GetGroupUnitsNumber, which reads only the first list.
    return static_cast<int>(
        std::count_if(group->m_Units.begin(), group->m_Units.end(), ofType) +
        std::count_if(group->m_SecondUnits.begin(), group->m_SecondUnits.end(), ofType));
}

bool BLScript::GroupCheckAllHaveDead(const BLGroup* group) {
    if (!group) {
        // Only a pointer arrives here, so no name is known for the log. A missing group counts as
        // dead, which lets a mission that waits for its end go on.
        BL_Util::GetMainLog().Error("BLScript::GroupCheckAllHaveDead - Asked group %s not found !",
                                    "(null)");
        return true;
    }
    // An empty group also counts as dead, because a condition on all units holds when there are
    // none. With three units of which two are dying the answer is false.
    return std::all_of(group->m_Units.begin(), group->m_Units.end(),
                       [](const BLUnit* unit) { return unit->m_iUnitState == BLUnitState::Die; });
}

int BLScript::GetFrozenUnitsCountInGroup(const std::string& name) {
    BLGroup* group = FindOrError("BLScript::GetFrozenUnitsCountInGroup no group <<%s>>", name);
    if (!group)
        return 0;
    // A unit counts as frozen when its m_bHidden flag is set; no other state is looked at.
    return static_cast<int>(std::count_if(group->m_Units.begin(), group->m_Units.end(),
                                          [](const BLUnit* unit) { return unit->m_bHidden; }));
}

int BLScript::GetLocalPlayerCombatSide() {
    return BLMissionCalls::Seam(&BLMissionCalls::GetLocalPlayerCombatSide).Otherwise([&]() -> int {
        const BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
        // -1 is returned when Fatal comes back, so it must not be taken for a side.
        if (!local) {
            Fatal("BLScript::GetLocalPlayerCombatSide, no local player");
            return -1;
        }
        return local->m_iCombatSide;
    });
}

int BLScript::GetBuildingProperty(const std::string& buildingName) {
    const BLUnit* building = g_pBLAI ? g_pBLAI->FindBuildingByName(buildingName) : nullptr;
    // Gives the building's side, or -1 when the name is unknown or there is no AI; no error is
    // reported.
    return building ? building->enCombatSide : -1;
}

int BLScript::CountCapturedNeutralBunkers() {
    if (!g_pUnitRoster)
        return 0;
    return static_cast<int>(std::count_if(
        g_pUnitRoster->m_Units.begin(), g_pUnitRoster->m_Units.end(), [](const BLUnit* unit) {
            // A bunker counts as captured only if it has left the neutral side and belongs to
            // player 0. One taken by player 1 is not counted.
            return unit->GetOwnership() != BLOwnership::Outside &&
                   unit->m_iUnitType == NeutralBunker && unit->enCombatSide != NeutralSide &&
                   unit->m_iPlayer == 0;
        }));
}

int BLScript::CountUnitsOfClass51() {
    if (!g_pUnitRoster)
        return 0;
    return static_cast<int>(std::count_if(g_pUnitRoster->m_Units.begin(),
                                          g_pUnitRoster->m_Units.end(), [](const BLUnit* unit) {
                                              // Side and player are not tested, so neutral and
                                              // captured bunkers are counted alike; at any one
                                              // moment this is at least the number from
                                              // CountCapturedNeutralBunkers.
                                              return unit->GetOwnership() != BLOwnership::Outside &&
                                                     unit->m_iUnitType == NeutralBunker;
                                          }));
}
