// The doubles' definitions: a recorder set into the mission services' test
// seam while a mission test runs, the engine's random table filled with the
// draws a test gives, and the built-in font's print seam.
#include "Game/Missions/MissionDoubles.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_Math.h"
#include "Game/Simulation/Replay.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "Missions/Campaign/BL_CampaignPresentation.h"
#include "Graphics/ZK_Graphics.h"
#include "Graphics/ZK_GraphicsPrintSeam.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "App/Shell/BL_GameApplication.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace MissionDoubles {

// Kept as a function-local static, so it is built on first use and no start-up order between
// source files matters. The reference is to the live list: Note appends to it, Take empties it,
// and a copy made by a caller would miss later calls.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

DrawQueue& Draws() {
    static DrawQueue draws;
    return draws;
}

// The table, the engine's draw index and m_iNext go back together. If only one were rewound, the
// values written next and the values drawn next would no longer line up.
void DrawQueue::clear() {
    for (auto& entry : Zelkor::ZK.Math.RandTable)
        entry = 0;
    Replay::ResetEngineRandomIndex();
    m_iNext = 0;
}

// Replaces the queue rather than adding to it: clear runs first, so the values start at entry 0
// whatever was drawn before. Draws() = {3, 7} puts 3 in entry 0 and 7 in entry 1, and leaves the
// rest at 0.
DrawQueue& DrawQueue::operator=(std::initializer_list<int> values) {
    clear();
    for (int value : values)
        push_back(value);
    return *this;
}

// Adds after the values already queued without touching the engine's draw index, so a test may
// call it between draws.
void DrawQueue::push_back(int value) {
    auto& table = Zelkor::ZK.Math.RandTable;
    // The remainder keeps the write inside the table: once as many values as it has entries have
    // been queued, the next goes to entry 0 again and overwrites what was there.
    table[m_iNext++ % std::size(table)] = value;
}

std::map<std::string, std::unique_ptr<BLGroup>>& Groups() {
    static std::map<std::string, std::unique_ptr<BLGroup>> groups;
    return groups;
}

// The map owns the group and the caller gets a plain pointer, good until Reset or until another
// group is added under the same name, which destroys this one. The mode is cast without a range
// check, so pass only values BLOwnership has.
BLGroup* AddGroup(const std::string& name, int mode) {
    auto group = std::make_unique<BLGroup>();
    group->m_sName = name;
    group->m_iMode = static_cast<BLOwnership>(mode);
    // Taken before the move, since group is null after it.
    BLGroup* raw = group.get();
    Groups()[name] = std::move(group);
    return raw;
}

// Starts at 1, and Reset puts it back to 1. A test that needs another side assigns through the
// reference after Install, because Install resets it.
int& LocalCombatSide() {
    static int side = 1;
    return side;
}

std::vector<Print>& Prints() {
    static std::vector<Print> prints;
    return prints;
}

// Holds plain pointers only: clearing the map deletes no unit, so each one must outlive its last
// look-up here.
std::map<std::string, BLUnit*>& Buildings() {
    static std::map<std::string, BLUnit*> buildings;
    return buildings;
}

// Doubles as the next objective's index: the recorder returns the count and then raises it, so the
// first objective after a Reset is 0, the second 1.
int& ObjectiveCount() {
    static int count = 0;
    return count;
}

std::map<int, std::vector<bool>>& MarkerSlots() {
    static std::map<int, std::vector<bool>> slots;
    return slots;
}

// Runs at both ends of a test, from Install and from Uninstall, so groups, draws and buildings
// must be set up after Install. Clearing the groups destroys them, which ends the life of the
// pointers AddGroup gave out.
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

// Swaps with an empty list, so the text is handed over without copying and recording starts
// afresh. A second Take with no call in between gives an empty list.
std::vector<std::string> Take() {
    std::vector<std::string> calls;
    calls.swap(Calls());
    return calls;
}

} // namespace MissionDoubles

