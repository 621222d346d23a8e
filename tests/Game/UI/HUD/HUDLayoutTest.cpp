// The HUD's build: every element where the layout puts it at 1024 x 768 and
// at 1280 x 720 (32-bit float arithmetic, truncated), what the main menu,
// skirmish and network games leave out, the upgrade icons loaded once, and
// the teardown that frees every owned texture once and none merely shown;
// and every element the build makes, in z-order, against a recorded listing
// (HUDLayoutElements.txt) at the common view sizes.
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "HUDWorld.h"
#include "Simulation/Core/BL_UpgradeManager.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Units/Model/BL_Unit.h"

namespace HUDLayoutTestFile {

namespace {

using Zelkor::ZKGUIElement;

// A size and position pair: x and y are the top left corner, w and h the extent. LayoutCase's text
// field is kept apart because it holds four edges instead.
struct Rect {
    int x, y, w, h;
};

// The trace adds the element's name to a failure, since the line reported is one in this helper. A
// null element ends this helper and not the calling test, which carries on with its next check.
void ExpectAt(const ZKGUIElement* element, int x, int y, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->x, x);
    EXPECT_EQ(element->y, y);
}

// One view size and the pixel positions expected there. The text field holds left, top, right and
// bottom: between the two cases both 596 and 675 move up by 48, as edges do, while a height would
// stay the same.
struct LayoutCase {
    float W, H;
    Rect message;
    int text[4];
    Rect right;
    int centreX, centreY, centreW;
    int portraitFirstX, portraitLastX, portraitY;
    int menuX;
    int objectivesX, objectivesY;
    int gridX[4], gridY[3];
    int taskX, taskY;
    int alertY[3];
};

// The panels hang on the view's edges, so most numbers can be derived. The right panel is 244 x
// 215 in the lower right corner: 1024 - 244 = 780 and 768 - 215 = 553, then 1280 - 244 = 1036 and
// 720 - 215 = 505. The command grid starts 14 right of and 40 below that corner, at 794, 593 and
// 1050, 545. The objectives move by half the difference in size: 231 + 128 = 359 and 134 - 24 =
// 110.
const LayoutCase LayoutCases[] = {
    {1024,
     768,
     {249, 578, 527, 126},
     {264, 596, 760, 675},
     {780, 553, 244, 215},
     239,
     757,
     542,
     243,
     707,
     706,
     959,
     231,
     134,
     {794, 853, 909, 965},
     {593, 651, 709},
     304,
     708,
     {458, 407, 356}},
    {1280,
     720,
     {249, 530, 783, 126},
     {272, 548, 1008, 627},
     {1036, 505, 244, 215},
     239,
     709,
     798,
     243,
     707,
     658,
     1215,
     359,
     110,
     {1050, 1109, 1165, 1221},
     {545, 603, 661},
     304,
     660,
     {410, 359, 308}},
};

// The parameter is mixed in here and not in HUDWorld, so that the same fixture also serves the
// plain tests below under the name HUDBuildTest.
class HUDLayoutTest : public HUDWorld, public testing::WithParamInterface<LayoutCase> {};

// Runs once per entry of LayoutCases. Sizes of containers are asserted before they are indexed, so
// a short one ends the test instead of reading past its end.
TEST_P(HUDLayoutTest, ElementsLieWhereTheLayoutPutsThem) {
    const LayoutCase& c = GetParam();
    TestHUD& hud = Build(c.W, c.H);
    EXPECT_TRUE(hud.Fatals.empty());
    const int* bg = hud.m_rcMessageBackground;
    EXPECT_EQ(bg[0], c.message.x);
    EXPECT_EQ(bg[1], c.message.y);
    EXPECT_EQ(bg[2], c.message.w);
    EXPECT_EQ(bg[3], c.message.h);
    ExpectAt(hud.m_pMessageBackground, c.message.x, c.message.y, "message window");
    for (int i = 0; i < 4; ++i) {
        // The shadow has each of the four edges one pixel further on, which shifts the rectangle
        // without resizing it: 264, 596, 760, 675 becomes 265, 597, 761, 676.
        EXPECT_EQ(hud.m_rcMessageText[i], c.text[i]) << i;
        EXPECT_EQ(hud.m_rcMessageShadow[i], c.text[i] + 1) << i;
    }
    // The portrait shares the text rectangle's top left corner, so a change to the text's margins
    // moves both.
    ExpectAt(hud.m_pMessageIcon, c.text[0], c.text[1], "message portrait");
    ExpectAt(hud.m_pPanelRight, c.right.x, c.right.y, "HUDRight");
    ExpectAt(hud.m_pPanelCenter, c.centreX, c.centreY, "HUDCenter");
    EXPECT_EQ(hud.m_pPanelCenter->Width, c.centreW);
    ExpectAt(hud.m_apUnitButtons[0], c.portraitFirstX, c.portraitY, "first portrait");
    // Nine portraits stand in the row, 58 pixels apart: 243 + 8 * 58 = 707. The row starts at the
    // left in both views, so its x does not depend on the width.
    ExpectAt(hud.m_apUnitButtons[8], c.portraitLastX, c.portraitY, "last portrait");
    ExpectAt(hud.m_apUnitHealthBars[0], c.portraitFirstX + 1, c.portraitY, "first bar");
    ExpectAt(hud.m_pBtnMenu, c.menuX, 10, "HUDBtnMenu");
    ExpectAt(hud.m_pObjectivesBackground, c.objectivesX, c.objectivesY, "objectives");
    // The steps are 50 or 51 pixels because positions are truncated to whole pixels, so a single
    // integer step cannot replace the list. The same numbers hold in both views.
    const int quick[] = {29, 79, 130, 181, 232, 282, 333, 384, 435, 485};
    for (int i = 0; i < 10; ++i)
        ExpectAt(hud.m_apQuickSquadButtons[i], quick[i], 12, "quick squad");
    ASSERT_EQ(hud.m_vBuildButtons.size(), 12u);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            int x = 0, y = 0;
            // The cell comes back through x and y. Checking it against the table first, then the
            // button against the cell, tells a wrong grid from a button that ignores the grid.
            hud.GetCommandGridCell(row, column, x, y);
            EXPECT_EQ(x, c.gridX[column]);
            EXPECT_EQ(y, c.gridY[row]);
            // Buttons are stored row by row, four to a row: row 1, column 2 is entry 6, at 909,
            // 651 in the 1024 x 768 view.
            ExpectAt(hud.m_vBuildButtons[4 * row + column], x, y, "build button");
        }
    ASSERT_EQ(hud.m_vTaskButtons.size(), 9u);
    ExpectAt(hud.m_vTaskButtons[0], c.taskX, c.taskY, "first task");
    // The overlay starts one pixel left of and above the first task button, at 303, 707 for a
    // button at 304, 708.
    ExpectAt(hud.m_pTaskCooldown, c.taskX - 1, c.taskY - 1, "task overlay");
    ASSERT_EQ(hud.m_vUnderAttackButtons.size(), 3u);
    // The alerts stack upwards from the first, 51 pixels apart: 458, 407, 356.
    for (int i = 0; i < 3; ++i)
        ExpectAt(hud.m_vUnderAttackButtons[i], 110, c.alertY[i], "alert");
    // Each main command button sits in its cell, its overlays over it.
    ASSERT_EQ(hud.m_vCommandButtons.size(), 20u);
    const BLHUDCommandButton& stopTime = hud.m_vCommandButtons[BLHUDInterface::CmdStopTimeButton];
    ExpectAt(stopTime.m_pButton, c.gridX[0], c.gridY[2], "stop time");
    ExpectAt(stopTime.m_pCooldown, c.gridX[0], c.gridY[2], "stop time cooldown");
    ExpectAt(stopTime.m_pDisabled, c.gridX[0], c.gridY[2], "stop time disabled");
    // Zero for the source and source colour for the destination multiply the picture below by the
    // overlay: white leaves the button as it was, black blackens it.
    EXPECT_EQ(stopTime.m_pCooldown->Material->RenderStyle.SrcBlend, D3DBLEND_ZERO);
    EXPECT_EQ(stopTime.m_pCooldown->Material->RenderStyle.DestBlend, D3DBLEND_SRCCOLOR);
    EXPECT_EQ(static_cast<std::uint32_t>(stopTime.m_pDisabled->Material->RenderStyle.TextureFactor),
              0xFF808080u);
    ExpectAt(hud.m_vCommandButtons[BLHUDInterface::CmdUnitOutButton].m_pButton, c.gridX[3],
             c.gridY[1], "unit out");
    // Not each command has overlays. Code that walks the command buttons has to expect null for
    // both pointers.
    EXPECT_EQ(hud.m_vCommandButtons[BLHUDInterface::CmdWalk].m_pCooldown, nullptr);
    EXPECT_EQ(hud.m_vCommandButtons[BLHUDInterface::CmdWalk].m_pDisabled, nullptr);
    // The tables that come with the build.
    EXPECT_EQ(hud.m_vSpecAbilities.size(), 9u);
    EXPECT_EQ(hud.m_vAbilitySubstrates.size(), 10u);
    EXPECT_EQ(hud.m_vObjectiveArrows.size(), 10u);
    ASSERT_EQ(hud.m_vUnitIcons.size(), 54u);
    ASSERT_EQ(hud.m_vUnitIconsSelected.size(), 54u);
    // The icon tables are indexed by unit type, so types without an icon keep a null entry to hold
    // the later ones in place. Readers must allow for null.
    for (int type : {15, 32, 50, 51, 52, 53})
        EXPECT_EQ(hud.m_vUnitIcons[type], nullptr) << type;
    for (int type : {0, 11, 18, 40, 49})
        EXPECT_NE(hud.m_vUnitIcons[type], nullptr) << type;
    EXPECT_EQ(hud.m_vHeroIcons.size(), 2u);
    // Sixteen buff icons and the free-place mark read as entry 16.
    ASSERT_EQ(hud.m_vBuffTextures.size(), 17u);
    for (ZKTexture* texture : hud.m_vBuffTextures)
        EXPECT_NE(texture, nullptr);
    ASSERT_EQ(hud.m_vResourceCounters.size(), 2u);
    // The two counters meet at one x, 280 pixels from the right edge: 744 in the narrower view and
    // 1000 in the wider. The first is measured by its left side, the second by its right.
    EXPECT_EQ(hud.m_vResourceCounters[0].m_iLeft, int(c.W - 280));
    EXPECT_EQ(hud.m_vResourceCounters[1].m_iRight, int(c.W - 280));
    EXPECT_NE(hud.m_pBtnShowObjectives, nullptr);
    for (ZKGUICheckbox* button : hud.m_apIngameMenuButtons) {
        ASSERT_NE(button, nullptr);
        // Selectable and visible are separate states: the menu's entries are built ready for use
        // but stay hidden. The network case below locks entries through Selectable alone.
        EXPECT_EQ(button->Selectable, 1);
        EXPECT_EQ(button->Visible, 0);
    }
    EXPECT_EQ(ZK.GUI.CurrentWindow, hud.m_pMainPanelWindow);
    EXPECT_EQ(hud.m_pObjectivesWindow->Visible, 0);
}

