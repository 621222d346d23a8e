// The water: its element, the planes' shared reflections, ripples, splashes
// and the water height under a point.
#include <cmath>

#include "Core/State/ZK_Viewport.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Support/DDSFile.h"
#include "World/Environment/BL_Water.h"

namespace {

using TerrainWorld::Element;

class WaterTest : public TerrainWorld::Fixture {};

TEST_F(WaterTest, ElementReadsAndSavesItsPlanes) {
    Element element("<Water><WaterPlane><MinCoord x=\"10\" y=\"50\" z=\"20\"/>"
                    "<MaxCoord x=\"110\" y=\"999\" z=\"220\"/><Color x=\"0.1\" y=\"0.2\" z=\"0.3\" "
                    "w=\"0.4\"/><DepthScale x=\"250\"/></WaterPlane><Other/></Water>");
    BLWater water;
    water.Load(element.Node);
    ASSERT_EQ(water.m_Planes.size(), 2u); // every child is a plane
    const BLWaterPlane& plane = water.m_Planes.front();
    EXPECT_EQ(plane.fMinX, 10.0f);
    EXPECT_EQ(plane.fMaxZ, 220.0f);
    EXPECT_EQ(plane.fHeight, 50.0f); // MaxCoord's y is not read
    EXPECT_EQ(plane.vColor, D3DXVECTOR4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(plane.fColorIntensity, 0.5f);
    EXPECT_EQ(plane.fSpecularIntensity, 0.5f);
    // A depth scale of 200 or more would divide by zero or turn the fade around.
    EXPECT_GT(plane.PlaneParams().z, 0.0f);
    EXPECT_TRUE(std::isfinite(plane.PlaneParams().z));

    Element out("<Scene/>");
    TXMLNode* saved = water.Save(out.Node);
    const auto planes = TXMLGetChildren(saved);
    ASSERT_EQ(planes.size(), 2u);
    EXPECT_EQ(planes[0]->GetName(), "WaterPlane");
    EXPECT_EQ(planes[0]->GetChildVector3("MaxCoord", 0, 0, 0), D3DXVECTOR3(110, 50, 220));
    EXPECT_EQ(planes[0]->GetChildFloat("DepthScale", 0), 250.0f);
    water.Load(nullptr);
    EXPECT_TRUE(water.m_Planes.empty());
}

TEST_F(WaterTest, PointsUnderTheSurface) {
    BLWater water;
    water.AddPlane(0, 0, 100, 100, D3DXVECTOR4(1, 1, 1, 1), 50, 0.5f);
    water.AddPlane(-10, -10, 300, 300, D3DXVECTOR4(1, 1, 1, 1), 80, 0.5f);
    struct Case {
        float x, z;
        bool under;
        float height;
    };
    for (const Case& c : {Case{50, 50, true, 50}, Case{0, 50, true, 80}, // the edge is outside
                          Case{150, 150, true, 80}, Case{300, 10, false, -7}}) {
        float height = -7;
        EXPECT_EQ(water.GetWaterHeight({c.x, 0, c.z}, &height), c.under) << c.x;
        EXPECT_EQ(height, c.height) << c.x;
    }
    // Strength 0 only asks; above every surface nothing is hit.
    EXPECT_TRUE(water.Splash({50, 10, 50}, 0, 5));
    EXPECT_TRUE(water.m_Ripples.empty());
    EXPECT_FALSE(water.Splash({50, 90, 50}, 20, 5));
    EXPECT_TRUE(water.Splash({50, 60, 50}, 20, 5)); // above the first, under the second
    ASSERT_EQ(water.m_Ripples.size(), 1u);
    EXPECT_EQ(water.m_Ripples.front().vPosition, D3DXVECTOR3(50, 90, 50));
    water.UpdateRipples(1.0f);
    EXPECT_EQ(water.m_Ripples.front().fRadius, 25.0f);
    water.UpdateRipples(0.99f);
    EXPECT_EQ(water.m_Ripples.size(), 1u);
    water.UpdateRipples(0.01f);
    EXPECT_TRUE(water.m_Ripples.empty()); // faded after 2 s
}

TEST_F(WaterTest, PlanesShareReflectionsByHeight) {
    StartDevice();
    {
        const D3DXVECTOR4 blue(0, 0, 1, 1);
        BLWater shared;
        shared.AddPlane(0, 0, 10, 10, blue, 100, 0.5f);
        shared.AddPlane(20, 0, 30, 10, blue, 140, 0.5f);
        shared.AddPlane(60, 0, 70, 10, blue, 100, 1.0f); // no reflection at all
        shared.UpdateVisiblePlanes();
        ASSERT_EQ(shared.m_VisiblePlanes.size(), 3u);
        EXPECT_EQ(shared.m_iReflectionCount, 1);
        ASSERT_NE(shared.m_VisiblePlanes[0]->pReflection, nullptr);
        EXPECT_EQ(shared.m_VisiblePlanes[1]->pReflection, shared.m_VisiblePlanes[0]->pReflection);
        EXPECT_EQ(shared.m_VisiblePlanes[2]->pReflection, nullptr);

        BLWater water;
        water.AddPlane(0, 0, 10, 10, blue, 100, 0.5f);
        water.AddPlane(40, 0, 50, 10, blue, 160, 0.5f);
        water.UpdateVisiblePlanes();
        EXPECT_EQ(water.m_iReflectionCount, 2);
        EXPECT_NE(water.m_VisiblePlanes[1]->pReflection, water.m_VisiblePlanes[0]->pReflection);
        EXPECT_NE(water.m_VisiblePlanes[1]->pReflection, nullptr);
        EXPECT_EQ(water.m_ReflectionHeights, std::vector<float>({100, 160}));
        // The pool is kept from frame to frame.
        Zelkor::ZKRenderTarget* first = water.m_ReflectionTargets[0];
        water.UpdateVisiblePlanes();
        EXPECT_EQ(water.m_ReflectionTargets.size(), 2u);
        EXPECT_EQ(water.m_ReflectionTargets[0], first);
        water.Clear();
        EXPECT_TRUE(water.m_ReflectionTargets.empty());
        EXPECT_EQ(water.m_iReflectionCount, 0);
    }
}

TEST_F(WaterTest, ResourcesNeedTheEffectAndItsParameters) {
    BLWater water;
    EXPECT_FALSE(water.CreateResources()); // no device
    StartDevice();
    EXPECT_FALSE(water.CreateResources()); // no "Water.fx"
    EXPECT_EQ(water.m_pQuad, nullptr);
    const std::string effect =
        "float4 g_vPosition; float2 g_vSize; float4 g_vColor; float4 g_vPlaneParams;\n"
        "float4 VS(float4 p : POSITION) : POSITION {\n"
        "    return p * g_vColor + g_vPosition + float4(g_vSize, 0, 0) + g_vPlaneParams; }\n"
        "float4 PS() : COLOR { return g_vColor; }\n"
        "technique RenderWaves { pass P0 {\n"
        "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";
    TempFolder::Write("Water.fx", effect);
    TempFolder::Write("waves2.dds",
                      DDSFile::Write(DDSFile::ARGB(4, 4, 1), std::vector<std::uint8_t>(64, 0x80)));
    ASSERT_TRUE(water.CreateResources());
    EXPECT_NE(water.m_pQuad, nullptr);
    EXPECT_NE(water.m_pDeclaration, nullptr);
    EXPECT_NE(water.m_hPlaneParams, nullptr);
    EXPECT_EQ(water.m_pRippleTexture, nullptr); // missing, and not needed
    water.ReleaseResources();
    EXPECT_EQ(water.m_pEffect, nullptr);
    EXPECT_EQ(water.m_pQuad, nullptr);
}

} // namespace
