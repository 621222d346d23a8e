// What a building produces: its "Building" template keys, orders by key, the
// task queue with its limits, prices and food, the upgrades it researches and
// the birth of finished units at its born point with their walk to the rally
// point.
#include <algorithm>
#include <cmath>
#include <string>

#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Queue times are measured on this clock: a task stores its start here and compares against it
// later. Without a timer it reads 0, so no time passes for a task.
float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

bool UseSquads() {
    return g_GameSettings.g_UseSquads != 0;
}

// The squad size of the type in squad mode; 1 without a row.
int SquadSize(int type) {
    if (!UseSquads())
        return 1;
    // The first row for the type decides, and a row whose size is zero or negative counts as 1, so
    // the birth loop in BornUnits still makes one unit.
    for (const auto& row : BLAI::SquadSizeTable)
        if (row[0] == type)
            return row[1] > 0 ? row[1] : 1;
    return 1;
}

// Orders, queue starts, finished tasks and refunds all take the food of a type from here, so what
// is booked on the player and what is given back agree as long as this value does not change in
// between. Without the unit table the food is 0.
int TypeFood(int type) {
    return g_pBLAllUnits ? g_pBLAllUnits->GetFood(type, true) : 0;
}

// A log line and the fatal report with the caption "Error".
void Fatal(const std::string& text) {
    BL_Util::GetMainLog().Error("%s", text.c_str());
    Zelkor::ZK.FatalError(text.c_str(), "Error");
}

float Random(float low, float high) {
    return Zelkor::ZK.Math.GetRandomMinMax(low, high);
}

float TerrainHeight(float x, float z) {
    return g_pBLTerrain ? g_pBLTerrain->GetHeight(x, z) : 0.0f;
}

// Both sizes are replaced together or not at all: if either path finder size is not positive, both
// stay at PathCellWidth, so the result never mixes the two sources.
void CellSize(float& w, float& d) {
    w = d = BLUnit::PathCellWidth;
    if (g_pBLAI && g_pBLAI->m_pPathFinder && g_pBLAI->m_pPathFinder->m_fCellSizeX > 0.0f &&
        g_pBLAI->m_pPathFinder->m_fCellSizeZ > 0.0f) {
        w = g_pBLAI->m_pPathFinder->m_fCellSizeX;
        d = g_pBLAI->m_pPathFinder->m_fCellSizeZ;
    }
}

// The offset of a delta in grid cells, turned with the yaw (radians).
D3DXVECTOR3 TurnedDelta(float sx, float sz, float yaw) {
    // Yaw 0 leaves the delta on its axes. At a yaw of 90 degrees the cosine is 0 and the sine 1,
    // so a delta of (0, 1) becomes one cell depth along +x and a delta of (1, 0) one cell width
    // along -z.
    float w, d;
    CellSize(w, d);
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {c * w * sx + s * d * sz, 0.0f, c * d * sz - s * w * sx};
}

// An exact comparison, because (0, 0, 0) is used here as the mark for "no point": an unset rally
// point, a model without a move target, or no free place found. A real point at the exact origin
// therefore reads as unset.
bool IsZero(const D3DXVECTOR3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Where the units the building made and that are not yet out are bound. The
// units of this birth are in the new units' group: made in the unit pass,
// they join the unit list only after it. (A unit in both lists is promised
// twice: marking its place again changes nothing.)
std::vector<BLAI::PromisedPlace> PromisedPlaces(const BLBuildingUnit* building,
                                                const BLGroup* newUnits) {
    std::vector<BLAI::PromisedPlace> places;
    const auto promise = [&](const BLUnit* unit) {
        // A unit counts only while it names this building as its mother, lives, and has a model
        // with a move target. BornUnit sets the mother and the target, so each unit of a squad
        // already sees the places given to the ones before it.
        if (unit && unit->m_pMotherBuildingUnit == building && unit->m_bAlive && unit->m_pModel &&
            !IsZero(unit->m_pModel->GetMoveTarget()))
            places.push_back({unit->m_pModel->GetMoveTarget(), unit->GetFootprintRadius()});
    };
    if (g_pUnitRoster)
        for (const BLUnit* unit : g_pUnitRoster->m_Units)
            promise(unit);
    if (newUnits)
        for (const BLUnit* unit : newUnits->m_Units)
            promise(unit);
    return places;
}

// The produced unit comes in from transparent: hidden from the local player
// it stays invisible, otherwise it fades in. The fade itself belongs to the
// unit's status effects; both setters tell the peer.
void FadeInBornUnit(BLUnit* unit) {
    unit->SetAlpha(0.0f);
    if (unit->IsHiddenFromLocalPlayer())
        unit->m_bInvisible = true;
    else
        unit->SetFadeMode(BLUnit::FadeIn);
}

} // namespace

