// The logic tick and what a level load hands the logic core: the periodic
// steps of the frame counter, the mission timers, "AISettings.xml" with the
// debug colours, and the level's walkable map, grids and obstacle map.
#include <cmath>
#include <memory>
#include <strings.h>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Graphics/ZK_Graphics.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Core/BL_DeadGroup.h"
#include "Simulation/Core/BL_Event.h"
#include "Simulation/Core/BL_EventTime.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Simulation/Map/SE_CollisionPool.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Foundation/Base/BL_RunningMission.h"
#include "System/Win32.h"
#include "Units/Model/BL_Unit.h"
#include "World/Environment/BL_Terrain.h"
#include "Simulation/Core/BL_EventLoad.h"

namespace {

// Mission timer names match without regard to letter case, so "Bridge" and "bridge" are the same
// timer.
bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// One debug colour: its element name under Colors and the default used when the settings give no
// usable value.
struct ColorKey {
    const char* Name;
    int Red, Green, Blue;
};
// A row's position is also its index in m_DebugColors, so reordering rows here changes which
// colour the drawing code gets. A new row needs DebugColorCount raised with it.
constexpr ColorKey ColorKeys[BLAI::DebugColorCount] = {
    {"WalkableMapColor", 155, 155, 155},
    {"UnitOnWalkableMapColor", 255, 55, 55},
    {"ObstacleColor", 55, 55, 255},
    {"ObstacleInfinityColor", 255, 55, 55},
    {"ObstacleCoverColor", 55, 255, 55},
    {"UnitAttackRadiusNearColor", 255, 255, 255},
    {"UnitAttackRadiusFarColor", 255, 255, 255},
    {"UnitSightRangeColor", 155, 155, 255},
    {"UnitRadiusColor", 55, 55, 255},
    {"UnitParametersColor", 255, 255, 255},
    {"EditorColor", 255, 255, 255},
};

} // namespace

// Runs one logic tick in a fixed order: events, actions, mission timers, camera moves, the
// mission, then players and economy, and damage icons last. Slower steps are picked by the
// remainder of the frame counter. A held story stops only the story steps, while actions, camera
// moves, players and icons go on.
void BLAI::Update() {
    if (++m_iFrameCounter >= FrameCounterWrap)
        m_iFrameCounter = 0;
    // With no timer the tick still runs, but with zero elapsed time, so mission timers do not run
    // down.
    const float frameTime = g_pBLTimer ? g_pBLTimer->m_fScaledFrameSeconds : 0.0f;
    // While the designer edits the level, or once its edited story stopped,
    // the story waits: its watchers and timers neither fire nor run down.
    const bool storyHeld = BLRunningMission::StoryHeld();
    if (!storyHeld) {
        for (BLEvent* event : m_Events)
            event->Evaluate();
        for (BLEventTime* event : m_EventTimes)
            event->Evaluate();
    }
    for (BLAction* action : m_Actions)
        action->Update(frameTime);
    // Dead groups are checked on every seventh counter value, which spares the cost of looking at
    // them each tick.
    if (m_iFrameCounter % 7 == 0 && !storyHeld)
        for (BLDeadGroup* watcher : m_DeadGroups)
            watcher->Evaluate();
    const bool soundBlocks = BLMissionLoad::VoicePlaying();
    if (BLRunningMission::Runs() && !storyHeld)
        // By index: an operation may bind a new timer.
        for (std::size_t k = 0; k < m_MissionTimers.size(); ++k) {
            if (!m_MissionTimers[k].m_bActive)
                continue;
            // Time runs down even while a voice plays; only the firing waits. A timer that reaches
            // zero during speech therefore fires on the first tick after it ends.
            if (m_MissionTimers[k].m_fRemainedTime > 0.0f)
                m_MissionTimers[k].m_fRemainedTime -= frameTime;
            if (m_MissionTimers[k].m_fRemainedTime <= 0.0f && !soundBlocks) {
                // A timer may have been started before any function was bound to it. It then
                // simply runs out and switches off.
                if (m_MissionTimers[k].m_pHandler)
                    m_MissionTimers[k].m_pHandler();
                // After the operation: a timer that restarted itself stays off.
                m_MissionTimers[k].m_bActive = false;
            }
        }
    for (BLBaseObject* move : m_CameraMoves)
        move->Update(frameTime);
    if (m_iFrameCounter % 3 == 0 && BLRunningMission::Runs() && !soundBlocks && !storyHeld)
        BLRunningMission::Update();
    if (g_pBLGameProcess) {
        g_pBLGameProcess->UpdatePlayers();
        g_pBLGameProcess->UpdateEconomy();
    }
    for (auto it = m_DamageIcons.begin(); it != m_DamageIcons.end();) {
        BLDamageIcon* icon = *it;
        icon->Update();
        if (!icon->m_bFinished) {
            ++it;
            continue;
        }
        // The icon leaves the list before it is deleted, and erase supplies the next position, so
        // the loop never touches a dead entry.
        it = m_DamageIcons.erase(it);
        delete icon;
    }
}

