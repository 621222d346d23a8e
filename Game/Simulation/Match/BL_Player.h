// One side of the match: minerals and food, combat side, the unit classes and
// upgrades it may use, the selection and the order being given, ten hot-key
// groups, statistics, the tech tree and, for the computer, its brain.
// BL_Player.cpp holds its state and "Player" element; BL_PlayerOrders.cpp
// turns the input's clicks into orders and fires abilities.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Match/BL_PlayerBrain.h"

class BLBrain;
class BLCheckPoint;
class BLGroup;
class BLHierarchy;
class BLTask;
class BLUnit;
class BLUpgrade;

class BLPlayer {
public:
    static constexpr int NumUpgrades = 17;
    static constexpr int NumUnitClasses = 54;
    static constexpr int NumCooldowns = 10;
    static constexpr int NumHotkeyGroups = 10;
    static constexpr float FoodRecountPeriod = 2.12f;
    static constexpr int MessagePeerValue = 112;
    static constexpr int MessageLost = 175;

    struct Upgrade {
        bool IsComplete = false;
        bool IsEnabled = true;
        bool IsOrdered = false;
    };
    struct UnitClass {
        int BuildingsLeft = -1; // production buildings still allowed; -1 other classes
        bool IsEnabled = true;
        bool IsEnabledHier = true; // the tech tree allows it
        bool IsScriptOverlay = false;
    };
    struct Statistics {
        float fGameTime = 0.0f;
        int nUnitsBuilt = 0, nUnitsLost = 0, nEnemiesKilled = 0;
        int nBuildingsBuilt = 0, nBuildingsLost = 0, nEnemiesBuildingsKilled = 0;
    };

    BLPlayer();
    BLPlayer(const std::string& name, int number);
    virtual ~BLPlayer();
    BLPlayer(const BLPlayer&) = delete;
    BLPlayer& operator=(const BLPlayer&) = delete;

    // ---- Persistence: the "Player" element of "mission.xml" ----
    virtual void Save(TXMLNode* node);
    virtual void Load(TXMLNode* node);
    virtual TXMLNode* SaveState(TXMLNode* parent);
    virtual void LoadState(TXMLNode* node);

    // ---- Side, brain and frame ----
    void SetCombatSide(int side);
    void CreateBrain();
    virtual bool HasEnabledComputerBrain() const;
    virtual void Update();

    // ---- Unit classes, tech tree and upgrades ----
    virtual void RecountUnits();
    BLUnit* IncBuildingCount(int unitType);
    bool HasUnitClass(int unitType) const;
    bool IsUnitClassEnabled(int unitType) const;
    void AddBuilding(BLUnit* building);
    void RemoveBuilding(BLUnit* building);
    bool IsBuildingAccessible(int unitType) const;
    // With a building the laboratory rule for it; with none a full recount.
    virtual void UpdateUnitClassAvailability(BLUnit* building);
    void ApplyUpgrade(const BLUpgrade& upgrade);
    void ApplyUpgradeToAllUnits();
    // Gives a unit just made for this player the armour its upgrades gave the type.
    void ArmNewUnit(BLUnit* unit) const;

    // ---- Minerals and food ----
    void SetMinerals(int amount) { m_iMinerals = amount; }
    void AddMinerals(int amount) { m_iMinerals += amount; }
    void SubMinerals(int amount) { m_iMinerals -= amount; }
    int GetMinerals() const { return m_iMinerals; }
    void AddFood(int delta);
    void RemoveFood(int food) { AddFood(-food); }
    // The food of a unit that starts or stops counting (its type's food).
    virtual void AddFoodUsage(int food);
    virtual void RemoveFoodUsage(int food);
    void RecountFoodUsage();

    // ---- Hot-key groups and selection ----
    std::vector<BLUnit*>* GetHotkeyGroup(int index);
    void AssignHotkeyGroup(int index);
    void AddToHotkeyGroup(int index);
    virtual void ForgetUnit(BLUnit* unit);
    virtual void RemoveFromSelection(BLUnit* unit);
    virtual bool HasSelectedUnits() const { return !m_SelectedUnits.empty(); }
    // A hot-key group's digit over its first member (drawn for the local player).
    void DrawHotkeyGroupLabels() const;

    // ---- Allies and groups ----
    virtual bool IsAlly(int number) const;
    bool IsEnemyOf(const BLPlayer* other) const;
    static void SetMainGroup(BLGroup* group, int playerNumber);
    static void SetMainGroup(const std::string& name, int playerNumber);
    // The group of that name for the missions; with a player number other
    // than -1 the group goes to that player. Its members then take the
    // relation mode of the flag (BLGroup::SetRelationMode). A missing group
    // is reported.
    static BLGroup* GetGroup(const std::string& name, int playerNumber, int mode);

