// Small operations of the application: forgetting vanishing objects, the area
// targets, the per-frame arrays, particle ids, cut-scene camera paths, leaving
// the loading screen, resuming a game, the cover units, restarting the sound,
// the side and screen tests, the render-time statistics, and the fog and water
// the scene's users ask about.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "Graphics/ZK_Graphics.h"
#include "Foundation/Data/BL_SceneLoader.h"
#include "Simulation/Match/BL_MissionCalls.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Water.h"
#include "App/Shell/BL_GameApplication.h"
#include "App/Shell/BL_MatchEventsShown.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Map/SE_EntitiesProjector.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "UI/Frame/BL_GameUI.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_StrategicCamera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_ChrEntity.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_OneTimeSoundManager.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// The unit type of cover units, and the attacker type of a shot whose shooter is gone.
constexpr int CoverUnitType = 53;
constexpr int NoAttackerType = 54;
// Marks a particle system whose id was given out by FindFreeId.
constexpr unsigned EmitterIdFlag = 0x40;

} // namespace

void BLGameApplication::ForgetShownUnit(BLUnit* unit) {
    if (g_pBLSelection)
        g_pBLSelection->RemoveUnit(unit);
}

void BLGameApplication::DeselectLeavingUnit(BLUnit* unit) {
    if (g_pBLSelection)
        g_pBLSelection->DeselectUnit(unit, true);
}

// Every unit that still points at the unit lets it go, not only the living
// enemies: a dying unit or one of the unit's own side (a side changed by a
// capture) would otherwise follow a deleted unit (a tank's turret aims at its
// enemy through its death). Only an enemy's attack ends with it.
void BLGameApplication::ForgetUnitAsTarget(BLUnit* unit) {
    for (BLUnit* other : m_Units) {
        if (other == unit)
            continue;
        // The side alone is not enough: a unit that is no longer targetable does not count as an
        // enemy, so it loses its pointer below but keeps its action mode.
        const bool enemy = other->IsTargetable() && other->enCombatSide != unit->enCombatSide;
        if (other->GetCurrentEnemy() == unit) {
            other->SetCurrentEnemy(nullptr);
            // An attack whose animation is still running is left to play out; only a finished one
            // is reset here.
            if (enemy && other->GetActionMode() == 3 && other->IsAnimationFinished())
                other->SetActionMode(-1);
        }
        // The unit under an attack order is held apart from the current enemy, so it has to be
        // cleared even when the current enemy is another unit.
        if (other->GetMousePointUnit() == unit)
            other->OrderAttack(nullptr);
        if (other->m_pApproachTarget == unit)
            other->m_pApproachTarget = nullptr;
    }
}

// The object is only compared by address and never read, so the call also works for something
// about to be deleted. The address must be that of the BLUnit part, because that is what the
// projectiles hold.
void BLGameApplication::ForgetProjectileTarget(const void* object) {
    for (BLTracerBullet* projectile : m_Effects) {
        if (projectile->m_pTargetUnit == object)
            projectile->m_pTargetUnit = nullptr;
        // Tested apart from the target, since one projectile may hold the object in both roles.
        // The attacker type is replaced together with the pointer, so the shot still has a type
        // once its shooter is gone.
        if (projectile->m_pShooter == object) {
            projectile->m_pShooter = nullptr;
            projectile->m_iAttackerType = NoAttackerType;
        }
    }
}

// Deletes the area targets that are no longer in use; this is where the targets made by
// CreateSquareAttackTarget end.
void BLGameApplication::UpdateSquareTargets() {
    for (auto it = m_SquareTargets.begin(); it != m_SquareTargets.end();) {
        BLSquareAttackTarget* target = *it;
        if (target->IsInUse()) {
            ++it;
            continue;
        }
        // Projectiles in flight must let go before the delete, or they would aim at freed memory.
        // The cast yields the address of the BLUnit part, which can differ from the target's own.
        ForgetProjectileTarget(static_cast<BLUnit*>(target));
        it = m_SquareTargets.erase(it);
        delete target;
    }
}

void BLGameApplication::RemoveTrackedObject(const void* object) {
    auto it = std::find(m_FadingUnits.begin(), m_FadingUnits.end(), object);
    if (it != m_FadingUnits.end())
        m_FadingUnits.erase(it);
}

void BLGameApplication::RemoveFromUnitArray(const BLUnit* unit) {
    auto it = std::find(m_UnitArray.begin(), m_UnitArray.end(), unit);
    if (it != m_UnitArray.end())
        m_UnitArray.erase(it);
}

