// The HUD's frame: the portrait row (single units and squads, or groups by
// type above nine units) with its health bars, the units a portrait under the
// mouse marks, the letter-box on real time,
// an Update that draws nothing without the HUD or with the console open, and
// the cursor chosen by the command mode and what lies under the mouse.
#include <memory>
#include <vector>

#include "HUDWorld.h"
#include "UI/HUD/BL_HUDCounters.h"
#include "Simulation/Core/BL_Squad.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace HUDFrameTestFile {

namespace {

std::unique_ptr<BLUnit> Own(int type, int kind = 1) {
    auto unit = std::make_unique<BLUnit>();
    unit->m_iUnitType = type;
    unit->m_iUnitKind = static_cast<BLUnitKind>(kind);
    unit->m_iPlayer = 0;
    unit->m_iActiveState = 1;
    unit->m_bHold = true;
    return unit;
}

using HUDFrameTest = HUDWorld;

TEST_F(HUDFrameTest, TwelveUnitsOfTenTypesShowEightGroups) {
    TestHUD& hud = Build();
    std::vector<std::unique_ptr<BLUnit>> units;
    const int types[] = {0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9};
    for (int type : types)
        units.push_back(Own(type));
    for (auto& unit : units)
        Player->m_SelectedUnits.push_back(unit.get());
    hud.Render();
    ASSERT_EQ(hud.m_iPortraitGroups, 8);
    const int counts[] = {2, 1, 1, 1, 1, 1, 2, 1};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(hud.m_aiPortraitCounts[k], counts[k]) << k;
        EXPECT_EQ(hud.m_apUnitButtons[k]->Visible, 1) << k;
        EXPECT_EQ(hud.m_apUnitHealthBars[k]->Visible, 0) << k;
    }
    EXPECT_EQ(hud.m_apUnitButtons[8]->Visible, 0);
    EXPECT_EQ(hud.m_apUnitButtons[6]->UncheckTexture, hud.m_vUnitIcons[6]);
    EXPECT_EQ(hud.m_apUnitButtons[6]->CheckTexture, hud.m_vUnitIconsSelected[6]);
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDFrameTest, ASquadShowsOnePortraitWithItsBar) {
    TestHUD& hud = Build();
    BLSquad squad;
    squad.m_iSize = 4;
    std::vector<std::unique_ptr<BLUnit>> members, singles;
    for (int i = 0; i < 4; ++i) {
        members.push_back(Own(0));
        members.back()->m_pSquad = &squad;
        squad.m_Members.push_back(members.back().get());
    }
    for (int i = 0; i < 5; ++i)
        singles.push_back(Own(1));
    struct Case {
        float health; // of each member
        int width;
        std::uint32_t colour;
    };
    for (const Case& c : {Case{100.0f, 46, 0xFF00FF00u}, Case{30.0f, 13, 0xFFFF0000u},
                          Case{50.0f, 23, 0xFFFFFF00u}}) {
        SCOPED_TRACE(c.health);
        for (auto& member : members)
            member->m_fHealth = c.health;
        Player->m_SelectedUnits.clear();
        for (auto& member : members)
            Player->m_SelectedUnits.push_back(member.get());
        for (auto& single : singles)
            Player->m_SelectedUnits.push_back(single.get());
        hud.Render();
        EXPECT_EQ(hud.m_iPortraitGroups, 0);
        int shown = 0;
        for (ZKGUICheckbox* button : hud.m_apUnitButtons)
            shown += button->Visible;
        EXPECT_EQ(shown, 6);
        const Zelkor::ZKGUIBitmap* bar = hud.m_apUnitHealthBars[0];
        EXPECT_EQ(bar->Visible, 1);
        EXPECT_EQ(bar->Width, c.width);
        EXPECT_EQ(static_cast<std::uint32_t>(bar->Material->RenderStyle.TextureFactor), c.colour);
        // The portrait list behind the numbers: the squad once, by its leader.
        hud.Update(1.0f);
        ASSERT_EQ(hud.m_vPortraitList.size(), 6u);
        EXPECT_EQ(hud.m_vPortraitList[0], members[0].get());
    }
    // A unit off its hold position unchecks the defence mark.
    EXPECT_EQ(hud.m_vCommandButtons[BLHUDInterface::CmdDefense].m_pButton->Ticked, 1);
    singles[2]->m_bHold = false;
    hud.Render();
    EXPECT_EQ(hud.m_vCommandButtons[BLHUDInterface::CmdDefense].m_pButton->Ticked, 0);
    Player->m_SelectedUnits.clear();
    for (auto& member : members)
        member->m_pSquad = nullptr;
}

