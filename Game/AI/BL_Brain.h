// The computer player of one player: a fixed schedule of periodic tasks that
// build the base, order units, gather and send groups and use the abilities.
// It has no per-frame logic of its own; the player ticks its timers and runs
// the tasks that fell due, only while it is switched on.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "Foundation/Base/BL_AbilityTable.h"
#include "Foundation/Base/BL_VarSerializer.h"
#include "Foundation/Data/TXMLDoc.h"
#include "Simulation/Match/BL_PlayerBrain.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"

class BLBuildingUnit;
class BLGroup;
class BLPlayer;
class BLSpawnPoint;

class BLBrain : public BLVarSerializer {
public:
    // Form mask bits of QueryUnitsInForms.
    enum : int {
        FORM_IDLE = 1,
        FORM_ATTACK = 2,
        FORM_BUNKER = 4,
        FORM_GUARD = 8,
        FORM_BUILDINGS = 16,
        FORM_ENEMY = 32,
    };

    // A unit test of QueryUnitsInForms.
    class QUCF_IsMatch {
    public:
        virtual bool IsMatch(BLUnit* unit) = 0;
        virtual ~QUCF_IsMatch() = default;
    };

    // Whether a unit is an enemy of the brain's player.
    class BLIsEnemy : public IBLIsEnemy {
    public:
        explicit BLIsEnemy(const BLBrain* brain) : m_pBrain(brain) {}
        bool IsEnemy(const BLUnit* other) const override;

    private:
        const BLBrain* m_pBrain;
    };

    struct UnitEntry {
        int type = BLUnit::NoType;
        int producer = BLUnit::NoType;
        bool bAvailable = false;
        float fWeight = 0.0f;
    };
    struct BuildingEntry {
        int type = BLUnit::NoType;
        int unused = BLUnit::NoType;
        bool bAccessible = false;
        float fWeight = 0.0f;
    };
    // A request for free units: near a point, how many, bit 0 of flags also
    // takes guard groups, and the shares of infantry, ground vehicles and
    // aircraft.
    struct BLAllocateFreeUnitsProps {
        D3DXVECTOR3 near_to_pt{0.0f, 0.0f, 0.0f};
        int asked_number = 0;
        int flags = 0;
        float proportions[3] = {1.0f, 1.0f, 1.0f};
    };
    struct IdleGroupRecord {
        BLGroup* pGroup = nullptr;
        float fStayTime = 0.0f;
    };
    // A group sent to take a bunker: its assembly point and, per unit load
    // id, 0 on the way there, 1 at the point, 2 assaulting.
    struct BunkerGroupRecord {
        int Bunker = -1; // the bunker's load id
        BLGroup* pGroup = nullptr;
        D3DXVECTOR3 group_point{0.0f, 0.0f, 0.0f};
        std::map<int, int> States;
    };
    // A guard zone: a circle round a cluster of the brain's buildings with a
    // group of its own; the main-idle record lends the main idle group to the
    // largest zone.
    struct GuardGroupRecord {
        BLGroup* pGroup = nullptr;
        D3DXVECTOR3 center{0.0f, 0.0f, 0.0f};
        float radius = 0.0f;
        bool bMainIdle = false; // flag bit 0
        std::list<BLUnit*> zone_units;
        int state = 0; // 0 free, 1 sent to an attacked building
    };
    struct AttackGroupRecord {
        D3DXVECTOR3 gather_point{0.0f, 0.0f, 0.0f};
        std::map<int, int> States; // unit load id -> 0 on the way, 1 arrived, 2 fighting
        BLGroup* pGroup = nullptr;
        int nInitialSize = 0;
    };
    // The attack plan.
    struct BLAttackProgress {

        struct Debug {
            int groups_ready = 0;
            int units_ready_in_last = 0;
        };
        D3DXVECTOR3 zone_center{0.0f, 0.0f, 0.0f};
        float zone_radius = 0.0f;
        std::vector<D3DXVECTOR3> gather_points;
        std::list<AttackGroupRecord> groups;
        BLAllocateFreeUnitsProps estimation{{0.0f, 0.0f, 0.0f}, 0, 0, {0.0f, 0.0f, 0.0f}};
        int sended_units = 0;
        int cur_group_size = 0;
        float force_time_to_attack = 480.0f;
        int state = 0; // 0 none, 1 preparing, 2 attacking
        Debug debug;
    };

