// The terrain's element, its height and surface queries, the revealed areas'
// timers and the baked shadow mask.
#include <cmath>
#include <limits>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Scene/ZK_Light.h"
#include "World/Environment/BL_Light.h"
#include "World/Environment/BL_Water.h"
#include "Game/World/Environment/TerrainWorld.h"

namespace TerrainTestFile {

namespace {

using TerrainWorld::Element;
using TerrainWorld::g_fatal;

class TerrainTest : public TerrainWorld::Fixture {};

TEST_F(TerrainTest, EmptyElementGivesTheDefaults) {
    Terrain = new BLTerrain();
    Element element("<Terrain/>");
    Terrain->Load(element.Node);
    EXPECT_EQ(Terrain->m_pTerrain->WorldScale, 128);
    EXPECT_EQ(Terrain->m_pTerrain->HeightScale, 12.0f);
    ASSERT_EQ(Terrain->m_Layers.size(), 4u);
    for (const BLTerrainLayer& layer : Terrain->m_Layers) {
        EXPECT_EQ(layer.pDiffuse, nullptr);
        EXPECT_EQ(layer.pNormal, nullptr);
        EXPECT_EQ(layer.vUVWrap, D3DXVECTOR4(1, 1, 1, 1));
        EXPECT_EQ(layer.iDustParticleSystem, -1);
    }
    EXPECT_TRUE(Terrain->m_strEnvironmentMapFile.empty());
    EXPECT_EQ(Terrain->m_pEnvironmentMap, nullptr);
}

TEST_F(TerrainTest, ScalesAndLayersReadAndSave) {
    Terrain = new BLTerrain();
    Element element("<Terrain><WorldScale x=\"-5\"/><HeightScale x=\"30\"/><TexLayers>"
                    "<Layer><UVWrap x=\"2\" y=\"3\" z=\"4\" w=\"5\"/></Layer>"
                    "<Layer/><Layer/><Layer/><Layer><UVWrap x=\"9\" y=\"9\" z=\"9\" w=\"9\"/>"
                    "</Layer></TexLayers><EnviromentMap File=\"sky.dds\"/></Terrain>");
    Terrain->Load(element.Node);
    // A scale of 0 or below would divide every cell lookup by nothing.
    EXPECT_EQ(Terrain->m_pTerrain->WorldScale, 128);
    // The fifth layer's wrap of 9 must not land in the last slot either, which is why layer 3 is
    // checked for its default of 1.
    ASSERT_EQ(Terrain->m_Layers.size(), 4u); // the fifth layer is ignored
    EXPECT_EQ(Terrain->m_Layers[0].vUVWrap, D3DXVECTOR4(2, 3, 4, 5));
    EXPECT_EQ(Terrain->m_Layers[3].vUVWrap, D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_EQ(Terrain->m_strEnvironmentMapFile, "sky.dds");

    // Read back as a whole number, 12.7 gives 12: the fraction is cut off, not rounded up to 13.
    Terrain->m_pTerrain->HeightScale = 12.7f;
    Element out("<Scene/>");
    TXMLNode* saved = Terrain->Save(out.Node);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetChildInt("WorldScale", 0), 128);
    EXPECT_EQ(saved->GetChildInt("HeightScale", 0), 12);
    const auto layers = TXMLGetChildren(saved->FindChild("TexLayers"));
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0]->GetChildVector4("UVWrap", 0, 0, 0, 0), D3DXVECTOR4(2, 3, 4, 5));
    EXPECT_EQ(saved->GetChildAttribute("EnviromentMap", "File", ""), "sky.dds");
}

