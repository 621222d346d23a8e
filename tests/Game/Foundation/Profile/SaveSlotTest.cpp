// Save slots and the quick save on a recording device: the slot folder's five
// files, "info.sav" and its 392-byte records, refused and failing saves, the
// quick save's level name file, the level folder that saves leave alone, loads
// from slots, and the thumbnail's crop and its device failures.
#include "Game/Foundation/Data/GameLevel.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Profile/BL_SaveFolders.h"
#include "Foundation/Profile/BL_Thumbnail.h"
#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Support/RecordingEngine.h"
#include "System/Win32.h"
#include "Terrain/ZK_Terrain.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"

namespace {

using GameLevel::ReadFile;
using GameLevel::WriteFile;

// SIGKILL cannot be caught, so the child stops in the middle of whatever it was writing. Waiting
// for it guarantees that it is gone before the caller looks at the files, and leaves no zombie.
void KillAndReap(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// Runs the game on a recording device with user folders of its own. Load brings up a level, the
// save calls write below Saves(), and LoadRequested carries out the load that a successful
// QuickLoad or LoadGameFromSlot only asks for.
class SaveSlotTest : public GameLevel::Fixture {
protected:
    SaveSlotTest() {
        Window = RecordingEngine::Start(1024, 768);
        StartServices();
    }
    // The level and the common resources go while the device still exists. Stopping the recording
    // engine comes last.
    ~SaveSlotTest() override {
        App.UnloadLevel();
        App.ReleaseCommonResources();
        // A test may have installed a device that lived on its stack, so the pointer is dropped
        // here even if that test ended early.
        BLThumbnailDevice::Set(nullptr);
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    // False loads the level as shipped, not from a save folder. A failed assertion leaves only
    // this helper, and the calling test goes on.
    void Load(const char* level) {
        App.PreloadCommonResources();
        App.LoadLevelSynch(level, false);
        ASSERT_TRUE(App.m_bLevelLoaded);
    }
    std::string Profiles() const { return Folders.Data() + "Profiles/"; }
    std::string Saves() const { return Profiles() + "Player/Saves/"; }
    // Loads the save that a load request names, as the next frame does.
    void LoadRequested() {
        // A request sets this flag and the level's name and loads nothing. The true below makes
        // the load read m_strSaveFolder.
        ASSERT_TRUE(App.m_bLevelLoadPending);
        App.LoadLevelSynch(App.m_strPendingLevel, true);
        ASSERT_TRUE(App.m_bLevelLoaded);
    }

    // Null when no recording device could be started. The tests that write saves skip themselves
    // then.
    HWND Window = nullptr;
};

// The record is the title in bytes 0 to 127, the name in 128 to 383, four unused bytes, and the
// flag at 388, which makes 392 with the bytes after it.
TEST(SaveSlotRecordTest, GoldenBytes) {
    BLSaveSlotInfo record;
    std::strcpy(record.m_szTitle, "Level 7 2008.09.29 14:05:09");
    std::strcpy(record.m_szName, "Mine");
    record.m_bSkirmish = 1;
    std::uint8_t bytes[BLSaveSlotInfo::Bytes];
    // The filler shows that WriteTo sets every byte: a gap or text tail left alone would keep 0xAA
    // where the expected record has 0.
    std::memset(bytes, 0xAA, sizeof bytes);
    record.WriteTo(bytes);
    std::uint8_t golden[BLSaveSlotInfo::Bytes] = {};
    // Copies the 27 characters only. The terminator is already there, as the array starts out as
    // zeros.
    std::memcpy(golden, "Level 7 2008.09.29 14:05:09", 27);
    std::memcpy(golden + 128, "Mine", 4);
    golden[388] = 1;
    EXPECT_EQ(std::memcmp(bytes, golden, sizeof bytes), 0);

    // Reading ignores bytes 384-387 and clips unterminated texts.
    std::memset(golden, 'x', 384);
    golden[385] = 7;
    BLSaveSlotInfo read;
    ASSERT_TRUE(read.ReadFrom(golden, sizeof golden));
    // A field of 128 bytes keeps 127 characters and its terminator, one of 256 keeps 255.
    EXPECT_EQ(std::strlen(read.m_szTitle), 127u);
    EXPECT_EQ(std::strlen(read.m_szName), 255u);
    EXPECT_EQ(read.m_bSkirmish, 1);
    // One byte short of a record is refused as a whole.
    EXPECT_FALSE(read.ReadFrom(golden, 391));
}

// Slot indices count from 0 and folder names from 1, so index 2 belongs to Slot03.
TEST_F(SaveSlotTest, SlotIndexTwoWritesSlot03) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    // This flag is followed through the test: it goes into byte 388 of the record, comes back with
    // the load request and is set again once the level has loaded.
    App.m_SkirmishChoice.Skirmish = true;
    ASSERT_TRUE(App.SaveGame(2, "My save"));
    for (const char* file : {"Scene.xml", "Mission.xml", "Units.xml", "fow.tga", "small_image.tga"})
        EXPECT_TRUE(std::filesystem::exists(Saves() + "Slot03/" + file)) << file;
    // The save is built in the ".new" folder and then put in place, so nothing of that name may
    // remain.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot03.new"));
    EXPECT_EQ(App.m_strSaveFolder, "<data>\\Profiles\\Player\\Saves\\Slot03\\");
    // A finished save leaves the world both running and drawn.
    EXPECT_TRUE(App.m_bWorldActive && App.m_bRenderWorld);

    const std::string info = ReadFile(Saves() + "info.sav");
    // Six slots of 392 bytes each. The file has its full size even when one slot is used.
    ASSERT_EQ(info.size(), 2352u);
    // Index 2 starts at byte 784.
    const char* record = info.data() + 2 * 392;
    int level = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The result counts the converted fields: the level and six parts of the time.
    ASSERT_EQ(std::sscanf(record, "Level %d %4d.%2d.%2d %2d:%2d:%2d", &level, &year, &month, &day,
                          &hour, &minute, &second),
              7);
    EXPECT_EQ(level, 60);
    EXPECT_STREQ(record + 128, "My save");
    EXPECT_EQ(record[388], 1);
    // Slots without a save carry the title "empty", which is also what makes a load from them
    // fail.
    EXPECT_STREQ(info.data(), "empty");

    // The fog of war as a 128 x 128 TGA with alpha, rows from the top.
    const std::string fow = ReadFile(Saves() + "Slot03/fow.tga");
    // An 18-byte header and four bytes a pixel, 65,554 bytes in all.
    ASSERT_EQ(fow.size(), 18u + 128 * 128 * 4);
    // Type 2 is an uncompressed true-colour image.
    EXPECT_EQ(fow[2], 2);
    // The low byte of the width. Without the cast, 128 would read as -128 where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(fow[12]), 128);
    EXPECT_EQ(fow[16], 32);
    // 0x20 puts the first row at the top, and the 8 counts the alpha bits.
    EXPECT_EQ(fow[17], 0x28);
    // A picture of 64 x 32, so 8210 bytes.
    EXPECT_EQ(ReadFile(Saves() + "Slot03/small_image.tga").size(), 18u + 64 * 32 * 4);

    // Loading it asks for the level from the slot folder.
    ASSERT_TRUE(App.LoadGameFromSlot(2));
    EXPECT_TRUE(App.m_bLevelLoadPending);
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    EXPECT_TRUE(App.m_bPendingFromSave);
    // The record's flag arrives here with the request, before any level is loaded.
    EXPECT_EQ(App.m_SkirmishChoice.Third, 1);
    EXPECT_NE(MainLog().find("Load game signal arrived, slot 2 level to load level60"),
              std::string::npos);
    App.LoadLevelSynch(App.m_strPendingLevel, true);
    EXPECT_TRUE(App.m_bLevelLoaded);
    EXPECT_EQ(App.m_Units.size(), 17u); // with four neutral bunkers, a cover and two helipads
    EXPECT_TRUE(App.m_SkirmishChoice.Skirmish);
}

// A saved game goes into its slot alone: the shipped level's folder (its
// ground's height map and layer mask above all) is neither rewritten nor added
// to; the editor's level save is what writes there.
TEST_F(SaveSlotTest, SavesLeaveTheLevelFolderAlone) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    namespace fs = std::filesystem;
    Load("level60");
    // Without loaded ground a save would have nothing to write into the level folder, and the
    // checks below would pass for no reason.
    ASSERT_TRUE(g_pBLTerrain && g_pBLTerrain->m_pTerrain && g_pBLTerrain->m_pTerrain->IsLoaded());
    const std::string level = Root + "/Media/Levels/level60";
    ASSERT_TRUE(fs::exists(level + "/height.tga"));
    ASSERT_TRUE(fs::exists(level + "/LayerMask.dds"));
    // An old stamp on every file shows a rewrite even of the same bytes.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& file : fs::directory_iterator(level)) {
        // Stamped before the bytes are read, so reading is the last thing done to the files ahead
        // of the first save.
        fs::last_write_time(file.path(), stamp);
        before[file.path().filename().string()] = ReadFile(file.path().string());
    }
    // Compares times, bytes and names at once: the maps also differ when a file was added or has
    // gone.
    const auto unchanged = [&](const char* after) {
        SCOPED_TRACE(after);
        std::map<std::string, std::string> now;
        for (const fs::directory_entry& file : fs::directory_iterator(level)) {
            EXPECT_EQ(fs::last_write_time(file.path()), stamp) << file.path();
            now[file.path().filename().string()] = ReadFile(file.path().string());
        }
        // Compared inside EXPECT_TRUE so that a failure does not print whole images.
        EXPECT_TRUE(now == before);
    };
    ASSERT_TRUE(App.SaveGame(0, "slot"));
    unchanged("a slot save");
    ASSERT_TRUE(App.QuickSave());
    unchanged("the quick save");

