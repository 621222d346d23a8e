// The game's application object: its fields, start-up and shutdown, the console
// commands, the frame update, the unit list and the small utility operations.
// Rendering, level loading, network start, post-processing and effect spawning
// add their operations in files of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_EffectSpawner.h"
#include "Foundation/Base/BL_EntityRules.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Base/BL_MissionMarkers.h"
#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Base/BL_PortalUnits.h"
#include "Foundation/Base/BL_UnitCodes.h"
#include "Foundation/Base/BL_UnitRoster.h"
#include "Foundation/Base/BL_WorldScene.h"
#include "Foundation/Base/BL_WorldUnits.h"
#include "App/Shell/ZK_Application.h"
#include "Core/Scene/ZK_Light.h"
#include "Core/State/ZK_Viewport.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "World/Effects/BL_PlacedParticleSystem.h"

class BLAppServices;
class BLBuildingUnit;
class BLCamera;
class BLCharacter;
class BLEntity;
class BLFog;
class BLLight;
class BLMission;
class BLObject;
class BLTracerBullet;
class BLTracerRocket;
class BLArtilleryShell;
class BLNapalm;
class BLTimeGhost;
class BLMoviePlayer;
class BLProcessWorker;
class BLSky;
class BLSpaceWarpFX;
class BLStopTime;
class BLSquareAttackTarget;
class BLUnit;
class BLWater;
struct BLSaveSlotInfo;

namespace Zelkor {
class ZKMaterial;
class ZKMaterialEffect;
class ZKRenderElement;
class ZKTexture;
} // namespace Zelkor
class IDirect3DTexture9;
class IDirect3DVertexBuffer9;
class IDirect3DVertexDeclaration9;

// The shared shader parameters, looked up once after their effects load.
struct BLEffectParams {
    // World effect.
    const char *TerrainSize = nullptr, *TerrainShadowMap = nullptr, *TerrainSelectionMap = nullptr,
               *NormalMapping = nullptr, *TerrainFoWMap = nullptr, *ShadowMapping = nullptr,
               *ShadowMapMatrix = nullptr, *ShadowMap = nullptr, *ShadowMapMask = nullptr,
               *ShadowTexelSize = nullptr, *DemonTexOn = nullptr, *DemonTex = nullptr,
               *EnvironmentMap = nullptr, *EnvironmentMapping = nullptr, *LightingLookup = nullptr,
               *SpecularLookup = nullptr, *CloudsMap = nullptr, *CloudsTexOffset = nullptr,
               *MaxAnisotropy = nullptr;
    // Unit effect.
    const char *SelectionBlink = nullptr, *SelectionBlinkColor = nullptr,
               *NumBonesPerVertex = nullptr, *Pointer = nullptr, *FrozenValue = nullptr;
};

// The render-time statistics record ("video load").
struct BLRenderTimeStats {
    double StartTime = 0.0, EndTime = 0.0, PreviousStartTime = 0.0;
    double DurationSum = 0.0, IntervalSum = 0.0;
    std::int32_t Count = 0;
    std::string Name = "video load";
    std::int32_t ScreenLine = 30;
    std::string Text;
    double Countdown = 0.0;
    double MinDuration = 3.4028234663852886e38; // the largest 32-bit float
    double MaxDuration = -3.4028234663852886e38;
};

