// The game application's start-up, console commands, quit, clean-up and
// destruction.
#include "App/Shell/BL_GameApplication.h"

#include <cstdlib>
#include <cstring>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_AppServices.h"
#include "Foundation/Support/BL_Timer.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Editor/BL_Editor.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"
#include "System/Win32Files.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_GotoPoint.h"
#include "World/Effects/BL_Lightning.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"
#include "World/Environment/BL_Water.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_Character.h"
#include "World/Objects/BL_StaticTerrainDecal.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;

// Brings the game up, takes its requests to quit or load, and takes it down again. Init makes the
// drawing device first, then sound, shader defines, console, shared resources and managers, and
// ends with the logo movie or the first level. Cleanup can be reached from Quit, from a failed
// shader check or from the destructor, and a flag lets its work be done once. The pointers below
// are views of one current application, set and cleared together by SetCurrent; callbacks without
// an object argument, such as the engine log's, find the application through them.
BLGameApplication* g_pGameApp = nullptr;
BLUnitRoster* g_pUnitRoster = nullptr;
BLEffectSpawner* g_pEffectSpawner = nullptr;
BLNetState* g_pNetState = nullptr;
BLGameState* g_pGameState = nullptr;
BLWorldScene* g_pWorldScene = nullptr;
BLAppShell* g_pAppShell = nullptr;
BLMissionMarkers* g_pMissionMarkers = nullptr;
BLPortalUnits* g_pPortalUnits = nullptr;
BLWorldUnits* g_pWorldUnits = nullptr;
BLEntityRules* g_pEntityRules = nullptr;

namespace {

// Makes a C string the engine's plain char pointers can own. It comes from malloc, so it must go
// back through std::free, as Cleanup does; null when the memory cannot be had.
char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Takes the pointer by reference, so the caller's own variable becomes null. Deleting null does
// nothing, so a second call is harmless.
template <typename T> void DeleteAndClear(T*& pointer) {
    delete pointer;
    pointer = nullptr;
}

} // namespace

// The reserved sizes only spare early reallocations and are no limits. With no units yet every
// side begins at the list's end, a valid iterator to compare with. The globals are set last, once
// these fields are ready.
BLGameApplication::BLGameApplication() {
    m_UnitArray.reserve(128);
    m_DrawnDeadUnits.reserve(32);
    m_FadingUnits.reserve(64);
    for (auto& begin : m_SideBegins)
        begin = m_Units.end();
    SetCurrent(this);
}

// Each assignment converts to a different base class, and with several bases the stored addresses
// can differ. They must therefore be made from the typed pointer, never by copying one global into
// another through a cast. Null stays null in all of them.
void BLGameApplication::SetCurrent(BLGameApplication* app) {
    g_pGameApp = app;
    g_pUnitRoster = app;
    g_pEffectSpawner = app;
    g_pNetState = app;
    g_pGameState = app;
    g_pWorldScene = app;
    g_pAppShell = app;
    g_pMissionMarkers = app;
    g_pPortalUnits = app;
    g_pWorldUnits = app;
    g_pEntityRules = app;
}

// Cleanup has to come before the engine's shutdown, because it still calls the engine to release
// lights, music and resources. An application whose Init did not finish skips both.
BLGameApplication::~BLGameApplication() {
    // Shots still flying hold engine resources (a rocket's light spot): they
    // go while the engine is up, whether or not a level was unloaded.
    BLTracerBullet::ReleaseFlying(m_Effects);
    if (m_bInitialized) {
        Cleanup();
        if (!m_bEngineShutDown) {
            m_bEngineShutDown = true;
            ZK.Shutdown();
        }
    }
    m_StopTimeZones.clear();
    m_SpaceWarps.clear();
    delete m_pRenderTimeStats;
    // A later application may have taken the globals over, and then they are left alone. They are
    // cleared only after Cleanup, so objects deleted there can still reach this application.
    if (g_pGameApp == this)
        SetCurrent(nullptr);
}

