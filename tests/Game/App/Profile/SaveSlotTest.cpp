// Save slots and the quick save on a recording device: the slot folder's five
// files, "info.sav" and its 392-byte records, refused and failing saves, the
// quick save's level name file, the level folder that saves leave alone, loads
// from slots, and the thumbnail's crop and its device failures.
#include "Game/App/Data/GameLevel.h"

#include <chrono>
#include <map>

#include "App/Profile/BL_Thumbnail.h"
#include "App/Profile/SE_UserProfile.h"
#include "App/Profile/SE_UserProfileManager.h"
#include "Logic/Match/BL_GameProcess.h"
#include "Support/RecordingEngine.h"
#include "Terrain/ZK_Terrain.h"
#include "UI/Frame/BL_GameUI.h"
#include "World/Camera/BL_Camera.h"
#include "World/Environment/BL_Terrain.h"

namespace {

using GameLevel::ReadFile;
using GameLevel::WriteFile;

// The tests share a 1024 x 768 recording device and the game's services. A test calls Load first
// when it needs a level; the destructor takes everything down in the reverse direction, level
// first and device last.
class SaveSlotTest : public GameLevel::Fixture {
protected:
    SaveSlotTest() {
        Window = RecordingEngine::Start(1024, 768);
        StartServices();
    }
    ~SaveSlotTest() override {
        App.UnloadLevel();
        App.ReleaseCommonResources();
        // The hook is global and may point to a device on a test's stack, so it is cleared before
        // anything else can use it.
        BLThumbnailDevice::Set(nullptr);
        ReleaseBodies();
        RecordingEngine::Stop(Window);
    }
    void Load(const char* level) {
        App.PreloadCommonResources();
        // The second argument tells whether the level comes from a save; false reads the shipped
        // level.
        App.LoadLevelSynch(level, false);
        // A failed assertion here leaves only this helper. The calling test still runs on.
        ASSERT_TRUE(App.m_bLevelLoaded);
    }
    std::string Saves() const { return Folders.Data() + "Profiles/Player/Saves/"; }

    HWND Window = nullptr;
};

// The record holds a title of 128 bytes, a name of 256, four unused bytes from 384 and a four-byte
// flag at 388: 128 + 256 + 4 + 4 = 392.
TEST(SaveSlotRecordTest, GoldenBytes) {
    BLSaveSlotInfo record;
    std::strcpy(record.m_szTitle, "Level 7 2008.09.29 14:05:09");
    std::strcpy(record.m_szName, "Mine");
    record.m_bSkirmish = 1;
    std::uint8_t bytes[BLSaveSlotInfo::Bytes];
    // The buffer starts out dirty, so the comparison also proves that WriteTo clears the tails of
    // both texts and the four unused bytes.
    std::memset(bytes, 0xAA, sizeof bytes);
    record.WriteTo(bytes);
    std::uint8_t golden[BLSaveSlotInfo::Bytes] = {};
    std::memcpy(golden, "Level 7 2008.09.29 14:05:09", 27);
    std::memcpy(golden + 128, "Mine", 4);
    // The flag is stored with its low byte first, so the value 1 shows at 388 and the next three
    // bytes stay zero.
    golden[388] = 1;
    EXPECT_EQ(std::memcmp(bytes, golden, sizeof bytes), 0);

    // Reading ignores bytes 384-387 and clips unterminated texts.
    std::memset(golden, 'x', 384);
    golden[385] = 7;
    BLSaveSlotInfo read;
    ASSERT_TRUE(read.ReadFrom(golden, sizeof golden));
    // Both fields are now full of letters with no terminator. Reading gives up the last byte of
    // each for one: 128 becomes 127 and 256 becomes 255.
    EXPECT_EQ(std::strlen(read.m_szTitle), 127u);
    EXPECT_EQ(std::strlen(read.m_szName), 255u);
    EXPECT_EQ(read.m_bSkirmish, 1);
    // One byte fewer than a record is refused.
    EXPECT_FALSE(read.ReadFrom(golden, 391));
}

TEST_F(SaveSlotTest, SlotIndexTwoWritesSlot03) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    // The flag must travel through the save: it is checked as byte 388 of the record and again
    // after the level has been loaded back.
    App.m_SkirmishChoice.Skirmish = true;
    ASSERT_TRUE(App.SaveGame(2, "My save"));
    for (const char* file : {"Scene.xml", "Mission.xml", "Units.xml", "fow.tga", "small_image.tga"})
        EXPECT_TRUE(std::filesystem::exists(Saves() + "Slot03/" + file)) << file;
    // The save is first written into a folder ending in ".new", which takes the slot's name once
    // it is complete. None may remain after a success.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot03.new"));
    EXPECT_EQ(App.m_strSaveFolder, "<data>\\Profiles\\Player\\Saves\\Slot03\\");
    EXPECT_TRUE(App.m_bWorldActive && App.m_bRenderWorld);