    // The editor's save of the level writes the ground's two files again.
    ASSERT_TRUE(g_pBLSceneLoader->SceneSave(level + "/Scene.xml", false));
    // The counterpart of the checks above: it shows that writing these two files does move the
    // stamp.
    for (const char* file : {"height.tga", "LayerMask.dds"})
        EXPECT_NE(fs::last_write_time(level + "/" + file), stamp) << file;
}

TEST_F(SaveSlotTest, RefusedAndFailingSavesKeepTheOldSlot) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    ASSERT_TRUE(App.SaveGame(0, "first"));
    // Both files are kept as bytes, to show later that a refused or failed save changed neither.
    const std::string info = ReadFile(Saves() + "info.sav");
    const std::string scene = ReadFile(Saves() + "Slot01/Scene.xml");

    // A finished match and a locked camera each refuse a save. Both are put back at once so that
    // the next refusal has a single cause.
    g_pBLGameProcess->m_bGameOver = true;
    EXPECT_FALSE(App.SaveGame(0, "over"));
    g_pBLGameProcess->m_bGameOver = false;
    App.m_pCamera->SetLocked(1);
    EXPECT_FALSE(App.SaveGame(0, "locked"));
    App.m_pCamera->SetLocked(0);
    // Valid indices run from 0 to 5, and these two lie just outside.
    EXPECT_FALSE(App.SaveGame(6, "seven"));
    EXPECT_FALSE(App.SaveGame(-1, "none"));
    EXPECT_EQ(ReadFile(Saves() + "info.sav"), info);

    // A writer that fails: the old slot stays, "info.sav" too.
    Zelkor::ZKTexture* fog = g_pBLTerrain->m_pFogOfWarTexture;
    // With no fog texture there is nothing to write as fow.tga, so the save fails after it has
    // begun. The pointer is put back right after the call.
    g_pBLTerrain->m_pFogOfWarTexture = nullptr;
    // Marks the scene. The failed save must not bring this name into Slot01, and the later good
    // one must.
    g_pBLSceneLoader->m_strMusicFile = "changed.mp3";
    EXPECT_FALSE(App.SaveGame(0, "broken"));
    g_pBLTerrain->m_pFogOfWarTexture = fog;
    EXPECT_EQ(ReadFile(Saves() + "info.sav"), info);
    EXPECT_EQ(ReadFile(Saves() + "Slot01/Scene.xml"), scene);
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot01.new"));
    // The match goes on after a save that failed.
    EXPECT_TRUE(App.m_bWorldActive);

    // A save over the slot replaces it.
    EXPECT_TRUE(App.SaveGame(0, "second"));
    EXPECT_NE(ReadFile(Saves() + "Slot01/Scene.xml").find("changed.mp3"), std::string::npos);
    // While a save is replaced its old folder stands aside under this name, and it has to be gone
    // afterwards.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot01.old"));
}

