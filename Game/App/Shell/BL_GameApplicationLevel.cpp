// Level loading: the load request, the synchronous load and the tear-down of a
// level, the scene objects and the mission made for the level files, the
// resources every level shares, the video settings applied while the game
// runs, the start-up splash and the full-screen movies with the logo sequence.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Foundation/Profile/BL_SaveFolders.h"
#include "Foundation/Data/BL_SceneLoader.h"
#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_MoviePlayer.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "World/Effects/BL_TracerBullet.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_CheckPointManager.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Simulation/Match/BL_Player.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Missions/BL_Mission.h"
#include "Net/BL_NetClient.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetPacketPools.h"
#include "Net/BL_NetServer.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Video/ZK_Movie.h"
#include "System/Win32.h"
#include "Terrain/Shadows/ZK_ShadowMapEngine.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/BL_SquareAttackTarget.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_EnvironmentResource.h"
#include "Presentation/Camera/BL_FPSCamera.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_PlacedParticleSystem.h"
#include "World/Effects/BL_SpaceWarpFX.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"
#include "World/Effects/BL_ProjectileLook.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Overlay/BL_Selection.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

namespace {

// The server sends this before its own load, with the level's name and then the host's side as
// "human" or "demon". The client sends MessageLevelLoaded back once its load is through. Both go
// out only in LoadLevelSynch and only while a remote player is connected.
constexpr int MessageLevelAnnounce = 83;
constexpr int MessageLevelLoaded = 144;
constexpr int SendReliableImmediate = BLNetPacketPools::ImmediateReliable;
constexpr const char* FPSCameraName = "FPS camera (Unit's Eyes)";
constexpr const char* MovieResourceName = "GameMovie";

// The logic core's walkable cells span the level's height field: its
// extent is the points along a side times their spacing.
void TerrainExtent(float& x, float& z) {
    // Without a terrain, or with a size or spacing of zero or less, x and z are left as the caller
    // set them, so the caller must fill in its defaults first.
    if (!g_pBLTerrain)
        return;
    const int width = g_pBLTerrain->GridWidth();
    const int height = g_pBLTerrain->GridHeight();
    const int scale = g_pBLTerrain->WorldScale();
    if (width <= 0 || height <= 0 || scale <= 0)
        return; // no height field: the logic core keeps its own cell size
    // Each factor becomes a float before the product, so a large map cannot overflow an int. For
    // example, 512 points at a spacing of 10 span 5120.
    x = static_cast<float>(width) * static_cast<float>(scale);
    z = static_cast<float>(height) * static_cast<float>(scale);
}

// Writes the state of whichever network object exists and does nothing without one. The numbers
// differ by side: around a level load the server goes through 8 and then 9, the client through 7
// and then 8.
void SetNetState(int state) {
    if (g_pBLNetServer)
        g_pBLNetServer->m_iState = state;
    if (g_pBLNetClient)
        g_pBLNetClient->m_iState = state;
}

// LoadLevelSynch passes 0 when m_bHostSideHumans is set and 1 when it is not, in the server's
// branch and the client's alike. The value therefore stands for the host's side and not for the
// side of the machine that stores it.
void SetNetSide(int side) {
    if (g_pBLNetServer)
        g_pBLNetServer->m_iSide = side;
    if (g_pBLNetClient)
        g_pBLNetClient->m_iSide = side;
}

void DefaultWait(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The movie's subtitles are printed in a font of their own until the game
// interface has its fonts.
Zelkor::ZKXFont* g_pSubtitleFont = nullptr;

// CloseMovie calls this for each movie that ends. The pointer must become null here, because
// RenderMovieFrame makes a new font only when it finds none.
void FreeSubtitleFont() {
    if (g_pSubtitleFont)
        ZK.DeleteResource(g_pSubtitleFont);
    g_pSubtitleFont = nullptr;
}

// A texture stretched over a screen rectangle (pixels, right and bottom
// exclusive) with pre-transformed vertices.
void DrawScreenTexture(IDirect3DTexture9* texture, float left, float top, float right, float bottom,
                       float u = 1.0f, float v = 1.0f) {
    // The corners u and v say how much of the texture is shown, counted from its top left. A
    // 640x480 picture in a 1024x512 texture needs u = 0.625 and v = 0.9375; the defaults of 1 show
    // the whole texture. A null device or texture draws nothing.
    IDirect3DDevice9* device = ZK.Device;
    if (!device || !texture)
        return;
    // The field order must match the vertex format set before the draw: a transformed position of
    // four floats, then one pair of texture coordinates. The struct's size is also the stride
    // handed to the draw call.
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    // The half-pixel shift puts texel centres on pixel centres.
    const Vertex quad[4] = {{left - 0.5f, top - 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
                            {right - 0.5f, top - 0.5f, 0.0f, 1.0f, u, 0.0f},
                            {left - 0.5f, bottom - 0.5f, 0.0f, 1.0f, 0.0f, v},
                            {right - 0.5f, bottom - 0.5f, 0.0f, 1.0f, u, v}};
    // States through the engine's caches, so that later draws that ask for
    // other values still send them.
    ZK.SetRenderState(D3DRS_ZENABLE, FALSE);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ZK.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    // With both shaders null the device uses its fixed pipeline, which is where the lighting and
    // texture stage states set here count. A shader left from an earlier draw would ignore them.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, texture);
    // Stage 0 hands on the texture's colour and alpha untouched by any vertex colour, and
    // disabling stage 1 ends the chain there.
    ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    ZK.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    ZK.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->SetTexture(0, nullptr);
    // The texture was set on the device directly and not through the engine, so the engine's own
    // record of stage 0 is brought in line with the null just bound.
    ZK.BoundTextures[0] = nullptr;
    // Only the depth test is switched back on. Blending, culling, lighting and the stage and
    // sampler states keep the values set above, so a later draw has to ask for what it needs.
    ZK.SetRenderState(D3DRS_ZENABLE, TRUE);
}

} // namespace

// The music fade and the pauses of the network load wait through this pointer, so another wait can
// be put in its place. It is called without a null check. StopAndWait does not use it, since its
// limit is measured on the real clock.
void (*BLGameApplication::s_pWait)(unsigned milliseconds) = DefaultWait;

// Takes lower case letters, digits and underscores only, so callers lower the name first:
// "level01" passes, while "Level01", "level 1" and "../level01" fail. Dots and slashes never get
// through, which keeps the name to a single folder. The folder must exist as well.
bool BLGameApplication::IsLevelNameAllowed(const std::string& name) {
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    // With an error code the folder test answers false for a missing or unreadable path, where the
    // plain overload could throw.
    std::error_code error;
    // The user's saved copy of a level, or the installed one.
    const std::string folder = Platform::ResolvePath(g_GameSettings.LevelFolder(name));
    return std::filesystem::is_directory(folder, error);
}

// Returns true when there is nothing to wait for: no worker, no thread, or a worker already
// stopped. False means that the time ran out while the thread may still be running.
bool BLGameApplication::StopAndWait(BLProcessWorker* worker, int timeoutMilliseconds) {
    if (!worker || !worker->HasThread())
        return true;
    if (worker->GetFlags() & BLProcessWorker::Stopped)
        return true;
    // The worker acknowledges with its stopped bit; a worker that never does
    // must not hang the game, so the wait gives up and says so. The request
    // itself does not wait: nothing is left behind that holds the worker.
    bool stopped = false;
    worker->AskStop();
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (worker->GetFlags() & BLProcessWorker::Stopped) {
            stopped = true;
            break;
        }
        // Woken on each round, about once a millisecond, so that a worker asleep when the request
        // came gets to see it.
        worker->Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!stopped)
        BL_Util::GetMainLog().Error("The path worker did not stop within %d ms",
                                    timeoutMilliseconds);
    return stopped;
}

// Loads the level within this call and returns when it is playable, refused or failed. The order
// is: check the name and the save, tell the other player, tear down the old level, build the new
// one, then switch the frame update on. It calls itself for "mainmenu" when nothing else can run.
// That goes one step deep, because neither a refused nor a failed main menu calls again.
void BLGameApplication::LoadLevelSynch(const std::string& requested, bool fromSave) {
    BL_Util::GetMainLog().Message("Starting loading level %s iNeedState=%d", requested.c_str(),
                                  fromSave ? 1 : 0);
    // This copy is needed for more than the case. The frame updates pass m_strPendingLevel itself,
    // which is cleared further down, so requested may be empty from then on and only name may be
    // used.
    const std::string name = BL_Util::ToLower(requested);
    const bool nameAllowed = IsLevelNameAllowed(name);
    if (!nameAllowed)
        BL_Util::GetMainLog().Error("Level name refused: %s", requested.c_str());
    // A save that cannot be read (checked again here: the files may have
    // changed since the request) is refused before the running level goes.
    if (!nameAllowed ||
        (fromSave && BLSaveFolders::RefuseDamaged(m_strSaveFolder, BLAllUnits::IsTypeName))) {
        // Level names reach folder and file names: only a plain name of an
        // existing level folder is taken. A refused name or save leaves the
        // level that runs, or brings the main menu when none does.
        m_bLevelLoadPending = false;
        m_strPendingLevel.clear();
        if (g_pBLTerrain || name == "mainmenu") {
            // RequestLoadLevel switched the world and its drawing off. With a terrain still there
            // the old level goes on, so the three flags become true; with none they become false
            // and the frame update stays idle.
            m_bWorldActive = m_bRenderWorld = m_bInitialized = g_pBLTerrain != nullptr;
        } else {
            LoadLevelSynch("mainmenu", false);
        }
        return;
    }
    // The first flag marks the time of the load and is taken back near the end. The second stays
    // set afterwards, so the running level still knows that it came from a save.
    m_bLoadingSavedState = fromSave;
    m_bLevelFromSave = fromSave;
    m_bLevelLoadPending = false;
    m_bLevelLoaded = false;
    m_bUnitCreationFlag = false;

    g_GameSettings.LevelName = name;
    g_GameSettings.LevelDir = g_GameSettings.LevelFolder(name);
    // A saved game reads its scene, units, mission and fog from the save's folder, while LevelDir
    // still names the level's own folder.
    const std::string source = fromSave ? m_strSaveFolder : g_GameSettings.LevelDir;
    const bool mainMenu = name == "mainmenu";

    // Worked out once, so that the messages before the load and those after it are sent under the
    // same condition.
    const bool remote = IsNetGame() && IsRemotePlayerConnected();
    if (remote && !mainMenu) {
        if (IsServer()) {
            // If no message can be begun, the announcement is skipped but the side and the state
            // still change. The name is written before the side, and the receiver has to read them
            // in that order.
            if (BitStream* message =
                    BLNetBeginMessage(MessageLevelAnnounce, SendReliableImmediate)) {
                BLNetWriteString(*message, name);
                BLNetWriteString(*message, m_bHostSideHumans ? "human" : "demon");
                BLNetFlushImmediate();
            }
            SetNetSide(m_bHostSideHumans ? 0 : 1);
            s_pWait(1500);
            SetNetState(8);
        } else {
            SetNetState(7);
            SetNetSide(m_bHostSideHumans ? 0 : 1);
        }
    }

    // The old level goes only after the name and the save were accepted. LevelName and LevelDir
    // already describe the new level here, so the tear-down must not take them for those of the
    // level it removes.
    if (g_pBLTerrain)
        UnloadLevel();
    g_GameSettings.IsMainMenu = mainMenu ? 1 : 0;
    m_bInitialized = false;
    // The fog of war is marked every second frame: a level starts on a
    // marking frame whatever the frames before it, or a level played again
    // would see its enemies a frame late and play differently.
    m_iFogOfWarFrame = 1;
    if (mainMenu)
        StopNetworkGame();

    // The results of these new expressions are not kept. Each object is reached through its global
    // pointer, as the very next lines do with g_pBLGameUI, and UnloadLevel deletes it through the
    // same pointer.
    new BLSelection();
    new BLGameUI();
    g_pBLGameUI->LoadUITemplates();
    g_pBLGameUI->m_pHUD->Initialize();
    g_pBLGameUI->ReadSaveSlotsInfo();
    new BLTerrain();
    new BLAI();
    // The logic core learns the terrain's size and whether a blocking sound plays through these
    // two callbacks. They are set before the scene is read, and both look at the globals when
    // called, so a missing terrain or sound manager is allowed.
    g_pBLAI->m_pTerrainExtent = &TerrainExtent;
    g_pBLAI->m_pBlockingSoundPlaying = [] {
        return g_pBLSoundManager && g_pBLSoundManager->IsPlaying();
    };
    if (fromSave)
        g_pBLAI->m_sSaveSlotDir = source;
    new BLSceneLoader();

    if (!g_pBLSceneLoader->SceneLoad(source + "Scene.xml", fromSave)) {
        // The level cannot run without its match options: it is torn down,
        // and the main menu comes instead (or nothing, for the main menu).
        BL_Util::GetMainLog().Error("Level %s not loaded", name.c_str());
        UnloadLevel();
        m_bInitialized = true;
        // The main menu is not tried again when it was the level that failed, or the two calls
        // would repeat without end.
        if (!mainMenu)
            LoadLevelSynch("mainmenu", false);
        return;
    }
    CreateSpecularLookup(g_pBLTerrain->m_fSpecularPower);
    g_pBLGameUI->ShowLoadingProgress(60);

    // The unit templates, the upgrades and their settings are read with the first level and kept,
    // as UnloadLevel does not delete them. Changes to these files therefore show only after a
    // restart. The settings file may be missing; the templates are asked for without a check.
    if (!g_pBLAllUnits) {
        new BLAllUnits();
        g_pBLAllUnits->UnitsLoad(g_GameSettings.MakeRootPath("Media\\Units") +
                                 "\\template_units.xml");
        new BLUpgradeManager();
        const std::string settings = g_GameSettings.MakeRootPath("Media\\Units") + "\\settings.xml";
        if (ZK.FileSystem.FileExists(settings))
            g_pBLSceneLoader->SettingsLoad(settings);
    }
    g_pBLGameUI->m_pHUD->LoadUpgradeIcons();
    g_pBLGameUI->ShowLoadingProgress(70);
    if (g_pBLGameProcess) {
        g_pBLGameProcess->InitUnitClasses();
        g_pBLGameProcess->CreateBrains();
    }

    // The order matters: the units, the cover units, the mission, and UnitsPostLoad once those are
    // done. A scene may name no units file, but the mission is loaded in each case.
    if (!g_pBLSceneLoader->m_strUnitsFile.empty())
        g_pBLSceneLoader->UnitsLoad(source + g_pBLSceneLoader->m_strUnitsFile, fromSave);
    CreateCoverUnits();
    g_pBLSceneLoader->MissionLoad(source + g_pBLSceneLoader->m_strMissionFile, fromSave);
    g_pBLSceneLoader->UnitsPostLoad();
    if (fromSave && g_pBLTerrain)
        g_pBLTerrain->LoadFogOfWarMask(source + "fow.tga");

    g_pBLGameUI->ShowLoadingProgress(80);
    // The game time stays where the loaded periods and timers were set
    // against it, so that they come back on time.
    if (g_pBLTimer)
        g_pBLTimer->SkipElapsed();

    // The scene loader's editor pages switched picking off: a played level
    // takes clicks, frames and orders again.
    if (!mainMenu && g_pBLSelection) {
        if (g_pBLInput)
            g_pBLInput->m_bEnabled = true;
        g_pBLSelection->SetEnabled(true, false);
        if (Zelkor::ZKGUIWindow* hud =
                g_pBLGameUI->m_pHUD ? g_pBLGameUI->m_pHUD->m_pMainPanelWindow : nullptr;
            hud && !hud->Visible)
            hud->Show();
    }

    // The text says that the main game camera 'MainGame' was not found, yet the test is only
    // whether the level brought any camera at all. If the game goes on after the report, the
    // unit's-eye camera becomes the only one, so the list is never left empty.
    if (m_Cameras.empty()) {
        const std::string text =
            Platform::Utf8ToCp1251("Не обнаружена основная игровая камера 'MainGame'");
        BL_Util::GetMainLog().Error("%s", text.c_str());
        ZK.FatalError(text.c_str(), "Error");
        m_pFPSCamera = new BLFPSCamera(FPSCameraName);
        m_pFPSCamera->Reset();
        m_Cameras.push_back(m_pFPSCamera);
    } else {
        // The level may bring this camera itself, known by its name; the last one of that name is
        // taken. Otherwise one is made. Either way it sits in m_Cameras, which owns it, and
        // m_pFPSCamera merely points to it.
        m_pFPSCamera = nullptr;
        for (BLCamera* camera : m_Cameras)
            if (camera->GetName() == FPSCameraName)
                m_pFPSCamera = camera;
        if (!m_pFPSCamera) {
            m_pFPSCamera = new BLFPSCamera(FPSCameraName);
            m_pFPSCamera->Reset();
            m_Cameras.push_back(m_pFPSCamera);
        }
    }

    g_pBLGameUI->ShowLoadingProgress(100);
    m_strPendingLevel.clear();
    // The frame update returns early unless both m_bInitialized and m_bWorldActive are set, so
    // these flags come after the units, the mission and the cameras are in place.
    m_bInitialized = true;
    m_bRenderWorld = true;
    m_bWorldActive = true;
    // RequestLoadLevel cleared the skirmish flag, so a saved game gets it back from the stored
    // choice: any Third other than 0 means a skirmish.
    if (fromSave)
        m_SkirmishChoice.Skirmish = m_SkirmishChoice.Third != 0;

    // A single player level keeps its loading screen up, and FrameMoveStep runs no logic while it
    // shows. The resume call is left out here for that case and comes when the screen is taken
    // down. The main menu and network games drop the screen at once.
    const bool keepScreen = !mainMenu && !IsNetGame();
    if (keepScreen) {
        m_bLoadingScreenShown = true;
    } else {
        g_pBLGameUI->FreeLoadingScreen();
        m_bLoadingScreenShown = false;
        if (g_GameSettings.e_GoToEditorOnStart) {
            if (g_pBLEditor)
                g_pBLEditor->EnterWorldEditMode();
        } else {
            // In this branch a level that is not the main menu must be a network game. The similar
            // test below leaves network games out and so serves the main menu. Between them
            // OnGameResumed is called at most once.
            if (!mainMenu)
                OnGameResumed();
            if (m_bLevelFromSave && g_pBLMission)
                g_pBLMission->OnStart();
        }
        if (!IsNetGame() && !g_GameSettings.e_GoToEditorOnStart)
            OnGameResumed();
    }
    if (mainMenu && g_pBLSoundManager && !g_pBLSceneLoader->m_strMusicFile.empty())
        g_pBLSoundManager->PlayMusic(g_pBLSceneLoader->m_strMusicFile.c_str(), 1.0f, true);

    // Normal speed is set before the intro movie further down, because PlayMovie sets the speed to
    // 0. In the other order the game clock would run behind the movie.
    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(1.0f, 0.0f);
    ZK.Console.HideUp();
    m_bLevelLoaded = true;

    if (remote && !mainMenu) {
        if (IsServer()) {
            s_pWait(1500);
            SetNetState(9);
        } else {
            // This message has no body: its number alone tells the host that the client's load is
            // done.
            if (BLNetBeginMessage(MessageLevelLoaded, SendReliableImmediate))
                BLNetFlushImmediate();
            s_pWait(1500);
            SetNetState(8);
        }
    }
    ZK.Input.Mouse.SetCursor(1);

    // A saved game skips the intro. PlayMovie returns without a movie if the file is missing or
    // does not open, which is why m_pMovie is tested next.
    if (!fromSave && !g_pBLSceneLoader->m_strMovieIntro.empty())
        PlayMovie(g_pBLSceneLoader->m_strMovieIntro, false, 1.25f, 0);
    // UnloadLevel leaves the volume it saved in m_fSavedMusicVolume. Without a movie it is put
    // back here; with one, the music stays silent and OnMovieFinished restores it. A value of 0
    // means that no volume is being held.
    if (!m_pMovie && m_fSavedMusicVolume != 0.0f) {
        g_GameSettings.s_MusicVolume = m_fSavedMusicVolume;
        m_fSavedMusicVolume = 0.0f;
    }
    m_bLoadingSavedState = false;
    if (!keepScreen && g_GameSettings.e_GoToEditorOnStart && g_pBLEditor)
        g_pBLEditor->EnterWorldEditMode();
    if (fromSave && g_pBLGameProcess)
        if (BLPlayer* player = g_pBLGameProcess->GetPlayer(0))
            player->m_iCombatSide = m_SkirmishChoice.Side;
    // A saved game goes on where it was left: it does not wait on the start
    // button again nor replay the briefing. It resumes as that button would
    // have, once the load is whole.
    if (fromSave && m_bLoadingScreenShown)
        SetLoadingScreenShown(false);
    BL_Util::GetMainLog().Message("Finishing loading level %s iNeedState=%d", name.c_str(),
                                  fromSave ? 1 : 0);
}

// Only notes the request; the next frame update does the load before it touches input or units.
// The running level is thus not deleted underneath the code that asked for another one. A second
// request before that frame replaces the first. A refused name changes nothing and is told only to
// the log.
void BLGameApplication::RequestLoadLevel(const std::string& name, bool fromSave,
                                         bool hostSideHumans) {
    // A name that cannot be loaded is refused here, before the running level
    // stops drawing.
    if (!IsLevelNameAllowed(BL_Util::ToLower(name))) {
        BL_Util::GetMainLog().Error("Level name refused: %s", name.c_str());
        return;
    }
    m_bLevelLoadPending = true;
    m_strPendingLevel = name;
    m_bPendingFromSave = fromSave;
    m_bHostSideHumans = hostSideHumans;
    // With the world off, the input loop of the frame update stops after the current device and no
    // logic runs. LoadLevelSynch switches both flags on again, also when it refuses the request
    // and the old level stays.
    m_bWorldActive = false;
    m_bRenderWorld = false;
    m_SkirmishChoice.Skirmish = false;
}

// Takes the level down from the outside in: first what refers to the scene, then the units, lights
// and effects, and last the managers they used. Unit templates, shared effects and projectile
// models stay for the next level.
void BLGameApplication::UnloadLevel() {
    // Nothing of a level exists before the first load.
    if (!g_pBLTerrain && !g_pBLSceneLoader)
        return;
    float& music = g_GameSettings.s_MusicVolume;
    // music is a reference to the setting itself, so the fade changes what UpdateMusic reads. Each
    // step takes off 0.5 and waits 50 ms: a volume of 10 needs 20 steps, about a second. A volume
    // already at 0 is not saved, or it would overwrite the one PlayMovie put aside.
    if (music != 0.0f) {
        m_fSavedMusicVolume = music;
        while (music > 0.0f) {
            music = std::max(0.0f, music - 0.5f);
            if (g_pBLSoundManager)
                g_pBLSoundManager->UpdateMusic();
            s_pWait(50);
        }
    }
    ZK.FreeCustomD3DResource();
    if (g_pBLAnimator)
        g_pBLAnimator->Clear();
    // The editor's selection and what it places belong to this level.
    if (g_pBLEditor) {
        g_pBLEditor->ClearSelection();
        g_pBLEditor->ForgetPlacing();
    }
    for (BLCamera* camera : m_Cameras)
        delete camera;
    // m_pCamera and m_pFPSCamera point at cameras from this list, so they are cleared together
    // with it.
    m_Cameras.clear();
    m_pCamera = nullptr;
    m_pFPSCamera = nullptr;
    for (BLObject* object : m_SceneObjects)
        delete object;
    m_SceneObjects.clear();
    BLEntity::ClearGrid();

    // The path worker reads the unit list: it stops (and says so) before the
    // units go.
    BLProcessWorker* worker = g_pBLGameProcess ? g_pBLGameProcess->m_pWorker : nullptr;
    StopAndWait(worker, StopWaitMilliseconds);
    // The lock covers only the emptying of the lists. The units are deleted after it is released,
    // when no list of the application leads to them any more.
    if (worker)
        worker->Lock();
    // The units go with the level (their owner, the unit model, is not there yet).
    UnitList units;
    // The swap empties m_Units before the first unit is deleted, so code run by a unit's
    // destructor finds no half-deleted neighbours in the list.
    units.swap(m_Units);
    // The side segments describe m_Units and have to be rebuilt whenever it changes, here for an
    // empty list.
    RebuildSideSegments();
    m_UnitArray.clear();
    m_DrawnDeadUnits.clear();
    m_FadingUnits.clear();
    if (worker)
        worker->Unlock();
    for (BLUnit* unit : units)
        delete unit;

    ZK.SceneLights.Clear();
    for (BLLight* light : m_LightObjects)
        delete light;
    m_LightObjects.clear();
    m_SceneLights.Clear();
    m_pSunLight = nullptr;
    BLTracerBullet::ReleaseFlying(m_Effects);
    // Area targets and space warps belong to no one else: they go here.
    for (BLSquareAttackTarget* target : m_SquareTargets)
        delete target;
    m_SquareTargets.clear();
    // A warp leaves the animator before it is deleted, or the animator would go on to update freed
    // memory. The placed particle systems below give up their emitters first for the same reason.
    for (BLSpaceWarpFX* warp : m_SpaceWarps) {
        if (g_pBLAnimator)
            g_pBLAnimator->RemoveObject(warp);
        delete warp;
    }
    m_SpaceWarps.clear();
    for (BLPlacedParticleSystem* system : m_PlacedParticleSystems) {
        if (g_pBLParticleSystemManager)
            g_pBLParticleSystemManager->RemoveEmitterOf(system);
        delete system;
    }
    m_PlacedParticleSystems.clear();
    // No particle of the level outlives it.
    ZK.ParticleEngine.FreeActiveParticles();
    ZK.ParticleEngine.FreeActiveEmitters();
    // The manager's dummy emitter went with them; it must not dangle.
    if (g_pBLParticleSystemManager)
        g_pBLParticleSystemManager->OnEmittersFreed();
    // OnClose runs while the interface, the game process and the logic core still exist. The units
    // are already deleted, so a mission must not use a unit it has kept.
    if (g_pBLMission) {
        g_pBLMission->OnClose();
        delete g_pBLMission;
    }
    // The selection holds no unit of the level.
    if (g_pBLGameProcess && g_pBLGameProcess->m_pLocalPlayer)
        g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits.clear();
    // The globals are not set to null here, yet the load code tests g_pBLTerrain and others to see
    // whether a level exists. The destructors therefore have to clear them. Deleting one that is
    // already null does nothing, so a half-loaded level can be torn down as well.
    delete g_pBLCheckPointManager;
    delete g_pBLGameUI;
    delete g_pBLGameProcess;
    delete g_pBLAI;
    delete g_pBLTerrain;
    delete g_pBLSceneLoader;
    ZK.DeleteAllResource(Zelkor::ZK_RESOURCE_TERRAIN);
    ZK.DeleteAllResource(Zelkor::ZK_RESOURCE_CAMERA);
    // The level's engine sounds go.
    if (g_pBLSoundManager && g_pBLSoundManager->IsRunning())
        g_pBLSoundManager->FreeEngineSounds();
    CloseMovie();
    if (m_pWater)
        m_pWater->Clear();
    // Gives back the volume taken by the fade above, or by a movie that was closed just now, as
    // CloseMovie does not restore it. The saved value is kept until LoadLevelSynch or
    // OnMovieFinished clears it.
    if (m_fSavedMusicVolume != 0.0f)
        music = m_fSavedMusicVolume;
    delete g_pBLSelection;
    // The animator outlives the level, so anything still in it at this point was missed by the
    // steps above.
    if (g_pBLAnimator && !g_pBLAnimator->CheckEmpty())
        BL_Util::GetMainLog().Warning("The animator still holds objects after the unload");
}

// A non-null name wins over file. The result is null only when the chosen text is empty: an object
// whose model did not load is still returned. m_SceneObjects owns the object, and callers must not
// delete it.
BLObject* BLGameApplication::LoadObject(const char* name, const std::string& file) {
    const std::string modelFile = name ? std::string(name) : file;
    if (modelFile.empty())
        return nullptr;
    // The break leaves only the search. After the report a second object of the same file is still
    // made and added.
    for (BLObject* object : m_SceneObjects)
        if (object->m_Name == modelFile) {
            const std::string text =
                "Object from the same file '" + modelFile + "' is already loaded!";
            BL_Util::GetMainLog().Error("%s", text.c_str());
            ZK.FatalError(text.c_str(), "Error");
            break;
        }
    auto* object = new BLObject();
    // An object whose model is missing keeps its name, so that the scene
    // still saves it and its entities unchanged.
    if (!object->LoadModel(modelFile)) {
        BL_Util::GetMainLog().Message("Model \"%s\" did not load", modelFile.c_str());
        object->m_Name = modelFile;
    }
    // Two models are known by their exact path, upper and lower case included, and serve the logic
    // core as markers. It only borrows them; they stay in the scene's list.
    if (g_pBLAI) {
        if (modelFile == "Trigger/Trigger.zko")
            g_pBLAI->m_pTriggerMarker = object;
        else if (modelFile == "SpawnPoint/SpawnPoint.zko")
            g_pBLAI->m_pSpawnMarker = object;
    }
    m_SceneObjects.push_back(object);
    return object;
}

// A mission that is still running is closed and deleted before the next is made, so there is one
// at a time. The new one is reached through g_pBLMission, as the result of Create is not used.
void BLGameApplication::CreateMission(const std::string& name) {
    if (g_pBLMission) {
        g_pBLMission->OnClose();
        delete g_pBLMission;
    }
    // Every network game plays the network mission, whatever the map. A name
    // without a mission is reported and leaves the level without one.
    BLMission::Create(IsNetGame() ? std::string("level99") : name);
}

// Slots run from 0 to 5; any other number, or a missing interface, gives null. The answer comes
// from the interface, which UnloadLevel deletes, so it should not be kept beyond the level.
const BLSaveSlotInfo* BLGameApplication::GetSaveSlotInfo(int slot) const {
    if (slot < 0 || slot >= 6)
        return nullptr;
    return g_pBLGameUI ? g_pBLGameUI->GetSaveSlotInfo(slot) : nullptr;
}

int BLGameApplication::LoadTextureFrames(const std::string& pattern, int most,
                                         std::vector<Zelkor::ZKTexture*>& frames) {
    // Each frame is looked for first: the end of the sequence is no error.
    for (int i = 1; i <= most; ++i) {
        char name[260];
        std::snprintf(name, sizeof name, pattern.c_str(), i);
        if (!ZK.FileSystem.FileExists(name))
            break;
        Zelkor::ZKTexture* texture = ZK.LoadTexture(name, 0);
        if (!texture)
            break;
        frames.push_back(texture);
    }
    return static_cast<int>(frames.size());
}

void BLGameApplication::PreloadCommonResources() {
    // The scene target marks the work as done: a second call returns at once until
    // ReleaseCommonResources has cleared it. Without a device nothing is loaded.
    if (!ZK.Device || m_pSceneTarget)
        return;
    BLGameSettings& settings = g_GameSettings;
    // The loaders below take names relative to the current folder, so each group of files needs
    // its own ChangeDir before it.
    ZK.FileSystem.ChangeDir(settings.MakeRootPath("Media/Textures"));
    ZK.SetTextureFormat(16);
    for (const char* model : ProjectileModels)
        LoadProjectileModel(model);

    ZK.FileSystem.ChangeDir(settings.MakeRootPath("Media/Textures/Particles"));
    LoadTextureFrames("ExplosionTankShell/TShell_%02d.dds", 100, m_TankShellFrames);
    CreateSpaceWarpEffect();

    ZK.FileSystem.ChangeDir(settings.MakeRootPath("Media\\ShaderFX"));
    // A missing effect file is logged and left out: the engine's own report
    // is a message box that ends the game where no one can answer it.
    auto loadEffect = [](const char* file) -> Zelkor::ZKMaterialEffect* {
        if (ZK.FileSystem.FileExists(file))
            return ZK.LoadMaterialEffect(file, 0);
        BL_Util::GetMainLog().Error("Effect file %s is missing", file);
        return nullptr;
    };
    m_pUnitEffect = loadEffect("SkinnedMesh.fx");
    m_pWorldEffect = loadEffect("StaticMesh.fx");
    m_pDecalEffect = loadEffect("Decal.fx");
    m_pDecalLightingEffect = loadEffect("DecalLighting.fx");
    // Static decals draw with the shared decal effects.
    BLStaticTerrainDecal::s_pDecalEffect = m_pDecalEffect;
    BLStaticTerrainDecal::s_pDecalLightingEffect = m_pDecalLightingEffect;
    m_pParticlesEffect = loadEffect("Particles.fx");
    m_pPostProcessEffect = loadEffect("PostProcess.fx");
    // Must follow the loading of the effects, because the parameters are looked up in them.
    LookUpEffectParams();
    ComputeTexelSizes();
    CreateScreenQuad();

    // Flag 16 makes the depth target only. The shadow map has its own flag, 32, and is not made
    // here.
    ApplySettings(16);
    m_pSceneTarget = ZK.CreateRenderTextureFormat(settings.r_ScreenWidth, settings.r_ScreenHeight,
                                                  "RTRefraction", D3DFMT_A8R8G8B8);
    // CreateLightingLookup looks for its file in the current folder, which was ShaderFX until
    // here.
    ZK.FileSystem.ChangeDir(settings.MakeRootPath("Media/Textures"));
    CreateLightingLookup();
}

void BLGameApplication::ReleaseCommonResources() {
    // The pointer is taken by reference, so the member itself becomes null after the delete. This
    // allows calls after a partial preload, or twice in a row.
    auto release = [](auto*& resource) {
        if (resource)
            ZK.DeleteResource(resource);
        resource = nullptr;
    };
    release(m_pSceneTarget);
    release(m_pLightingLookup);
    release(m_pSpecularLookup);
    release(m_pUnitEffect);
    release(m_pWorldEffect);
    release(m_pDecalEffect);
    release(m_pDecalLightingEffect);
    // The static decals hold plain copies of the two effect pointers, which would otherwise point
    // to deleted effects.
    BLStaticTerrainDecal::s_pDecalEffect = nullptr;
    BLStaticTerrainDecal::s_pDecalLightingEffect = nullptr;
    release(m_pParticlesEffect);
    release(m_pPostProcessEffect);
    for (Zelkor::ZKTexture*& frame : m_TankShellFrames)
        release(frame);
    m_TankShellFrames.clear();
    ReleaseScreenQuad();
    // The particle engine has to let go of the depth texture before it is deleted.
    if (m_pDepthTexture) {
        ZK.ParticleEngine.SetRefractionTexture(nullptr);
        release(m_pDepthTexture);
    }
    ReleasePostTargets();
    ReleaseProjectileModels();
    ReleaseSpaceWarpEffect();
    // The parameters were looked up in the effects released above and mean nothing without them.
    m_EffectParams = {};
}

// The flags are bits and can be combined: 48 renews both the shadow map (32) and the depth target
// (16). Any of 1, 2, 4, 8 and 128 puts the game interface, if there is one, into state 19. A flag
// such as 64 does nothing here.
void BLGameApplication::ApplySettings(int flags) {
    if ((flags & (1 | 2 | 4 | 8 | 128)) && g_pBLGameUI)
        g_pBLGameUI->SetState(19);
    // The old map is always deleted first. With a shadow quality of 0 no new one is made, and
    // RenderTarget stays null.
    if (flags & 32) {
        Zelkor::ZKShadowMapEngine& shadows = ZK.ShadowMapEngine;
        if (shadows.RenderTarget)
            ZK.DeleteResource(shadows.RenderTarget);
        shadows.RenderTarget = nullptr;
        if (g_GameSettings.r_ShadowQuality > 0) {
            const int size = ShadowMapSize(g_GameSettings.r_ShadowQuality);
            shadows.MapWidth = size;
            shadows.MapHeight = size;
            // The matrix turns projected x and y from -1..1 into texture coordinates 0..1, with y
            // flipped because v runs downwards, and shifts by half a texel. For a size of 1024 the
            // offset is 0.49951, so x = -1 lands at about -0.0005 and x = 1 at 0.9995.
            const float offset = 0.5f - 0.5f / static_cast<float>(size);
            shadows.TextureAdjustment = D3DXMATRIX(0.5f, 0.0f, 0.0f, 0.0f,  //
                                                   0.0f, -0.5f, 0.0f, 0.0f, //
                                                   0.0f, 0.0f, 1.0f, 0.0f,  //
                                                   offset, offset, 0.0f, 1.0f);
            // The last two arguments are the far corner and not a size, so a map of 1024 passes
            // 1023.
            shadows.MapViewport.Open(0, 0, size - 1, size - 1);
            shadows.RenderTarget = ZK.CreateShadowMapPSTexture(size, size, "shadowmap");
            if (!shadows.RenderTarget)
                ZK.FatalError("Device does not support rendering to texture.", "");
        }
    }
    if (flags & 16) {
        // As on release, the particle engine gives the texture up before the delete. Both branches
        // below then make a new one.
        if (m_pDepthTexture) {
            ZK.ParticleEngine.SetRefractionTexture(nullptr);
            ZK.DeleteResource(m_pDepthTexture);
            m_pDepthTexture = nullptr;
        }
        if (g_GameSettings.r_DepthRendering) {
            m_pDepthTexture = ZK.CreateRenderTextureFormat(g_GameSettings.r_ScreenWidth,
                                                           g_GameSettings.r_ScreenHeight,
                                                           "DepthTexture", D3DFMT_R32F);
            ZK.ParticleEngine.SetRefractionTexture(m_pDepthTexture);
        } else {
            // A tiny cleared target keeps the effects' depth sampler bound.
            m_pDepthTexture = ZK.CreateRenderTextureFormat(8, 8, "DepthTexture", D3DFMT_R32F);
            if (m_pDepthTexture && ZK.Device) {
                // GetRenderTarget and GetSurfaceLevel each add a reference that has to be released
                // again. A surface still held would make a later reset of the device fail.
                IDirect3DSurface9* previous = nullptr;
                IDirect3DSurface9* surface = nullptr;
                ZK.Device->GetRenderTarget(0, &previous);
                if (m_pDepthTexture->D3DTexture &&
                    SUCCEEDED(m_pDepthTexture->D3DTexture->GetSurfaceLevel(0, &surface))) {
                    ZK.Device->SetRenderTarget(0, surface);
                    ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
                    surface->Release();
                }
                ZK.Device->SetRenderTarget(0, previous);
                if (previous)
                    previous->Release();
            }
            // The particle engine gets no texture in this case; the tiny one serves only the
            // effects' sampler.
            ZK.ParticleEngine.SetRefractionTexture(nullptr);
        }
    }
}

// A model that fails is deleted and reported, and does not enter the list. Positions in
// m_ProjectileObjects therefore match those in ProjectileModels only when each of them has loaded.
void BLGameApplication::LoadProjectileModel(const char* file) {
    auto* object = new BLObject();
    object->m_Name = file;
    if (!ZK.FileSystem.FileExists(file) || !BLProjectileLook::Load(*object, file)) {
        delete object;
        const char* text = "bRes = pObject->Create(TracerName[i])";
        BL_Util::GetMainLog().Error("%s", text);
        ZK.FatalError(text, "Error");
        return;
    }
    m_ProjectileObjects.push_back(object);
}

void BLGameApplication::ReleaseProjectileModels() {
    for (BLObject* object : m_ProjectileObjects)
        delete object;
    m_ProjectileObjects.clear();
}

void BLGameApplication::CreateSpaceWarpEffect() {
    if (m_pSpaceWarpEffect)
        return;
    // Loads the warps' shared model once, at start-up.
    m_pSpaceWarpEffect = new BLSpaceWarpFX();
    m_pSpaceWarpEffect->LoadResources();
}

void BLGameApplication::ReleaseSpaceWarpEffect() {
    // Taken out of the animator first, so that it keeps no pointer to the deleted warp.
    if (m_pSpaceWarpEffect && g_pBLAnimator)
        g_pBLAnimator->RemoveObject(m_pSpaceWarpEffect);
    delete m_pSpaceWarpEffect;
    m_pSpaceWarpEffect = nullptr;
}

// Makes the quad once; a second call, or one without a device, does nothing. If the buffer cannot
// be made, the terrain's shared pointers are left as they were.
void BLGameApplication::CreateScreenQuad() {
    IDirect3DDevice9* device = ZK.Device;
    if (!device || m_ScreenQuad)
        return;
    // Half a texel in texture coordinates: a width of 1024 gives about 0.00049. The lower bound of
    // 1 avoids a division by zero when no size is set yet.
    const float h = 0.5f / static_cast<float>(std::max(1, m_iWidth));
    const float k = 0.5f / static_cast<float>(std::max(1, m_iHeight));
    // Position x, y, z and texture u, v, shifted by half a texel.
    const float vertices[4][5] = {{-1.0f, -1.0f, 1.0f, h, 1.0f + k},
                                  {-1.0f, 1.0f, 1.0f, h, k},
                                  {1.0f, -1.0f, 1.0f, 1.0f + h, 1.0f + k},
                                  {1.0f, 1.0f, 1.0f, 1.0f + h, k}};
    // The managed pool lets Direct3D restore the buffer after a device reset, so the quad is not
    // rebuilt then.
    if (FAILED(device->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                          &m_ScreenQuad, nullptr))) {
        m_ScreenQuad = nullptr;
        return;
    }
    void* data = nullptr;
    if (SUCCEEDED(m_ScreenQuad->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, vertices, sizeof vertices);
        m_ScreenQuad->Unlock();
    }
    // The texture coordinates start at byte 12, after three floats of position. One vertex takes
    // 20 bytes, which a draw has to give as its stride.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    if (FAILED(device->CreateVertexDeclaration(elements, &m_ScreenQuadDecl)))
        m_ScreenQuadDecl = nullptr;
    // The terrain borrows both pointers without a reference of its own, so ReleaseScreenQuad has
    // to clear them too.
    BLTerrain::s_pScreenQuad = m_ScreenQuad;
    BLTerrain::s_pScreenQuadDecl = m_ScreenQuadDecl;
}

