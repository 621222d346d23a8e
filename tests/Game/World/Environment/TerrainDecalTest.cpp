// Ground decals: their element, pool, fading, growth and removal when the
// terrain draws them, and the terrain's refusal of decals it cannot draw.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Support/DDSFile.h"
#include "World/Effects/BL_Napalm.h"
#include "World/Objects/BL_StaticTerrainDecal.h"

namespace EnvironmentTerrainDecalTestFile {

namespace {

using TerrainWorld::Element;

// A 32-bit uncompressed TGA of size x size texels.
std::vector<std::uint8_t> Tga(int size) {
    // The header is 18 bytes long and each side goes into a single byte with its high byte fixed
    // at 0, so size must stay below 256. The pixel data is filled with one value, 0x80, four bytes
    // per texel.
    std::vector<std::uint8_t> bytes = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, std::uint8_t(size), 0, std::uint8_t(size), 0, 32, 0x28};
    bytes.resize(bytes.size() + std::size_t(size) * std::size_t(size) * 4, 0x80);
    return bytes;
}

class TerrainDecalTest : public TerrainWorld::Fixture {
protected:
    // The base SetUp comes first because it sets the root folder, and the texture is on disk
    // before a test can call Decal(). Make(32, 100) gives a ground 3200 units on a side, which
    // puts the decals at (1600, 1600) in its middle.
    void SetUp() override {
        Fixture::SetUp();
        StartDevice();
        std::filesystem::create_directories(Folder.Path + "/Media/Textures/Decals");
        TempFolder::Write(Folder.Path + "/Media/Textures/Decals/crater.tga", Tga(32));
        Make(32, 100);
    }
    // Colour and position are filled in before Setup, since the tests go on to read the alpha and
    // position from the engine decal. The caller owns the result: a test that does not hand it to
    // the terrain deletes it itself.
    BLStaticTerrainDecal* Decal(std::int32_t color = -1) {
        auto* decal = new BLStaticTerrainDecal();
        decal->m_iColor = color;
        decal->m_vPosition = D3DXVECTOR3(1600, 0, 1600);
        decal->Setup("crater.tga", "", "", 0, 0, 0);
        return decal;
    }
};

TEST_F(TerrainDecalTest, ElementDefaultsAndSave) {
    BLStaticTerrainDecal decal;
    Element empty("<StaticDecal/>");
    decal.Load(empty.Node);
    EXPECT_EQ(decal.m_strTextureFile, "StaticTerrainDecal.dds");
    EXPECT_EQ(decal.m_iColor, -1);
    EXPECT_EQ(decal.m_vPosition, D3DXVECTOR3(1000, 1000, 1000));
    EXPECT_TRUE(decal.m_bAnimAutoKill);

    Element element("<StaticDecal><Position x=\"1\" y=\"2\" z=\"3\"/><Rotation x=\"45\"/>"
                    "<Texture file=\"a.dds\"/><NormalMap file=\"n.dds\"/><Color x=\"-2\"/>"
                    "<Width x=\"300\"/><Height x=\"200\"/><ParallaxHeight x=\"0.5\"/>"
                    "</StaticDecal>");
    decal.Load(element.Node);
    Element out("<Decals/>");
    TXMLNode* saved = decal.Save(out.Node);
    const auto children = TXMLGetChildren(saved);
    // The saved children are read by index, so their order is part of the check: position,
    // rotation, texture, normal map, colour, width, height, parallax height.
    ASSERT_EQ(children.size(), 8u);
    EXPECT_EQ(children[0]->GetName(), "Position");
    EXPECT_EQ(children[2]->GetAttribute("file", ""), "a.dds");
    EXPECT_EQ(children[3]->GetAttribute("file", ""), "n.dds");
    EXPECT_EQ(children[4]->GetInt(0), -2);
    EXPECT_EQ(children[7]->GetFloat(0), 0.5f);
}

TEST_F(TerrainDecalTest, SizeFromTextureAndAlphaFromColour) {
    // The alpha is the top byte of the colour: 0x80 gives 128. The size comes from the 32 texels
    // of crater.tga, one world unit for each.
    BLStaticTerrainDecal* decal = Decal(0x80FFFFFF);
    ASSERT_NE(decal->m_pDecal, nullptr);
    EXPECT_EQ(decal->m_fWidth, 32.0f);
    EXPECT_EQ(decal->m_fBaseHeight, 32.0f);
    EXPECT_EQ(decal->m_pDecal->Alpha, 128.0f);
    EXPECT_TRUE(decal->m_bAlive);
    delete decal;
}

TEST_F(TerrainDecalTest, FadingAndShrinkingDecalsLeaveTheTerrain) {
    BLStaticTerrainDecal* fading = Decal();
    // The default colour of -1 is 0xFFFFFFFF, so this decal starts at an alpha of 255 and loses 1
    // a tick. It reaches 0 on tick 255, which the loops below count out as 4 + 250 + 1.
    fading->m_fFadeSpeed = -1;
    ASSERT_TRUE(Terrain->AddDynamicDecal(fading));
    BLStaticTerrainDecal* shrinking = Decal();
    // Four ticks of -0.25 bring the scale from 1 down to 0, so this decal is the one missing after
    // the first loop.
    shrinking->m_fGrowthSpeed = -0.25f;
    ASSERT_TRUE(Terrain->AddDynamicDecal(shrinking));
    BLStaticTerrainDecal* growing = Decal(0x01FFFFFF);
    // From an alpha of 1 the steps are 101, 201 and then 301, which is held at 255 on the third
    // tick. The fade speed is then set to 0, so the decal stays for the rest of the test.
    growing->m_fFadeSpeed = 100;
    ASSERT_TRUE(Terrain->AddDynamicDecal(growing));
    // Counted after all three decals have taken their blocks, so any later rise comes from decals
    // the terrain has deleted.
    const std::size_t pooled = BLStaticTerrainDecal::PooledBlocks();

    for (int tick = 0; tick < 4; ++tick)
        Terrain->RenderDecals(1.0f, false, true, false);
    // Growth to a scale of 0 ends the decal; a fade in stops at 255.
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 2);
    EXPECT_EQ(growing->m_pDecal->Alpha, 255.0f);
    EXPECT_EQ(growing->m_fFadeSpeed, 0.0f);
    for (int tick = 4; tick < 254; ++tick)
        Terrain->RenderDecals(1.0f, false, true, false);
    // After 254 ticks the fading decal still has an alpha of 1; one tick fewer or more in the loop
    // would miss the edge being tested.
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 2);
    Terrain->RenderDecals(1.0f, false, true, false); // the 255th tick
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, 1);
    EXPECT_EQ(Terrain->m_DynamicDecals.front(), growing);
    // Both blocks went back to the pool, once each.
    EXPECT_EQ(BLStaticTerrainDecal::PooledBlocks(), pooled + 2);
    // A new decal takes its block from the pool, so the count falls from two above the mark to
    // one. A block returned twice would have shown in the count before this.
    BLStaticTerrainDecal* again = Decal();
    EXPECT_EQ(BLStaticTerrainDecal::PooledBlocks(), pooled + 1);
    delete again;
}