    // ---- Orders (BL_PlayerOrders.cpp) ----
    // The click's target the selection hands over at the frame's end
    // (BLSelection::HandClickTo): an enemy attacked, a bunker or own carrier
    // boarded, the ground point attacked when the player aims at the ground.
    void TakeClickTarget(BLUnit* target);
    virtual void UpdateSendedUnits();
    // Sends the men of a boarding order that took a bunker over into it once
    // it is this player's.
    void UpdateCaptureBoarding();
    bool ValidateOrderPoint(const D3DXVECTOR3& point) const;
    void OrderSelectionAttack(BLUnit* target);
    void AddSelectedUnitsTask(const BLTask& task, const std::vector<D3DXVECTOR3>& points);
    void StopSelectedUnits();
    void ClearSelectedUnitsOrders();
    void ToggleUnitsMoveTogether();
    void SelectedUnitsSetFlag();
    bool OrderBuilding(int unitType, BLPlayer* player, int groupNumber, D3DXVECTOR3 point,
                       bool byOrder);
    void CancelBuilding();
    void BuildingAddSpawnPoint(const D3DXVECTOR3& point);
    // Orders in the first selected unit, a building, what its hot key names.
    bool OrderUnit(char key);
    void ReportNotEnoughMinerals();
    void ReportNotEnoughFood();
    void ReportBuildingLimitReached();
    void ReportBuildingNotAccessible(const std::string& name);
    void Win(int levelNumber);
    void Lose();
    void SendStateToPeer();
    bool IsLocal() const;

    // ---- Fields ----
    std::string m_sName;
    int m_iNumber = -1;
    int m_iMinerals = 0;
    int m_iPeerValue = 0;
    int m_iCombatSide = -1; // 0 demons, 1 humans
    int m_iController = -1; // 0 a person at this machine, 1 the computer or the remote player
    int m_iMineralsToRestore = 0;
    bool m_bUnitsMoveTogether = false;
    int m_iPeriodIncome = 0;
    // The selection (written by BLSelection) and what it consults.
    std::vector<BLUnit*> m_SelectedUnits;
    BLGroup* m_pMainGroup = nullptr;
    std::vector<BLUnit*> m_HotkeyGroups[NumHotkeyGroups];
    // Order state: the input handlers leave it, UpdateSendedUnits carries it out.
    int m_iSelectionKind = 0; // 0 own units, 1 ownership 2, 2 foreign, 3 and 4 structures
    bool m_bOrdersChanged = false;
    BLCommandMode m_iCommandMode = BLCommandMode::None;
    int m_iGrenadeStep = 0;
    bool m_bOrderPending = false;
    bool m_bReleaseConsumed = false; // a command used the last left-button release
    // The player aims an attack at the ground point (the interface sets it
    // with that command): the next click's target is the point, not a unit.
    bool m_bTargetAtGroundPoint = false;
    D3DXVECTOR3 m_vOrderPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vDragEnd{0.0f, 0.0f, 0.0f}; // (0, 0, 0): no drag
    int m_iTargetKind = 0; // 0 ground, 1 enemy or area, 2 capturable building, 3 own transport
    float m_fLastAlertTime = 0.0f;
    D3DXVECTOR3 m_vLastAlertPoint{0.0f, 0.0f, 0.0f};
    bool m_bQueuedOrder = false;
    BLUnit* m_pPlacedBuilding = nullptr;
    bool m_bPlacingBuilding = false;
    std::vector<BLUnit*> m_BoardingUnits;
    // The bunker that a boarding order sent men onto, and those men, while
    // a capture keeps them outside: the order ends for each as he reaches it,
    // so the men go in when it has become the player's. Not saved: a game
    // loaded meanwhile leaves them standing by it.
    BLUnit* m_pBoardingTarget = nullptr;
    BLUnit* m_pCaptureBunker = nullptr;
    std::vector<BLUnit*> m_CaptureBoarders;
    std::unique_ptr<BLHierarchy> m_pHierarchy;
    int m_iFood = 0;      // capacity
    int m_iFoodUsage = 0; // used
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::unique_ptr<BLBrain> m_pBrain;
    std::vector<int> m_Allies;
    float m_SpecAbilityCooldown[NumCooldowns] = {};
    // The air strikes this player has ordered with its ability (not those a
    // script sends) and where the last one was aimed: a mission's task may
    // ask for one on a place. Saved with the player.
    int m_iAirStrikesOrdered = 0;
    D3DXVECTOR3 m_vLastAirStrike{0.0f, 0.0f, 0.0f};
    Upgrade m_Upgrades[NumUpgrades];
    // The armour this player's armour upgrades gave its new units of a type; empty while the
    // prototype's holds. The prototypes are shared by every player, so they stay as loaded.
    std::optional<int> m_UpgradedArmor[NumUnitClasses];
    UnitClass m_UnitClasses[NumUnitClasses];
    bool m_bAllClassesUnlocked = false;
    bool m_bTimeReturnAvailable = false;
    Statistics m_Statistics;
    float m_fFoodRecountTimer = 0.0f;
    int m_iNetOwner = 2; // network player id: 0 the host's local player, 1 the client's
    bool m_bHeroLost = false;

