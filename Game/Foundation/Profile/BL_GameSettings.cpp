// The settings record: its variable table (registration and file order,
// defaults, ranges, descriptions), loading with range checks, saving, the
// network-game lock, the root and user folders, and the CRC-32 table.
#include "Foundation/Profile/BL_GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Core/Engine/ZK_Engine.h"
#include "System/Win32.h"
#include "System/Win32Files.h"
#include "Dialogs/Dialogs.h"

// Binds one global settings record to the engine's named console variables and to the settings
// file. A constant table ties names to members, and setting defaults, registering, clamping and
// restoring after a network game all run from it. At startup the defaults come first, since they
// clear the root folder; the root and user folders follow, and loading comes last because it reads
// from both. Folder strings end in a backslash, so paths are built by plain concatenation. Several
// path helpers and the file dialogs also leave their result in ScratchPath, which the next such
// call overwrites.
BLGameSettings g_GameSettings;
// Filled during static initialization, before main. Static initializers in other source files may
// run earlier and cannot rely on its contents.
std::uint32_t g_Crc32Table[256];

namespace {

// One row of the table. The array has a fixed size of NumVariables, so adding or dropping a row
// means changing that number too: too many rows do not compile, and too few leave zeroed rows with
// a null Name at the end.
struct VariableDef {
    const char* Name;
    // Exactly one of Int and Float is set in a row, and code tests Int to choose the type. They
    // are member pointers, not addresses, so a row applies to whichever record it is used with.
    std::int32_t BLGameSettings::*Int;
    float BLGameSettings::*Float;
    // Integer rows keep their numbers as floats too, which is exact for whole numbers up to
    // 16777216. Min must not exceed Max, because std::clamp requires it.
    float Default, Min, Max;
    const char* Description;
};

// The registered name is made from the member's own name, so the two cannot drift apart. Renaming
// a member therefore also renames its variable.
#define INT_VAR(name, def, lo, hi, text)                                                           \
    { #name, &BLGameSettings::name, nullptr, def, lo, hi, text }
// The member must be a float, since its address goes into the Float slot.
#define FLOAT_VAR(name, def, lo, hi, text)                                                         \
    { #name, nullptr, &BLGameSettings::name, def, lo, hi, text }

// In registration order, which is also the order of the settings file.
const VariableDef Variables[BLGameSettings::NumVariables] = {
    INT_VAR(r_ShowHUD, 1, 0, 1, "Toggle HUD"),
    INT_VAR(r_ScreenWidth, 1024, 800, 2048, "Sets screen width"),
    INT_VAR(r_ScreenHeight, 768, 600, 1024, "Sets screen height"),
    INT_VAR(r_UseWindowed, 0, 0, 1, "Sets windowed mode"),
    INT_VAR(r_TerrainTextureQuality, 2, 0, 2, "Sets terrain texture detail (0..2)"),
    INT_VAR(r_ObjectsTextureQuality, 2, 0, 2, "Sets objects texture detail (0..2)"),
    INT_VAR(r_ShadowQuality, 2, 0, 3, "Sets shadows detail (0..3)"),
    INT_VAR(r_AnisotropicFiltering, 3, 0, 3, "Sets quality of anisotropic filtering (0..3)"),
    INT_VAR(r_ShadersQuality, 1, 0, 1, "Sets shaders complexity (0..1)"),
    INT_VAR(r_AutoDetectSettings, 1, 0, 1, "Enable settings auto detection when startup"),
    INT_VAR(r_DeferredShading, 0, 0, 1, "Enable deferred shading"),
    INT_VAR(r_WaterQuality, 1, 0, 1, "0 - low quality, 1 - high quality"),
    INT_VAR(r_WireFrame, 0, 0, 1, "Enable wireframe mode"),
    INT_VAR(r_EdgeDetection, 1, 0, 1, "Enable edge detection"),
    INT_VAR(r_IceRender, 0, 0, 1, "Enable rendering of Ice layer"),
    INT_VAR(r_BloomEnable, 1, 0, 1, "Enable bloom postprocess"),
    INT_VAR(r_DOFEnable, 0, 0, 1, "Enable Depth of Field postprocess"),
    FLOAT_VAR(r_DOFNearBlur, 1000.0f, 0, 100000, "DOF near blur depth"),
    FLOAT_VAR(r_DOFFarBlur, 40000.0f, 0, 100000, "DOF far blur depth"),
    FLOAT_VAR(r_DOFFocalPlane, 2000.0f, 0, 100000, "DOF focal plane depth"),
    FLOAT_VAR(r_ShaderLODDist, 15000.0f, 0, 100000, "Distance where shader LOD applying"),
    INT_VAR(r_MotionBlurEnable, 1, 0, 1, "Enable camera motion blur"),
    INT_VAR(r_TerrainSelfShadow, 0, 0, 1, "Terrain cast and receive shadow from itself"),
    INT_VAR(r_DepthRendering, 1, 0, 1,
            "Enables rendering to depth texture (don't change in console)"),
    INT_VAR(s_SoundEnable, 1, 0, 1, "Toggle Sound Enable"),
    FLOAT_VAR(s_SoundVolume, 1.0f, 0, 1, "Sets Sound Volume(0..1)"),
    INT_VAR(s_MusicEnable, 1, 0, 1, "Toggle Music Enable"),
    FLOAT_VAR(s_MusicVolume, 1.0f, 0, 1, "Sets Music Volume(0..1)"),
    INT_VAR(s_SoundEngineOn, 1, 0, 1, "Toggle Sound Engine On/Off"),
    INT_VAR(g_FriendlyFire, 0, 0, 1, "Toggle Friendly Fire"),
    FLOAT_VAR(g_ScrollSpeed, 1.0f, 0, 10, "Sets camera scroll speed"),
    INT_VAR(g_UseSquads, 1, 0, 1, "Toggle use squads"),
    FLOAT_VAR(g_CompDifficulty, 1.0f, 0, 1, "Sets Comp Difficulty(damage coef 0..1)"),
    FLOAT_VAR(g_ClickFilterRadius, 150.0f, 0, 500, "Sets Click Filter Radius"),
    FLOAT_VAR(g_ClickFilterTime, 0.0f, 0, 10, "Sets Click Filter Time"),
    INT_VAR(g_UnitsDirectionEnable, 1, 0, 1, "Toggle Units Direction"),
    INT_VAR(g_DamageIcon, 0, 0, 2, "0 = Disable Damage Icon, 1 = Helath, 2 = Health(Procent)"),
    INT_VAR(g_UnitsSendDecalEnable, 1, 0, 1, "Toggle UnitsSend Decal Enable"),
    INT_VAR(g_OccludedUnitsRender, 1, 0, 1, "Toggle rendering of occluded units parts"),
    INT_VAR(g_NumLevelsAccessible, 1, 1, 14, "Number of levels accessible from Main menu"),
    INT_VAR(g_EnableEnemyUnitsOrder, 0, 0, 1, "Cheat: Enables order about selected enemy unit"),
    INT_VAR(g_AttackPushedMode, 1, 0, 1, "Attack button is check-button (has pressed mode)"),
    INT_VAR(g_ShowUnitType, 1, 0, 1, "Show type of units over them"),
    INT_VAR(g_HUDAutohide, 0, 0, 1, "Turn on/off HUD autohide by default"),
    INT_VAR(e_ShowDebugInfo, 0, 0, 1, "Toggle Debug Info output"),
    INT_VAR(e_LogToFile, 1, 0, 1, "Toggle Logging console output to file"),
    INT_VAR(e_LogosEnable, 1, 0, 1, "Toggle Video Logos Enable"),
    INT_VAR(e_AIEnable, 1, 0, 1, "Toggle AI Enable"),
    INT_VAR(e_FindEnemyEnable, 1, 0, 1, "Toggle FindEnemy Enable"),
    INT_VAR(e_LineOfSightEnable, 1, 0, 1, "Toggle LineOfSight Enable"),
    INT_VAR(e_ShowCompAIInfo, 0, 0, 1, "Toggle Show CompAI Info"),
    INT_VAR(e_LocalPlayerBrainEnable, 0, 0, 1, "Toggle LocalPlayer Brain Enable"),
    INT_VAR(e_SomeEnable, 1, 0, 1, "Toggle Some Enable"),
    INT_VAR(e_ProfilerEnable, 0, 0, 1, "Toggle Profiler Enable"),
    FLOAT_VAR(e_PathFindingOneFrameTime, 0.2f, 0.001f, 3, "Time for PathFinding in one frame"),
    INT_VAR(e_UpdateUnitsMapEnable, 0, 0, 1, "Toggle Update UnitsMap Enable"),
    INT_VAR(e_GatherTimeStats, 0, 0, 1, "Gather time statistic between render and other"),
    INT_VAR(e_CreateDefaultProfile, 1, 0, 1, "Create default profile on start don't asking user"),
    INT_VAR(e_CameraPathWrite, 0, 0, 1,
            "Write game state on end of camera path move (script scene)"),
    INT_VAR(e_BreakEntOptimization, 0, 0, 1,
            "Turn on entity-map optimization for breakable entities"),
    INT_VAR(e_GoToEditorOnStart, 0, 0, 1, "Go to world-editor without mission start"),
    INT_VAR(e_EnableManyTaskInstances, 0, 0, 1, "Enable many instances of the task"),
};

#undef INT_VAR
#undef FLOAT_VAR

// The gameplay variables a network game takes away from the console.
const char* const NetworkLocked[] = {
    "g_FriendlyFire",    "g_UseSquads",
    "g_CompDifficulty",  "g_ClickFilterRadius",
    "g_ClickFilterTime", "g_UnitsDirectionEnable",
    "g_DamageIcon",      "g_UnitsSendDecalEnable",
    "e_ShowDebugInfo",
};

// Hands the engine the address of the member itself, so the record must outlive the registration.
// The type constant has to match the member's real type.
void Register(BLGameSettings& settings, const VariableDef& def) {
    using namespace Zelkor;
    if (def.Int)
        ZK.Vars.Register(def.Name, ZK_VAR_INTEGER, &(settings.*def.Int), def.Description);
    else
        ZK.Vars.Register(def.Name, ZK_VAR_FLOAT, &(settings.*def.Float), def.Description);
}

// Wrapping one side in std::string makes this compare characters rather than pointers. An unknown
// name gives null, which the caller has to check.
const VariableDef* FindDef(const char* name) {
    for (const VariableDef& def : Variables)
        if (std::string(def.Name) == name)
            return &def;
    return nullptr;
}

bool BuildCrcTable() {
    // Each entry is the remainder of one byte value, worked out bit by bit from the low end. For n
    // = 128, seven shifts bring c down to 1, and the eighth step yields 0xEDB88320; for n = 0 the
    // entry stays 0.
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        g_Crc32Table[n] = c;
    }
    return true;
}
// The returned bool exists so that the builder can run as an initializer.
const bool CrcTableBuilt = BuildCrcTable();

// The XDG base folder named by a variable: its value when absolute, else the
// default below the home folder.
std::filesystem::path XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // An empty or relative value fails this test and falls through to the default.
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the folder goes below /tmp. With HOME=/home/u and ".config" the
    // result is /home/u/.config.
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

// A backslash takes priority: slashes are looked at when the path has no backslash at all, so
// "a/b\c/d" becomes "a/b". The separator itself is dropped, and a path without one gives an empty
// string.
std::string CutAtLastSeparator(const std::string& path) {
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos)
        cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

} // namespace

// Must run before SetRootFromProgramPath, whose RootDir would be wiped here. ConfigDir, DataDir
// and StateDir are left alone.
void BLGameSettings::SetDefaults() {
    RootDir.clear();
    LevelDir.clear();
    ScratchPath.clear();
    Arguments.clear();
    LevelName.clear();
    IsMainMenu = 0;
    HDREnabled = 0;
    for (const VariableDef& def : Variables) {
        if (def.Int)
            this->*def.Int = static_cast<std::int32_t>(def.Default);
        else
            this->*def.Float = def.Default;
    }
    // These flags have no row in the table, so their defaults are set by hand; a new flag of this
    // kind also needs a place in ClampValues.
    FogOfWarEnabled = 1;
    DebugKeysEnabled = 0;
    EditorKeysEnabled = 0;
    PathSearchDump = 0;
    PathWorkerEnabled = 1;
}

void BLGameSettings::RegisterAndLoad() {
    using Zelkor::ZK;
    // Registration comes before loading, so that the names in the file have variables to land in.
    for (const VariableDef& def : Variables)
        Register(*this, def);
    // An empty name means there is no last profile, and the config folder itself is used.
    const std::string profile = SEUserProfileManager::LoadLastProfile();
    if (profile.empty()) {
        // The user's settings folder starts from the root's defaults.
        const std::string copy = ConfigDir + "default.cfg";
        // Copies just when the user has no such file yet, so an existing one is never overwritten
        // at startup.
        if (!ZK.FileSystem.FileExists(copy) && ZK.FileSystem.FileExists(RootDir + "default.cfg"))
            ZK.FileSystem.CopyFileA(RootDir + "default.cfg", copy);
    }
    // The bare file names below are relative to this folder, so the change of folder has to come
    // first.
    ZK.FileSystem.ChangeDir(ProfileFolder(profile));
    // A folder with neither the settings file nor its own "default.cfg" takes
    // the root's defaults rather than ending the program.
    if (!ZK.FileSystem.FileExists(FileName) && !ZK.FileSystem.FileExists("default.cfg") &&
        ZK.FileSystem.FileExists(RootDir + "default.cfg"))
        ZK.Vars.Load((RootDir + "default.cfg").c_str());
    else
        ZK.Vars.Load(FileName);
    // The loaded file may hold any number, so the range check follows whichever load ran.
    ClampValues();
}

// Brings values back to the nearest bound instead of rejecting them: an r_ScreenWidth of 5000
// becomes 2048, and 640 becomes 800.
void BLGameSettings::ClampValues() {
    for (const VariableDef& def : Variables) {
        if (def.Int) {
            std::int32_t& value = this->*def.Int;
            value = std::clamp(value, static_cast<std::int32_t>(def.Min),
                               static_cast<std::int32_t>(def.Max));
        } else {
            float& value = this->*def.Float;
            // Comparisons with NaN are false, so std::clamp would let it through; it becomes the
            // minimum instead, such as 0.001 for e_PathFindingOneFrameTime. Infinities clamp
            // normally.
            value = std::isnan(value) ? def.Min : std::clamp(value, def.Min, def.Max);
        }
    }
    // The on/off flags outside the table get the same treatment: -1 becomes 0 and 7 becomes 1.
    for (std::int32_t* flag : {&HDREnabled, &FogOfWarEnabled, &DebugKeysEnabled, &EditorKeysEnabled,
                               &PathSearchDump, &PathWorkerEnabled})
        *flag = std::clamp(*flag, 0, 1);
}

// A null name saves to the last used profile, while an empty string saves to the config folder,
// because ProfileFolder maps it there.
void BLGameSettings::Save(const char* profileName) {
    using Zelkor::ZK;
    if (profileName) {
        // Uses a full path, so the current folder does not change here.
        ZK.Vars.Save((ProfileFolder(profileName) + FileName).c_str());
        return;
    }
    // Unlike the branch above, this moves the program's current folder and leaves it there.
    ZK.FileSystem.ChangeDir(ProfileFolder(SEUserProfileManager::LoadLastProfile()));
    ZK.Vars.Save(FileName);
}

// Forces the debugging aids off and fog of war on, then unregisters the locked names. Of those
// nine variables only e_ShowDebugInfo is given a value here; this method assigns nothing to the
// other eight.
void BLGameSettings::LockForNetworkGame() {
    FogOfWarEnabled = 1;
    e_ShowDebugInfo = 0;
    DebugKeysEnabled = 0;
    EditorKeysEnabled = 0;
    for (const char* name : NetworkLocked)
        Zelkor::ZK.Vars.UnRegister(name);
}

// Meant to follow LockForNetworkGame, since otherwise it registers names that are still
// registered. The flags get the same fixed values as in the lock, not the ones held before the
// game.
void BLGameSettings::UnlockAfterNetworkGame() {
    FogOfWarEnabled = 1;
    e_ShowDebugInfo = 0;
    DebugKeysEnabled = 0;
    EditorKeysEnabled = 0;
    // All nine come back, so that a settings file saved later keeps them.
    for (const char* name : NetworkLocked)
        if (const VariableDef* def = FindDef(name))
            Register(*this, *def);
}

void BLGameSettings::SetRootFromProgramPath(const std::string& programPath) {
    // The first cut drops the program's name and the second its folder: "C:\Game\Bin\game.exe"
    // becomes "C:\Game\Bin", then "C:\Game", and RootDir ends as "C:\Game\". A bare file name
    // leaves just "\".
    RootDir = CutAtLastSeparator(CutAtLastSeparator(programPath)) + "\\";
    // The line is for the person at the terminal: the folder as the system writes it.
    std::string shown = RootDir;
    // Changes the copy alone; RootDir keeps its trailing backslash for the paths appended to it.
    std::replace(shown.begin(), shown.end(), '\\', '/');
    Zelkor::ZK.Log.AddString(("Game root dir: " + shown).c_str());
    // Affects capacity, not content, and longer paths still grow the string.
    ScratchPath.reserve(256);
}

// Must run before anything uses ConfigDir, DataDir or StateDir, as it sets both these strings and
// the aliases they begin with.
void BLGameSettings::SetUserFolders() {
    const struct {
        const char* Alias;
        const char* Variable;
        const char* Fallback;
    } folders[] = {
        {"<config>", "XDG_CONFIG_HOME", ".config"},
        {"<data>", "XDG_DATA_HOME", ".local/share"},
        {"<state>", "XDG_STATE_HOME", ".local/state"},
    };
    for (const auto& folder : folders) {
        const std::filesystem::path path = XdgFolder(folder.Variable, folder.Fallback) / "veltara";
        // Passing an error code keeps the filesystem calls from reporting failures by exception. A
        // folder that cannot be created still gets its alias.
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        // Replaces the mode on every call, for existing folders too, giving the owner full access
        // and everyone else none.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ignored);
        Platform::SetPathAlias(folder.Alias, path.string());
    }
    // The folder is stored under its alias, not its real path, so standard library calls need it
    // passed through Platform::ResolvePath first, as LevelFolder does.
    ConfigDir = "<config>\\";
    DataDir = "<data>\\";
    StateDir = "<state>\\";
}

std::string BLGameSettings::MakeRootPath(const std::string& relative) {
    // The sum is complete before the assignment, so a caller may pass ScratchPath itself as the
    // argument.
    ScratchPath = RootDir + relative;
    return ScratchPath;
}

// For the name "Foo" this gives "<data>\Levels\Foo\". It checks nothing on disk and leaves
// ScratchPath untouched.
std::string BLGameSettings::UserLevelDir(const std::string& name) const {
    return DataDir + "Levels\\" + name + "\\";
}

// A level in the user's data folder wins over one of the same name under Media, provided it has a
// Scene.xml. The Media path is returned unchecked, so it may name a folder that does not exist.
std::string BLGameSettings::LevelFolder(const std::string& name) {
    const std::string own = UserLevelDir(name);
    std::error_code error;
    // Without the test for an empty name, a Scene.xml lying directly in the Levels folder would
    // count as a level.
    if (!name.empty() &&
        std::filesystem::is_regular_file(Platform::ResolvePath(own + "Scene.xml"), error))
        return ScratchPath = own;
    return MakeRootPath("Media\\Levels\\" + name + "\\");
}

// Gives the name without folder or extension: "Media\Levels\Scene.xml" becomes "Scene". The null
// pointers with size 0 tell the splitter to skip those parts.
std::string BLGameSettings::GetFileTitle(const std::string& path) {
    char name[MAX_PATH] = {};
    _splitpath_s(path.c_str(), nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0);
    ScratchPath = name;
    return ScratchPath;
}

std::string BLGameSettings::GetFileName(const std::string& path) {
    char name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    _splitpath_s(path.c_str(), nullptr, 0, nullptr, 0, name, sizeof name, ext, sizeof ext);
    // The split-off extension keeps its dot, so the parts join without a separator: "Scene" and
    // ".xml" make "Scene.xml".
    ScratchPath = std::string(name) + ext;
    return ScratchPath;
}

// Both results end in a backslash, so callers append a file name directly.
std::string BLGameSettings::ProfileFolder(const std::string& name) const {
    if (name.empty())
        return ConfigDir;
    return SEUserProfileManager::ProfilesFolder() + name + "\\";
}

namespace BL_Util {

namespace {

// Asks for a file; the chosen path, or "" when cancelled (or with no display).
std::string AskFile(bool save, const std::string& initialFile, const char* filter,
                    const char* title, const std::string& initialFolder) {
    std::string folder = initialFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // Zero-filled, so the name copied in below is already terminated. The dialog also writes the
    // chosen path here.
    char file[MAX_PATH] = {};
    // The strict comparison keeps one byte for the terminator. A longer name is left out, and the
    // dialog starts with an empty one.
    if (initialFile.size() < sizeof file)
        std::copy(initialFile.begin(), initialFile.end(), file);
    // The fields are filled by position, so their order must match the structure. It points into
    // the local buffer and folder string, which both live until the dialog returns.
    OPENFILENAMEA request{nullptr,
                          filter,
                          file,
                          sizeof file,
                          folder.empty() ? nullptr : folder.c_str(),
                          title,
                          save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST};
    const BOOL chosen = save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request);
    // After a cancel the buffer may still hold the initial name, so the return value decides, and
    // ScratchPath is emptied rather than left with an older path.
    g_GameSettings.ScratchPath = chosen ? file : "";
    return g_GameSettings.ScratchPath;
}

} // namespace

std::string OpenFileDialog(const std::string& initialFile, const char* filter, const char* title,
                           const std::string& initialFolder) {
    // Opening asks for a file that already exists.
    return AskFile(false, initialFile, filter, title, initialFolder);
}

std::string SaveFileDialog(const std::string& initialFile, const char* filter, const char* title,
                           const std::string& initialFolder) {
    // Saving asks for confirmation before an existing file is chosen.
    return AskFile(true, initialFile, filter, title, initialFolder);
}

} // namespace BL_Util
