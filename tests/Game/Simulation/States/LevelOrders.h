// The player's orders as the level tests of the unit states give them: new
// units of the local player, right clicks on units, ground distances, and a
// level whose path requests the frame answers (the frame's own logic step
// then plays alike on a fast and a slow machine).
#pragma once

#include "Game/Foundation/Data/GameLevel.h"
#include "Game/Simulation/Replay.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace LevelOrders {

inline BLPlayer& Local() {
    return *g_pBLGameProcess->m_pLocalPlayer;
}

// A new unit of the local player on a free walkable spot near the point.
template <class Application>
BLUnit* Make(Application& app, const char* type, const D3DXVECTOR3& near) {
    BLUnit* unit = g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(type), "", 0, true);
    if (!unit)
        return nullptr;
    unit->SetOwnership(BLOwnership::LocalCounted, 1);
    unit->SetPosition(g_pBLAI->GetWalkablePointWithColl(unit, near));
    unit->m_bPlaced = true;
    app.AddUnit(unit);
    unit->PlaceOnWalkableMap(false, false);
    return unit;
}

// On the ground plane.
inline float Distance(const BLUnit* a, const BLUnit* b) {
    const D3DXVECTOR3 d = a->GetPosition() - b->GetPosition();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

// The player's right click on a unit with these units selected: the click's
// target is taken at the end of the frame, the order in the next.
template <class Application>
void RightClick(Application& app, const std::vector<BLUnit*>& selected, BLUnit* target) {
    Local().m_SelectedUnits = selected;
    Local().m_iSelectionKind = 0;
    g_pBLInput->m_vGroundPoint = target->GetPosition();
    g_pBLSelection->m_pUnitUnderCursor = target;
    g_pBLGameProcess->Input_RMouse_Play(0);
    app.OnFrameEnd();
}

// A level as a new game, the path requests answered in the frame, and the
// selection and input the orders go through.
class Fixture : public GameLevel::Fixture {
protected:
    ~Fixture() override {
        if (g_pBLGameProcess) {
            Local().m_SelectedUnits.clear();
            g_pBLGameProcess->m_pWorker = Threaded;
        }
        App.UnloadLevel();
    }

    bool Load(const char* level, bool squads) {
        StartServices();
        StartDevice(); // unit bodies load their models
        g_GameSettings.g_UseSquads = squads ? 1 : 0;
        g_GameSettings.g_UnitsDirectionEnable = 0;
        g_GameSettings.g_AttackPushedMode = 0;
        if (!g_pBLTimer)
            OwnTimer = std::make_unique<BLTimer>();
        g_pBLTimer->m_fGameTime = 0.0f;
        App.LoadLevelSynch(level, false);
        if (!g_pBLGameProcess || !g_pBLAI || !g_pBLGameProcess->m_pLocalPlayer)
            return false;
        Threaded = g_pBLGameProcess->m_pWorker;
        if (Threaded)
            Threaded->DisablePathTask();
        g_pBLGameProcess->m_pWorker = &Worker;
        if (!g_pBLSelection)
            OwnSelection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            OwnInput = std::make_unique<BLInput>();
        return true;
    }

    BLUnit* Make(const char* type, const D3DXVECTOR3& near) {
        return LevelOrders::Make(App, type, near);
    }
    void RightClick(const std::vector<BLUnit*>& selected, BLUnit* target) {
        LevelOrders::RightClick(App, selected, target);
    }

    // Frames of the game's logic until done holds (checked before each);
    // whether it held within the frames.
    bool Play(int frames, const std::function<bool()>& done) {
        for (int frame = 0; frame < frames; ++frame) {
            if (done())
                return true;
            Replay::StepLogic(App);
        }
        return done();
    }
    void Play(int frames) {
        Play(frames, [] { return false; });
    }

    BLProcessWorker Worker{false};
    BLProcessWorker* Threaded = nullptr;
    std::unique_ptr<BLTimer> OwnTimer;
    std::unique_ptr<BLSelection> OwnSelection;
    std::unique_ptr<BLInput> OwnInput;
};

} // namespace LevelOrders
