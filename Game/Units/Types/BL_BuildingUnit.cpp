// The building apart from production: its state graph, repair for minerals,
// sale, owner changes, the booking of its destruction, its idle and work
// animations by damage level, its fire and smoke, the protection shield, and
// what it writes to and reads from the level files.
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Types/BL_BuildingUnit.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Data/TXMLDoc_TX.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Buildings/BL_Hierarchy.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Match/BL_PlayerBrain.h"
#include "Simulation/States/BL_BuildingStates.h"
#include "Simulation/States/BL_UnitStates.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_ProtectionShield.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

float FrameSeconds() {
    return g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
}

// The price comes from the type's prototype, not from the building at hand, and is 0 when there is
// none. Repair and sale both build on it.
int PrototypePrice(int type) {
    BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(type) : nullptr;
    return prototype ? prototype->m_iPrice : 0;
}

bool IsNetGame() {
    return g_pNetState && g_pNetState->IsNetGame();
}

// The cooldown slot of the protection shield (the other slots are the
// abilities the player fires).
constexpr int ShieldCooldownSlot = 9;
// This number finds the upgrade in the manager and also indexes the player's m_Upgrades.
constexpr int ShieldUpgrade = 16;

} // namespace

// The building owns the tasks in its queue and deletes them here; m_pCurrentTask is only cleared.
BLBuildingUnit::~BLBuildingUnit() {
    BLPlayerBrain::ForgetBuilding(this); // no brain may keep a deleted building
    for (BLBuildingTask* task : m_BuildingTasks)
        delete task;
    m_BuildingTasks.clear();
    m_pCurrentTask = nullptr;
    RemoveDamageEmitters();
    RemoveDustEmitter();
}

// ---- The graph ----

void BLBuildingUnit::CreateStateMachine() {
    // An edge leaves the state added just before it, so the order of these calls defines the
    // graph. BAppear and BWork both lead back to Idle, Placing leads only to BAppear, and Die has
    // no way out.
    IEGraphBuilder g(*this, "BLBuildingUnit", "BL_BuildingUnit");
    g.State(new BLStates::Idle());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::Need_Placing(), "Placing", __LINE__);
    g.Edge(new BLStates::Need_BAppear(), "BAppear", __LINE__);
    g.Edge(new BLStates::Need_BWork(), "BWork", __LINE__);
    // A building being placed cannot die.
    g.State(new BLStates::Placing());
    g.Edge(new BLStates::EndPlacing(), "BAppear", __LINE__);
    g.State(new BLStates::BAppear());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::End_BAppear(), "Idle", __LINE__);
    g.State(new BLStates::BWork());
    g.Edge(new BLStates::Dying(), "Die", __LINE__);
    g.Edge(new BLStates::End_BWork(), "Idle", __LINE__);
    g.State(new BLStates::Die());
    g.Install();
}

// ---- Per frame ----

bool BLBuildingUnit::Update(float ticks) {
    const bool result = BLUnit::Update(ticks);
    if (m_bRepair)
        UpdateRepair();
    if (GetOwnership() != BLOwnership::Outside)
        UpdateShieldProtection();
    return result;
}

// The armour without a shield. It is read from the prototype so that a raise made while the shield
// stood is not lost. A building that is itself the prototype, or has none, falls back on the value
// noted when the shield took effect.
int BLBuildingUnit::GetNormalArmor() const {
    const BLUnit* prototype = g_pBLAllUnits ? g_pBLAllUnits->GetPrototype(m_iUnitType) : nullptr;
    return prototype && prototype != this ? prototype->m_iArmor : m_iArmorBeforeShield;
}

void BLBuildingUnit::UpdateShieldProtection() {
    // Until a shield stands somewhere the armour stays as it is.
    if (BLProtectionShield::s_Shields.empty() && !m_bShieldProtected)
        return;
    // The old armour is noted only on the step into protection. Noting it again on a later frame
    // would store the lent shield value as the normal one.
    if (BLProtectionShield::Covers(*this)) {
        if (!m_bShieldProtected)
            m_iArmorBeforeShield = m_iArmor;
        m_bShieldProtected = true;
        m_iArmor = static_cast<int>(BLProtectionShield::FullProtection);
    } else if (m_bShieldProtected) {
        // Back to the type's armour, which an upgrade may have raised meanwhile.
        m_bShieldProtected = false;
        m_iArmor = GetNormalArmor();
    }
}