// The cases are numbered in table order, so a failure in /0 is the 1024 x 768 view and one in /1
// the 1280 x 720 view.
INSTANTIATE_TEST_SUITE_P(Views, HUDLayoutTest, testing::ValuesIn(LayoutCases));

using HUDBuildTest = HUDWorld;

TEST_F(HUDBuildTest, TheMainMenuLevelBuildsNothing) {
    const int before = Textures();
    // The flag is set ahead of Build, which decides by it whether to make windows at all.
    HUD().MainMenu = true;
    Build();
    EXPECT_EQ(HUD().m_pMainPanelWindow, nullptr);
    EXPECT_TRUE(HUD().m_vUnitIcons.empty());
    EXPECT_TRUE(HUD().m_vCommandButtons.empty());
    EXPECT_TRUE(ZK.GUI.Desktop.Windows.empty());
    // Only the minimap's rectangle is set.
    EXPECT_EQ(UI->m_pMiniMap->m_fTop, 549.5f);
    // The edges are 210 apart. Halves have an exact float value, so plain equality holds here
    // without a tolerance.
    EXPECT_EQ(UI->m_pMiniMap->m_fBottom, 759.5f);
    // Both calls run with a null main window and empty tables, so they must cope with a HUD that
    // was never filled.
    HUD().Render();
    HUD().Update(1.0f);
    UI->m_pHUD.reset();
    EXPECT_EQ(Textures(), before);
}

