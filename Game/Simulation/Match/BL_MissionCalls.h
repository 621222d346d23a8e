// Test seam of the services the mission scripts call: the mission commands
// (BLScript), group and building look-ups, the objectives and their marks,
// camera paths, shields, portals and the end of the match. In the program no
// recorder is set and every service acts. A test sets one to compare a level
// script's calls, in order, with what the script must do: while it is set,
// each of these services hands its call to the recorder and does nothing else.
// Every service opens with Seam (below), the one place that makes the choice.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLBunkerUnit;
class BLGroup;
class BLPlayer;
class BLTimeGhost;
class BLUnit;

class BLMissionCalls {
public:
    virtual ~BLMissionCalls() = default;

    // Test seam: the recorder in use, null in the program (set by tests only).
    static BLMissionCalls* Recorder() { return s_pRecorder; }
    static void SetRecorder(BLMissionCalls* recorder) { s_pRecorder = recorder; }

    // One service's call at the seam: the recorder hears it while one is set
    // (and its answer is the service's), otherwise the service's own work
    // runs. Built by Seam and used at once, so it may hold references.
    template <typename R, typename... P> class Call {
    public:
        Call(R (BLMissionCalls::*service)(P...), P... args)
            : m_Service(service), m_Args(std::forward<P>(args)...) {}

        template <typename Work> R Otherwise(Work&& work) && {
            if (BLMissionCalls* calls = Recorder())
                return std::apply(
                    [&](auto&&... args) -> R {
                        return (calls->*m_Service)(std::forward<decltype(args)>(args)...);
                    },
                    std::move(m_Args));
            return std::forward<Work>(work)();
        }

    private:
        R (BLMissionCalls::*m_Service)(P...);
        std::tuple<P...> m_Args;
    };

    // Each service opens with
    //   return BLMissionCalls::Seam(&BLMissionCalls::GameOver, winner).Otherwise([&] { ... });
    // An overloaded service names its parameter types:
    //   Seam<void, int, bool>(&BLMissionCalls::SetObjectiveDone, index, done).
    template <typename R, typename... P, typename... A>
    static Call<R, P...> Seam(R (BLMissionCalls::*service)(P...), A&&... args) {
        return Call<R, P...>(service, std::forward<A>(args)...);
    }

    // ---- Look-ups ----
    virtual BLGroup* FindGroup(const std::string& name) = 0;
    virtual BLUnit* FindBuildingByName(const std::string& name) = 0;
    virtual BLGroup* GetGroup(const std::string& name, int playerNumber, int mode) = 0;
    virtual void SetMainGroup(const std::string& name, int playerNumber) = 0;
    virtual int GetLocalPlayerCombatSide() = 0;

