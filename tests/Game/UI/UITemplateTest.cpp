// UI templates: the key hash, the file reader (file order, first wins, "^" only
// in the text, right and bottom alignment, non-numbers, a wrong root), the
// lookups and the report of a required miss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Support/TempFolder.h"
#include "UI/Frame/BL_GameUI.h"

namespace {

using Zelkor::ZK;

// The error handler is a plain function without access to the fixture, so its reports go into this
// file-wide list. SetUp empties it before each test, which lets the tests compare exact counts.
std::vector<std::string> g_Reports;
void RecordFatal(const char* text, const char* caption) {
    // Text and caption are joined with "|" so that one string comparison checks both.
    g_Reports.push_back(std::string(text) + "|" + caption);
}

class UITemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Reports.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    // ZK outlives the fixture. Left registered, the handler would go on collecting errors raised
    // by later tests in the same program.
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    // Loads the text as the templates file on a 1024x768 screen.
    void Load(const std::string& xml) {
        TempFolder::Write(Temp.Path + "/UITemplates.xml", xml);
        UI.LoadUITemplatesFrom(Temp.Path + "/UITemplates.xml", 1024.0f, 768.0f);
    }
    TempFolder Temp;
    BLGameUI UI;
};

TEST(UITemplateHashTest, StandardCrc32OverRawBytes) {
    struct Case {
        std::string key;
        std::uint32_t hash;
    };
    // The first row is the well-known check value of CRC-32, so a wrong polynomial, start value or
    // final inversion shows up there.
    const Case cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
        // "Привет" in Windows-1251 and in UTF-8: different bytes, different keys.
        {"\xCF\xF0\xE8\xE2\xE5\xF2", 0xD05FA41Fu},
        {"Привет", 0xA8EAB199u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(BLUITemplateHash(c.key), c.hash);
    }
    // Letter case is not folded before hashing; the test of the required miss relies on this.
    EXPECT_NE(BLUITemplateHash("HUDTxtLevel"), BLUITemplateHash("hudtxtlevel"));
}

