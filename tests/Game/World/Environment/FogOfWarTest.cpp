// The fog of war: marking viewers' circles and revealed areas into the cells,
// the texture drawn from them, the visibility queries, the saved mask and the
// mission's visible areas.
#include <fstream>

#include "App/Shell/BL_GameApplication.h"
#include "Game/World/Environment/TerrainWorld.h"

namespace {

using TerrainWorld::Element;

class FogOfWarTest : public TerrainWorld::Fixture {
protected:
    // Cells are stored with z running fastest, so the index steps by the grid's height for each x.
    // On a grid of 64 x 32, cell (10, 10) is entry 10 * 32 + 10 = 330.
    std::uint8_t Cell(int x, int z) const {
        return Terrain
            ->m_FogCells[std::size_t(x) * std::size_t(Terrain->GridHeight()) + std::size_t(z)];
    }
    // The fog texture's texel (row along x, column along z), first byte.
    int Texel(int row, int column) {
        // Rows are found by the pitch the lock returns, because a texture row may be longer than
        // its texels, which take 4 bytes each. The value is copied out before Unlock, after which
        // the pointer must not be used.
        long pitch = 0;
        auto* bits = static_cast<unsigned char*>(Terrain->m_pFogOfWarTexture->Lock(&pitch));
        const int value = bits[row * pitch + column * 4];
        Terrain->m_pFogOfWarTexture->Unlock();
        return value;
    }
};

TEST_F(FogOfWarTest, ViewerMarksItsSquareAndCircle) {
    Make(128, 100);
    Terrain->MarkFogOfWar({{5000, 5000, 1000}});
    // The square spans trunc(3800 / 100) to trunc(6200 / 100), end exclusive.
    EXPECT_EQ(Cell(37, 50), BLTerrain::CellHidden);
    // Near covers a square of 1200 units each way, wider than the sight range of 1000, and Seen
    // overwrites it inside the circle.
    EXPECT_EQ(Cell(38, 50), BLTerrain::CellNear);
    EXPECT_EQ(Cell(61, 50), BLTerrain::CellNear);
    EXPECT_EQ(Cell(62, 50), BLTerrain::CellHidden);
    EXPECT_EQ(Cell(38, 38), BLTerrain::CellNear); // a corner, outside the circle
    EXPECT_EQ(Cell(50, 50), BLTerrain::CellSeen);
    // Cell 59 lies 900 units from the viewer and is in sight; cell 60 lies exactly 1000 away and
    // stays near.
    EXPECT_EQ(Cell(59, 50), BLTerrain::CellSeen);
    // Exactly at the sight range is not in sight.
    EXPECT_EQ(Cell(60, 50), BLTerrain::CellNear);
    int marked = 0;
    for (int x = 0; x < 128; ++x)
        marked += Cell(x, 50) != BLTerrain::CellHidden;
    // Cells 38 to 61 make 62 - 38 = 24.
    EXPECT_EQ(marked, 24);
}

TEST_F(FogOfWarTest, RevealedAreasMarkWithoutTheWiderSquare) {
    Make(128, 100);
    // The fields are x, z, radius and time. The square here is no wider than the radius: 4000 to
    // 6000 gives cells 40 to 59, with the end left out as for a viewer.
    Terrain->m_RevealedAreas = {{5000, 5000, 1000, -1.0f}};
    Terrain->MarkFogOfWar({});
    EXPECT_EQ(Cell(39, 50), BLTerrain::CellHidden);
    EXPECT_EQ(Cell(40, 50), BLTerrain::CellNear); // exactly at the radius
    EXPECT_EQ(Cell(41, 50), BLTerrain::CellSeen);
    EXPECT_EQ(Cell(59, 50), BLTerrain::CellSeen);
    EXPECT_EQ(Cell(60, 50), BLTerrain::CellHidden); // the square's end
}

TEST_F(FogOfWarTest, TextureTexelsAverageFiveCells) {
    StartDevice();
    Make(128, 100);
    ASSERT_NE(Terrain->m_pFogOfWarTexture, nullptr);
    // In sight around (2000, 2000); hidden elsewhere.
    Terrain->MarkFogOfWar({{2000, 2000, 1500}});
    // With 128 cells along each axis a texel matches a cell, so the viewer at 2000 / 100 = 20
    // lights texel (20, 20). A texel whose cells are all hidden gets 191, not 0.
    EXPECT_EQ(Texel(20, 20), 255);
    EXPECT_EQ(Texel(100, 100), 191);
    // The outer ring keeps what the texture held: zero from its creation.
    EXPECT_EQ(Texel(0, 20), 0);
    EXPECT_EQ(Texel(127, 100), 0);
}

TEST_F(FogOfWarTest, SmallAndUnevenGridsSampleTheirOwnCells) {
    StartDevice();
    // 64 x 32 cells: each axis steps by its own size, within the cells.
    Make(64, 100);
    // Make gives a square grid, so the height is cut to 32 by hand. The cells must be resized with
    // it, since their index depends on the height.
    Terrain->m_pTerrain->Height = 32;
    Terrain->m_FogCells.assign(64 * 32, BLTerrain::CellHidden);
    Terrain->MarkFogOfWar({{1000, 1000, 800}});
    ASSERT_EQ(Terrain->m_FogCells.size(), 64u * 32u);
    EXPECT_EQ(Cell(10, 10), BLTerrain::CellSeen);
    // The texture stays at 128 texels a side while the grid shrinks: row 10 * 128 / 64 = 20 and
    // column 10 * 128 / 32 = 40.
    EXPECT_EQ(Texel(20, 40), 255); // cell (10, 10)
    EXPECT_EQ(Texel(100, 100), 191);
    EXPECT_EQ(Terrain->IsPointVisible({1000, 0, 1000}), BLTerrain::CellSeen);
    // 3300 / 100 is row 33, outside the grid, though x is well within it. An index computed
    // without this check would land in the cells of the next x.
    EXPECT_EQ(Terrain->IsPointVisible({1000, 0, 3300}), 0); // past the 32 rows of z
}

TEST_F(FogOfWarTest, QueriesReadTheCells) {
    Make(128, 100);
    Terrain->MarkFogOfWar({{5000, 5000, 1000}});
    struct Case {
        float x, z;
        int visible;
        bool strict, loose;
    };
    // The cases are seen, near, hidden and three points off the grid. A hidden cell counts as
    // revealed only in the loose query, while a point outside fails both. 12800 is the first value
    // past the last cell, 127, and 1e30 is too large for an int, so it must be answered as outside
    // as well.
    for (const Case& c : {Case{5000, 5000, 255, true, true}, Case{3850, 3850, 128, true, true},
                          Case{1000, 1000, 64, false, true}, Case{-1, 5000, 0, false, false},
                          Case{5000, 12800, 0, false, false}, Case{1e30f, 0, 0, false, false}}) {
        const D3DXVECTOR3 p(c.x, 0, c.z);
        EXPECT_EQ(Terrain->IsPointVisible(p), c.visible) << c.x << " " << c.z;
        EXPECT_EQ(Terrain->IsPointRevealed(p, true), c.strict) << c.x << " " << c.z;
        EXPECT_EQ(Terrain->IsPointRevealed(p, false), c.loose) << c.x << " " << c.z;
    }
    // A box gets the highest value among the cells it covers: from 3000 to 3850 it passes hidden
    // cells and just reaches a near one, which gives 128. Boxes wholly off the grid give 0, and
    // the huge one covers the whole grid and finds the seen cells.
    EXPECT_EQ(Terrain->IsObjectVisible({3000, 0, 3000}, {3850, 50, 3850}), 128);
    EXPECT_EQ(Terrain->IsObjectVisible({3000, 0, 3000}, {5000, 50, 5000}), 255);
    EXPECT_EQ(Terrain->IsObjectVisible({100, 0, 100}, {200, 50, 200}), 64);
    EXPECT_EQ(Terrain->IsObjectVisible({-900, 0, -900}, {-500, 50, -500}), 0);
    EXPECT_EQ(Terrain->IsObjectVisible({20000, 0, 100}, {20500, 50, 200}), 0);
    EXPECT_EQ(Terrain->IsObjectVisible({-1e30f, 0, -1e30f}, {1e30f, 50, 1e30f}), 255);

    // With the fog off everything is visible, whatever the cells hold.
    g_GameSettings.IsMainMenu = 1;
    EXPECT_EQ(Terrain->IsPointVisible({1000, 0, 1000}), 255);
    // The fog setting is decided before the bounds, so even a point off the grid is visible now.
    EXPECT_EQ(Terrain->IsPointVisible({-1, 0, 1000}), 255);
    EXPECT_TRUE(Terrain->IsPointRevealed({-1, 0, 1000}, true));
    EXPECT_EQ(Terrain->IsObjectVisible({100, 0, 100}, {200, 50, 200}), 255);
}

TEST_F(FogOfWarTest, FogOffClearsTheTextureOnce) {
    StartDevice();
    Make(128, 100);
    BLGameApplication app;
    app.m_iEditorMode = 1;
    // The flag says that the texture holds fog. With the fog off, one update fills the whole
    // texture with 255, outer ring included, and drops the flag so that later updates need not
    // repeat it.
    BLTerrain::s_bFogTextureDirty = 1;
    Terrain->UpdateFogOfWar();
    EXPECT_EQ(Texel(0, 0), 255);
    EXPECT_EQ(BLTerrain::s_bFogTextureDirty, 0);
    app.m_iEditorMode = 0;
    Terrain->UpdateFogOfWar(); // no units: every inner texel hidden
    EXPECT_EQ(Texel(50, 50), 191);
    // Drawing the fog again leaves the outer ring alone, so the 255 from the clearing is still
    // there, and the flag is raised for the next time the fog goes off.
    EXPECT_EQ(Texel(0, 0), 255);
    EXPECT_EQ(BLTerrain::s_bFogTextureDirty, 1);
    EXPECT_EQ(Terrain->m_fFogTimer, 1.5f);
}

// A 32-bit uncompressed TGA of that size, every texel `value`.
std::vector<std::uint8_t> Tga(int width, int height, std::uint8_t value, bool topDown) {
    // The header takes 18 bytes, so the texels start at index 18. Width and height are split with
    // the low byte first: 256 becomes 0 and 1. The last byte carries the row order, 0x20 being the
    // bit for top-down.
    std::vector<std::uint8_t> bytes = {0,
                                       0,
                                       2,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       std::uint8_t(width),
                                       std::uint8_t(width >> 8),
                                       std::uint8_t(height),
                                       std::uint8_t(height >> 8),
                                       32,
                                       std::uint8_t(topDown ? 0x28 : 0x08)};
    bytes.resize(bytes.size() + std::size_t(width) * std::size_t(height) * 4, value);
    return bytes;
}

TEST_F(FogOfWarTest, SavedMaskLoadsOnlyAtItsOwnSize) {
    StartDevice();
    Make(128, 100);
    // Both bad files carry a value other than zero, so a texture still at zero shows that nothing
    // of them was copied: the first has the wrong size, the second lacks its last byte.
    TempFolder::Write("big.tga", Tga(256, 256, 0x77, true));
    Terrain->LoadFogOfWarMask(Folder.Path + "/big.tga");
    EXPECT_EQ(Texel(0, 0), 0);
    std::vector<std::uint8_t> cut = Tga(128, 128, 0x55, true);
    cut.resize(cut.size() - 1);
    TempFolder::Write("cut.tga", cut);
    Terrain->LoadFogOfWarMask(Folder.Path + "/cut.tga");
    EXPECT_EQ(Texel(0, 0), 0);
    // A missing file must simply be passed over; the load after it shows that the texture can
    // still be filled.
    Terrain->LoadFogOfWarMask(Folder.Path + "/missing.tga");
    std::vector<std::uint8_t> fow = Tga(128, 128, 0x44, false);
    // This file is stored bottom-up, so its first texel must arrive in the last row, 127, and not
    // in row 0.
    fow[18] = 0x99; // the first texel of the file is the bottom row's
    TempFolder::Write("fow.tga", fow);
    Terrain->LoadFogOfWarMask(Folder.Path + "/fow.tga");
    EXPECT_EQ(Texel(0, 0), 0x44);
    EXPECT_EQ(Texel(127, 0), 0x99);
}

TEST_F(FogOfWarTest, VisibleAreasOfTheMission) {
    Make(128, 100);
    Element mission("<Mission><VisibleAreas><VisibleArea x=\"100\" y=\"200\" z=\"300\" w=\"-1\"/>"
                    "<VisibleArea x=\"0\" y=\"0\" z=\"0\" w=\"0\"/><VisibleArea x=\"5\" z=\"7\"/>"
                    "</VisibleAreas></Mission>");
    Terrain->LoadVisibleAreas(mission.Node);
    // Three areas are listed but two are kept: the one with all values zero is dropped.
    ASSERT_EQ(Terrain->m_RevealedAreas.size(), 2u);
    EXPECT_EQ(Terrain->m_RevealedAreas[0].x, 100.0f);
    // The attributes do not match the fields by name: y holds the z coordinate, z the radius and w
    // the time. An attribute that is left out reads as zero.
    EXPECT_EQ(Terrain->m_RevealedAreas[0].z, 200.0f);
    EXPECT_EQ(Terrain->m_RevealedAreas[0].fRadius, 300.0f);
    EXPECT_EQ(Terrain->m_RevealedAreas[0].fTime, -1.0f);
    EXPECT_EQ(Terrain->m_RevealedAreas[1].fRadius, 7.0f);

    Element out("<Mission/>");
    Terrain->SaveVisibleAreas(out.Node);
    const auto areas = TXMLGetChildren(out.Node->FindChild("VisibleAreas"));
    ASSERT_EQ(areas.size(), 2u);
    // Saving uses the same attribute order as loading, so an area comes back unchanged after a
    // round trip.
    EXPECT_EQ(areas[0]->GetVector4(0, 0, 0, 0), D3DXVECTOR4(100, 200, 300, -1));
}

} // namespace