// A napalm's scorch mark fades as a crater does: kept for good, a fire on
// screen piled up eight a second, each drawn every frame.
TEST_F(TerrainDecalTest, NapalmScorchMarksFadeLikeCraters) {
    // The texture has to exist before PlaceScorch runs, because the scorch mark loads it by this
    // name and SetUp only writes crater.tga.
    TempFolder::Write(
        Folder.Path + "/Media/Textures/Decals/Burned_Ground_CM.dds",
        DDSFile::Write(DDSFile::ARGB(8, 8, 1), std::vector<std::uint8_t>(8 * 8 * 4, 0x80)));
    const int before = Terrain->m_iDynamicDecalCount;
    // PlaceScorch adds the mark to the terrain itself, as the count below shows, so the test
    // neither adds nor deletes it.
    BLStaticTerrainDecal* scorch = BLNapalm::PlaceScorch(D3DXVECTOR3(1600, 0, 1600));
    ASSERT_NE(scorch, nullptr);
    ASSERT_EQ(Terrain->m_iDynamicDecalCount, before + 1);
    // 255 of alpha at 0.2 a tick: about 1,275 ticks, 21 seconds of game time.
    for (int tick = 0; tick < 1200; ++tick)
        Terrain->RenderDecals(1.0f, false, true, false);
    // 1,200 ticks at 0.2 take 240 off the alpha and leave 15, so the mark must still be there. By
    // tick 1,300 the total would be 260, more than the 255 it began with, and it must be gone.
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, before + 1);
    for (int tick = 1200; tick < 1300; ++tick)
        Terrain->RenderDecals(1.0f, false, true, false);
    EXPECT_EQ(Terrain->m_iDynamicDecalCount, before);
}