void BLGameApplication::ReleaseScreenQuad() {
    if (m_ScreenQuad)
        m_ScreenQuad->Release();
    if (m_ScreenQuadDecl)
        m_ScreenQuadDecl->Release();
    m_ScreenQuad = nullptr;
    m_ScreenQuadDecl = nullptr;
    BLTerrain::s_pScreenQuad = nullptr;
    BLTerrain::s_pScreenQuadDecl = nullptr;
}

// Tries the file first and builds the ramp if it is missing or does not load. The current folder
// must already be the textures folder.
void BLGameApplication::CreateLightingLookup() {
    if (ZK.FileSystem.FileExists("LightingLookup.dds")) {
        m_pLightingLookup = ZK.LoadTexture("LightingLookup.dds", 0);
        if (m_pLightingLookup)
            return;
    }
    // A ramp of 256 alpha values stands in for the file.
    std::uint8_t ramp[256];
    // Entry i holds i, a straight line from 0 to 255. The texture has one row of one byte a texel,
    // so a single copy fills it and the row pitch does not matter.
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    IDirect3DTexture9* texture = nullptr;
    if (ZK.Device && SUCCEEDED(ZK.Device->CreateTexture(256, 1, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED,
                                                        &texture, nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            std::memcpy(locked.pBits, ramp, sizeof ramp);
            texture->UnlockRect(0);
        }
        m_pLightingLookup = ZK.AddTextureDDS("LightingLookup.dds", texture, 256, 1, D3DFMT_A8);
    }
    if (!m_pLightingLookup) {
        // The raw texture is released only when the engine did not take it over; it is null when
        // its creation had failed.
        if (texture)
            texture->Release();
        BL_Util::GetMainLog().Error("Can't create lookup texture");
        ZK.FatalError("Can't create lookup texture", "Error");
    }
}

// Draws and shows one frame directly, without the normal render path, stretched over the viewport.
// The wide picture falls back to the normal one if its file is missing, and with neither an empty
// frame is shown. The texture is kept for later calls.
void BLGameApplication::ShowSplash() {
    if (!ZK.Device)
        return;
    ZK.FileSystem.ChangeDir(g_GameSettings.MakeRootPath("Media/Textures/Interface"));
    ZK.SetTextureFormat(16);
    if (!m_pSplashTexture) {
        if (IsWideScreen() && ZK.FileSystem.FileExists("SplashScreenLoading_wide.dds"))
            m_pSplashTexture = ZK.LoadTexture("SplashScreenLoading_wide.dds", 0);
        else if (ZK.FileSystem.FileExists("SplashScreenLoading.dds"))
            m_pSplashTexture = ZK.LoadTexture("SplashScreenLoading.dds", 0);
    }
    ZK.NewFrame();
    if (m_pSplashTexture)
        DrawScreenTexture(m_pSplashTexture->D3DTexture, 0.0f, 0.0f, m_Viewport.Width,
                          m_Viewport.Height);
    ZK.RenderFrame();
    ZK.Flip();
}

// Starts a movie; RenderMovieFrame then draws it frame by frame until OnMovieFinished. An aspect
// of 0 means the picture's own. With nextLevel set, the end of the movie asks for the following
// level. While m_pMovie is set, the frame update runs no game logic.
void BLGameApplication::PlayMovie(const std::string& name, bool nextLevel, float aspect,
                                  unsigned background) {
    const std::string path = g_GameSettings.MakeRootPath("Media\\Video\\" + name);
    if (!ZK.FileSystem.FileExists(path)) {
        // The logo sequence falls through to the main menu.
        if (m_iLogoState != 0) {
            m_iLogoState = 0;
            LoadLevelSynch("mainmenu", false);
        }
        return;
    }
    CloseMovie();
    m_pMovie = new BLMoviePlayer();
    if (!m_pMovie->Open(path, MovieResourceName)) {
        CloseMovie();
        return;
    }
    m_pMovie->m_pMovie->Play();
    m_fMovieAspect = aspect;
    m_bMovieNextLevel = nextLevel;
    m_uMovieBackground = background;
    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(0.0f, 0.0f);
    // The volume is put aside here and comes back through OnMovieFinished, or through UnloadLevel
    // if the level goes first.
    m_fSavedMusicVolume = g_GameSettings.s_MusicVolume;
    g_GameSettings.s_MusicVolume = 0.0f;
}

// May be called without a movie. It does not restore the game speed or the music volume; that is
// left to the callers.
void BLGameApplication::CloseMovie() {
    if (m_pMovie)
        m_pMovie->Close();
    delete m_pMovie;
    m_pMovie = nullptr;
    FreeSubtitleFont();
}

// Fits the picture into the window, centred and with its shape kept. A 1920x1080 window and an
// aspect of 4:3 give a width of 1440, from 240 to 1680, with bars at the sides. A 1280x1024 window
// and 16:9 give a height of 720, from 152 to 872. A size or aspect of 0 or less fills the window.
BLGameApplication::MovieRect BLGameApplication::FitMovie(float windowWidth, float windowHeight,
                                                         float aspect) {
    MovieRect rect{0.0f, 0.0f, windowWidth, windowHeight};
    if (aspect <= 0.0f || windowWidth <= 0.0f || windowHeight <= 0.0f)
        return rect;
    if (windowWidth / windowHeight > aspect) {
        const float width = windowHeight * aspect;
        rect.Left = (windowWidth - width) * 0.5f;
        rect.Right = rect.Left + width;
    } else {
        const float height = windowWidth / aspect;
        rect.Top = (windowHeight - height) * 0.5f;
        rect.Bottom = rect.Top + height;
    }
    return rect;
}

void BLGameApplication::RenderMovieFrame() {
    if (!m_pMovie || !m_pMovie->m_pMovie)
        return;
    Zelkor::ZKMovie* movie = m_pMovie->m_pMovie;
    movie->Update();
    {
        // Held while the movie's texture and sizes are read. The inner block ends before the
        // finish test, because OnMovieFinished deletes the movie and the guard must not unlock a
        // mutex that is gone.
        std::lock_guard lock(movie->Lock);
        if (ZK.Device)
            ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, m_uMovieBackground, 1.0f, 0);
        const float width = m_Viewport.Width, height = m_Viewport.Height;
        float aspect = m_fMovieAspect;
        if (aspect == 0.0f && movie->PictureHeight > 0.0f)
            aspect = movie->PictureWidth / movie->PictureHeight;
        const MovieRect rect = FitMovie(width, height, aspect);
        if (movie->Texture && movie->D3DTexture && movie->TextureWidth > 0.0f &&
            movie->TextureHeight > 0.0f) {
            // Only the picture part of the (larger) texture is shown.
            DrawScreenTexture(movie->D3DTexture, rect.Left, rect.Top, rect.Right, rect.Bottom,
                              movie->PictureWidth / movie->TextureWidth,
                              movie->PictureHeight / movie->TextureHeight);
        }
        if (m_iLogoState == 0) {
            // Logo movies show no subtitles. The factor turns 10,000 units of position into one
            // unit of subtitle time, so a position of 25,000,000 looks up 2,500.
            const std::string* text = m_pMovie->FindSubtitle(movie->GetPosition() * 0.0001f);
            if (text && !text->empty()) {
                // Made with the first subtitle shown, so a movie without any never needs it. If it
                // cannot be made, the text is left out and the next frame tries again.
                if (!g_pSubtitleFont)
                    g_pSubtitleFont = ZK.CreateXFont(24, 0, 700, 1, FALSE, 1, 0, 0, 0, "Tahoma");
                if (g_pSubtitleFont) {
                    // The text band is the bottom eighth of the window, moved down by 10 pixels:
                    // at 1024x768 it runs from row 682 to 767 and is 1023 wide.
                    RECT band{0, static_cast<LONG>(height - height / 8.0f + 10.0f),
                              static_cast<LONG>(width - 1.0f), static_cast<LONG>(height - 1.0f)};
                    g_pSubtitleFont->DrawTextWithShadow(nullptr, text->c_str(), -1, &band,
                                                        DT_CENTER | DT_WORDBREAK, 0xFFFFFFFF,
                                                        0xFF000000, 2);
                }
            }
        }
    }
    // Esc skips the movie.
    constexpr std::uint8_t EscapeKey = 0x01;
    // Nothing may follow this call, since it deletes the movie that the local pointer refers to.
    if (movie->GetPosition() >= movie->GetLength() || ZK.Input.IsKeyPressed(EscapeKey))
        OnMovieFinished();
}

