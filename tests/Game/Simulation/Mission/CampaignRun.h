// The driver of the campaign levels' headless runs: loads a level as a new
// game with all real services and no worker thread, steps the logic with the
// game clock running fast, and reads and pushes the level's objects the way a
// player's actions would.
#pragma once

#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Shell/BL_MatchEventsShown.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_Trigger.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Missions/BL_Mission.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_BunkerUnit.h"

namespace CampaignRun {

class Fixture : public GameLevel::Fixture {
protected:
    ~Fixture() override {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pWorker = Threaded;
        App.UnloadLevel();
    }

    // Loads the level as a new game with the given campaign progress (and
    // riflemen in squads, as the game's settings have them, or each alone);
    // false when it did not load.
    bool Start(const std::string& level, int accessible, bool squads = false) {
        StartServices();
        StartDevice(); // unit bodies load their models
        g_GameSettings.g_UseSquads = squads ? 1 : 0;
        g_GameSettings.g_NumLevelsAccessible = accessible;
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch(level, false);
        if (!g_pBLGameProcess || !g_pBLAI || !App.m_bLevelLoaded)
            return false;
        Resume();
        return true;
    }

    // The level saved in slot 0 and loaded back as the game does it; false
    // when the save, the load or the level failed.
    bool SaveAndReload(const std::string& name) {
        if (!App.SaveGame(0, name) || !App.LoadGameFromSlot(0))
            return false;
        App.LoadLevelSynch(App.m_strPendingLevel, true);
        if (!g_pBLGameProcess || !App.m_bLevelLoaded)
            return false;
        // A saved game resumes as it loads: no loading screen to leave.
        UseFrameWorker();
        return true;
    }

    // No worker thread: the frame answers the path requests itself.
    void UseFrameWorker() {
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
    }
    // The loading screen goes: play starts.
    void Resume() {
        UseFrameWorker();
        App.OnGameResumed();
    }

    // The fatal reports of the run.
    static std::vector<std::string> Reported() { return GameLevel::FatalTexts(); }

    // One logic frame as the frame loop runs it; the game clock moves on by
    // the given seconds so that the story's timed events come quickly.
    void Step(float seconds) {
        g_pBLTimer->m_fGameTime += seconds - 1.0f / 60.0f;
        Replay::StepLogic(App);
    }

    // Presentation's turn after a logic step, without the step: the story's
    // minimap marks are set then, in its order (the match events).
    static void Shown() { BLMatchEventsShown::Show(BLMatchEvents::Take(), false); }

    // Steps until done holds or the frames run out; whether it held.
    bool RunUntil(const std::function<bool()>& done, int frames, float seconds = 0.25f) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            Step(seconds);
        }
        return done();
    }

    static bool TimedActive(const std::string& name) {
        const BLEventTime* timed = g_pBLAI->FindEventTime(name);
        return timed && timed->m_bActive;
    }
    static bool TimedFinished(const std::string& name) {
        const BLEventTime* timed = g_pBLAI->FindEventTime(name);
        return timed && timed->m_bFinished;
    }
    static bool EventActive(const std::string& name) {
        const BLEvent* event = g_pBLAI->FindEvent(name);
        return event && event->m_bActive;
    }
    static bool WatchActive(const std::string& name) {
        const BLDeadGroup* watcher = g_pBLAI->FindDeadGroup(name);
        return watcher && watcher->m_bActive;
    }
    static bool Over() { return g_pBLGameProcess->m_bGameOver; }

    // The living units of a group.
    static std::vector<BLUnit*> Members(const std::string& group) {
        std::vector<BLUnit*> out;
        if (const BLGroup* found = g_pBLAI->FindGroup(group))
            for (BLUnit* unit : found->m_Units)
                if (unit->IsTargetable())
                    out.push_back(unit);
        return out;
    }

    // Puts a group's soldiers straight into a bunker; how many went in (-1:
    // no such bunker).
    static int Man(const std::string& group, const std::string& building) {
        auto* bunker = dynamic_cast<BLBunkerUnit*>(g_pBLAI->FindBuildingByName(building));
        if (!bunker)
            return -1;
        int loaded = 0;
        for (BLUnit* unit : Members(group))
            loaded += bunker->TryLoadUnit(unit);
        return loaded;
    }

    // Sets the group's living units down at (x, z), keeping their heights.
    static void Place(const std::string& group, float x, float z) {
        for (BLUnit* unit : Members(group))
            unit->SetPosition(D3DXVECTOR3(x, unit->GetPosition().y, z));
    }

    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
};

} // namespace CampaignRun
