// The objectives window's pages, headings, description and goto button, the
// arrows that point at the open objectives' markers, and the window's clicks.
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "HUDWorld.h"
#include "Support/MatchObjectives.h"
#include "Rendering/Materials/ZK_Material.h"

namespace HUDObjectivesWindowTestFile {

namespace {

// The tests check which lines, headings and texts the objectives window draws for a given list,
// page and selection, and where the arrows to the markers are placed. A HUD with a scripted
// projection and a recorded camera target stands in for the real view, and the flat minimap gives
// fixed numbers for turning marker positions into world points. Tests fill the list through Add,
// have the HUD update or render, then read its recorded texts and button fields. Clicks are made
// by calling the button handlers directly.
class FlatMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return false; }
    void WorldSize(float& w, float& h) const override {
        w = 2100;
        h = 2100;
    }
    float GroundHeight(float, float) const override { return 5.0f; }
};

// A HUD whose projection and camera the test holds: each projection takes the
// next screen point of the list (x, y, in front).
class ArrowHUD : public TestHUD {
public:
    // Points are used up in the order of the projection calls, so a test lists them in the order
    // the markers are visited.
    mutable std::vector<std::tuple<float, float, bool>> Screen;
    // Records the world points asked for. Like the list and the counter it is mutable because the
    // projection is a const call.
    mutable std::vector<D3DXVECTOR3> Projected;
    // Goes on across frames; a test sets it to 0 to replay the list from the start.
    mutable std::size_t Next = 0;
    std::vector<D3DXVECTOR3> Targets;
    // Once the list is used up, a projection lands at (500, 300) in front of the camera, which is
    // on screen, so tests need to script only the points they care about.
    bool ProjectToScreen(const D3DXVECTOR3& world, float& sx, float& sy) const override {
        Projected.push_back(world);
        const auto [x, y, front] =
            Next < Screen.size() ? Screen[Next] : std::make_tuple(500.0f, 300.0f, true);
        ++Next;
        sx = x;
        sy = y;
        return front;
    }
    void SetCameraTarget(const D3DXVECTOR3& point) override { Targets.push_back(point); }
};

class HUDObjectivesWindowTest : public HUDWorld {
protected:
    // Replaces the HUD and not the interface, so the new HUD has to be given its root and player
    // before Build sets it up.
    void SetUp() override {
        HUDWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto hud = std::make_unique<ArrowHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        // The assignment destroys the HUD the base fixture made. The player stays owned by the
        // fixture and is passed as a plain pointer.
        UI->m_pHUD = std::move(hud);
        UI->m_pMiniMap = &Map;
        // Comes last, so that it builds the HUD and map hooked up above and not the base
        // fixture's.
        Build();
    }
    void TearDown() override {
        if (UI) {
            // The interface's objectives go while the minimap is still hooked up; the pointer is
            // cleared after them.
            UI->m_vObjectives.clear();
            BLObjectives::Clear();
            BLObjectives::Clear();
            UI->m_pMiniMap = nullptr;
        }
        HUDWorld::TearDown();
    }
    // Valid because SetUp put an ArrowHUD there.
    ArrowHUD& Arrows() { return static_cast<ArrowHUD&>(*UI->m_pHUD); }
    // Indices follow the order of giving: primary ones first, then secondary, so after Add(2, 1)
    // the objective S0 has index 2. The first letter tells the kind, which the paging test relies
    // on.
    void Add(int primary, int secondary) {
        for (int i = 0; i < primary; ++i)
            MatchObjectives::Give("P" + std::to_string(i), "primary " + std::to_string(i), true);
        for (int i = 0; i < secondary; ++i)
            MatchObjectives::Give("S" + std::to_string(i), "secondary " + std::to_string(i), false);
    }
    // The names of the objectives whose lines the window shows.
    std::vector<std::string> ShownLines() {
        std::vector<std::string> names;
        for (int index = 0; index < UI->GetObjectiveCount(); ++index) {
            const BLUIObjective* objective = UI->GetObjective(index);
            // Visible alone is not enough: a line that is going away can still be visible while
            // its fade speed is already negative.
            if (objective->m_pBtnSelection->Visible && objective->m_pBtnSelection->FadeSpeed >= 0)
                names.push_back(BLObjectives::Get(index)->Name);
        }
        return names;
    }
    // Compares whole texts and sees everything recorded since the list was last cleared, so tests
    // clear it before drawing again.
    bool Drawn(const std::string& text) {
        for (const TestHUD::DrawnText& drawn : HUD().Texts)
            if (drawn.Text == text)
                return true;
        return false;
    }
    // Returns the first match, or null. The pointer leads into the HUD's list and is no longer
    // valid once that list is cleared or grows.
    const TestHUD::DrawnText* Find(const std::string& text) {
        for (const TestHUD::DrawnText& drawn : HUD().Texts)
            if (drawn.Text == text)
                return &drawn;
        return nullptr;
    }
    // The end is exclusive: Names("P", 9, 12) gives P9, P10 and P11.
    static std::vector<std::string> Names(const char* prefix, int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i < to; ++i)
            names.push_back(prefix + std::to_string(i));
        return names;
    }
    FlatMiniMap Map;
};