// A single-player game is not a server, so it takes the second return, where a null client gives
// false.
bool BLGameApplication::IsRemotePlayerConnected() const {
    // Only a network object knows its peer; without one nobody is connected.
    if (IsServer())
        return g_pBLNetServer && g_pBLNetServer->GetRemotePeerId() != BLNetServer::UnassignedId;
    return g_pBLNetClient && g_pBLNetClient->GetRemotePeerId() != BLNetClient::UnassignedId;
}

// The file is opened and closed for each line, so what was logged before a crash is already
// written. Appending relies on Init having emptied the file at start-up.
void BLGameApplication::OnEngineLog(const std::string& line) {
    if (!g_pGameApp)
        return;
    FILE* file = Platform::OpenFile(g_pGameApp->m_strEngineLogPath.c_str(), "ab");
    if (!file)
        return;
    std::fputs(line.c_str(), file);
    std::fputs("\r\n", file);
    std::fclose(file);
}

// Gives the side of the square shadow map in texels. Quality 0 still yields a 2 by 2 map, so Init
// can set up the shadow engine the same way at every quality. Values outside 0 to 2, negative ones
// too, get 2048.
int BLGameApplication::ShadowMapSize(int shadowQuality) {
    switch (shadowQuality) {
    case 0:
        return 2;
    case 1:
        return 512;
    case 2:
        return 1024;
    default:
        return 2048;
    }
}

// The profile tests add up: profile 7 with quality 0 defines PS_2_0, PS_3_0 and
// NO_PCF_SHADOW_MAPPING. The null pair must stay last, as it ends the list the way D3DX macro
// arrays end.
void BLGameApplication::AddEffectDefines(int pixelShaderProfile, int shadersQuality) {
    if (pixelShaderProfile >= 4)
        ZK.AddEffectDefine({"PS_2_0", "1"});
    if (pixelShaderProfile >= 7)
        ZK.AddEffectDefine({"PS_3_0", "1"});
    if (shadersQuality >= 1)
        ZK.AddEffectDefine({"COMPLEX_SHADERS", "1"});
    else
        ZK.AddEffectDefine({"NO_PCF_SHADOW_MAPPING", "1"});
    ZK.AddEffectDefine({nullptr, nullptr});
}

// Tries an exact match, then a smaller mode if the size was auto-detected, then a window. The size
// and the settings may change here, so Init calls it before anything uses m_iWidth or m_iHeight.
bool BLGameApplication::ChooseDisplayMode(int desktopWidth, int desktopHeight) {
    for (int i = 0; i < 255 && i < Zelkor::ZKEngine::MaxModes && ZK.Modes[i].Index != -1; ++i) {
        const Zelkor::ZK_MODE_DESCRIPTION& mode = ZK.Modes[i];
        if (mode.Width == m_iWidth && mode.Height == m_iHeight && mode.BitsPerPixel == 32)
            return true;
    }
    if (m_bScreenAutoDetected) {
        // A desktop larger than the settings allow: the largest 32-bit mode
        // within the size chosen, full screen, kept for the next start.
        const Zelkor::ZK_MODE_DESCRIPTION* best = nullptr;
        for (int i = 0; i < 255 && i < Zelkor::ZKEngine::MaxModes && ZK.Modes[i].Index != -1; ++i) {
            const Zelkor::ZK_MODE_DESCRIPTION& mode = ZK.Modes[i];
            // Area decides, and the first of two equal areas stays. For a wanted 1920 by 1200,
            // 1680 by 1050 (1,764,000 pixels) beats 1600 by 900 (1,440,000). Modes under 1024 by
            // 768 are passed over, which can leave none and lead to the window.
            if (mode.BitsPerPixel == 32 && mode.Width <= m_iWidth && mode.Height <= m_iHeight &&
                mode.Width >= 1024 && mode.Height >= 768 &&
                (!best || mode.Width * mode.Height > best->Width * best->Height))
                best = &mode;
        }
        if (best) {
            m_iWidth = g_GameSettings.r_ScreenWidth = best->Width;
            m_iHeight = g_GameSettings.r_ScreenHeight = best->Height;
            return true;
        }
    }
    // The settings, the fields and the engine's configuration must agree on the window, since
    // SetMode is called with these fields next.
    g_GameSettings.r_ScreenWidth = desktopWidth;
    g_GameSettings.r_ScreenHeight = desktopHeight;
    g_GameSettings.r_UseWindowed = 1;
    m_iWidth = desktopWidth;
    m_iHeight = desktopHeight;
    m_bWindowed = true;
    ZK.Config.Windowed = 1;
    if (m_hWnd)
        MoveWindow(m_hWnd, 0, 0, m_iWidth, m_iHeight, FALSE);
    return false;
}