TEST_F(UITemplateTest, ReadsRecordsInFileOrder) {
    Load(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<UI>\n"
        " <UIElement Name=\"First\" Text=\"one^two\" UncheckTexture=\"u^.tga\""
        " CheckTexture=\"c.tga\" MouseOverTexture=\"m.tga\" UserString=\"level^01\""
        " PosX=\"100\" PosY=\"40\" Width=\"64\" Height=\"32\" RightAlign=\"1\" BottomAlign=\"2\">\n"
        "  <UIElement Name=\"Nested\"/>\n"
        " </UIElement>\n"
        " <Other Name=\"First\" Text=\"later\"/>\n"
        " <UIElement Name=\"Numbers\" PosX=\"abc\" PosY=\"-7\" Width=\"12px\"/>\n"
        " <UIElement Text=\"nameless\"/>\n"
        "</UI>\n");
    // The four records are the direct children of the root: First, its duplicate, Numbers and the
    // nameless one. The test stops here on another count, because the lines below dereference
    // records by index.
    ASSERT_EQ(UI.GetUITemplateCount(), 4);
    const BLUITemplate* first = UI.FindUITemplate("First");
    ASSERT_EQ(first, UI.GetUITemplate(0));
    EXPECT_EQ(first->Text, "one\ntwo");
    EXPECT_EQ(first->UncheckTexture, "u^.tga");
    EXPECT_EQ(first->UserString, "level^01");
    EXPECT_EQ(first->CheckTexture, "c.tga");
    EXPECT_EQ(first->MouseOverTexture, "m.tga");
    // With RightAlign set, PosX counts from the right edge of the screen: 1024 - 100 = 924. The
    // width of 64 is not subtracted.
    EXPECT_EQ(first->PosX, 924);
    // BottomAlign is 2 here and still aligns: 768 - 40 = 728, again without the height.
    EXPECT_EQ(first->PosY, 728);
    EXPECT_EQ(first->Width, 64);
    EXPECT_EQ(first->Height, 32);
    EXPECT_EQ(first->NameHash, BLUITemplateHash("First"));
    // The duplicate is reachable only by index; any element name counts.
    EXPECT_EQ(UI.GetUITemplate(1)->Text, "later");
    EXPECT_EQ(UI.FindUITemplateByHash(BLUITemplateHash("First")), first);
    const BLUITemplate* numbers = UI.FindUITemplate("Numbers");
    // Text without a leading number reads as 0, while "12px" below keeps its leading 12.
    EXPECT_EQ(numbers->PosX, 0);
    EXPECT_EQ(numbers->PosY, -7);
    EXPECT_EQ(numbers->Width, 12);
    EXPECT_EQ(numbers->RightAlign, 0);
    // The empty key finds the nameless record; nested elements are not read.
    EXPECT_EQ(UI.FindUITemplate(""), UI.GetUITemplate(3));
    EXPECT_EQ(UI.FindUITemplate("Nested", false), nullptr);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(UITemplateTest, IndexOutsideTheTableGivesNone) {
    Load("<UI><UIElement Name=\"A\"/><UIElement Name=\"B\"/></UI>");
    // With two records the valid indices are 0 and 1, so 2 is the first one past the end.
    for (int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(UI.GetUITemplate(index), nullptr);
    }
    EXPECT_EQ(UI.GetUITemplate(1)->Name, "B");
}

TEST_F(UITemplateTest, UnusableFilesLeaveTheTableEmpty) {
    const char* files[] = {
        "<Templates><UIElement Name=\"A\"/></Templates>",
        "<UI></UI>",
        "<UI><UIElement Name=\"A\"",
        "",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // A fresh object for each file, because an instance that has loaded a table ignores later
        // loads and one case could mask the next.
        BLGameUI ui;
        TempFolder::Write(Temp.Path + "/bad.xml", std::string(file));
        ui.LoadUITemplatesFrom(Temp.Path + "/bad.xml", 1024.0f, 768.0f);
        EXPECT_EQ(ui.GetUITemplateCount(), 0);
    }
    BLGameUI missing;
    missing.LoadUITemplatesFrom(Temp.Path + "/none.xml", 1024.0f, 768.0f);
    EXPECT_EQ(missing.GetUITemplateCount(), 0);
}

TEST_F(UITemplateTest, RequiredMissIsReportedOnceAndGivesTheEmptyTemplate) {
    Load("<UI><UIElement Name=\"HUDTxtLevel\" Text=\"x\"/></UI>");
    const BLUITemplate* missing = UI.FindUITemplate("hudtxtlevel", true);
    ASSERT_NE(missing, nullptr);
    // A required miss gives the address of the shared empty record instead of null, so a caller
    // can read its fields without a check.
    EXPECT_EQ(missing, &BLGameUI::EmptyTemplate());
    EXPECT_TRUE(missing->Text.empty());
    EXPECT_EQ(g_Reports, std::vector<std::string>{"UI template 'hudtxtlevel' not found !|Error"});
    // Without the flag, and by hash, a miss is silent and gives none.
    EXPECT_EQ(UI.FindUITemplate("Other", false), nullptr);
    EXPECT_EQ(UI.FindUITemplateByHash(BLUITemplateHash("Other")), nullptr);
    EXPECT_EQ(g_Reports.size(), 1u);
}

TEST_F(UITemplateTest, LoadsOncePerInstance) {
    Load("<UI><UIElement Name=\"A\"/></UI>");
    const BLUITemplate* kept = UI.FindUITemplate("A");
    // Both the count and the position of "A" differ in this second file, so an unchanged count and
    // pointer show that it was not taken over.
    Load("<UI><UIElement Name=\"B\"/><UIElement Name=\"A\"/></UI>");
    EXPECT_EQ(UI.GetUITemplateCount(), 1);
    EXPECT_EQ(UI.FindUITemplate("A"), kept);
}

TEST_F(UITemplateTest, ButtonNeedsTheTemplate) {
    Load("<UI><UIElement Name=\"HUDBtnOk\" PosX=\"5\"/></UI>");
    // No current window: nothing is made, and a missing key is reported.
    EXPECT_EQ(UI.CreateTemplateButton("HUDBtnOk"), nullptr);
    EXPECT_EQ(UI.CreateTemplateButton("HUDBtnMissing"), nullptr);
    // The single report belongs to the missing key. "HUDBtnOk" was found, so its null result comes
    // from the absent window and is silent.
    EXPECT_EQ(g_Reports.size(), 1u);
}

} // namespace