// ---- Templates ----

bool BLBuildingUnit::LoadTemplateParams(TXMLNode* element) {
    if (!BLUnit::LoadTemplateParams(element))
        return false;
    // A template without a "Building" element is still valid; the building fields then keep the
    // values they already have.
    TXMLNode* building = element->FindChild("Building");
    if (!building)
        return true;
    const auto refuse = [](const char* key) {
        Fatal(std::string("BLBuildingUnit::LoadTemplateParams, error in parameter ") + key + "!");
        return false;
    };
    m_vBornPointDelta = building->GetChildVector3("BornPointDelta", 0.0f, 0.0f, 0.0f);
    m_vSpawnPointDelta = building->GetChildVector3("SpawnPointDelta", 0.0f, 0.0f, 0.0f);
    // Both deltas go into the born and spawn positions by multiplication and addition, so one
    // infinite or NaN component would spread to the points of every unit made here; such a
    // template is refused.
    for (const auto* v : {&m_vBornPointDelta, &m_vSpawnPointDelta})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return refuse(v == &m_vBornPointDelta ? "BornPointDelta" : "SpawnPointDelta");
    m_iBorderWidth = building->GetChildInt("BorderWidth", 0);
    // -1, the default, means no limit, 0 means the building takes no tasks, and a positive number
    // is the most tasks that may stand in the queue, the running one included. Anything below -1
    // is refused.
    m_iTasksMaxCount = building->GetChildInt("TasksMaxCount", -1);
    if (m_iTasksMaxCount < -1)
        return refuse("TasksMaxCount");
    m_iFoodProduced = building->GetChildInt("FoodProduced", 0);
    if (m_iFoodProduced < 0)
        return refuse("FoodProduced");
    m_iIncMinerals = building->GetChildInt("IncMinerals", 0);
    // The skirmish income falls back to the value read just before, so IncMinerals has to be read
    // first.
    m_iIncMineralsSkirmish = building->GetChildInt("IncMineralsSkirmish", m_iIncMinerals);
    m_iBuildingNumberLimit = building->GetChildInt("BuildingNumberLimit", INT_MAX);
    if (m_iBuildingNumberLimit < 0)
        return refuse("BuildingNumberLimit");
    // The loaders append to their lists, so these are emptied first; otherwise loading the same
    // template object again would double its entries.
    m_UnitCreatings.clear();
    m_BuildingCreatings.clear();
    m_BuildingAccesses.clear();
    m_UpgradeCreatings.clear();
    // The first list that fails ends the loading and the later ones are not read. The last
    // argument asks for a key on each entry; building accesses pass false, as OrderByKey does not
    // search them.
    if (!LoadUnitCreatigList(building->FindChild("UnitCreatings"), m_UnitCreatings, true) ||
        !LoadUnitCreatigList(building->FindChild("BuildingCreatings"), m_BuildingCreatings, true) ||
        !LoadUnitCreatigList(building->FindChild("BuildingAccesses"), m_BuildingAccesses, false) ||
        !LoadUpgradeList(building->FindChild("UpgradeCreatings"), m_UpgradeCreatings))
        return false;
    m_fTimeReturnCost = building->GetChildFloat("fTimeReturnCost", 0.0f);
    if (!std::isfinite(m_fTimeReturnCost))
        return refuse("fTimeReturnCost");
    return true;
}

bool BLBuildingUnit::LoadUnitCreatigList(TXMLNode* list, std::vector<BLUnitCreating>& out,
                                         bool keys) {
    // Entries are checked in two steps: first the raw attributes, then the type id and key range.
    // A bad entry stops the loading, but the entries before it are already in the output list, so
    // a caller must not use the list after false.
    for (TXMLNode* entry : TXMLGetChildren(list)) {
        const std::string type = entry->GetAttribute("Type", "");
        const float time = entry->GetAttributeFloat("Time", 0.0f);
        const std::string key = entry->GetAttribute("Key", "");
        // A time that is no number is refused like a negative one.
        if (type.empty() || !(time >= 0.0f) || !std::isfinite(time) || (keys && key.size() != 1)) {
            Fatal("BLBuildingUnit::LoadUnitCreatigList, error in loading UnitCreating!");
            return false;
        }
        BLUnitCreating creating;
        creating.Type = BLAllUnits::GetTypeId(type);
        creating.Time = time;
        creating.Accesible = entry->GetAttributeInt("Accesible", 0) != 0;
        // 0 stands for "no key" and can occur only in a list loaded without required keys. Where
        // keys are required, the range test below demands a capital letter from A to Z.
        creating.Key = key.empty() ? 0 : key[0];
        if (creating.Type == BLAllUnits::NumTypes ||
            (keys && (creating.Key < 'A' || creating.Key > 'Z'))) {
            Fatal("BLBuildingUnit::LoadUnitCreatigList, error in parameters UnitCreating!");
            return false;
        }
        out.push_back(creating);
    }
    return true;
}

