// The end-of-match statistics window on the recording device: what comes
// after the button (next level, outro, final scroll, main menu), the picture,
// sound and music of each result, the layout, the counters and play time by
// side, and the modal stack under one or two windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_StatisticsWindow.h"
#include "Presentation/Input/BL_Input.h"

namespace {

using Zelkor::ZK;

// The game as the window sees it, set by the test; what the window asks for
// is recorded.
class TestStatistics : public BLStatisticsEnvironment {
public:
    float Width = 1024.0f, Height = 768.0f;
    std::string Root;
    const BLPlayer* Players[2] = {nullptr, nullptr};
    int Type = 1;
    bool IsSkirmish = false, Mission = true, OutroPlays = true;
    std::string Level = "level05", Outro;
    std::vector<std::string> Sounds, Music, Movies, Requests;
    int FinalScrolls = 0;
    // One DrawText call as it was made. Rect holds left, top, right and bottom in screen pixels,
    // not a width and height.
    struct Drawn {
        std::string Text;
        int Rect[4];
        unsigned Format;
        std::uint32_t Colour, Shadow;
        int ShadowOffset;
    };
    std::vector<Drawn> Texts;

    float ScreenWidth() const override { return Width; }
    float ScreenHeight() const override { return Height; }
    std::string RootPath(const std::string& relative) const override {
        return Root + "/" + relative;
    }
    void PlayNamedSound(const std::string& name) override { Sounds.push_back(name); }
    void PlayMusic(const std::string& file) override { Music.push_back(file); }
    float FrameTicks() const override { return 1.0f; }
    const BLPlayer* Player(int index) const override {
        return index == 0 || index == 1 ? Players[index] : nullptr;
    }
    void DrawText(Zelkor::ZKXFont*, const std::string& text, const int rect[4], unsigned format,
                  std::uint32_t colour, std::uint32_t shadow, int shadowOffset) override {
        Texts.push_back(
            {text, {rect[0], rect[1], rect[2], rect[3]}, format, colour, shadow, shadowOffset});
    }
    int GameType() const override { return Type; }
    bool Skirmish() const override { return IsSkirmish; }
    bool MissionLoaded() const override { return Mission; }
    std::string CurrentLevel() const override { return Level; }
    std::string OutroMovie() const override { return Outro; }
    // The name is recorded before the answer, so a movie that cannot play still counts as tried
    // and the test can see the fallback that follows.
    bool PlayOutro(const std::string& name) override {
        Movies.push_back(name);
        return OutroPlays;
    }
    void StartFinalScroll() override { ++FinalScrolls; }
    void RequestLoadLevel(const std::string& name) override { Requests.push_back(name); }
};

class StatisticsWindowTest : public testing::Test {
protected:
    // The order matters: the media must be in the temporary root before the templates are read
    // from it, and the engine and environment are set before the interface is made.
    void SetUp() override {
        namespace fs = std::filesystem;
        Env.Root = Folder.Path + "/root";
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/GUI";
        // Checked before the copy, which would throw on a missing folder and hide this message.
        ASSERT_TRUE(fs::exists(made + "/Statistics/victory_rus.dds"))
            << "the data tree is not made";
        fs::create_directories(Env.Root + "/Media");
        fs::copy(made, Env.Root + "/Media/GUI", fs::copy_options::recursive);
        g_GameSettings.RootDir = Env.Root + "/";
        Window = RecordingEngine::Start(1024, 768);
        ASSERT_NE(Window, nullptr);
        // The lambda captures nothing, so the count lives in a static function's variable. That
        // variable outlasts the fixture and is set to zero for each test.
        ZK.RegisterErrorHandler([](const char*, const char*) { ++Fatals(); });
        Fatals() = 0;
        BLStatisticsWindow::s_pEnvironment = &Env;
        UI = std::make_unique<BLGameUI>();
        UI->LoadUITemplatesFrom(Env.Root + "/Media/GUI/UITemplates.xml", 1024.0f, 768.0f);
        Game = ZK.GUI.WindowCreate("HUDMainPanelWindow");
    }
    void TearDown() override {
        // The interface goes first, while the environment and the engine are still there. Window
        // is null when SetUp stopped early, and then there is no engine to stop.
        UI.reset();
        BLStatisticsWindow::s_pEnvironment = nullptr;
        if (Window)
            RecordingEngine::Stop(Window);
        ZK.RegisterErrorHandler(nullptr);
    }
    static int& Fatals() {
        static int count = 0;
        return count;
    }
    // The interface owns the window: the reference ends with the next Show, which replaces it, or
    // with the Update after a close.
    BLStatisticsWindow& Show(bool victory, int side, int level) {
        UI->ShowStatistics(victory, side, level);
        return *UI->m_pStatisticsWindow;
    }
    // The texts drawn by one paint.
    std::vector<TestStatistics::Drawn> Paint() {
        Env.Texts.clear();
        UI->m_pStatisticsWindow->Paint();
        return Env.Texts;
    }
    std::string Text(const char* key) const { return UI->FindUITemplate(key, true)->Text; }

