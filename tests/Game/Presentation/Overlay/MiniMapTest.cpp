// The minimap without a device: map and world points, presses and drags,
// picking within the camera's area, marker pulses, the sprite limit and the
// main menu; the scene element it writes.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Data/TXMLDoc.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Presentation/Overlay/BL_MiniMap.h"

namespace {

// Runs the minimap's logic against a scripted game: the overrides stand in for the menu, the
// mouse, the world, the camera and the clock, and the tests set or read their fields. The fixture
// places the map once, and each test then drives it through presses, picks, markers or sprites. A
// press goes in as a screen point, becomes a world point and comes out through CentreCamera, which
// records it. Marker growth is fed by FrameTicks, so a test steps time by calling
// AdvanceEventMarkers.
class ScriptedMiniMap : public BLMiniMap {
public:
    bool MainMenuLoaded() const override { return mainMenu; }
    bool GuiUnderMouse() const override { return gui; }
    bool BlockingWindowShown() const override { return false; }
    // Twice as wide as deep, so swapping the x and z scales would fail the corner checks.
    void WorldSize(float& w, float& h) const override {
        w = 8000;
        h = 4000;
    }
    // Keeps the last target and counts the calls, so a test can also tell that the camera was not
    // moved.
    void CentreCamera(const D3DXVECTOR3& p) override {
        centred = p;
        ++moves;
    }
    // Smaller than the world on each side, which leaves a margin where a point is on the map and
    // yet outside this area.
    bool CameraArea(float& minX, float& maxX, float& minZ, float& maxZ) const override {
        minX = 1000, maxX = 7000, minZ = 500, maxZ = 3500;
        return true;
    }
    float GroundHeight(float, float) const override { return 42.0f; }
    float FrameTicks() const override { return ticks; }
    float FrameSeconds() const override { return 0.0f; }
    float GameTime() const override { return 0.0f; }

    bool mainMenu = false, gui = false;
    D3DXVECTOR3 centred{0, 0, 0};
    int moves = 0;
    float ticks = 5.0f;
};

class MiniMapTest : public testing::Test {
protected:
    // The square is 210 pixels a side, so one pixel spans about 38 world units in x (8000 / 210)
    // and 19 in z (4000 / 210).
    void SetUp() override { map.Place(768); } // rectangle 21.5..231.5 x 549.5..759.5
    ScriptedMiniMap map;
};

// Screen y grows downwards while world z grows upwards on the map. World z 1000 is a quarter of
// 4000, so it lies 52.5 pixels above the bottom edge, at 759.5 - 52.5 = 707.
TEST_F(MiniMapTest, CornersMapRightAndMapToWorldInverts) {
    EXPECT_FLOAT_EQ(map.m_fTop, 549.5f);
    EXPECT_FLOAT_EQ(map.m_fBottom, 759.5f);
    const struct {
        D3DXVECTOR3 world;
        float x, y;
    } cases[] = {
        {{0, 0, 0}, 21.5f, 759.5f},        // lower left
        {{8000, 0, 4000}, 231.5f, 549.5f}, // upper right
        {{4000, 0, 1000}, 126.5f, 707.0f},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR2 m = map.WorldToMap(c.world);
        EXPECT_NEAR(m.x, c.x, 1e-3) << c.world.x;
        EXPECT_NEAR(m.y, c.y, 1e-3) << c.world.z;
        // MapToWorld takes offsets from the map's top left corner, not screen points, hence the
        // subtraction.
        const D3DXVECTOR3 back = map.MapToWorld(m.x - map.m_fLeft, m.y - map.m_fTop);
        EXPECT_NEAR(back.x, c.world.x, 0.05);
        EXPECT_NEAR(back.z, c.world.z, 0.05);
    }
}

// The second argument tells a held button from a fresh press. The calls build on each other, since
// the drag begun by one press decides what the later held calls do.
TEST_F(MiniMapTest, OnlyAPressOnTheMapMakesADragMoveTheCamera) {
    const D3DXVECTOR3 outside(400, 650, 0), inside(126.5f, 654.5f, 0), border(21.5f, 650, 0);
    EXPECT_FALSE(map.IsPointInside(outside, false)); // press outside
    EXPECT_FALSE(map.IsPointInside(inside, true));   // dragged in: nothing
    EXPECT_FALSE(map.IsPointInside(border, false));  // the border is outside
    EXPECT_EQ(map.moves, 0);
    EXPECT_TRUE(map.IsPointInside(inside, false));
    // The pressed point is the middle of the square, so it gives half of each world extent.
    EXPECT_NEAR(map.centred.x, 4000, 0.5);
    EXPECT_NEAR(map.centred.z, 2000, 0.5);
    EXPECT_TRUE(map.IsPointInside(D3DXVECTOR3(60, 600, 0), true)); // held, still on the map
    EXPECT_EQ(map.moves, 2);
    EXPECT_FALSE(map.IsPointInside(outside, true)); // dragged off: the drag ends
    // Coming back with the button still held does not resume the drag; that takes a new press.
    EXPECT_FALSE(map.IsPointInside(inside, true));
    // With the GUI under the mouse even a fresh press on the map is refused, and the move count
    // stays at 2.
    map.gui = true;
    EXPECT_FALSE(map.IsPointInside(inside, false));
    EXPECT_EQ(map.moves, 2);
}

// Three outcomes are told apart: a point in the camera's area, the origin for a point on the map
// but outside that area, and null for a point off the map.
TEST_F(MiniMapTest, PickingInsideTheCameraAreaMarksItAndOutsideGivesTheOrigin) {
    const D3DXVECTOR3* picked = map.PickWorldPointOrNull(D3DXVECTOR3(126.5f, 654.5f, 0));
    ASSERT_TRUE(picked);
    EXPECT_NEAR(picked->x, 4000, 0.5);
    // The height comes from GroundHeight, as a map point carries only x and z.
    EXPECT_FLOAT_EQ(picked->y, 42.0f);
    ASSERT_EQ(map.m_EventMarkers.size(), 1u);
    EXPECT_EQ(map.m_EventMarkers[0].color, 0xFF00FF00u);
    EXPECT_EQ(map.m_EventMarkers[0].pulsesWanted, 1);
    // World x 400 lies left of the camera's area.
    picked = map.PickWorldPointOrNull(D3DXVECTOR3(32.0f, 654.5f, 0));
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, D3DXVECTOR3(0, 0, 0));
    // The refused pick added no marker; the one counted is from the first pick.
    EXPECT_EQ(map.m_EventMarkers.size(), 1u);
    EXPECT_FALSE(map.PickWorldPointOrNull(D3DXVECTOR3(5, 5, 0)));
}