// The ability buttons in their order, each with the tooltip it names, the
// command mode a click enters, the upgrade that grants and prices it and the
// cooldown slot it shows.
TEST_F(HUDBuildTest, TheAbilityButtonsKeepTheirOrderModesUpgradesAndSlots) {
    Build();
    // The slot is not the row's index: the second row shows slot 7 and the fourth slot 1. Moving a
    // row therefore must not renumber its slot.
    const struct {
        const char* Tooltip;
        int Mode, Upgrade, Slot;
    } rows[] = {
        {"HUDTooltipAirStrike", 5, 3, 0},  {"HUDTooltipAirRecon", 15, 14, 7},
        {"HUDTooltipDispell", 16, 15, 8},  {"HUDTooltipTGT34", 8, 5, 1},
        {"HUDTooltipTGKatushas", 9, 6, 2}, {"HUDTooltipTGRobots", 10, 7, 3},
        {"HUDTooltipTGOld", 11, 8, 4},     {"HUDTooltipTGKamikadze", 12, 9, 5},
        {"HUDTooltipTGQorr", 13, 10, 6},
    };
    const std::vector<BLHUDSpecAbility>& abilities = HUD().m_vSpecAbilities;
    ASSERT_EQ(abilities.size(), std::size(rows));
    // Rows are compared by position, so swapping two abilities fails even if each keeps its own
    // values.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].Tooltip);
        EXPECT_EQ(abilities[i].m_sTooltipKey, rows[i].Tooltip);
        EXPECT_EQ(ToInt(abilities[i].m_iCommandMode), rows[i].Mode);
        EXPECT_EQ(abilities[i].m_iUpgrade, rows[i].Upgrade);
        EXPECT_EQ(abilities[i].m_iCooldownSlot, rows[i].Slot);
        EXPECT_NE(abilities[i].m_pButton, nullptr);
        EXPECT_NE(abilities[i].m_pCooldown, nullptr);
    }
}