// Up to nine objectives of one kind fit on one page. When paging is needed, primary and secondary
// ones do not share a page: twelve and five make two primary pages and one secondary page.
TEST_F(HUDObjectivesWindowTest, PagesOfNinePrimaryFirst) {
    struct Case {
        const char* what;
        int primary, secondary, scroll;
        bool paging;
        // The page is counted from 1, and a value out of range is written back corrected: of three
        // pages, 7 becomes 3 and 0 becomes 1.
        int clampedScroll;
        const char* label; // "" without paging
        std::vector<std::string> lines;
    };
    // A short mixed list shares one page, with the primary lines first.
    std::vector<std::string> eight = Names("P", 0, 5);
    for (const std::string& s : Names("S", 0, 3))
        eight.push_back(s);
    // Eight primary and one secondary already need two pages, although nine primary fit on one.
    const Case cases[] = {
        {"eight objectives", 5, 3, 1, false, 1, "", eight},
        {"nine primary", 9, 0, 1, false, 1, "", Names("P", 0, 9)},
        {"nine with one secondary, page 1", 8, 1, 1, true, 1, "1/2", Names("P", 0, 8)},
        {"nine with one secondary, page 2", 8, 1, 2, true, 2, "2/2", Names("S", 0, 1)},
        {"twelve and five, page 2", 12, 5, 2, true, 2, "2/3", Names("P", 9, 12)},
        {"twelve and five, scroll 7", 12, 5, 7, true, 3, "3/3", Names("S", 0, 5)},
        {"twelve and five, scroll 0", 12, 5, 0, true, 1, "1/3", Names("P", 0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Interface and match list are emptied together, so their indices both start at 0 again
        // for the next case.
        UI->m_vObjectives.clear();
        BLObjectives::Clear();
        Add(c.primary, c.secondary);
        TestHUD& hud = HUD();
        hud.m_iObjectivesScroll = c.scroll;
        // Otherwise a label or heading of the case before would still be found.
        hud.Texts.clear();
        hud.UpdateObjectivesWindow();
        EXPECT_EQ(hud.m_iObjectivesScroll, c.clampedScroll);
        EXPECT_EQ(hud.m_pBtnObjectivesScrollPrev->Visible, c.paging ? 1 : 0);
        EXPECT_EQ(hud.m_pBtnObjectivesScrollNext->Visible, c.paging ? 1 : 0);
        if (*c.label) {
            EXPECT_TRUE(Drawn(c.label));
        } else {
            // A page label contains a slash and none of the test's names does, so any slash would
            // be a label drawn by mistake.
            for (const TestHUD::DrawnText& drawn : hud.Texts)
                EXPECT_EQ(drawn.Text.find('/'), std::string::npos) << drawn.Text;
        }
        EXPECT_EQ(ShownLines(), c.lines);
        // A heading only over a list that has lines on this page.
        bool primary = false, secondary = false;
        // The expected headings follow from the first letters of the expected lines.
        for (const std::string& line : c.lines)
            (line[0] == 'P' ? primary : secondary) = true;
        EXPECT_EQ(Drawn(*hud.m_apObjectivesTexts[1]), primary);
        EXPECT_EQ(Drawn(*hud.m_apObjectivesTexts[2]), secondary);
    }
}

// Checks positions relative to the window's background, so the test does not depend on where the
// window stands.
TEST_F(HUDObjectivesWindowTest, LinesHeadingsAndDescriptionPlacement) {
    Add(2, 1);
    TestHUD& hud = HUD();
    // Selecting a line means ticking its button; the description below belongs to the ticked one.
    UI->GetObjective(1)->m_pBtnSelection->Ticked = 1;
    hud.UpdateObjectivesWindow();
    const int bx = hud.m_pObjectivesBackground->x, by = hud.m_pObjectivesBackground->y;
    // The scaled offset is cut to a whole number before the fixed 32 is added, and the test has to
    // round in the same way.
    const int top = static_cast<int>(by + 14.0f * hud.m_fObjectivesScaleY) + 32;
    const TestHUD::DrawnText* heading = Find(*hud.m_apObjectivesTexts[1]);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->Rect[0], bx + 30);
    EXPECT_EQ(heading->Rect[1], top);
    EXPECT_EQ(heading->Colour, 0xFF50A050u);
    const TestHUD::DrawnText* p1 = Find("P1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->Rect[0], bx + 65);
    // Rows are 27 px apart. The heading is row 0, P0 row 1 and P1 row 2, so P1 stands 54 px below
    // the heading.
    EXPECT_EQ(p1->Rect[1], top + 27 * 2);
    EXPECT_EQ(UI->GetObjective(1)->m_pBtnSelection->x, bx + 30);
    // The buttons sit slightly above their text row, the selection by 3 px and the done box by 2.
    EXPECT_EQ(UI->GetObjective(1)->m_pBtnSelection->y, top + 27 * 2 - 3);
    EXPECT_EQ(UI->GetObjective(1)->m_pBtnDone->y, top + 27 * 2 - 2);
    // The secondary heading starts again at the left edge, under the primary lines.
    const TestHUD::DrawnText* secondary = Find(*hud.m_apObjectivesTexts[2]);
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->Rect[0], bx + 30);
    // The two primary lines take rows 1 and 2, which puts the next heading in row 3, at 81 px.
    EXPECT_EQ(secondary->Rect[1], top + 27 * 3);
    const TestHUD::DrawnText* description = Find("primary 1");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->Format, 0x110u);
    EXPECT_EQ(description->Rect[0], bx + 40);
    // The description's place depends on the window's scale, not on the number of lines above it.
    EXPECT_EQ(description->Rect[1], static_cast<int>(by + 269.0f * hud.m_fObjectivesScaleY) + 30);
}

