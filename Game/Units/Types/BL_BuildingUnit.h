// A building: the base of every production building, turret and bunker (over
// one virtual unit base). BL_BuildingProduction.cpp holds what it produces
// (its "Building" template keys, orders by key, the task queue, the birth of
// units at its born point); BL_BuildingUnit.cpp its state graph, repair, sale,
// owner changes, destruction, damage presentation and persistence.
#pragma once

#include <climits>
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BuildingTask.h"

struct BLUpgrade;
namespace Zelkor {
class ZKEmitter;
}

// One production entry: a unit or building type the building trains or orders.
struct BLUnitCreating {
    int Type = 54;
    float Time = 0.0f; // seconds
    bool Accesible = false;
    char Key = 0;
};

// One upgrade entry; the name is looked up only when it is ordered.
struct BLUpgradeCreating {
    std::string Name;
    float Time = 0.0f;
    bool Accesible = false;
    char Key = 0;
};

class BLBuildingUnit : public virtual BLUnit {
public:
    static constexpr int MessageSold = 166;
    static constexpr int MaxDamagePoints = 8;

    BLBuildingUnit() { m_iUnitKind = BLUnitKind::Building; }
    ~BLBuildingUnit() override;

    // ---- The building's own operations ----
    virtual void Unused() {}
    virtual void SetRallyPoint(const D3DXVECTOR3& point);
    virtual void UpdateBornPoint();
    virtual void BornUnits(int type, const std::string& groupName);

    // ---- Templates (BL_BuildingProduction.cpp) ----
    bool LoadTemplateParams(TXMLNode* element) override;
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    void CopyFromPrototype(const BLBuildingUnit* prototype);
    // False (logged and reported) at the first entry the game cannot use.
    bool LoadUnitCreatigList(TXMLNode* list, std::vector<BLUnitCreating>& out, bool keys);
    bool LoadUpgradeList(TXMLNode* list, std::vector<BLUpgradeCreating>& out);

    // ---- Production (BL_BuildingProduction.cpp) ----
    bool OrderByKey(char key, const std::string& groupName);
    bool OrderUnitOfType(int type, const std::string& groupName);
    bool OrderUpgrade(const std::string& name, float time);
    char GetUnitKey(int type) const;
    const BLUnitCreating* FindCreatingByKey(char key) const;
    const BLUpgradeCreating* FindUpgradeByKey(char key) const;
    void GetUnitCreatings(std::vector<BLUnitCreating>& out) const;
    void GetBuildingAccesses(std::vector<BLUnitCreating>& out) const;
    bool AddUnitTask(int type, float time, const std::string& groupName);
    bool AddUpgradeTask(const BLUpgrade* upgrade, float time);
    // Advances the queue; false when it is empty.
    bool UpdateTaskQueue();
    void CheckFoodShortage();
    void CompleteUpgrade(const BLUpgrade* upgrade);
    float GetTaskProgress() const;
    bool CancelTask(BLBuildingTask* task);
    void CancelAllTasks();
    BLUnit* BornUnit(int type, const std::string& groupName);
    bool HasRallyPoint() const;
    void GetPointFromDelta(const D3DXVECTOR3& delta, D3DXVECTOR3& out) const;
    bool HasFreePlaces() const override { return true; }
    // The upgrade records by name (null: none has it) and their names.
    static const BLUpgrade* FindUpgradeNamed(const std::string& name);
    static std::string GetUpgradeName(const BLUpgrade* upgrade);

    // ---- The building graph and upkeep (BL_BuildingUnit.cpp) ----
    void CreateStateMachine() override;
    bool Update(float ticks) override;
    void UpdateRepair();
    // Full armour inside a shield of the building's own player, the type's
    // armour again once outside.
    void UpdateShieldProtection();
    int GetNormalArmor() const;
    bool SetupVisuals() override;
    void Sell();
    void SetPlayer(int player) override;
    // Books the destruction once (the Die state calls it).
    virtual void Destroy();
    void LeaveTechTree();
    void RefreshFootprint();
    int GetFoodProduced() const;
    // The food its ownership books with its player: none for a building a
    // player places until it stands (it gives its food then, once).
    int GetProducedFood() const override { return m_bRising ? 0 : GetFoodProduced(); }
    void StartPlayerCooldown();
    float GetPlayerCooldownProgress() const;
    int GetDamageLevel() const;
    int ChooseIdleSlot() override;
    int GetWorkSlot() override;
    bool IsInIdleAnimation() const override;
    void PlayDeathSound() override;
    void BroadcastEvent(int value, bool send) override;
    float GetScreenPosition() const override { return 100.0f; }
    void SetBuildingFlag(bool value) override { m_bBuildingFlag = value; }
    bool GetBuildingFlag() const override { return m_bBuildingFlag; }
    BLSpawnPoint* GetBuilder() const override { return m_pBuilder; }
    void SetBuilder(BLSpawnPoint* builder) override { m_pBuilder = builder; }
    // Whether the building may stand where it is being placed.
    bool AcceptsPlace() const { return m_bBuildingFlag; }
    // How many damage points show smoke at this health, and whether they
    // burn too (0: none; the main pass shows them).
    int GetDamageEffectCount(bool& fire) const;