class BLGameApplication : public ZKApplication,
                          public BLUnitRoster,
                          public BLEffectSpawner,
                          public BLNetState,
                          public BLGameState,
                          public BLWorldScene,
                          public BLAppShell,
                          public BLMissionMarkers,
                          public BLPortalUnits,
                          public BLWorldUnits,
                          public BLEntityRules {
public:
    BLGameApplication();
    ~BLGameApplication() override;
    // Makes the application (null: none) the one g_pGameApp and the lower
    // floors' views of it (g_pUnitRoster, g_pWorldScene, ...) reach.
    static void SetCurrent(BLGameApplication* app);
    // The full-screen quad of the post passes and of the ground's deferred
    // shading, made with the common resources.
    void CreateScreenQuad();
    void ReleaseScreenQuad();

    // The scene and the session are the application's own data, open to it and
    // its tests; the floors under it ask for them through the views' calls.
    using BLGameState::m_bLevelLoaded;
    using BLGameState::m_bLevelLoadPending;
    using BLGameState::m_bLoadingSavedState;
    using BLGameState::m_bLoadingScreenShown;
    using BLGameState::m_bMissionLoaded;
    using BLGameState::m_bSkippingCameraPath;
    using BLGameState::m_fFrameTime;
    using BLGameState::m_iEditorMode;
    using BLGameState::m_pServices;
    using BLGameState::m_SkirmishChoice;
    using BLWorldScene::m_bDrawUnits;
    using BLWorldScene::m_bHDRSupported;
    using BLWorldScene::m_bRenderWorld;
    using BLWorldScene::m_bWorldActive;
    using BLWorldScene::m_Cameras;
    using BLWorldScene::m_Characters;
    using BLWorldScene::m_LightObjects;
    using BLWorldScene::m_pCamera;
    using BLWorldScene::m_pDepthTexture;
    using BLWorldScene::m_pFog;
    using BLWorldScene::m_pFPSCamera;
    using BLWorldScene::m_PlacedParticleSystems;
    using BLWorldScene::m_pSceneTarget;
    using BLWorldScene::m_pSceneTextureSlot;
    using BLWorldScene::m_pSky;
    using BLWorldScene::m_pSunLight;
    using BLWorldScene::m_pUnitEffect;
    using BLWorldScene::m_pWater;
    using BLWorldScene::m_pWorldEffect;
    using BLWorldScene::m_SceneLights;
    using BLWorldScene::m_SceneObjects;
    using BLWorldScene::m_Viewport;

    // ---- Start-up and shutdown ----
    int Init(int netMode, const char* hostAddress) override;
    void FrameMove() override;
    // One logic step of FrameMove; false when the frame ends there.
    bool FrameMoveStep(bool first);
    void FrameMoveNet() override;
    void Render() override;
    void OnFrameEnd() override;
    void ShowDebugInfo() override;
    int Cleanup() override;
    bool IsNetGame() const override { return BLNetMode > 0; }
    bool IsServer() const override { return BLNetMode == 1; }
    bool IsRemotePlayerConnected() const override;
    void Quit();
    int ScreenWidth() const override { return m_iWidth; }
    int ScreenHeight() const override { return m_iHeight; }
    void RequestQuit(bool relaunch) override;
    static void OnEngineLog(const std::string& line);

    // The pieces of Init that decide something, kept apart for tests.
    static int ShadowMapSize(int shadowQuality);
    static void AddEffectDefines(int pixelShaderProfile, int shadersQuality);
    // Settings auto-detection's look at the drawing device: a software
    // renderer (Mesa's llvmpipe or softpipe named in the device's description)
    // gets the options screen's cheap choices: shadows, bloom, motion blur,
    // depth of field, the water's reflection and the depth image off, the
    // shaders low, deferred shading on; any other device keeps the settings
    // as they are.
    // True when it changed them.
    static bool ChooseSettingsForRenderer(const std::string& description);
    // Step 5: an exact 32-bit mode of the window size (after auto-detection,
    // else the largest smaller one), else a window of the desktop's size.
    // True when a mode was found.
    bool ChooseDisplayMode(int desktopWidth, int desktopHeight);
    // Step 13: below the requirement, quits, cleans up, reports and exits -1.
    void CheckShaderSupport(int vertexShaderProfile, int pixelShaderProfile);
    void RegisterCommands();

    // ---- Frame update ----
    void UpdateFrameSelection();
    // Who runs the game logic: the single-player frame, the network frame,
    // or one fast-forward step of a skipped camera path.
    enum class LogicStep { Frame, NetFrame, FastForward };
    // The parts of a logic step, in their order.
    enum class LogicPart { Orders, Tick, Units, Solve, Applied, Paths, Squads, Effects, Sound };
    // Told as each part of a logic step ends (the logic benchmarks time the parts).
    class LogicProbe {
    public:
        virtual ~LogicProbe() = default;
        virtual void PartDone(LogicPart part) = 0;
    };
    // The game logic of one frame, the one place that holds its order: the
    // pending orders of the local players, the logic tick, the collision
    // pool cleared, every unit's update, the pool solved, the units' pending
    // orders, the queued path requests (without a worker), the squads while
    // the local player has a selection, the short-lived effects, then the
    // ambient-sound timer and the sound manager. While the logic does not run
    // (editor, paused, waiting, logic off) a frame only refreshes the units'
    // models and visibility; a fast-forward step has no squads and no sound.
    // The game's frames, the camera-path skip, the replay tests and the logic
    // benchmarks all call it.
    void StepLogic(LogicStep kind, LogicProbe* probe = nullptr);

    // ---- Unit list ----
    void AddUnit(BLUnit* unit) override;
    void RemoveUnit(BLUnit* unit) override;
    void SortUnitsBySide() override;
    void RebuildSideSegments();
    UnitList::iterator GetSideUnitsBegin(int side) override;
    UnitList::iterator GetSideUnitsEnd(int side) override;
    BLSquareAttackTarget* CreateSquareAttackTarget(const D3DXVECTOR3& point) override;
    // ---- Effect spawning (App/Effects/BL_GameApplicationEffects.cpp) ----
    // Replicate is true for effects made here, false for the peer's copies.
    BLTracerBullet* FireTracerBullet(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                     float speed) override;
    BLTracerRocket* FireTankShell(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speed,
                                  bool scatter) override;
    BLArtilleryShell* FireArtilleryShell(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                         float gravity, float rise) override;
    BLArtilleryShell* FireArtilleryShellAt(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                           float gravity, float rise) override;
    // The fire when it burns until told (duration 0 or less), else null.
    BLNapalm* SpawnNapalm(const D3DXVECTOR3& point, float radius, float duration) override;
    void SpawnStopTime(const D3DXVECTOR3& point, float radius, float height,
                       bool replicate = true) override;
    // Null when the player cannot pay for the portal.
    BLTimeGhost* SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point, float direction,
                                float spread, bool free, bool replicate = true) override;
    void SpawnTimeReturn(int player, const D3DXVECTOR3& point, bool replicate = true) override;
    void SpawnTimeReturn(int player, BLUnit* centre) override;
    void SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height, float duration,
                               int player, bool replicate = true) override;
    void SpawnSpaceWarp(const D3DXVECTOR3& point, const D3DXVECTOR3& rotation,
                        const D3DXVECTOR3& scale, bool replicate = true) override;
    void SpawnExplosionWave(const D3DXVECTOR3& point, float radius, bool replicate = true) override;
    // A peer's effect message: checked, then its spawner runs without
    // replicating. False (and logged) when the message was dropped.
    bool HandleEffectMessage(const std::uint8_t* data, std::size_t size) override;
    void SetAllUnitsOwnership(bool own, bool force) override;
    void RestoreUnitsOwnership() override;
    static bool UnitGoesBefore(const BLUnit* a, const BLUnit* b);

    // ---- Utility operations ----
    void ForgetUnitAsTarget(BLUnit* unit) override;
    void ForgetShownUnit(BLUnit* unit) override;
    void DeselectLeavingUnit(BLUnit* unit) override;
    void ForgetProjectileTarget(const void* object) override;
    // Whether a live stop-time zone holds the point (BL_GameApplicationStopTime.cpp).
    bool IsInsideStopTime(const D3DXVECTOR3& point, bool ellipsoid,
                          float extraRadius) const override;
    void UpdateSquareTargets();
    void RemoveTrackedObject(const void* object) override;
    void RemoveFromUnitArray(const BLUnit* unit);
    void FindFreeId(BLPlacedParticleSystem* system, int id) override;
    void StartCameraPath(const std::string& file) override;
    void SkipCameraPath() override;
    void SetLoadingScreenShown(bool shown) override;
    void OnGameResumed();
    void ReplayUnitNetEvents() override;
    void CreateCoverUnits() override;
    bool IsMissionMarker(const BLObject* object) const override;
    bool PathCellSize(float* x, float* z) const override;
    bool AnyCellPassable(const int rect[4]) const override;
    void FreeEntityCells(const int rect[4]) override;
    void CreateCoverUnit(BLEntity& entity) override;
    const BLUpgrade* FindPortalUpgrade(int upgrade) const override;
    void ReleaseGhostUnit(BLTimeGhost& ghost) override;
    BLUnit* CreateReturnHero(int unitType, int player, const D3DXVECTOR3& portal,
                             float degrees) override;
    void ForEachTargetWithinXZ(const D3DXVECTOR3& point, float radius,
                               const std::function<void(BLUnit*)>& visit) override;
    void AlertUnitsNearSegment(const D3DXVECTOR3& point, const D3DXVECTOR3& previous,
                               float distance) override;
    int LocalCombatSide() const override;
    bool IsPlayerAllyOf(int player, int owner) const override;
    void CollectFogViewers(int range, int localSide, std::vector<BLFogViewer>& viewers,
                           std::vector<BLRevealedArea>& revealed) override;
    void ReinitSound() override;
    bool IsLocalSideZero() const override;
    bool IsWideScreen() const override;
    void StartRenderTiming();
    void EndRenderTiming();
    void DrawRenderTiming();

    // ---- Operations of the rendering, level, save, network and post-processing
    // parts (their files) ----
    void LoadLevelSynch(const std::string& name, bool fromSave);
    void RequestLoadLevel(const std::string& name, bool fromSave, bool hostSideHumans) override;
    void UnloadLevel();
    void PreloadCommonResources();
    void ReleaseCommonResources();
    void ApplySettings(int flags) override;
    void ShowSplash();
    void PlayMovie(const std::string& name, bool nextLevel, float aspect,
                   unsigned background) override;
    void RenderMovieFrame();
    void OnMovieFinished() override;
    void CloseMovie();
    // The level after one named "level%d" ("level01" for any other name),
    // "mainmenu" after the last.
    static std::string NextLevelName(const std::string& level);
    struct MovieRect {
        float Left, Top, Right, Bottom;
    };
    // The centred rectangle of that aspect inside the window (the window
    // itself for an aspect of 0 or below).
    static MovieRect FitMovie(float windowWidth, float windowHeight, float aspect);
    // Only a plain lower-case name ([a-z0-9_]+) of an existing level folder.
    static bool IsLevelNameAllowed(const std::string& name);
    // Asks the path worker to stop and waits for its acknowledgement, at most
    // that long (logged); true when it stopped.
    static bool StopAndWait(BLProcessWorker* worker, int timeoutMilliseconds);
    static constexpr int StopWaitMilliseconds = 5000;
    // Loads "pattern % 1", "% 2", ... up to most, stopping at the first missing.
    static int LoadTextureFrames(const std::string& pattern, int most,
                                 std::vector<Zelkor::ZKTexture*>& frames);
    // The waits of level loading and the music fade (tests shorten them: a test seam).
    static void (*s_pWait)(unsigned milliseconds);
    BLObject* LoadObject(const char* name, const std::string& file) override;
    void CreateMission(const std::string& name) override;
    const BLSaveSlotInfo* GetSaveSlotInfo(int slot) const;

    // ---- Save slots and quick save ----
    bool SaveGame(int slot, const std::string& userName) override;
    bool LoadGameFromSlot(int slot) override;
    bool QuickSave() override;
    bool QuickLoad() override;
    void SaveScreenshortImage(const std::string& slotFolder);
    // The save folder of the current profile ("" without one).
    static std::string GetSavesDir();
    // Writes the three level files and "fow.tga" of a save into folder (no
    // trailing backslash); true when every writer succeeded.
    bool WriteSaveFiles(const std::string& folder);
    void StopNetworkGame() override;
    bool StartServer(const std::string& serverData) override;
    bool StartClient(const std::string& host) override;
    static bool RequestLobbyServerList();
    static void RenderMethod();
    static void RenderShadowMapCasters(int split);
    // The mirrored scene the water reflects, drawn into its reflection target.
    void RenderReflectedScene() override;
    bool IsMissionOverlayOn() const;
    static void OnDeviceLost();
    static void OnDeviceReset();

    // ---- Frame rendering ----
    // The depth pass (r_DepthRendering) draws every model once more into
    // m_pDepthTexture (one float channel), with this bit in the model's render
    // flags for that draw. What the texture holds, for every effect that
    // writes or reads it (the "RenderDepth" techniques of the mesh, crown,
    // terrain and water effects, "PostProcess.fx" and the water surface): the
    // view distance of the nearest surface in world units (the clip
    // position's w), and 0 where nothing was drawn (the sky).
    static constexpr std::uint32_t DepthRenderFlag = 128;
    // Whose materials the render method sets up: the scene entity or the unit
    // being drawn (null between passes).
    static BLEntity* s_pCurrentEntity;
    static BLUnit* s_pCurrentUnit;
    // The frame's late entities (found by the object pass) and late buildings
    // (buildings the fog hides, found by the unit pass), for the depth pass.
    std::vector<BLEntity*> m_LateEntities;
    std::vector<BLBuildingUnit*> m_LateBuildings;
    // The device colour of the fog colour as stored (red in the high byte).
    static std::uint32_t FogClearColor(std::int32_t stored);
    struct HighlightInput {
        bool Alive = true, Selected = false;
        BLOwnership Ownership = BLOwnership::Outside;
        bool BlinkMark = false, SecondBlinkMark = false, UnderMouse = false;
        bool InSquad = false, SquadMemberUnderMouse = false;
        float ManaRegenSpeed = 0.0f;
    };
    struct Highlight {
        float Blink = 0.0f;
        bool SetColor = false; // false: the colour stays as it was
        D3DXVECTOR4 Color{0.0f, 0.0f, 0.0f, 0.0f};
    };
    static HighlightInput HighlightInputOf(const BLUnit& unit);
    static Highlight HighlightFor(const HighlightInput& in, float blinkSlow, float blinkFast);
    struct HiddenUnitInput {
        BLOwnership Ownership = BLOwnership::Outside;
        float UnitX = 0.0f, UnitZ = 0.0f, CameraX = 0.0f, CameraZ = 0.0f;
        bool Building = false, Alive = true, Hidden = false;
        float Visibility = 1.0f;
    };
    // Whether a unit is drawn again where objects hide it.
    static bool DrawnBehindObjects(const HiddenUnitInput& in);
    struct ShaderFlags {
        bool ShadowMapping = false, NormalMapping = true;
    };
    static ShaderFlags ShaderFlagsFor(int shadowQuality, bool hasObject, bool shadowReceiver,
                                      float cameraDistance, float lodDistance,
                                      float largestHalfExtent);
    // The editor's texts of the frame (e_ShowDebugInfo): X and Y from the
    // viewport's right and bottom edges where marked.
    struct EditorText {
        long X = 0, Y = 0;
        bool FromRight = false, FromBottom = false;
        std::string Text;
    };
    std::vector<EditorText> EditorTexts() const;
    // The walkable-map brush as the editor shows it after "EDIT WALK".
    static std::string WalkBrushText(int paintMode, float height, float cover);
    // The editor's camera path: a box around every point (the selected one
    // in the highlight colour) and lines joining the points.
    struct CameraPathLine {
        D3DXVECTOR3 From, To;
        std::uint32_t Color = 0;
    };
    static constexpr std::uint32_t CameraPathColor = 0xFFFFFFFFu; // RGBA, as ZKGraphics
    static constexpr std::uint32_t CameraPathSelectedColor = 0xFFFF00FFu;
    static std::vector<CameraPathLine> CameraPathLines(const BLCameraPath& path,
                                                       const BLCameraPathPoint* selected);
    void DrawCameraPath(const BLCameraPathPoint* selected);
    BLCameraPath& GetCameraPath() override { return m_CameraPath; }
    bool FogOn() const override;
    const Zelkor::ZKCamera* ViewCamera() const override;
    bool StrategicView(TurnAndZoom& view) const override;
    float FogFarDistance() const override;
    bool WaterHeightAt(const D3DXVECTOR3& point, float* height) const override;
    // The frames-per-second count (one second is 60 ticks).
    void CountFrame(float frameTime);
    // The main log's frame rate: frames drawn and the real seconds they took,
    // reported and restarted once a minute.
    struct FrameRateLog {
        static constexpr float PeriodSeconds = 60.0f;
        float Seconds = 0.0f;
        int Frames = 0;
        // One frame of `seconds`; true, with the frames a second of the
        // period in `rate`, when a period is full.
        bool Count(float seconds, float* rate);
    };
    FrameRateLog m_FrameRateLog;
    // ---- Overlays of the game and the editor (BL_GameApplicationOverlays.cpp) ----
    // The local player's hot-key group labels.
    void DrawSelectionOverlay();
    // Developer text: the first selected unit's debug lines and, in the
    // editor with one object selected, a line naming that object.
    void DrawEditorSelectionLabel();
    // The action the editor is making and, while shown, every action's area.
    void DrawActionAreas();
    // The editor's line for one selected object (a trigger, a spawn point or
    // any other model) and its height on the screen.
    static std::string EditorSelectionText(const BLEntity& entity);
    static long EditorSelectionLabelY(long viewportHeight, bool oneUnitSelected);
    float m_fFrameTimeSum = 0.0f;
    int m_iHiddenUnitsDrawn = 0;

    // ---- Post-processing ----
    void LookUpEffectParams();
    void SetSharedEffectParams();
    void CreateSpecularLookup(float exponent) override;
    void CopyBackBufferToSceneTexture() override;
    void EdgeDetectionPass();
    void BorderFogPass();
    void BloomPass();
    void DepthOfFieldPass();
    void MotionBlurPass();
    void ReleasePostTargets();
    // Texel sizes of the full and the half screen, from the screen size now.
    void ComputeTexelSizes();
    // The anisotropy the world effect gets for r_AnisotropicFiltering.
    static int MaxAnisotropyFor(int filtering);
    // Texel i of the specular lookup for an exponent.
    static std::uint8_t SpecularTexel(int i, float exponent);
    // Tests and the frame benchmark: when set, the frame's steps and post
    // passes are noted here, with the time each was reached (seconds) and
    // the device's draw calls until then.
    static std::vector<std::string>* s_pPassTrace;
    static std::vector<double>* s_pPassTimes;
    static std::vector<std::uint64_t>* s_pPassDraws;
    // With the trace: the calling thread's processor time at each step (ms),
    // not waiting for the device.
    static std::vector<double>* s_pPassCpu;
    static void NotePass(const std::string& step);
    // The motion blur's strength for a frame time in seconds (0: none).
    static float MotionBlurStrength(float frameSeconds);

    std::string m_strEngineLogPath;
    BLCameraPath m_CameraPath;
    bool m_bHDRActive = false;
    int m_iFrameCount = 0, m_iFramesPerSecond = 0;
    bool m_bCleanedUp = false;
    bool m_bDebugDraw = false;
    bool m_bInputByte = false;
    bool m_bPendingFromSave = false;
    std::string m_strPendingLevel;
    bool m_bHostSideHumans = false;
    bool m_bLevelFromSave = false;
    bool m_bRestartRequested = false;
    // Set with the quit flag: the program starts again once it has ended.
    bool m_bRelaunch = false;
    std::string m_strSaveFolder;
    std::list<BLSpaceWarpFX*> m_SpaceWarps;
    float m_fMovieAspect = 0.0f;
    bool m_bMovieNextLevel = false;
    unsigned m_uMovieBackground = 0;
    float m_fSavedMusicVolume = 0.0f;
    int m_iLogoState = 0;
    Zelkor::ZKTexture* m_pSplashTexture = nullptr;
    bool m_bShowActionAreas = false;
    Zelkor::ZKMaterialEffect* m_pDecalEffect = nullptr;
    Zelkor::ZKMaterialEffect* m_pDecalLightingEffect = nullptr;
    Zelkor::ZKMaterialEffect* m_pParticlesEffect = nullptr;
    Zelkor::ZKMaterialEffect* m_pPostProcessEffect = nullptr;
    BLEffectParams m_EffectParams;
    Zelkor::ZKTexture* m_pLightingLookup = nullptr;
    Zelkor::ZKTexture* m_pSpecularLookup = nullptr;
    std::vector<Zelkor::ZKTexture*> m_TankShellFrames;
    BLSpaceWarpFX* m_pSpaceWarpEffect = nullptr;
    IDirect3DVertexBuffer9* m_ScreenQuad = nullptr;
    IDirect3DVertexDeclaration9* m_ScreenQuadDecl = nullptr;
    // Bloom's half-size targets: made on the first bloom pass, released by a
    // device loss (custom device resources) and made again afterwards.
    IDirect3DTexture9* m_BlurTextures[2] = {};
    D3DXVECTOR2 m_vFullTexelSize{0.0f, 0.0f}, m_vHalfTexelSize{0.0f, 0.0f};
    D3DXMATRIX m_PrevViewProj{};
    bool m_bConsoleEnabled = false;
    BLRenderTimeStats* m_pRenderTimeStats = nullptr;

    // Tests and the quit-after-frames switch: "quit" is asked for after this
    // many frames (0: never), counted in m_lFramesRun.
    long m_lQuitAfterFrames = 0;
    // How many frames the cut-scene fast-forward runs at most.
    static constexpr int MaxCameraPathSkipSteps = 60 * 60 * 10;

