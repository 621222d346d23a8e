// Puts the game's globals back as a fresh program has them: the settings
// record at its defaults, the singletons null, the lobby's server list empty.
// The test main of the game programs runs Rebuild before every test and asks
// LeftAlive after it, failing a test whose singletons outlive it.
#pragma once

#include <string>

#include "Foundation/Base/BL_TerrainHeights.h"
#include "Foundation/Base/BL_MatchUI.h"
#include "Foundation/Base/BL_EditorView.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_Lobby.h"
#include "Foundation/Data/BL_SceneLoader.h"
#include "Foundation/Support/BL_Timer.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Simulation/Core/BL_Obstacles.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Objectives.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "UI/Frame/BL_GameUI.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Environment/BL_Terrain.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"

namespace GameReset {

// Calls visit(name, pointer) for each game singleton.
template <typename Visit> void ForEachSingleton(Visit&& visit) {
    visit("g_pBLAI", g_pBLAI);
    visit("g_pBLAllUnits", g_pBLAllUnits);
    visit("g_pBLAnimator", g_pBLAnimator);
    visit("g_pBLCheckPointManager", g_pBLCheckPointManager);
    visit("g_pBLEditor", g_pBLEditor);
    visit("g_pEditorView", g_pEditorView);
    visit("g_pBLGameProcess", g_pBLGameProcess);
    visit("g_pBLGameUI", g_pBLGameUI);
    visit("g_pMatchUI", g_pMatchUI);
    visit("g_pBLInput", g_pBLInput);
    visit("g_pBLMission", g_pBLMission);
    visit("g_pBLNetClient", g_pBLNetClient);
    visit("g_pBLNetServer", g_pBLNetServer);
    visit("g_pBLObstacles", g_pBLObstacles);
    visit("g_pBLParticleSystemManager", g_pBLParticleSystemManager);
    visit("g_pBLSceneLoader", g_pBLSceneLoader);
    visit("g_pBLSelection", g_pBLSelection);
    visit("g_pBLSoundManager", g_pBLSoundManager);
    visit("g_pBLTerrain", g_pBLTerrain);
    visit("g_pBLTimer", g_pBLTimer);
    visit("g_pBLUpgradeManager", g_pBLUpgradeManager);
}

// The names of the singletons still set, space separated ("" when none).
inline std::string LeftAlive() {
    std::string names;
    ForEachSingleton([&](const char* name, auto* pointer) {
        if (pointer)
            names += names.empty() ? name : std::string(" ") + name;
    });
    return names;
}

inline void Rebuild() {
    g_GameSettings = BLGameSettings();
    // What a failed test left is not deleted: it may point into the test's
    // own stack; forgetting it is all the next test needs.
    ForEachSingleton([](const char*, auto*& pointer) { pointer = nullptr; });
    BLPathFinder::Instance = nullptr;
    // The views the singletons set beside their own pointers.
    g_pMatchUI = nullptr;
    g_pTerrainHeights = nullptr;
    BLGameApplication::SetCurrent(nullptr);
    g_LobbyServerList.clear();
    BLMatchEvents::Clear();
    BLObjectives::Clear();
}

// The defines the game compiles its effects with at Init, for the settings
// as they stand (at their defaults, high shaders: the normal maps drawn). Once
// the device is up, which knows the shader profile.
inline void AddTheGameEffectDefines() {
    Zelkor::ZK.ClearEffectDefines();
    BLGameApplication::AddEffectDefines(Zelkor::ZK.Caps.GetPixelShaderProfile(),
                                        g_GameSettings.r_ShadersQuality);
}

} // namespace GameReset