TEST_F(TerrainTest, SpecularExponentSurvivesSaveAndLoad) {
    // Zero is a valid exponent and is kept, while a negative value or a NaN falls back to the
    // default. The first row leaves the child out altogether.
    const struct {
        const char* Child;
        float Expected;
    } cases[] = {
        {"", BLTerrain::DefaultSpecularPower}, // a scene written before it was saved
        {"<SpecularPower x=\"12.5\"/>", 12.5f},
        {"<SpecularPower x=\"0\"/>", 0.0f},
        {"<SpecularPower x=\"-3\"/>", BLTerrain::DefaultSpecularPower},
        {"<SpecularPower x=\"nan\"/>", BLTerrain::DefaultSpecularPower},
    };
    for (const auto& c : cases) {
        Terrain = new BLTerrain();
        Element element(std::string("<Terrain>") + c.Child + "</Terrain>");
        Terrain->Load(element.Node);
        EXPECT_EQ(Terrain->m_fSpecularPower, c.Expected) << c.Child;
        // 7.25 has an exact binary form, so it can be compared for equality after going through
        // text. It also differs from every value in the table, so a stale exponent cannot pass.
        Terrain->m_fSpecularPower = 7.25f; // as the editor's slider sets it
        Element out("<Scene/>");
        TXMLNode* saved = Terrain->Save(out.Node);
        ASSERT_NE(saved, nullptr);
        delete Terrain;
        Terrain = new BLTerrain();
        // The node belongs to the document held by out, which therefore has to outlive this load.
        Terrain->Load(saved);
        EXPECT_EQ(Terrain->m_fSpecularPower, 7.25f) << c.Child;
        delete Terrain;
        // TearDown deletes Terrain as well, so a pointer left set here would be deleted twice
        // after the last case.
        Terrain = nullptr;
    }
}

TEST_F(TerrainTest, SceneWithoutTerrainSavesNone) {
    Terrain = new BLTerrain();
    Element out("<Scene/>");
    // A terrain with nothing loaded returns null and must not leave an empty element in the scene.
    EXPECT_EQ(Terrain->Save(out.Node), nullptr);
    EXPECT_EQ(out.Node->FindChild("Terrain"), nullptr);
}

TEST_F(TerrainTest, HeightQueries) {
    // Every sample has the same height, so the ground is level and one reading serves as the
    // reference for all later points away from the polygons.
    Make(16, 100, 12.0f, [](int, int) { return std::uint16_t(0x4000); });
    const float ground = Terrain->m_pTerrain->GetHeight(500, 500);
    EXPECT_GT(ground, 0.0f);
    EXPECT_EQ(Terrain->GetHeight(500, 500), ground);
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity and NaN must be caught before they are turned into a cell index; the answer for
    // them is 0.
    EXPECT_EQ(Terrain->GetHeight(inf, 0), 0.0f);
    EXPECT_EQ(Terrain->GetHeight(0, std::nanf("")), 0.0f);

    // Ground polygons win over the height field; the first that holds the
    // point answers. A diamond: its bounding box holds points it does not.
    BLGroundPolygon diamond;
    // The box is not worked out from the corners, so it has to be set by hand to match them.
    diamond.fMinX = 400, diamond.fMaxX = 600, diamond.fMinZ = 400, diamond.fMaxZ = 600;
    diamond.vCorners[0] = {500, 0, 400};
    diamond.vCorners[1] = {600, 0, 500};
    diamond.vCorners[2] = {500, 0, 600};
    diamond.vCorners[3] = {400, 0, 500};
    diamond.fHeight = 777;
    BLGroundPolygon square = diamond;
    square.vCorners[0] = {400, 0, 400};
    square.vCorners[1] = {600, 0, 400};
    square.vCorners[2] = {600, 0, 600};
    square.vCorners[3] = {400, 0, 600};
    square.fHeight = 888;
    // The order decides. (500, 500) lies in both and gets the diamond's 777. (410, 410) is inside
    // the diamond's box but 90 + 90 = 180 from its middle, past its reach of 100, so the square's
    // 888 answers. (600, 500) is a corner of the diamond and counts as inside.
    Terrain->m_GroundPolygons = {diamond, square};
    struct Case {
        float x, z, height;
    };
    for (const Case& c :
         {Case{500, 500, 777}, Case{410, 410, 888}, Case{600, 500, 777}, Case{700, 500, ground}})
        EXPECT_EQ(Terrain->GetHeight(c.x, c.z), c.height) << c.x << " " << c.z;
    // The surface is the higher of ground and water.
    BLGameApplication app;
    BLWater water;
    app.m_pWater = &water;
    EXPECT_EQ(Terrain->GetSurfaceHeight(700, 500), ground);
    // The plane covers the point (700, 500), where no polygon lies. At 10 below the ground it must
    // leave the result unchanged.
    water.AddPlane(650, 450, 750, 550, D3DXVECTOR4(0, 0, 1, 1), ground - 10, 0.5f);
    EXPECT_EQ(Terrain->GetSurfaceHeight(700, 500), ground);
    water.AddPlane(650, 450, 750, 550, D3DXVECTOR4(0, 0, 1, 1), ground + 10, 0.5f);
    // Removes the lower plane, so that only the one 10 above the ground is left to answer.
    water.m_Planes.pop_front();
    EXPECT_EQ(Terrain->GetSurfaceHeight(700, 500), ground + 10);
    // water is declared after app and so is destroyed first; without this, app would be left
    // holding a pointer to a dead object.
    app.m_pWater = nullptr;
}

