// The doubles' definitions: each replaces the real service of the same name
// in this program only (the program links with multiple definitions allowed,
// its own first).
#include "Game/Missions/MissionDoubles.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "Core/Math/ZK_Math.h"
#include "Graphics/ZK_Graphics.h"
#include "Logic/Core/BL_AI.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Logic/Match/BL_Player.h"
#include "App/Shell/BL_GameApplication.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace MissionDoubles {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

std::deque<int>& Draws() {
    static std::deque<int> draws;
    return draws;
}

std::map<std::string, std::unique_ptr<BLGroup>>& Groups() {
    static std::map<std::string, std::unique_ptr<BLGroup>> groups;
    return groups;
}

BLGroup* AddGroup(const std::string& name, int mode) {
    auto group = std::make_unique<BLGroup>();
    group->m_sName = name;
    group->m_iMode = mode;
    BLGroup* raw = group.get();
    Groups()[name] = std::move(group);
    return raw;
}

int& LocalCombatSide() {
    static int side = 1;
    return side;
}

std::vector<Print>& Prints() {
    static std::vector<Print> prints;
    return prints;
}

std::map<std::string, BLUnit*>& Buildings() {
    static std::map<std::string, BLUnit*> buildings;
    return buildings;
}

int& ObjectiveCount() {
    static int count = 0;
    return count;
}

std::map<int, std::vector<bool>>& MarkerSlots() {
    static std::map<int, std::vector<bool>> slots;
    return slots;
}

void Reset() {
    ObjectiveCount() = 0;
    MarkerSlots().clear();
    Prints().clear();
    Calls().clear();
    Draws().clear();
    Groups().clear();
    Buildings().clear();
    LocalCombatSide() = 1;
}

std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(Calls());
    return calls;
}

} // namespace MissionDoubles

namespace {

using MissionDoubles::Calls;

BLGroup* Known(const std::string& name) {
    auto found = MissionDoubles::Groups().find(name);
    return found == MissionDoubles::Groups().end() ? nullptr : found->second.get();
}

std::string Name(const BLGroup* group) {
    return group ? group->m_sName : std::string("null");
}

template <typename... T> void Note(const char* operation, const T&... arguments) {
    std::ostringstream text;
    text << operation << "(";
    const char* separator = "";
    ((text << separator << arguments, separator = ","), ...);
    text << ")";
    Calls().push_back(text.str());
}

std::string Point(const D3DXVECTOR3& p) {
    std::ostringstream text;
    text << p.x << " " << p.y << " " << p.z;
    return text.str();
}

} // namespace

// ---- The engine's random table ----

std::int32_t Zelkor::ZKMath::GetRand() {
    if (MissionDoubles::Draws().empty())
        return 0;
    const int value = MissionDoubles::Draws().front();
    MissionDoubles::Draws().pop_front();
    return value;
}

// ---- The built-in font ----