    TempFolder Folder;
    TestStatistics Env;
    HWND Window = nullptr;
    std::unique_ptr<BLGameUI> UI;
    Zelkor::ZKGUIWindow* Game = nullptr;
};

// The rule behind the table: a victory of game type 1 outside a skirmish asks for the next level,
// so level13 gives level14 and a name without a number gives level01. Level 14 starts the final
// scroll instead. Above 14 a loaded mission leads to the main menu, none to the final scroll.
// Defeats, skirmishes and other types go to the main menu.
TEST_F(StatisticsWindowTest, TheButtonLeadsToTheNextLevelOutroFinalScrollOrMainMenu) {
    const struct {
        const char* Name;
        bool Victory;
        int Type;
        bool Skirmish;
        // The level appears twice: as the number given to the window here, and as the name the
        // environment answers, in Current. In the victories the two agree, with 0 for a name that
        // is no level.
        int Level;
        bool Mission;
        const char* Current;
        const char* Outro;
        // What PlayOutro answers. When a tried movie plays, it takes the place of request and
        // scroll; when it does not, the row expects what would have come without an outro.
        bool OutroPlays;
        const char* Request; // "" for none
        bool FinalScroll;
    } cases[] = {
        {"defeat", false, 1, false, 0, true, "level13", "", true, "mainmenu", false},
        {"defeat with an outro", false, 1, false, 0, true, "level13", "o.avi", true, "mainmenu",
         false},
        {"another game type", true, 2, false, 13, true, "level13", "", true, "mainmenu", false},
        {"skirmish", true, 1, true, 13, true, "level13", "", true, "mainmenu", false},
        {"level 13", true, 1, false, 13, true, "level13", "", true, "level14", false},
        {"level 14 ends the campaign", true, 1, false, 14, true, "level14", "", true, "", true},
        {"level 15 with a mission", true, 1, false, 15, true, "level15", "", true, "mainmenu",
         false},
        {"level 15 without a mission", true, 1, false, 15, false, "level15", "", true, "", true},
        {"level 13 without a mission", true, 1, false, 13, false, "level13", "", true, "level14",
         false},
        {"a name that is no level", true, 1, false, 0, true, "desert", "", true, "level01", false},
        {"a test level with a mission", true, 1, false, 60, true, "level60", "", true, "mainmenu",
         false},
        {"level 13 with its outro", true, 1, false, 13, true, "level13", "o.avi", true, "", false},
        {"level 14 with its outro", true, 1, false, 14, true, "level14", "o.avi", true, "", false},
        {"level 13, outro missing", true, 1, false, 13, true, "level13", "o.avi", false, "level14",
         false},
        {"level 14, outro missing", true, 1, false, 14, true, "level14", "o.avi", false, "", true},
        {"level 15 with a mission and an outro", true, 1, false, 15, true, "level15", "o.avi", true,
         "mainmenu", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Env.Type = c.Type;
        Env.IsSkirmish = c.Skirmish;
        Env.Mission = c.Mission;
        Env.Level = c.Current;
        Env.Outro = c.Outro;
        Env.OutroPlays = c.OutroPlays;
        Env.Requests.clear();
        Env.Movies.clear();
        Env.FinalScrolls = 0;
        Show(c.Victory, 1, c.Level).CloseAndContinue();
        const std::vector<std::string> requests =
            *c.Request ? std::vector<std::string>{c.Request} : std::vector<std::string>{};
        EXPECT_EQ(Env.Requests, requests);
        EXPECT_EQ(Env.FinalScrolls, c.FinalScroll ? 1 : 0);
        // The outro is tried exactly where the campaign goes on.
        const bool tried =
            *c.Outro && c.Victory && c.Type == 1 && !c.Skirmish && (c.Level <= 14 || !c.Mission);
        // Level 15 with a mission and an outro is the telling row: 15 is past 14 and a mission is
        // loaded, so the movie must not even be asked for.
        EXPECT_EQ(Env.Movies.size(), tried ? 1u : 0u);
        if (tried) {
            EXPECT_EQ(Env.Movies[0], "o.avi");
        }
        // The window stays until the next update.
        EXPECT_NE(UI->m_pStatisticsWindow, nullptr);
        EXPECT_TRUE(UI->m_bCloseStatisticsWindow);
        // Closing only raises a flag, so the window is not deleted inside its own method. Update
        // does the deleting, and needs no time to pass for it.
        UI->Update(0.0f);
        EXPECT_EQ(UI->m_pStatisticsWindow, nullptr);
    }
    EXPECT_EQ(Fatals(), 0);
}

// The picture shows the winner, who is the given side in a victory and the other one in a defeat:
// side 0 losing gives the same picture as side 1 winning. The music depends on the side only in a
// victory; a defeat has one tune for both.
TEST_F(StatisticsWindowTest, PictureSoundAndMusicFollowTheWinningSide) {
    const struct {
        bool Victory;
        int Side;
        const char *Picture, *Sound, *Music;
    } cases[] = {
        {true, 1, "Statistics\\victory_rus.dds", "con_victory.wav", "russvictory.wav"},
        {false, 0, "Statistics\\victory_rus.dds", "con_defeat.wav", "lose.wav"},
        {true, 0, "Statistics\\victory_chs.dds", "con_victory.wav", "chinavictory.wav"},
        {false, 1, "Statistics\\victory_chs.dds", "con_defeat.wav", "lose.wav"},
        {true, 2, "Statistics\\", "con_victory.wav", "chinavictory.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Victory << " " << c.Side);
        Env.Sounds.clear();
        Env.Music.clear();
        const BLStatisticsWindow& window = Show(c.Victory, c.Side, 3);
        ASSERT_NE(window.m_pBackground, nullptr);
        EXPECT_EQ(window.m_pBackground->SecondName, c.Picture);
        // Side 2 has no picture of its own: the name stops after the folder, so no texture is
        // expected.
        if (c.Side != 2) {
            EXPECT_NE(window.m_pBackground->Texture, nullptr);
        }
        EXPECT_EQ(Env.Sounds, std::vector<std::string>{c.Sound});
        EXPECT_EQ(Env.Music, std::vector<std::string>{std::string("Media\\Music\\") + c.Music});
    }
}

TEST_F(StatisticsWindowTest, PictureAndButtonAreLaidOutOnTheScreenHeight) {
    const BLStatisticsWindow& window = Show(true, 1, 3);
    ASSERT_NE(window.m_pWindow, nullptr);
    EXPECT_EQ(window.m_pWindow->Name, "guistatisticswindow");
    EXPECT_EQ(ZK.GUI.CurrentWindow, window.m_pWindow);

    const Zelkor::ZKGUIBitmap* picture = window.m_pBackground;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Name, "statbackground");
    EXPECT_EQ(picture->Window, window.m_pWindow);
    // One unit is 768 / 1024 = 0.75 pixels. The picture is 902 by 826 units, so 676.5 by 619.5
    // pixels, cut to 676 by 619. Centred on 1024 pixels it starts at 173.75, cut to 173.
    EXPECT_EQ(picture->x, 173);
    EXPECT_EQ(picture->y, 0);
    EXPECT_EQ(picture->Width, 676);
    EXPECT_EQ(picture->Height, 619);
    EXPECT_EQ(picture->Method, 10);
    EXPECT_EQ(picture->Selectable, 0);
    // The picture fills only part of its texture: 902 / 1024 across and 826 / 1024 down, the same
    // 902 by 826 as its size in units.
    EXPECT_FLOAT_EQ(picture->TexRight, 0.880859375f);
    EXPECT_FLOAT_EQ(picture->TexBottom, 0.806640625f);
    EXPECT_FLOAT_EQ(picture->FadeStep, 0.14f);

    const Zelkor::ZKGUICheckbox* button = window.m_pBtnOk;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name, "statbtnok");
    EXPECT_EQ(button->x, 464);
    EXPECT_EQ(button->y, 567);
    EXPECT_EQ(button->Width, 86);
    EXPECT_EQ(button->Height, 18);
    EXPECT_EQ(button->Selectable, 1);
    EXPECT_NE(button->CheckTexture, nullptr);
    EXPECT_NE(button->UncheckTexture, nullptr);

    // Its label is its template's text, in the button.
    bool labelled = false;
    for (const TestStatistics::Drawn& text : Paint())
        if (text.Text == Text("StatBtnOk"))
            labelled = text.Rect[0] == button->x && text.Rect[1] == button->y &&
                       text.Rect[2] == button->x + button->Width &&
                       text.Rect[3] == button->y + button->Height;
    EXPECT_TRUE(labelled);

    // A wide screen centres the same picture.
    Env.Width = 1280.0f;
    Env.Height = 720.0f;
    // The layout is computed when the window is shown, so a new size needs a new Show. That
    // replaces the first window: window, picture and button must not be used after this.
    const BLStatisticsWindow& wide = Show(true, 1, 3);
    // Only the height sets the scale: 720 / 1024 makes 902 units 634.2 pixels wide, and half of
    // the 645.8 left over is 322.9, cut to 322.
    EXPECT_EQ(wide.m_pBackground->x, 322);
    EXPECT_EQ(wide.m_pBackground->y, 0);
    EXPECT_EQ(wide.m_pBackground->Width, 634);
    EXPECT_EQ(wide.m_pBtnOk->x, 322 + 273);
}

// At every resolution the options offer, the whole window is on the screen:
// its picture, its button and every text drawn over it, after a defeat and a
// victory alike.
TEST_F(StatisticsWindowTest, TheWholeWindowLiesWithinTheScreenAtEveryResolution) {
    // 1280 by 1024 is the narrowest shape here: at one pixel a unit the picture, 902 wide, leaves
    // 189 on each side. The other shapes leave a larger share.
    const struct {
        int Width, Height;
    } screens[] = {{800, 600}, {1024, 768}, {1280, 800}, {1280, 1024}};
    // Right and bottom are the first pixels outside a rectangle, so they may equal the screen's
    // size.
    const auto inside = [](int left, int top, int right, int bottom, int width, int height) {
        return left >= 0 && top >= 0 && right <= width && bottom <= height;
    };
    for (const auto& screen : screens)
        for (bool victory : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << screen.Width << "x" << screen.Height << " victory " << victory);
            Env.Width = float(screen.Width);
            Env.Height = float(screen.Height);
            const BLStatisticsWindow& window = Show(victory, 1, victory ? 3 : 0);
            const Zelkor::ZKGUIBitmap* picture = window.m_pBackground;
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(inside(int(picture->x), int(picture->y), int(picture->x + picture->Width),
                               int(picture->y + picture->Height), screen.Width, screen.Height))
                << picture->x << "," << picture->y << " " << picture->Width << "x"
                << picture->Height;
            const Zelkor::ZKGUICheckbox* button = window.m_pBtnOk;
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(inside(int(button->x), int(button->y), int(button->x + button->Width),
                               int(button->y + button->Height), screen.Width, screen.Height));
            for (const TestStatistics::Drawn& text : Paint())
                EXPECT_TRUE(inside(text.Rect[0], text.Rect[1], text.Rect[2], text.Rect[3],
                                   screen.Width, screen.Height))
                    << text.Text;
        }
}

