// The options pages: the display-mode list built from an engine table, the
// selectors' places, arrows and index conversions, what OK writes and asks of
// the application on each page, Cancel, the network game's game page, and
// the pages as both the main menu and a game level reach them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfile.h"
#include "Core/Engine/ZK_Capabilities.h"
#include "D3DX/Font/D3DX9Font.h"
#include "PregameWorld.h"
#include "UI/Menus/BL_PregameOptions.h"

namespace {

using Mode = Zelkor::ZK_MODE_DESCRIPTION;
using Modes = std::vector<std::pair<int, int>>;

// A record whose index is -1 closes a mode table. The fields after the index are width, height and
// bit depth, then one that may differ between otherwise equal modes.
constexpr Mode End{-1, 0, 0, 0, 0};

// Each table goes in with its full length, End included, so in the last two cases the marker and
// not the count has to stop the reading.
TEST(DisplayModeListTest, TakesLargeTrueColourModesOnceInWidthOrder) {
    struct Case {
        const char* Name;
        std::vector<Mode> Table;
        Modes Expected;
    };
    // In the first case 800 x 600 and 1024 x 700 fail on size and record 1 on depth, so 1024 x 768
    // itself is still accepted. In the sorted case only widths are compared: exchanging 1280 x
    // 1024 with 1024 x 768 carries it behind 1280 x 800, although it came first in the table. A
    // stable sort would keep the table's order for the two and fail here.
    const Case cases[] = {
        {"small and under-32-bit modes are dropped",
         {{0, 800, 600, 32, 0},
          {1, 1024, 768, 16, 0},
          {2, 1024, 700, 32, 0},
          {3, 1024, 768, 32, 0},
          End},
         {{1024, 768}}},
        {"refresh and format duplicates are merged",
         {{0, 1280, 1024, 32, 22}, {1, 1280, 1024, 32, 21}, {0, 1280, 1024, 32, 22}, End},
         {{1280, 1024}}},
        {"sorted by width, equal widths as the exchange sort leaves them",
         {{0, 1600, 900, 32, 0},
          {1, 1280, 1024, 32, 0},
          {2, 1280, 800, 32, 0},
          {3, 1024, 768, 32, 0},
          End},
         {{1024, 768}, {1280, 800}, {1280, 1024}, {1600, 900}}},
        {"nothing after the end marker",
         {{0, 1024, 768, 32, 0}, End, {1, 1280, 1024, 32, 0}},
         {{1024, 768}}},
        {"an empty table", {End, {0, 1024, 768, 32, 0}}, {}},
    };
    for (const Case& c : cases) {
        // No expected list holds 1 x 1, so an entry surviving from before the build fails the
        // comparison.
        AddDisplayMode(1, 1); // the list is emptied first
        BuildDisplayModeList(c.Table.data(), static_cast<int>(c.Table.size()));
        EXPECT_EQ(g_vDisplayModes, c.Expected) << c.Name;
        EXPECT_EQ(GetDisplayModeCount(), static_cast<int>(c.Expected.size())) << c.Name;
    }
    // The list is global, so the last case's result must not reach the tests that run after this
    // one.
    g_vDisplayModes.clear();
}

TEST(DisplayModeListTest, ReadsAtMost255RecordsAndAnswersOnlyInsideTheList) {
    std::vector<Mode> table;
    // All 300 modes are large enough, 32 bits deep and different in width, and no end marker
    // follows, so only the limit on records can bring the count down to 255. Position i in the
    // list holds width 1024 + i.
    for (int i = 0; i < 300; ++i)
        table.push_back({i, 1024 + i, 768, 32, 0});
    BuildDisplayModeList(table.data(), static_cast<int>(table.size()));
    ASSERT_EQ(GetDisplayModeCount(), 255);
    int width = 0, height = 0;
    EXPECT_TRUE(GetDisplayMode(254, width, height));
    EXPECT_EQ(width, 1024 + 254);
    // The two nearest positions outside a list of 255: one before the first entry and one after
    // entry 254.
    for (int outside : {-1, 255})
        EXPECT_FALSE(GetDisplayMode(outside, width, height)) << outside;
    // The width was 1278 after the successful call, so a failing call clears the output instead of
    // leaving the old value in it.
    EXPECT_EQ(width, 0);
    // Width and height must both match: 1030 is 1024 + 6 and gives position 6, while the same
    // width with a height of 769 gives -1.
    EXPECT_EQ(FindDisplayMode(1030, 768), 6);
    EXPECT_EQ(FindDisplayMode(1030, 769), -1);
    g_vDisplayModes.clear();
}

// Answers the questions the options pages ask about the running game. Tests change the fields
// before a build, because the interface chooses its game page lines and its current resolution
// while it is being built.
class FakeOptionsSource : public BLOptionsSource {
public:
    // Mode 0 gives the game page its difficulty line, 1 and 2 take it away. The default size
    // equals the second mode of the fixture's table, so the resolution selector starts at index 1.
    int NetMode = 0, Width = 1280, Height = 1024;
    int NetworkMode() const override { return NetMode; }
    int ScreenWidth() const override { return Width; }
    int ScreenHeight() const override { return Height; }
};

// The video page's selectors in their order.
enum Video {
    // Counting starts at 0 because the values index m_vVideoSelectors and also give the row on the
    // page. A selector inserted on the page needs its name at the same position here, or the tests
    // check the wrong line.
    Resolution,
    Fullscreen,
    Image,
    Terrain,
    Objects,
    Water,
    Bloom,
    Blur,
    Shadows,
    Aniso,
    Shaders,
    NumVideo
};

// Adds the options' own state to the pre-game world: a known mode list, a copy of the settings and
// a source for the network mode and the screen size.
class PregameOptionsTest : public PregameWorld {
protected:
    // The base runs first because Start has to copy the settings it prepares.
    void SetUp() override {
        PregameWorld::SetUp();
        Start = g_GameSettings;
        // The list lives for the process: each test starts from its own.
        const Mode table[] = {
            {0, 1024, 768, 32, 0}, {1, 1280, 1024, 32, 0}, {2, 1600, 1200, 32, 0}, End};
        // The count of 4 includes the end marker, which leaves three modes at positions 0 to 2.
        BuildDisplayModeList(table, 4);
        g_nResolutionIndex = 0;
    }
    // The mode list and the resolution index are globals that outlive the fixture, so both go back
    // to empty and 0 for whatever test follows.
    void TearDown() override {
        PregameWorld::TearDown();
        g_vDisplayModes.clear();
        g_nResolutionIndex = 0;
    }
    // Makes the UI only when there is none, so a second call works on the existing one. The source
    // has to be set before Build, which reads the network mode and the screen size through it.
    BLPregameInterface& BuildWith(bool mainMenu = true) {
        if (!UI)
            UI = std::make_unique<BLGameUI>();
        UI->m_Pregame.m_pOptionsSource = &Source;
        return Build(mainMenu);
    }
    // A new level's interface, as the next level load builds it.
    BLPregameInterface& Rebuild() {
        // Destroying the UI ends every reference and pointer into the earlier interface, so
        // callers must go on with the returned one. The global settings and the profile survive,
        // and the new selectors take their indexes from them.
        UI.reset();
        return BuildWith();
    }
    BLOptionSelector& VideoSelector(int i) { return *P().m_vVideoSelectors.at(i); }
    // The text of the current choice. An index outside the choices makes at() throw, and a
    // negative one does too, since the cast turns it into a huge position; the test then fails
    // instead of reading past the vector.
    static std::string Shown(const BLOptionSelector& selector) {
        return selector.m_vChoices.at(static_cast<std::size_t>(selector.m_nIndex));
    }