bool BLGameApplication::ChooseSettingsForRenderer(const std::string& description) {
    // Lower case makes the search independent of how the driver spells its name.
    const std::string lower = BL_Util::ToLower(description);
    if (lower.find("llvmpipe") == std::string::npos && lower.find("softpipe") == std::string::npos)
        return false;
    // Every full-screen pass and the shadow map cost the rasteriser the
    // whole screen again. The water's reflection and the depth image (what
    // the border fog and the edges read) each draw the terrain once more: the
    // options screen's low water and image switch do without them. Its low
    // shaders spare the ground's normal map and highlight on every pixel;
    // deferred shading shades the ground once per pixel, not once per pixel
    // of every 4x4 block its small triangles touch.
    BLGameSettings& settings = g_GameSettings;
    settings.r_ShadowQuality = 0;
    settings.r_ShadersQuality = 0;
    settings.r_DeferredShading = 1;
    settings.r_WaterQuality = 0;
    settings.r_DepthRendering = 0;
    settings.r_BloomEnable = 0;
    settings.r_MotionBlurEnable = 0;
    settings.r_DOFEnable = 0;
    return true;
}

// Called from Init before m_bInitialized is set, where Quit returns at once; that is why Cleanup
// is called here as well. Had Quit done the work, the second call would return on m_bCleanedUp.
// ExitProcess does not unwind the stack, so nothing may be left for the destructor.
void BLGameApplication::CheckShaderSupport(int vertexShaderProfile, int pixelShaderProfile) {
    if (vertexShaderProfile >= 1 && pixelShaderProfile >= 4)
        return;
    Quit();
    Cleanup();
    ZK.FatalError("This game requires 3D accelerator card with VS 2.0+ and PS 2.0+ support.\n"
                  "Game will now exit",
                  "Unsupported videocard!");
    ExitProcess(static_cast<UINT>(-1));
}

// The handlers keep this application's address, so it must outlive any command the console runs.
// Quitting and loading a map only set flags, so the level is not torn down inside the console's
// own call.
void BLGameApplication::RegisterCommands() {
    ZK.Console.RegisterCommand("quit", ": Terminates the program",
                               [this](const std::string&) { m_bQuit = true; });
    ZK.Console.RegisterCommand("loadmap", ": Load level", [this](const std::string& name) {
        if (BLNetMode > 0)
            return;
        m_bLevelLoadPending = true;
        m_strPendingLevel = name;
        m_bWorldActive = false;
        m_bRenderWorld = false;
        m_bPendingFromSave = false;
    });
    ZK.Console.RegisterCommand("loadsave", ": Load save n[1-6]", [this](const std::string& text) {
        if (BLNetMode > 0)
            return;
        // Only the six slots exist: anything else (not a number too) is refused.
        char* end = nullptr;
        const long slot = std::strtol(text.c_str(), &end, 10);
        // The test on the end pointer refuses text such as "3x", and a number too large for a long
        // is clamped by strtol and fails the range. "3" passes and loads slot index 2.
        if (text.empty() || end == text.c_str() || *end != '\0' || slot < 1 || slot > 6) {
            ZK.Log.AddString("loadsave: the slot is a number from 1 to 6");
            return;
        }
        LoadGameFromSlot(static_cast<int>(slot) - 1);
    });
}