// Each pulse takes four calls: three that grow the marker and one that passes the limit of 15 and
// resets it to 0. Three pulses therefore take twelve calls, and the thirteenth removes the marker.
TEST_F(MiniMapTest, AThreePulseMarkerGrowsThreeTimesFadingAndLeaves) {
    map.AddEventMarker(D3DXVECTOR3(4000, 0, 2000), 15.0f, 1.0f, 3, 0xFFFF0000);
    ASSERT_EQ(map.m_EventMarkers.size(), 1u);
    // 5 ticks a frame: 5, 10, 15, then past 15 it starts over.
    const float sizes[] = {5, 10, 15, 0, 5, 10, 15, 0, 5, 10, 15, 0};
    for (float size : sizes) {
        map.AdvanceEventMarkers();
        ASSERT_EQ(map.m_EventMarkers.size(), 1u);
        EXPECT_FLOAT_EQ(map.m_EventMarkers[0].size, size);
    }
    // The last pulse is already counted here, yet the marker stays in the list until the next
    // advance.
    EXPECT_EQ(map.m_EventMarkers[0].pulses, 3);
    map.AdvanceEventMarkers();
    EXPECT_TRUE(map.m_EventMarkers.empty());
}

TEST_F(MiniMapTest, SpritesStopAtTwoHundredFiftySixAndTheMainMenuTakesNoMarkers) {
    Zelkor::ZKTexture texture;
    texture.Width = 20;
    texture.Height = 10;
    // At scale 0.4 the 20 x 10 texture becomes 8 x 4 pixels, centred on the map's lower left
    // corner. The edges lose their fraction: 17.5 becomes 17 and 25.5 becomes 25.
    const int first = map.AddSprite(D3DXVECTOR3(0, 0, 0), &texture, 0.4f, 0xFFFFFFFF);
    EXPECT_EQ(first, 0);
    const BLMiniMap::Sprite& s = map.m_Sprites[0];
    EXPECT_EQ(s.x0, 17); // 21.5 - 4
    EXPECT_EQ(s.x1, 25);
    EXPECT_EQ(s.y0, 757); // 759.5 - 2
    // The first sprite holds index 0, so these 255 fill the list up to index 255 and the next one
    // gets -1.
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(map.AddSprite(D3DXVECTOR3(10, 0, 10), &texture, 0.4f, 0), i);
    EXPECT_EQ(map.AddSprite(D3DXVECTOR3(10, 0, 10), &texture, 0.4f, 0), -1);

    map.mainMenu = true;
    map.AddEventMarker(D3DXVECTOR3(1, 0, 1), 10, 1, 1, 0xFFFFFFFF);
    // Callers of AddMarker must expect null in the main menu, while AddEventMarker just adds
    // nothing.
    EXPECT_EQ(map.AddMarker(D3DXVECTOR3(1, 0, 1), 8, 0xFFFFFFFF), nullptr);
    EXPECT_TRUE(map.m_EventMarkers.empty());
    map.mainMenu = false;
    BLMiniMap::Marker* objective = map.AddMarker(D3DXVECTOR3(1, 0, 1), 8, 0xFFFFFFFF);
    ASSERT_TRUE(objective);
    map.RemoveMarker(objective);
    EXPECT_TRUE(map.m_ObjectiveMarkers.empty());
}

// The empty name, separators, parent steps and spaces all give an empty path, so a level name
// cannot lead out of the minimap folder.
TEST_F(MiniMapTest, ImagePathsTakeOnlyPlainLevelNames) {
    for (const char* bad : {"", "../x", "a/b", "lvl\\1", "..", "a b"})
        EXPECT_EQ(BLMiniMap::ImagePath(bad, true), "") << bad;
    // Looks for the tail alone, so the check does not depend on the root folder in front of it.
    EXPECT_NE(BLMiniMap::ImagePath("level60", true).find("/veltara/Minimap/level60.dds"),
              std::string::npos);
}

} // namespace
