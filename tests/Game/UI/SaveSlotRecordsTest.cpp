// The save-slot records of a profile: the golden "info.sav" of a save at a fixed
// time, long names, indices out of range, short and unterminated files, the
// slot texts, default save names and the skirmish map names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "UI/Frame/BL_GameUI.h"

namespace SaveSlotRecordsTestFile {

namespace {

using Zelkor::ZK;
// Checks how BLGameUI writes, reads and words the six save-slot records of the profile "Player",
// and how it finds skirmish map names. The fixture builds a small game root and puts FixedTime in
// place of the local clock, so titles and default names depend only on g_Now and
// g_GameSettings.LevelName, which a test sets before the call. Record lays out the expected bytes
// by hand, so the file is compared with a layout that does not come from the code under test.
std::vector<std::uint8_t> Read(const std::string& path) {
    return TempFolder::Read(path);
}
void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    TempFolder::Write(path, bytes);
}
void Write(const std::string& path, const std::string& text) {
    TempFolder::Write(path, text);
}

// FixedTime returns this value at each call, so a test moves the clock by assigning to it.
std::tm g_Now{};
std::tm FixedTime() {
    return g_Now;
}
// std::tm counts years from 1900 and months from 0, so September 2008 becomes 108 and 8. The
// weekday and the day of the year stay 0 and must not be relied on.
std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

class SaveSlotRecordsTest : public ::testing::Test {
protected:
    SaveSlotRecordsTest() {
        Root = Folders.Temp.Path + "/root/";
        const std::string source = std::string(ORVANE_TEST_DATA) + "/../Media/";
        Write(Root + "default.cfg", Read(source + "default.cfg"));
        Write(Root + "Media/ProfileTemplate/profile_template.xml",
              Read(source + "ProfileTemplate/profile_template.xml"));
        g_GameSettings.RootDir = Root;
        // The settings are loaded only after default.cfg lies in the new root and RootDir points
        // there. The profile manager follows, once its template is in place too.
        g_GameSettings.RegisterAndLoad();
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        Profiles = std::make_unique<SEUserProfileManager>();
        BLGameUI::s_pLocalTime = FixedTime;
        // Month, minute and second have one digit each, so the expected "2008.09.29 14:05:09" also
        // shows the padding with zeros.
        g_Now = MakeTime(2008, 9, 29, 14, 5, 9);
        // Map number 02 is left out, which puts 03 behind a gap for the search test. The file has
        // no effect until a test calls LoadUITemplates.
        Write(Root + "Media/GUI/UITemplates.xml",
              std::string("<UI>"
                          "<UIElement Name=\"HUDTxtLevel\" Text=\"\xD3\xF0\xEE\xE2\xE5\xED\xFC\"/>"
                          "<UIElement Name=\"HUDTxtCreateSkirmishMap00\" Text=\"Desert\""
                          " UserString=\"level60\"/>"
                          "<UIElement Name=\"HUDTxtCreateSkirmishMap01\" Text=\"Hills\""
                          " UserString=\"Skirmish02\"/>"
                          "<UIElement Name=\"HUDTxtCreateSkirmishMap03\" Text=\"Unreached\""
                          " UserString=\"level99\"/>"
                          "</UI>"));
    }
    ~SaveSlotRecordsTest() override {
        // The clock hook and the error handler outlive the fixture, so both are put back for the
        // tests that follow.
        BLGameUI::s_pLocalTime = nullptr;
        Profiles.reset();
        ZK.RegisterErrorHandler(nullptr);
    }
    std::string InfoPath() const { return Folders.Data() + "Profiles/Player/Saves/info.sav"; }