void Zelkor::ZKGraphics::printf(long x, long y, const char* format, ...) {
    char text[TextBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    MissionDoubles::Prints().push_back({x, y, Color, text});
}

// ---- Groups and players ----

BLGroup* BLAI::FindGroup(const std::string& name) const {
    return Known(name);
}

BLGroup* BLPlayer::GetGroup(const std::string& name, int playerNumber, int mode) {
    Note("GetGroup", name, playerNumber, mode);
    BLGroup* group = Known(name);
    if (!group) {
        Note("Fatal", "Group <" + name + "> not found!!!");
        return nullptr;
    }
    if (playerNumber != -1 && g_pBLGameProcess)
        group->m_pOwner = g_pBLGameProcess->GetPlayer(playerNumber);
    // The marker mode: 1 or 2 for the local player's group, 3 or 4 otherwise.
    const bool local =
        group->m_pOwner && g_pBLGameProcess && group->m_pOwner == g_pBLGameProcess->m_pLocalPlayer;
    group->m_iMode = local ? (mode ? 1 : 2) : (mode ? 3 : 4);
    return group;
}

void BLPlayer::SetMainGroup(const std::string& name, int playerNumber) {
    Note("SetMainGroup", name, playerNumber);
}

// ---- Mission commands ----

bool BLScript::ChangeMinerals(int amount, int playerNumber) {
    Note("ChangeMinerals", amount, playerNumber);
    return true;
}

void BLScript::ResetGroupMode(const std::string& name) {
    Note("ResetGroupMode", name);
    if (BLGroup* group = Known(name))
        group->m_iMode = 0;
}

void BLScript::StartEventTime(const std::string& name, bool runNow) {
    Note("StartEventTime", name, runNow);
}

BLGroup* BLScript::GetOrCreateGroup(const std::string& name, int playerNumber) {
    Note("GetOrCreateGroup", name, playerNumber);
    BLGroup* group = Known(name);
    return group ? group : MissionDoubles::AddGroup(name);
}

bool BLScript::AddGroupToGroup(BLGroup* target, BLGroup* source, bool reset) {
    Note("AddGroupToGroup", Name(target), Name(source), reset);
    if (!target || !source)
        return false;
    if (reset)
        source->m_iMode = 0;
    return true;
}

void BLScript::AddUnitsToGroup(BLGroup* group, const std::vector<std::pair<int, int>>& batches) {
    std::string units;
    for (const auto& [type, count] : batches)
        units += (units.empty() ? "" : " ") + std::string(BLAllUnits::GetTypeName(type)) + "*" +
                 std::to_string(count);
    Note("AddUnitsToGroup", Name(group), units);
    if (group && group->m_iMode != 0) {
        group->m_iMode = 0;
        Note("Fatal", "AddUnits to active group");
    }
}

void BLScript::PlaceGroupToSpawnPoint(const std::string& groupName, const std::string& pointName) {
    Note("PlaceGroupToSpawnPoint", groupName, pointName);
}

void BLScript::GroupAttackPoint(const std::string& name, const D3DXVECTOR3& point, bool attack) {
    Note("GroupAttackPoint", name, Point(point), attack);
}

void BLScript::OrderUnit(int count, const std::string& buildingName, int type,
                         const std::string& groupName) {
    Note("OrderUnit", count, buildingName, BLAllUnits::GetTypeName(type), groupName);
}

void BLScript::MoveUnitsClassToGroup(const std::string& sourceName, const std::string& targetName,
                                     int type) {
    Note("MoveUnitsClassToGroup", sourceName, targetName, type);
}

void BLScript::GroupMakeNeutral(const std::string& name, bool neutral) {
    Note("GroupMakeNeutral", name, neutral);
}

void BLScript::GroupForceToOneSquad(const std::string& name) {
    Note("GroupForceToOneSquad", name);
}

void BLScript::GroupToTransport(const std::string& transportGroupName,
                                const std::string& infantryGroupName) {
    Note("GroupToTransport", transportGroupName, infantryGroupName);
}

BLGroup* BLScript::FillRectWithGroup(const std::string& name, const D3DXVECTOR3& a,
                                     const D3DXVECTOR3& b) {
    Note("FillRectWithGroup", name, Point(a), Point(b));
    return Known(name);
}

void BLScript::GroupHold(const std::string& name) {
    Note("GroupHold", name);
}

void BLScript::GroupKill(const std::string& name) {
    Note("GroupKill", name);
}

void BLScript::GroupAttackGroup(const std::string& attackerName, const std::string& targetName) {
    Note("GroupAttackGroup", attackerName, targetName);
}

void BLScript::ApplyAirStrikeToSpawnPoint(const std::string& pointName, float spread, int count,
                                          int playerNumber) {
    Note("ApplyAirStrikeToSpawnPoint", pointName, spread, count, playerNumber);
}

void BLScript::GroupUnloadTransports(const std::string& name) {
    Note("GroupUnloadTransports", name);
}

void BLScript::ActivateCheckPoint(const std::string& name) {
    Note("ActivateCheckPoint", name);
}

void BLScript::EnableUpgrade(int type) {
    Note("EnableUpgrade", type);
}

int BLScript::GetLocalPlayerCombatSide() {
    return MissionDoubles::LocalCombatSide();
}

int BLScript::AddObjective(const std::string& key, bool primary) {
    Note("AddObjective", key, primary);
    return MissionDoubles::ObjectiveCount()++;
}

int BLScript::AddObjective(const std::string& key, const std::string& descriptionKey,
                           bool primary) {
    Note("AddObjective", key, descriptionKey, primary);
    return MissionDoubles::ObjectiveCount()++;
}

void BLGameUI::SetObjectiveDone(int index) {
    Note("SetObjectiveDone", index);
}

void BLScript::ActivateEvent(const std::string& name) {
    Note("ActivateEvent", name);
}

void BLScript::ActivateAction(const std::string& name, int parameter) {
    Note("ActivateAction", name, parameter);
}

void BLScript::DeactivateAction(const std::string& name) {
    Note("DeactivateAction", name);
}

void BLScript::ActivateDeadGroup(const std::string& name) {
    Note("ActivateDeadGroup", name);
}

void BLScript::ShowTextLineByKey(const std::string& templateName, int portrait) {
    Note("ShowTextLineByKey", templateName, portrait);
}

void BLScript::ShowHintText(const std::string& templateName) {
    Note("ShowHintText", templateName);
}

void BLScript::GroupSetBlinking(const std::string& name, bool flag) {
    Note("GroupSetBlinking", name, flag);
}

void BLScript::GroupSendToBunker(BLGroup* group, BLUnit* building) {
    const auto* bunker = dynamic_cast<const BLBuildingUnit*>(building);
    Note("GroupSendToBunker", Name(group), bunker ? bunker->m_sBuildingName : "null");
}

void BLScript::TransportsPickUpGroup(const std::string& name) {
    Note("TransportsPickUpGroup", name);
}

void BLScript::GroupPutIntoTransport(const std::string& name) {
    Note("GroupPutIntoTransport", name);
}

void BLScript::GroupEnterNearestBunkers(const std::string& name) {
    Note("GroupEnterNearestBunkers", name);
}

void BLScript::AddVisibleArea(float x, float z, float radius, float time) {
    Note("AddVisibleArea", x, z, radius, time);
}

void BLScript::MinimapSignal(int kind, float x, float z, float size, float duration) {
    Note("MinimapSignal", kind, x, z, size, duration);
}

void BLGroup::MakeOneSquad() {
    Note("MakeOneSquad", m_sName);
}

void BLGroup::ResetMode() {
    Note("ResetMode", m_sName);
    m_iMode = 0;
}

BLUnit* BLAI::FindBuildingByName(const std::string& name) const {
    auto found = MissionDoubles::Buildings().find(name);
    return found == MissionDoubles::Buildings().end() ? nullptr : found->second;
}

void BLBunkerUnit::UnloadAll(bool select) {
    Note("UnloadAll", m_sBuildingName, select);
}

void BLGameApplication::SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height,
                                              float duration, int player, bool replicate) {
    Note("SpawnProtectionShield", Point(point), width, height, duration, player, replicate);
}