TEST_F(TerrainTest, SurfaceTypesAndMaskShares) {
    // Mask() creates an engine texture and locks it, so the device has to be running first.
    StartDevice();
    Make(16, 100);
    // 16 x 16 texels over 1600 x 1600 world units in four quarters; rows
    // follow x.
    const std::uint32_t quarters[2][2] = {{0xFFFF00C8u,   // red 255, blue 200
                                           0x0000C800u},  // green 200, alpha 0
                                          {0xFF900000u,   // red 144
                                           0xFF406080u}}; // red 64, green 96, blue 128
    // One texel covers 100 units, so the quarters meet at 800. The row index r runs along x and c
    // along z, which makes (100, 900) the second entry of the first row.
    std::vector<std::uint32_t> texels;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            texels.push_back(quarters[r / 8][c / 8]);
    Terrain->m_pLayerMask = Mask(16, 16, texels);
    struct Case {
        float x, z;
        int type;
    };
    // The highest layer that is strong enough wins: at (100, 100) blue 200 beats red 255 and gives
    // 3. A red of 144 is enough for type 1, while blue 128 at (900, 900) is not and the base type
    // 0 remains. x = 1600 is already off the map.
    for (const Case& c :
         {Case{100, 100, 3}, Case{100, 900, 2}, Case{900, 100, 1}, Case{900, 900, 0},
          Case{-1, 100, 0}, Case{1600, 100, 0}, Case{100, 5000, 0}})
        EXPECT_EQ(Terrain->GetSurfaceTypeAt({c.x, 0, c.z}), c.type) << c.x << " " << c.z;

    struct Share {
        float x, z;
        int channel;
        float value;
    };
    // Each colour layer keeps what the higher ones leave: red 255 less blue 200 is 55 of 255. At
    // (900, 900) red 64 and green 96 both lie under blue 128 and get 0. Channel 4 is the inverse
    // of alpha, 1 where alpha is 0.
    for (const Share& s :
         {Share{100, 100, 1, (255 - 200) / 255.0f}, Share{100, 100, 3, 200 / 255.0f},
          Share{100, 100, 0, 0.0f}, // red 255 covers the base
          Share{900, 900, 3, 128 / 255.0f}, Share{900, 100, 2, 0.0f}, Share{100, 900, 4, 1.0f},
          Share{900, 100, 4, 0.0f},
          // A higher layer that covers more leaves the lower one nothing.
          Share{900, 900, 1, 0.0f}, Share{900, 900, 2, 0.0f}, Share{-50, 100, 1, 0.0f}})
        EXPECT_FLOAT_EQ(Terrain->GetMaskValueAt({s.x, 0, s.z}, s.channel), s.value)
            << s.x << " " << s.z << " channel " << s.channel;
}