TEST_F(HUDBuildTest, SkirmishAndNetworkGamesLeaveOutWhatTheyCannotOffer) {
    struct Case {
        bool skirmish, network;
        bool objectivesButton;
        int lockedEntries;
    };
    const Case cases[] = {
        {false, false, true, 0}, {true, false, false, 0}, {false, true, false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skirmish << c.network);
        // A fresh HUD for each case, so that nothing from the previous build remains. The new one
        // is made before the assignment lets the old one go.
        UI->m_pHUD = MakeHUD();
        HUD().Skirmish = c.skirmish;
        HUD().Network = c.network;
        Build();
        EXPECT_EQ(HUD().m_pBtnShowObjectives != nullptr, c.objectivesButton);
        int locked = 0;
        for (int i = 0; i < BLHUDInterface::NumIngameMenuButtons; ++i)
            if (!HUD().m_apIngameMenuButtons[i]->Selectable) {
                ++locked;
                // Together with the count below this fixes the exact set: four locked entries,
                // each among 3, 4, 5 and 7, can only be those four. In the other two cases the
                // count of 0 rules out a locked entry.
                EXPECT_TRUE(i == 3 || i == 4 || i == 5 || i == 7) << i;
            }
        EXPECT_EQ(locked, c.lockedEntries);
    }
}

TEST_F(HUDBuildTest, UpgradeIconsLoadOnceAndOnlyForNamedIcons) {
    BLUpgradeManager upgrades;
    auto add = [&](const std::string& name, const std::string& icon) {
        auto upgrade = std::make_unique<BLUpgrade>();
        upgrade->Name = name;
        upgrade->Icon = icon;
        upgrades.m_Upgrades.push_back(std::move(upgrade));
    };
    // Two upgrades share an icon name and one has none, which covers both sharing and skipping.
    add("Armor", "UpgradeCommon");
    add("Nameless", "");
    add("Stasis", "UpgradeCommon");
    Build();
    HUD().LoadUpgradeIcons();
    // Entries belong to upgrades and not to icon names: Armor and Stasis each get one though they
    // name the same icon, and Nameless gets none.
    ASSERT_EQ(HUD().m_mUpgradeIcons.size(), 2u);
    const auto first = HUD().m_mUpgradeIcons.at(upgrades.m_Upgrades[0].get());
    EXPECT_NE(first.first, nullptr);
    EXPECT_NE(first.second, nullptr);
    EXPECT_EQ(HUD().m_mUpgradeIcons.count(upgrades.m_Upgrades[1].get()), 0u);
    const int textures = Textures();
    // The reference count is watched beside the texture count because a second load could find the
    // existing texture and still take another reference, which the number of textures would not
    // show.
    const int references = first.first->RefCount;
    HUD().LoadUpgradeIcons();
    EXPECT_EQ(Textures(), textures);
    EXPECT_EQ(first.first->RefCount, references);
    // The HUD goes while the upgrades still exist, as its icon map is keyed by pointers to them
    // and they end with this scope.
    UI->m_pHUD.reset();
}

