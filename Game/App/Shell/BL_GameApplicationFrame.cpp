// The frame update: FrameMove (single player and the main menu), FrameMoveNet
// (network games), the end of the frame and the developer's debug lines.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "Core/Scene/ZK_Camera.h"
#include "Graphics/ZK_Graphics.h"
#include "World/Environment/BL_Light.h"
#include "AI/BL_BrainDemo.h"
#include "App/Effects/BL_AbilitiesDemo.h"
#include "World/Effects/BL_EffectsDemo.h"
#include "World/Effects/BL_TracerBullet.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "App/Shell/BL_UnitSoundPlayers.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Model/BL_UnitGrid.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// The game UI's intro and final scroll states.
constexpr int UIStateIntroScroll = 28;
constexpr int UIStateFinalScroll = 29;

BLProcessWorker* Worker() {
    return g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
}

// Whether the logic of subsystem 8 runs this frame.
bool LogicRuns(int editorMode) {
    return editorMode == 0 && g_GameSettings.e_AIEnable &&
           !(g_pBLGameUI && g_pBLGameUI->IsPaused()) &&
           !(g_pBLGameProcess && g_pBLGameProcess->m_iWaitCounter > 0);
}

// Input, camera and presentation, shared by both updates. False when the frame
// ends early.
bool UpdateInputAndWorld(BLGameApplication& app, bool network) {
    const bool consoleOpen = ZK.Console.Open != 0;
    if (!consoleOpen) {
        if (g_pBLInput) {
            for (int i = 0; i < ZK.Input.GetNumDevices(); ++i) {
                g_pBLInput->Update(ZK.Input.Devices[i]);
                if (!app.m_bWorldActive)
                    return false;
            }
            if (ZK.Active && (network || !app.m_pMovie))
                g_pBLInput->UpdateMouse();
        }
        if (ZK.GUI.Mouse)
            ZK.GUI.Mouse->Update();
    }
    return true;
}

void AdvanceClock(BLGameApplication& app) {
    if (g_pBLTimer) {
        g_pBLTimer->Update();
        app.m_fFrameTime = g_pBLTimer->m_fScaledFrameTicks;
    }
}

// The high dynamic range follows its setting (made on first use); the music
// moves on.
void FollowHDRSettingAndMusic(BLGameApplication& app) {
    if (g_GameSettings.HDREnabled) {
        app.m_bHDRActive = true;
        if (!ZK.HDR.IsInitialized())
            ZK.HDR.Initialize(&app.m_Viewport);
    } else {
        app.m_bHDRActive = false;
    }
    if (g_pBLSoundManager)
        g_pBLSoundManager->UpdateMusic();
}

void UpdatePresentation(BLGameApplication& app) {
    if (ZK.Active && app.m_pCamera && g_pBLTimer) {
        app.m_pCamera->UpdateCamera(g_pBLTimer->m_fFrameTicks);
        app.m_pCamera->Activate();
    }
    const float particleTime = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    if (g_pBLAnimator)
        g_pBLAnimator->Update(app.m_fFrameTime);
    if (app.m_pSky)
        app.m_pSky->Update();
    if (g_pBLParticleSystemManager)
        g_pBLParticleSystemManager->Update(particleTime);
    if (g_pBLTerrain)
        g_pBLTerrain->UpdateDecals(0);
    if (app.m_pWater)
        app.m_pWater->UpdateVisiblePlanes();
}

// Whether the unit stands beyond the fog's far distance from the view's eye,
// measured where its update fades it (BLUnit::UpdateVisibility).
bool BeyondViewFog(const BLGameApplication& app, const BLUnit& unit) {
    if (!app.FogOn() || g_GameSettings.FogOfWarEnabled == 0 || !app.Camera())
        return false;
    const Zelkor::ZKCamera* camera = app.Camera()->GetEngineCamera();
    if (!camera)
        return false;
    const float extent = unit.m_pModel ? D3DXVec3Length(&unit.m_pModel->m_vModelExtents) : 0.0f;
    D3DXVECTOR3 away = unit.GetPosition() - camera->Position;
    return D3DXVec3Length(&away) > extent + app.FogFarDistance();
}

} // namespace