    BLGameSettings Start; // the settings as the fixture made them
    FakeOptionsSource Source;
};

TEST_F(PregameOptionsTest, TheSelectorsPlacesAt1024By768) {
    BLPregameInterface& p = BuildWith();
    ASSERT_EQ(p.m_vVideoSelectors.size(), static_cast<std::size_t>(NumVideo));
    // Rows are 26 pixels apart: the first is at 224 and the last, row 10, at 224 + 260 = 484. All
    // the selectors use the same two arrow names, so a name alone does not tell which line an
    // arrow belongs to.
    for (int i = 0; i < NumVideo; ++i) {
        const BLOptionSelector& s = VideoSelector(i);
        EXPECT_EQ(s.m_pLeftArrow->x, 551) << i;
        EXPECT_EQ(s.m_pRightArrow->x, 681) << i;
        EXPECT_EQ(s.m_pLeftArrow->y, 224 + 26 * i) << i;
        EXPECT_EQ(s.m_pRightArrow->y, 224 + 26 * i) << i;
        EXPECT_EQ(s.m_pLeftArrow->Width, 18);
        EXPECT_EQ(s.m_pRightArrow->Height, 18);
        EXPECT_EQ(s.m_pLeftArrow->Name, "hudbtnoptionsvideoresdown");
        EXPECT_EQ(s.m_pRightArrow->Name, "hudbtnoptionsvideoresup");
    }
    // The shorter sound and game pages start their rows 10 pixels lower than the video page.
    for (const auto* page : {&p.m_vSoundSelectors, &p.m_vGameSelectors})
        for (std::size_t i = 0; i < page->size(); ++i)
            EXPECT_EQ((*page)[i]->m_pLeftArrow->y, 234 + 26 * static_cast<int>(i)) << i;
    EXPECT_EQ(VideoSelector(Resolution).m_vChoices,
              (std::vector<std::string>{"1024 x 768", "1280 x 1024", "1600 x 1200"}));
    EXPECT_EQ(Shown(VideoSelector(Resolution)), "1280 x 1024") << "the current screen size";
    EXPECT_EQ(VideoSelector(Aniso).m_vChoices[1], "2x") << "a choice without a template";
    EXPECT_EQ(VideoSelector(Water).m_vChoices[1], BLPregameInterface::TemplateText("HUDTxtHigh"));
}

// Volumes are stored as fractions and shown in tenths. Ten times 0.7f is slightly under 7 before
// rounding, so cutting it to an integer could show 60 % where 70 % was stored.
TEST_F(PregameOptionsTest, IndexesComeFromTheStoredValuesRounded) {
    struct Case {
        float Stored;
        const char* Shown;
    };
    // 0.7 and 0.9 in single precision are just below 7 and 9 tenths.
    const Case volumes[] = {{0.0f, "0 %"},  {0.3f, "30 %"}, {0.5f, "50 %"}, {0.6f, "60 %"},
                            {0.7f, "70 %"}, {0.8f, "80 %"}, {0.9f, "90 %"}, {1.0f, "100 %"}};
    for (const Case& c : volumes) {
        g_GameSettings.s_SoundVolume = c.Stored;
        g_GameSettings.s_MusicVolume = c.Stored;
        // The selectors take their indexes from the settings during the build, so each stored
        // value needs a new interface to become visible.
        BLPregameInterface& p = Rebuild();
        EXPECT_EQ(Shown(*p.m_vSoundSelectors[0]), c.Shown) << c.Stored;
        EXPECT_EQ(Shown(*p.m_vSoundSelectors[1]), c.Shown) << c.Stored;
    }
    // The scroll speed list starts at 10 %, unlike the volumes, which start at 0 %. So 0.5 belongs
    // to index 4 here and to index 5 there.
    g_GameSettings.g_ScrollSpeed = 0.5f;
    EXPECT_EQ(Shown(*Rebuild().m_vGameSelectors[0]), "50 %");
    // The difficulty is kept in the user profile and not in the game settings, and its level is
    // the selector's index without conversion.
    Profiles->GetCurrentProfile()->m_nDifLevel = 2;
    // Rebuilt first: the template text is a reference into the interface's
    // templates, which a rebuild replaces.
    const BLPregameInterface& hard = Rebuild();
    EXPECT_EQ(Shown(*hard.m_vGameSelectors[3]), BLPregameInterface::TemplateText("HUDTxtHard"));
}

// Covers the three values that are stored as fractions, where the way to a float and back could
// land on a neighbouring choice. For each choice, OK writes the fraction and a new interface has
// to read the same text from it.
TEST_F(PregameOptionsTest, EveryChoiceStoredByOkShowsAgainAfterTheNextLevelLoad) {
    // The sound page's two volumes, then the game page's scroll speed.
    struct Page {
        int Screen;
        // A pointer to the member and not to a vector, because every round rebuilds the interface
        // and an address inside the old one would no longer be valid.
        std::vector<std::unique_ptr<BLOptionSelector>> BLPregameInterface::*Selectors;
        std::size_t Line;
    };
    const Page pages[] = {{BL_UI_OPTIONS_SOUND, &BLPregameInterface::m_vSoundSelectors, 0},
                          {BL_UI_OPTIONS_SOUND, &BLPregameInterface::m_vSoundSelectors, 1},
                          {BL_UI_OPTIONS_GAME, &BLPregameInterface::m_vGameSelectors, 0}};
    for (const Page& page : pages) {
        const int choices = (Rebuild().*page.Selectors)[page.Line]->ChoiceCount();
        for (int index = 0; index < choices; ++index) {
            BLPregameInterface& p = Rebuild();
            p.SetScreen(page.Screen);
            BLOptionSelector& chosen = *(p.*page.Selectors)[page.Line];
            // Stepped from another choice, so OK sees a change.
            chosen.m_nIndex = index == 0 ? 1 : 0;
            *chosen.m_pVariable = chosen.m_nIndex;
            // The variable now holds the other index, so this choice counts as changed. For index
            // 0 the other one is 1, for the rest it is 0.
            chosen.m_nIndex = index;
            // Copied into a string of its own, because the rebuild below destroys the selector
            // that holds the text.
            const std::string picked = Shown(chosen);
            BLPregameInterface::OnPageButton(p.m_pBtnOptionsOk, &p);
            EXPECT_EQ(Shown(*(Rebuild().*page.Selectors)[page.Line]), picked)
                << "screen " << page.Screen << " line " << page.Line;
        }
    }
}

TEST_F(PregameOptionsTest, ArrowsStepAndStopAtTheEnds) {
    BLPregameInterface& p = BuildWith();
    p.SetScreen(BL_UI_OPTIONS_VIDEO);
    BLOptionSelector& water = VideoSelector(Water);
    // ResetIndex takes the selector back to its stored value, so the steps below start from a
    // known 0.
    g_GameSettings.r_WaterQuality = 0;
    water.ResetIndex();
    // Counting starts here and is checked before the mouse click, so the 6 are the handler calls
    // alone. Five of them move nothing: three to the left at 0 and two to the right at 1.
    Env.Clicks = 0;
    for (int i = 0; i < 3; ++i)
        BLOptionSelector::OnArrow(water.m_pLeftArrow, &water);
    EXPECT_EQ(water.m_nIndex, 0);
    for (int i = 0; i < 3; ++i)
        BLOptionSelector::OnArrow(water.m_pRightArrow, &water);
    EXPECT_EQ(water.m_nIndex, 1) << "two choices";
    EXPECT_EQ(Env.Clicks, 6) << "every arrow clicks";
    // Through the mouse as well.
    Click(water.m_pLeftArrow);
    EXPECT_EQ(water.m_nIndex, 0);
    EXPECT_EQ(g_GameSettings.r_WaterQuality, 0) << "only OK writes";
}

// Each case changes one selector and presses OK, then checks the mask handed to the application,
// the stored index, the restart dialog and the screen size. The case with selector -1 changes
// nothing.
TEST_F(PregameOptionsTest, VideoOkWritesTheChangesAndAsksForARestartOnlyWhenNeeded) {
    struct Case {
        int Selector, Index, Mask;
        bool Restart;
    };
    // The masks are single bits, one for each change the application is told about, while water,
    // bloom and blur pass 0 because they are only written to the settings. Resolution, fullscreen,
    // both texture qualities and shaders ask for a restart.
    const Case cases[] = {
        {Water, 1, 0, false},     {Bloom, 1, 0, false},     {Blur, 1, 0, false},
        {Image, 1, 16, false},    {Shadows, 3, 32, false},  {Aniso, 3, 64, false},
        {Resolution, 2, 1, true}, {Fullscreen, 1, 2, true}, {Terrain, 0, 4, true},
        {Objects, 0, 8, true},    {Shaders, 0, 128, true},  {-1, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The case before wrote its choice into the global settings, so they are restored first.
        // The values below then differ from each case's index, for example terrain stored as 2 and
        // chosen as 0; with equal values OK would see no change.
        g_GameSettings = Start;
        g_GameSettings.r_WaterQuality = g_GameSettings.r_BloomEnable = 0;
        g_GameSettings.r_MotionBlurEnable = g_GameSettings.r_DepthRendering = 0;
        g_GameSettings.r_ShadowQuality = g_GameSettings.r_AnisotropicFiltering = 0;
        g_GameSettings.r_UseWindowed = 0;
        g_GameSettings.r_TerrainTextureQuality = g_GameSettings.r_ObjectsTextureQuality = 2;
        g_GameSettings.r_ShadersQuality = 1;
        g_GameSettings.r_ScreenWidth = 1280;
        g_GameSettings.r_ScreenHeight = 1024;
        // Built after the settings are in place. The resolution index comes from the source's 1280
        // x 1024 and is 1, so choosing 2 is a change.
        BLPregameInterface& p = Rebuild();
        p.SetScreen(BL_UI_OPTIONS_VIDEO);
        if (c.Selector >= 0)
            VideoSelector(c.Selector).m_nIndex = c.Index;
        Env.Applied.clear();
        BLPregameInterface::OnPageButton(p.m_pBtnOptionsOk, &p);
        // Exactly one call for each OK, even when the mask is 0 or nothing was changed.
        EXPECT_EQ(Env.Applied, std::vector<int>{c.Mask}) << c.Selector;
        if (c.Selector >= 0) {
            EXPECT_EQ(*VideoSelector(c.Selector).m_pVariable, c.Index) << c.Selector;
        }
        // Without a restart OK goes back to the options menu. With one, the state stays on the
        // restart message until the dialog is closed.
        EXPECT_EQ(State(), c.Restart ? BL_UI_RESTART_REQUIRED : BL_UI_OPTIONS) << c.Selector;
        EXPECT_EQ(p.m_pDialogWindow->Visible != 0, c.Restart) << c.Selector;
        if (c.Restart) {
            EXPECT_EQ(p.m_sDialogText, BLPregameInterface::TemplateText("HUDTxtMsgBoxRestart"));
        }
        // Only a new resolution writes a size: index 2 is looked up in the mode list and gives
        // 1600 x 1200.
        const bool resized = c.Selector == Resolution;
        EXPECT_EQ(g_GameSettings.r_ScreenWidth, resized ? 1600 : 1280) << c.Selector;
        EXPECT_EQ(g_GameSettings.r_ScreenHeight, resized ? 1200 : 1024) << c.Selector;
    }
}

TEST_F(PregameOptionsTest, SoundAndGameOkConvertTheIndexesBack) {
    BLPregameInterface& p = BuildWith();
    SEUserProfile* profile = Profiles->GetCurrentProfile();
    ASSERT_NE(profile, nullptr);
    // The old difficulty and the old setting below differ from the indexes chosen later, so a
    // missing write shows.
    profile->m_nDifLevel = 1;
    g_GameSettings.g_OccludedUnitsRender = 0;
    p.SetScreen(BL_UI_OPTIONS_SOUND);
    p.m_vSoundSelectors[0]->m_nIndex = 3;
    p.m_vSoundSelectors[1]->m_nIndex = 10;
    Env.Applied.clear();
    BLPregameInterface::OnPageButton(p.m_pBtnOptionsOk, &p);
    // Volume indexes are tenths: 3 becomes 0.3 and 10 becomes 1.0.
    EXPECT_FLOAT_EQ(g_GameSettings.s_SoundVolume, 0.3f);
    EXPECT_FLOAT_EQ(g_GameSettings.s_MusicVolume, 1.0f);
    EXPECT_EQ(State(), BL_UI_OPTIONS);

    p.SetScreen(BL_UI_OPTIONS_GAME);
    // The scroll speed's first choice is one tenth, so index 4 is stored as (4 + 1) / 10 = 0.5.
    p.m_vGameSelectors[0]->m_nIndex = 4;
    p.m_vGameSelectors[1]->m_nIndex = 1;
    p.m_vGameSelectors[3]->m_nIndex = 0;
    BLPregameInterface::OnPageButton(p.m_pBtnOptionsOk, &p);
    EXPECT_FLOAT_EQ(g_GameSettings.g_ScrollSpeed, 0.5f);
    EXPECT_EQ(g_GameSettings.g_OccludedUnitsRender, 1);
    EXPECT_EQ(profile->m_nDifLevel, 0);
    // The record was cleared before the sound page's OK and not since, so this covers both pages.
    EXPECT_TRUE(Env.Applied.empty()) << "only the video page applies";
    EXPECT_EQ(State(), BL_UI_OPTIONS);
}

TEST_F(PregameOptionsTest, CancelWritesNothingAndTheNextVisitShowsTheSettings) {
    BLPregameInterface& p = BuildWith();
    // A copy and not a reference, since the comparison at the end needs the values from before the
    // pages were opened.
    const BLGameSettings before = g_GameSettings;
    const int difficulty = Profiles->GetCurrentProfile()->m_nDifLevel;
    for (int page : {BL_UI_OPTIONS_VIDEO, BL_UI_OPTIONS_SOUND, BL_UI_OPTIONS_GAME}) {
        p.SetScreen(page);
        // Mirrors every index, also on the pages not being shown: of 11 choices, 3 becomes 7. A
        // selector in the middle of an odd number stays put, as the resolution does at 1 of 3.
        for (const auto* list : {&p.m_vVideoSelectors, &p.m_vSoundSelectors, &p.m_vGameSelectors})
            for (const auto& selector : *list)
                selector->m_nIndex = selector->ChoiceCount() - 1 - selector->m_nIndex;
        Env.Applied.clear();
        BLPregameInterface::OnPageButton(p.m_pBtnOptionsCancel, &p);
        EXPECT_EQ(State(), BL_UI_OPTIONS) << page;
        EXPECT_TRUE(Env.Applied.empty()) << page;
    }
    EXPECT_EQ(g_GameSettings.r_ShadowQuality, before.r_ShadowQuality);
    EXPECT_EQ(g_GameSettings.r_UseWindowed, before.r_UseWindowed);
    EXPECT_EQ(g_GameSettings.s_SoundVolume, before.s_SoundVolume);
    EXPECT_EQ(g_GameSettings.g_ScrollSpeed, before.g_ScrollSpeed);
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, before.r_ScreenWidth);
    EXPECT_EQ(Profiles->GetCurrentProfile()->m_nDifLevel, difficulty);
    // Changed() compares the index with the stored variable, so opening the page again has to
    // leave every video selector on its stored value.
    p.SetScreen(BL_UI_OPTIONS_VIDEO);
    for (const auto& selector : p.m_vVideoSelectors)
        EXPECT_FALSE(selector->Changed()) << selector->m_sLabel;
}

TEST_F(PregameOptionsTest, ANetworkGameHasNoDifficultyLine) {
    for (int mode : {0, 1, 2}) {
        Source.NetMode = mode;
        BLPregameInterface& p = Rebuild();
        ASSERT_EQ(p.m_vGameSelectors.size(), mode == 0 ? 4u : 3u) << mode;
        // The difficulty selector comes last and carries flag 8. Without it the third selector,
        // with flag 0, is the last.
        EXPECT_EQ(p.m_vGameSelectors.back()->m_nChangeFlag, mode == 0 ? 8 : 0) << mode;
        p.SetScreen(BL_UI_OPTIONS_GAME);
        const std::vector<std::string> shown = ShownNames();
        // Each selector shows one such arrow, so the count also proves that no arrow is left over
        // for the missing line.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "hudbtnoptionsvideoresup"),
                  static_cast<long>(p.m_vGameSelectors.size()));
    }
}