    using TaskFunction = void (BLBrain::*)();
    struct BrainTask {
        TaskFunction task = nullptr;
        float fPeriod = 0.0f;
        float fTimer = 0.0f;
        bool bDue = false;
    };

    static constexpr int NumSpecAbilityRows = 10;

    // The pacing of the special abilities: a zone with more distinct enemies
    // than the group size justifies an ability on its own; the steps give the
    // wait before a zone may be served again by how many units fight there.
    struct SpecAbilityProps {
        struct Step {
            int units = 0;
            float next_time = 0.0f;
        };
        unsigned nSpecAbilityGroupSize = 0;
        float fForceTimeToApply = 0.0f;
        Step gs_to_time_0, gs_to_time_1, gs_to_time_2;
    };
    // A new brain takes the first; missions copy another into a brain.
    static const SpecAbilityProps SpecAbilityPresets[3];

    // One ability row: the building that grants it, the player's cooldown
    // slot, the upgrade whose cooldown restarts the slot, the HUD key, and
    // the ability (its firing and condition).
    struct SpecAbilityInfo {
        int type;
        int slot;
        int upgrade;
        const char* hudKey;
        BLSpecialAbility ability;
    };
    static const SpecAbilityInfo SpecAbilityRows[NumSpecAbilityRows];

    // Two units that fight each other, by load id.
    struct FightPair {
        int m_our = -1;
        int m_enemy = -1;
    };
    // A place where fighting goes on.
    struct BattleZone {
        D3DXVECTOR3 center{0.0f, 0.0f, 0.0f};
        float fRadius = 0.0f;
        float fLifeTime = 0.0f;
        float fRemainToDead = 5.0f;
        std::list<FightPair> fight_units;
        struct {
            float fRemainToApply = 0.0f;
            int nUsed = 0;
        } m_spec_ability;
    };

    // Flag bits of the per-unit-class table.
    static constexpr int UnitClassFlag = 1;

    BLBrain();
    ~BLBrain() override;
    // A building that goes away is dropped from every brain's list, without
    // touching the building or its player.
    static void ForgetBuilding(const BLBuildingUnit* building);

    void SetPlayer(BLPlayer* player) { m_pPlayer = player; }
    void Create();
    // Switches the brain on (there is no switching off); bRestoring is true
    // when a loaded game restores it.
    virtual void SetEnable(bool bRestoring);
    int GetCombatSide() const;

    void TickTaskTimers(float dt);
    void RunDueTasks();
    float GetTaskPeriod(TaskFunction task) const;
    std::string GenerateGroupName(const std::string& base);
    // The next generated name that no group of the level has yet.
    std::string GenerateUnusedGroupName(const std::string& base);

    void QueryUnitsInForms(QUCF_IsMatch& predicate, int mask, std::vector<BLUnit*>& out) const;
    int QueryUnitCountInForms(int type, int mask) const;
    int QueryUnitCountInForms(int mask) const;
    // Alive (targetable and in play) and standing for itself (no squad, or its leader).
    static bool IsAliveUnit(const BLUnit* unit);
    static bool StandsForItself(const BLUnit* unit);

    void DebugDraw(int x, int y);

    // The player's buildings come and go (gaining: every building the player
    // gets; losing: bForce when a mission withdraws a group's buildings).
    void OnBuildingAdded(BLUnit* building);
    void OnBuildingRemoved(BLUnit* building);
    void UpdateBuildingGroupFlags(BLBuildingUnit* building, bool bForce);
    // Unit weights for the next choice, and the choice (54: none).
    void ComputeUnitWeights();
    int ChooseUnitType();
    // A mission deletes a group: no record may keep it.
    void OnGroupDeleted(BLGroup* group);