bool BLBuildingUnit::LoadUpgradeList(TXMLNode* list, std::vector<BLUpgradeCreating>& out) {
    for (TXMLNode* entry : TXMLGetChildren(list)) {
        BLUpgradeCreating creating;
        creating.Name = entry->GetAttribute("Name", "");
        creating.Time = entry->GetAttributeFloat("Time", 0.0f);
        const std::string key = entry->GetAttribute("Key", "");
        if (creating.Name.empty() || !(creating.Time >= 0.0f) || !std::isfinite(creating.Time) ||
            key.size() != 1) {
            Fatal("BLBuildingUnit::LoadUpgradeList, error in loading Upgrade!");
            return false;
        }
        creating.Accesible = entry->GetAttributeInt("Accesible", 0) != 0;
        creating.Key = key[0];
        out.push_back(creating);
    }
    return true;
}

bool BLBuildingUnit::InitFromPrototype(BLUnit* prototype, BLOwnership ownership) {
    // The building's own keys first: the base sets the ownership, which books
    // the food the building produces.
    if (auto* building = dynamic_cast<BLBuildingUnit*>(prototype))
        CopyFromPrototype(building);
    return BLUnit::InitFromPrototype(prototype, ownership);
}

// Only the template parameters are copied. The task queue, the current task and the born, spawn
// and rally points belong to the single building and are left alone.
void BLBuildingUnit::CopyFromPrototype(const BLBuildingUnit* prototype) {
    m_vBornPointDelta = prototype->m_vBornPointDelta;
    m_vSpawnPointDelta = prototype->m_vSpawnPointDelta;
    m_iBorderWidth = prototype->m_iBorderWidth;
    m_iTasksMaxCount = prototype->m_iTasksMaxCount;
    m_iFoodProduced = prototype->m_iFoodProduced;
    m_iIncMinerals = prototype->m_iIncMinerals;
    m_iIncMineralsSkirmish = prototype->m_iIncMineralsSkirmish;
    m_UnitCreatings = prototype->m_UnitCreatings;
    m_BuildingCreatings = prototype->m_BuildingCreatings;
    m_BuildingAccesses = prototype->m_BuildingAccesses;
    m_UpgradeCreatings = prototype->m_UpgradeCreatings;
    m_iBuildingNumberLimit = prototype->m_iBuildingNumberLimit;
    m_fTimeReturnCost = prototype->m_fTimeReturnCost;
}

// ---- Orders ----

bool BLBuildingUnit::OrderByKey(char key, const std::string& groupName) {
    // The key is looked up among units, then buildings, then upgrades, and the first entry with
    // that key decides: if it is refused, the later lists are not tried. Only an idle or working
    // building takes orders. Without free places the unit list is skipped, so the key can still
    // reach a building or an upgrade.
    const BLOwnership ownership = GetOwnership();
    if (!CountsForFood(ownership) ||
        (m_iUnitState != BLUnitState::Idle && m_iUnitState != BLUnitState::BWork))
        return false;
    if (HasFreePlaces())
        for (const BLUnitCreating& entry : m_UnitCreatings)
            if (entry.Key == key) {
                if (!entry.Accesible || !m_pPlayer || !m_pPlayer->IsUnitClassEnabled(entry.Type))
                    return false;
                // A refused task (full queue, no food or minerals) is a
                // refused order: the building does not go to work for it.
                if (!AddUnitTask(entry.Type, entry.Time, groupName))
                    return false;
                SetUnitState(BLUnitState::BWork);
                return true;
            }
    for (const BLUnitCreating& entry : m_BuildingCreatings)
        if (entry.Key == key) {
            if (!entry.Accesible || !m_pPlayer)
                return false;
            // A building order goes to the player, not into this queue, so the state of this
            // building does not change here.
            return m_pPlayer->OrderBuilding(entry.Type, m_pPlayer, m_iGroupNumber,
                                            D3DXVECTOR3(0.0f, 0.0f, 0.0f), false);
        }
    for (const BLUpgradeCreating& entry : m_UpgradeCreatings)
        if (entry.Key == key) {
            if (!entry.Accesible)
                return false;
            return OrderUpgrade(entry.Name, entry.Time);
        }
    return false;
}

