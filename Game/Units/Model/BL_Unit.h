// The unit: base class of every unit, building, squad and area target of the
// match. It is a replicated object, the owner of a state machine, a loadable
// object, an enemy test and a positioned object. This file holds the class
// whole; the per-frame update, ownership and messages are in BL_Unit.cpp, the
// template reader and prototype copy in BL_UnitTemplate.cpp. Operations whose
// behaviour belongs to later work are declared here with inert bodies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "Foundation/Base/BL_NetBaseObject.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Map/BL_PathCell.h"
#include "Simulation/States/IE_StateMachine.h"
#include "World/Effects/SE_PositionedObject.h"

namespace Zelkor {
class ZKEmitter;
class ZKRenderElement;
class ZKBoundingBox;
} // namespace Zelkor

class BLChrEntity;
class BLUnitRoster;
class BLGroup;
class BLPlayer;
class BLSpawnPoint;
class BLSquad;
class BLSquadDecal;
class BLTask;
class BLTracerBullet;

// A loop the unit wants heard: its sound group's key as the sound manager
// names it (object class, effect kind, effect flag, event), whether the unit
// wants it now, and whether it did at its update's sound point, which is what
// the application's unit pass plays (App/Shell/BL_UnitSoundPlayers.h).
struct BLUnitLoop {
    int ObjectClass = 0, EffectKind = 0, Effect = 0, Event = 0;
    bool Wanted = false;
    bool Playing = false;
};

// What presentation keeps for a unit (its sound players): made and stepped by
// the application, only dropped with the unit, wherever it is deleted.
struct BLUnitShown {
    virtual ~BLUnitShown() = default;
};

// What a reaction found: a neutral bunker (its load id) or a cover cell (-1).
struct BLReactionRecord {
    bool Found = false;
    int TargetLoadId = -1;
    D3DXVECTOR3 Point{0.0f, 0.0f, 0.0f};
};

// An entry of the brain's reaction list: a bunker and the units heading for it.
struct BLReactionEntry {
    int TargetLoadId = -1;
    std::vector<int> UnitLoadIds;
};

class IBLIsEnemy {
public:
    virtual ~IBLIsEnemy() = default;
    virtual bool IsEnemy(const class BLUnit* other) const = 0;
};