// Files may grow to a given size only (RLIMIT_FSIZE): every write past it
// fails as on a full disk, through the same calls the save makes.
class FileSizeLimit {
public:
    // Lowers only the soft limit. The hard one stays as it was, because a process without
    // privileges could not raise it again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_Saved);
        // Writing past the limit sends SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write return an error instead, so this comes before the limit is lowered.
        m_Signal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first. The other order would leave a moment in which a long write ends
    // the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        signal(SIGXFSZ, m_Signal);
    }

private:
    rlimit m_Saved{};
    sighandler_t m_Signal = SIG_DFL;
};

// A disk that fills up during a save, at a point in each of its files: the
// save fails, the player is told, the old save stays whole and loads; so do
// the profile and the name of the last one.
TEST_F(SaveSlotTest, SavesThatRunOutOfRoomKeepTheOldSave) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    SEUserProfileManager* profiles = SEUserProfileManager::Get();
    SEUserProfile* profile = profiles->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // Both saves, the profile and the last name are written once with room to spare. They are the
    // state that every failing round must leave as it was.
    ASSERT_TRUE(App.QuickSave());
    ASSERT_TRUE(App.SaveGame(0, "before"));
    ASSERT_TRUE(profile->Save());
    profiles->SaveLastProfile();
    const std::string info = ReadFile(Saves() + "info.sav");
    std::map<std::string, std::string> before;
    // Keys are paths below the profiles folder, so the loop further down can read each file again
    // from its key alone.
    for (const char* folder : {"QuickSave", "Slot01"})
        for (const auto& file : std::filesystem::directory_iterator(Saves() + folder))
            before["Player/Saves/" + (folder + ("/" + file.path().filename().string()))] =
                ReadFile(file.path().string());
    for (const char* file : {"last_profile.txt", "Player/profile.xml", "Player/Dornhelm_Game.cfg"})
        before[file] = ReadFile(Profiles() + file);
    // Also shows that the paths are right, since two missing files would compare as equal empty
    // strings.
    ASSERT_EQ(before["last_profile.txt"], "Player");
    // The size of the largest file gives the last limit: one byte less, and the smaller files
    // still fit while the largest does not.
    std::size_t largest = 0;
    for (const auto& [name, bytes] : before)
        largest = std::max(largest, bytes.size());
    // The expected text is taken from the UI template, so a change of wording does not matter. It
    // must not be empty, or an empty message would pass.
    const std::string cannot = g_pBLGameUI->FindUITemplate("HUDTxtMsgBoxCantSave")->Text;
    ASSERT_FALSE(cannot.empty());
    // The world changes, so a save that got through would differ.
    g_pBLSceneLoader->m_strMusicFile = "changed.mp3";

    // The limits let the save fail at different points: at the first byte, within short files,
    // within longer ones, and at the end of the largest.
    for (const rlim_t room : {rlim_t{0}, rlim_t{10}, rlim_t{4096}, rlim_t{largest - 1}}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes a file");
        g_pBLGameUI->m_pHUD->m_Messages.clear();
        // They start as true so that only a call that really returned false passes.
        bool quick = true, slot = true;
        {
            // The limit holds for the writes alone. Logs and test output may go to files too, so
            // it is lifted before anything is checked.
            const FileSizeLimit full(room);
            quick = App.QuickSave();
            slot = App.SaveGame(0, "after");
            // The results are not looked at here. What counts is the comparison of the files on
            // disk below.
            profile->Save();
            profiles->SaveLastProfile();
        }
        EXPECT_FALSE(quick);
        EXPECT_FALSE(slot);
        ASSERT_FALSE(g_pBLGameUI->m_pHUD->m_Messages.empty());
        EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages.front().Text, cannot);
        EXPECT_TRUE(App.m_bWorldActive && App.m_bRenderWorld);
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(ReadFile(Profiles() + name) == bytes) << name;
        EXPECT_EQ(ReadFile(Saves() + "info.sav"), info);
        // Neither a half-written folder nor one moved aside may stay behind after a failure.
        for (const char* aside : {"QuickSave.new", "QuickSave.old", "Slot01.new", "Slot01.old"})
            EXPECT_FALSE(std::filesystem::exists(Saves() + aside)) << aside;
    }
    // With room again, both old saves load.
    ASSERT_TRUE(App.QuickLoad());
    LoadRequested();
    ASSERT_TRUE(App.LoadGameFromSlot(0));
    LoadRequested();
    EXPECT_EQ(App.m_Units.size(), 17u);
}

TEST_F(SaveSlotTest, LoadsFromSlotsNeedATitledRecord) {
    // Nothing is saved in this test, so it does without the check for a recording device.
    Load("level60");
    for (int slot : {-1, 6, 7, 0, 5}) // 0 and 5 are "empty"
        EXPECT_FALSE(App.LoadGameFromSlot(slot)) << slot;
    EXPECT_FALSE(App.m_bLevelLoadPending);
}