// Starting a running timer again resets its remaining time. A name that no timer carries is
// ignored, so the timer has to be registered through SetMissionTimerFunction or otherwise be in
// the list first.
void BLAI::StartMissionTimer(const std::string& name, float seconds) {
    for (BLMissionTimer& timer : m_MissionTimers)
        if (SameName(timer.m_sName, name)) {
            timer.m_bActive = true;
            timer.m_fRemainedTime = seconds;
        }
}

// Rebinding an existing timer replaces only its function and leaves its countdown as it is. An
// unknown name adds a new timer that stays off until StartMissionTimer is called.
void BLAI::SetMissionTimerFunction(const std::string& name, void (*handler)()) {
    for (BLMissionTimer& timer : m_MissionTimers)
        if (SameName(timer.m_sName, name)) {
            timer.m_pHandler = handler;
            return;
        }
    m_MissionTimers.push_back({name, 0.0f, false, handler});
}

void BLAI::LoadAISettings() {
    // Defaults go in first, so every early return below leaves a full set of colours.
    for (int k = 0; k < DebugColorCount; ++k)
        m_DebugColors[k] =
            Zelkor::ZKGraphics::MakeColor(ColorKeys[k].Red, ColorKeys[k].Green, ColorKeys[k].Blue);
    const std::string path = g_GameSettings.LevelDir + "AISettings.xml";
    if (!Zelkor::ZK.FileSystem.FileExists(path))
        return;
    std::unique_ptr<TXMLDoc> document(TXMLDoc::CreateFromFile(path));
    TXMLNode* root = document ? document->GetRoot("AISettings") : nullptr;
    if (!document || !root) {
        const std::string text = document
                                     ? Platform::Utf8ToCp1251("Нету <AISettings/> в AISettings.xml")
                                     : Platform::Utf8ToCp1251("Неправильный формат файла ") + path;
        BL_Util::GetMainLog().Error("%s", text.c_str());
        // The defaults stay: there is nothing to read on after the report.
        Zelkor::ZK.FatalError(text.c_str(), "Error");
        return;
    }
    TXMLNode* colors = root->FindChild("Colors");
    if (!colors)
        return;
    for (int k = 0; k < DebugColorCount; ++k) {
        TXMLNode* key = colors->FindChild(ColorKeys[k].Name);
        if (!key)
            continue;
        const float values[3] = {key->GetAttributeFloat("x", 0.0f),
                                 key->GetAttributeFloat("y", 0.0f),
                                 key->GetAttributeFloat("z", 0.0f)};
        int rgb[3];
        bool inRange = true;
        for (int c = 0; c < 3; ++c) {
            // Once one channel fails, the later ones fail too. The range test comes before the
            // cast because converting a float that does not fit an int is undefined; NaN fails the
            // comparisons as well. 255.9 is accepted and becomes 255, while 256 is refused.
            inRange = inRange && values[c] >= 0.0f && values[c] < 256.0f;
            rgb[c] = inRange ? static_cast<int>(values[c]) : 0;
        }
        if (!inRange) {
            BL_Util::GetMainLog().Error("%s: colour %s outside 0 to 255, default kept",
                                        path.c_str(), ColorKeys[k].Name);
            continue;
        }
        // All zeros is also what missing attributes give, so it counts as "not set" and the
        // default stays. Pure black can't be chosen this way.
        if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
            continue;
        m_DebugColors[k] = Zelkor::ZKGraphics::MakeColor(rgb[0], rgb[1], rgb[2]);
    }
}