TEST_F(HUDBuildTest, TheTeardownFreesEveryOwnedTextureOnceAndNoneMerelyShown) {
    BLUpgradeManager upgrades;
    auto upgrade = std::make_unique<BLUpgrade>();
    upgrade->Icon = "UpgradeCommon";
    upgrades.m_Upgrades.push_back(std::move(upgrade));
    const int before = Textures();
    Build();
    HUD().LoadUpgradeIcons();
    // A lower bound that keeps the final comparison meaningful: if the build had loaded nothing,
    // the count would match after the teardown without any texture being freed.
    EXPECT_GT(Textures(), before + 100);
    // Portraits, build icons and bunker squads show the HUD's own textures.
    BLUnit rifleman;
    rifleman.m_iUnitType = 0;
    rifleman.m_iUnitKind = BLUnitKind::Infantry;
    rifleman.m_iPlayer = 0;
    rifleman.SetActiveState(1);
    // The selection holds the address of a local unit, so it is cleared again before the unit goes
    // out of scope.
    Player->m_SelectedUnits = {&rifleman};
    HUD().Render();
    ASSERT_EQ(HUD().m_apUnitButtons[0]->Visible, 1);
    // The button points at the very texture in the icon table, not at a copy. The teardown must
    // release it through the table and leave the button's pointer alone, or it would be freed
    // twice.
    EXPECT_EQ(HUD().m_apUnitButtons[0]->UncheckTexture, HUD().m_vUnitIcons[0]);
    Player->m_SelectedUnits.clear();
    UI->m_pHUD.reset();
    EXPECT_EQ(Textures(), before);
}

} // namespace