TEST_F(SaveSlotTest, QuickSaveAndQuickLoad) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    // There is no quick save yet, so the player gets a message and no load is requested.
    EXPECT_FALSE(App.QuickLoad());
    // Asserted, not just expected, because the lines below read the first message.
    ASSERT_EQ(g_pBLGameUI->m_pHUD->m_Messages.size(), 1u);
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Text,
              g_pBLGameUI->FindUITemplate("HUDTxtNoQuickSave")->Text);
    EXPECT_FALSE(g_pBLGameUI->m_pHUD->m_Messages[0].Text.empty());
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Seconds, 5.0f);
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Color, 0xFFFF0000u);
    EXPECT_FALSE(App.m_bLevelLoadPending);

    App.m_SkirmishChoice.Skirmish = true;
    ASSERT_TRUE(App.QuickSave());
    // The level's name, a line break and the skirmish flag as a digit.
    EXPECT_EQ(ReadFile(Saves() + "QuickSave/levelname.txt"), "level60\n1");
    for (const char* file : {"Scene.xml", "Mission.xml", "Units.xml", "fow.tga"})
        EXPECT_TRUE(std::filesystem::exists(Saves() + "QuickSave/" + file)) << file;
    // The thumbnail and the record in info.sav belong to slots. A quick save writes neither.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "QuickSave/small_image.tga"));
    EXPECT_FALSE(std::filesystem::exists(Saves() + "info.sav"));
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages.back().Text,
              g_pBLGameUI->FindUITemplate("HUDTxtQuickSaveSuccessfull")->Text);

    ASSERT_TRUE(App.QuickLoad());
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    // The digit after the line break comes back in this field.
    EXPECT_EQ(App.m_SkirmishChoice.Third, 1);
    EXPECT_EQ(App.m_strSaveFolder, "<data>\\Profiles\\Player\\Saves\\QuickSave\\");

    // Without a digit the flag has to become 0, which also shows that the 1 from the load before
    // is not kept.
    WriteFile(Saves() + "QuickSave/levelname.txt", "level60\n");
    ASSERT_TRUE(App.QuickLoad());
    EXPECT_EQ(App.m_SkirmishChoice.Third, 0);
    // A name that would leave the levels folder is refused.
    WriteFile(Saves() + "QuickSave/levelname.txt", "..\\..\\x\n0");
    // The successful load above left the request set. Cleared here, it shows whether the refused
    // one sets it again.
    App.m_bLevelLoadPending = false;
    EXPECT_FALSE(App.QuickLoad());
    EXPECT_FALSE(App.m_bLevelLoadPending);
}

// The crop is as wide as the picture is high and half as high, the 2:1 shape of the thumbnail. For
// 1024 x 768 that is 768 x 384, so left is (1024 - 768) / 2 = 128 and top is (768 - 384) / 2 =
// 192.
TEST(ThumbnailTest, CropIsTheCentredHeightWideStrip) {
    struct Case {
        int Width, Height;
        RECT Expected;
    };
    for (const Case& c : {Case{1024, 768, {128, 192, 896, 576}},
                          Case{1280, 720, {280, 180, 1000, 540}}, Case{64, 32, {16, 8, 48, 24}}}) {
        const RECT crop = BLThumbnailCrop(c.Width, c.Height);
        EXPECT_EQ(crop.left, c.Expected.left) << c.Width;
        EXPECT_EQ(crop.top, c.Expected.top) << c.Width;
        EXPECT_EQ(crop.right, c.Expected.right) << c.Width;
        EXPECT_EQ(crop.bottom, c.Expected.bottom) << c.Width;
    }
}

// Fails one of the steps; the others go to the device.
class FailingDevice : public BLThumbnailDevice {
public:
    // Step picks the call that fails: 2 the render target texture, 3 the stretch, 4 the texture
    // read back into, 5 the read-back and 6 the file.
    explicit FailingDevice(int step) : Step(step) {}
    HRESULT CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) override {
        // Both textures come through this call and are told apart by their usage, so steps 2 and 4
        // can fail separately.
        if ((usage == D3DUSAGE_RENDERTARGET && Step == 2) || (usage == 0 && Step == 4))
            return E_OUTOFMEMORY;
        return BLThumbnailDevice::CreateTexture(width, height, usage, format, pool, texture);
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* rect,
                        IDirect3DSurface9* destination) override {
        // Noted before the step is tested, so the crop is known even when the stretch itself
        // fails.
        Crop = *rect;
        return Step == 3 ? D3DERR_INVALIDCALL
                         : BLThumbnailDevice::StretchRect(source, rect, destination);
    }
    HRESULT GetRenderTargetData(IDirect3DSurface9* target,
                                IDirect3DSurface9* destination) override {
        return Step == 5 ? D3DERR_DEVICELOST
                         : BLThumbnailDevice::GetRenderTargetData(target, destination);
    }
    HRESULT SaveTGA(const char* path, IDirect3DTexture9* texture) override {
        return Step == 6 ? D3DERR_INVALIDCALL : BLThumbnailDevice::SaveTGA(path, texture);
    }
    int Step;
    // Stays all zeros when an earlier step fails and StretchRect is never reached.
    RECT Crop{};
};

TEST_F(SaveSlotTest, DeviceFailuresAreLoggedAndTheSaveGoesOn) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    struct Case {
        int Step;
        const char* Text;
    };
    // The codes are those FailingDevice returns: 8007000e is E_OUTOFMEMORY, 8876086c
    // D3DERR_INVALIDCALL and 88760868 D3DERR_DEVICELOST. The path in the last text names
    // Slot02.new because the image is written before the folder is put in place.
    const Case cases[] = {
        {2, "Impossible to create small rt texture hr=8007000e; save will be without image"},
        {3, "Stretch rect doesn't work hr=8876086c; save will be without image"},
        {4, "Impossible to create small texture hr=8007000e; save will be without image"},
        {5, "Impossible to obtain render target data hr=88760868; save will be without image"},
        {6, "Impossible to save texture to file <data>\\Profiles\\Player\\Saves\\Slot02.new\\"
            "small_image.tga code 8876086c; save will be without image"},
    };
    for (const Case& c : cases) {
        FailingDevice device(c.Step);
        // The device lives for one pass of the loop only, so it is taken out again right after the
        // save.
        BLThumbnailDevice::Set(&device);
        // A missing picture is no reason to lose the save, so the call still succeeds.
        EXPECT_TRUE(App.SaveGame(1, "t")) << c.Step;
        BLThumbnailDevice::Set(nullptr);
        EXPECT_TRUE(std::filesystem::exists(Saves() + "Slot02/fow.tga"));
        EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot02/small_image.tga")) << c.Step;
        // The log grows from case to case, but each text differs, so an earlier line cannot
        // satisfy a later case.
        EXPECT_NE(MainLog().find(std::string("BLGameApplication::SaveScreenshortImage ") + c.Text),
                  std::string::npos)
            << c.Step;
        // At step 2 the sequence ends before the stretch and the crop is still zero.
        if (c.Step >= 3) {
            // The crop of the 1024 x 768 scene target.
            EXPECT_EQ(device.Crop.left, 128);
            EXPECT_EQ(device.Crop.bottom, 576);
        }
    }
    // Without the scene target.
    App.ReleaseCommonResources();
    // The scene target went with the common resources, and the save again succeeds without an
    // image.
    EXPECT_TRUE(App.SaveGame(1, "t"));
    EXPECT_NE(MainLog().find("SaveScreenshortImage no render target texture!; save will be "
                             "without image"),
              std::string::npos);
}