// Returns 0 on success and -1 when no display mode can be set. The steps depend on each other's
// results, so their order matters: the device before its capabilities are asked for, and the
// managers before the first level.
int BLGameApplication::Init(int netMode, const char*) {
    BLGameSettings& settings = g_GameSettings;
    BLNetMode = netMode;
    ZK.FileSystem.GoStartPath();
    ZK.TextureFolder = CopyText(settings.MakeRootPath("Media/Textures/"));
    ZK.EffectFolder = CopyText(settings.MakeRootPath("Media/ShaderFX/"));

    // The engine log goes beside the game's logs, in the user's log folder.
    if (settings.e_LogToFile) {
        m_strEngineLogPath = settings.StateDir + "engine_log.log";
        // Opening for writing empties the last run's log and also proves the path can be written;
        // the callback is installed only then.
        if (FILE* file = Platform::OpenFile(m_strEngineLogPath.c_str(), "wb")) {
            std::fclose(file);
            ZK.Log.SetCallback(OnEngineLog);
        }
    }

    m_iFrameCount = m_iFramesPerSecond = 0;
    ZK.Config.AlphaBackBuffer = 0;
    ZK.FileSystem.GoStartPath();
    ZK.Initialize();

    int desktopWidth = 0, desktopHeight = 0;
    s_GetDesktopSize(&desktopWidth, &desktopHeight);
    ChooseDisplayMode(desktopWidth, desktopHeight);

    // The OpenGL device first; where none can be had the frames still run on the
    // recording device, drawing nothing.
    int mode = 0;
    if (Platform::D3D9::GetBackend() == Platform::D3D9::BackendKind::OpenGL) {
        const auto handler = ZK.ErrorHandler;
        // A failure of this first attempt has a fallback, so the error handler is silenced for it
        // and put back before the next attempt.
        ZK.ErrorHandler = [](const char*, const char*) {};
        mode = ZK.SetMode(m_iWidth, m_iHeight);
        ZK.ErrorHandler = handler;
        if (mode != 1) {
            ZK.LogMessage(1, "No OpenGL device: frames are not drawn");
            Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::Recording);
        }
    }
    // Reached with mode still 0 when the backend was not OpenGL, or after the switch to the
    // recording device.
    if (mode != 1)
        mode = ZK.SetMode(m_iWidth, m_iHeight);
    if (mode != 1)
        return -1;
    const std::string device = Platform::D3D9::BackendDescription(ZK.Device);
    BL_Util::GetMainLog().Message("Drawing device: %s", device.c_str());
    // Before the shadow map and the effects are made from the settings.
    if (m_bScreenAutoDetected && ChooseSettingsForRenderer(device))
        BL_Util::GetMainLog().Message(
            "Software renderer: shadows, bloom, motion blur, depth of field, the water's "
            "reflection and the depth image off, shaders low, deferred shading on");
    ZK.SetD3DPipeline(1);
    // The far corner is the last pixel, not the size: 1023 and 767 for a 1024 by 768 device.
    m_Viewport.Open(0, 0, ZK.OutputDevice.Width - 1, ZK.OutputDevice.Height - 1);
    m_Viewport.SetActive();

    const bool logos = settings.IsMainMenu && settings.e_LogosEnable;
    if (!logos)
        ShowSplash();

    BLSoundManager* sound = new BLSoundManager();
    sound->StartSoundEngine();
    sound->LoadSounds();
    if (sound->IsRunning() && settings.s_MusicEnable)
        ZK.Media.MP3.Initialize();
    if (!logos)
        ShowSplash();

    const int pixelShaderProfile = ZK.Caps.GetPixelShaderProfile();
    AddEffectDefines(pixelShaderProfile, settings.r_ShadersQuality);
    // HDR asks for the same profile, 7, that turns on PS_3_0 in the effects.
    m_bHDRSupported = ZK.Caps.GetHDRSupport() && pixelShaderProfile >= 7;

    ZK.Script.InitializeCommonClasses();
    ZK.Script.SetExtension(".cfg");
    ZK.Script.SetPath(settings.MakeRootPath("Media\\Scripts"));

    ZK.FileSystem.GoStartPath();
    ZK.Console.SetPath(settings.MakeRootPath("Media/Console"));
    ZK.Console.Initialize(20, 1.0f, "Tahoma", "CBack.jpg", "CCommandLine.jpg");
    // Half the height that ChooseDisplayMode settled on, for example 384 for 768.
    ZK.Console.OpenOffset = m_iHeight / 2;
    ZK.Console.SlideSpeed = 20;
    RegisterCommands();

    CheckShaderSupport(ZK.Caps.GetVertexShaderProfile(), pixelShaderProfile);

    ZK.SetD3DPipeline(1);
    ZK.Settings.UseMeshObjects = 1;
    ZK.Settings.VertexShadersEnabled = 1;
    ZK.Settings.PixelShadersEnabled = 1;
    ZK.Settings.HardwarePipeline = 1;
    ZK.Settings.MipLevels = -1;
    ZK.Settings.TextureLOD = 0;

    PreloadCommonResources();
    m_pFog = new BLFog();
    m_pSky = new BLSky();
    m_pWater = new BLWater();
    m_pWater->CreateResources(); // without them the water is not drawn; the game goes on

    // The shadow effect below is named without a folder, so the current directory must be the
    // shader folder first.
    ZK.FileSystem.ChangeDir(settings.MakeRootPath("Media/ShaderFX"));
    const int shadowSize = ShadowMapSize(settings.r_ShadowQuality);
    ZK.ShadowMapEngine.Initialize("ShadowMapTechniques.fx", shadowSize, shadowSize, 1);
    ZK.ShadowMapEngine.SetStage(1);
    ZK.ShadowMapEngine.SetCasterCallback(RenderShadowMapCasters);
    ZK.ShadowMapEngine.SetReceiverCallback(nullptr);

    (new BLParticleSystemManager())->CreateMaterials(m_pParticlesEffect);
    ZK.ParticleEngine.SetRefractionTexture(m_pDepthTexture);

    // The new object is not kept here: it is used as g_pBLTimer from now on and deleted through
    // that pointer in Cleanup.
    new BLTimer();
    // Looks the application up at each call, so it answers false once the globals are cleared.
    BLTimer::s_IsNetworkGame = [] { return g_pGameApp && g_pGameApp->IsNetGame(); };
    ZK.Timer.Initialize(60);
    g_pBLTimer->Update();
    // The start-up's own ticks are no game time: the clock starts at 0 in
    // every run (a test that fixes each frame's ticks sees the same times).
    g_pBLTimer->m_fGameTime = 0.0f;
    m_fFrameTime = g_pBLTimer->m_fScaledFrameTicks;

    ZK.HDR.MiddleGray = 2.95f;
    ZK.HDR.ManualExposure = 1.9988f;
    ZK.HDR.EnableToneMap = 0;
    ZK.HDR.EnableBlueShift = 0;
    ZK.HDR.EnableManualExposure = 1;
    ZK.HDR.AutoLuminance = 1;

    BLExplosionTankShell::LoadResources();
    SEExplosionWater::LoadResources();
    BLStopTime::LoadResources();
    BLTimeGhost::LoadResources();
    BLTimeReturn::LoadResources();
    BLExplosionAirStrike::LoadResources();
    BLExplosionArtilleryWithTrails::LoadResources();
    BLLightning::LoadResources();

    new BLAnimator();
    new BLInput();
    (new BLEditor())->AttachGameWindow(ZK.WindowHandle);
    m_pServices = new BLAppServices();

    if (logos) {
        // While the logo state is not 0 no level has been loaded here, and Cleanup then skips
        // UnloadLevel. The movie's aspect is 4:3.
        m_iLogoState = 1;
        PlayMovie("KT_Logo.avi", false, 1.333333f, 0);
    } else {
        LoadLevelSynch(settings.LevelName, m_bPendingFromSave);
    }

    if (g_pBLSoundManager)
        g_pBLSoundManager->InitListener(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, -1, 0),
                                        D3DXVECTOR3(0, 0, 1));
    ZK.Selection.SetTest(0);

    // From here on Quit and the destructor do their full work.
    m_bInitialized = true;
    // The start-up's duration is no game time: a run whose frames have a
    // fixed length (a test script's) then has the same game times on any
    // machine.
    g_pBLTimer->SkipElapsed();
    // Runs after the level or movie has been started, so a loadmap in the script leaves a request
    // that replaces it later.
    ZK.Console.InterpretCommand("run autoexec.cfg");

    if (m_pSplashTexture) {
        ZK.DeleteResource(reinterpret_cast<Zelkor::ZKEngineResource*>(m_pSplashTexture));
        m_pSplashTexture = nullptr;
    }
    ZK.LostDeviceCallback = OnDeviceLost;
    ZK.ResetDeviceCallback = OnDeviceReset;
    // Every material the engine draws goes through the game's own method.
    ZK.ChangeRenderMethods(RenderMethod);
    return 0;
}

