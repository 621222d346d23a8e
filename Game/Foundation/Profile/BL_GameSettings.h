// The one global settings record: the game root and level paths, the command
// line, the 62 console variables bound by pointer to its fields (and saved in
// "Dornhelm_Game.cfg"), and a few switches without variables. The user's
// folders (settings, profiles, logs) are the XDG folders, reached through the
// path aliases "<config>", "<data>" and "<state>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BLGameSettings {
    BLGameSettings() { SetDefaults(); }

    void SetDefaults();
    void RegisterAndLoad();
    void ClampValues();
    // Without a profile name: the last profile's folder, else the user's
    // settings folder.
    void Save(const char* profileName = nullptr);
    void LockForNetworkGame();
    void UnlockAfterNetworkGame();
    void SetRootFromProgramPath(const std::string& programPath);
    // Finds the XDG folders (unset or relative variables mean the defaults),
    // creates their "veltara" folders (0700) and points the aliases at them.
    void SetUserFolders();
    // Paths are returned by value; ScratchPath keeps the last one as well.
    std::string MakeRootPath(const std::string& relative);
    std::string GetFileTitle(const std::string& path);
    std::string GetFileName(const std::string& path);
    // The folder a profile's files live in ("" names the no-profile folder).
    std::string ProfileFolder(const std::string& name) const;
    // The user's own folder of a level ("<data>\\Levels\\<name>\\"), where the
    // editor saves; a level is read from there when it holds a scene, else
    // from the installed "Media\\Levels\\<name>\\".
    std::string UserLevelDir(const std::string& name) const;
    std::string LevelFolder(const std::string& name);

    static constexpr const char* FileName = "Dornhelm_Game.cfg";
    static constexpr int NumVariables = 62;

    std::string RootDir;
    std::string LevelDir;
    std::string ScratchPath;
    std::vector<std::string> Arguments;
    std::string LevelName;
    std::uint8_t IsMainMenu = 0;
    std::int32_t HDREnabled = 0;

    std::int32_t r_ShowHUD, r_AutoDetectSettings, r_ScreenWidth, r_ScreenHeight, r_UseWindowed,
        r_TerrainTextureQuality, r_ObjectsTextureQuality, r_ShadowQuality, r_AnisotropicFiltering,
        r_ShadersQuality, r_DeferredShading, r_WaterQuality, r_WireFrame, r_EdgeDetection,
        r_IceRender, r_BloomEnable, r_DOFEnable;
    float r_DOFNearBlur, r_DOFFarBlur, r_DOFFocalPlane, r_ShaderLODDist;
    std::int32_t r_MotionBlurEnable, r_TerrainSelfShadow, r_DepthRendering, s_SoundEnable;
    float s_SoundVolume;
    std::int32_t s_MusicEnable;
    float s_MusicVolume;
    std::int32_t s_SoundEngineOn;
    std::int32_t FogOfWarEnabled;
    std::int32_t g_FriendlyFire, g_UseSquads;
    float g_ScrollSpeed, g_CompDifficulty, g_ClickFilterRadius, g_ClickFilterTime;
    std::int32_t g_UnitsDirectionEnable, g_DamageIcon, g_UnitsSendDecalEnable,
        g_OccludedUnitsRender, g_NumLevelsAccessible, g_EnableEnemyUnitsOrder, g_AttackPushedMode,
        g_ShowUnitType, g_HUDAutohide, e_ShowDebugInfo, e_LogToFile;
    std::int32_t DebugKeysEnabled, EditorKeysEnabled;
    std::int32_t e_LogosEnable, e_AIEnable, e_FindEnemyEnable, e_LineOfSightEnable,
        e_ShowCompAIInfo, e_LocalPlayerBrainEnable, e_SomeEnable, e_ProfilerEnable;
    float e_PathFindingOneFrameTime;
    std::int32_t e_UpdateUnitsMapEnable, e_GatherTimeStats;
    std::int32_t PathSearchDump;
    std::int32_t e_CreateDefaultProfile, e_CameraPathWrite, e_BreakEntOptimization,
        e_GoToEditorOnStart, e_EnableManyTaskInstances;
    std::int32_t PathWorkerEnabled;

    // The user's folders as alias paths with a trailing backslash.
    std::string ConfigDir = "<config>\\"; // settings without a profile
    std::string DataDir = "<data>\\";     // profiles and saved games
    std::string StateDir = "<state>\\";   // the logs
};

extern BLGameSettings g_GameSettings;

// The reflected CRC-32 remainders (zlib's and PNG's polynomial), built at start.
extern std::uint32_t g_Crc32Table[256];

namespace BL_Util {
// The editor's file dialogs: the chosen path, or "" when cancelled or when
// there is no display; the current folder stays as it was.
std::string OpenFileDialog(const std::string& initialFile, const char* filter, const char* title,
                           const std::string& initialFolder);
std::string SaveFileDialog(const std::string& initialFile, const char* filter, const char* title,
                           const std::string& initialFolder);
} // namespace BL_Util