// "level07" gives "level08", and "level09" gives "level10", as %d reads decimal despite the
// leading zero. "level15" is the last and leads to "mainmenu". A name without a number counts as 0
// and gives "level01".
std::string BLGameApplication::NextLevelName(const std::string& level) {
    int number = 0;
    if (std::sscanf(level.c_str(), "level%d", &number) != 1)
        number = 0;
    if (number + 1 > 15)
        return "mainmenu";
    char name[32];
    std::snprintf(name, sizeof name, "level%02d", number + 1);
    return name;
}

// Closes the movie and picks what comes next. Logo state 1 starts the second logo, state 2 loads
// the main menu; otherwise comes the next level, if the movie was started for that, or the current
// level's music.
void BLGameApplication::OnMovieFinished() {
    CloseMovie();
    if (g_pBLTimer)
        g_pBLTimer->ChangeSpeed(1.0f, 0.0f);
    // The volume comes back before another movie starts, because PlayMovie saves the current one.
    // Otherwise the second logo would save 0 and the music would stay silent.
    g_GameSettings.s_MusicVolume = m_fSavedMusicVolume;
    m_fSavedMusicVolume = 0.0f;
    if (m_iLogoState == 1) {
        // Set before PlayMovie, which replaces a missing logo file by the main menu only while the
        // logo state is not 0.
        m_iLogoState = 2;
        PlayMovie("sarn_logo.avi", false, 1.333333f, 0);
    } else if (m_iLogoState == 2) {
        m_iLogoState = 0;
        LoadLevelSynch("mainmenu", false);
    } else if (m_bMovieNextLevel) {
        m_bMovieNextLevel = false;
        // Called while a frame is being drawn, so the level is only requested, and the next frame
        // update loads it.
        RequestLoadLevel(NextLevelName(g_GameSettings.LevelName), false, m_bHostSideHumans);
    } else if (g_pBLSceneLoader && g_pBLSoundManager && !g_pBLSceneLoader->m_strMusicFile.empty()) {
        g_pBLSoundManager->PlayMusic(g_pBLSceneLoader->m_strMusicFile.c_str(), 1.0f, true);
    }
}