const Zelkor::ZKCamera* BLGameApplication::ViewCamera() const {
    return m_pCamera ? m_pCamera->GetEngineCamera() : nullptr;
}

// Fills the view only for a strategic camera. With another camera, or none, the cast gives null,
// the answer is false and the view is left untouched.
bool BLGameApplication::StrategicView(TurnAndZoom& view) const {
    const auto* camera = dynamic_cast<const BLStrategicCamera*>(m_pCamera);
    if (!camera)
        return false;
    view.Yaw = camera->m_fYaw;
    view.Footprint = camera->m_fFootprint;
    return true;
}

bool BLGameApplication::FogOn() const {
    return m_pFog && m_pFog->m_iState != 0;
}

// Reports the distance even when the fog's state is 0; ask FogOn to learn whether the fog is on.
float BLGameApplication::FogFarDistance() const {
    return m_pFog ? m_pFog->m_fFarDistance : 0.0f;
}

// Without water the height is not written, so read it only when the answer is true.
bool BLGameApplication::WaterHeightAt(const D3DXVECTOR3& point, float* height) const {
    return m_pWater && m_pWater->GetWaterHeight(point, height);
}

// A negative id asks for the lowest free one: with 0, 1 and 3 in use the system gets 2. An id of 0
// or more is taken as it is, without a check for duplicates. The system joins the list here, so
// call this once per system.
void BLGameApplication::FindFreeId(BLPlacedParticleSystem* system, int id) {
    if (id < 0) {
        id = 0;
        while (
            std::any_of(m_PlacedParticleSystems.begin(), m_PlacedParticleSystems.end(),
                        [id](const BLPlacedParticleSystem* other) { return other->m_iId == id; }))
            ++id;
    }
    system->m_iId = id;
    system->m_uEmitterFlags |= EmitterIdFlag;
    m_PlacedParticleSystems.push_back(system);
}

void BLGameApplication::StartCameraPath(const std::string& file) {
    return BLMissionCalls::Seam(&BLMissionCalls::StartCameraPath, file).Otherwise([&] {
        // When the file cannot be loaded, the camera is not started and the progress below is not
        // reset.
        if (!m_CameraPath.Load(file))
            return;
        // The camera gets the address of the application's own path, so loading another file
        // changes the path it was given.
        if (m_pCamera)
            m_pCamera->StartCameraPath(&m_CameraPath);
        m_CameraPath.m_fSegmentT = 0.0f;
        m_CameraPath.m_iCurrentPoint = 0;
        // Read from the path just loaded, so it has to come after Load.
        m_CameraPath.m_fRemainingDelay = m_CameraPath.FirstPointDelay();
    });
}

// Works in two passes: the camera alone runs to the path's end while its ticks are counted, then
// the game is simulated for the same number of ticks. A path of 100 ticks takes 25 camera steps of
// 4 and then 25 logic steps.
void BLGameApplication::SkipCameraPath() {
    constexpr float StepTicks = 4.0f;
    if (g_pBLSoundManager)
        g_pBLSoundManager->StopAll();
    m_UnitArray.clear();
    float total = 0.0f;
    // A path that never ends (a point of speed 0) must not hang the game: the
    // fast-forward stops after a bounded number of steps.
    for (int steps = 0; m_pCamera && m_pCamera->IsPathRunning() && steps < MaxCameraPathSkipSteps;
         ++steps) {
        m_pCamera->UpdateCamera(StepTicks);
        total += StepTicks;
    }
    // A fixed frame time set before (a test script's) comes back afterwards.
    const float forced = g_pBLTimer ? g_pBLTimer->m_fForcedFrameTicks : 0.0f;
    // Each timer update below is meant to count exactly one step, however little real time the
    // loop takes.
    if (g_pBLTimer)
        g_pBLTimer->m_fForcedFrameTicks = StepTicks;
    // Set for the logic steps only; the camera pass above runs without it.
    m_bSkippingCameraPath = true;
    const int simulationSteps = static_cast<int>(total / StepTicks);
    for (int step = 0; step < simulationSteps; ++step) {
        if (g_pBLTimer)
            g_pBLTimer->Update();
        if (g_pBLAnimator)
            g_pBLAnimator->Update(StepTicks);
        if (g_pBLTerrain)
            g_pBLTerrain->UpdateDecals(0);
        // Every unit moves by the step's ticks, whatever the clock says.
        const float frameTime = m_fFrameTime;
        m_fFrameTime = StepTicks;
        StepLogic(LogicStep::FastForward);
        m_fFrameTime = frameTime;
    }
    // No frame is drawn between the steps, so the lists are emptied here instead of being carried
    // into the next frame.
    if (g_pBLAnimator)
        g_pBLAnimator->ClearDrawLists();
    m_bSkippingCameraPath = false;
    if (g_pBLTimer)
        g_pBLTimer->m_fForcedFrameTicks = forced;
}