    // Mission switches of the per-unit-class table: the flag set for every
    // class, then cleared again for the classes of category 8.
    void SetUnitClassFlags();
    void ResetUnitClassTable();
    // A class's category: its prototype's icon category, 0 without one.
    static int GetUnitClassCategory(int type);

    // Saved state: the "Brain" child of the player's element, written only
    // while the brain is on; loading it switches the brain on again.
    virtual void SaveState(TXMLNode* parent);
    virtual void LoadState(TXMLNode* parent);
    void LoadState_AttackGroup(TXMLNode* element);
    void LoadState_IdleGroup(TXMLNode* element);
    void LoadState_BunkerGroup(TXMLNode* element);
    void LoadState_GuardGroups(TXMLNode* element);

    // ---- Free units ----
    // Appends the chosen units (squad members before their leader) and
    // answers how many that stand for themselves were taken.
    int AllocateFreeUnits_FindFreeUnits(std::vector<BLUnit*>& out,
                                        const BLAllocateFreeUnitsProps& props);
    int AllocateUnitsIntoGroup(BLGroup* group, const BLAllocateFreeUnitsProps& props);
    void MoveUnitsToGroup(BLGroup* group, const std::vector<BLUnit*>& units);
    void GiveGroupMe(BLGroup* group);

    // ---- Attack planning ----
    // The counts of an estimated zone and the units counted.
    struct ZoneEstimate {
        float infantry = 0.0f, vehicles = 0.0f, aircraft = 0.0f;
        int total = 0;
        std::vector<BLUnit*> units;
    };
    bool PrepareAttack();
    bool PickEnemyZone();
    void FindGatherPoints();
    void EstimateZone(const D3DXVECTOR3& center, float radius, ZoneEstimate& estimate) const;
    void PlanAttackEstimation(const ZoneEstimate& estimate);
    BLUnit* PickAttackTarget() const;
    // Answers whether the preparation is finished.
    bool SendAttackWave();
    void AbortAttack();
    // Living enemy buildings: of another player who is no ally.
    void CollectEnemyBuildings(std::vector<BLUnit*>& out) const;
    bool IsEnemyUnit(const BLUnit* unit) const;

    // Mission requests.
    virtual void DisableToBuildInBuildingsOfGroup(const std::string& name);
    // The mission's share of free units: equal proportions, idle groups only.
    virtual int AllocateUnitsForGroup(BLGroup* group, int count, float, float, float);

    // ---- Base defence ----
    // The first of the brain's buildings under fire, or null.
    BLUnit* FindAttackedBuilding() const;
    // Flag bits of FindGuardGroupAt: the main-idle record may answer; only
    // records in state 0.
    enum : int { GUARD_MAIN_IDLE_TOO = 1, GUARD_FREE_ONLY = 2 };
    GuardGroupRecord* FindGuardGroupAt(const BLUnit* unit, int flags);
    void RecomputeGuardZone(GuardGroupRecord& record) const;
    void RefillGuardGroup(GuardGroupRecord& record);
    D3DXVECTOR3 PickGuardPatrolPoint(const GuardGroupRecord& record) const;
    // The guards a zone of this many buildings wants.
    static int GuardsWanted(std::size_t buildings);

    // ---- Battle zones ----
    BattleZone* FindBattleZoneAt(const D3DXVECTOR3& at);
    // The zone an ability would serve now, or null.
    BattleZone* PickBattleZone();
    static int CountZoneEnemies(const BattleZone& zone);
    void RecomputeBattleZone(BattleZone& zone) const;
    void SetZoneReapplyTime(BattleZone& zone) const;
    // Conditions and firings of the ability rows.
    bool Update_SpecAbility_BattleZone_Can(const SpecAbilityInfo& row);
    bool Update_SpecAbility_TimeEffects_Can(const SpecAbilityInfo& row);
    void Update_SpecAbility_Strike_Invoke(const SpecAbilityInfo& row);
    void Update_SpecAbility_TG_Invoke(const SpecAbilityInfo& row);
    void Update_SpecAbility_Wave_Invoke(const SpecAbilityInfo& row);
    // Mission switches: every ability off; the old-man summon on again.
    virtual void DisableAllAbilities();
    virtual void EnableSummonAbilities();