void BLGameApplication::StartCameraPath(const std::string& file) {
    Note("StartCameraPath", file);
}

// ---- The match ----

void BLGameProcess::GameOver(int winner) {
    Note("GameOver", winner);
}

// ---- Objective markers, reopened objectives and the computer player's
// commands of the later campaign levels ----

int BLGameUI::AddObjectiveMarker(int index, float x, float y, float z) {
    Note("AddObjectiveMarker", index, Point(D3DXVECTOR3(x, y, z)));
    // The first empty slot, as the interface gives it.
    std::vector<bool>& slots = MissionDoubles::MarkerSlots()[index];
    for (std::size_t slot = 0; slot < slots.size(); ++slot)
        if (!slots[slot]) {
            slots[slot] = true;
            return static_cast<int>(slot);
        }
    slots.push_back(true);
    return static_cast<int>(slots.size()) - 1;
}

void BLGameUI::RemoveObjectiveMarker(int index, int slot) {
    Note("RemoveObjectiveMarker", index, slot);
    std::vector<bool>& slots = MissionDoubles::MarkerSlots()[index];
    if (slot >= 0 && slot < static_cast<int>(slots.size()))
        slots[slot] = false;
}

void BLGameUI::SetObjectiveDone(int index, bool done) {
    Note("SetObjectiveDone", index, done);
}

int BLScript::GroupAllocateUnitsFromBrain(const std::string& name, int number) {
    Note("GroupAllocateUnitsFromBrain", name, number);
    return 0;
}

void BLScript::StrikeRandomVisibleEnemy(int playerNumber) {
    Note("StrikeRandomVisibleEnemy", playerNumber);
}

void BLScript::GroupSetSpecies(const std::string& name) {
    Note("GroupSetSpecies", name);
}

void BLScript::DisableToBuildInBuildingsOfGroup(const std::string& groupName) {
    Note("DisableToBuildInBuildingsOfGroup", groupName);
}