    // ---- Under-attack alerts and check points (BL_PlayerAlerts.cpp) ----
    static constexpr int MessageUnderAttack = 136;
    static constexpr float AlertInterval = 2.0f;  // game seconds between two warnings
    static constexpr float AlertZoneTime = 10.0f; // a zone's life after its last point
    static constexpr int MaxAlertZones = 3;
    static constexpr int MaxAlertZonePoints = 20;
    struct AlertZone {
        std::vector<D3DXVECTOR3> Points; // oldest first
        D3DXVECTOR3 Centre{0.0f, 0.0f, 0.0f};
        float Remaining = AlertZoneTime;
        bool Viewed = false;
    };
    void NotifyUnderAttack(const D3DXVECTOR3& point);
    void MinimapAlert(const D3DXVECTOR3& point);
    void UpdateAlertZones();
    // A hit out of sight at the position: the first zone whose centre lies
    // within the half extents takes it, else a new zone (when allowed).
    void AddAlertPoint(const D3DXVECTOR3& position, float halfX, float halfZ, float cellWidth,
                       bool mayMakeZone);
    int CountAlerts() const;
    // The n-th zone not yet viewed, marked viewed now (null when there is
    // none): the HUD sends the camera to its centre.
    const AlertZone* ViewAlert(int n);
    void AddUsableCheckPoint(BLCheckPoint* point);
    bool CanUseCheckPoint(const BLCheckPoint* point) const;
    void SelectNextCheckPoint();
    void SelectPrevCheckPoint();
    bool SendSelectionToCheckPoint(BLCheckPoint* point);
    std::vector<AlertZone> m_AlertZones;
    std::vector<BLCheckPoint*> m_UsableCheckPoints; // the manager's, not owned
    BLCheckPoint* m_pCurrentCheckPoint = nullptr;
    BLCheckPoint* m_pLastMarkedCheckPoint = nullptr;
    bool m_bCheckPointPanel = false;

private:
    void RaiseNewUnitArmor(int type, int delta);
    void RecountNewUnitArmor();
    void StepCheckPoint(int direction);
    // Every sixth logic frame: the player's units hit out of the camera's view.
    void GatherAlertPoints();
};