    UserFolders Folders;
    std::string Root;
    std::unique_ptr<SEUserProfileManager> Profiles;
    // As a member it is constructed before the constructor's body runs, when neither the root nor
    // the profile manager is set up. Tests therefore load the slots or templates explicitly.
    BLGameUI UI;
};

// A record has 392 bytes: the title from 0, the name from 128 and the skirmish flag at 388. The
// zero fill supplies the terminators, as memcpy copies none, so a title may have at most 127
// characters and a name 255.
std::vector<std::uint8_t> Record(const char* title, const char* name, std::uint8_t skirmish) {
    std::vector<std::uint8_t> bytes(392, 0);
    std::memcpy(bytes.data(), title, std::strlen(title));
    std::memcpy(bytes.data() + 128, name, std::strlen(name));
    bytes[388] = skirmish;
    return bytes;
}

TEST_F(SaveSlotRecordsTest, SaveIntoSlotIndexTwoWritesGoldenFile) {
    g_GameSettings.LevelName = "level07";
    UI.ReadSaveSlotsInfo();
    UI.WriteSaveSlotInfo("My save", 2);
    std::vector<std::uint8_t> golden;
    // Writing one slot writes all six records, and the untouched ones carry the title "empty" with
    // no name.
    for (int slot = 0; slot < 6; ++slot) {
        const auto record = slot == 2 ? Record("Level 7 2008.09.29 14:05:09", "My save", 0)
                                      : Record("empty", "", 0);
        golden.insert(golden.end(), record.begin(), record.end());
    }
    EXPECT_EQ(Read(InfoPath()), golden);
    EXPECT_EQ(UI.GetSaveSlotText(2), "My save");
    EXPECT_EQ(UI.GetSaveSlotText(0), "empty");

    // A fresh interface reads the same records back.
    BLGameUI again;
    again.ReadSaveSlotsInfo();
    EXPECT_STREQ(again.GetSaveSlotInfo(2)->m_szTitle, "Level 7 2008.09.29 14:05:09");
    EXPECT_STREQ(again.GetSaveSlotInfo(2)->m_szName, "My save");
}

TEST_F(SaveSlotRecordsTest, LongNamesKeep255BytesAndBadIndicesWriteNothing) {
    // A level name without a number gives "Level 0" in the title.
    g_GameSettings.LevelName = "mainmenu";
    UI.ReadSaveSlotsInfo();
    // Valid indices are 0 to 5, so 6 is the first one past the end.
    for (int index : {6, -1, 100}) {
        SCOPED_TRACE(index);
        UI.WriteSaveSlotInfo("x", index);
        EXPECT_FALSE(std::filesystem::exists(InfoPath()));
        EXPECT_EQ(UI.GetSaveSlotInfo(index), nullptr);
        EXPECT_EQ(UI.GetSaveSlotText(index), "");
    }
    UI.WriteSaveSlotInfo(std::string(300, 'n'), 5);
    EXPECT_EQ(std::string(UI.GetSaveSlotInfo(5)->m_szName), std::string(255, 'n'));
    EXPECT_STREQ(UI.GetSaveSlotInfo(5)->m_szTitle, "Level 0 2008.09.29 14:05:09");
    const auto bytes = Read(InfoPath());
    // Six records of 392 bytes make 2352. In the last one the name starts at 2088, so its 255th
    // character lies at 2342 and the terminator at 2343.
    ASSERT_EQ(bytes.size(), 2352u);
    EXPECT_EQ(bytes[5 * 392 + 128 + 254], 'n');
    EXPECT_EQ(bytes[5 * 392 + 128 + 255], 0);
}

TEST_F(SaveSlotRecordsTest, DamagedFilesReadAsValidTexts) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* title0;
        const char* title1;
    };
    // A file of the full size without a single zero byte: the reader has to end both fields
    // itself, leaving 127 and 255 characters. The null titles in its case select that length
    // check.
    std::vector<std::uint8_t> unterminated(2352, 'A');
    std::vector<std::uint8_t> half = Record("Level 3 2009", "Mine", 1);
    half.resize(200); // the name field is cut in the middle
    // "empty" stands for a record the file does not hold. The 5000 zero bytes do hold all six, so
    // their titles read as "" instead, and the bytes beyond 2352 are ignored.
    const Case cases[] = {
        {"empty file", {}, "empty", "empty"},
        {"unterminated", unterminated, nullptr, nullptr},
        {"half a record", half, "Level 3 2009", "empty"},
        {"overlong", std::vector<std::uint8_t>(5000, 0), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(InfoPath(), c.bytes);
        // A new interface for each case keeps slots read from the previous file out of the result.
        BLGameUI ui;
        ui.ReadSaveSlotsInfo();
        for (int slot = 0; slot < 6; ++slot) {
            const BLSaveSlotInfo* record = ui.GetSaveSlotInfo(slot);
            EXPECT_LT(std::strlen(record->m_szTitle), sizeof record->m_szTitle);
            EXPECT_LT(std::strlen(record->m_szName), sizeof record->m_szName);
        }
        if (c.title0) {
            EXPECT_STREQ(ui.GetSaveSlotInfo(0)->m_szTitle, c.title0);
            EXPECT_STREQ(ui.GetSaveSlotInfo(1)->m_szTitle, c.title1);
        } else {
            EXPECT_EQ(std::strlen(ui.GetSaveSlotInfo(0)->m_szTitle), 127u);
            EXPECT_EQ(std::strlen(ui.GetSaveSlotInfo(5)->m_szName), 255u);
        }
    }
}