class BLUnit : public BLNetBaseObject,
               public IEOwner,
               public BLLoadIdGenerator,
               public IBLIsEnemy,
               public SEPositionedObject {
public:
    static constexpr int NoType = 54;
    static constexpr int MessageAnnounce = 87;
    static constexpr int MessageOwnership = 105;
    static constexpr int MessageUnitState = 132;
    static constexpr int MessageManaRegen = 172;
    static constexpr int MessageNewNetId = 191;
    static constexpr int SendMode = 0x1003; // reliable, per-frame pool

    BLUnit();
    ~BLUnit() override;

    // ---- Persistence (BL_UnitPersistence.cpp) ----
    // The unit's element of a level's units file: appended to the parent.
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    // A saved game's element: the level form plus a "State" child. A dead
    // unit writes nothing (null), except a neutral cover.
    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    // Once every unit of a saved game exists: the saved load ids become
    // references.
    virtual void ResolveReferences(TXMLNode* node);
    // ---- A saved squad target (BL_UnitSquadTarget.cpp) ----
    // The squad's ordered target read from a saved game goes to the squad
    // once the unit is linked to it again; then the kept reference is cleared.
    void HandSquadTargetOver();
    // The element's "State" child; a new one when missing and create is set.
    static TXMLNode* GetStateElement(TXMLNode* element, bool create);
    // The attribute (default "0") as the load id of a unit; the reference
    // changes only when the id names one.
    static void ReadUnitReference(TXMLNode* element, const char* attribute, BLUnit*& reference);

    // ---- The state machine ----
    // The default unit graph ("BLUnit").
    void CreateStateMachine() override;

    // ---- Per frame ----
    // One frame of the unit; ticks are the frame's game-clock ticks (60 a second).
    bool Update(float ticks) override;

    // ---- Animation ----
    // The slot table and drawing are in BL_UnitVisuals.cpp, the slot choice
    // in BL_UnitSounds.cpp.
    virtual void FillAnimationTable() {}
    virtual void PlayAnimation(int slot, bool loop, float speed);
    virtual bool IsAnimationFinished() const;
    virtual void RandomizeAnimationTime();
    virtual bool IsAnimationTimePassed(float time) const;
    virtual bool SetupVisuals();
    virtual int GetAnimationIndex(int slot) const;
    virtual bool HasAnimation(int slot) const;
    virtual int ChooseIdleSlot();
    virtual int GetWorkSlot() { return 23; }
    virtual int ChooseFarAttackSlot();
    int ChooseDeathSlot();
    virtual bool IsInIdleAnimation() const { return m_iCurrentSlot < 5; }
    virtual bool HasStartAnimation() const { return false; }
    virtual void TriggerAnimationEvent(int slot);
    virtual bool HandleAnimationEvent(int slot, bool ignored);
    float GetAnimationSpeed() const;

    // ---- Movement and turning (BL_UnitMovement.cpp) ----
    virtual bool IsTurnComplete() const;
    virtual void StepTurn(float ticks);
    virtual void UpdateTurn(float ticks);
    virtual void UpdateAttackTurn(float ticks) { UpdateTurn(ticks); }
    // Aims the turn at the yaw (degrees) and sets the turn-pending flag.
    void TurnTo(float yaw);
    virtual void UpdateMovement(float ticks);
    virtual void MoveDirect(float ticks);
    virtual void MoveAlongPath(float ticks);
    virtual void PlaceOnWalkableMap(bool stand, bool cancel);
    // True when the unit's cell is free; else the nearest free point goes to free.
    virtual bool IsPositionFree(D3DXVECTOR3& free);
    virtual void ExecuteOrder(const struct BLOrderRecord& order);
    virtual void ReleaseNoWalk();
    void RequestPathToDestination();
    // Drops what is left of the route: the destinations still to reach, the
    // path delivered for them and the sent flag. The unit stops being bound
    // anywhere; stopping it is the caller's.
    void ForgetRoute();
    // Stops the unit where it stands for good, as the stop key does: the
    // route goes first (with destinations left it would set off along them
    // again as soon as it stands), then it stands with its path requests
    // cancelled.
    void StopWhereItStands();
    // Where the unit's move is bound in the end (its order's last finish
    // point, the end of its route, the point its path search is for, or the
    // leg it still walks); false when it is bound nowhere.
    bool GetMoveDestination(D3DXVECTOR3& destination) const;
    virtual void SetTerrainSpeedFactor(float factor) {
        if (m_iUnitKind == BLUnitKind::Infantry)
            m_fTerrainSpeedFactor = factor;
    }
    float GetTerrainSpeedFactor() const {
        return m_iUnitKind == BLUnitKind::Infantry ? m_fTerrainSpeedFactor : 1.0f;
    }
    virtual void TurnTowardsUnit(BLUnit* unit);
    virtual D3DXVECTOR3 GetApproachPoint(BLUnit* target) const;

    // ---- Selection ----
    virtual void SetSelectionFlag(int flag);
    virtual int GetSelectionFlag() const;

    // ---- Templates and creation ----
    // Reads the template keys into this prototype; false (logged) when the
    // element holds a value the game cannot run with.
    virtual bool LoadTemplateParams(TXMLNode* element);
    // Copies a prototype of the same type into this new unit; false without one.
    virtual bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership);
    virtual void AnnounceOnNetwork();

    // ---- State, ownership and network ----
    virtual void SetUnitState(BLUnitState state);
    virtual void SetOwnership(BLOwnership value, int force);
    void UpdateOwnership(bool counts);
    BLOwnership GetOwnership() const { return static_cast<BLOwnership>(GetActiveState()); }
    bool ShouldSendNetMessage() const;
    virtual bool IsNetworkControllable() const;
    virtual void SetPlayer(int player);

    // ---- Combat (BL_UnitCombat.cpp) ----
    static constexpr int MessageKilled = 88;
    static constexpr int MessageRemoved = 89;
    static constexpr int MessageHealth = 106;
    static constexpr int MessageHitEffect = 115;
    static constexpr int MessageAttackTarget = 122;
    static constexpr int MessageAnimationEvent = 130;
    static constexpr int MessageEvent = 131;
    static constexpr int MessageDead = 166;
    static constexpr int MessageAreaTarget = 174;
    virtual int GetActionMode() const;
    virtual void SetActionMode(int mode);
    virtual void SetMaxHealth(float value);
    virtual void SetHealth(float value);
    virtual void AddHealth(float amount);
    void SendHealthToPeer();
    // Whether the target can be attacked now; mode gets the attack mode (4:
    // too close, inside the dead zone; -1: not at all).
    virtual bool ChooseAttack(BLUnit* target, int* mode);
    virtual bool IsTargetable() const {
        return m_iUnitKind == BLUnitKind::AreaTarget || (m_bAlive && m_iDeadState == 0);
    }
    bool IsEnemy(const BLUnit* other) const override;
    // The damage-table entry; 0 outside the table.
    static float GetAttackFactor(int row, int column);
    // Within radius of the unit (or its bunker) in the ground plane, or for a
    // squad member: a squad-mate is within it and the unit within twice it.
    bool IsTargetInRange(const BLUnit* target, float radius) const;
    bool IsInSightAndLine(const BLUnit* target) const;
    bool CanSeeTarget(const BLUnit* target) const;
    virtual void OrderAttack(BLUnit* target);
    virtual int GetDefaultAttackMode() const { return 2; }
    virtual bool HasSecondNearAttack() const { return false; }
    virtual void OnAttackFinished() {}
    virtual bool EndSpecialAttack() { return false; }
    virtual void SendAttackTarget();
    virtual bool StrikeWhenAnimationEnds();
    virtual void StrikeCurrentEnemy();
    virtual void UpdateAttackHit();
    virtual bool UpdateAutoAttack();
    // ---- The dead zone: leaving it and finding a place to fire from ----
    // Every 13th logic frame: the first enemy in sight sends the unit out of
    // its dead zone or towards it.
    bool ScanDeadZone();
    // A random point between the dead zone and the near attack radius around
    // the target (for a unit that walks anywhere, the first passable one).
    D3DXVECTOR3 FindRingApproachPoint(const D3DXVECTOR3& targetPosition) const;
    BLUnit* FindAttackTarget() {
        int mode = -1;
        return FindAttackTarget(mode);
    }
    BLUnit* FindAttackTarget(int& mode);
    void CollectAttackCandidates(std::vector<BLUnit*>& list2, std::vector<BLUnit*>& list4);
    // The candidate needing the fewest hits; ties drawn at random.
    BLUnit* ChooseBestTarget(const std::vector<BLUnit*>& list);
    virtual void FaceCurrentEnemy();
    virtual BLUnit* GetCurrentEnemy() const;
    bool HasCurrentEnemy() const { return GetCurrentEnemy() != nullptr; }
    virtual void SetCurrentEnemy(BLUnit* enemy);
    // The ordered target: a squad member's is its squad's.
    virtual BLUnit* GetMousePointUnit() const;
    virtual void BroadcastEvent(int value, bool send);
    // flags: bit 0 the unit may react, bit 1 show the hit effect.
    virtual void TakeDamage(BLUnit* attacker, float amount, int flags);
    virtual void PlayHitEffect();
    virtual void OnKilled();
    // Marks the unit dead (1) or dead and falling (2); 0 brings it back.
    virtual void SetDead(int state);
    // The unit is to be deleted; in a network game its removal is announced
    // (89 when announce is set, else 88).
    virtual void Kill(bool announce);
    using BLBaseObject::Kill;
    void GetAimPoint(D3DXVECTOR3& point) const;
    void UpdateUnderFireTimer(float seconds) {
        m_fUnderFireTimer = std::max(0.0f, m_fUnderFireTimer - seconds);
    }
    // The far attack radius, longer from a bunker.
    virtual float GetAttackRange() const;
    virtual bool CanAttackSquare() const { return m_bCanAttackSquare; }
    virtual bool CanAttack() const { return true; }
    virtual float GetHitTime() const { return 0.0f; }
    virtual float GetNearHitTime() const { return 10000.0f; }

    // ---- Orders and reactions (BL_UnitOrders.cpp) ----
    virtual void SetPathRequested(bool requested);
    bool IsPathRequested() const { return m_bPathRequested; }
    BLSquad* GetSquad() const { return m_pSquad; }
    // Links the unit to a squad under its number, or to none (null, -1),
    // and files it again in the unit grid: a squad widens what it sees.
    void SetSquad(BLSquad* squad, int number);
    bool IsInSquad() const;
    // No squad, or the first member of its squad.
    bool IsSquadLeader() const;
    // The unit itself without a squad; null for an empty squad.
    BLUnit* GetSquadLeader() const;
    // The current enemy of the unit, its squad's in a squad.
    BLUnit* GetEffectiveEnemy() const { return GetCurrentEnemy(); }
    // The unit starts dying: it drops its orders, targets and selection.
    virtual void Reset();
    // The queued tasks, front first; the unit owns them.
    void AddTask(BLTask* task) { m_Tasks.push_back(task); }
    BLTask* GetLastOrder() const { return m_Tasks.empty() ? nullptr : m_Tasks.back(); }
    void PopOrder();
    void ClearTasks();
    // Removes and deletes every queued task.
    virtual void ClearOrders() { ClearTasks(); }
    // A move ended: the next queued task starts; false when there is none.
    bool StartNextTask();
    virtual bool IsReadyToAct() const;
    void SetBackupGroup(int number);
    // The computer player's infantry reactions.
    BLReactionRecord* GetReactionOrder(std::vector<BLReactionEntry>& list);
    bool FindReactionTarget(std::vector<BLReactionEntry>& list, const D3DXVECTOR3& centre,
                            PathCell& cell, BLReactionRecord& record, float radius);
    BLUnit* FindNearestUnitInRange(const D3DXVECTOR3& point, int playerNumber, float radius,
                                   const std::vector<BLReactionEntry>& list) const;
    void RememberOrder();
    void CarryOutOrder(const BLReactionRecord& record);
    bool IsAreaClear();
    void EndReaction(std::vector<BLReactionEntry>& list);
    // Idle time and the reaction timer.
    void UpdateOrderTimers(float seconds);

    // ---- Status effects (BL_UnitStatus.cpp) ----
    static constexpr int MessageMana = 107; // unreliable
    static constexpr int MessageAlpha = 167;
    static constexpr int MessageFadeSpeed = 168;
    static constexpr int MessageFadeMode = 169;
    static constexpr int MessageExpire = 170;
    static constexpr int MessageStasis = 171;
    static constexpr int ManaSendMode = 0x0004; // unreliable, per-frame pool
    // Fade modes.
    enum { FadeNone = 0, FadeOut = 2, FadeIn = 3, FadeOutAndDie = 4 };
    // Stasis states.
    enum { StasisNone = 0, StasisEntering = 1, StasisHeld = 2, StasisLeaving = 3 };
    // The players that see the unit this frame (visible bits).
    virtual void UpdateSpotting();
    void ResetVisibleBits();
    bool IsVisibleToAll() const { return (m_iVisibleBits & 3) == 3; }
    // The invisible flag and fading, every frame.
    virtual void UpdateVisibility();
    virtual void SetHidden(bool hidden);
    virtual void SetAlpha(float alpha);
    virtual void SetFadeSpeed(float speed);
    virtual void SetFadeMode(int mode);
    // The unit's time runs out: it fades out and dies.
    virtual void Expire();
    virtual bool CanEnterStasis() const;
    virtual bool IsInStasis() const;
    virtual void EnterStasis();
    virtual void LeaveStasis(bool effects = true);
    void UpdateStasis(float seconds);
    float GetStasisAlpha() const;
    // Red, green, blue.
    void GetStasisColour(D3DXVECTOR3& colour) const;
    void SpawnStasisLightning();
    // Stores a stop-time cast at the point for the cast state; false when
    // the unit lacks the mana or the point is out of its sight.
    bool PrepareCast(const D3DXVECTOR3& point, float radius);
    // The stop-time ability of the two heroes.
    virtual void CastStopTime();
    virtual void SetCurrentMana(float mana);
    virtual void AddMana(float amount);
    virtual void SetManaRegenSpeed(float speed);
    virtual int GetSpeciesLevel() const;
    // Idle time, shield hiding, stop-time zones and the reaction timer.
    virtual void UpdateTimers(float seconds);
    // A stop-time zone holds the unit (or lets it go).
    virtual void SetTimeFrozen(bool frozen);
    // Types whose time a stop-time zone cannot hold (the two heroes and
    // the Russian helicopter).
    bool IsTimeStoppable() const {
        return !IsType(BLUnitTypeId::RussianAngel) && !IsType(BLUnitTypeId::RussianIvan) &&
               !IsType(BLUnitTypeId::RussianHelo);
    }
    virtual void HideEffects() {}

    // ---- Placement (first forms) ----
    void SetPosition(const D3DXVECTOR3& position) override;
    virtual void Move(const D3DXVECTOR3& offset);
    virtual void SetCollisionRadius(float radius);
    virtual void SetRotation(const D3DXVECTOR3& angles);
    virtual D3DXVECTOR3 GetRotation() const;
    virtual void SetWalkAnywhere(bool walk);
    virtual void SetNoWalkAsSoonAsPossible(bool value);
    virtual void SetFootprintEnabled(bool value);
    virtual void SetNotEnemy(bool value);
    virtual void UpdateCover();
    virtual void MarkFootprint(bool blocked);
    virtual bool IsStructureClass() const {
        return m_iUnitKind == BLUnitKind::Building || m_iUnitKind == BLUnitKind::Bunker;
    }
    bool IsHiddenFromLocalPlayer() const;
    // The footprint radius in cells, -1 without a footprint.
    int GetFootprintRadius() const { return m_bFootprintEnabled ? m_iFootprintRadius : -1; }
    virtual bool IsBlockedBy(const BLUnit* other) const;
    virtual void Rotate(const D3DXVECTOR3& delta);
    virtual void SetScale(const D3DXVECTOR3& scale);
    void SyncNetwork() override;
    int GetNetKind() const override { return NetKindUnit; }
    void SetSpeed(float value);
    float GetSlopeAdjustedSpeed() const;
    float GetTypeRotateSpeedFactor() const;
    bool IsBusy() const;
    void ClearVehiclePath(BLUnit* vehicle);
    void PushInfantryAside(BLUnit* vehicle, BLUnit* infantry);
    virtual void SetInTransport(bool inside, BLUnit* transport, bool updateOwnership);
    virtual void SetBunker(BLUnit* bunker);
    virtual void SendValueMessage(float value);
    virtual void SendMessage164();
    virtual void SendMessage165();
    // The width in pixels of the status bar drawn over the unit: twice the
    // width of its screen rectangle when the interface's unit icons give one,
    // else 30 for infantry and 50 for the others (BL_UnitLookups.cpp).
    virtual float GetScreenPosition() const;
    // The interface's unit icons: the unit's screen rectangle (least and
    // greatest x in pixels), false when they give none; null without icons.
    static inline bool (*s_pUnitScreenRect)(const BLUnit* unit, float& left,
                                            float& right) = nullptr;
    // The live world matrix of a named frame (an .x model) or bone (a
    // character) of the model; a missing one is reported and gives null.
    D3DXMATRIX* GetDummyMatrix(const std::string& name);
    // The model's own x axis laid on the terrain: from the middle of its
    // least-x side to the middle of its greatest-x side.
    D3DXVECTOR3 GetTerrainAxis() const;
    // The engine entity of the model, which the dummies and the axis are
    // read from; null while the body has none.
    virtual Zelkor::ZKRenderElement* GetEngineEntity() const { return nullptr; }
    // Message 194: flag kind (0 WalkAnywhere, 1 no-walk request, 2 footprint, 3 not enemy).
    void SendFlagMessage(int kind, bool value);

    // ---- Bunkers and transports (none here) ----
    virtual bool IsTransport() const { return false; }
    virtual bool HasFreePlaces() const { return false; }
    virtual bool TryLoadUnit(BLUnit*) { return false; }
    virtual void UnloadAll() {}
    virtual int GetLoadedCount() const { return 0; }
    virtual bool SetCaptureUnit(BLUnit*) { return false; }
    // The units a transport or bunker carries (null: none).
    virtual std::vector<BLUnit*>* GetLoadedUnits() { return nullptr; }
    // The spawn point that builds this building (buildings keep one).
    virtual BLSpawnPoint* GetBuilder() const { return nullptr; }
    virtual void SetBuilder(BLSpawnPoint*) {}
    virtual void SetBuildingFlag(bool) {}
    virtual bool GetBuildingFlag() const { return false; }
    virtual void SetSpecialMode(bool) {}
    virtual bool IsSpecialMode() const { return false; }
    virtual void SetSiegeMode(bool) {}
    virtual bool IsSiegeMode() const { return false; }
    // ---- Turrets and bombers (none here) ----
    // A turret is a building and a vehicle at once; it is no neighbour that
    // lets a building stand.
    virtual bool IsTurret() const { return false; }
    // The air strike sends a bomber on its run: the bombing point, the point
    // it flies away to and the bombing radius.
    virtual void StartStrikeRun(const D3DXVECTOR3& /*bombing*/, const D3DXVECTOR3& /*flyAway*/,
                                float /*radius*/) {}
    // ---- Medics and technicians: the peer's deploy switch (message 137) ----
    // Empty for every other unit, so a switch naming another unit changes nothing.
    virtual void SetAbilityActive(bool /*active*/) {}
    // The food a building gives its player (buildings say).
    virtual int GetProducedFood() const { return 0; }

    // ---- Sounds (BL_UnitSounds.cpp) ----
    virtual void PlaySelectSound();
    virtual void PlayReadySound();
    virtual void PlayDeathSound();
    virtual void StartLoopSound(int key);
    void StopLoopSound(int key);
    // Wants the loop of the state key with this sound; a key keeps its first sound.
    BLUnitLoop& WantLoop(int key, int objectClass, int effectKind, int effect, int event);
    // The sound point of the update: whether the unit moves audibly, and which
    // loops play, as the application's unit pass then hears them.
    void UpdateLoopSounds();

    // ---- What the application calls ----
    virtual void UpdateModel(float) {}
    virtual void ApplyPendingOrder();
    virtual bool IsInWorld() const { return true; }

    // The type's name ("" for no type).
    const char* GetTypeName() const;
    // Whether the unit is of the type (the field keeps the stored integer).
    bool IsType(BLUnitTypeId type) const { return m_iUnitType == ToInt(type); }

    // ---- Fields ----
    BLChrEntity* m_pModel = nullptr; // owned
    // Its colour in the editor's pick image, given by the selection when it
    // is first drawn there; all nought until then.
    float m_PickColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int m_iUnitType = NoType;
    std::string m_sName;
    BLUnitKind m_iUnitKind = BLUnitKind::Other;
    int enCombatSide = 0; // 0 demons, 1 humans, 2 neutrals
    int m_iPlayer = -1;
    BLPlayer* m_pPlayer = nullptr;
    BLUnitState m_iUnitState = BLUnitState::None;
    int m_iCurrentSlot = -2;
    float m_fMaxHealth = 100.0f;
    float m_fHealth = 100.0f;
    int m_iMinArmor = 0, m_iArmor = 0, m_iMaxArmor = 0;
    float m_fDamage = 0.0f;
    float m_fAttackRadiusNear = 0.0f, m_fAttackRadiusFar = 0.0f;
    float m_fSightRange = 0.0f;
    float m_fDeadZoneRadius = -1.0f;
    float m_fSplashRadius = 0.0f, m_fTurnRadius = 0.0f;
    float m_fCurrentMana = 100.0f, m_fManaRegenSpeed = 0.0f;
    float m_fFlyingHeightConst = 0.0f, m_fTargetFlyingHeight = 0.0f;
    float m_fFlyingHeightSpeed = 1.0f;
    float m_fRotateSpeedFactor = 1.0f;
    float m_fCollisionRadius = 0.0f;
    float m_fSpeed = 0.0f;
    int m_iPrice = -1, m_iPriority = 0, m_iFood = 0;
    float m_fHeight = 0.0f;
    bool m_bCanAttackSquare = false;
    int m_iMoveType = 0;
    bool m_bHold = false;
    float m_fStartDelay = 0.0f;  // seconds
    float m_fAttackPause = 0.0f; // seconds
    bool m_bPathRequested = false;
    // The path the logic core built (world points) and the two flags that
    // make the movement start on a new path.
    std::vector<D3DXVECTOR3> m_Path;
    bool m_bPathStepFirst = false;
    bool m_bPathStepSecond = false;
    bool m_bPushRequest = false;
    // In the world: set by the first pass 0, which every live unit gets each
    // frame whether the camera sees it or not.
    bool m_bPlaced = false;
    bool m_bAlive = true;
    int m_iDeadState = 0; // 0 alive, 1 dead, 2 dead and falling
    bool m_bMarkedForDeletion = false;
    bool m_bDetached = false; // a network game detaches a dead unit once
    bool m_bHidden = false;
    int m_iStasisState = 0;
    float m_fStasisStateTime = 0.0f, m_fStasisStateAlphaTime = 0.0f;
    bool m_bInvisible = false;
    float m_fAlpha = 1.0f;
    // Whether the unit stands beyond the fog's far distance from the view,
    // set by presentation before the unit's update (BLGameApplication); only
    // the drawn fade reads it.
    bool m_bBeyondViewFog = false;
    // Whether the sound manager plays sounds where the unit stands, set by
    // presentation before the unit's update (BLGameApplication); only the
    // effects switched by the view read it.
    bool m_bAudible = false;
    int m_iActionMode = -1;
    BLUnit* m_pEnemy = nullptr;
    std::int32_t m_iCurrentEnemyId = -1; // the enemy's load id
    D3DXVECTOR3 m_vTargetPosition{0.0f, 0.0f, 0.0f};
    BLUnit* m_pMousePointUnit = nullptr;
    // An attack order whose walk ended out of reach walks on towards its
    // target: the target and the distance at that new start; a further
    // start is made only from nearer, so an unreachable target ends it.
    BLUnit* m_pApproachTarget = nullptr;
    float m_fApproachDistance = 0.0f;
    BLUnit* m_pSquadMousePointUnit = nullptr;
    BLUnit* m_pMotherBuildingUnit = nullptr;
    BLUnit* m_pBunker = nullptr;
    BLUnit* m_pCaptureObject = nullptr; // the bunker this unit is capturing
    int m_iBunkerPlaceNumber = -1;
    int m_iSquad = -1; // SquadNumber
    BLSquad* m_pSquad = nullptr;
    // A squad member's own point to reach off its squad's path.
    bool m_bOwnDestination = false;
    D3DXVECTOR3 m_vOwnDestination{0.0f, 0.0f, 0.0f};
    // Bound on to its own point, the member has not stepped since: its
    // movement point, the squad's position, was set without turning it.
    bool m_bFollowNotStepped = false;
    int m_iBackupGroup = -1;
    void* m_pEnemyGroup = nullptr;
    bool m_bInTransport = false;
    bool m_bIsImportant = false, m_bNotEnemy = false, m_bScriptBlink = false;
    // Set by the HUD while the mouse is over the unit's portrait; the frame's
    // drawing clears it, so it lasts as long as the hover.
    bool m_bHighlight = false;
    bool m_bSetNoWalkAsSoonAsPossible = false, m_bImmortal = false;
    int m_iSpeciesState = 7;
    int m_iDamageKind = 6, m_iSecondDamageKind = 6;
    bool m_bShotsStoppable = true;              // stop-time zones hold its shots (not the heroes')
    int m_iFootprintRadius = -1;                // cells
    int m_FixedFootprint[4] = {-1, -1, -1, -1}; // x0, z0, x1, z1 cells; x0 < 0: none
    int m_iBorderWidth = 0;                     // structures: cells kept free around them
    std::int32_t m_iCreationSerial = 0;
    // Movement (BL_UnitMovement.cpp).
    D3DXVECTOR3 m_vMoveDirection{0.0f, 0.0f, 1.0f}; // unit vector in the ground plane
    float m_fTargetYaw = 0.0f;                      // degrees
    float m_fYawDifference = 0.0f;                  // signed degrees still to turn
    bool m_bTurn = false;                           // turns while it walks
    bool m_bFaceAfterArrival = false;
    D3DXVECTOR3 m_vFacing{0.0f, 0.0f, 0.0f}; // the point faced after arrival
    bool m_bRelocating = false;
    bool m_bHoldRequest = false;
    bool m_bMovedThisFrame = false;
    bool m_bArcRecheck = true;
    bool m_bUseArc = false;
    struct ArcPlan {
        D3DXVECTOR3 Start{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 Destination{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 Centre{0.0f, 0.0f, 0.0f};
        D3DXVECTOR3 Tangent{0.0f, 0.0f, 0.0f};
        float ArcLength = 0.0f;
        float TotalLength = 0.0f;
        float StartAngle = 0.0f; // radians, of the start point seen from the centre
        D3DXVECTOR3 FinalHeading{0.0f, 0.0f, 0.0f};
        int Side = 1; // +1 or -1
        float Progress = 0.0f;
    } m_Arc;
    // Placement and network (BL_UnitPlacement.cpp).
    D3DXVECTOR3 m_vLastSentRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vLastSentScale{1.0f, 1.0f, 1.0f};
    // Drawn in the last frame: depends on the camera, so only what is shown
    // may read it, never what decides the match.
    bool m_bDrawn = false;
    int m_iEchelon = -1; // the formation planner's echelon, -1 none
    bool m_bFootprintEnabled = true;
    bool m_bWalkAnywhere = false;
    float m_fTerrainSpeedFactor = 1.0f;
    bool m_bPrototype = false;
    bool m_bSuppressNetMessages = false;
    // Flags the states test.
    bool m_bTurnPending = false;
    bool m_bForcedTurn = false;
    bool m_bCastRequest = false;
    bool m_bSent = false;
    bool m_bHeavyHit = false;
    bool m_bHitDone = false;
    float m_fUnderFireTimer = 0.0f; // seconds; set by hits that lower health
    int m_iNetSilent = 0;           // 1 once the unit's removal has been announced
    int m_iVisibleBits = 0;         // bit p: visible to player p
    std::vector<D3DXVECTOR3> m_PendingDestinations;
    // The legs of the delivered path still to walk before its destination:
    // the move target and the front pending points up to, not including,
    // the destination. 0 when the move target is the destination itself.
    std::size_t m_nPathLegsAhead = 0;
    // New paths asked for one destination after being blocked, without
    // getting closer to it than at the best of them.
    D3DXVECTOR3 m_vStallGoal{0.0f, 0.0f, 0.0f};
    float m_fStallBest = 0.0f;
    int m_iStalls = 0;
    // New paths asked for from one spot without a step taken between them.
    D3DXVECTOR3 m_vSearchSpot{0.0f, 0.0f, 0.0f};
    int m_iSearchesInPlace = 0;
    std::vector<D3DXVECTOR3> m_FinishPoints;
    std::deque<BLTask*> m_Tasks;
    // ---- Orders and reactions (BL_UnitOrders.cpp) ----
    std::vector<int> m_HotkeyGroupIndices; // the player's hot-key groups listing the unit
    bool m_bAttackToggle = false;          // the attack key's attack-move switch
    bool m_bKeepPlace = false;             // stop (H): stand where it is
    int m_iMines = 0;                      // mine layers: mines left
    bool m_bRepair = false;                // buildings: repairing
    float m_fRepairProgress = 0.0f;
    D3DXVECTOR3 m_vCastPoint{0.0f, 0.0f, 0.0f};
    float m_fCastRadius = 0.0f;
    D3DXVECTOR3 m_vMineTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vGrenadeTarget{0.0f, 0.0f, 0.0f};
    float m_fGrenadeCooldown = 0.0f;
    float m_fIdleTime = 0.0f; // seconds in Idle
    bool m_bReacting = false;
    float m_fReactionTimer = 0.0f;
    BLReactionRecord m_Reaction;
    struct RememberedOrder {
        BLUnitState UnitState = BLUnitState::None;
        int MoveType = 0;
        D3DXVECTOR3 Destination{0.0f, 0.0f, 0.0f};
    } m_RememberedOrder;
    // ---- Status effects: fading, hiding, stasis permission, time freeze ----
    bool m_bShieldHide = true;  // hides inside a protection shield
    bool m_bHiddenMine = false; // mines: unseen by other players outside the editor
    bool m_bSetOff = false;     // mines: went off under an enemy, which is no loss
    float m_fFadeSpeed = 1.0f;  // alpha per second
    int m_iFadeMode = FadeNone;
    float m_fMinAlpha = 0.0f, m_fMaxAlpha = 1.0f; // where fading out and in end
    bool m_bExpired = false;                      // a fade to death has ended
    bool m_bStasisAllowed = false;                // infantry; cleared for time-ghost units
    bool m_bTimeFrozen = false;                   // held by a stop-time zone
    // Saved-game and level data the later persistence reads.
    std::string m_sType;
    int m_iGroupNumber = -1;
    int m_iSecondGroupNumber = -1;
    bool m_bLevelUnit = false; // placed by the level
    TXMLKeptElement m_Element;
    // ---- Saved games (BL_UnitPersistence.cpp) ----
    // The step reached on a mission path of points, which a saved game keeps.
    int m_iIterPointNumber = 0;
    // ---- Mission action routes (BL_Action.cpp): the point list an action of
    // the patrol or follow kind walks the unit along ----
    const std::vector<D3DXVECTOR3>* m_pActionPoints = nullptr;
    int m_iActionPoint = 0;                  // position in the list
    bool m_bActionBackward = false;          // a patrol walks the ring backwards
    bool m_bActionArrived = false;           // reached the point it was sent to
    bool m_bActionAttackMove = false;        // fights what it meets on the way
    static constexpr int MaxBunkerPlace = 9; // bunker places are numbered 0-9

    // The path finder's cell width until the walkable map gives its own.
    static constexpr float PathCellWidth = 100.0f;

    // ---- Look and voice: animation slots, drawing, rings, sounds, debug
    // text (BL_UnitVisuals.cpp, BL_UnitSounds.cpp) ----
    static constexpr int MessagePlayAnimation = 103;
    static constexpr int AnimationSlotCount = 35;
    // A table entry that names no motion of the model.
    static constexpr int NoMotion = 14;
    // Pass 0 is the main pass; other passes only draw a visible model.
    virtual void Render(int pass, float ticks);
    void ShowSelectionRing();
    // Draws the queued selection rings, once a frame after the units.
    static void UpdateSquadDecals();
    void DrawFootprintOutline(int extraCells);
    bool IsInvisible() const { return m_bInvisible; }
    bool IsSoundSuppressed() const override { return m_bInvisible; }
    Zelkor::ZKBoundingBox* GetBoundingBox() override;
    // The emitters on the model's dust points: template t, -1 none.
    void SetDummyEmitters(int templateIndex);
    void UpdateDummyEmitters();
    int GetSurfaceEmitterTemplate(int surfaceType) const;
    // A see-through unit joins the application's living or dead list.
    void QueueTransparent(BLUnitRoster* owner);
    void UpdateEffectsInView();
    virtual void GetDebugInfo();
    // The debug text's lines (offset below the first line, text).
    std::vector<std::pair<int, std::string>> GetDebugLines() const;
    // Lets go of the ring, the dust emitters and the loop sounds.
    void ReleaseVisuals();
    // The terrain leaf under the unit, which culls it.
    void UpdateTerrainNode();
    // The random values the slot choice draws; null: the engine's (a test seam).
    static inline int (*s_pSlotRandom)() = nullptr;

    std::vector<int> m_AnimationTable; // empty: the class has none
    bool m_bVisualsSetUp = false;
    int m_iAIIndex = -1;
    BLSquadDecal* m_pSquadDecal = nullptr; // owned
    std::vector<D3DXMATRIX*> m_DummyPoints;
    std::vector<Zelkor::ZKEmitter*> m_DummyEmitters;
    bool m_bDust = false;
    int m_iEmitterTemplate = -1;
    int m_iTerrainNode = -1;
    std::map<int, BLUnitLoop> m_LoopSounds; // by state event key
    bool m_bMoving = false;
    std::unique_ptr<BLUnitShown> m_pSoundPlayers;
    bool m_bEffectsOn = false;
    static inline float s_fSplashTimer = 0.0f;
    static inline int s_iTimeGhostTemplate = -1;
    static inline std::vector<BLSquadDecal*> s_RingQueue;
    // ---- Building and ability states ----
    // Set by the time-return portal; the TimeReturn state clears it.
    bool m_bTimeReturnRequest = false;
    // ---- Protection shields (BL_UnitProtection.cpp) ----
    // 100 inside a shield of the unit's player, else the normal protection:
    // the type's plus, inside a bunker, the bunker's bonus for its occupants.
    float m_fProtection = 0.0f;
    float m_fTypeProtection = 0.0f;
    float m_fBunkerProtectionBonus = 0.0f;
    float NormalProtection() const;
    // A shield destroyed a projectile this unit fired; the base tracks none.
    virtual void OnProjectileDestroyed(BLTracerBullet* /*projectile*/) {}
    // ---- Debug marks (BL_UnitDebug.cpp) ----
    // Drawn after a living unit in the unit pass: the model's box and a line to
    // the model while the logic core's first unit debug switch is on (Ctrl+V),
    // the attack, sight and near-attack circles while its second is (Ctrl+B).
    void DrawDebug();
    // ---- Faction units: every frame's pass 0 and the attack order ----
    // Pass 0 reaches every live unit each frame, drawn or not, since its
    // shots deal the damage. The serial marks the frame a unit last had its
    // pass 0; while drawing is skipped that pass draws nothing and the unit
    // counts as not drawn (BL_UnitVisuals.cpp).
    static inline int s_iRenderSerial = 0;
    static inline bool s_bSkipDrawing = false;
    // A logic step no drawn frame follows (a test's several steps a frame)
    // gives every unit its pass 0 too, so that a shot due in that step
    // leaves in it; that pass draws nothing and leaves the drawn state of
    // the last frame as it was (BL_GameApplicationFrame.cpp).
    static inline bool s_bBetweenFrames = false;
    int m_iRenderSerial = -1;
    // The reaction to an attack order received from the peer (message 122).
    virtual void OnAttackOrder() {}
    // ---- The HUD's bars: mana ----
    // The unit's maximum mana; 0: the unit has no mana and its bar no mana strip.
    float m_fMaxMana = 0.0f;
};

// The unit-creation flag of the application (false without one).
bool BLIsCreatingUnits();