TEST_F(PregameOptionsTest, AnEmptyModeListOffersNoResolutionAndOkWritesNoSize) {
    g_vDisplayModes.clear();
    // Both the list and the engine's table must be empty, since a build that finds an empty list
    // could fill it again from the engine.
    ZK.Modes[0].Index = -1; // the engine found no mode either
    g_nResolutionIndex = 0;
    BLPregameInterface& p = BuildWith();
    ASSERT_EQ(GetDisplayModeCount(), 0);
    BLOptionSelector& resolution = VideoSelector(Resolution);
    EXPECT_TRUE(resolution.m_vChoices.empty());
    p.SetScreen(BL_UI_OPTIONS_VIDEO);
    BLOptionSelector::OnArrow(resolution.m_pRightArrow, &resolution);
    EXPECT_EQ(resolution.m_nIndex, 0) << "nothing to step to";
    resolution.m_nIndex = 2; // as a stale index would be
    Env.Texts.clear();
    p.Update(1.0f);
    EXPECT_FALSE(Env.Texts.empty()) << "the page paints without a choice";
    // Index 2 has no mode behind it, and a failed lookup clears the width it was given. OK must
    // leave the size alone rather than store that result.
    const int width = g_GameSettings.r_ScreenWidth, height = g_GameSettings.r_ScreenHeight;
    BLPregameInterface::OnPageButton(p.m_pBtnOptionsOk, &p);
    EXPECT_EQ(g_GameSettings.r_ScreenWidth, width);
    EXPECT_EQ(g_GameSettings.r_ScreenHeight, height);
}