// Only leaves flags for the frame loop. A relaunch once asked for stays, even if a plain quit
// follows.
void BLGameApplication::RequestQuit(bool relaunch) {
    if (relaunch)
        m_bRelaunch = true;
    m_bQuit = true;
}

// SendMessage returns only after the window has handled WM_CLOSE, so everything is released before
// the window hears of it.
void BLGameApplication::Quit() {
    if (!m_bInitialized)
        return;
    m_bWorldActive = false;
    m_bRenderWorld = false;
    Cleanup();
    ZK.Active = 0;
    m_bPeekMessages = false;
    if (m_hWnd)
        SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    CloseMutex();
}

// Deletes in dependency order: the level first, then what its objects used. The flag is set at the
// end and turns later calls into no-ops that also return 0.
int BLGameApplication::Cleanup() {
    if (m_bCleanedUp)
        return 0;
    ZK.FileSystem.GoStartPath();
    if (m_iLogoState == 0)
        UnloadLevel();
    BLTracerBullet::ReleaseFlying(m_Effects);
    CloseMovie();
    // Asks the sound manager whether sound runs, so it must precede that manager's deletion below.
    if (g_pBLSoundManager && g_pBLSoundManager->IsRunning())
        ZK.Media.MP3.Shutdown();
    ZK.SceneLights.Clear();
    ReleaseCommonResources();

    delete g_pBLAnimator;
    // The animator's shutdown put every move marker back into its pool.
    BLGotoPoint::DeletePool();
    delete g_pBLUpgradeManager;
    delete g_pBLAllUnits;
    for (BLCharacter* character : m_Characters)
        delete character;
    m_Characters.clear();
    delete g_pBLInput;
    DeleteAndClear(m_pFog);
    DeleteAndClear(m_pSky);
    DeleteAndClear(m_pWater);
    delete g_pBLTimer;
    delete g_pBLEditor;
    delete g_pBLParticleSystemManager;
    delete g_pBLNetServer;
    delete g_pBLNetClient;
    delete g_pBLSoundManager;

    // These strings were made with malloc by CopyText, so delete would not fit them.
    std::free(ZK.TextureFolder);
    ZK.TextureFolder = nullptr;
    std::free(ZK.EffectFolder);
    ZK.EffectFolder = nullptr;
    DeleteAndClear(m_pServices);
    BLStaticTerrainDecal::DeleteAll();
    m_bCleanedUp = true;
    return 0;
}