TEST_F(TerrainDecalTest, DecalsWithoutAnEngineDecalAreRefused) {
    // Setup is never called, so there is no engine decal behind this object. A refused decal stays
    // with the caller, which is why the test deletes it.
    auto* bare = new BLStaticTerrainDecal();
    EXPECT_FALSE(Terrain->AddDynamicDecal(bare));
    EXPECT_TRUE(Terrain->m_DynamicDecals.empty());
    delete bare;

    g_GameSettings.LevelDir = Folder.Path + "/level/";
    Element element("<Terrain><Decals><StaticDecal><Texture file=\"crater.tga\"/></StaticDecal>"
                    "<Other><Texture file=\"missing.tga\"/></Other></Decals></Terrain>");
    // The fixture deletes whatever Terrain points to at the end, so the old terrain is deleted
    // here before the pointer is given a new one.
    delete Terrain;
    Terrain = new BLTerrain();
    Terrain->Load(element.Node);
    ASSERT_EQ(Terrain->m_StaticDecals.size(), 1u);
    EXPECT_TRUE(Terrain->m_StaticDecals[0]->m_bPatchCulled);
    Element out("<Scene/>");
    TXMLNode* saved = Terrain->Save(out.Node);
    ASSERT_NE(saved, nullptr);
    // The entry dropped on loading must not come back on saving: only the one StaticDecal is
    // written.
    EXPECT_EQ(TXMLGetChildren(saved->FindChild("Decals")).size(), 1u);
}

TEST_F(TerrainDecalTest, EditorSelectionMovesTurnsAndDeletes) {
    BLStaticTerrainDecal* a = Decal();
    BLStaticTerrainDecal* b = Decal();
    // The lists and the m_bSelected flags are filled by hand in place of a mouse selection. All of
    // them have to agree, as the calls below work on the selected list and later checks read the
    // flags.
    Terrain->m_StaticDecals = {a, b};
    a->m_bSelected = b->m_bSelected = true;
    Terrain->m_SelectedDecals = {a, b};
    Terrain->OffsetSelectedDecals(D3DXVECTOR3(10, 0, -10));
    EXPECT_EQ(a->m_vPosition, D3DXVECTOR3(1610, 0, 1590));
    // The move has to reach the engine decal too, not just the game object's own position.
    EXPECT_EQ(a->m_pDecal->Position.x, 1610.0f);
    // The angle wraps at a full turn: 350 + 20 = 370 comes out as 10.
    Terrain->RotateSelectedDecals(350);
    Terrain->RotateSelectedDecals(20);
    EXPECT_FLOAT_EQ(b->m_fRotation, 10.0f);
    // The vector is added to the scale and does not multiply it: 1 + 1 = 2 turns a width of 32
    // into 64, where multiplying by 1 would have left it at 32.
    Terrain->ScaleSelectedDecals(D3DXVECTOR3(1, 0, 1));
    EXPECT_EQ(a->m_fWidth, 64.0f);
    Terrain->ChangeSelectedDecalsParallax(0.25f);
    EXPECT_EQ(b->m_fParallaxHeightScale, 0.25f);
    // Nothing is checked here beyond the call running with two decals selected.
    Terrain->DrawSelectedDecalBounds();

    // With b out of the selection, the delete below may remove only a. That b is still in
    // m_StaticDecals afterwards shows that deselecting does not take it off the terrain.
    Terrain->DeselectDecal(b);
    EXPECT_FALSE(b->m_bSelected);
    ASSERT_EQ(Terrain->m_SelectedDecals.size(), 1u);
    Terrain->DeleteSelectedDecals();
    ASSERT_EQ(Terrain->m_StaticDecals.size(), 1u);
    EXPECT_EQ(Terrain->m_StaticDecals[0], b);
    EXPECT_TRUE(Terrain->m_SelectedDecals.empty());
    b->m_bSelected = true;
    Terrain->m_SelectedDecals = {b};
    Terrain->DeselectAllDecals();
    EXPECT_FALSE(b->m_bSelected);
    EXPECT_TRUE(Terrain->m_SelectedDecals.empty());
}

TEST_F(TerrainDecalTest, EnvironmentMapOnlyFromACubeFile) {
    std::filesystem::create_directories(Folder.Path + "/Media/Textures/Terrain");
    std::vector<std::uint8_t> cube(128, 0);
    // Writes a 32-bit value low byte first, as a DDS header stores it: put(4, 124) gives 7C 00 00
    // 00 from byte 4 on. Building it by shifts keeps it independent of the machine's byte order.
    const auto put = [&cube](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            cube[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
    };
    cube[0] = 'D', cube[1] = 'D', cube[2] = 'S', cube[3] = ' ';
    put(4, 124), put(8, 0x1007), put(12, 2), put(16, 2), put(76, 32), put(80, 0x41), put(88, 32);
    put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF), put(104, 0xFF000000);
    put(108, 0x1008), put(112, 0x200 | 0xFC00);
    // Six faces of 2 x 2 texels at 4 bytes each add 96 bytes after the 128 of magic and header,
    // 224 in all.
    cube.resize(128 + 6 * 2 * 2 * 4, 0x40);
    TempFolder::Write(Folder.Path + "/Media/Textures/Terrain/sky.dds", cube);
    TempFolder::Write(Folder.Path + "/Media/Textures/Terrain/flat.tga", Tga(4));
    g_GameSettings.LevelDir = Folder.Path + "/level/";
    delete Terrain;
    Terrain = new BLTerrain();
    Element element("<Terrain><EnviromentMap File=\"sky.dds\"/></Terrain>");
    Terrain->Load(element.Node);
    EXPECT_NE(Terrain->m_pEnvironmentMap, nullptr);
    delete Terrain;
    Terrain = new BLTerrain();
    Element flat("<Terrain><EnviromentMap File=\"flat.tga\"/></Terrain>");
    Terrain->Load(flat.Node);
    EXPECT_EQ(Terrain->m_pEnvironmentMap, nullptr);
    // The file name is kept although the flat image gave no environment map.
    EXPECT_EQ(Terrain->m_strEnvironmentMapFile, "flat.tga");
}