TEST_F(StatisticsWindowTest, TheLeftColumnIsTheHumansPlayerAndShowsItsPlayTime) {
    BLPlayer humans, demons;
    humans.m_iCombatSide = 1;
    demons.m_iCombatSide = 0;
    // After the play time come the six counters in the order of the rows. Every value differs, so
    // a swapped row or column shows, and the negative one must keep its sign.
    humans.m_Statistics = {3725.9f, 11, 12, 13, 14, 15, 16};
    demons.m_Statistics = {10.0f, 21, 22, 23, 24, 25, -26};
    const std::vector<std::string> left = {"11", "12", "13", "14", "15", "16"};
    const std::vector<std::string> right = {"21", "22", "23", "24", "25", "-26"};
    const char* labels[] = {"StatUnitsBuilt",     "StatUnitsLost",     "StatEnemiesKilled",
                            "StatBuidlingsBuilt", "StatBuidlingsLost", "StatEnemyBuildingsKilled"};
    const int rowTops[] = {249, 289, 330, 372, 411, 453};
    // Both orders of the players must give the same columns: m_iCombatSide picks the column, not
    // the index in Players.
    for (bool humansFirst : {true, false}) {
        SCOPED_TRACE(humansFirst);
        Env.Players[0] = humansFirst ? &humans : &demons;
        Env.Players[1] = humansFirst ? &demons : &humans;
        Show(true, humansFirst ? 1 : 0, 3);
        const auto texts = Paint();
        // Six rows of three texts, two times, the result and the button make 22. The checks below
        // index into this order, so a wrong count stops the test here.
        ASSERT_EQ(texts.size(), 6u * 3 + 2 + 1 + 1); // the rows, times, result, button
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            const auto& label = texts[row * 3];
            const auto& mine = texts[row * 3 + 1];
            const auto& theirs = texts[row * 3 + 2];
            EXPECT_EQ(label.Text, Text(labels[row]));
            EXPECT_EQ(mine.Text, left[row]);
            EXPECT_EQ(theirs.Text, right[row]);
            // 0.75 pixels a unit from the picture's corner (173, 0).
            EXPECT_EQ(label.Rect[0], 173 + 201);
            // The columns lie side by side without overlap: the left number from 271 to 369, the
            // label from 374 to 647, the right number from 650.
            EXPECT_EQ(label.Rect[2], 374 + 273);
            EXPECT_EQ(mine.Rect[0], 173 + 98);
            EXPECT_EQ(mine.Rect[2], 271 + 98);
            EXPECT_EQ(theirs.Rect[0], 173 + 477);
            EXPECT_EQ(label.Rect[1], rowTops[row]);
            EXPECT_EQ(label.Rect[3], rowTops[row] + 25);
            EXPECT_EQ(mine.Rect[1], rowTops[row]);
            for (const auto* text : {&label, &mine, &theirs}) {
                EXPECT_EQ(text->Format, 0x15u);
                EXPECT_EQ(text->Colour, 0xFFFFFFFFu);
                EXPECT_EQ(text->Shadow, 0xFF000000u);
                EXPECT_EQ(text->ShadowOffset, 1);
            }
        }
        // The humans' play time, minutes past two digits, in both wells.
        const std::string time = Text("StatGameTime") + "62:05";
        // 3725.9 seconds are 62 whole minutes and 5.9 seconds, cut to 05. The demons' 10 seconds
        // appear nowhere, whichever player comes first.
        EXPECT_EQ(texts[18].Text, time);
        EXPECT_EQ(texts[19].Text, time);
        const int firstWell[4] = {173 + 83, 173, 173 + 174, 214};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(texts[18].Rect[i], firstWell[i]) << i;
        EXPECT_EQ(texts[19].Rect[0], 173 + 493);
        // The result line in the window's own font with a deeper shadow.
        EXPECT_EQ(texts[20].Text, Text("HUDTxtMsgBoxWin"));
        EXPECT_EQ(texts[20].ShadowOffset, 2);
        EXPECT_EQ(texts[20].Rect[0], 173 + 150);
        EXPECT_EQ(texts[20].Rect[3], 116);
    }
    Show(false, 1, 0);
    EXPECT_EQ(Paint()[20].Text, Text("HUDTxtMsgBoxLoose"));
    EXPECT_EQ(Fatals(), 0);
}