void BLGameApplication::RunUnitPass(bool network) {
    const float particleTime = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
    m_bInUnitPass = true;
    // Filed for the pass unless the frame's step already keeps the list filed.
    std::optional<BLUnitGrid::Scope> filed(std::in_place, m_Units, m_SideBegins);
    for (auto it = m_Units.begin(); it != m_Units.end();) {
        BLUnit* unit = *it;
        if (unit->GetOwnership() == BLOwnership::Outside) {
            // Not updated: its loops fade out where it stands.
            if (!network) {
                unit->UpdateLoopSounds();
                BLUnitSoundPass::Step(*unit, particleTime);
            }
            ++it;
            continue;
        }
        if (!unit->m_bMarkedForDeletion) {
            unit->m_bBeyondViewFog = BeyondViewFog(*this, *unit);
            unit->m_bAudible = BLUnitSoundPass::Audible(*unit);
            unit->Update(m_fFrameTime);
            // The loops as the update left them, at the step the update used.
            BLUnitSoundPass::Step(*unit, particleTime);
        }
        const bool detach = network ? !unit->m_bDetached : unit->m_iUnitState != BLUnitState::Die;
        if (!unit->IsTargetable() && detach) {
            unit->m_bDetached = true;
            unit->SetSelectionFlag(0);
            if (player)
                player->RemoveFromSelection(unit);
            if (g_pBLAI)
                g_pBLAI->DetachUnit(unit);
            BLStrategicCamera::StopFollowing(unit);
            UpdateSquareTargets();
        }
        if (!unit->m_bMarkedForDeletion) {
            ++it;
            continue;
        }
        BLProcessWorker* worker = Worker();
        if (worker)
            worker->Lock();
        it = m_Units.erase(it);
        RemoveTrackedObject(unit);
        RemoveFromUnitArray(unit);
        // The drawn-dead list is a per-frame list too: never leave a deleted unit in it.
        std::erase(m_DrawnDeadUnits, unit);
        if (network && g_pBLSelection)
            g_pBLSelection->RemoveUnit(unit);
        BLStrategicCamera::StopFollowing(unit);
        RebuildSideSegments();
        delete unit;
        if (worker)
            worker->Unlock();
    }
    filed.reset();
    m_bInUnitPass = false;
    AddPendingUnits();
}

void BLGameApplication::ApplyPendingOrders() {
    // The orders ask for free places near units: the grid answers those.
    BLUnitGrid::Scope filed(m_Units, m_SideBegins);
    for (BLUnit* unit : m_Units)
        if (unit->GetOwnership() != BLOwnership::Outside)
            unit->ApplyPendingOrder();
}

void BLGameApplication::RunEffects() {
    for (auto it = m_Effects.begin(); it != m_Effects.end();) {
        BLTracerBullet* effect = *it;
        if (effect->m_bHit) {
            it = m_Effects.erase(it);
            effect->Release();
        } else {
            effect->Update();
            ++it;
        }
    }
}