// Hiding the screen is what starts the game; showing it only records the flag. The flag changes
// last, so everything called from here still finds the old value.
void BLGameApplication::SetLoadingScreenShown(bool shown) {
    if (!shown) {
        if (g_pBLGameUI)
            g_pBLGameUI->FreeLoadingScreen();
        // Going to the editor replaces the start of play: the game is not resumed and no mission
        // is started.
        if (g_GameSettings.e_GoToEditorOnStart) {
            if (g_pBLEditor)
                g_pBLEditor->EnterWorldEditMode();
        } else {
            if (!g_GameSettings.IsMainMenu)
                OnGameResumed();
            // A saved level skips the mission's Init in OnGameResumed and gets OnStart here
            // instead, after the resume.
            if (m_bLevelFromSave && g_pBLMission)
                g_pBLMission->OnStart();
        }
    }
    m_bLoadingScreenShown = shown;
}

// A network client, or any game with a loaded mission, gets its music and mission set up. The
// other games, a local one or a server without a mission, only take ownership of their units.
void BLGameApplication::OnGameResumed() {
    if ((IsNetGame() && !IsServer()) || m_bMissionLoaded) {
        // The scene's music theme, when it names one.
        if (g_pBLSoundManager && g_pBLSceneLoader && !g_pBLSceneLoader->m_strMusicFile.empty())
            g_pBLSoundManager->PlayMusic(g_pBLSceneLoader->m_strMusicFile.c_str(), 1.0f, true);
        if (g_pBLSoundManager)
            g_pBLSoundManager->StopBriefing();
        if (!m_bLevelFromSave && g_pBLMission) {
            g_pBLMission->Init();
            // The view the mission opens on is there for the first frame,
            // whenever the first logic step comes; the rest waits for it.
            BLMatchEventsShown::Show(BLMatchEvents::TakeKind(BLMatchEvent::Kind::CameraJump),
                                     false);
        }
    } else {
        // In a local game force is true and every targetable unit becomes owned. A server passes
        // false and takes only the network-controllable ones.
        SetAllUnitsOwnership(true, !IsNetGame());
    }
}

// Sends each unit's present action mode as an event again, which repeats the current state rather
// than the events that led to it.
void BLGameApplication::ReplayUnitNetEvents() {
    for (BLUnit* unit : m_Units)
        if (unit->IsInWorld() && unit->IsTargetable())
            unit->BroadcastEvent(unit->GetActionMode(), false);
}

bool BLGameApplication::IsMissionMarker(const BLObject* object) const {
    return g_pBLAI && (object == g_pBLAI->m_pTriggerMarker || object == g_pBLAI->m_pSpawnMarker);
}

// Without a path finder x and z are not written, so check the answer before using them.
bool BLGameApplication::PathCellSize(float* x, float* z) const {
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    if (!finder)
        return false;
    *x = finder->m_fCellSizeX;
    *z = finder->m_fCellSizeZ;
    return true;
}

// The rectangle is least x, least z, greatest x, greatest z, with both ends included, and is cut
// to the grid: on a grid 100 cells wide, x from 95 to 120 tests 95 to 99. Without a finder the
// size is 0, the loops never run and the answer is false.
bool BLGameApplication::AnyCellPassable(const int rect[4]) const {
    const BLPathFinder* finder = g_pBLAI ? g_pBLAI->m_pPathFinder.get() : nullptr;
    bool passable = false;
    const int width = finder ? finder->m_iWidth : 0, height = finder ? finder->m_iHeight : 0;
    // One cell is enough, so both loops stop at the first that is passable with either value of
    // the last argument. IsCellPassable takes z before x.
    for (int x = std::max(rect[0], 0); !passable && x <= std::min(rect[2], width - 1); ++x)
        for (int z = std::max(rect[1], 0); !passable && z <= std::min(rect[3], height - 1); ++z)
            passable = finder->IsCellPassable(z, x, 0) || finder->IsCellPassable(z, x, 1);
    return passable;
}