// The walkable map as it stood goes into every save ("passb.dat" and the
// entities layer) and comes back with it: a building's cells stay closed.
// The level's own ground files are not written.
TEST_F(SaveSlotTest, SavesKeepTheWalkableMapChangedInPlay) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    // Slot and quick save run through the same steps. Only the folder and the two calls differ.
    const struct {
        const char* Folder;
        std::function<bool(BLGameApplication&)> Save, Load;
    } cases[] = {
        {"Slot02", [](BLGameApplication& app) { return app.SaveGame(1, "map"); },
         [](BLGameApplication& app) { return app.LoadGameFromSlot(1); }},
        {"QuickSave", [](BLGameApplication& app) { return app.QuickSave(); },
         [](BLGameApplication& app) { return app.QuickLoad(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        Load("level60");
        BLPathFinder& finder = *g_pBLAI->m_pPathFinder;
        // The cell must start open, or finding it closed at the end would prove nothing.
        ASSERT_EQ(finder.Grid(0, 100, 101), 0);
        finder.MarkRect(100, 100, 101, 101, false); // a building went up
        // A single pixel of the entities layer is marked as well, since it is saved in a file
        // apart from the grid.
        g_pBLAI->m_pWalkableMap->SetEntitiesValue(120, 121, 0xFF00FF00u);
        // The installed level's ground files are the level's, not the save's:
        // a save leaves them as they are (marked here, put back after).
        const std::string ground[] = {Level("level60") + "height.tga",
                                      Level("level60") + "LayerMask.dds"};
        std::string groundBytes[2];
        // The marker text would not survive any rewrite. The real bytes go back right after the
        // save, because the level is loaded from these files again below.
        for (int i = 0; i < 2; ++i) {
            groundBytes[i] = ReadFile(ground[i]);
            GameLevel::WriteFile(ground[i], "the level's own");
        }
        ASSERT_TRUE(c.Save(App));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ReadFile(ground[i]), "the level's own") << ground[i];
            GameLevel::WriteFile(ground[i], groundBytes[i]);
        }
        const std::string folder = Saves() + c.Folder + "/";
        // Four bytes for each of the 256 x 256 cells, 262,144 in all.
        EXPECT_EQ(std::filesystem::file_size(folder + "passb.dat"), 4u * 256 * 256);
        EXPECT_EQ(std::filesystem::file_size(folder + "passb_entities_rot.tga"),
                  18u + 256 * 256 * 4);
        // The slot folder may be set only while a save is being written, so it has to be empty
        // again here.
        EXPECT_TRUE(g_pBLAI->m_sSaveSlotDir.empty());

        // Starting from the shipped level makes sure that a closed cell can come only from the
        // save and not from memory.
        App.UnloadLevel();
        Load("level60"); // the level as it starts: the cell is open
        ASSERT_EQ(g_pBLAI->m_pPathFinder->Grid(0, 100, 101), 0);
        ASSERT_TRUE(c.Load(App));
        LoadRequested();
        // 9 is what the closed cell holds, against 0 for the open one above.
        EXPECT_EQ(g_pBLAI->m_pPathFinder->Grid(0, 100, 101), 9);
        EXPECT_FALSE(g_pBLAI->m_pPathFinder->IsCellPassable(101, 100, 0));
        EXPECT_EQ(g_pBLAI->m_pWalkableMap->EntitiesValue(120, 121), 0xFF00FF00u);
        // The logs are closed so that path_log.txt is complete. The message would mean that the
        // load found no map in the save.
        BL_Util::CloseGameLogs();
        EXPECT_EQ(ReadFile(Folders.State() + "path_log.txt").find("no passability map"),
                  std::string::npos);
        // The next case has to find the cell open again.
        App.UnloadLevel();
    }
}

// A save whose level files are damaged is refused with a message before the
// running level is given up, whichever way it is loaded; the program goes on.
TEST_F(SaveSlotTest, DamagedSavesAreRefusedAndTheLevelStays) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    ASSERT_TRUE(App.QuickSave());
    ASSERT_TRUE(App.SaveGame(0, "whole"));
    // Covers files that are empty, cut short, given the wrong root or removed, so that no kind of
    // damage depends on another being caught.
    const struct {
        const char* File;
        const char* Text; // null: the file is removed
    } damages[] = {
        {"Scene.xml", ""},
        {"Scene.xml", "<Scene><Terrain>"},
        {"Scene.xml", "<Other/>"},
        {"Scene.xml", "<Scene/>"}, // no match options
        {"Scene.xml", nullptr},
        {"Mission.xml", ""},
        {"Mission.xml", "<Mission><Groups"},
        {"Mission.xml", nullptr},
        {"Units.xml", ""},
        {"Units.xml", "<Units><Unit>"},
        {"Units.xml", "<Mission/>"},
        {"Units.xml", nullptr},
    };
    const std::string damaged = g_pBLGameUI->FindUITemplate("HUDTxtSaveDamaged")->Text;
    // An empty text in the template would let an empty message pass below.
    ASSERT_FALSE(damaged.empty());
    for (const auto& d : damages) {
        SCOPED_TRACE(std::string(d.File) + " <- " + (d.Text ? d.Text : "(removed)"));
        for (const char* folder : {"QuickSave/", "Slot01/"}) {
            const std::string path = Saves() + folder + d.File;
            // Kept in memory and written back at the end of the pass, so each damage is tried on
            // an otherwise whole save.
            const std::string whole = ReadFile(path);
            if (d.Text)
                WriteFile(path, d.Text);
            else
                std::filesystem::remove(path);
            // Reset for each pass, so that the flag and the single message checked below come from
            // this attempt.
            App.m_bLevelLoadPending = false;
            g_pBLGameUI->m_pHUD->m_Messages.clear();
            // The folder decides which of the two ways to load is tried. Both must refuse with the
            // same message.
            EXPECT_FALSE(std::string(folder) == "QuickSave/" ? App.QuickLoad()
                                                             : App.LoadGameFromSlot(0));
            EXPECT_FALSE(App.m_bLevelLoadPending);
            ASSERT_EQ(g_pBLGameUI->m_pHUD->m_Messages.size(), 1u);
            EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Text, damaged);

            // A request made before the file went bad is refused at the load.
            App.m_strSaveFolder = "<data>\\Profiles\\Player\\Saves\\" +
                                  std::string(folder, std::strlen(folder) - 1) + "\\";
            // Calls the load directly with the save folder set by hand, as an accepted request
            // would have left it. The check must therefore also run here, before the running level
            // is unloaded.
            App.LoadLevelSynch("level60", true);
            EXPECT_TRUE(App.m_bLevelLoaded);
            EXPECT_NE(g_pBLTerrain, nullptr);
            EXPECT_EQ(g_GameSettings.LevelName, "level60");
            WriteFile(path, whole);
        }
    }
    // Damage to a player's save is answered with a message and must not reach the fatal error
    // handler.
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    EXPECT_NE(MainLog().find("Load game refused: "), std::string::npos);
    // Mended, both load again.
    ASSERT_TRUE(App.QuickLoad());
    LoadRequested();
    ASSERT_TRUE(App.LoadGameFromSlot(0));
    LoadRequested();
}