// Follows the button through its states: nothing selected, selected without markers, an emptied
// slot, and a filled slot behind empty ones.
TEST_F(HUDObjectivesWindowTest, GotoFollowsTheSelectedObjectivesMarkers) {
    Add(2, 0);
    TestHUD& hud = HUD();
    const std::string& gotoText = *hud.m_apObjectivesTexts[5];
    // Nothing selected: grey, disabled, no description.
    hud.UpdateObjectivesWindow();
    EXPECT_EQ(hud.m_pBtnObjectivesGoto->Selectable, 0);
    ASSERT_NE(Find(gotoText), nullptr);
    EXPECT_EQ(Find(gotoText)->Colour, 0xFF808080u);
    EXPECT_FALSE(Drawn("primary 0"));
    EXPECT_FALSE(Drawn("primary 1"));
    // Selected without markers: still disabled, the description shows.
    UI->GetObjective(0)->m_pBtnSelection->Ticked = 1;
    hud.Texts.clear();
    hud.UpdateObjectivesWindow();
    EXPECT_EQ(hud.m_pBtnObjectivesGoto->Selectable, 0);
    EXPECT_TRUE(Drawn("primary 0"));
    // An emptied slot still enables the button, but Goto moves nothing.
    const int slot = UI->AddObjectiveMarker(0, 100, 0, 100);
    // Removing the marker leaves a list of one null slot. The button goes by the list not being
    // empty, while the click looks for a marker in it.
    UI->RemoveObjectiveMarker(0, slot);
    hud.Texts.clear();
    hud.UpdateObjectivesWindow();
    EXPECT_EQ(hud.m_pBtnObjectivesGoto->Selectable, 1);
    EXPECT_EQ(Find(gotoText)->Colour, 0xFFC7C7C7u);
    BLHUDInterface::OnObjectivesButton(hud.m_pBtnObjectivesGoto, &hud);
    EXPECT_TRUE(Arrows().Targets.empty());
    // A filled later slot is taken.
    UI->GetObjective(0)->m_vMarkers.push_back(nullptr);
    // Slots 0 and 1 are empty now, so the click has to pass both to reach this marker in slot 2.
    BLMiniMap::Marker* marker = Map.AddMarker(D3DXVECTOR3(0, 0, 0), 8, 0xFF00FF00u);
    marker->x = 21;
    marker->y = 105;
    UI->GetObjective(0)->m_vMarkers.push_back(marker);
    BLHUDInterface::OnObjectivesButton(hud.m_pBtnObjectivesGoto, &hud);
    ASSERT_EQ(Arrows().Targets.size(), 1u);
    // One minimap unit is 10 world units here: 21 becomes 210. The other axis runs the opposite
    // way from 210, so 105 becomes (210 - 105) * 10 = 1050.
    EXPECT_FLOAT_EQ(Arrows().Targets[0].x, 210.0f);
    EXPECT_FLOAT_EQ(Arrows().Targets[0].z, 1050.0f);
    // The click that moved nothing was counted too.
    EXPECT_EQ(hud.Clicks, 2);
}