// Repairs in steps of up to 50 health, one per second, at half the type's price for a full bar.
// With 1000 maximum health and a price of 400, a step costs 50 / 1000 * 400 * 0.5 = 10 minerals. A
// hidden building pauses; one that is no longer targetable gives up the repair.
void BLBuildingUnit::UpdateRepair() {
    if (m_bHidden)
        return;
    if (!IsTargetable()) {
        m_bRepair = false;
        return;
    }
    m_fRepairProgress -= FrameSeconds();
    if (m_fRepairProgress > 0.0f)
        return;
    // The countdown restarts before the minerals are checked, so a player who cannot pay is asked
    // again a second later and not on every frame.
    m_fRepairProgress = 1.0f;
    const float amount = std::min(50.0f, m_fMaxHealth - m_fHealth);
    const int cost = m_fMaxHealth > 0.0f
                         ? static_cast<int>(amount / m_fMaxHealth *
                                            static_cast<float>(PrototypePrice(m_iUnitType)) * 0.5f)
                         : 0;
    if (!m_pPlayer || cost > m_pPlayer->m_iMinerals)
        return; // waits for minerals
    // In the example above, 4 missing health would cost 0.8, which truncates to 0. At full health
    // the amount is 0 as well, so this branch is also how a repair ends.
    if (cost <= 0) {
        // The last step, whose cost truncates to nothing, is free.
        SetHealth(m_fMaxHealth);
        m_bRepair = false;
        m_fRepairProgress = 0.0f;
        StopLoopSound(20);
        return;
    }
    m_pPlayer->SubMinerals(cost);
    AddHealth(amount);
    StartRepairEffects();
}

int BLBuildingUnit::GetDamageEffectCount(bool& fire) const {
    fire = false;
    // No effects above three quarters of health, nor while the building is being placed or is
    // coming up.
    if (m_DamagePoints.empty() || m_iUnitState == BLUnitState::BAppear ||
        m_iUnitState == BLUnitState::Placing || m_fHealth > 0.75f * m_fMaxHealth)
        return 0;
    // The level divides the number of points, so a lower level means more damage here, the reverse
    // of GetDamageLevel.
    const int level = m_fHealth > 0.5f * m_fMaxHealth    ? 3
                      : m_fHealth > 0.25f * m_fMaxHealth ? 2
                                                         : 1;
    fire = level < 3;
    // To the nearest whole number, halves going up.
    const int points = static_cast<int>(m_DamagePoints.size());
    // With 6 points, level 3 gives 15 / 6 = 2, level 2 gives 14 / 4 = 3 and level 1 gives 13 / 2 =
    // 6. A single point stays quiet at level 3, because 5 / 6 is 0.
    return std::min((2 * points + level) / (2 * level), points);
}

// ---- Sale, owner, destruction ----

void BLBuildingUnit::Sell() {
    // Half the price, scaled by the health left: a price of 400 at 500 of 1000 health returns 100.
    // The fraction is cut off, and a maximum health of zero returns nothing.
    const int refund = m_fMaxHealth > 0.0f
                           ? static_cast<int>(static_cast<float>(PrototypePrice(m_iUnitType)) *
                                              m_fHealth / m_fMaxHealth * 0.5f)
                           : 0;
    if (m_pPlayer)
        m_pPlayer->AddMinerals(refund);
    // The queue is cancelled while the building still has its player and before it is marked dead.
    CancelAllTasks();
    if (m_pPlayer && m_pPlayer->IsLocal() && g_pBLAI)
        g_pBLAI->ShowFloatingNumber(refund, GetPosition());
    // Dead flag 2 sinks the building; the flag's message (166) says sold.
    SetDead(2);
}

// Moves the building from one player's books to another's. Number -1 stands for no player, and
// either side is skipped when its player is missing.
void BLBuildingUnit::SetPlayer(int player) {
    // The same number changes no counts (the unit still finds its player).
    if (player == m_iPlayer) {
        BLUnit::SetPlayer(player);
        return;
    }
    const bool loaded = g_pGameState && g_pGameState->LevelLoaded();
    // Counts change only in a loaded level and for a building past its placing; before that it is
    // on nobody's books.
    const bool counts = loaded && m_iUnitState != BLUnitState::None &&
                        m_iUnitState != BLUnitState::Appear && m_iUnitState != BLUnitState::Placing;
    // The old owner must be settled before BLUnit::SetPlayer runs, since m_pPlayer still points to
    // him here. Below that call m_pPlayer is taken as the new owner.
    if (m_iPlayer != -1 && counts && m_pPlayer) {
        m_pPlayer->IncBuildingCount(m_iUnitType);
        m_pPlayer->RemoveBuilding(this);
    }
    BLUnit::SetPlayer(player);
    if (player != -1 && counts && m_pPlayer) {
        // The type indexes a fixed array, so one outside it changes no count.
        if (m_iUnitType >= 0 && m_iUnitType < BLPlayer::NumUnitClasses)
            --m_pPlayer->m_UnitClasses[m_iUnitType].BuildingsLeft;
        m_pPlayer->AddBuilding(this);
    }
}