void BLGameApplication::StepLogic(LogicStep kind, LogicProbe* probe) {
    const auto done = [probe](LogicPart part) {
        if (probe)
            probe->PartDone(part);
    };
    const bool fastForward = kind == LogicStep::FastForward;
    const bool runs = fastForward ? g_GameSettings.e_AIEnable != 0 : LogicRuns(m_iEditorMode);
    if (runs) {
        // A camera path takes the view and the input: the building the local
        // player is placing goes back, as if he had let it go.
        BLPlayer* local = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
        if (local && local->m_pPlacedBuilding && m_pCamera && m_pCamera->IsPathRunning())
            local->CancelBuilding();
        if (g_pBLGameProcess)
            g_pBLGameProcess->UpdatePlayersOrders();
        done(LogicPart::Orders);
        if (g_pBLAI)
            g_pBLAI->Update();
        done(LogicPart::Tick);
        if (g_pBLAI && g_pBLAI->m_pCollisionPool)
            g_pBLAI->m_pCollisionPool->Clear(0);
        // The unit pass, the applied orders and the path searches all ask for
        // units near a point: one filing serves the three (every move, death
        // and new unit files again as it happens), where filing the list anew
        // for each walked every unit twice more a frame.
        std::optional<BLUnitGrid::Scope> filed(std::in_place, m_Units, m_SideBegins);
        RunUnitPass(kind == LogicStep::NetFrame);
        done(LogicPart::Units);
        if (g_pBLAI && g_pBLAI->m_pCollisionPool)
            g_pBLAI->m_pCollisionPool->Solve();
        done(LogicPart::Solve);
        ApplyPendingOrders();
        done(LogicPart::Applied);
        if (g_pBLAI) {
            // Each search marks the units near its searcher: the grid answers those.
            BLUnitGrid::Scope filed(m_Units, m_SideBegins);
            g_pBLAI->AnswerPathRequestsInFrame();
        }
        filed.reset();
        if (g_pBLAI && kind == LogicStep::NetFrame && g_GameSettings.e_UpdateUnitsMapEnable)
            g_pBLAI->MarkUnitsOnGrid(0);
        done(LogicPart::Paths);
        if (!fastForward) {
            BLPlayer* player = g_pBLGameProcess ? g_pBLGameProcess->m_pLocalPlayer : nullptr;
            if (g_pBLAI && player && player->HasSelectedUnits())
                g_pBLAI->UpdateSquads();
        }
        done(LogicPart::Squads);
        if (kind == LogicStep::Frame) {
            BLEffectsDemo::Step(*this);
            BLAbilitiesDemo::Step(*this);
            BLBrainDemo::Step(*this);
        }
        RunEffects();
        done(LogicPart::Effects);
    } else if (kind == LogicStep::Frame) {
        // The scene still draws right while the logic stands.
        for (BLUnit* unit : m_Units) {
            if (unit->GetOwnership() != BLOwnership::Outside) {
                unit->UpdateModel(0.0f);
                unit->m_bBeyondViewFog = BeyondViewFog(*this, *unit);
                unit->UpdateVisibility();
            }
        }
    }
    static_assert(BLSoundCue::NoEffect == BLSoundKey::NoEffect);
    // What the match recorded this step (and in the units' last passes) is
    // heard and shown now, the ambient sound last; a skipped camera path is
    // silent.
    if (!fastForward && g_pBLGameProcess)
        g_pBLGameProcess->UpdateAmbientSound();
    BLMatchEventsShown::Show(BLMatchEvents::Take(), fastForward);
    if (fastForward)
        return;
    if (g_pBLSoundManager)
        g_pBLSoundManager->Update();
    done(LogicPart::Sound);
}

void BLGameApplication::FrameMove() {
    if (g_pBLTimer && g_pBLTimer->m_bHeld) { // a test reads the game's state
        // The held clock still runs its frame (at speed 0): what the frame
        // draws, the HUD's timers and the units' shot timers among it, sees
        // no game time pass, however many frames the test takes to answer.
        AdvanceClock(*this);
        if (m_bQuit)
            Quit();
        return;
    }
    // A test may ask for several logic steps a drawn frame (each as long as a
    // frame): the game moves on faster without drawing more.
    const int steps = g_pBLTimer ? std::max(1, g_pBLTimer->m_iStepsPerFrame) : 1;
    for (int step = 0; step < steps; ++step) {
        if (!FrameMoveStep(step == 0))
            return;
        // The units' shots come from their pass 0, which the drawn frame
        // gives after the last step: each step before it gets that pass too,
        // or a shot due in it would leave late or, once its attack cycle had
        // ended, never. So the fights go as at one step a frame.
        if (step + 1 < steps) {
            BLUnit::s_bBetweenFrames = true;
            for (BLUnit* unit : m_Units)
                if (unit && unit->m_bAlive && !unit->m_bMarkedForDeletion)
                    unit->Render(0, m_fFrameTime);
            BLUnit::s_bBetweenFrames = false;
        }
    }
}

bool BLGameApplication::FrameMoveStep(bool first) {
    if (m_bQuit) {
        Quit();
        return false;
    }
    AdvanceClock(*this);
    if (m_bLevelLoadPending) {
        LoadLevelSynch(m_strPendingLevel, m_bPendingFromSave);
        // A new level starts on a frame of its own.
        if (!first)
            return false;
    }
    if (!m_bInitialized || !m_bWorldActive)
        return false;

    FollowHDRSettingAndMusic(*this);
    // The devices were read once for the frame.
    if (first && !UpdateInputAndWorld(*this, false))
        return false;
    if (m_pMovie || m_bLoadingScreenShown)
        return false;
    if (g_pBLGameUI && (g_pBLGameUI->GetState() == UIStateIntroScroll ||
                        g_pBLGameUI->GetState() == UIStateFinalScroll))
        return false;
    UpdatePresentation(*this);

    StepLogic(LogicStep::Frame);
    UpdateFrameSelection();
    return true;
}