// The decal's rectangle on a 640 x 480 screen, the camera 1000 above and
// 1000 behind the origin looking at it.
TEST(TerrainDecalScreenTest, RectangleFromTheProjectedCorners) {
    Zelkor::ZKViewport viewport;
    // The right and bottom edges are inclusive, so 639 and 479 make a screen of 640 x 480 with its
    // middle near (320, 240).
    viewport.Open(0, 0, 639, 479);
    viewport.SetActive();
    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(0, 1000, -1000));
    camera.SetTarget(D3DXVECTOR3(0, 0, 0));
    camera.SetAspectRatio(640.0f / 480.0f);
    camera.SetNearClip(10);
    camera.SetFarClip(65000);
    camera.SetActive();
    // The magnitude is the largest float below 2^31, so it still fits a 32-bit integer after
    // conversion.
    constexpr std::int32_t Far = -2147483520; // a corner behind the camera, saturated
    struct Case {
        const char* name;
        D3DXVECTOR3 position;
        float width, height;
        bool centred, behind, straddles;
    };
    // The view runs down and forward at 45 degrees from z = -1000, so ground points are in front
    // of the camera only where z is above -2000. The third case lies around -3000, wholly behind.
    // The last one reaches from -3000 to 1000 and so has corners on both sides.
    const Case cases[] = {
        {"at the target", {0, 0, 0}, 200, 200, true, false, false},
        {"to the right", {400, 0, 0}, 200, 200, false, false, false},
        {"behind the camera", {0, 0, -3000}, 200, 200, false, true, false},
        {"under the camera", {0, 0, -1000}, 400, 4000, false, false, true},
    };
    // Filled by the first case and read by the second, so "at the target" has to stay ahead of "to
    // the right" in the table.
    std::int32_t centredWidth = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setup is not called: the rectangle needs only the position, the size and the current
        // camera and viewport.
        BLStaticTerrainDecal decal;
        decal.m_vPosition = c.position;
        decal.m_fWidth = c.width;
        decal.m_fHeight = c.height;
        decal.UpdateScreenRect();
        const std::int32_t* r = decal.m_ScreenRect;
        if (c.behind) {
            // Every corner behind: the minimum is far off, the maximum its start.
            EXPECT_EQ(r[0], Far);
            EXPECT_EQ(r[1], Far);
            EXPECT_EQ(r[2], 1);
            EXPECT_EQ(r[3], 1);
            continue;
        }
        if (c.straddles) {
            // Some corners behind, some in front: the rectangle reaches the
            // upper left without limit and ends where the visible corners do.
            EXPECT_EQ(r[0], Far);
            EXPECT_EQ(r[1], Far);
            EXPECT_GT(r[2], 320); // the far right corner
            EXPECT_GT(r[3], 1);
            EXPECT_LT(r[3], 240); // the far corners lie above the middle
            continue;
        }
        EXPECT_LT(r[0], r[2]);
        EXPECT_LT(r[1], r[3]);
        if (c.centred) {
            EXPECT_NEAR((r[0] + r[2]) / 2, 320, 1);
            // The near edge is magnified more than the far one, which shifts the rectangle's
            // middle slightly down the screen; hence a wider tolerance than for x.
            EXPECT_NEAR((r[1] + r[3]) / 2, 240, 2);
            centredWidth = r[2] - r[0];
        } else {
            EXPECT_GT(r[0], 320); // wholly right of the middle
            EXPECT_NEAR(r[2] - r[0], centredWidth, centredWidth / 4);
        }
    }
    // Both globals point to objects on this test's stack, so they are cleared before those go out
    // of scope and a later test can follow them.
    Zelkor::ZK.CurrentCamera = nullptr;
    Zelkor::ZK.CurrentViewport = nullptr;
}

} // namespace

} // namespace EnvironmentTerrainDecalTestFile