TEST_F(PregameOptionsTest, AStoredValueWithoutAChoicePaintsNoValue) {
    // The shadow selector has four choices, 0 to 3, so 9 points well past the end. The build and
    // the painting have to cope with that, and the label must still appear.
    g_GameSettings.r_ShadowQuality = 9;
    BLPregameInterface& p = BuildWith();
    p.SetScreen(BL_UI_OPTIONS_VIDEO);
    Env.Texts.clear();
    p.Update(1.0f);
    EXPECT_NE(std::find(Env.Texts.begin(), Env.Texts.end(), VideoSelector(Shadows).m_sLabel),
              Env.Texts.end());
    BLOptionSelector& shadows = VideoSelector(Shadows);
    // One press is enough: a plain step down from 9 would give 8, which has no choice either, so
    // the index is brought to 3 at once.
    BLOptionSelector::OnArrow(shadows.m_pLeftArrow, &shadows);
    EXPECT_EQ(shadows.m_nIndex, 3) << "the arrows bring it back to the last choice";
}

TEST_F(PregameOptionsTest, LabelsStayLeftOfTheirArrows) {
    BLPregameInterface& p = BuildWith();
    // A label far longer than its room, as a long translation may be.
    VideoSelector(Aniso).m_sLabel = std::string(120, 'W');
    p.SetScreen(BL_UI_OPTIONS_VIDEO);
    // The three records are filled side by side, one entry for each text drawn. They are cleared
    // together so that position k means the same text in all of them.
    Env.Texts.clear();
    Env.Rects.clear();
    Env.Formats.clear();
    p.Update(1.0f);
    int labels = 0;
    for (int i = 0; i < NumVideo; ++i) {
        const BLOptionSelector& selector = VideoSelector(i);
        const auto at = std::find(Env.Texts.begin(), Env.Texts.end(), selector.m_sLabel);
        ASSERT_NE(at, Env.Texts.end()) << i;
        const std::size_t k = static_cast<std::size_t>(at - Env.Texts.begin());
        // Element 2 of a rectangle is its right edge. The bound only holds for the drawn text
        // while DT_NOCLIP is off, because with that flag the text may run past its rectangle; both
        // checks are needed.
        EXPECT_LE(Env.Rects[k][2], selector.m_pLeftArrow->x) << selector.m_sLabel;
        EXPECT_EQ(Env.Formats[k] & DT_NOCLIP, 0u) << "clipped at its right edge: " << i;
        ++labels;
    }
    EXPECT_EQ(labels, NumVideo);
}