protected:
    int GetEditorMode() const override { return m_iEditorMode; }

    // The five projectile models of the effect pools.
    static constexpr const char* ProjectileModels[5] = {
        "Tracers/TracerBullet.X", "Tracers/TracerRocket.X", "Tracers/TracerRocketBig02.X",
        "Tracers/grenade.X", "FX/Kamikadze.X"};

private:
    void RenderWorld(bool timing);
    void RenderDepthPass();
    void DrawEditorTexts();
    int m_iFogOfWarFrame = 1;
    // The material whose texture stages the render method set last.
    static Zelkor::ZKMaterial* s_pStagesMaterial;
    std::vector<BLUnit*> m_SecondPassUnits;
    void LoadProjectileModel(const char* file);
    void ReleaseProjectileModels();
    void CreateSpaceWarpEffect();
    void ReleaseSpaceWarpEffect();
    void CreateLightingLookup();
    void RunUnitPass(bool network);
    // Each active unit's order from the collision pool, carried out.
    void ApplyPendingOrders();
    void RunEffects();
    void AddPendingUnits();
    // True while the unit pass walks m_Units: units made meanwhile wait here.
    bool m_bInUnitPass = false;
    std::vector<BLUnit*> m_PendingUnits;
    bool m_bEngineShutDown = false;
};

extern BLGameApplication* g_pGameApp;