// Books the loss of the building once. m_bDestroyed guards it: a second call would raise the
// player's building count again, so it only logs an error and returns.
void BLBuildingUnit::Destroy() {
    if (m_bDestroyed) {
        float w = PathCellWidth, d = PathCellWidth;
        if (g_pBLAI && g_pBLAI->m_pPathFinder && g_pBLAI->m_pPathFinder->m_fCellSizeX > 0.0f &&
            g_pBLAI->m_pPathFinder->m_fCellSizeZ > 0.0f) {
            // The log gives the position in path cells. Without a path finder with usable cell
            // sizes the constant width is used, which also keeps the division away from zero.
            w = g_pBLAI->m_pPathFinder->m_fCellSizeX;
            d = g_pBLAI->m_pPathFinder->m_fCellSizeZ;
        }
        const D3DXVECTOR3 at = GetPosition();
        BL_Util::GetMainLog().Error(
            "BLBuildingUnit::Destroy this must not be happened -building m_id=%s at position "
            "[%d,%d] of class %s has been already destroyed",
            GetIdString().c_str(), static_cast<int>(at.x / w), static_cast<int>(at.z / d),
            GetTypeName());
        return;
    }
    // With no mission running nothing is booked, and m_bDestroyed stays false.
    if (!BLRunningMission::Runs())
        return;
    if (m_bInTechTree)
        LeaveTechTree();
    if (m_pPlayer)
        m_pPlayer->IncBuildingCount(m_iUnitType);
    m_bDestroyed = true;
}

// The flag falls first, so that Destroy does not take the building out a second time. Unit
// availability is worked out last, after the hierarchy and the brain have been told of the loss.
void BLBuildingUnit::LeaveTechTree() {
    m_bInTechTree = false;
    if (!m_pPlayer)
        return;
    if (m_pPlayer->m_pHierarchy)
        m_pPlayer->m_pHierarchy->RemoveBuilding(m_iUnitType);
    if (m_pPlayer->m_pBrain)
        BLPlayerBrain::OnBuildingRemoved(*m_pPlayer->m_pBrain, this);
    m_pPlayer->UpdateUnitClassAvailability(nullptr);
}

void BLBuildingUnit::RefreshFootprint() {
    UpdateBornPoint();
    MarkFootprint(false);
}

// Player 1 gets double food outside a net game: a building that makes 10 counts as 20.
int BLBuildingUnit::GetFoodProduced() const {
    return m_iPlayer == 1 && !IsNetGame() ? 2 * m_iFoodProduced : m_iFoodProduced;
}

// ---- The protection shield ----

void BLBuildingUnit::StartPlayerCooldown() {
    const BLUpgrade* shield =
        g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(ShieldUpgrade) : nullptr;
    if (!m_pPlayer || !shield)
        return;
    // The cooldown is kept with the player and not with the building, so his buildings share one.
    m_pPlayer->m_SpecAbilityCooldown[ShieldCooldownSlot] = shield->Cooldown;
    const D3DXVECTOR3 size = m_pModel ? m_pModel->m_vModelExtents : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // The shield reaches past the walls: a model 200 wide gets 1.35 * 200 = 270.
    if (g_pEffectSpawner)
        g_pEffectSpawner->SpawnProtectionShield(GetPosition(), 1.35f * size.x, 1.35f * size.z,
                                                10.0f, m_iPlayer, true);
}

// Runs from 0 just after use to 1 when ready: with a cooldown of 60 and 15 left it is 1 - 15 / 60
// = 0.75. It is 0 while the upgrade is incomplete or the player has 20 food or less.
float BLBuildingUnit::GetPlayerCooldownProgress() const {
    const BLUpgrade* shield =
        g_pBLUpgradeManager ? g_pBLUpgradeManager->FindUpgrade(ShieldUpgrade) : nullptr;
    if (!m_pPlayer || !shield || !m_pPlayer->m_Upgrades[ShieldUpgrade].IsComplete ||
        m_pPlayer->m_iFood <= 20)
        return 0.0f;
    // A shield without a cooldown is always ready.
    if (!(shield->Cooldown > 0.0f))
        return 1.0f;
    return 1.0f - m_pPlayer->m_SpecAbilityCooldown[ShieldCooldownSlot] / shield->Cooldown;
}