// The order matters: the ground map supplies the side, the extent then settles the cell sizes, and
// the path finder needs the map attached before its grids are loaded or built. The collision pool
// and the obstacles come last because they take those results.
void BLAI::LoadFromScene(TXMLNode* node, bool fromSave) {
    LoadAISettings();
    const std::string level = g_GameSettings.LevelDir;
    if (!m_pWalkableMap->LoadGround((level + "Passb.tga").c_str())) {
        Zelkor::ZK.FatalError("Couldn't open Walkable Map", "Error");
        return;
    }
    m_pWalkableMap->LoadWide((level + "Passb_1.tga").c_str());
    const int side = m_pWalkableMap->m_iWidth;
    // The extent is chosen from three sources: the m_pTerrainExtent callback if set, else the
    // terrain's grid times its world scale, else the map side times the path cell width, which
    // gives a square. A 256-cell grid at scale 40 spans 10240.
    float extentX = static_cast<float>(side) * BLUnit::PathCellWidth;
    float extentZ = extentX;
    if (m_pTerrainExtent) {
        m_pTerrainExtent(extentX, extentZ);
    } else if (g_pBLTerrain && g_pBLTerrain->GridWidth() > 0 && g_pBLTerrain->WorldScale() > 0) {
        extentX = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridWidth());
        extentZ = float(g_pBLTerrain->WorldScale()) * float(g_pBLTerrain->GridHeight());
    }
    m_pWalkableMap->SetTerrainExtent(extentX, extentZ);
    const float cellX = m_pWalkableMap->m_fCellSizeX;
    const float cellZ = m_pWalkableMap->m_fCellSizeZ;
    // Cells of 3 by 4 give a diagonal of 5 and a mean size of 3.5.
    m_fCellDiagonal = std::sqrt(cellX * cellX + cellZ * cellZ);
    m_fMeanCellSize = (cellX + cellZ) / 2.0f;
    m_pPathFinder->AttachMap(m_pWalkableMap.get());
    // A saved game brings its own passability from the save slot; a fresh level builds its grids
    // from the map just loaded.
    if (fromSave)
        m_pPathFinder->LoadPassabilityMap(m_sSaveSlotDir);
    else
        m_pPathFinder->BuildGrids();
    m_pPathFinder->PrepareMarkGrids();
    // The pool depends on this level's side and cell sizes, so the previous level's pool is
    // replaced, not reused.
    delete m_pCollisionPool;
    m_pCollisionPool = new SECollisionPool(side, cellX, cellZ, m_pPathFinder.get());
    m_pObstacles->Load((level + "Obstacles.tga").c_str(), extentX, extentZ, side);
    // A scene without the element keeps the current number.
    if (TXMLNode* number = node ? node->FindChild("m_nNewNumberGroup") : nullptr)
        m_nNewNumberGroup = number->GetAttributeInt("x", m_nNewNumberGroup);
}

// <AI><m_nNewNumberGroup x="7"/></AI>
bool BLAI::SaveToScene(TXMLNode* root, bool asSave) {
    // The group number is written for levels and saves alike, while passability goes out only for
    // a save with a slot directory and a loaded ground map. Where it is not needed the result is
    // true, so false means that writing it failed.
    if (root)
        root->AddChild("AI")->AddChild("m_nNewNumberGroup")->SetAttribute("x", m_nNewNumberGroup);
    if (asSave && !m_sSaveSlotDir.empty() && m_pWalkableMap->m_pGround)
        return m_pPathFinder->SavePassabilityMap(m_sSaveSlotDir);
    return true;
}