void BLGameApplication::FreeEntityCells(const int rect[4]) {
    if (!g_pBLAI)
        return;
    BLWalkableMap* map = g_pBLAI->m_pWalkableMap.get();
    BLPathFinder* finder = g_pBLAI->m_pPathFinder.get();
    // Each array is checked against its own size; the entities layer opens
    // first so that the path grid, rebuilt from the layers, opens too.
    const int width = map ? map->m_iWidth : 0, height = map ? map->m_iHeight : 0;
    // Without a map the size is 0 and the loops never run, so map is not null inside them.
    for (int x = std::max(rect[0], 0); x <= std::min(rect[2], width - 1); ++x)
        for (int z = std::max(rect[1], 0); z <= std::min(rect[3], height - 1); ++z) {
            map->SetEntitiesValue(x, z, BLWalkableMap::EntitiesFree);
            // A cell opens in the path grid only where the low byte of its ground pixel is not 0.
            // Elsewhere the entities layer is freed but the path grid stays as it was.
            const bool ground = map->m_pGround && (map->GroundPixel(x, z) & 0xFFu) != 0;
            if (finder && ground && x < finder->m_iWidth && z < finder->m_iHeight)
                finder->MarkRect(x, z, x, z, true);
        }
}

void BLGameApplication::CreateCoverUnit(BLEntity& entity) {
    if (!g_pBLAllUnits || !g_pUnitRoster)
        return;
    BLUnit* unit = g_pBLAllUnits->CreateUnit(CoverUnitType, "CoverUnit", -1, true);
    if (!unit)
        return;
    g_pUnitRoster->m_Units.push_back(unit);
    // The cover unit shows the entity's model: it takes the engine entity
    // over (its own goes) and the entity keeps none, so the engine entity is
    // deleted once, with the unit.
    auto* engineEntity = dynamic_cast<Zelkor::ZKEntityX*>(entity.m_pEntity);
    // An engine entity of another kind fails the cast; the unit then keeps its own model and the
    // entity keeps its engine entity.
    if (unit->m_pModel && engineEntity) {
        // The unit's own engine entity is released before the pointer is overwritten, since
        // nothing here would hold it afterwards. The comparison keeps the one being taken over
        // from being deleted.
        if (unit->m_pModel->m_pEntity && unit->m_pModel->m_pEntity != engineEntity)
            ZK.DeleteResource(unit->m_pModel->m_pEntity);
        unit->m_pModel->m_pEntity = engineEntity;
        // The extents still describe the replaced model until this call.
        unit->m_pModel->UpdateModelExtents();
        entity.m_pEntity = nullptr;
    }
    unit->SetPosition(entity.m_vPosition);
    unit->SetRotation(entity.m_vRotation);
    unit->SetScale(entity.m_vScale);
}

// Turns the scene objects whose first entity has a place dummy into cover units, one for each
// entity, and removes the objects from the scene.
void BLGameApplication::CreateCoverUnits() {
    for (auto it = m_SceneObjects.begin(); it != m_SceneObjects.end();) {
        BLObject* object = *it;
        const bool marker =
            g_pBLAI && (object == g_pBLAI->m_pTriggerMarker || object == g_pBLAI->m_pSpawnMarker);
        // The order of the tests matters: front() may only be called once the list is known not to
        // be empty. The two AI markers stay because g_pBLAI still points at them.
        if (marker || object->m_Entities.empty() || !object->m_Entities.front()->HasPlaceDummy()) {
            ++it;
            continue;
        }
        for (BLEntity* entity : object->m_Entities) {
            const D3DXVECTOR3& place = entity->GetPosition();
            // A cover unit less than 1 away, height included, already stands for this entity: one
            // at a distance of 0.5 blocks a second, one at 1.0 does not.
            const bool taken = std::any_of(m_Units.begin(), m_Units.end(), [&](const BLUnit* unit) {
                const D3DXVECTOR3 d = unit->m_vPosition - place;
                return unit->m_iUnitType == CoverUnitType &&
                       std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 1.0f;
            });
            if (taken)
                ZK.Log.AddString(("Cover-entity " + object->GetModelResourceName() +
                                  " duplicate cover-unit and will be skipped")
                                     .c_str());
            else
                entity->CreateCoverUnit();
        }
        // The model now belongs to the cover units that use it.
        object->m_pModel = nullptr;
        // Taken out of the list before the delete, so the list holds no dead pointer while the
        // destructor runs.
        it = m_SceneObjects.erase(it);
        delete object;
    }
}