namespace {

using MissionDoubles::Calls;

// Uses find, not the map's index operator, which would add an empty entry for a missing name.
BLGroup* Known(const std::string& name) {
    auto found = MissionDoubles::Groups().find(name);
    return found == MissionDoubles::Groups().end() ? nullptr : found->second.get();
}

std::string Name(const BLGroup* group) {
    return group ? group->m_sName : std::string("null");
}

// Builds "operation(a,b)": the separator is empty before the first argument and a comma from then
// on. Bools are written as 1 or 0 and floats in the stream's short form, so ("GroupHold2", true,
// 2.0f) would give "GroupHold2(1,2)". With no arguments the fold is empty and only "()" follows
// the name.
template <typename... T> void Note(const char* operation, const T&... arguments) {
    std::ostringstream text;
    text << operation << "(";
    [[maybe_unused]] const char* separator = "";
    ((text << separator << arguments, separator = ","), ...);
    text << ")";
    Calls().push_back(text.str());
}

// Spaces, not commas, part the coordinates, so a point reads as one argument of the call: (1, 0,
// 2.5) becomes "1 0 2.5".
std::string Point(const D3DXVECTOR3& p) {
    std::ostringstream text;
    text << p.x << " " << p.y << " " << p.z;
    return text.str();
}

// Lower case and padded to eight digits, so 255 becomes "000000ff"; expected strings must be
// written the same way.
std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Every service the mission scripts call, recorded in order.
class Recorder final : public BLMissionCalls {
public:
    // Leaves no record, so a test's expected list must not name this look-up; GetGroup does
    // record.
    BLGroup* FindGroup(const std::string& name) override { return Known(name); }
    BLGroup* GetGroup(const std::string& name, int playerNumber, int mode) override {
        Note("GetGroup", name, playerNumber, mode);
        BLGroup* group = Known(name);
        if (!group) {
            // Recorded as a second entry after the GetGroup one, and null goes back to the mission
            // code.
            Note("Fatal", "Group <" + name + "> not found!!!");
            return nullptr;
        }
        // With -1, or with no game process, the owner stays as it was. The owner is set before the
        // local test below, so the mode follows the new owner.
        if (playerNumber != -1 && g_pBLGameProcess)
            group->m_pOwner = g_pBLGameProcess->GetPlayer(playerNumber);
        // The marker mode: 1 or 2 for the local player's group, 3 or 4 otherwise.
        const bool local = group->m_pOwner && g_pBLGameProcess &&
                           group->m_pOwner == g_pBLGameProcess->m_pLocalPlayer;
        // Any mode but 0 picks the counted value. A group without an owner, or a run without a
        // game process, falls on the other players' side.
        group->m_iMode = local ? (mode ? BLOwnership::LocalCounted : BLOwnership::LocalUncounted)
                               : (mode ? BLOwnership::OtherCounted : BLOwnership::OtherUncounted);
        return group;
    }
    void SetMainGroup(const std::string& name, int playerNumber) override {
        Note("SetMainGroup", name, playerNumber);
    }
    // Keeps no balance and agrees to every amount, so mission code always takes the path where the
    // change succeeded.
    bool ChangeMinerals(int amount, int playerNumber) override {
        Note("ChangeMinerals", amount, playerNumber);
        return true;
    }
    // An unknown name is recorded like a known one and gives no Fatal entry, unlike in GetGroup.
    void ResetGroupMode(const std::string& name) override {
        Note("ResetGroupMode", name);
        if (BLGroup* group = Known(name))
            group->m_iMode = BLOwnership::Outside;
    }
    void StartEventTime(const std::string& name, bool runNow) override {
        Note("StartEventTime", name, runNow);
    }
    // A new group gets mode 0 and no owner from here; the player number is only recorded.
    BLGroup* GetOrCreateGroup(const std::string& name, int playerNumber) override {
        Note("GetOrCreateGroup", name, playerNumber);
        BLGroup* group = Known(name);
        return group ? group : MissionDoubles::AddGroup(name);
    }
    // Moves no units, as the groups are plain records: the only effect is on the source's mode,
    // and only with reset set. The call is recorded even when a null group makes it fail.
    bool AddGroupToGroup(BLGroup* target, BLGroup* source, bool reset) override {
        Note("AddGroupToGroup", Name(target), Name(source), reset);
        if (!target || !source)
            return false;
        if (reset)
            source->m_iMode = BLOwnership::Outside;
        return true;
    }
    // The batches become one argument, parted by spaces: a type named T with count 3 and a type
    // named U with count 2 give "T*3 U*2". An empty list leaves that argument empty, as in
    // "AddUnitsToGroup(name,)".
    void AddUnitsToGroup(BLGroup* group, const std::vector<std::pair<int, int>>& batches) override {
        std::string units;
        for (const auto& [type, count] : batches)
            units += (units.empty() ? "" : " ") + std::string(BLAllUnits::GetTypeName(type)) + "*" +
                     std::to_string(count);
        Note("AddUnitsToGroup", Name(group), units);
        if (group && group->m_iMode != BLOwnership::Outside) {
            // The mode is cleared along with the report, so a second addition to the same group
            // gives no further Fatal entry unless something activates it again.
            group->m_iMode = BLOwnership::Outside;
            Note("Fatal", "AddUnits to active group");
        }
    }
    void PlaceGroupToSpawnPoint(const std::string& groupName,
                                const std::string& pointName) override {
        Note("PlaceGroupToSpawnPoint", groupName, pointName);
    }
    void GroupAttackPoint(const std::string& name, const D3DXVECTOR3& point, bool attack) override {
        Note("GroupAttackPoint", name, Point(point), attack);
    }
    // Records the type by its name, whereas MoveUnitsClassToGroup records the bare number;
    // expected strings differ accordingly.
    void OrderUnit(int count, const std::string& buildingName, int type,
                   const std::string& groupName) override {
        Note("OrderUnit", count, buildingName, BLAllUnits::GetTypeName(type), groupName);
    }
    void MoveUnitsClassToGroup(const std::string& sourceName, const std::string& targetName,
                               int type) override {
        Note("MoveUnitsClassToGroup", sourceName, targetName, type);
    }
    void GroupMakeNeutral(const std::string& name, bool neutral) override {
        Note("GroupMakeNeutral", name, neutral);
    }
    void GroupForceToOneSquad(const std::string& name) override {
        Note("GroupForceToOneSquad", name);
    }
    void GroupToTransport(const std::string& transportGroupName,
                          const std::string& infantryGroupName) override {
        Note("GroupToTransport", transportGroupName, infantryGroupName);
    }
    // Gives back the group already known by that name, or null; none is created, so a test that
    // needs one adds it first.
    BLGroup* FillRectWithGroup(const std::string& name, const D3DXVECTOR3& a,
                               const D3DXVECTOR3& b) override {
        Note("FillRectWithGroup", name, Point(a), Point(b));
        return Known(name);
    }
    void GroupHold(const std::string& name) override { Note("GroupHold", name); }
    void GroupKill(const std::string& name) override { Note("GroupKill", name); }
    void GroupAttackGroup(const std::string& attackerName, const std::string& targetName) override {
        Note("GroupAttackGroup", attackerName, targetName);
    }
    void ApplyAirStrikeToSpawnPoint(const std::string& pointName, float spread, int count,
                                    int playerNumber) override {
        Note("ApplyAirStrikeToSpawnPoint", pointName, spread, count, playerNumber);
    }
    void GroupUnloadTransports(const std::string& name) override {
        Note("GroupUnloadTransports", name);
    }
    void ActivateCheckPoint(const std::string& name) override { Note("ActivateCheckPoint", name); }
    void EnableUpgrade(int type) override { Note("EnableUpgrade", type); }
    int GetLocalPlayerCombatSide() override { return MissionDoubles::LocalCombatSide(); }
    int AddObjective(const std::string& key, bool primary) override {
        Note("AddObjective", key, primary);
        return MissionDoubles::ObjectiveCount()++;
    }
    // Shares its recorded name and its counter with the shorter overload; the extra argument tells
    // the two apart in the list.
    int AddObjective(const std::string& key, const std::string& descriptionKey,
                     bool primary) override {
        Note("AddObjective", key, descriptionKey, primary);
        return MissionDoubles::ObjectiveCount()++;
    }
    void SetObjectiveDone(int index) override { Note("SetObjectiveDone", index); }
    void ActivateEvent(const std::string& name) override { Note("ActivateEvent", name); }
    void ActivateAction(const std::string& name, int parameter) override {
        Note("ActivateAction", name, parameter);
    }
    void DeactivateAction(const std::string& name) override { Note("DeactivateAction", name); }
    void ActivateDeadGroup(const std::string& name) override { Note("ActivateDeadGroup", name); }
    void ShowTextLineByKey(const std::string& templateName, int portrait) override {
        Note("ShowTextLineByKey", templateName, portrait);
    }
    void ShowHintText(const std::string& templateName) override {
        Note("ShowHintText", templateName);
    }
    void GroupSetBlinking(const std::string& name, bool flag) override {
        Note("GroupSetBlinking", name, flag);
    }
    // A null unit and a unit that is not a building both fail the cast and are recorded as "null".
    void GroupSendToBunker(BLGroup* group, BLUnit* building) override {
        const auto* bunker = dynamic_cast<const BLBuildingUnit*>(building);
        Note("GroupSendToBunker", Name(group), bunker ? bunker->m_sBuildingName : "null");
    }
    void TransportsPickUpGroup(const std::string& name) override {
        Note("TransportsPickUpGroup", name);
    }
    void GroupPutIntoTransport(const std::string& name) override {
        Note("GroupPutIntoTransport", name);
    }
    void GroupEnterNearestBunkers(const std::string& name) override {
        Note("GroupEnterNearestBunkers", name);
    }
    void AddVisibleArea(float x, float z, float radius, float time) override {
        Note("AddVisibleArea", x, z, radius, time);
    }
    void MinimapSignal(int kind, float x, float z, float size, float duration) override {
        Note("MinimapSignal", kind, x, z, size, duration);
    }
    void MakeOneSquad(BLGroup& group) override { Note("MakeOneSquad", group.m_sName); }
    // Works on the caller's object directly, so the group need not be among those in Groups.
    void ResetMode(BLGroup& group) override {
        Note("ResetMode", group.m_sName);
        group.m_iMode = BLOwnership::Outside;
    }
    // Not recorded; a building the test has not put in Buildings comes back as null.
    BLUnit* FindBuildingByName(const std::string& name) override {
        auto found = MissionDoubles::Buildings().find(name);
        return found == MissionDoubles::Buildings().end() ? nullptr : found->second;
    }
    void UnloadAll(BLBunkerUnit& bunker, bool select) override {
        Note("UnloadAll", bunker.m_sBuildingName, select);
    }
    void SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height, float duration,
                               int player, bool replicate) override {
        Note("SpawnProtectionShield", Point(point), width, height, duration, player, replicate);
    }
    void StartCameraPath(const std::string& file) override { Note("StartCameraPath", file); }
    void GameOver(int winner) override { Note("GameOver", winner); }
    int AddObjectiveMarker(int index, float x, float y, float z) override {
        Note("AddObjectiveMarker", index, Point(D3DXVECTOR3(x, y, z)));
        // The first empty slot, as the interface gives it.
        std::vector<bool>& slots = MissionDoubles::MarkerSlots()[index];
        // The lowest free slot wins: with slots taken, free, taken the answer is 1, and that slot
        // becomes taken.
        for (std::size_t slot = 0; slot < slots.size(); ++slot)
            if (!slots[slot]) {
                slots[slot] = true;
                return static_cast<int>(slot);
            }
        // Reached when every slot is taken or none exists yet. The list grows by one and the new
        // last index is the answer: 0 for an objective's first marker, 3 after three taken ones.
        slots.push_back(true);
        return static_cast<int>(slots.size()) - 1;
    }
    void RemoveObjectiveMarker(int index, int slot) override {
        Note("RemoveObjectiveMarker", index, slot);
        std::vector<bool>& slots = MissionDoubles::MarkerSlots()[index];
        // A slot outside the list is recorded but changes nothing. A valid one is marked free
        // rather than erased, so the other markers keep their numbers.
        if (slot >= 0 && slot < static_cast<int>(slots.size()))
            slots[slot] = false;
    }
    void SetObjectiveDone(int index, bool done) override { Note("SetObjectiveDone", index, done); }
    int GroupAllocateUnitsFromBrain(const std::string& name, int number) override {
        Note("GroupAllocateUnitsFromBrain", name, number);
        return 0;
    }
    void StrikeRandomVisibleEnemy(int playerNumber) override {
        Note("StrikeRandomVisibleEnemy", playerNumber);
    }
    void GroupSetSpecies(const std::string& name) override { Note("GroupSetSpecies", name); }
    void DisableToBuildInBuildingsOfGroup(const std::string& groupName) override {
        Note("DisableToBuildInBuildingsOfGroup", groupName);
    }
    // No ghost is made: the caller gets null, and a test can check only the recorded arguments.
    BLTimeGhost* SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point, float direction,
                                float spread, bool free, bool replicate) override {
        Note("SpawnTimeGhost", kind, player, Point(point), direction, spread, free, replicate);
        return nullptr;
    }
    void PlaceGroupToPoint(const std::string& name, const D3DXVECTOR3& point) override {
        Note("PlaceGroupToPoint", name, Point(point));
    }
    // Recorded as AddObjective with both keys joined by a slash, so keys A and B with primary set
    // read "AddObjective(A/B,1)". It draws its index from the same counter as the AddObjective
    // overloads.
    int Objective(const std::string& nameKey, const std::string& descriptionKey,
                  bool primary) override {
        Note("AddObjective", nameKey + "/" + descriptionKey, primary);
        return MissionDoubles::ObjectiveCount()++;
    }
    // Recorded under another name than the method's, as Notice is too; expected lists must use the
    // recorded name.
    void HintLine(const std::string& key, int icon) override {
        Note("ShowTextLineColored", key, icon);
    }
    void Notice(const std::string& key, unsigned textColor, unsigned backgroundColor,
                int icon) override {
        Note("ShowMissionMessage", key, Hex(textColor), Hex(backgroundColor), icon);
    }
    void GroupChangePlayer(const std::string& name) override { Note("GroupChangePlayer", name); }
    void DisableComputerBrain() override { Note("DisableComputerBrain"); }
};

// The seam is handed this object's address, so it has to outlive every test. It has no fields of
// its own: what it remembers lies in the MissionDoubles containers, which is why Reset need not
// touch it.
Recorder TheRecorder;

// Copies the text into the Print, so the caller's buffer may change afterwards; text must not be
// null. Prints go to their own list and do not appear among the calls.
void RecordPrint(long x, long y, std::uint32_t color, const char* text) {
    MissionDoubles::Prints().push_back({x, y, color, text});
}

} // namespace

namespace MissionDoubles {

// Everything is forgotten before the recorder and print receiver go in, so nothing left by an
// earlier test shows up in this one.
void Install() {
    Reset();
    BLMissionCalls::SetRecorder(&TheRecorder);
    Zelkor::SetPrintReceiver(RecordPrint);
}

// Also fine without an Install before it, as in a test that runs the real work. It clears the
// calls and prints, so a test must read them first.
void Uninstall() {
    Reset();
    BLMissionCalls::SetRecorder(nullptr);
    Zelkor::SetPrintReceiver(nullptr);
}

} // namespace MissionDoubles