// The child of a saved element holding a value in its "x" (made when missing).
TXMLNode* Value(TXMLNode* element, const char* key) {
    TXMLNode* child = element->FindChild(key);
    return child ? child : element->AddChild(key);
}
// Writes the text as it stands, so cases can also put in words such as "nan".
void Put(TXMLNode* element, const char* key, const char* text) {
    Value(element, key)->SetAttribute("x", std::string(text));
}
// The first unit of the units file that has a saved state.
TXMLNode* FirstState(TXMLNode* units) {
    // Units without a saved state are passed over. The cases use the result without a check and so
    // rely on the level having at least one such unit.
    for (TXMLNode* unit : TXMLGetChildren(units))
        if (TXMLNode* state = unit->FindChild("State"))
            return state;
    return nullptr;
}
// An index past the end gives null. Cases that need a second entry turn that into a false result.
TXMLNode* Child(TXMLNode* root, const char* container, std::size_t index) {
    const std::vector<TXMLNode*> children = TXMLGetChildren(root->FindChild(container));
    return index < children.size() ? children[index] : nullptr;
}
// Every number in the element and below it, as a value far past the int range.
void EveryNumberHuge(TXMLNode* element) {
    // An attribute that is missing reads as empty and is left out, so the element gains nothing it
    // did not have.
    for (const char* key : {"x", "y", "z"})
        if (!element->GetAttribute(key, "").empty())
            element->SetAttribute(key, std::string("99999999999"));
    for (TXMLNode* child : TXMLGetChildren(element))
        EveryNumberHuge(child);
}