// Seconds are cut, not rounded, so 59.99 stays 00:59. Both parts have at least two digits, as in
// 09:59 for 599, and the minutes may grow past them: 6000.5 gives 100:00, with no hours.
TEST_F(StatisticsWindowTest, PlayTimeIsMinutesAndSecondsBehindItsLabel) {
    const struct {
        float Seconds;
        const char* Text;
    } cases[] = {{3725.9f, "T62:05"}, {0.0f, "T00:00"},     {59.99f, "T00:59"},
                 {60.0f, "T01:00"},   {6000.5f, "T100:00"}, {599.0f, "T09:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(BLStatisticsWindow::PlayTimeText("T", c.Seconds), c.Text) << c.Seconds;
}

TEST_F(StatisticsWindowTest, ASecondWindowKeepsTheModalStackBalanced) {
    // Show puts the current window on the modal stack, so Game must be current first to be the
    // entry checked below.
    ZK.GUI.CurrentWindow = Game;
    const std::size_t depth = UI->m_vModalWindows.size();

    BLStatisticsWindow* first = &Show(true, 1, 3);
    EXPECT_EQ(UI->m_vModalWindows.size(), depth + 1);
    EXPECT_EQ(UI->m_vModalWindows.back(), Game);
    EXPECT_EQ(ZK.GUI.CurrentWindow, first->m_pWindow);

    // Both players end in one frame: the first window goes, its entry with it.
    BLStatisticsWindow* second = &Show(false, 1, 0);
    // Had the second window been stacked on the first, the depth would be two above the start and
    // the top entry would be a window already gone.
    EXPECT_EQ(UI->m_vModalWindows.size(), depth + 1);
    EXPECT_EQ(UI->m_vModalWindows.back(), Game);
    EXPECT_EQ(ZK.GUI.CurrentWindow, second->m_pWindow);

    // The button's click, as the GUI delivers it: the stack is back where it
    // was and the window lives until the next update.
    ASSERT_NE(second->m_pBtnOk->OnClick, nullptr);
    second->m_pBtnOk->OnClick(second->m_pBtnOk, second->m_pBtnOk->UserPointer);
    EXPECT_EQ(UI->m_vModalWindows.size(), depth);
    EXPECT_EQ(ZK.GUI.CurrentWindow, Game);
    EXPECT_EQ(UI->m_pStatisticsWindow.get(), second);
    // Only the second window, a defeat, asks for a level; the first was replaced without its
    // button being pressed and must ask for nothing.
    EXPECT_EQ(Env.Requests, std::vector<std::string>{"mainmenu"});
    UI->Update(0.0f);
    EXPECT_EQ(UI->m_pStatisticsWindow, nullptr);
    // The click already took the entry off. Deleting the window must not take off another, nor
    // change the current window.
    EXPECT_EQ(UI->m_vModalWindows.size(), depth);
    EXPECT_EQ(ZK.GUI.CurrentWindow, Game);
}

TEST_F(StatisticsWindowTest, EnterClosesTheWindowAsItsButtonDoes) {
    ZK.GUI.CurrentWindow = Game;
    BLInput input;
    // The input object is given no interface, so it has to find the test's one through this
    // global.
    ASSERT_EQ(g_pBLGameUI, UI.get());
    EXPECT_FALSE(input.ModalWindowOpen());
    Show(true, 1, 3);
    EXPECT_TRUE(input.ModalWindowOpen());
    // With the statistics open, this call closes them with the effects of the button: the stack
    // entry goes, the close flag is raised and one request is made.
    input.ReturnToMainMenu();
    EXPECT_TRUE(UI->m_vModalWindows.empty());
    EXPECT_TRUE(UI->m_bCloseStatisticsWindow);
    EXPECT_EQ(Env.Requests.size(), 1u);
    EXPECT_FALSE(input.ModalWindowOpen());
}

TEST_F(StatisticsWindowTest, ShowingTheWindowEndsTheMissionMessage) {
    UI->m_pHUD = std::make_unique<BLHUDInterface>();
    UI->m_pHUD->m_fMessageTimeLeft = 12.0f;
    // Plays a close flag left over from an earlier window: were it still set after Show, the next
    // Update would delete the new window.
    UI->m_bCloseStatisticsWindow = true;
    Show(true, 1, 3);
    EXPECT_EQ(UI->m_pHUD->m_fMessageTimeLeft, 0.0f);
    EXPECT_FALSE(UI->m_bCloseStatisticsWindow);
}

} // namespace
