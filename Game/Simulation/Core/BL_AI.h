// The logic core of a running level: its scene element ("AI": the next group
// number), the mission objects' lists, the mission timers, the squad table,
// the damage model, the walkable map, path finder and obstacles it owns, and
// the path requests with their queues, answered by the path worker or the
// frame loop (BL_AIPath.cpp).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Simulation/Map/BL_PathCell.h"

// The mission objects are only pointed to here: their headers stay out of
// every file that includes the logic core.
class BLAction;
class BLBaseObject;
class BLDeadGroup;
class BLEvent;
class BLEventTime;
class BLGroup;
class BLSquad;
class BLTrigger;

class BLBuildPlacePoint;
class BLDamageIcon;
class BLObject;
class BLObstacles;
class BLPathFinder;
class BLPlayer;
class BLWalkableMap;
class BLSpawnPoint;
class BLUnit;
class SECollisionPool;

// A mission timer: its name (compared without regard to case), the time left,
// whether it runs, and its handler (none for timers only a saved game makes).
struct BLMissionTimer {
    std::string m_sName;
    float m_fRemainedTime = 0.0f;
    bool m_bActive = false;
    void (*m_pHandler)() = nullptr;
};

// One unit's path request: its target and the state of its search.
struct BLPathRequest {
    BLUnit* Unit = nullptr;
    D3DXVECTOR3 Target{0.0f, 0.0f, 0.0f};
    PathSearchRecord Search;
};

// A point of a route on the ground (x, z).
struct BLRoutePoint {
    float X = 0.0f;
    float Z = 0.0f;
    bool operator==(const BLRoutePoint&) const = default;
};

class BLAI : public BLSingleton {
public:
    static constexpr int ArmourClasses = 7;
    static constexpr int DamageKinds = 6;
    using DamageRow = std::int32_t[DamageKinds];
    // Bullet, Shell, Rocket, Explosion, AirRocket, Fire by armour class.
    static inline std::int32_t DamageTable[ArmourClasses][DamageKinds] = {
        {100, 100, 100, 100, 0, 100}, {100, 100, 100, 100, 0, 100}, {100, 100, 100, 100, 0, 100},
        {100, 100, 100, 100, 0, 100}, {100, 0, 0, 0, 100, 0},       {100, 100, 100, 100, 0, 100},
        {100, 100, 100, 100, 0, 100}};
    // (unit type, squad size)
    static constexpr int SquadSizeTable[4][2] = {{0, 4}, {2, 2}, {26, 4}, {27, 2}};