// ---- Animations and sounds ----

int BLBuildingUnit::GetDamageLevel() const {
    // Level 1 is the least damaged and 3 the most. At 1000 maximum health, 660 and up is level 1,
    // below 330 is level 3, and the rest is level 2.
    if (m_fHealth >= 0.66f * m_fMaxHealth)
        return 1;
    if (m_fHealth < 0.33f * m_fMaxHealth)
        return 3;
    return 2;
}

// Returns the steady slot (0 to 2) when the level has not changed, or else a transition slot (26
// to 29). The call also stores the new level, so it is not a plain query: going from level 1 to 2
// gives 28 once, and the next call gives 1.
int BLBuildingUnit::ChooseIdleSlot() {
    // Rows: the last level; columns: the new one.
    static constexpr int Slots[3][3] = {{0, 28, 29}, {26, 1, 29}, {26, 27, 2}};
    const int now = GetDamageLevel();
    // The clamp keeps the table index in range whatever the stored level holds.
    const int last = std::clamp(m_iLastDamageLevel, 1, 3);
    m_iLastDamageLevel = now;
    return Slots[last - 1][now - 1];
}

// Steady slots 0 to 2 become the work slots 23 to 25, while the transitions are shared with
// idling. It goes through ChooseIdleSlot and so uses up a level change in the same way.
int BLBuildingUnit::GetWorkSlot() {
    const int slot = ChooseIdleSlot();
    return slot <= 2 ? slot + 23 : slot;
}

// Transition slots count as idle even when GetWorkSlot chose them; the work slots 23 to 25 do not.
bool BLBuildingUnit::IsInIdleAnimation() const {
    return (m_iCurrentSlot >= 0 && m_iCurrentSlot <= 2) ||
           (m_iCurrentSlot >= 26 && m_iCurrentSlot <= 29);
}

void BLBuildingUnit::PlayDeathSound() {
    if (enCombatSide != 0 && enCombatSide != 1)
        return;
    BLMatchEvents::Cue(GetPosition(), 18, BLSoundCue::NoEffect, 0, 2);
}

// Event 1 goes out as 2 for a building; other values pass unchanged.
void BLBuildingUnit::BroadcastEvent(int value, bool send) {
    BLUnit::BroadcastEvent(value == 1 ? 2 : value, send);
}

// ---- Persistence ----

TXMLNode* BLBuildingUnit::Save(TXMLNode* parent) {
    TXMLNode* node = BLUnit::Save(parent);
    // The name is written only if there is one and the node does not carry it yet, so saving into
    // the same node twice adds no duplicate.
    if (node && !m_sBuildingName.empty() && !node->FindChild("BuildingName"))
        node->AddChildAttribute("BuildingName", "Name", m_sBuildingName);
    return node;
}

void BLBuildingUnit::Load(TXMLNode* node) {
    BLUnit::Load(node);
    TXMLNode* name = node ? node->FindChild("BuildingName") : nullptr;
    m_sBuildingName = name ? name->GetAttribute("Name", "") : std::string();
    // A building without a player (a neutral one to capture) still stands
    // on the map: only the player's building list is left out.
    SetOwnership(m_pPlayer && m_pPlayer->IsLocal() ? BLOwnership::LocalCounted
                                                   : BLOwnership::OtherCounted,
                 1);
    // A building read from the level is already standing: it starts in Idle and skips placing and
    // coming up.
    SetUnitState(BLUnitState::Idle);
    UpdateBornPoint();
    MarkFootprint(false);
    SendMessage165();
    if (m_pPlayer)
        m_pPlayer->AddBuilding(this);
    m_bInTechTree = true;
}