TEST_F(SaveSlotRecordsTest, MissingFileGivesEmptySlotsAndTheFolder) {
    // With the folder gone as well, reading must create it again, yet not write an info.sav.
    std::filesystem::remove_all(Folders.Data() + "Profiles/Player/Saves");
    UI.ReadSaveSlotsInfo();
    EXPECT_TRUE(std::filesystem::is_directory(Folders.Data() + "Profiles/Player/Saves"));
    EXPECT_FALSE(std::filesystem::exists(InfoPath()));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(UI.GetSaveSlotText(slot), "empty");
}

TEST_F(SaveSlotRecordsTest, DefaultNamesAndSkirmishMapTexts) {
    UI.LoadUITemplates();
    struct Case {
        const char* level;
        std::tm time;
        const char* name;
    };
    // Default names put the day first and leave out the seconds, unlike the slot titles. The level
    // number loses its leading zero, so "level01" gives 1, and "mainmenu" gives 0.
    const Case cases[] = {
        {"level12", MakeTime(2009, 3, 4, 9, 5, 0),
         "\xD3\xF0\xEE\xE2\xE5\xED\xFC 12 04.03.2009 09:05"},
        {"level01", MakeTime(2026, 12, 17, 8, 0, 0),
         "\xD3\xF0\xEE\xE2\xE5\xED\xFC 1 17.12.2026 08:00"},
        {"mainmenu", MakeTime(2010, 12, 31, 23, 59, 59),
         "\xD3\xF0\xEE\xE2\xE5\xED\xFC 0 31.12.2010 23:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        g_GameSettings.LevelName = c.level;
        g_Now = c.time;
        EXPECT_EQ(UI.GetDefaultSaveName(), c.name);
    }
    // The search stops at the first missing number and ignores case.
    EXPECT_EQ(UI.GetSkirmishMapText("LEVEL60"), "Desert");
    EXPECT_EQ(UI.GetSkirmishMapText("skirmish02"), "Hills");
    // A level that is not found comes back as it was passed in. "level99" does stand in the
    // templates, but as map 03 behind the missing 02.
    EXPECT_EQ(UI.GetSkirmishMapText("level99"), "level99");
    EXPECT_EQ(UI.GetSkirmishMapText("nowhere"), "nowhere");
}

TEST_F(SaveSlotRecordsTest, SlotTextPrefersTheName) {
    std::vector<std::uint8_t> bytes;
    for (const auto& record : {Record("Level 1 t", "", 0), Record("Level 2 t", "Named", 0)})
        bytes.insert(bytes.end(), record.begin(), record.end());
    // The two records are read straight from memory, 784 bytes in all, so slot 2 lies past the
    // data and reads "empty". Slot 0 has no name and falls back to its title.
    UI.ReadSaveSlotsFrom(bytes.data(), bytes.size());
    EXPECT_EQ(UI.GetSaveSlotText(0), "Level 1 t");
    EXPECT_EQ(UI.GetSaveSlotText(1), "Named");
    EXPECT_EQ(UI.GetSaveSlotText(2), "empty");
}

} // namespace

} // namespace SaveSlotRecordsTestFile