namespace {

// Counts the process's descriptors through Linux's /proc. The one opened to read the directory is
// counted too, but equally in each call, so differences between two calls are right.
int OpenFiles() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Every element of every HUD window, back to front: kind, name, rectangle,
// flags, fade, texture coordinates, image, hooks and render states.
std::string ListElements(const TestHUD& hud) {
    using Callback = ZKGUIElement::Callback;
    // Callbacks are listed by name because their addresses can change from build to build, which
    // would break the comparison with a recorded file.
    const std::map<Callback, const char*> hooks = {
        {&BLHUDInterface::OnCommandButton, "command"},
        {&BLHUDInterface::OnCommandButtonRightClick, "command-right"},
        {&BLHUDInterface::OnBuildButton, "build"},
        {&BLHUDInterface::OnTaskButton, "task"},
        {&BLHUDInterface::OnBunkerUnitButton, "bunker"},
        {&BLHUDInterface::OnUnderAttackButton, "alert"},
        {&BLHUDInterface::OnPaintMessageWindow, "message-paint"},
        {&BLHUDInterface::OnObjectiveArrow, "arrow"},
        {&BLHUDInterface::OnObjectivesButton, "objectives"},
        {&BLHUDInterface::OnIngameMenuButton, "menu"},
        {&BLHUDInterface::OnAutohideButton, "autohide"},
        {&BLHUDInterface::OnUnitButton, "unit"},
        {&BLHUDInterface::OnCommandCentreButton, "cc"},
        {&BLHUDInterface::OnQuickSquadButton, "squad"},
        {&BLHUDInterface::OnSpecAbilityButton, "ability"}};
    // No callback gives "-" and one absent from the table gives "?", so a new handler shows up in
    // the listing until it is named above.
    auto hook = [&](Callback callback) -> std::string {
        if (!callback)
            return "-";
        const auto found = hooks.find(callback);
        return found == hooks.end() ? "?" : found->second;
    };
    std::ostringstream out;
    std::vector<const Zelkor::ZKGUIWindow*> windows(ZK.GUI.Desktop.Windows.begin(),
                                                    ZK.GUI.Desktop.Windows.end());
    // The health bar window is appended by hand and so comes last in the listing. It may be null,
    // as on a HUD without windows, which the loop skips.
    windows.push_back(hud.m_pHealthBarsWindow);
    // A longer line would be cut at 511 characters and the terminator, not overrun the buffer.
    char line[512];
    for (const Zelkor::ZKGUIWindow* window : windows) {
        if (!window)
            continue;
        out << "window " << window->Name << " visible " << window->Visible << "\n";
        for (const ZKGUIElement* e : window->Elements) {
            // A failed cast gives null, so an element that is neither kind is listed as "element"
            // with a fade of 0 and no render states.
            const auto* bitmap = dynamic_cast<const Zelkor::ZKGUIBitmap*>(e);
            const auto* button = dynamic_cast<const Zelkor::ZKGUICheckbox*>(e);
            const char* kind = bitmap ? "bitmap" : button ? "button" : "element";
            const float fade = bitmap ? bitmap->FadeStep : button ? button->FadeStep : 0.0f;
            // The user pointer is reduced to what it refers to, again to keep addresses out of the
            // listing.
            const char* user = !e->UserPointer          ? "-"
                               : e->UserPointer == &hud ? "hud"
                               : e->UserPointer == e    ? "self"
                                                        : "other";
            // %g keeps six significant digits and drops trailing zeros, so a texture coordinate
            // that differs only beyond them counts as equal.
            std::snprintf(line, sizeof line,
                          "%s %s %d,%d %dx%d vis %d sel %d fade %g uv %g,%g,%g,%g item %d "
                          "click %s rclick %s paint %s user %s img %s",
                          kind, e->Name.c_str(), e->x, e->y, e->Width, e->Height, e->Visible,
                          e->Selectable, fade, e->TexLeft, e->TexTop, e->TexRight, e->TexBottom,
                          e->ItemIndex, hook(e->OnClick).c_str(), hook(e->OnRClick).c_str(),
                          hook(e->OnPaint).c_str(), user, e->SecondName.c_str());
            out << line;
            // Without a material the blend part is left out. The factor is written in hexadecimal
            // and the stream then set back, so the blend numbers of the next element come out in
            // decimal.
            const auto* material = bitmap ? bitmap->Material : button ? button->Material : nullptr;
            if (material)
                out << " blend " << int(material->RenderStyle.SrcBlend) << ","
                    << int(material->RenderStyle.DestBlend) << " factor " << std::hex
                    << static_cast<std::uint32_t>(material->RenderStyle.TextureFactor) << std::dec;
            out << "\n";
        }
    }
    return out.str();
}

TEST_F(HUDBuildTest, EveryElementMatchesTheRecordedListing) {
    struct View {
        float W, H;
        bool Network;
    };
    // 1024 x 768 appears twice, the second time as a network game, so that the listing also
    // records what such a game changes at an unchanged size.
    const View views[] = {{800, 600, false},
                          {1024, 768, false},
                          {1280, 720, false},
                          {1920, 1080, false},
                          {1024, 768, true}};
    std::string actual;
    for (const View& view : views) {
        UI->m_pHUD = MakeHUD();
        HUD().Network = view.Network;
        Build(view.W, view.H);
        actual += "view " + std::to_string(int(view.W)) + "x" + std::to_string(int(view.H)) +
                  (view.Network ? " network" : "") + "\n" + ListElements(HUD());
    }
    const std::string path = std::string(ORVANE_TEST_DATA) + "/Game/UI/HUD/HUDLayoutElements.txt";
    // If the recorded file cannot be opened, the expected text stays empty and the comparison
    // fails, so a missing listing does not pass. Binary mode keeps line ends as they are on both
    // sides.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream expected;
    expected << file.rdbuf();
    if (expected.str() != actual) {
        const std::string written = testing::TempDir() + "HUDLayoutElements.txt";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the message names it for comparison.
        std::ofstream(written, std::ios::binary) << actual;
        ADD_FAILURE() << "the HUD's elements differ from " << path << "; this build's are in "
                      << written;
    }
}

TEST_F(HUDBuildTest, ABuildAndTeardownLeaveNoFileOpen) {
    // With its pictures and without them (each missing one is reported).
    for (const std::string& root : {Root, Folder.Path + "/bare"}) {
        SCOPED_TRACE(root);
        // Creates the empty folder for the second pass and does nothing for a root that already
        // exists.
        std::filesystem::create_directories(root);
        HUD().Root = root;
        Build();
        UI->m_pHUD = MakeHUD();
        // Measured after one full build and teardown, so a file opened once and then kept is part
        // of the starting count and not taken for a leak.
        const int before = OpenFiles();
        for (int round = 0; round < 3; ++round) {
            // The root belongs to the HUD object, and MakeHUD supplies a new one each round, so it
            // has to be set again before each build. One file left open per build would raise the
            // count by three.
            HUD().Root = root;
            Build();
            UI->m_pHUD = MakeHUD();
        }
        EXPECT_EQ(OpenFiles(), before);
    }
}

} // namespace

} // namespace HUDLayoutTestFile