    // ---- Persistence ----
    void Load(TXMLNode* node) override;
    TXMLNode* Save(TXMLNode* parent) override;
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;

    // ---- Template keys ----
    D3DXVECTOR3 m_vBornPointDelta{0.0f, 0.0f, 0.0f};  // path-grid cells
    D3DXVECTOR3 m_vSpawnPointDelta{0.0f, 0.0f, 0.0f}; // (0, 0, 0): no gathering point
    int m_iTasksMaxCount = -1;                        // negative: no limit
    int m_iFoodProduced = 0;
    int m_iIncMinerals = 0;
    int m_iIncMineralsSkirmish = 0;
    int m_iBuildingNumberLimit = INT_MAX;
    std::vector<BLUnitCreating> m_UnitCreatings;
    std::vector<BLUnitCreating> m_BuildingCreatings;
    std::vector<BLUnitCreating> m_BuildingAccesses;
    std::vector<BLUpgradeCreating> m_UpgradeCreatings;
    float m_fTimeReturnCost = 0.0f;

    // ---- Production state ----
    std::list<BLBuildingTask*> m_BuildingTasks; // owned, oldest first
    BLBuildingTask* m_pCurrentTask = nullptr;
    float m_fTaskStart = 0.0f; // game seconds
    bool m_bFoodShortageReported = true;
    D3DXVECTOR3 m_vBornPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vSpawnPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRallyPoint{0.0f, 0.0f, 0.0f};
    float m_fBornYaw = 0.0f; // degrees
    float m_fRallySpread = 0.0f;
    bool m_bUnitBorn = false; // the work-start request BWork reads

    // ---- Building state ----
    std::string m_sBuildingName; // the name scripts and missions give it
    bool m_bBuildingFlag = false;
    BLSpawnPoint* m_pBuilder = nullptr;
    bool m_bFollowsCursor = false; // placing requested
    bool m_bPlacedByOrder = false; // appearing requested
    bool m_bBuilt = false;
    bool m_bRising = false; // ordered by a player, not standing yet
    bool m_bSeenAlive = false;
    std::vector<D3DXMATRIX*> m_DamagePoints; // the model's "DamageNN" frames
    bool m_bDeathExplosionsPending = true;
    int m_iLastDamageLevel = 1;
    bool m_bInTechTree = false;
    bool m_bDestroyed = false;
    bool m_bShieldProtected = false;
    int m_iArmorBeforeShield = 0; // the normal armour when the type has no prototype
    // Repairing and its timer are the unit's m_bRepair and m_fRepairProgress.

    // ---- Presentation (BL_BuildingRender.cpp) ----
    void Render(int pass, float ticks) override;
    // Draws the rally marker a selected building placed this frame; the
    // application's render calls it once a frame.
    static void DrawRallyPoint();
    // The descriptors are loaded once into the particle manager and the
    // rally marker once into the engine; a new manager or a restarted engine
    // (a restarted application) needs them loaded again.
    static void ForgetSharedResources();
    static bool IsRallyPointPending();
    // The image of the building the player saw last, under the fog of war.
    void PlaceMarkerModel();
    bool WantsRallyMarker() const;
    bool WantsDust() const;
    void CreateDamageEmitters();
    void RemoveDamageEmitters();
    void RemoveDustEmitter();
    void StartRepairEffects();
    std::vector<Zelkor::ZKEmitter*> m_DamageEmitters; // fire then smoke per damage point
    Zelkor::ZKEmitter* m_pDustEmitter = nullptr;
};

// A uniformly chosen index below count (count above 0), from the engine's
// random numbers.
std::size_t PickRandomIndex(std::size_t count);

// A uniformly chosen element of a list of pointers; null for an empty list.
template <class T> T* PickRandomElement(const std::list<T*>& elements) {
    if (elements.empty())
        return nullptr;
    auto it = elements.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(PickRandomIndex(elements.size())));
    return *it;
}