TEST_F(TerrainTest, RevealedAreasExpireWithFrameTime) {
    Make(16, 100);
    BLTimer timer;
    // A time of -1 marks an area that stays for good. The other one has 0.1 seconds: two frames of
    // 0.04 leave 0.02, and the third takes it below 0.
    Terrain->m_RevealedAreas = {{0, 0, 100, -1.0f}, {0, 0, 100, 0.1f}};
    timer.m_fScaledFrameSeconds = 0.04f;
    // The argument is 0 throughout, so the time that passes can only come from the timer's scaled
    // frame seconds.
    Terrain->UpdateDecals(0);
    Terrain->UpdateDecals(0);
    EXPECT_EQ(Terrain->m_RevealedAreas.size(), 2u);
    Terrain->UpdateDecals(0);
    ASSERT_EQ(Terrain->m_RevealedAreas.size(), 1u);
    EXPECT_EQ(Terrain->m_RevealedAreas[0].fTime, -1.0f);
    for (int i = 0; i < 1000; ++i)
        Terrain->UpdateDecals(0);
    EXPECT_EQ(Terrain->m_RevealedAreas.size(), 1u);
    EXPECT_LT(Terrain->m_fFogTimer, 0.0f);
}

TEST_F(TerrainTest, ShadowMaskShadesTheLeeSideAndKeepsTheBorder) {
    StartDevice();
    // A ridge across row 16 of a 32-cell grid; the sun shines towards +x and
    // down at 45 degrees, so the cells just beyond the ridge lie in its shadow.
    Make(32, 100, 12.0f, [](int r, int) { return std::uint16_t(r == 16 ? 0x3000 : 0); });
    // The alpha starts at 0x80, neither lit nor shadowed, so the 255 and 0 expected below must
    // have been written by the computation.
    Terrain->m_pLayerMask = Mask(32, 32, std::vector<std::uint32_t>(32 * 32, 0x80102030u));
    BLGameApplication app;
    BLLight sun;
    sun.m_pLight->SetDirection({1, -1, 0});
    app.m_pSunLight = &sun;
    // At 45 degrees a shadow is as long as its caster is high. Over 300 units of ridge reach three
    // cells of 100, which puts rows 17 and 18 in shadow.
    ASSERT_GT(Terrain->m_pTerrain->GetHeight(1600, 500), 300.0f);
    Terrain->ComputeShadowMask(nullptr);
    // sun goes out of scope before app does, so app must not keep pointing to it.
    app.m_pSunLight = nullptr;

    long pitch = 0;
    auto* bits = static_cast<unsigned char*>(Terrain->m_pLayerMask->Lock(&pitch));
    ASSERT_NE(bits, nullptr);
    // Rows are stepped by the locked pitch, as a row in memory may be longer than its 32 x 4
    // bytes. Within a texel the bytes run blue, green, red, alpha, so index 3 is the shadow value.
    auto texel = [&](int row, int column) { return bits + row * pitch + column * 4; };
    EXPECT_EQ(texel(8, 5)[3], 255); // windward
    EXPECT_EQ(texel(18, 5)[3], 0);  // lee
    EXPECT_EQ(texel(18, 0)[3], 0);  // border: not blurred
    // Same row as the blurred texel checked below, but in column 0: it stays at exactly 0, so the
    // blur has left the border alone.
    EXPECT_EQ(texel(17, 0)[3], 0);
    // Beside the lit ridge the blur lifts the shadow's edge.
    EXPECT_GT(texel(17, 5)[3], 0);
    EXPECT_LT(texel(17, 5)[3], 255);
    // Colour bytes stay.
    EXPECT_EQ(texel(18, 5)[0], 0x30);
    EXPECT_EQ(texel(18, 5)[2], 0x10);
    Terrain->m_pLayerMask->Unlock();
}

} // namespace

} // namespace TerrainTestFile