// The mouse over a portrait marks its unit for the frame: a squad's portrait
// every member, a group's every selected unit of its type.
TEST_F(HUDFrameTest, APortraitUnderTheMouseMarksItsUnits) {
    TestHUD& hud = Build();
    g_GameSettings.r_ShowHUD = 1;
    BLSquad squad;
    squad.m_iSize = 2;
    std::vector<std::unique_ptr<BLUnit>> units;
    for (int i = 0; i < 2; ++i) {
        units.push_back(Own(0));
        units.back()->m_pSquad = &squad;
        squad.m_Members.push_back(units.back().get());
    }
    units.push_back(Own(1));
    units.push_back(Own(2));
    auto hover = [&](int button) {
        for (auto& unit : units)
            unit->m_bHighlight = false;
        Player->m_SelectedUnits.clear();
        for (auto& unit : units)
            Player->m_SelectedUnits.push_back(unit.get());
        hud.Render();
        ZK.GUI.SelectedElement = hud.m_apUnitButtons[button];
        const ZKGUICheckbox* at = hud.m_apUnitButtons[button];
        ZK.Input.Mouse.SetMousePosition(at->x + at->Width / 2, at->y + at->Height / 2);
        hud.Update(1.0f);
        std::vector<bool> marks;
        for (auto& unit : units)
            marks.push_back(unit->m_bHighlight);
        return marks;
    };
    // The row: the squad by its leader, then the two single units.
    EXPECT_EQ(hover(0), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(hud.m_bPortraitHover);
    EXPECT_EQ(hover(2), (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(hud.m_bPortraitHover);
    // Over any other element nothing is marked.
    ZK.GUI.SelectedElement = hud.m_pBtnMenu;
    ZK.Input.Mouse.SetMousePosition(hud.m_pBtnMenu->x + hud.m_pBtnMenu->Width / 2,
                                    hud.m_pBtnMenu->y + hud.m_pBtnMenu->Height / 2);
    for (auto& unit : units)
        unit->m_bHighlight = false;
    hud.Update(1.0f);
    EXPECT_FALSE(hud.m_bPortraitHover);
    for (auto& unit : units)
        EXPECT_FALSE(unit->m_bHighlight);

    // Ten types among twelve units: the first group's button marks both of type 0.
    for (auto& unit : units)
        unit->m_pSquad = nullptr;
    squad.m_Members.clear();
    units.clear();
    for (int type : {0, 0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9})
        units.push_back(Own(type));
    const std::vector<bool> marks = hover(0);
    ASSERT_GT(hud.m_iPortraitGroups, 0);
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false, false, false, false, false, false, false,
                                        false, false, false}));
    EXPECT_TRUE(hud.m_bPortraitHover);
    ZK.GUI.SelectedElement = nullptr;
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDFrameTest, TheLetterBoxMovesOnRealTime) {
    TestHUD& hud = Build();
    g_GameSettings.r_ShowHUD = 1;
    // Shown panels: the bars go in about 0.56 s (34 ticks of 1/60 s), paused too.
    hud.Paused = true;
    EXPECT_EQ(hud.m_fLetterbox, 1.0f);
    hud.Update(17.0f);
    EXPECT_NEAR(hud.m_fLetterbox, 0.49f, 1e-5f);
    hud.Update(17.0f);
    EXPECT_EQ(hud.m_fLetterbox, 0.0f);
    // A cinematic hides the panels: they come back as fast.
    hud.m_pMainPanelWindow->Hide();
    hud.Update(20.0f);
    EXPECT_NEAR(hud.m_fLetterbox, 0.6f, 1e-5f);
    hud.Update(20.0f);
    EXPECT_EQ(hud.m_fLetterbox, 1.0f);
    hud.m_pMainPanelWindow->Show();
    // Without the HUD, or with the console open, Update does nothing at all.
    for (bool console : {false, true}) {
        g_GameSettings.r_ShowHUD = console ? 1 : 0;
        hud.Console = console;
        hud.Update(10.0f);
        EXPECT_EQ(hud.m_fLetterbox, 1.0f);
    }
    hud.Console = false;
    // Render still runs.
    BLUnit unit;
    unit.m_iUnitType = 0;
    unit.m_iUnitKind = BLUnitKind::Infantry;
    unit.m_iPlayer = 0;
    unit.m_iActiveState = 1;
    Player->m_SelectedUnits = {&unit};
    hud.Render();
    EXPECT_EQ(hud.m_apUnitButtons[0]->Visible, 1);
    Player->m_SelectedUnits.clear();
}

// The map draws after every window: over the game only, never over a screen
// of the game interface (statistics, save and load) that lies where it is.
TEST_F(HUDFrameTest, TheMiniMapDrawsOnlyWhenNoScreenLiesOverTheGame) {
    struct CountingMap : BLMiniMap {
        int Renders = 0;
        void Render() override { ++Renders; }
    } map;
    TestHUD& hud = Build();
    g_GameSettings.r_ShowHUD = 1;
    BLMiniMap* const previous = UI->m_pMiniMap;
    UI->m_pMiniMap = &map;
    struct Case {
        int state;
        int renders;
    };
    for (const Case& c :
         {Case{0, 1}, Case{BL_UI_STATISTICS, 0}, Case{BL_UI_SAVE, 0}, Case{BL_UI_LOAD, 0}}) {
        SCOPED_TRACE(c.state);
        map.Renders = 0;
        UI->SetState(c.state);
        hud.Update(1.0f);
        EXPECT_EQ(map.Renders, c.renders);
    }
    UI->SetState(0);
    UI->m_pMiniMap = previous;
}