    const std::string info = ReadFile(Saves() + "info.sav");
    // Six records of 392 bytes. The file has its full length from the first save on, whichever
    // slot is written.
    ASSERT_EQ(info.size(), 2352u);
    // Records are found by the index counted from zero, while folder names count from one: index 2
    // is "Slot03" and starts at byte 784.
    const char* record = info.data() + 2 * 392;
    int level = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The title is made from the level's number, the date and the time. Seven converted fields
    // mean that the whole pattern matched.
    ASSERT_EQ(std::sscanf(record, "Level %d %4d.%2d.%2d %2d:%2d:%2d", &level, &year, &month, &day,
                          &hour, &minute, &second),
              7);
    EXPECT_EQ(level, 60);
    EXPECT_STREQ(record + 128, "My save");
    EXPECT_EQ(record[388], 1);
    // A slot that has not been saved has the title "empty", which is also what makes a load from
    // it fail.
    EXPECT_STREQ(info.data(), "empty");

    // The fog of war as a 128 x 128 TGA with alpha, rows from the top.
    const std::string fow = ReadFile(Saves() + "Slot03/fow.tga");
    // An 18-byte header and four bytes for each pixel, with nothing after them: 18 + 65536 =
    // 65554.
    ASSERT_EQ(fow.size(), 18u + 128 * 128 * 4);
    // In a TGA header byte 2 is the image type, 2 being uncompressed true colour; byte 12 is the
    // low byte of the width and byte 16 the bits per pixel.
    EXPECT_EQ(fow[2], 2);
    // 128 does not fit a signed char, so without the cast the comparison could see -128.
    EXPECT_EQ(static_cast<unsigned char>(fow[12]), 128);
    EXPECT_EQ(fow[16], 32);
    // 0x28 is 0x20 for rows from the top plus 8 for the bits of alpha.
    EXPECT_EQ(fow[17], 0x28);
    EXPECT_EQ(ReadFile(Saves() + "Slot03/small_image.tga").size(), 18u + 64 * 32 * 4);

    // Loading it asks for the level from the slot folder.
    ASSERT_TRUE(App.LoadGameFromSlot(2));
    // The call only leaves a request: the level's name and the mark that it comes from a save. The
    // load itself is the LoadLevelSynch call below, made with true.
    EXPECT_TRUE(App.m_bLevelLoadPending);
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    EXPECT_TRUE(App.m_bPendingFromSave);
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
    ASSERT_TRUE(g_pBLTerrain && g_pBLTerrain->m_pTerrain && g_pBLTerrain->m_pTerrain->IsLoaded());
    const std::string level = Root + "/Media/Levels/level60";
    ASSERT_TRUE(fs::exists(level + "/height.tga"));
    ASSERT_TRUE(fs::exists(level + "/LayerMask.dds"));
    // An old stamp on every file shows a rewrite even of the same bytes.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    // File names with their contents, so that a file added or removed shows as well as a changed
    // one.
    std::map<std::string, std::string> before;
    for (const fs::directory_entry& file : fs::directory_iterator(level)) {
        fs::last_write_time(file.path(), stamp);
        before[file.path().filename().string()] = ReadFile(file.path().string());
    }
    const auto unchanged = [&](const char* after) {
        SCOPED_TRACE(after);
        std::map<std::string, std::string> now;
        for (const fs::directory_entry& file : fs::directory_iterator(level)) {
            // Comparing contents alone would miss a file that was written again with the same
            // bytes; the stamp catches that.
            EXPECT_EQ(fs::last_write_time(file.path()), stamp) << file.path();
            now[file.path().filename().string()] = ReadFile(file.path().string());
        }
        // Compared as a plain truth value, a failure does not print the contents of the level's
        // binary files.
        EXPECT_TRUE(now == before);
    };
    ASSERT_TRUE(App.SaveGame(0, "slot"));
    unchanged("a slot save");
    ASSERT_TRUE(App.QuickSave());
    unchanged("the quick save");