    // ---- Bunker capture ----
    // One of the three nearest bunkers that are not the player's and no
    // capture targets yet, or null.
    BLUnit* FindBunkerToCapture(const D3DXVECTOR3& from) const;
    int EstimateBunkerAssault(const BLUnit* bunker) const;
    static bool HasLiveInfantry(const std::vector<BLUnit*>& units);
    bool IsPlayersBunker(const BLUnit* bunker) const;
    // Where a capture group assembles before the assault.
    D3DXVECTOR3 PickBunkerGatherPoint(const BLUnit* bunker,
                                      const std::vector<BLUnit*>& units) const;

    // Drops from the reaction registry the ids of units that are gone or no
    // longer react, and the entries left without units.
    void PruneReactions();

    // ---- The tasks, in run order ----
    void Update_RepairBuildings();
    void Update_UnitOrderAvailabability();
    void Update_CheckAttackBase();
    // Sends the stragglers of a wave into its gather area (BL_BrainAttack.cpp).
    void SendToGatherArea(const std::vector<BLUnit*>& stragglers, const D3DXVECTOR3& gatherPoint);
    void Update_CountStrongpoints();
    void Update_OrderBuilding();
    void Update_GuardGroups();
    void Update_Groups();
    void Update_UnitReactions();
    void Update_DefendBase();
    void Update_BunkerGroups();
    void Update_AttackProgress();
    void Update_OrderUnit();
    void Update_BattleZones();
    void Update_BunkerCapture();
    void Update_SpecAbilities();

    BLPlayer* m_pPlayer = nullptr;
    bool m_bEnable = false;
    std::vector<UnitEntry> m_UnitTable;
    std::vector<BuildingEntry> m_BuildingTable;
    std::list<BLBuildingUnit*> m_Buildings;
    std::vector<std::string> m_DisabledForBuildingGroups;
    BLGroup* m_pUnitOrderGroup = nullptr;
    BLSpawnPoint* m_pRallySpawnPoint = nullptr;
    int m_enUnitOrderNeedClass = BLUnit::NoType;
    int m_enBuildingOrderNeedClass = BLUnit::NoType;
    int m_enBrainTactic = 0;
    bool m_bUnitOrderAvailable = true;
    std::vector<BLReactionEntry> m_Reactions;
    std::list<BattleZone> m_BattleZones;
    SpecAbilityProps m_spec_ability_props;
    float m_fSpecAbilityCountdown = 0.0f;
    std::vector<int> m_SpecAbilityFlags;
    BLAttackProgress m_attack;
    std::list<IdleGroupRecord> m_IdleGroups;
    std::list<BunkerGroupRecord> m_BunkerGroups;
    std::list<GuardGroupRecord> m_GuardGroups;
    float m_fGuardRebuildTimer = 0.0f;
    std::vector<BrainTask> m_Tasks;
    int m_gen_group_number = 0;
    int m_UnitClassFlags[BLAllUnits::NumTypes] = {};

private:
    // "NN_Chi" / "NN_Rus" for the player; false for a side other than 0 and 1.
    bool MakePlayerPrefix(std::string& prefix) const;
    void CreateMainIdleGroup(bool atFront);
    bool IsCommandCentre(int type) const { return type == 18 || type == 43; }
    int OwnCommandCentreType() const { return GetCombatSide() == 0 ? 43 : 18; }
    bool HoldsBuildingOfType(int type) const;
    // The building can train the entry's type: it is the entry's producer, or
    // its own production list offers the type too (the tech tree names one
    // producer per type, so a second building that trains it would idle).
    static bool Trains(const BLBuildingUnit* building, const UnitEntry& entry);
    bool AnyBuildingTrains(const UnitEntry& entry) const;
    bool IsInDisabledGroup(const BLBuildingUnit* building) const;
    void GrantAccess(const BLBuildingUnit* building, bool value);
    bool CanBuild(int type, std::string& groupName);
    float PlaceableWeight(const BuildingEntry& entry) const;
    bool IsUnitWanted(int type) const;
};