TEST_F(HUDObjectivesWindowTest, ButtonsPageAndSelectOneLine) {
    Add(3, 0);
    TestHUD& hud = HUD();
    // Three objectives fill a single page, but the handlers do not limit the number; that happens
    // when the window is updated. So the value can go to 3 and back to 1.
    hud.m_iObjectivesScroll = 2;
    // "Next" is the right arrow and steps forward, "Prev" the left one and back.
    EXPECT_LT(hud.m_pBtnObjectivesScrollPrev->x, hud.m_pBtnObjectivesScrollNext->x);
    BLHUDInterface::OnObjectivesButton(hud.m_pBtnObjectivesScrollNext, &hud);
    EXPECT_EQ(hud.m_iObjectivesScroll, 3);
    BLHUDInterface::OnObjectivesButton(hud.m_pBtnObjectivesScrollPrev, &hud);
    BLHUDInterface::OnObjectivesButton(hud.m_pBtnObjectivesScrollPrev, &hud);
    EXPECT_EQ(hud.m_iObjectivesScroll, 1);
    UI->GetObjective(0)->m_pBtnSelection->Ticked = 1;
    // Clicking one line unticks the others, so the one ticked before is cleared by the handler.
    BLHUDInterface::OnObjectivesButton(UI->GetObjective(2)->m_pBtnSelection, &hud);
    EXPECT_EQ(UI->GetObjective(0)->m_pBtnSelection->Ticked, 0);
    EXPECT_EQ(UI->GetObjective(1)->m_pBtnSelection->Ticked, 0);
    EXPECT_EQ(UI->GetObjective(2)->m_pBtnSelection->Ticked, 1);
}