    // The editor's save of the level writes the ground's two files again.
    ASSERT_TRUE(g_pBLSceneLoader->SceneSave(level + "/Scene.xml", false));
    // This is also the counter-check for the stamps: a real write to the folder does change them,
    // so the two quiet results above mean something.
    for (const char* file : {"height.tga", "LayerMask.dds"})
        EXPECT_NE(fs::last_write_time(level + "/" + file), stamp) << file;
}

TEST_F(SaveSlotTest, RefusedAndFailingSavesKeepTheOldSlot) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    ASSERT_TRUE(App.SaveGame(0, "first"));
    // The first save is the reference. Each refused or broken save below must leave these bytes as
    // they are.
    const std::string info = ReadFile(Saves() + "info.sav");
    const std::string scene = ReadFile(Saves() + "Slot01/Scene.xml");

    g_pBLGameProcess->m_bGameOver = true;
    EXPECT_FALSE(App.SaveGame(0, "over"));
    // Each obstacle is taken away before the next is set up, so every refusal has one cause.
    g_pBLGameProcess->m_bGameOver = false;
    App.m_pCamera->SetLocked(1);
    EXPECT_FALSE(App.SaveGame(0, "locked"));
    App.m_pCamera->SetLocked(0);
    // Slots run from 0 to 5; 6 is the first index past the end.
    EXPECT_FALSE(App.SaveGame(6, "seven"));
    EXPECT_FALSE(App.SaveGame(-1, "none"));
    EXPECT_EQ(ReadFile(Saves() + "info.sav"), info);

    // A writer that fails: the old slot stays, "info.sav" too.
    Zelkor::ZKTexture* fog = g_pBLTerrain->m_pFogOfWarTexture;
    // Without its fog texture the save breaks off partway. The music file is changed too, so a
    // "Scene.xml" that was wrongly replaced would differ from the first one.
    g_pBLTerrain->m_pFogOfWarTexture = nullptr;
    g_pBLSceneLoader->m_strMusicFile = "changed.mp3";
    EXPECT_FALSE(App.SaveGame(0, "broken"));
    // Put back at once, since the last save of this test and the level's unloading work on the
    // same terrain.
    g_pBLTerrain->m_pFogOfWarTexture = fog;
    EXPECT_EQ(ReadFile(Saves() + "info.sav"), info);
    EXPECT_EQ(ReadFile(Saves() + "Slot01/Scene.xml"), scene);
    // A failed save also removes its half-written folder.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot01.new"));
    EXPECT_TRUE(App.m_bWorldActive);

    // A save over the slot replaces it.
    EXPECT_TRUE(App.SaveGame(0, "second"));
    // The name set before the broken save is in the scene now, so the slot was really replaced.
    // The ".old" folder, the former slot set aside during the exchange, must be gone.
    EXPECT_NE(ReadFile(Saves() + "Slot01/Scene.xml").find("changed.mp3"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot01.old"));
}

TEST_F(SaveSlotTest, LoadsFromSlotsNeedATitledRecord) {
    Load("level60");
    // -1, 6 and 7 lie outside the six slots; 0 and 5 are the first and last valid ones, with
    // nothing saved in them.
    for (int slot : {-1, 6, 7, 0, 5}) // 0 and 5 are "empty"
        EXPECT_FALSE(App.LoadGameFromSlot(slot)) << slot;
    EXPECT_FALSE(App.m_bLevelLoadPending);
}

TEST_F(SaveSlotTest, QuickSaveAndQuickLoad) {
    if (!Window)
        GTEST_SKIP() << "no recording device";
    Load("level60");
    // Nothing has been quick-saved yet, so the load is refused and the player is told by exactly
    // one message on the HUD.
    EXPECT_FALSE(App.QuickLoad());
    ASSERT_EQ(g_pBLGameUI->m_pHUD->m_Messages.size(), 1u);
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Text,
              g_pBLGameUI->FindUITemplate("HUDTxtNoQuickSave")->Text);
    EXPECT_FALSE(g_pBLGameUI->m_pHUD->m_Messages[0].Text.empty());
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Seconds, 5.0f);
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages[0].Color, 0xFFFF0000u);
    EXPECT_FALSE(App.m_bLevelLoadPending);

    App.m_SkirmishChoice.Skirmish = true;
    ASSERT_TRUE(App.QuickSave());
    // The level's name on the first line and the skirmish flag on the second, with no line end
    // after it.
    EXPECT_EQ(ReadFile(Saves() + "QuickSave/levelname.txt"), "level60\n1");
    for (const char* file : {"Scene.xml", "Mission.xml", "Units.xml", "fow.tga"})
        EXPECT_TRUE(std::filesystem::exists(Saves() + "QuickSave/" + file)) << file;
    // A quick save has no thumbnail and no record in "info.sav"; its level name file takes the
    // record's place.
    EXPECT_FALSE(std::filesystem::exists(Saves() + "QuickSave/small_image.tga"));
    EXPECT_FALSE(std::filesystem::exists(Saves() + "info.sav"));
    // The refused load's message may still be in the list, so the newest one is looked at.
    EXPECT_EQ(g_pBLGameUI->m_pHUD->m_Messages.back().Text,
              g_pBLGameUI->FindUITemplate("HUDTxtQuickSaveSuccessfull")->Text);

    ASSERT_TRUE(App.QuickLoad());
    EXPECT_EQ(App.m_strPendingLevel, "level60");
    EXPECT_EQ(App.m_SkirmishChoice.Third, 1);
    EXPECT_EQ(App.m_strSaveFolder, "<data>\\Profiles\\Player\\Saves\\QuickSave\\");

    // With the second line empty the load still works and the flag counts as 0.
    WriteFile(Saves() + "QuickSave/levelname.txt", "level60\n");
    ASSERT_TRUE(App.QuickLoad());
    EXPECT_EQ(App.m_SkirmishChoice.Third, 0);
    // A name that would leave the levels folder is refused.
    WriteFile(Saves() + "QuickSave/levelname.txt", "..\\..\\x\n0");
    // The loads above left their request pending. It is cleared so that the last check can show
    // that the refused load made none.
    App.m_bLevelLoadPending = false;
    EXPECT_FALSE(App.QuickLoad());
    EXPECT_FALSE(App.m_bLevelLoadPending);
}