bool BLBuildingUnit::OrderUnitOfType(int type, const std::string& groupName) {
    // GetUnitKey gives 0 for a type this building does not make. Loaded unit and building keys are
    // capital letters, so such an order matches none of them and is refused.
    return OrderByKey(GetUnitKey(type), groupName);
}

char BLBuildingUnit::GetUnitKey(int type) const {
    for (const BLUnitCreating& entry : m_UnitCreatings)
        if (entry.Type == type)
            return entry.Key;
    return 0;
}

const BLUnitCreating* BLBuildingUnit::FindCreatingByKey(char key) const {
    // Buildings are searched before units, the other way round from OrderByKey, so a key present
    // in both lists yields the building entry here.
    for (const BLUnitCreating& entry : m_BuildingCreatings)
        if (entry.Key == key)
            return &entry;
    for (const BLUnitCreating& entry : m_UnitCreatings)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

const BLUpgradeCreating* BLBuildingUnit::FindUpgradeByKey(char key) const {
    for (const BLUpgradeCreating& entry : m_UpgradeCreatings)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

void BLBuildingUnit::GetUnitCreatings(std::vector<BLUnitCreating>& out) const {
    // Entries are added behind what the caller's vector already holds, so the lists of several
    // buildings can be gathered into one.
    out.insert(out.end(), m_UnitCreatings.begin(), m_UnitCreatings.end());
}

void BLBuildingUnit::GetBuildingAccesses(std::vector<BLUnitCreating>& out) const {
    out.insert(out.end(), m_BuildingAccesses.begin(), m_BuildingAccesses.end());
}

bool BLBuildingUnit::AddUnitTask(int type, float time, const std::string& groupName) {
    // The limit is tested against the tasks already waiting: with a maximum of 5, the fifth order
    // finds 4 tasks and passes, the sixth finds 5 and is refused. A negative maximum skips the
    // test.
    if (m_iTasksMaxCount >= 0 &&
        (m_iTasksMaxCount == 0 || m_iTasksMaxCount <= static_cast<int>(m_BuildingTasks.size())))
        return false;
    if (!m_pPlayer || !m_pPlayer->IsUnitClassEnabled(type))
        return false;
    // Food is tested only for an order into an empty queue; later tasks meet the food test when
    // they start in UpdateTaskQueue. With 10 food and 8 in use, a unit that needs 2 is accepted
    // (10 < 10 is false) and one that needs 3 is refused and reported.
    if (m_BuildingTasks.empty() && m_pPlayer->m_iFood < TypeFood(type) + m_pPlayer->m_iFoodUsage) {
        m_pPlayer->ReportNotEnoughFood();
        return false;
    }
    BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
    const int price = prototype ? prototype->m_iPrice : 0;
    if (price > m_pPlayer->m_iMinerals) {
        m_pPlayer->ReportNotEnoughMinerals();
        return false;
    }
    // The queue owns the task, which is deleted when it finishes or is cancelled. The price is
    // stored in it because RefundTask pays back that number instead of looking the price up again.
    // Minerals are taken now, food only when the task starts.
    auto* task = new BLBuildingTask();
    task->TaskType = 0;
    task->UnitClass = type;
    task->Time = time;
    task->Price = static_cast<float>(price);
    task->GroupName = groupName;
    m_BuildingTasks.push_back(task);
    m_pPlayer->SubMinerals(price);
    return true;
}

bool BLBuildingUnit::OrderUpgrade(const std::string& name, float time) {
    const BLUpgrade* upgrade = FindUpgradeNamed(name);
    if (!upgrade) {
        Fatal("BLBuildingUnit::OrderUpgrade, UNKNOWN UPGRADE NAME!!!!");
        return false;
    }
    // The type is the index into the player's upgrade flags, so it has to be in range before the
    // next line reads them.
    if (!m_pPlayer || upgrade->Type < 0 || upgrade->Type >= BLPlayer::NumUpgrades)
        return false;
    // The flags belong to the player, not to the building, so an upgrade ordered in one building
    // is refused in the player's other buildings too, until a cancelled task clears IsOrdered.
    const BLPlayer::Upgrade& flags = m_pPlayer->m_Upgrades[upgrade->Type];
    if (flags.IsComplete || !flags.IsEnabled || flags.IsOrdered)
        return false;
    for (const BLBuildingTask* task : m_BuildingTasks)
        if (task->Upgrade == upgrade)
            return false;
    if (!AddUpgradeTask(upgrade, time))
        return false;
    SetUnitState(BLUnitState::BWork);
    return true;
}

bool BLBuildingUnit::AddUpgradeTask(const BLUpgrade* upgrade, float time) {
    if (!upgrade || !m_pPlayer)
        return false;
    if (m_iTasksMaxCount >= 0 &&
        (m_iTasksMaxCount == 0 || m_iTasksMaxCount <= static_cast<int>(m_BuildingTasks.size())))
        return false;
    if (upgrade->Price > m_pPlayer->m_iMinerals) {
        m_pPlayer->ReportNotEnoughMinerals();
        return false;
    }
    auto* task = new BLBuildingTask();
    task->TaskType = 1;
    task->Upgrade = upgrade;
    task->Time = time;
    task->Price = static_cast<float>(upgrade->Price);
    m_BuildingTasks.push_back(task);
    m_pPlayer->SubMinerals(upgrade->Price);
    // Set only after the task is queued and paid for, so a refused order leaves the upgrade free.
    // RefundTask clears the flag again.
    if (upgrade->Type >= 0 && upgrade->Type < BLPlayer::NumUpgrades)
        m_pPlayer->m_Upgrades[upgrade->Type].IsOrdered = true;
    return true;
}

// ---- The queue ----

bool BLBuildingUnit::UpdateTaskQueue() {
    // The result tells whether there was work in this call: the call that finishes the last task
    // still returns true, and only the next one finds the queue empty and returns false.
    if (m_BuildingTasks.empty()) {
        m_bFoodShortageReported = false;
        return false;
    }
    // The current task is a pointer to an element of the queue, not a second owner. It is kept
    // between calls, so whoever deletes the task must also reset the pointer.
    if (!m_pCurrentTask)
        m_pCurrentTask = m_BuildingTasks.front();
    BLBuildingTask* task = m_pCurrentTask;
    // Runs once per task. Food is booked here and not at the order, so waiting tasks hold none,
    // and FoodReserved remembers the booking so that finishing or cancelling gives back just what
    // was taken.
    if (!task->Started) {
        if (task->TaskType == 0 && m_pPlayer &&
            m_pPlayer->m_iFood >= TypeFood(task->UnitClass) + m_pPlayer->m_iFoodUsage) {
            m_pPlayer->AddFoodUsage(TypeFood(task->UnitClass));
            task->FoodReserved = true;
        }
        // The production time counts from this moment, so time spent waiting behind other tasks
        // does not shorten it.
        m_fTaskStart = GameTime();
        task->Started = true;
    }
    if (task->TaskType == 0 && task->UnitClass != NoType && m_pPlayer) {
        CheckFoodShortage();
        // Moving the start along with the clock freezes the elapsed time. A 20 second task that
        // has run for 12 seconds and is paused for 5 has its start moved by 5, so it still stands
        // at 12 and needs 8 more.
        if (m_pPlayer->m_iFoodUsage > m_pPlayer->m_iFood) {
            // Production pauses while the food is short.
            m_fTaskStart += FrameSeconds();
            return true;
        }
    }
    if (GameTime() - m_fTaskStart >= task->Time) {
        // The reserved food is released before the units are made. The reservation only held the
        // place during production; BornUnits makes the units through CreateUnit and does not read
        // the task's booking.
        if (task->TaskType == 0) {
            // Only the food its start reserved: a task started short of food
            // reserved none.
            if (m_pPlayer && task->FoodReserved)
                m_pPlayer->RemoveFoodUsage(TypeFood(task->UnitClass));
            BornUnits(task->UnitClass, task->GroupName);
        } else {
            CompleteUpgrade(task->Upgrade);
        }
        m_pCurrentTask = nullptr;
        // Born units may not touch the queue, but take the task by identity.
        m_BuildingTasks.remove(task);
        delete task;
    }
    return true;
}

void BLBuildingUnit::CheckFoodShortage() {
    if (!m_pPlayer)
        return;
    // The flag limits the report to once per shortage: it is set with the first message and
    // cleared when usage fits the food again or the queue runs empty, so the next shortage is
    // reported anew.
    if (m_pPlayer->m_iFoodUsage > m_pPlayer->m_iFood) {
        if (!m_bFoodShortageReported) {
            m_pPlayer->ReportNotEnoughFood();
            m_bFoodShortageReported = true;
        }
    } else {
        m_bFoodShortageReported = false;
    }
}

void BLBuildingUnit::CompleteUpgrade(const BLUpgrade* upgrade) {
    if (!upgrade || !m_pPlayer || upgrade->Type < 0 || upgrade->Type >= BLPlayer::NumUpgrades)
        return;
    // The flag is set before the upgrade is applied, so code that runs during the applying already
    // finds it complete.
    m_pPlayer->m_Upgrades[upgrade->Type].IsComplete = true;
    if (upgrade->Type == 4)
        m_pPlayer->ApplyUpgradeToAllUnits();
    else
        m_pPlayer->ApplyUpgrade(*upgrade);
    // Everything above applies to any player; the message below is only for the local one and
    // needs a HUD.
    if (!m_pPlayer->IsLocal() || !g_pMatchUI || !g_pMatchUI->HasHUD())
        return;
    // "<upgrade complete>: <the upgrade's shown name>" for 5 s in yellow.
    const std::string name = GetUpgradeName(upgrade);
    const std::string* done = g_pMatchUI->FindTemplateText("HUDTxtUpgradeComplete", true);
    const std::string* shown = g_pMatchUI->FindTemplateText(name, true);
    g_pMatchUI->AddScreenMessage((done ? *done : std::string()) + ": " + (shown ? *shown : name),
                                 5.0f, 0xFFFFFF00u);
}

float BLBuildingUnit::GetTaskProgress() const {
    // A building without a current task reads as fully done. Otherwise this is the elapsed share:
    // 4 seconds into a 10 second task give 0.4. It does not grow during a food pause, because
    // UpdateTaskQueue moves the start along.
    if (!m_pCurrentTask)
        return 1.0f;
    // A task of no time is done as soon as it starts.
    if (!(m_pCurrentTask->Time > 0.0f))
        return 1.0f;
    return (GameTime() - m_fTaskStart) / m_pCurrentTask->Time;
}

namespace {

// Gives back what a task took; food only for a unit task that reserved it.
void RefundTask(BLBuildingUnit& building, const BLBuildingTask& task) {
    BLPlayer* player = building.m_pPlayer;
    if (!player)
        return;
    if (task.TaskType == 0 && task.UnitClass != BLUnit::NoType && task.FoodReserved) {
        const int food = TypeFood(task.UnitClass);
        // The usage must not go below zero: with 3 in use and 5 to give back, the difference is
        // -2, which is logged, and the usage becomes 0.
        if (player->m_iFoodUsage - food < 0) {
            BL_Util::GetMainLog().Warning("Detected incorrect food set %d; recalculate",
                                          player->m_iFoodUsage - food);
            player->m_iFoodUsage = 0;
        } else {
            player->m_iFoodUsage -= food;
        }
    }
    player->AddMinerals(static_cast<int>(task.Price));
    // Without this the player could not order the upgrade again, as OrderUpgrade refuses one that
    // is marked as ordered.
    if (task.TaskType == 1 && task.Upgrade && task.Upgrade->Type >= 0 &&
        task.Upgrade->Type < BLPlayer::NumUpgrades)
        player->m_Upgrades[task.Upgrade->Type].IsOrdered = false;
}

} // namespace

bool BLBuildingUnit::CancelTask(BLBuildingTask* task) {
    const BLOwnership ownership = GetOwnership();
    if (!CountsForFood(ownership) || m_iUnitState != BLUnitState::BWork || m_BuildingTasks.empty())
        return false;
    // The task is searched by its address before anything is read from it, so a pointer to a task
    // that has already finished and left the queue is simply not found and nothing is refunded.
    const auto it = std::find(m_BuildingTasks.begin(), m_BuildingTasks.end(), task);
    if (it == m_BuildingTasks.end())
        return false;
    // The pointer must not outlive the task. With it cleared, the next UpdateTaskQueue takes the
    // new front of the queue and starts that one's time afresh.
    if (task == m_pCurrentTask)
        m_pCurrentTask = nullptr;
    RefundTask(*this, *task);
    m_BuildingTasks.erase(it);
    delete task;
    return true;
}

void BLBuildingUnit::CancelAllTasks() {
    // Unlike CancelTask this asks for neither state nor ownership. The list holds deleted pointers
    // during the loop, so it is cleared right after, together with the current task.
    for (BLBuildingTask* task : m_BuildingTasks) {
        RefundTask(*this, *task);
        delete task;
    }
    m_BuildingTasks.clear();
    m_pCurrentTask = nullptr;
}

// ---- Birth ----

void BLBuildingUnit::BornUnits(int type, const std::string& groupName) {
    if (!g_pBLAI)
        return;
    const int count = SquadSize(type);
    // The new units are gathered in this group first, so that they can be spread and handed over
    // together; it is created on first use and found again by name later.
    BLGroup* born = g_pBLAI->FindGroup("BornSquadGroup");
    if (!born)
        born = BLScript::GetOrCreateGroup("BornSquadGroup", -1);
    g_pBLAI->MarkUnitsOnGrid(nullptr);
    BLUnit* last = nullptr;
    int made = 0;
    for (int i = 0; i < count; ++i)
        // A unit that cannot be made is left out; the others still come.
        if (BLUnit* unit = BornUnit(type, "BornSquadGroup")) {
            last = unit;
            ++made;
        }
    if (!last)
        return;
    if (made > 1 && UseSquads() && born)
        for (const auto& row : BLAI::SquadSizeTable)
            born->SpreadUnits(row[0], row[1]);
    BLUnit* leader = last->GetSquadLeader();
    if (!leader)
        leader = last;
    // The path is requested for the leader alone, or for the last unit made if it has no leader.
    // The target is the one BornUnit stored in the model, so the birth has to come first.
    if (leader->m_pModel) {
        g_pBLAI->RequestPath(leader->m_pModel->GetMoveTarget(), leader);
        // Only a sent unit leaves Idle for Move: without it the answered
        // path is never walked and the unit stays at its born point.
        leader->m_bSent = true;
    }
    // No name names no group (a nameless level group would match it).
    BLGroup* target = groupName.empty() ? nullptr : g_pBLAI->FindGroup(groupName);
    if (!target && m_pPlayer)
        target = m_pPlayer->m_pMainGroup;
    // The hand-over comes last because the spreading above works on the born group.
    if (target && born)
        BLScript::AddGroupToGroup(target, born, true);
    last->PlayReadySound();
}

BLUnit* BLBuildingUnit::BornUnit(int type, const std::string& groupName) {
    D3DXVECTOR3 start = m_vBornPoint;
    if (UseSquads() && SquadSize(type) >= 2) {
        // Squad members are scattered along the level line from the born point to the spawn point,
        // by up to one cell diagonal either way: cells of 3 by 4 give a shift between -5 and 5. If
        // both points share the same x and z there is no direction, and the test below avoids a
        // division by zero.
        D3DXVECTOR3 along = m_vSpawnPoint - m_vBornPoint;
        along.y = 0.0f;
        const float length = std::sqrt(along.x * along.x + along.z * along.z);
        if (length > 0.0f) {
            float w, d;
            CellSize(w, d);
            const float c = std::sqrt(w * w + d * d);
            start += along / length * Random(-c, c);
        }
    }
    BLUnit* unit =
        g_pBLAllUnits ? g_pBLAllUnits->CreateUnit(type, "OrderUnit", m_iPlayer, false) : nullptr;
    if (!unit)
        return nullptr;
    // The flying height is held at 0 while the position is set, so that SetPosition places the
    // unit without it, and is put back right after.
    const float flying = unit->m_fFlyingHeightConst;
    unit->m_fFlyingHeightConst = 0.0f;
    unit->SetPosition(start);
    unit->m_fFlyingHeightConst = flying;
    unit->SetRotation(D3DXVECTOR3(0.0f, m_fBornYaw, 0.0f));

    BLGroup* group = g_pBLAI && !groupName.empty() ? g_pBLAI->FindGroup(groupName) : nullptr;
    if (!group && m_pPlayer)
        group = m_pPlayer->m_pMainGroup;
    D3DXVECTOR3 destination = m_vRallyPoint;
    if (m_fRallySpread > 0.0f) {
        // The target is scattered over a half circle around the rally point, on the side facing
        // away from the building: the angle stays within 90 degrees of the way from the spawn
        // point. If the rally point is the spawn point, that way has no length and the one from
        // the born point is used.
        D3DXVECTOR3 way = destination - m_vSpawnPoint;
        if (IsZero(way))
            way = destination - m_vBornPoint;
        const float heading = BL_Util::GetYawDegrees(way);
        const float radius = Random(0.0f, m_fRallySpread);
        const float angle = D3DXToRadian(Random(heading - 90.0f, heading + 90.0f));
        destination += D3DXVECTOR3(std::sin(angle) * radius, 0.0f, std::cos(angle) * radius);
    }
    // No free point near it: the unit heads for the point itself. The units
    // this building made that are still on their way out have their places
    // promised: their footprints are off until they are out, so nothing else
    // keeps a new unit from being sent onto one of them.
    if (g_pBLAI)
        if (const D3DXVECTOR3 free =
                g_pBLAI->GetWalkablePointAvoiding(unit, destination, PromisedPlaces(this, group));
            !IsZero(free))
            destination = free;

    unit->SetWalkAnywhere(true);
    unit->SetFootprintEnabled(false);
    unit->m_pMotherBuildingUnit = this;
    FadeInBornUnit(unit);
    unit->SetNoWalkAsSoonAsPossible(true);
    if (g_pUnitRoster)
        g_pUnitRoster->AddUnit(unit);
    if (group)
        group->AddUnit(unit);
    // From here on PromisedPlaces counts this unit, since its mother is set as well. BornUnits
    // reads the same target back to request the path.
    if (unit->m_pModel)
        unit->m_pModel->SetMoveTarget(destination);
    m_bUnitBorn = true;
    if (m_pPlayer)
        ++m_pPlayer->m_Statistics.nUnitsBuilt;
    return unit;
}

// ---- Born, spawn and rally points ----

void BLBuildingUnit::UpdateBornPoint() {
    // The order matters: the spawn point comes first, an unset rally point then takes its place,
    // the born point takes its ground height, and the born yaw needs both the rally and the born
    // point.
    const D3DXVECTOR3 at = GetPosition();
    const float yaw = D3DXToRadian(GetRotation().y);
    m_vSpawnPoint = at + TurnedDelta(m_vSpawnPointDelta.x, m_vSpawnPointDelta.z, yaw);
    m_vSpawnPoint.y = TerrainHeight(m_vSpawnPoint.x, m_vSpawnPoint.z);
    // Only an unset rally point is filled in; one that is already set stays where it is when this
    // runs again.
    if (IsZero(m_vRallyPoint))
        m_vRallyPoint = m_vSpawnPoint;
    m_vBornPoint = at + TurnedDelta(m_vBornPointDelta.x, m_vBornPointDelta.z, yaw);
    float w, d;
    CellSize(w, d);
    // The born point stands at the spawn point's ground height.
    m_vBornPoint.y = m_vSpawnPoint.y + m_vBornPointDelta.y * w;
    m_fBornYaw = BL_Util::GetYawDegrees(m_vRallyPoint - m_vBornPoint);
}

void BLBuildingUnit::GetPointFromDelta(const D3DXVECTOR3& delta, D3DXVECTOR3& out) const {
    out = GetPosition() + TurnedDelta(delta.x, delta.z, D3DXToRadian(GetRotation().y));
    out.y = TerrainHeight(out.x, out.z);
}

bool BLBuildingUnit::HasRallyPoint() const {
    // A building without a spawn delta has no rally point, nor has one whose rally point is still
    // unset, so SetRallyPoint does nothing until UpdateBornPoint has filled it in.
    if (IsZero(m_vSpawnPointDelta) || IsZero(m_vRallyPoint) || m_iUnitKind != BLUnitKind::Building)
        return false;
    const int type = m_iUnitType;
    return type != 22 && type != 24 && type != 47 && type != 49;
}

void BLBuildingUnit::SetRallyPoint(const D3DXVECTOR3& point) {
    if (!HasRallyPoint() || !g_pBLAI || !g_pBLAI->m_pPathFinder)
        return;
    // A point that cannot be passed is ignored without a message and the previous rally point
    // stays.
    if (g_pBLAI->m_pPathFinder->IsPointPassable(point, 0))
        m_vRallyPoint = point;
}

// ---- Upgrade records ----

// The upgrade records carry no names yet: no name is known.
const BLUpgrade* BLBuildingUnit::FindUpgradeNamed(const std::string& name) {
    // The lookup goes to the upgrade manager by name. Without a manager the result is null, which
    // OrderUpgrade reports as an unknown name.
    return g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgradeByName(name) : nullptr;
}

std::string BLBuildingUnit::GetUpgradeName(const BLUpgrade* upgrade) {
    return upgrade ? upgrade->Name : std::string();
}