// A save that reads but holds a value a loader checks with a fatal error is
// the player's file, not a broken level: it is refused before the running
// level is given up, with a message box naming the file and the key, and the
// game goes on. The loaders and this check share their checks.
TEST_F(SaveSlotTest, SavesHoldingValuesTheLoadersRefuseAreRefusedByName) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    ASSERT_TRUE(App.QuickSave());
    ASSERT_TRUE(App.SaveGame(0, "whole"));
    // The hook captures nothing, so the list has to be static. It is cleared because it outlives
    // the test.
    static std::vector<std::string> boxes;
    boxes.clear();
    // The hook in force before is kept and put back at the end, as it is shared by the whole
    // program.
    const Platform::MessageBoxHook previous =
        Platform::SetMessageBoxHook([](HWND, const char* text, const char*, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    // Each case edits the parsed tree of one file and names the key the refusal must mention.
    // Values are made with Value and Put, which add missing elements, so most cases work whatever
    // the mission contains.
    const struct {
        const char* What;
        const char* File;
        std::function<bool(TXMLNode* root)> Damage; // false: the save lacks what it changes
        const char* Key;                            // named in the refusal
    } cases[] = {
        {"every number of the units file huge", "Units.xml",
         [](TXMLNode* root) {
             // Many values are wrong at once here, and the key below is the one the refusal has to
             // name.
             EveryNumberHuge(root);
             return true;
         },
         "PlayerNumber"},
        {"a unit of a type the game lacks", "Units.xml",
         [](TXMLNode* root) {
             TXMLGetChildren(root).front()->SetAttribute("Type", std::string("NoSuchUnit"));
             return true;
         },
         "Type"},
        {"a unit's saved player", "Units.xml",
         [](TXMLNode* root) {
             Put(FirstState(root), "PlayerNumberState", "2");
             return true;
         },
         "PlayerNumberState"},
        {"a unit's ownership", "Units.xml",
         [](TXMLNode* root) {
             Put(FirstState(root), "Active", "6");
             return true;
         },
         "Active"},
        {"a unit's state", "Units.xml",
         [](TXMLNode* root) {
             Put(FirstState(root), "UnitState", "22");
             return true;
         },
         "UnitState"},
        {"a moving unit's move type", "Units.xml",
         [](TXMLNode* root) {
             // The unit is first made a moving one through its state, so that the move type
             // matters.
             Put(FirstState(root), "UnitState", "2");
             Put(FirstState(root), "MoveType", "-1");
             return true;
         },
         "MoveType"},
        {"a moving unit's finish point", "Units.xml",
         [](TXMLNode* root) {
             TXMLNode* state = FirstState(root);
             // State and move type are given accepted values, which leaves the zero finish point
             // as the one thing to refuse.
             Put(state, "UnitState", "2");
             Put(state, "MoveType", "0");
             Value(state, "FinishPoint")->SetVector3(0, 0, 0);
             return true;
         },
         "FinishPoint"},
        {"a hot-key group", "Units.xml",
         [](TXMLNode* root) {
             // A further entry is added, and the group numbers already saved stay as they are.
             Value(FirstState(root), "QuickSquads")
                 ->AddChild("QuickSquadNumber")
                 ->SetAttribute("x", -3);
             return true;
         },
         "QuickSquadNumber"},
        {"a unit's health", "Units.xml",
         [](TXMLNode* root) {
             // Comparisons with NaN are false, so a plain test against a lower and an upper bound
             // can let it through.
             Put(FirstState(root), "CurrentHealth", "nan");
             return true;
         },
         "CurrentHealth"},
        {"a unit's path step", "Units.xml",
         [](TXMLNode* root) {
             Put(FirstState(root), "IterPointNumber", "-1");
             return true;
         },
         "IterPointNumber"},
        {"a unit's bunker place", "Units.xml",
         [](TXMLNode* root) {
             // Place number 10 is refused, and so are the eleven places of one bunker further
             // down.
             Put(FirstState(root), "BunkerPlaceNumber", "10");
             return true;
         },
         "BunkerPlaceNumber"},
        {"a unit's stasis", "Units.xml",
         [](TXMLNode* root) {
             Put(FirstState(root), "StasisState", "4");
             return true;
         },
         "StasisState"},
        {"a bunker's places", "Units.xml",
         [](TXMLNode* root) {
             for (int i = 0; i < 11; ++i)
                 FirstState(root)->AddChild("BunkerPlace");
             return true;
         },
         "BunkerPlace"},
        {"a unit's position", "Units.xml",
         [](TXMLNode* root) {
             // One infinite component is enough, and the refusal names the element, not the
             // component.
             Value(TXMLGetChildren(root).front(), "Position")->SetAttribute("y", "inf");
             return true;
         },
         "Position"},
        {"two groups of one number", "Mission.xml",
         [](TXMLNode* root) {
             // Both numbers are valid alone. Only their being equal is wrong, so the case needs
             // two groups and reports false otherwise.
             TXMLNode* first = Child(root, "Groups", 0);
             TXMLNode* second = Child(root, "Groups", 1);
             if (!second)
                 return false;
             Put(second, "Number", Value(first, "Number")->GetAttribute("x", "").c_str());
             return true;
         },
         "Number"},
        {"two groups of one name", "Mission.xml",
         [](TXMLNode* root) {
             TXMLNode* second = Child(root, "Groups", 1);
             if (!second)
                 return false;
             second->SetAttribute("Name", Child(root, "Groups", 0)->GetAttribute("Name", ""));
             return true;
         },
         "Name"},
        {"a group's owner", "Mission.xml",
         [](TXMLNode* root) {
             Put(Value(Child(root, "Groups", 0), "State"), "Owner", "7");
             return true;
         },
         "Owner"},
        {"a player's side", "Mission.xml",
         [](TXMLNode* root) {
             TXMLNode* player = Child(root, "Players", 1);
             if (!player)
                 return false;
             Value(Value(player, "State"), "CombatSide")
                 ->SetAttribute("side", std::string("neutrals"));
             return true;
         },
         "CombatSide"},
        {"a timed event's time", "Mission.xml",
         [](TXMLNode* root) {
             // The container is made if the mission has none, so the case does not depend on timed
             // events in the level.
             Put(Value(root, "EventTimes")->AddChild("EventTime"), "TimeEvent", "-2");
             return true;
         },
         "TimeEvent"},
        {"a trigger's corner", "Mission.xml",
         [](TXMLNode* root) {
             // The trigger has no marker either, yet the corner must be named: it is checked ahead
             // of the marker, which the next case leaves out by itself.
             Value(Value(root, "Triggers")->AddChild("Trigger"), "Corner2")
                 ->SetAttribute("x", "nan");
             return true;
         },
         "Corner2"},
        {"a trigger without its marker", "Mission.xml",
         [](TXMLNode* root) {
             Value(root, "Triggers")->AddChild("Trigger");
             return true;
         },
         "Entity"},
        {"a check point naming no spawn point", "Mission.xml",
         [](TXMLNode* root) {
             Value(root, "CheckPoints")->AddChild("CheckPoint")->SetAttribute("Name", "nowhere");
             return true;
         },
         "Name"},
        {"the mission's side", "Scene.xml",
         [](TXMLNode* root) {
             root->FindChild("MissionOptions")->SetAttribute("CombatSide", std::string("neutrals"));
             return true;
         },
         "CombatSide"},
        {"a build place for no unit class", "Mission.xml",
         [](TXMLNode* root) {
             TXMLNode* point = Value(root, "SpawnPoints")->AddChild("SpawnPoint");
             // With the marker present, the point is not refused for lacking it, and the unknown
             // class is what remains.
             point->AddChild("Entity");
             point->AddChild("BuildPlacePoint")
                 ->AddChild("BuildingClass")
                 ->SetAttribute("Class", std::string("NoSuchBuilding"));
             return true;
         },
         "BuildingClass"},
        {"an event about a group the mission lacks", "Mission.xml",
         [](TXMLNode* root) {
             TXMLNode* event = Value(root, "Events")->AddChild("Event");
             // The event gets a type, and then a group name that nothing in the mission carries.
             Put(event, "EventType", "3");
             Value(event, "Groups")->AddChild("Group")->SetAttribute("Name", std::string("ghosts"));
             return true;
         },
         "Groups"},
        {"an action for a group the mission lacks", "Mission.xml",
         [](TXMLNode* root) {
             Value(root, "Actions")
                 ->AddChild("Action")
                 ->AddChild("Group")
                 ->SetAttribute("Name", std::string("ghosts"));
             return true;
         },
         "Group"},
        {"a dead-group watch of a group the mission lacks", "Mission.xml",
         [](TXMLNode* root) {
             Value(Value(root, "DeadGroups")->AddChild("DeadGroup"), "Groups")
                 ->AddChild("Group")
                 ->SetAttribute("Name", std::string("ghosts"));
             return true;
         },
         "Groups"},
        {"a mission step without a name", "Mission.xml",
         [](TXMLNode* root) {
             // The nested calls make the path down to MissionSteps where it is missing. The step
             // added there has no attributes at all.
             Value(Value(Value(root, "MissionState"), "State"), "MissionSteps")->AddChild("Step");
             return true;
         },
         "MissionSteps"},
        {"a camera move going backwards", "Mission.xml",
         [](TXMLNode* root) {
             TXMLNode* move = Value(root, "CameraMoves")->AddChild("CameraMove");
             Put(Value(move, "TimePoints")->AddChild("TimePoint"), "Speed", "-1");
             return true;
         },
         "Speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        for (const char* folder : {"QuickSave/", "Slot01/"}) {
            const std::string path = Saves() + folder + c.File;
            // The bytes are kept for putting the file back, since the tree below is edited and
            // saved over it.
            const std::string whole = ReadFile(path);
            {
                std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
                ASSERT_NE(doc, nullptr);
                const std::string file = c.File;
                // Each file has a root name of its own, and GetRoot compares names exactly.
                TXMLNode* root = doc->GetRoot(file == "Units.xml"   ? "Units"
                                              : file == "Scene.xml" ? "Scene"
                                                                    : "Mission");
                ASSERT_NE(root, nullptr);
                // A case that finds nothing to change fails here, where it would otherwise test an
                // undamaged save.
                ASSERT_TRUE(c.Damage(root)) << "the save has nothing to damage";
                ASSERT_TRUE(doc->Save(path));
            }
            App.m_bLevelLoadPending = false;
            boxes.clear();
            EXPECT_FALSE(std::string(folder) == "QuickSave/" ? App.QuickLoad()
                                                             : App.LoadGameFromSlot(0));
            EXPECT_FALSE(App.m_bLevelLoadPending);
            // Exactly one box: the check stops at a single refusal and does not list every wrong
            // value.
            ASSERT_EQ(boxes.size(), 1u);
            // The file as the scene names it, in whatever case.
            std::string shown = boxes[0], file = c.File;
            // Both texts are put in lower case before the search, and the original is kept for the
            // failure message.
            for (std::string* text : {&shown, &file})
                std::transform(text->begin(), text->end(), text->begin(),
                               [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_NE(shown.find(file), std::string::npos) << boxes[0];
            // The colon before the key and the blank after it make this a match of the whole word,
            // so "Group" is not satisfied by "Groups".
            EXPECT_NE(boxes[0].find(std::string(": ") + c.Key + " "), std::string::npos)
                << boxes[0];

            // A request made before the file went bad is refused at the load.
            App.m_strSaveFolder = "<data>\\Profiles\\Player\\Saves\\" +
                                  std::string(folder, std::strlen(folder) - 1) + "\\";
            // True reads from the save folder set above. The level that is running must still be
            // there afterwards, with its ground and its name.
            App.LoadLevelSynch("level60", true);
            EXPECT_TRUE(App.m_bLevelLoaded);
            EXPECT_NE(g_pBLTerrain, nullptr);
            EXPECT_EQ(g_GameSettings.LevelName, "level60");
            WriteFile(path, whole);
        }
    }
    // Put back before the final loads, which are not expected to show a box.
    Platform::SetMessageBoxHook(previous);
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    // Mended, both load again.
    ASSERT_TRUE(App.QuickLoad());
    LoadRequested();
    ASSERT_TRUE(App.LoadGameFromSlot(0));
    LoadRequested();
}

// Killed at random moments while it saves (quick save, a slot, the profile
// and its settings), the game never leaves a save or a profile that does not
// load: each write goes aside first and is put in place whole.
TEST_F(SaveSlotTest, KilledWhileSavingLeavesSavesThatLoad) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    SEUserProfile* profile = SEUserProfileManager::Get()->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // One round of all three writes is timed, so that the delays below fit the speed of the
    // machine.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(App.QuickSave());
    ASSERT_TRUE(App.SaveGame(0, "kill"));
    ASSERT_TRUE(profile->Save());
    const auto round = std::chrono::steady_clock::now() - started;
    const std::string profileFolder = Folders.Data() + "Profiles/Player/";
    const std::size_t settingsSize = ReadFile(profileFolder + "Dornhelm_Game.cfg").size();
    ASSERT_GT(settingsSize, 0u);

    // A fixed seed repeats the same delays on every run, though how far the child gets in that
    // time still varies.
    std::mt19937 random(20261214);
    // Twice the measured time lets a kill fall in the first round or in a later one. A round of 40
    // ms gives delays from 0 to 80,000 microseconds.
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(round * 2);
    // The upper end is at least 1000 microseconds, so a very short round still leaves a spread of
    // delays.
    std::uniform_int_distribution<long> delay(0, std::max<long>(1000, longest.count()));
    constexpr int Kills = 50;
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        // The child works on its own copy of the loaded game, so the parent's level stays as it is
        // and only the files on disk are shared.
        const pid_t child = fork();
        // A failed fork returns -1, and kill with -1 signals every process it is allowed to, so
        // the test has to end here.
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30); // never outlives a broken parent
            // The loop has no way out. The child must never return into the test framework, which
            // would run the remaining checks a second time.
            for (;;) {
                App.QuickSave();
                App.SaveGame(0, "kill");
                profile->Save();
            }
        }
        usleep(static_cast<useconds_t>(delay(random)));
        KillAndReap(child);
        // Every save and the profile read back whole.
        for (const char* folder : {"QuickSave", "Slot01"}) {
            // A kill can fall between moving the old folder aside and putting the new one in
            // place. Recover settles that before the check, so it has to come first.
            BLSaveFolders::Recover(Saves() + folder);
            // Check returns what is wrong as text, and an empty text means that the save is whole.
            EXPECT_EQ(BLSaveFolders::Check(Saves() + folder + "/"), "") << folder;
        }
        // The skirmish flag was not set in this test, so the digit is 0. The comparison also
        // catches a file cut short.
        EXPECT_EQ(ReadFile(Saves() + "QuickSave/levelname.txt"), "level60\n0");
        // All six records must be there, even when the kill came while the list was being written.
        EXPECT_EQ(ReadFile(Saves() + "info.sav").size(), 2352u);
        // The settings do not change during the loop, so a different size means a partly written
        // file.
        EXPECT_EQ(ReadFile(profileFolder + "Dornhelm_Game.cfg").size(), settingsSize);
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(profileFolder + "profile.xml"));
        // The document is null for a file that does not parse, so this stops before the root is
        // asked for.
        ASSERT_NE(doc, nullptr);
        EXPECT_NE(doc->GetRoot("Profile"), nullptr);
    }
    // And each loads as a level.
    ASSERT_TRUE(App.QuickLoad());
    LoadRequested();
    ASSERT_TRUE(App.LoadGameFromSlot(0));
    LoadRequested();
    EXPECT_EQ(App.m_Units.size(), 17u);
}

} // namespace