// The strip is as wide as the picture is high and half as high as that, centred both ways. For
// 1024 x 768: left (1024 - 768) / 2 = 128, right 128 + 768 = 896, top 768 / 4 = 192, bottom 192 +
// 384 = 576. The 2:1 shape matches the 64 x 32 thumbnail.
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
    // Steps: 2 creates the render target, 3 shrinks the picture into it, 4 creates the plain
    // texture, 5 copies the pixels back and 6 writes the file.
    explicit FailingDevice(int step) : Step(step) {}
    HRESULT CreateTexture(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture) override {
        // Both textures are made through this one method, so the usage tells which step is
        // running.
        if ((usage == D3DUSAGE_RENDERTARGET && Step == 2) || (usage == 0 && Step == 4))
            return E_OUTOFMEMORY;
        return BLThumbnailDevice::CreateTexture(width, height, usage, format, pool, texture);
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* rect,
                        IDirect3DSurface9* destination) override {
        // Noted before the failure is decided, so that the crop can be checked for step 3 as well.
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
    // Each code is the failing call's HRESULT in hexadecimal: 8007000e is E_OUTOFMEMORY, 8876086c
    // D3DERR_INVALIDCALL and 88760868 D3DERR_DEVICELOST. The path in the last text is the ".new"
    // folder, since the slot is not yet in place at that moment.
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
        BLThumbnailDevice::Set(&device);
        EXPECT_TRUE(App.SaveGame(1, "t")) << c.Step;
        // The device lives for one round only, so the hook is released before the checks.
        BLThumbnailDevice::Set(nullptr);
        // The other files are saved although the picture failed; only "small_image.tga" is left
        // out.
        EXPECT_TRUE(std::filesystem::exists(Saves() + "Slot02/fow.tga"));
        EXPECT_FALSE(std::filesystem::exists(Saves() + "Slot02/small_image.tga")) << c.Step;
        EXPECT_NE(MainLog().find(std::string("BLGameApplication::SaveScreenshortImage ") + c.Text),
                  std::string::npos)
            << c.Step;
        // Step 2 fails before the picture is shrunk, so its crop is still all zeros.
        if (c.Step >= 3) {
            // The crop of the 1024 x 768 scene target.
            EXPECT_EQ(device.Crop.left, 128);
            EXPECT_EQ(device.Crop.bottom, 576);
        }
    }
    // Without the scene target.
    App.ReleaseCommonResources();
    // With no picture to shrink the save still succeeds, and the reason is logged.
    EXPECT_TRUE(App.SaveGame(1, "t"));
    EXPECT_NE(MainLog().find("SaveScreenshortImage no render target texture!; save will be "
                             "without image"),
              std::string::npos);
}

} // namespace