TXMLNode* BLBuildingUnit::SaveState(TXMLNode* parent) {
    // A building still being placed is not part of the match yet.
    if (m_iUnitState == BLUnitState::Placing)
        return nullptr;
    // Shields are not saved, so neither is the armour one lends.
    const int armor = m_iArmor;
    // The normal armour is put in only while the base class writes, and the lent value returns
    // right after, ahead of the null check, so saving leaves the running match as it was.
    if (m_bShieldProtected)
        m_iArmor = GetNormalArmor();
    TXMLNode* node = BLUnit::SaveState(parent);
    m_iArmor = armor;
    if (!node)
        return nullptr;
    TXMLNode* state = node->FindChild("State");
    if (!state)
        state = node->AddChild("State");
    // A state read back earlier still holds the queue it had then.
    if (auto* kept = dynamic_cast<TXMLNode_TX*>(state))
        for (const char* name : {"BuildingTasks", "BeginTaskTimeRel"})
            while (auto* stale = static_cast<TXMLNode_TX*>(kept->FindChild(name)))
                kept->RemoveChild(stale);
    if (!m_BuildingTasks.empty()) {
        TXMLNode* tasks = state->AddChild("BuildingTasks");
        for (const BLBuildingTask* task : m_BuildingTasks)
            task->Save(tasks);
    }
    // Saves the time since the task began, not the clock reading. Begun at 100 and saved at 130,
    // it stores 30; loaded when the clock shows 5, LoadState sets the start to -25, and again 30
    // have passed.
    state->AddChildFloat("BeginTaskTimeRel", GameTime() - m_fTaskStart);
    return node;
}

void BLBuildingUnit::LoadState(TXMLNode* node) {
    BLUnit::LoadState(node);
    m_bInTechTree = true;
    TXMLNode* state = node ? node->FindChild("State") : nullptr;
    if (!state)
        return;
    if (TXMLNode* tasks = state->FindChild("BuildingTasks"))
        for (TXMLNode* element = tasks->FindChild("Task"); element;
             element = tasks->FindNextChild(element, "Task")) {
            // The building owns the new task from here on. Tasks are appended in the order
            // SaveState wrote them, which keeps the queue's order.
            auto* task = new BLBuildingTask();
            task->Load(element);
            m_BuildingTasks.push_back(task);
        }
    const float elapsed = state->GetChildFloat("BeginTaskTimeRel", 0.0f);
    // An elapsed time that is not finite counts as 0, so the task begins at the moment of loading.
    m_fTaskStart = GameTime() - (std::isfinite(elapsed) ? elapsed : 0.0f);
}

// ---- Tasks ----

TXMLNode* BLBuildingTask::Save(TXMLNode* parent) const {
    TXMLNode* node = parent->AddChild("Task");
    node->AddChildInt("TaskType", TaskType);
    node->AddChildInt("UnitClass", UnitClass);
    node->AddChildFloat("Time", Time);
    node->AddChildFloat("Price", Price);
    node->AddChildBool("Started", Started);
    // Only the rare started task that reserved no food says so; older saves
    // and every other task read it from Started.
    if (Started && TaskType == 0 && !FoodReserved)
        node->AddChildBool("FoodReserved", false);
    node->AddChildAttribute("GroupName", "str", GroupName);
    // The element is left out when there is no upgrade, and Load then keeps the pointer the task
    // already has.
    if (Upgrade)
        node->AddChildAttribute("Upgrade", "str", BLBuildingUnit::GetUpgradeName(Upgrade));
    return node;
}

void BLBuildingTask::Load(TXMLNode* node) {
    if (!node)
        return;
    TaskType = node->GetChildInt("TaskType", TaskType);
    UnitClass = node->GetChildInt("UnitClass", UnitClass);
    Time = node->GetChildFloat("Time", Time);
    Price = node->GetChildFloat("Price", Price);
    Started = node->GetChildBool("Started", Started);
    // Without the element, a started unit task is taken to have booked its food, and other tasks
    // are not.
    FoodReserved = node->GetChildBool("FoodReserved", Started && TaskType == 0);
    GroupName = node->GetChildAttribute("GroupName", "str", GroupName);
    const std::string upgrade = node->GetChildAttribute("Upgrade", "str", "!undefined!");
    if (upgrade != "!undefined!")
        Upgrade = BLBuildingUnit::FindUpgradeNamed(upgrade);
    // A saved task the game cannot run is made harmless.
    if (TaskType != 0 && TaskType != 1)
        TaskType = 0;
    // NoType itself is a valid value here; anything beyond it or below zero is turned into it.
    if (UnitClass < 0 || UnitClass > BLUnit::NoType)
        UnitClass = BLUnit::NoType;
    // Infinite, undefined and negative numbers become 0, so neither the time nor the price below
    // can carry them into the game.
    if (!std::isfinite(Time) || Time < 0.0f)
        Time = 0.0f;
    if (!std::isfinite(Price) || Price < 0.0f)
        Price = 0.0f;
}