    // ---- Mission commands ----
    virtual bool ChangeMinerals(int amount, int playerNumber) = 0;
    virtual void ResetGroupMode(const std::string& name) = 0;
    virtual void StartEventTime(const std::string& name, bool runNow) = 0;
    virtual BLGroup* GetOrCreateGroup(const std::string& name, int playerNumber) = 0;
    virtual bool AddGroupToGroup(BLGroup* target, BLGroup* source, bool reset) = 0;
    virtual void AddUnitsToGroup(BLGroup* group,
                                 const std::vector<std::pair<int, int>>& batches) = 0;
    virtual void PlaceGroupToSpawnPoint(const std::string& groupName,
                                        const std::string& pointName) = 0;
    virtual void PlaceGroupToPoint(const std::string& name, const D3DXVECTOR3& point) = 0;
    virtual void GroupAttackPoint(const std::string& name, const D3DXVECTOR3& point,
                                  bool attack) = 0;
    virtual void OrderUnit(int count, const std::string& buildingName, int type,
                           const std::string& groupName) = 0;
    virtual void MoveUnitsClassToGroup(const std::string& sourceName, const std::string& targetName,
                                       int type) = 0;
    virtual void GroupMakeNeutral(const std::string& name, bool neutral) = 0;
    virtual void GroupForceToOneSquad(const std::string& name) = 0;
    virtual void GroupToTransport(const std::string& transportGroupName,
                                  const std::string& infantryGroupName) = 0;
    virtual BLGroup* FillRectWithGroup(const std::string& name, const D3DXVECTOR3& a,
                                       const D3DXVECTOR3& b) = 0;
    virtual void GroupHold(const std::string& name) = 0;
    virtual void GroupKill(const std::string& name) = 0;
    virtual void GroupAttackGroup(const std::string& attackerName,
                                  const std::string& targetName) = 0;
    virtual void ApplyAirStrikeToSpawnPoint(const std::string& pointName, float spread, int count,
                                            int playerNumber) = 0;
    virtual void GroupUnloadTransports(const std::string& name) = 0;
    virtual void ActivateCheckPoint(const std::string& name) = 0;
    virtual void EnableUpgrade(int type) = 0;
    virtual void ActivateEvent(const std::string& name) = 0;
    virtual void ActivateAction(const std::string& name, int parameter) = 0;
    virtual void DeactivateAction(const std::string& name) = 0;
    virtual void ActivateDeadGroup(const std::string& name) = 0;
    virtual void ShowTextLineByKey(const std::string& templateName, int portrait) = 0;
    virtual void ShowHintText(const std::string& templateName) = 0;
    virtual void GroupSetBlinking(const std::string& name, bool flag) = 0;
    virtual void GroupSendToBunker(BLGroup* group, BLUnit* building) = 0;
    virtual void TransportsPickUpGroup(const std::string& name) = 0;
    virtual void GroupPutIntoTransport(const std::string& name) = 0;
    virtual void GroupEnterNearestBunkers(const std::string& name) = 0;
    virtual void AddVisibleArea(float x, float z, float radius, float time) = 0;
    virtual void MinimapSignal(int kind, float x, float z, float size, float duration) = 0;
    virtual int GroupAllocateUnitsFromBrain(const std::string& name, int number) = 0;
    virtual void StrikeRandomVisibleEnemy(int playerNumber) = 0;
    virtual void GroupSetSpecies(const std::string& name) = 0;
    virtual void DisableToBuildInBuildingsOfGroup(const std::string& groupName) = 0;
    virtual void GroupChangePlayer(const std::string& name) = 0;
    virtual void DisableComputerBrain() = 0;

    // ---- Groups and bunkers ----
    virtual void MakeOneSquad(BLGroup& group) = 0;
    virtual void ResetMode(BLGroup& group) = 0;
    virtual void UnloadAll(BLBunkerUnit& bunker, bool select) = 0;

    // ---- Objectives and presentation ----
    virtual int AddObjective(const std::string& key, bool primary) = 0;
    virtual int AddObjective(const std::string& key, const std::string& descriptionKey,
                             bool primary) = 0;
    virtual int Objective(const std::string& nameKey, const std::string& descriptionKey,
                          bool primary) = 0;
    virtual void SetObjectiveDone(int index) = 0;
    virtual void SetObjectiveDone(int index, bool done) = 0;
    virtual int AddObjectiveMarker(int index, float x, float y, float z) = 0;
    virtual void RemoveObjectiveMarker(int index, int slot) = 0;
    virtual void HintLine(const std::string& key, int icon) = 0;
    virtual void Notice(const std::string& key, unsigned textColor, unsigned backgroundColor,
                        int icon) = 0;
    virtual void StartCameraPath(const std::string& file) = 0;
    virtual void SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height,
                                       float duration, int player, bool replicate) = 0;
    virtual BLTimeGhost* SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point,
                                        float direction, float spread, bool free,
                                        bool replicate) = 0;

    // ---- The match ----
    virtual void GameOver(int winner) = 0;

private:
    static inline BLMissionCalls* s_pRecorder = nullptr;
};