// Mission commands on a player's minerals: a positive amount is added; a
// negative one is taken only when the player has that much.
namespace BLScript {
bool ChangeMinerals(int amount, int playerNumber);
// The mission commands that find mission objects by name; a missing object
// is reported ("<kind> <name> not found!!!", caption "error") except where
// noted. Switching the objects on comes with the mission objects themselves.
void ResetGroupMode(const std::string& name); // silent when missing
void ActivateEvent(const std::string& name);
void StartEventTime(const std::string& name, bool runNow);
void ActivateAction(const std::string& name, int parameter);
void DeactivateAction(const std::string& name); // silent when missing
void ActivateDeadGroup(const std::string& name);
void AddVisibleArea(float x, float z, float radius, float time);
// The group of that name, or a new one (the next group number; owner the
// player of that number, none for -1). An existing group without owner and
// members goes to the player of that number.
BLGroup* GetOrCreateGroup(const std::string& name, int playerNumber);
// Moves the source group's members into the target; a missing group is
// reported ("not Exist Group") and gives false.
bool AddGroupToGroup(BLGroup* target, BLGroup* source, bool reset);
bool AddGroupToGroup(const std::string& target, const std::string& source);
// Player 0 has the upgrade of that type complete at once (BL_ScriptSignals.cpp);
// a type the upgrade list lacks does nothing.
void EnableUpgrade(int type);
// A minimap event marker at (x, 0, z): kind pulses of the given size and
// speed, in white.
void MinimapSignal(int kind, float x, float z, float size, float duration);

// ---- Groups, orders and counts (BL_ScriptGroups.cpp) ----
// A missing object is reported as each command's own text says: fatal (game
// log and the fatal-error call, caption "Error"), an error or warning line on
// the main log, or both; the command then changes nothing.
void DeleteGroup(const std::string& name);
// The group leaves the logic core and is deleted; its members stay. Whatever
// named it lets go of it first: time ghosts, brains, the units attacking it,
// events, actions, dead-group watchers and the players' main groups.
void DeleteGroup(BLGroup* group);
// Up to five (type, count) pairs; squads are formed when squads are on.
void AddUnitsToGroup(BLGroup* group, const std::vector<std::pair<int, int>>& batches);
void MoveUnitsClassToGroup(const std::string& sourceName, const std::string& targetName, int type);
// A mine field of the computer player's side over the rectangle.
BLGroup* FillRectWithGroup(const std::string& name, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
void GroupAttackGroup(const std::string& attackerName, const std::string& targetName);
void GroupAttackPoint(const std::string& name, const D3DXVECTOR3& point, bool attack);
void GroupHold(const std::string& name);
void PlaceGroupToPoint(const std::string& name, const D3DXVECTOR3& point);
void PlaceGroupToSpawnPoint(const std::string& groupName, const std::string& pointName);
void GroupKill(const std::string& name);
void OrderUnit(int count, const std::string& buildingName, int type, const std::string& groupName);
void GroupChangePlayer(const std::string& name);
void GroupMakeNeutral(const std::string& name, bool neutral);
void GroupSetSpecies(const std::string& name);
void GroupSetBlinking(const std::string& name, bool flag);
void GroupForceToOneSquad(const std::string& name);
int GetGroupUnitsNumber(const std::string& name);
int GroupGetUnitCountByUnitClass(const std::string& name, int type);
bool GroupCheckAllHaveDead(const BLGroup* group);
int GetFrozenUnitsCountInGroup(const std::string& name);
int GetLocalPlayerCombatSide();
int GetBuildingProperty(const std::string& buildingName);
int CountCapturedNeutralBunkers();
int CountUnitsOfClass51();
// The fatal form: the game log, then the fatal-error call (caption "Error").
void Fatal(const std::string& text);

// ---- Players and presentation (BL_ScriptPlayers.cpp) ----
void SetUpgradeFlag(int type, bool value);
void DisableComputerBrain();
// The local player may now send units to the check point of that name.
void ActivateCheckPoint(const std::string& name);
// The camera ends on the player's last command centre in the unit list.
void CameraToCommandCenter(int playerNumber);
void DisableToBuildInBuildingsOfGroup(const std::string& groupName);
// The brain's answer; 0 without the group, player 1 or an enabled brain.
int GroupAllocateUnitsFromBrain(const std::string& name, int number);
// Ten seconds of text with the portrait: white on green; the coloured form
// on grey, its text light while a camera path plays and black otherwise.
void ShowTextLine(int portrait, const std::string& text);
void ShowTextLineByKey(const std::string& templateName, int portrait);
void ShowTextLineColored(int portrait, const std::string& text);
// Ten seconds of a mission's text in colours of its own. Shown at once, as all
// these lines are, not recorded for after the step: a line's voice holds the
// story from this moment (BLMissionLoad::VoicePlaying), and the step's later
// watchers and timers must see it.
void ShowTextLineIn(const std::string& text, unsigned textColor, unsigned backgroundColor,
                    int portrait);
void ShowHintText(const std::string& templateName);

// ---- Boarding, bunkers and strikes (BL_ScriptBoarding.cpp) ----
void GroupSendToBunker(BLGroup* group, BLUnit* building);
int GetBunkerLoad(const std::string& buildingName);
void TransportsPickUpGroup(const std::string& name);
void GroupToTransport(const std::string& transportGroupName, const std::string& infantryGroupName);
// Boarding at once, without walking: squads first, then lone units.
void GroupPutIntoTransport(const std::string& name);
void GroupUnloadTransports(const std::string& name);
void GroupEnterNearestBunkers(const std::string& name);
void ApplyAirStrikeToSpawnPoint(const std::string& pointName, float spread, int count,
                                int playerNumber);
void StrikeRandomVisibleEnemy(int playerNumber);

// ---- Objectives (BL_ScriptObjectives.cpp) ----
// A new objective of the game interface, by its text's template key; its
// index, or -1 without an interface.
int AddObjective(const std::string& key, bool primary);
// The same with the description's template key as well.
int AddObjective(const std::string& key, const std::string& descriptionKey, bool primary);
} // namespace BLScript
