// The HUD's tooltips: the box beside the mouse, the order of the element
// search, the live values of its texts and the resource counters' texts.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HUDWorld.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// Lets a test choose the units the HUD gets from AllUnits, so the bunker count can be checked
// without a running game. The vector holds plain pointers and owns nothing; a test that fills it
// clears it again before its units go.
class TooltipHUD : public TestHUD {
public:
    std::vector<BLUnit*> Units;
    std::vector<BLUnit*> AllUnits() const override { return Units; }
};

// Each test starts with a HUD that is already built, on an interface loaded from an extended
// template file. Tests therefore use Tips() straight away and don't call Build() themselves.
class HUDTooltipsTest : public HUDWorld {
protected:
    void SetUp() override {
        HUDWorld::SetUp();
        // A skip or fatal failure in the base set-up does not stop this function by itself, so it
        // has to return here before using what the base should have prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The texts of an upgrade the data does not name, and an empty one.
        const std::string path = Root + "/Media/GUI/UITemplates.xml";
        std::ifstream in(path, std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The new elements go in front of the last closing tag so that they stay inside the root
        // element.
        xml.insert(xml.rfind("</UI>"), "  <UIElement Name=\"UpgradeArmour\" Text=\"Armour\"/>\n"
                                       "  <UIElement Name=\"EmptyTooltip\" Text=\"\"/>\n");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the templates are loaded from the same path below.
        std::ofstream(path, std::ios::binary) << xml;
        // The HUD goes first, then the interface that held it. The new interface is made only
        // after the old one is destroyed, so the two never exist together.
        UI->m_pHUD.reset();
        UI.reset();
        UI = std::make_unique<BLGameUI>();
        UI->LoadUITemplatesFrom(path, 1024.0f, 768.0f);
        // This must be a TooltipHUD, and must be in place before Build(), because Tips() casts to
        // that type without a check.
        auto hud = std::make_unique<TooltipHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        UI->m_pHUD = std::move(hud);
        Build();
        g_GameSettings.g_UseSquads = 0;
    }
    void TearDown() override {
        // Tests select units that live on their own stack, and these are gone by now even if an
        // assertion ended the test early. The selection is emptied before the base tear-down so
        // that no dangling pointers remain in it. Player can be null when the set-up was cut
        // short.
        if (Player)
            Player->m_SelectedUnits.clear();
        HUDWorld::TearDown();
    }
    TooltipHUD& Tips() { return static_cast<TooltipHUD&>(*UI->m_pHUD); }
    std::string T(const char* key) { return UI->FindUITemplate(key, true)->Text; }
    // The text the tooltip drew for the element, or "" for none.
    std::string Tooltip(const Zelkor::ZKGUIElement* element) {
        TestHUD& hud = HUD();
        // Old texts are dropped first, so that a call that draws nothing yields "" and not the
        // text of the call before. A drawn but empty text gives "" as well.
        hud.Texts.clear();
        hud.ElementTooltip(element);
        return hud.Texts.empty() ? std::string() : hud.Texts.back().Text;
    }
    const BLHUDCommandButton& Command(int index) { return HUD().m_vCommandButtons[index]; }
    void MoveMouse(int x, int y) {
        Platform::WindowTest::InjectMouseMove(Window, x, y);
        Pump();
    }
};

// Works on the layout function alone, without a window or HUD. The cases fit 10 pixels per
// character of the widest line and 20 per line plus 2: "abcd\nab" gives 40 by 42. The box starts
// 33 right of the mouse; at x = 924 a width of 150 would pass 1024, so it ends at the mouse
// instead, at 924 - 150 = 774. At y = 738 two lines would reach 780, past 768, and open upwards
// from 696, while one line reaches only 760 and stays.
TEST(HUDTooltipLayout, BoxBesideTheMouse) {
    struct Case {
        const char* what;
        std::string text;
        float x, y;
        int left, top, width, height, backX, backY;
        unsigned format;
    };
    const Case cases[] = {
        {"one line, centred, background 2 off", "abc", 100, 100, 133, 100, 30, 22, 131, 98, 0x111},
        {"two lines, left, background 6 and 4 off", "abcd\nab", 100, 100, 133, 100, 40, 42, 127, 96,
         0x110},
        {"at the right edge it opens to the left", std::string(15, 'x'), 924, 100, 774, 100, 150,
         22, 772, 98, 0x111},
        {"two lines at the bottom open above", "ab\ncd", 100, 738, 133, 696, 20, 42, 127, 692,
         0x110},
        {"one line at the bottom stays below", "ab", 100, 738, 133, 738, 20, 22, 131, 736, 0x111},
        {"high bytes count once, control bytes not", "\xC0\xC1\t", 10, 10, 43, 10, 20, 22, 41, 8,
         0x111},
        {"the widest line counts", "a\nabcdef\nab", 10, 10, 43, 10, 60, 62, 37, 6, 0x110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto box = BLHUDInterface::LayoutTooltip(c.text, c.x, c.y, 1024, 768);
        EXPECT_EQ(box.Left, c.left);
        EXPECT_EQ(box.Top, c.top);
        EXPECT_EQ(box.Width, c.width);
        EXPECT_EQ(box.Height, c.height);
        EXPECT_EQ(box.BackX, c.backX);
        EXPECT_EQ(box.BackY, c.backY);
        EXPECT_EQ(box.Format, c.format);
    }
}

TEST_F(HUDTooltipsTest, TheBoxFollowsTheMouse) {
    TooltipHUD& hud = Tips();
    // So near the right edge, the drawn box has to agree with the layout in the flipped case too.
    MoveMouse(1000, 300);
    hud.Texts.clear();
    hud.ElementTooltip(hud.m_pBtnAutohide);
    ASSERT_EQ(hud.Texts.size(), 1u);
    const std::string text = T("HUDBtnAutohide");
    EXPECT_EQ(hud.Texts[0].Text, text);
    const auto box = BLHUDInterface::LayoutTooltip(text, 1000, 300, 1024, 768);
    EXPECT_EQ(hud.Texts[0].Rect[0], box.Left);
    EXPECT_EQ(hud.Texts[0].Rect[2], box.Left + box.Width);
    EXPECT_EQ(hud.Texts[0].Colour, 0xFF32FD42u);
    EXPECT_EQ(hud.Texts[0].ShadowOffset, 1);
    EXPECT_EQ(hud.m_pTooltipBackground->x, box.BackX);
    EXPECT_EQ(hud.m_pTooltipBackground->Width, box.Width);
}

TEST_F(HUDTooltipsTest, SearchOrderAndItsEnds) {
    TooltipHUD& hud = Tips();
    const BLHUDCommandButton& walk = Command(BLHUDInterface::CmdWalk);
    ZKGUICheckbox* hero = hud.m_pBtnHero;
    // The walk button stands in for the hero button too.
    hud.m_pBtnHero = walk.m_pButton;
    // With one element matching both the command record and the hero button, the text that comes
    // out shows which was asked first and whether the search went on.
    const BLUITemplate* own = walk.m_pTooltip;
    struct Case {
        const char* what;
        const BLUITemplate* tooltip;
        std::string text;
    };
    const Case cases[] = {
        {"the record's template", own, own->Text},
        {"a record without template is passed over", nullptr, T("HUDTooltipHero")},
        {"an empty text ends the search", UI->FindUITemplate("EmptyTooltip", true), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud.m_vCommandButtons[BLHUDInterface::CmdWalk].m_pTooltip = c.tooltip;
        EXPECT_EQ(Tooltip(walk.m_pButton), c.text);
    }
    hud.m_vCommandButtons[BLHUDInterface::CmdWalk].m_pTooltip = own;
    // The real hero button is put back before the other elements are looked up.
    hud.m_pBtnHero = hero;
    EXPECT_EQ(Tooltip(hud.m_pBtnMenu), T("HUDTooltipMenu"));
    EXPECT_EQ(Tooltip(hud.m_vTaskButtons[0]), T("HUDTooltipCancelOrder"));
    // Needing a selected unit, with none: no tooltip.
    EXPECT_EQ(Tooltip(Command(BLHUDInterface::CmdRepareBuilding).m_pButton), "");
}

TEST_F(HUDTooltipsTest, ReadinessOfACooldown) {
    TooltipHUD& hud = Tips();
    BLHUDCommandButton& stop = hud.m_vCommandButtons[BLHUDInterface::CmdStopTimeButton];
    ASSERT_NE(stop.m_pCooldown, nullptr);
    const std::string text = stop.m_pTooltip->Text;
    struct Case {
        float value;
        const ZKGUICheckbox* element;
        std::string shown;
    };
    // The percentage is cut off, not rounded: 0.375 shows as 37%. The line appears only strictly
    // between 0 and 1, and only over the cooldown mask; the button below it shows the plain text
    // at the same value.
    const Case cases[] = {
        {0.375f, stop.m_pCooldown, text + "\n" + T("HUDTxtReadyPercent") + "37%"},
        {0.0f, stop.m_pCooldown, text},
        {1.0f, stop.m_pCooldown, text},
        {0.375f, stop.m_pButton, text},
    };
    for (const Case& c : cases) {
        stop.m_fValue = c.value;
        EXPECT_EQ(Tooltip(c.element), c.shown) << c.value;
    }
}

TEST_F(HUDTooltipsTest, RepairAndSellOfABuilding) {
    BLAllUnits all;
    all.m_Prototypes[18] = new BLUnit();
    // The price comes from the prototype of the building's type, not from the building itself.
    all.m_Prototypes[18]->m_iPrice = 400;
    BLBuildingUnit building;
    building.m_iUnitType = 18;
    building.m_fMaxHealth = 100.0f;
    // At a quarter of its health, three quarters are missing, so repair costs 400 * 0.75 = 300.
    // The sale value of 50 fits half the price scaled by health: 400 * 0.25 / 2.
    building.m_fHealth = 25.0f;
    // Shown as 75, since the fraction is dropped.
    building.m_fTimeReturnCost = 75.9f;
    Player->m_SelectedUnits = {&building};
    EXPECT_EQ(Tooltip(Command(BLHUDInterface::CmdRepareBuilding).m_pButton),
              T("HUDTooltipRepare") + "\n" + T("HUDTooltipPrice") + ": 300");
    EXPECT_EQ(Tooltip(Command(BLHUDInterface::CmdSellBuilding).m_pButton),
              T("HUDTooltipSellBuilding") + "\n" + T("HUDTooltipSellBuilding02") + " 50");
    EXPECT_EQ(Tooltip(Command(BLHUDInterface::CmdTimeReturnButton).m_pButton),
              T("HUDTooltipTimeReturn") + "\n" + T("HUDTooltipPrice") + ": 75");
    // A unit that is no building: none.
    BLUnit rifleman;
    rifleman.m_iUnitKind = BLUnitKind::Infantry;
    Player->m_SelectedUnits = {&rifleman};
    EXPECT_EQ(Tooltip(Command(BLHUDInterface::CmdRepareBuilding).m_pButton), "");
    Player->m_SelectedUnits.clear();
}

TEST_F(HUDTooltipsTest, OrderAndResearchTimes) {
    BLAllUnits all;
    all.m_Prototypes[0] = new BLUnit();
    all.m_Prototypes[0]->m_iUnitKind = BLUnitKind::Infantry;
    all.m_Prototypes[0]->m_iPrice = 100;
    all.m_Prototypes[0]->m_iFood = 2;
    BLBuildingUnit barracks;
    barracks.m_iPlayer = Player->m_iNumber;
    // The last field is the key by which BuildButtonTooltip finds the entry: 'q' leads to the
    // unit, 'w' to the upgrade, and 'z' matches neither and gives an empty text. Times are cut to
    // whole seconds, so 7.9 reads 0:07 and 95 reads 1:35.
    barracks.m_UnitCreatings.push_back({0, 7.9f, true, 'q'});
    barracks.m_UpgradeCreatings.push_back({"UpgradeArmour", 95.0f, true, 'w'});
    TooltipHUD& hud = Tips();
    EXPECT_EQ(hud.BuildButtonTooltip(barracks, 'q'),
              T("RussianInfantry") + " (q)\n" + T("HUDTooltipPrice") + ": 100\n" +
                  T("HUDTxtOrderTime") + ": 0:07\n" + T("HUDTxtFood") + ": 2");
    // The upgrade's first line ends in a blank.
    EXPECT_EQ(hud.BuildButtonTooltip(barracks, 'w'), "Armour (w) \n" + T("HUDTooltipPrice") +
                                                         ": 0\n" + T("HUDTxtResearchTime") +
                                                         ": 1:35");
    EXPECT_EQ(hud.BuildButtonTooltip(barracks, 'z'), "");
    // For a disabled class the key, price, time and food all give way to a single line.
    Player->m_UnitClasses[0].IsEnabled = false;
    EXPECT_EQ(hud.BuildButtonTooltip(barracks, 'q'),
              T("RussianInfantry") + " " + T("HUDTooltipUnaccessible"));
    Player->m_UnitClasses[0].IsEnabled = true;
}

TEST_F(HUDTooltipsTest, EveryUnitTypeHasANameToShow) {
    for (int type = 0; type < BLAllUnits::NumTypes; ++type) {
        const BLUITemplate* name = UI->FindUITemplate(BLAllUnits::GetTypeName(type), false);
        // Stops at the first type without a template, as the next line dereferences it; the
        // streamed type name tells which one it was.
        ASSERT_NE(name, nullptr) << BLAllUnits::GetTypeName(type);
        EXPECT_FALSE(name->Text.empty()) << BLAllUnits::GetTypeName(type);
    }
}

TEST_F(HUDTooltipsTest, MineralCounterCountsBunkers) {
    TooltipHUD& hud = Tips();
    std::vector<std::unique_ptr<BLUnit>> bunkers;
    // Two of the five bunkers count as the player's, which gives 2/5. The total also takes in the
    // other side's and the one with owner -1.
    const int owners[] = {0, 1, 0, -1, 1};
    auto counter = [&]() {
        hud.Texts.clear();
        hud.CounterTooltip();
        return hud.Texts.empty() ? std::string() : hud.Texts.back().Text;
    };
    MoveMouse(700, 18);
    // With no bunkers at all the capture line is left out, rather than showing 0/0.
    EXPECT_EQ(counter(), T("HUDTxtMoney"));
    for (int owner : owners) {
        bunkers.push_back(std::make_unique<BLUnit>());
        bunkers.back()->m_iUnitType = 51;
        bunkers.back()->m_iPlayer = owner;
        hud.Units.push_back(bunkers.back().get());
    }
    EXPECT_EQ(counter(), T("HUDTxtMoney") + "\n" + T("HUDTxtBunkersCapture") + " 2/5");
    // The energy counter tells when the energy runs out.
    MoveMouse(770, 18);
    Player->m_iFood = 10;
    Player->m_iFoodUsage = 4;
    EXPECT_EQ(counter(), T("HUDTxtEnergy"));
    // Usage equal to the supply already counts as not enough. The counter's own text pointer
    // changes along with the tooltip.
    Player->m_iFoodUsage = 10;
    EXPECT_EQ(counter(), T("HUDTxtNotEnoughEnergy"));
    EXPECT_EQ(*hud.m_vResourceCounters[0].m_pText, T("HUDTxtNotEnoughEnergy"));
    // Outside both rectangles nothing.
    MoveMouse(900, 18);
    EXPECT_EQ(counter(), "");
    // The HUD outlives this test body, but the bunkers do not.
    hud.Units.clear();
}

} // namespace
