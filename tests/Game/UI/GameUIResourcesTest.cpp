// The game interface's level resources on the recording device: the GUI folder
// and mouse, the seven generated cursors with the pointer selected, the wide or
// plain loading picture by the screen's shape, the progress-bar images, the
// loading fonts by the screen height, the reports of a missing picture (which
// is then left out), the font cache and the slot thumbnails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Game/Foundation/Data/GameLevel.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/GUI/ZK_GUI.h"
#include "Support/RecordingEngine.h"
#include "UI/Frame/BL_GameUI.h"

using Zelkor::ZK;

namespace {

class GameUIResourcesTest : public GameLevel::Fixture {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The generated cursors and the texts as the game reads them come
        // from the build's tree.
        fs::copy(std::string(ORVANE_BINARY_DIR) + "/Media/GUI", Root + "/Media/GUI",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Window = RecordingEngine::Start(1024, 768);
        ASSERT_NE(Window, nullptr);
        ZK.RegisterErrorHandler(
            [](const char* text, const char*) { GameLevel::FatalTexts().push_back(text); });
        UseScreen(1024, 768);
    }
    void TearDown() override {
        if (Window)
            RecordingEngine::Stop(Window);
    }
    void UseScreen(int width, int height) {
        App.m_iWidth = width;
        App.m_iHeight = height;
        App.m_Viewport.Open(0, 0, width - 1, height - 1);
    }
    static int LineHeight(Zelkor::ZKXFont* font) {
        TEXTMETRICA metrics{};
        return font && font->GetTextMetricsA(&metrics) ? metrics.tmHeight : -1;
    }

    HWND Window = nullptr;
};

TEST_F(GameUIResourcesTest, AWideScreenTakesTheWidePictureAndEveryCursor) {
    UseScreen(1280, 720);
    {
        BLGameUI ui;
        ui.LoadResources("StartScreenlevel60.dds");
        EXPECT_TRUE(GameLevel::FatalTexts().empty());
        ASSERT_NE(ui.m_pLoadingBackground, nullptr);
        EXPECT_EQ(ui.m_pLoadingBackground->Name, "StartScreenlevel60_wide.dds");
        for (Zelkor::ZKTexture* image :
             {ui.m_pLoadingBack, ui.m_pLoadingBar, ui.m_pLevelLoaded, ui.m_pLevelLoadedActive})
            EXPECT_NE(image, nullptr);
        for (long id = 1; id <= 7; ++id) {
            SCOPED_TRACE(id);
            ASSERT_EQ(ZK.Input.Mouse.Cursors.count(id), 1u);
            EXPECT_NE(ZK.Input.Mouse.Cursors[id], nullptr);
        }
        EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 1);
        EXPECT_EQ(ZK.GUI.Path, Root + "/Media/GUI");
        EXPECT_NE(ZK.GUI.Mouse, nullptr);
        // The images were made with one level and the interface's format.
        EXPECT_EQ(ZK.Settings.MipLevels, 1);
        EXPECT_EQ(ZK.TextureFormat, 16);
        // Heights 720 x 34 / 768 and 720 x 24 / 768, cut to whole pixels.
        EXPECT_EQ(LineHeight(ui.m_pLoadingFontLarge), 31);
        EXPECT_EQ(LineHeight(ui.m_pLoadingFontSmall), 22);
        // Freeing the loading screen keeps the small font.
        ui.FreeLoadingScreen();
        EXPECT_EQ(ui.m_pLoadingBackground, nullptr);
        EXPECT_EQ(ui.m_pLoadingFontLarge, nullptr);
        EXPECT_NE(ui.m_pLoadingFontSmall, nullptr);
    }
    // The interface's GUI mouse goes with it.
    EXPECT_EQ(ZK.GUI.Mouse, nullptr);
}

TEST_F(GameUIResourcesTest, AFourByThreeScreenTakesThePlainPicture) {
    BLGameUI ui;
    ui.LoadResources("StartScreenmainmenu.dds");
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    ASSERT_NE(ui.m_pLoadingBackground, nullptr);
    EXPECT_EQ(ui.m_pLoadingBackground->Name, "StartScreenmainmenu.dds");
    EXPECT_EQ(LineHeight(ui.m_pLoadingFontLarge), 34);
    EXPECT_EQ(LineHeight(ui.m_pLoadingFontSmall), 24);
}