// The old manager lets go of its sounds before it is deleted: a running one frees the engine's
// sounds, one that is not running releases its proxies.
void BLGameApplication::ReinitSound() {
    if (g_pBLSoundManager) {
        if (g_pBLSoundManager->IsRunning())
            g_pBLSoundManager->FreeEngineSounds();
        else
            g_pBLSoundManager->ReleaseAllProxies();
    }
    delete g_pBLSoundManager;
    BLSoundManager* sound = new BLSoundManager();
    sound->StartSoundEngine();
    sound->LoadSounds();
    // Asked only after StartSoundEngine, because the MP3 player is set up only when the engine
    // came up and music is enabled.
    if (sound->IsRunning() && g_GameSettings.s_MusicEnable)
        ZK.Media.MP3.Initialize();
    sound->InitListener(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, -1, 0), D3DXVECTOR3(0, 0, 1));
}

// In a network game the side comes from this machine's own server or client object, and a missing
// one answers false. A local game answers true only for a skirmish played on side 0.
bool BLGameApplication::IsLocalSideZero() const {
    if (IsNetGame()) {
        if (IsServer())
            return g_pBLNetServer && g_pBLNetServer->m_iSide == 0;
        return g_pBLNetClient && g_pBLNetClient->m_iSide == 0;
    }
    return m_SkirmishChoice.Skirmish && m_SkirmishChoice.Side == 0;
}

// Wide means nearer to 16:9 than to 4:3, which puts the border at about 1.56: 1920 x 1200 (1.6) is
// wide, 1280 x 1024 (1.25) is not. A height of 0 answers false before the division.
bool BLGameApplication::IsWideScreen() const {
    const float height = static_cast<float>(m_Viewport.Height);
    if (height <= 0.0f)
        return false;
    const float ratio = static_cast<float>(m_Viewport.Width) / height;
    return std::fabs(ratio - 16.0f / 9.0f) < std::fabs(ratio - 4.0f / 3.0f);
}

// Call it before the rendering and EndRenderTiming after it. The statistics are made on the first
// call; until then the other two timing methods do nothing.
void BLGameApplication::StartRenderTiming() {
    if (!m_pRenderTimeStats)
        m_pRenderTimeStats = new BLRenderTimeStats();
    BLRenderTimeStats& stats = *m_pRenderTimeStats;
    const double now = SEEntitiesProjector::GetTimeSeconds();
    // The old start must be saved before it is overwritten. For the first frame of a series both
    // times are set equal, so its interval is 0 and the pause before it does not count.
    if (stats.Count > 0)
        stats.PreviousStartTime = stats.StartTime;
    stats.StartTime = now;
    if (stats.Count == 0)
        stats.PreviousStartTime = now;
}

void BLGameApplication::EndRenderTiming() {
    if (!m_pRenderTimeStats)
        return;
    BLRenderTimeStats& stats = *m_pRenderTimeStats;
    ++stats.Count;
    stats.EndTime = SEEntitiesProjector::GetTimeSeconds();
    const double duration = stats.EndTime - stats.StartTime;
    // The countdown runs on time spent rendering, not on the clock: at 0.01 seconds a frame, a
    // countdown of 10 lasts about 1000 frames.
    stats.Countdown -= duration;
    stats.MaxDuration = std::max(stats.MaxDuration, duration);
    stats.MinDuration = std::min(stats.MinDuration, duration);
    if (stats.Countdown >= 0.0) {
        stats.DurationSum += duration;
        const double interval = stats.StartTime - stats.PreviousStartTime;
        stats.IntervalSum += interval;
        if (interval > 2.0) {
            stats.Countdown = 0.0;
            stats.Count = 0;
        }
        return;
    }
    std::ostringstream text;
    text << stats.Name << ": avg render time: " << stats.DurationSum / stats.Count
         << " max time: " << stats.MaxDuration << " min time: " << stats.MinDuration;
    // The load is the share of the time between frame starts that went into rendering: 0.005
    // seconds out of every 0.020 gives 25%. With no interval summed it is left out, which avoids a
    // division by zero.
    if (stats.IntervalSum != 0.0)
        text << " Load: " << stats.DurationSum / stats.IntervalSum * 100.0 << "%";
    stats.Text = text.str();
    // The largest double and a value just below zero, so the next duration replaces both.
    stats.MinDuration = 1.7976931348623157e308;
    stats.MaxDuration = -2.2250738585072014e-308;
    // A count of 0 also tells StartRenderTiming to begin a new series.
    stats.Count = 0;
    stats.DurationSum = stats.IntervalSum = 0.0;
    stats.Countdown = 10.0;
}

void BLGameApplication::DrawRenderTiming() {
    if (m_pRenderTimeStats && m_pRenderTimeStats->Count != 0)
        ZK.Graphics.printf(0, m_pRenderTimeStats->ScreenLine * 10, "%s",
                           m_pRenderTimeStats->Text.c_str());
}
