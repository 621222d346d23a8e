// Stand-in: the logic core with the mission objects' lists it owns, the mission
// timers, the squads, the damage table and the squad-size table. Its scene
// element ("AI") is kept as loaded and written back unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "App/Base/BL_Singleton.h"
#include "App/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Logic/Core/BL_Action.h"
#include "Logic/Core/BL_CameraMove.h"
#include "Logic/Core/BL_DeadGroup.h"
#include "Logic/Core/BL_Event.h"
#include "Logic/Core/BL_EventTime.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Core/BL_Squad.h"
#include "Logic/Core/BL_Trigger.h"

class BLObject;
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
    virtual void Update() {}
    virtual void DetachUnit(BLUnit*) {}
    virtual void ProcessPathRequests() {}
    virtual void UpdateSquads() {}
    virtual void MarkUnitsOnGrid(int) {}
    virtual void LoadFromScene(TXMLNode* node, bool /*fromSave*/) { m_Element.Keep(node); }
    virtual void SaveToScene(TXMLNode* root, bool /*asSave*/) { m_Element.WriteTo(root); }
    virtual void RelinkSquadsAfterLoad() { ++m_iRelinkCount; }
    // The nearest walkable point free of other units; here the point itself.
    virtual D3DXVECTOR3 GetWalkablePointWithColl(BLUnit*, const D3DXVECTOR3& point) {
        return point;
    }
    // Whether a free place lies near the unit within the radius; here none.
    virtual bool FindFreePlaceNear(BLUnit*, const D3DXVECTOR3&, float) { return false; }
    virtual void RunUnitInEchelonIfPossible(BLUnit*) {}

    SECollisionPool* m_pCollisionPool = nullptr;
    // The trigger and spawn-point marker objects (scene objects of the logic core).
    BLObject* m_pTriggerMarker = nullptr;
    BLObject* m_pSpawnMarker = nullptr;
    std::vector<BLGroup*> m_Groups; // owned, as are the lists below
    std::vector<BLTrigger*> m_Triggers;
    std::vector<BLSpawnPoint*> m_SpawnPoints;
    std::vector<BLSpawnPoint*> m_BuildPlaces; // also in m_SpawnPoints
    std::vector<BLEvent*> m_Events;
    std::vector<BLEventTime*> m_EventTimes;
    std::vector<BLAction*> m_Actions;
    std::vector<BLDeadGroup*> m_DeadGroups;
    std::vector<BLCameraMove*> m_CameraMoves;
    std::vector<BLMissionTimer> m_MissionTimers;
    std::vector<std::unique_ptr<BLSquad>> m_Squads;
    int m_nSquadCount = 0;
    int m_nNewNumberGroup = 0; // the next free group number
    int m_iRelinkCount = 0;
    int m_iFrameCounter = 0; // the logic tick's frame counter
    TXMLKeptElement m_Element;

    static inline BLAI* s_pInstance = nullptr;
};

inline BLAI*& g_pBLAI = BLAI::s_pInstance;