TEST_F(HUDFrameTest, TheCursorFollowsTheCommandModeAndWhatLiesUnderTheMouse) {
    TestHUD& hud = Build();
    BLSelection selection;
    auto rifleman = Own(0);
    auto enemy = Own(6, 2);
    enemy->m_iPlayer = 1;
    auto own = Own(7, 2);
    struct Case {
        const char* what;
        int mode, decal;
        bool selected;
        BLUnit* hovered;
        long cursor;
    };
    const Case cases[] = {
        {"nothing", 0, 0, false, nullptr, 1},
        {"mines without a decal", 7, 0, false, nullptr, 7},
        {"mines with a decal", 7, 1, false, nullptr, 2},
        {"attack keeps its cursor", 1, 0, false, nullptr, 3},
        {"an enemy under the mouse", 0, 0, true, enemy.get(), 5},
        {"an own unit under the mouse", 0, 0, true, own.get(), 6},
        {"nothing under the mouse", 0, 0, true, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZK.Input.Mouse.SetCursor(3);
        Player->m_iCommandMode = static_cast<BLCommandMode>(c.mode);
        hud.m_iCursorDecalMode = c.decal;
        Player->m_SelectedUnits.clear();
        if (c.selected)
            Player->m_SelectedUnits.push_back(rifleman.get());
        selection.m_pUnitUnderCursor = c.hovered;
        ZK.GUI.SelectedElement = nullptr;
        hud.Render();
        EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), c.cursor);
        EXPECT_EQ(hud.m_pHoveredUnit, nullptr);
    }
    // Over an element the pointer shows, and the world's cursor comes back after.
    Player->m_iCommandMode = BLCommandMode::None;
    selection.m_pUnitUnderCursor = enemy.get();
    ZK.GUI.SelectedElement = hud.m_pBtnMenu;
    hud.Render();
    EXPECT_EQ(ZK.Input.Mouse.GetCurrCursor(), 1);
    EXPECT_EQ(hud.m_iSavedCursor, 5);
    ZK.GUI.SelectedElement = nullptr;
    selection.m_pUnitUnderCursor = nullptr;
    hud.Render();
    EXPECT_EQ(hud.m_iSavedCursor, 1);
    Player->m_SelectedUnits.clear();
    ZK.Input.Mouse.SetCursor(0);
}

} // namespace

namespace {

TEST_F(HUDFrameTest, QuickSquadButtonsTakeClicksOnlyForFilledGroups) {
    TestHUD& hud = Build();
    g_GameSettings.r_ShowHUD = 1;
    auto unit = Own(0);
    Player->GetHotkeyGroup(3)->push_back(unit.get());
    hud.Update(1.0f);
    for (int i = 0; i < BLHUDInterface::NumQuickSquads; ++i)
        EXPECT_EQ(hud.m_apQuickSquadButtons[i]->Selectable, i == 3 ? 1 : 0) << i;
    Player->GetHotkeyGroup(3)->clear();
    hud.Update(1.0f);
    EXPECT_EQ(hud.m_apQuickSquadButtons[3]->Selectable, 0);
}

} // namespace

namespace {

TEST(HUDCounters, FormatsAndColours) {
    struct Case {
        int a, b;
        bool energy;
        const char* text;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {3, 10, true, "3/10", 0xFF3FDD4Fu},     {10, 10, true, "10/10", 0xFFA82929u},
        {12, 10, true, "12/10", 0xFFA82929u},   {250, 15, false, "250(+15)", 0xFF3FDD4Fu},
        {250, 0, false, "250(0)", 0xFF3FDD4Fu}, {250, -5, false, "250(-5)", 0xFF3FDD4Fu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BLHUDCounterText counter =
            c.energy ? BLHUDEnergyCounter(c.a, c.b) : BLHUDMineralCounter(c.a, c.b);
        EXPECT_EQ(counter.Text, c.text);
        EXPECT_EQ(counter.Colour, c.colour);
    }
}

TEST(HUDPauseBanner, ShowsOnlyOverThePausedGameWithTheObjectivesClosed) {
    EXPECT_TRUE(BLHUDPauseBannerShown(0, true, false, true));
    EXPECT_FALSE(BLHUDPauseBannerShown(0, true, true, true)); // the objectives window is open
    EXPECT_FALSE(BLHUDPauseBannerShown(0, false, false, true));
    EXPECT_FALSE(BLHUDPauseBannerShown(1, true, false, true));
    EXPECT_FALSE(BLHUDPauseBannerShown(0, true, false, false)); // a box is current
    // The alpha pulses between 127 and 255 over the same orange.
    EXPECT_EQ(BLHUDPauseBannerColour(0.0f), 0xBFF8BA0Fu);
    EXPECT_EQ(BLHUDPauseBannerColour(3.14159265f / 10.0f) >> 24, 255u);
    EXPECT_EQ(BLHUDPauseBannerColour(3.0f * 3.14159265f / 10.0f) >> 24, 127u);
}

} // namespace

} // namespace HUDFrameTestFile