// Uses a 1024 x 768 screen and a 32 x 32 arrow. An arrow may stand from 0 to 992 across (1024 -
// 32) and from 30 to 706 down (768 - 32 - 30).
TEST(HUDObjectiveArrows, PlacementAtTheEdges) {
    struct Case {
        const char* what;
        float sx, sy;
        bool off;
        float x, y, rotation;
    };
    // The last two rows are one pixel outside the vertical range: 29 is moved to 30 and 707 to
    // 706, and both count as off screen.
    const Case cases[] = {
        {"on screen", 300, 200, false, 300, 200, 0},
        {"straight above", 512, -400, true, 512, 30, 180},
        {"straight right", 3000, 384, true, 992, 384, -90},
        {"straight left", -3000, 384, true, 0, 384, 90},
        {"straight below", 512, 2000, true, 512, 706, 0},
        {"below the top margin", 512, 29, true, 512, 30, 180},
        {"over the bottom margin", 512, 707, true, 512, 706, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placed = BLHUDInterface::PlaceObjectiveArrow(c.sx, c.sy, 1024, 768, 32, 32);
        EXPECT_EQ(placed.OffScreen, c.off);
        EXPECT_FLOAT_EQ(placed.X, c.x);
        EXPECT_FLOAT_EQ(placed.Y, c.y);
        if (c.off) {
            // Half a turn is the same picture as 180 or -180, so the sign is left open here.
            EXPECT_NEAR(std::fabs(placed.Rotation), std::fabs(c.rotation), 1e-3f);
        }
        // For left and right the sign decides which way the arrow points, so it is compared
        // exactly.
        if (c.rotation == -90.0f || c.rotation == 90.0f) {
            EXPECT_FLOAT_EQ(placed.Rotation, c.rotation);
        }
    }
}

// Markers are visited by objective and then by slot, which ties the scripted screen points to
// arrows 0, 1 and 2.
TEST_F(HUDObjectivesWindowTest, ArrowsOverOpenObjectivesMarkers) {
    Add(2, 1);
    ArrowHUD& hud = Arrows();
    // Objective 0: above and off screen, straight right; 1: behind the camera.
    UI->AddObjectiveMarker(0, 0, 0, 0);
    UI->AddObjectiveMarker(0, 0, 0, 0);
    UI->AddObjectiveMarker(2, 0, 0, 0);
    // Written straight into the marker, so the world point expected below can be worked out from
    // whole minimap units.
    UI->GetObjective(0)->m_vMarkers[0]->x = 105;
    UI->GetObjective(0)->m_vMarkers[0]->y = 42;
    // The third point lies within the screen but is flagged as behind the camera, so its arrow has
    // to go to the bottom edge.
    hud.Screen = {{512, -400, true}, {3000, 384, true}, {512, 300, false}};
    hud.Render();
    const auto& arrows = hud.m_vObjectiveArrows;
    // The world point: the minimap's conversion with the ground 200 below.
    ASSERT_EQ(hud.Projected.size(), 3u);
    EXPECT_FLOAT_EQ(hud.Projected[0].x, 1050.0f);
    // The vertical axis is turned round: (210 - 42) * 10 = 1680.
    EXPECT_FLOAT_EQ(hud.Projected[0].z, 1680.0f);
    // The ground height of 5 plus 200.
    EXPECT_FLOAT_EQ(hud.Projected[0].y, 205.0f);
    EXPECT_EQ(arrows[0]->y, 30);
    EXPECT_NEAR(std::fabs(arrows[0]->Rotation), 180.0f, 1e-3f);
    EXPECT_EQ(arrows[1]->x, 992);
    EXPECT_FLOAT_EQ(arrows[1]->Rotation, -90.0f);
    EXPECT_EQ(arrows[2]->y, 706);
    // The first two arrows belong to a primary objective and are green, the third to a secondary
    // one and is yellow.
    const std::uint32_t colours[] = {0xFF00FF00u, 0xFF00FF00u, 0xFFFFFF00u};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(arrows[k]->Visible, 1) << k;
        EXPECT_EQ(static_cast<std::uint32_t>(arrows[k]->Material->RenderStyle.TextureFactor),
                  colours[k])
            << k;
    }
    // There are ten arrows; those without a marker are told to fade out, which shows as a negative
    // fade speed.
    for (int k = 3; k < 10; ++k)
        EXPECT_LT(arrows[k]->FadeSpeed, 0.0f) << k;
    // A done objective shows none; twelve open markers show ten.
    MatchObjectives::Done(0, true);
    // Objective 2 is still open but its slot is now empty, and objective 1 has no marker yet, so
    // no arrow is left to show.
    UI->RemoveObjectiveMarker(2, 0);
    hud.Next = 0;
    hud.Render();
    for (int k = 0; k < 10; ++k)
        EXPECT_LT(arrows[k]->FadeSpeed, 0.0f) << k;
    for (int i = 0; i < 12; ++i)
        UI->AddObjectiveMarker(1, 0, 0, 0);
    // The first three projections take the scripted points again and the rest fall back to the
    // on-screen default.
    hud.Next = 0;
    hud.Projected.clear();
    hud.Render();
    // The markers past the tenth are not even projected, so the limit is applied before the work
    // for an arrow is done.
    EXPECT_EQ(hud.Projected.size(), 10u);
    for (int k = 0; k < 10; ++k)
        EXPECT_GE(arrows[k]->FadeSpeed, 0.0f) << k;
}

TEST_F(HUDObjectivesWindowTest, ArrowClickMovesToTheMarkerWhileItExists) {
    Add(1, 0);
    ArrowHUD& hud = Arrows();
    UI->AddObjectiveMarker(0, 0, 0, 0);
    // By the same conversion 42 becomes 420, and 210 is the far end of the turned axis, which
    // gives 0.
    UI->GetObjective(0)->m_vMarkers[0]->x = 42;
    UI->GetObjective(0)->m_vMarkers[0]->y = 210;
    // Rendering ties the arrow to its marker; a click before that would have no target.
    hud.Render();
    ZKGUICheckbox* arrow = hud.m_vObjectiveArrows[0];
    BLHUDInterface::OnObjectiveArrow(arrow, &hud);
    ASSERT_EQ(hud.Targets.size(), 1u);
    EXPECT_FLOAT_EQ(hud.Targets[0].x, 420.0f);
    EXPECT_FLOAT_EQ(hud.Targets[0].z, 0.0f);
    EXPECT_EQ(hud.Clicks, 1);
    // Removed before the next frame places the arrows again: nothing moves.
    UI->RemoveObjectiveMarker(0, 0);
    // The arrow still stands where the last frame put it, so the handler has to check that its
    // marker exists before using it.
    BLHUDInterface::OnObjectiveArrow(arrow, &hud);
    EXPECT_EQ(hud.Targets.size(), 1u);
    // The click is counted although the camera stayed where it was.
    EXPECT_EQ(hud.Clicks, 2);
}

} // namespace

} // namespace HUDObjectivesWindowTestFile