void BLGameApplication::FrameMoveNet() {
    if (IsServer()) {
        if (g_pBLNetServer)
            g_pBLNetServer->Update();
    } else if (g_pBLNetClient) {
        g_pBLNetClient->Update();
    }
    if (m_bQuit) {
        Quit();
        return;
    }
    AdvanceClock(*this);
    if (g_pBLTimer && g_pBLTimer->m_bHeld) {
        // A test reads both programs' state: what the peer sent meanwhile
        // has arrived above, but no logic step runs. A step taken while held
        // (the units go on deciding) would change this side after it had
        // told the test its state, and tell the peer too late for the peer's.
        return;
    }
    if (m_bLevelLoadPending) {
        LoadLevelSynch(m_strPendingLevel, m_bPendingFromSave);
        if (!IsNetGame())
            return;
        m_bRenderWorld = false;
        if (m_bLevelLoadPending)
            LoadLevelSynch(m_strPendingLevel, m_bPendingFromSave);
    }
    if (!m_bInitialized || !m_bWorldActive)
        return;

    FollowHDRSettingAndMusic(*this);
    if (!UpdateInputAndWorld(*this, true))
        return;
    // A network mode chosen on the command line has no network object until the
    // multiplayer menu makes one: the world then stays still.
    if (!g_pBLNetServer && !g_pBLNetClient)
        return;
    if (m_pMovie)
        return;
    const int state = IsServer() ? (g_pBLNetServer ? g_pBLNetServer->GetState() : -1)
                                 : (g_pBLNetClient ? g_pBLNetClient->GetState() : -1);
    const int running = IsServer() ? BLNetServer::RunningState : BLNetClient::RunningState;
    if (state != running)
        return;
    UpdatePresentation(*this);

    StepLogic(LogicStep::NetFrame);
    UpdateFrameSelection();
}

void BLGameApplication::OnFrameEnd() {
    if (g_pBLSelection && g_pBLGameProcess &&
        !(m_iEditorMode != 0 && g_pBLEditor && g_pBLEditor->GetState() == 2) &&
        g_pBLGameProcess->m_pLocalPlayer)
        g_pBLSelection->HandClickTo(*g_pBLGameProcess->m_pLocalPlayer);
    // The quit-after-frames switch asks for "quit" as a player would type it.
    if (m_lQuitAfterFrames > 0 && ++m_lFramesRun == m_lQuitAfterFrames)
        ZK.Console.InterpretCommand("quit");
}

void BLGameApplication::UpdateFrameSelection() {
    if (!g_pBLInput || !g_pBLInput->m_bEnabled || !g_pBLSelection)
        return;
    g_pBLSelection->UpdateUnitUnderCursor(g_pBLInput->m_vMousePosition);
    if (g_pBLSelection->m_bTargetPending)
        g_pBLSelection->TrackMouse();
    else if (g_pBLSelection->m_bFrameDone)
        g_pBLSelection->CheckFrameSize();
}

void BLGameApplication::ShowDebugInfo() {
    Zelkor::ZKGraphics& graphics = ZK.Graphics;
    graphics.SetColor(Zelkor::ZKGraphics::MakeColor(255, 255, 255));
    graphics.printf(10, 10, "%i FPS", m_iFramesPerSecond);
    if (const Zelkor::ZKCamera* camera = ZK.CurrentCamera) {
        const D3DXVECTOR3& p = camera->Position;
        const D3DXVECTOR3& t = camera->Target;
        graphics.printf(10, 60, "Camera Position: x=%.2f ; y=%.2f ; z=%.2f", p.x, p.y, p.z);
        if (g_pBLTerrain)
            graphics.printf(10, 70, "Terrain Height at Camera Pos: H=%.2f",
                            g_pBLTerrain->GetHeight(p.x, p.z));
        graphics.printf(10, 80, "Camera Target: x=%.2f ; y=%.2f ; z=%.2f", t.x, t.y, t.z);
        D3DXVECTOR3 direction = t - p;
        D3DXVec3Normalize(&direction, &direction);
        graphics.printf(10, 90, "Camera View Direction: x=%.2f ; y=%.2f ; z=%.2f", direction.x,
                        direction.y, direction.z);
    }
    if (const auto* sun = static_cast<const BLLight*>(m_pSunLight); sun && sun->m_pLight) {
        const Zelkor::ZKLight& light = *sun->m_pLight;
        graphics.printf(10, 110, "Sun: x=%.2f y=%.2f z=%.2f strength=%.2f", light.Direction.x,
                        light.Direction.y, light.Direction.z, light.Strength);
    }
}