TEST_F(PregameOptionsTest, ThePagesFromTheMainMenuAndFromAGameLevel) {
    BLPregameInterface& menu = BuildWith();
    const int pages[] = {BL_UI_OPTIONS_VIDEO, BL_UI_OPTIONS_SOUND, BL_UI_OPTIONS_GAME};
    // The first three options buttons open the pages in the order of the array, and each page
    // paints its title before any other text.
    for (int i = 0; i < 3; ++i) {
        menu.SetScreen(BL_UI_OPTIONS);
        BLPregameInterface::OnPageButton(menu.m_apOptionsMenuButtons[i], &menu);
        EXPECT_EQ(State(), pages[i]);
        Env.Texts.clear();
        menu.Update(1.0f);
        ASSERT_FALSE(Env.Texts.empty());
        EXPECT_EQ(Env.Texts.front(),
                  BLPregameInterface::TemplateText(i == 0   ? "HUDTxtOptionsVideoTitle"
                                                   : i == 1 ? "HUDTxtOptionsSoundTitle"
                                                            : "HUDTxtOptionsGameTitle"));
    }

    // BuildWith would keep an existing UI, so the main menu's is removed first. The reference
    // named menu must not be used after this.
    UI.reset();
    BLPregameInterface& game = BuildWith(false);
    Zelkor::ZKGUIWindow* hud = ZK.GUI.Desktop.FindWindowA("HUDMainPanelWindow");
    UI->m_pHUD->OpenPregameScreen(BL_UI_OPTIONS_VIDEO);
    EXPECT_EQ(State(), BL_UI_OPTIONS_VIDEO);
    EXPECT_EQ(ZK.GUI.CurrentWindow, game.m_pMainMenuWindow);
    Env.Texts.clear();
    game.Update(1.0f);
    EXPECT_NE(std::find(Env.Texts.begin(), Env.Texts.end(), VideoSelector(Water).m_sLabel),
              Env.Texts.end())
        << "painted in a game level too";
    // Fullscreen has two choices, so 1 minus the index is the other one. It is among the changes
    // that need a restart, which brings up the dialog.
    VideoSelector(Fullscreen).m_nIndex = 1 - VideoSelector(Fullscreen).m_nIndex;
    BLPregameInterface::OnPageButton(game.m_pBtnOptionsOk, &game);
    EXPECT_EQ(State(), BL_UI_RESTART_REQUIRED);
    EXPECT_EQ(game.m_pMainMenuWindow->Visible, 0) << "back to the game";
    EXPECT_EQ(game.m_pDialogWindow->Visible, 1);
    UI->CloseMessageBox();
    // Closing the message gives the input back to the window the player had before the options
    // were opened.
    EXPECT_EQ(ZK.GUI.CurrentWindow, hud);
    UI->m_pHUD->OpenPregameScreen(BL_UI_OPTIONS_SOUND);
    BLPregameInterface::OnPageButton(game.m_pBtnOptionsCancel, &game);
    // Cancel ends in no screen at all when the page was opened from the HUD, while in the main
    // menu it returns to the options menu.
    EXPECT_EQ(State(), BL_UI_NONE);
}

} // namespace
