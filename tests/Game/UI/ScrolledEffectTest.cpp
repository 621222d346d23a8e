// The scroll effect: its configuration file and defaults, the start of picture
// and text, the end of the scroll with its level request, and scrolls that
// cannot start (bad file, no frames, no text) ending at once with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/TempFolder.h"
#include "UI/Frame/BL_GameUI.h"

namespace ScrolledEffectTestFile {

namespace {

using Zelkor::ZK;

// Texts reported since the last clear. It is a global because the handler captures nothing, and it
// outlives each test's fixture.
std::vector<std::string> g_Reports;

// Lets a case set the interface state by hand: with the intro state a scroll ends in level01, with
// the final one in mainmenu.
class ScrollUI : public BLGameUI {
public:
    int State = UIStateIntroScroll;
    int GetState() const override { return State; }
};

class ScrolledEffectTest : public ::testing::Test {
protected:
    ScrolledEffectTest() {
        g_Reports.clear();
        ZK.RegisterErrorHandler([](const char* text, const char*) { g_Reports.push_back(text); });
        g_GameSettings.RootDir = Temp.Path + "/";
        for (const char* level : {"level01", "mainmenu"})
            std::filesystem::create_directories(Temp.Path + "/Media/Levels/" + level);
        // Takes the place of real image files: a picture has exactly the frames 00 and 01, but a
        // name with nopicture in it has none and so gives an empty strip.
        Effect().m_FrameLoader = [](const std::string& path, SEScrolledPicture::Frame& frame) {
            if (path.find("_00.dds") == std::string::npos &&
                path.find("_01.dds") == std::string::npos)
                return SEScrolledPicture::LoadResult::Missing;
            if (path.find("nopicture") != std::string::npos)
                return SEScrolledPicture::LoadResult::Missing;
            frame.Width = 1024.0f;
            frame.Height = 256.0f;
            return SEScrolledPicture::LoadResult::Loaded;
        };
        TempFolder::Write(Temp.Path + "/Media/GUI/intro.txt", std::string("First\nSecond"));
    }
    ~ScrolledEffectTest() override {
        // Handler and settings are global and would stay changed for later tests. This body runs
        // before the members are destroyed, so App and UI go down with the handler already off.
        ZK.RegisterErrorHandler(nullptr);
        g_GameSettings.SetDefaults();
    }
    SEScrolledEffect& Effect() { return UI.m_Pregame.m_ScrollEffect; }
    void WriteConfig(const std::string& body) {
        TempFolder::Write(Temp.Path + "/scroll.xml", body);
    }

    // Declared first, so the folder is made before App and UI and destroyed after them.
    TempFolder Temp;
    BLGameApplication App;
    ScrollUI UI;
};

TEST_F(ScrolledEffectTest, ConfigurationDefaults) {
    struct Case {
        const char* body;
        float picture, text, fade;
    };
    // A missing text time takes the picture time, not a default of its own: with only 30 given,
    // both are 30. The fade factor stays 0.1 until it is named.
    const Case cases[] = {
        {"<ScrollConfig/>", 10.0f, 10.0f, 0.1f},
        {"<ScrollConfig><fPictureTime x=\"30\"/></ScrollConfig>", 30.0f, 30.0f, 0.1f},
        {"<ScrollConfig><fPictureTime x=\"30\"/><fTextTime x=\"40\"/>"
         "<fFadeZoneFactor x=\"0.25\"/></ScrollConfig>",
         30.0f, 40.0f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        WriteConfig(c.body);
        // A new object each time, so a value read by one case cannot pass for the default of the
        // next.
        SEScrollConfig config;
        ASSERT_TRUE(SEScrolledEffect::ReadScrollConfig(Temp.Path + "/scroll.xml", config));
        EXPECT_EQ(config.fPictureTime, c.picture);
        EXPECT_EQ(config.fTextTime, c.text);
        EXPECT_FLOAT_EQ(config.fFadeZoneFactor, c.fade);
    }
}

TEST_F(ScrolledEffectTest, ScrollsThatCannotStartEndAtOnceWithTheirLevel) {
    struct Case {
        const char* what;
        const char* body;
        int state;
        const char* report;
        const char* level;
    };
    const Case cases[] = {
        {"not XML", "<ScrollConfig", UI.UIStateIntroScroll,
         "Impossible to read picture scroll config file: ", "level01"},
        {"other root", "<Scroll/>", UI.UIStateFinalScroll,
         "no root tag in config file see main_log", "mainmenu"},
        {"no frames",
         "<ScrollConfig><sPictureFile id=\"nopicture\"/><sTextFile id=\"Media/GUI/intro.txt\"/>"
         "</ScrollConfig>",
         UI.UIStateIntroScroll, "error in SEScrolledPicture", "level01"},
        {"no font for the text",
         "<ScrollConfig><sPictureFile id=\"pic\"/><sTextFile id=\"Media/GUI/intro.txt\"/>"
         "</ScrollConfig>",
         UI.UIStateFinalScroll, "error in SEScrolledText", "mainmenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Reports.clear();
        // The cases share one App, so a request left by the previous case would fail the check
        // made before Update.
        App.m_bLevelLoadPending = false;
        App.m_strPendingLevel.clear();
        UI.State = c.state;
        WriteConfig(c.body);
        EXPECT_FALSE(Effect().LoadScrollConfig(Temp.Path + "/scroll.xml"));
        ASSERT_EQ(g_Reports.size(), 1u);
        // rfind from position 0 can match only at the start, so this is a prefix test; what
        // follows the expected words is free.
        EXPECT_EQ(g_Reports[0].rfind(c.report, 0), 0u) << g_Reports[0];
        // A failed load asks for no level yet; the request comes with the first Update, which
        // returns true.
        EXPECT_FALSE(App.m_bLevelLoadPending);
        EXPECT_TRUE(Effect().Update(0.016f));
        EXPECT_TRUE(App.m_bLevelLoadPending);
        EXPECT_EQ(App.m_strPendingLevel, c.level);
        // The half that did load goes too: in the last case the frames exist and only the text
        // fails.
        EXPECT_EQ(Effect().m_pPicture, nullptr);
        EXPECT_EQ(Effect().m_pText, nullptr);
    }
}

} // namespace

} // namespace ScrolledEffectTestFile