TEST_F(GameUIResourcesTest, AMissingImageIsReportedAndLeftOut) {
    struct Case {
        const char* Picture;
        const char* Removed; // from Media/Textures/Interface, or null
        const char* Report;
    };
    const Case cases[] = {
        {"NoSuchPicture.dds", nullptr, "Can't find startup image! Quit..."},
        {"StartScreenlevel60.dds", "LoadingBar.tga", "Can't find load progress bar! Quit..."},
        {"StartScreenlevel60.dds", "LoadingBack.tga", "Can't find load progress bar! Quit..."},
        {"StartScreenlevel60.dds", "LevelLoadedActive.tga", "Can't load progress bar! Quit..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Report);
        const std::string folder = Root + "/Media/Textures/Interface/";
        const std::string saved = GameLevel::ReadFile(folder + (c.Removed ? c.Removed : "none"));
        if (c.Removed)
            std::filesystem::remove(folder + c.Removed);
        GameLevel::FatalTexts().clear();
        {
            BLGameUI ui;
            ZK.Log.Clear();
            ui.LoadResources(c.Picture);
            ASSERT_EQ(GameLevel::FatalTexts().size(), 1u);
            EXPECT_EQ(GameLevel::FatalTexts()[0], c.Report);
            EXPECT_EQ(ui.m_pLoadingBackground != nullptr, c.Removed != nullptr);
            // What could be loaded is there; the interface goes on.
            EXPECT_NE(ui.m_pLoadingFontLarge, nullptr);
        }
        // Also written to the engine's log.
        bool logged = false;
        for (int line = 0; line < ZK.Log.NumLines; ++line)
            logged =
                logged || std::string(ZK.Log.GetString(line)).find(c.Report) != std::string::npos;
        EXPECT_TRUE(logged);
        if (c.Removed)
            GameLevel::WriteFile(folder + c.Removed, saved);
    }
}

TEST_F(GameUIResourcesTest, FontsAreMadeOncePerHeightInTahoma) {
    BLGameUI ui;
    Zelkor::ZKXFont* font = ui.GetFont(29);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->D3DFont, nullptr);
    EXPECT_EQ(ui.GetFont(29), font);
    EXPECT_NE(ui.GetFont(17), font);
    EXPECT_EQ(ui.m_mFonts.size(), 2u);
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(font->D3DFont->GetDescA(&desc), S_OK);
    EXPECT_STREQ(desc.FaceName, "Tahoma");
    EXPECT_EQ(desc.Height, 29);
    EXPECT_EQ(desc.Weight, 800u);
    EXPECT_EQ(desc.Quality, 4);
    EXPECT_EQ(desc.CharSet, 1);
    EXPECT_EQ(desc.OutputPrecision, 7);
    EXPECT_EQ(LineHeight(font), 29);
}

TEST_F(GameUIResourcesTest, SlotThumbnailsLoadWhereTheSlotHasOne) {
    StartServices();
    BLGameUI ui;
    ASSERT_FALSE(BLGameUI::SaveSlotsPath().empty());
    const std::string folder = Folders.Data() + "Profiles/Player/Saves/";
    // Any small picture does; slot 3 has one, the others none.
    namespace fs = std::filesystem;
    fs::create_directories(folder + "Slot03");
    fs::copy_file(Root + "/Media/Textures/Interface/LoadingBar.tga",
                  folder + "Slot03/small_image.tga");
    ui.ReadSaveSlotsInfo();
    for (int k = 0; k < BLGameUI::NumSaveSlots; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ui.m_aSaveSlots[k].m_pThumbnail != nullptr, k == 2);
    }
    // A save keeps the slot's picture; reading again replaces it.
    ui.WriteSaveSlotInfo("mine", 2);
    EXPECT_NE(ui.m_aSaveSlots[2].m_pThumbnail, nullptr);
    fs::remove(folder + "Slot03/small_image.tga");
    ui.ReadSaveSlotsInfo();
    EXPECT_EQ(ui.m_aSaveSlots[2].m_pThumbnail, nullptr);
}

} // namespace