    BLAI();
    ~BLAI() override;
    // The logic tick, once per game frame.
    virtual void Update();
    // The frame draws the floating damage numbers (the tick updates and
    // deletes them).
    void DrawDamageIcons() const;
    // ---- Damage (BL_AIDamage.cpp) ----
    // One hit on one unit: the attacker type's Damage (1 for no type) scaled
    // by the table entry less Armor; a bunker passes it on to its occupants.
    virtual void ApplyDamage(BLUnit* attacker, int type, int kind, BLUnit* target, float factor,
                             int mode);
    // A weapon's impact: a direct hit on the current enemy or area damage,
    // by the attacker type.
    virtual void ApplySplashDamage(BLUnit* attacker, int type, int kind, const D3DXVECTOR3& point);
    // Every placed live unit of the other side within radius (plus its own
    // collision radius) of the point; bunkers once per hit occupant.
    virtual void ApplyAreaDamage(BLUnit* attacker, int type, int kind, const D3DXVECTOR3& point,
                                 float radius, float factor);
    void ShowDamageIcon(const D3DXVECTOR3& position, float amount, int percentage,
                        std::uint32_t colour);
    void ShowFloatingNumber(int value, const D3DXVECTOR3& position);
    // Drops the finished icons.
    void ClearDamageIcons();
    // The battlefield effects' hits reach the damage model (false: they no
    // longer do, unless others took the hooks meanwhile).
    static void InstallDamageHooks(bool install);
    // Whether a shield's dome holds the point; null: the shields' (a test seam).
    static inline bool (*s_pInsideShield)(const D3DXVECTOR3& point) = nullptr;
    // Whether floating numbers have a HUD; null: the game's (a test seam).
    static inline bool (*s_pFloatingNumbersShown)() = nullptr;
    void StartMissionTimer(const std::string& name, float seconds);
    void SetMissionTimerFunction(const std::string& name, void (*handler)());
    // The debug colours' defaults, then "AISettings.xml" of the level folder.
    void LoadAISettings();
    // Takes a unit that is about to be deleted out of everything that refers
    // to it; first its path requests are cancelled (waiting for a search of it
    // under way).
    virtual void DetachUnit(BLUnit* unit);
    // The group of that number, or null.
    BLGroup* FindGroupById(int number) const;
    // No unit attacks the group any more.
    void ForgetGroupInUnits(const BLGroup* group);
    // Plays the animation slot once on each unit the local player has
    // selected, at the unit's own speed (the editor's Alt+numpad keys).
    static void ApplyToSelectedUnits(int slot);
    // Sends the units to points evenly spread on a circle of that radius
    // around the centre (at the ground's height), each to face the centre
    // when it arrives; a squad's unit takes its squad along.
    void SendUnitsAround(const D3DXVECTOR3& centre, float radius,
                         const std::vector<BLUnit*>& units);
    // Ends a bunker capture the unit is running.
    virtual void RemoveUnitFrom(BLUnit* unit);
    // ---- Path requests (any thread queues; the worker or the frame loop answers) ----
    virtual void RequestPath(const D3DXVECTOR3& target, BLUnit* unit);
    virtual void CancelPathRequest(BLUnit* unit);
    void ProcessPathRequest(BLUnit* unit, const D3DXVECTOR3& target);
    // Answers requests within the frame's budget; the number answered.
    virtual int ProcessPathRequests();
    // The frame's share: the requests answered unless the worker thread has
    // the path task; the number answered.
    int AnswerPathRequestsInFrame();
    bool HasPathRequests();
    // Whether a path request of the unit waits to be answered.
    bool HasPathRequestOf(const BLUnit* unit);
    // The target of the unit's newest path request that waits to be
    // answered; false when it has none.
    bool FindPathRequestTarget(const BLUnit* unit, D3DXVECTOR3& target);
    // One step of one request's search; true when the request is finished.
    virtual bool FindPath(BLUnit* unit, D3DXVECTOR3& target, double& elapsed,
                          PathSearchRecord& search);
    // A synchronous search between two ground points, as route points.
    bool FindPathCore(std::vector<BLRoutePoint>& out, BLRoutePoint from, BLRoutePoint to,
                      int layer);
    // A path for the unit along another's route (a squad leader's path).
    bool BuildRouteAlongPoints(BLUnit* unit, std::vector<D3DXVECTOR3>& out,
                               const std::vector<D3DXVECTOR3>& route, const D3DXVECTOR3& from,
                               const D3DXVECTOR3& to);
    // A squad member follows its squad's path; a leader hands its path on.
    virtual void ShareSquadPath(BLUnit* unit);
    // Drops route points a straight passable segment can skip.
    void BuildWorldPath(const std::vector<BLRoutePoint>& points, std::vector<D3DXVECTOR3>& out,
                        BLUnitKind unitKind);
    // The cells a segment between two ground points crosses, in order.
    void SegmentCells(BLRoutePoint from, BLRoutePoint to, std::vector<PathCell>& cells) const;
    D3DXVECTOR3 CellToWorld(const PathCell& cell) const;
    std::size_t ActiveRequestCount();
    std::size_t IncomingRequestCount();
    // ---- The squad table (BL_AISquads.cpp) ----
    // Every third frame the squads' rings.
    virtual void UpdateSquads();
    // The first squad with that number; null when none.
    BLSquad* FindSquadById(int id) const;
    // The squad at the index; null outside [0, next squad id).
    BLSquad* GetSquad(int index) const;
    // Appends the squad (the caller numbers it and advances the counter) and
    // tells the peer of it.
    void AddSquad(std::unique_ptr<BLSquad> squad);
    // The level's maps (walkable map, grids, obstacles) and the AI element.
    virtual void LoadFromScene(TXMLNode* node, bool fromSave);
    // The AI element; into a save slot (m_sSaveSlotDir) also "passb.dat" and
    // the entities image.
    // False when a file of a saved game's walkable map was not written whole.
    virtual bool SaveToScene(TXMLNode* root, bool asSave);
    // A loaded level's units join the squads their numbers name.
    virtual void RelinkSquadsAfterLoad();
    // ---- Placement and spatial queries (BL_AIPlacement.cpp) ----
    // The cell's centre with the terrain height there.
    D3DXVECTOR3 CellCentre(int column, int row) const;
    bool IsNeighbourhoodPassable(float x, float z, float step) const;
    // Whether the square of half-size radius around the cell is taken by
    // standing units (with gridTest; outside the grid counts taken) or by
    // another unit's collision-pool entry.
    bool IsPlaceTaken(int radius, int row, BLUnit* unit, int column, bool refreshMarks,
                      bool gridTest);
    // The wish point when the unit may stand there, else the centre of the
    // first free cell of square rings around it; (0, 0, 0) when none was
    // found within 19,999 cells (callers test for it).
    virtual D3DXVECTOR3 GetWalkablePointWithColl(BLUnit* unit, const D3DXVECTOR3& point,
                                                 bool randomise = false);
    // A place promised to a unit still on its way there: its point and the
    // half-size of the square it will stand on.
    struct PromisedPlace {
        D3DXVECTOR3 Point;
        int Radius = 0;
    };
    // GetWalkablePointWithColl with the promised squares counted as taken, as
    // if their units already stood there.
    D3DXVECTOR3 GetWalkablePointAvoiding(BLUnit* unit, const D3DXVECTOR3& point,
                                         const std::vector<PromisedPlace>& promised);
    D3DXVECTOR3 FindFreePoint(BLUnit* unit, const D3DXVECTOR3& point, bool randomise,
                              const std::vector<PromisedPlace>& promised);
    // Whether the point's cell lies within reach cells of the unit's cell
    // rectangle; the unit's UnitState goes to stateOut on success.
    virtual bool FindFreePlaceNear(BLUnit* unit, const D3DXVECTOR3& point, float reach,
                                   BLUnitState* stateOut = nullptr);
    // Whether each leg of the points (filled by the caller) is walkable.
    bool IsSegmentWalkable(BLUnitKind unitKind) const;
    std::vector<D3DXVECTOR3> m_WalkPoints;
    virtual void MarkNearbyUnitsOnGrid(BLUnit* unit);
    virtual void MarkUnitOnGrid(BLUnit* unit, bool free);
    virtual void MarkUnitsOnGrid(BLUnit* unit);
    // Marks as MarkUnitsOnGrid does, but while the unit grid files the list
    // only the units whose footprint can reach the cells within reach of
    // the point's cell; the reach the marks hold for (all cells: int max).
    int MarkUnitsNear(BLUnit* unit, const D3DXVECTOR3& point, int reach);
    // Adds to the marks of an earlier MarkUnitsNear for the same unit and
    // point the units a wider reach gains; the reach the marks hold for.
    int WidenUnitMarks(BLUnit* unit, const D3DXVECTOR3& point, int reach);
    // The rings around a wished point searched before all units are marked.
    static constexpr int NearRings = 4;
    bool IsOverlappingUnits(BLUnit* unit) const;
    // flags: 1 sort by distance, 2 units that are not production buildings,
    // 4 production buildings.
    bool QueryUnitsInRadius(const D3DXVECTOR3& point, float radius, std::vector<BLUnit*>& out,
                            int flags, bool (*predicate)(BLUnit*) = nullptr) const;
    // (0, 0, 0) for no units.
    static D3DXVECTOR3 GetUnitsCenter(const std::vector<BLUnit*>& units);
    D3DXVECTOR3 GetUnitsBoxCentre(const std::vector<BLUnit*>& units) const;
    void ProcessUnitsNearSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& previous,
                                 float distance);
    static float GetMaxModelHeight(const std::vector<BLUnit*>& units);
    static bool CompareUnitsForPlacing(const BLUnit* a, const BLUnit* b);
    // Nearer to the reference point (three dimensions) comes first; used
    // with stable sorts.
    struct CompareUnitsByDistance {
        D3DXVECTOR3 Reference;
        bool operator()(const BLUnit* a, const BLUnit* b) const;
    };
    struct ComparePointsByDistance {
        D3DXVECTOR3 Reference;
        bool operator()(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const;
    };
    // The first live building or bunker of the unit list with exactly that
    // building name; null when none.
    BLUnit* FindBuildingByName(const std::string& name) const;
    // The first available build place that takes the type, whose group name
    // matches (without regard to case; an empty name on either side matches
    // any); null when none.
    BLBuildPlacePoint* FindFreeBuildPlacePoint(int typeId, const std::string& groupName) const;
    // ---- Mission objects by name (BL_AIFinders.cpp); null when none ----
    BLGroup* FindGroup(const std::string& name) const;
    BLEvent* FindEvent(const std::string& name) const;
    BLEventTime* FindEventTime(const std::string& name) const;
    BLAction* FindAction(const std::string& name) const;
    BLDeadGroup* FindDeadGroup(const std::string& name) const;
    BLSpawnPoint* FindSpawnPoint(const std::string& name) const;
    BLTrigger* FindTrigger(const std::string& name) const;
    // ---- Formation planner (BL_AIFormation.cpp) ----
    // An echelon: units of one kind close together that share one path search.
    struct Echelon {
        struct Member {
            BLUnit* Unit = nullptr;
            D3DXVECTOR3 Destination{0.0f, 0.0f, 0.0f};
        };
        int Id = 0;
        bool Started = false;
        std::vector<Member> Members;
        std::vector<D3DXVECTOR3> Path;
        BLUnit* Leader = nullptr;
    };
    virtual void SendUnits(int moveType, const std::vector<BLUnit*>& units,
                           const D3DXVECTOR3& target, const D3DXVECTOR3& facing, bool show);
    void SendUnitsInFormation(const D3DXVECTOR3& target, const D3DXVECTOR3& facing, bool show);
    virtual void SendUnitToPoint(BLUnit* unit, const D3DXVECTOR3& target);
    void UnitsSend(const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                   const D3DXVECTOR3& facing, bool show);
    void CreateEchelons(std::vector<BLUnit*> units, std::vector<D3DXVECTOR3>& points,
                        std::list<Echelon>& out);
    static D3DXVECTOR3 PopMostParralelAndFarthestPoint(std::vector<D3DXVECTOR3>& points,
                                                       const D3DXVECTOR3& direction,
                                                       const D3DXVECTOR3& from);
    virtual void LeaveEchelon(BLUnit* unit);
    virtual bool RunUnitInEchelonIfPossible(BLUnit* unit);
    // Starts the echelon the unit leads once its search is answered: the
    // echelon takes the path before the unit's walk takes it over (and
    // empties it); a search that found none starts it without a path, so
    // that the other members search their own. True when it started.
    bool StartEchelonOfLeader(BLUnit* unit);
    void GenerateFormationPoints(const D3DXVECTOR3& centre, const D3DXVECTOR3& direction,
                                 const std::vector<BLUnit*>& units,
                                 std::vector<D3DXVECTOR3>* points, bool assignDirectly,
                                 bool expand);
    // Whether a formation point is free for the unit.
    bool IsFormationPointFree(const BLUnit* unit, const D3DXVECTOR3& point) const;
    void SendUnitListToPoint(const std::vector<BLUnit*>& units, const D3DXVECTOR3& point);
    void SendGrenadeThrowers(const std::vector<BLUnit*>& units, const D3DXVECTOR3& target);
    static void KeepSquadLeadersOnly(std::vector<BLUnit*>& units);
    static int CountSquadLeaders(const std::vector<BLUnit*>& units);
    static void EqualizeSpeeds(const std::vector<BLUnit*>& units, float speed);
    // Half of count bombers of the player cross the target from the map edge
    // farthest from it, in a column, each spread sideways by up to spread.
    virtual void LaunchAirStrike(BLPlayer* player, const D3DXVECTOR3& target, float spread,
                                 int count);
    // Sends the units into a transport or bunker: infantry to enter it, the
    // rest to its position (Simulation/Core/BL_AIBoarding.cpp).
    void LoadUnitsInto(const std::vector<BLUnit*>& units, BLUnit* target);
    // Whether the click filter drops the order (and updates its record).
    bool IsRepeatedOrder(int moveType, const std::vector<BLUnit*>& units,
                         const D3DXVECTOR3& target);
    std::list<Echelon> m_Echelons;
    std::vector<BLUnit*> m_SendList;
    int m_iLastOrderKind = -1;
    D3DXVECTOR3 m_vLastOrderTarget{0.0f, 0.0f, 0.0f};
    float m_fLastClickTime = 0.0f;
    // Tests force the spiral's random offsets to 0.
    bool m_bNoFormationOffsets = false;
    static inline int s_iNextEchelonId = 0;

    std::unique_ptr<BLPathFinder> m_pPathFinder;
    std::unique_ptr<BLWalkableMap> m_pWalkableMap;
    std::unique_ptr<BLObstacles> m_pObstacles;
    std::list<BLPathRequest> m_IncomingRequests;
    std::list<BLPathRequest> m_ActiveRequests;
    // Lock order: request lock, then incoming lock; request lock, then squad lock.
    std::recursive_mutex m_RequestLock;
    std::recursive_mutex m_IncomingLock;
    std::recursive_mutex m_SquadLock;
    static constexpr int FrameCounterWrap = 1000000;
    enum DebugColor {
        WalkableMapColor,
        UnitOnWalkableMapColor,
        ObstacleColor,
        ObstacleInfinityColor,
        ObstacleCoverColor,
        UnitAttackRadiusNearColor,
        UnitAttackRadiusFarColor,
        UnitSightRangeColor,
        UnitRadiusColor,
        UnitParametersColor,
        EditorColor,
        DebugColorCount
    };
    std::uint32_t m_DebugColors[DebugColorCount] = {};
    // The units' debug marks (BLUnit::DrawDebug): boxes (Ctrl+V), ranges (Ctrl+B).
    bool m_bUnitDebugBoxes = false;
    bool m_bUnitDebugRanges = false;
    float m_fCellDiagonal = 0.0f;
    float m_fMeanCellSize = 0.0f;
    // The save slot whose "passb.dat" a saved game's load reads.
    std::string m_sSaveSlotDir;
    // Whether a voice line holds the story (timers and the scripted update
    // wait for it): the level's load points it at the sound manager, whose
    // lines hold for their length in game time with sound on or off; null:
    // nothing holds. The simulation asks nothing else of the sound.
    bool (*m_pBlockingSoundPlaying)() = nullptr;
    // The terrain's world extent along x and z; null: the level's terrain, else
    // the grid's side times the path cell width (a test seam).
    void (*m_pTerrainExtent)(float& x, float& z) = nullptr;
    // The ground height, read through BLGroundHeight::At; null: the terrain (a test seam).
    float (*m_pHeightAt)(float x, float z) = nullptr;
    SECollisionPool* m_pCollisionPool = nullptr; // owned; made anew by LoadFromScene
    // The trigger and spawn-point marker objects (scene objects of the logic core).
    BLObject* m_pTriggerMarker = nullptr;
    BLObject* m_pSpawnMarker = nullptr;
    std::vector<BLGroup*> m_Groups; // owned, as are the lists below
    std::vector<BLTrigger*> m_Triggers;
    std::vector<BLSpawnPoint*> m_SpawnPoints;
    std::vector<BLSpawnPoint*> m_BuildPlaces;  // also in m_SpawnPoints
    std::vector<BLSpawnPoint*> m_RisingPoints; // can rise; also in m_SpawnPoints
    std::vector<BLEvent*> m_Events;
    std::vector<BLEventTime*> m_EventTimes;
    std::vector<BLAction*> m_Actions;
    std::vector<BLDeadGroup*> m_DeadGroups;
    // The mission's scripted camera flights (Presentation/Camera/BL_CameraMove.h),
    // owned: the tick steps them as base objects and never reads the camera.
    std::vector<BLBaseObject*> m_CameraMoves;
    std::vector<BLMissionTimer> m_MissionTimers;
    std::list<BLDamageIcon*> m_DamageIcons; // owned
    // The units of the last accepted order (the click filter's).
    std::vector<BLUnit*> m_LastOrderUnits;
    std::vector<std::unique_ptr<BLSquad>> m_Squads;
    int m_nSquadCount = 0;
    int m_nNewNumberGroup = 0; // the next free group number
    int m_iRelinkCount = 0;
    int m_iFrameCounter = 0;      // the logic tick's frame counter
    int m_iUnitSerialCounter = 0; // the units' creation serials and AI indices
    TXMLKeptElement m_Element;

    static inline BLAI* s_pInstance = nullptr;
};

inline BLAI*& g_pBLAI = BLAI::s_pInstance;
