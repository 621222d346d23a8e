// The water: its element, the planes' shared reflections, ripples, splashes
// and the water height under a point.
#include <algorithm>
#include <cmath>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Support/DDSFile.h"
#include "World/Environment/BL_Water.h"

namespace {

using TerrainWorld::Element;
using Zelkor::ZK;

// Drives a BLWater both as plain data and as a renderer. The data tests fill planes through Load
// or AddPlane, then ask for heights, splashes and shared reflection targets; those that need a
// device start it themselves. WaterRenderTest adds a small effect and a recording device, so a
// test empties the recorder, calls one Render method and counts the calls it made. Planes must be
// in the visible list before a render, through MakeAllPlanesVisible or UpdateVisiblePlanes, and
// ripples age by the timer's scaled frame time.
class WaterTest : public TerrainWorld::Fixture {};

// A water effect whose default technique has two passes, and the two named
// techniques the frame asks for.
constexpr char WaterEffect[] =
    "float4 g_vPosition; float2 g_vSize; float4 g_vColor; float4 g_vPlaneParams;\n"
    "float4 VS(float4 p : POSITION) : POSITION {\n"
    "    return p * g_vColor + g_vPosition + float4(g_vSize, 0, 0) + g_vPlaneParams; }\n"
    "float4 PS() : COLOR { return g_vColor; }\n"
    "technique Planes {\n"
    "    pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }\n"
    "    pass P1 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
    "technique RenderWaves { pass P0 {\n"
    "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n"
    "technique RenderDepth { pass P0 {\n"
    "    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }\n";

// The water drawn on the recording device, with an application for the
// scene copy and the reflected scene.
class WaterRenderTest : public WaterTest {
protected:
    // The order matters: the effect and the texture must be on disk before CreateResources looks
    // for them, and the recorder starts only afterwards, so that creating the resources does not
    // show up in the counts.
    void SetUp() override {
        WaterTest::SetUp();
        StartDevice();
        TempFolder::Write("Water.fx", WaterEffect);
        // 64 bytes are 4 x 4 pixels of 4 bytes each.
        TempFolder::Write("waves2.dds", DDSFile::Write(DDSFile::ARGB(4, 4, 1),
                                                       std::vector<std::uint8_t>(64, 0x80)));
        ASSERT_TRUE(Water.CreateResources());
        Platform::D3D9::EnableRecorder(true);
        ZK.Device->BeginScene(); // draws count only inside a scene
    }
    void TearDown() override {
        // gtest runs TearDown even when SetUp failed, so there may be no device to end the scene
        // on.
        if (ZK.Device)
            ZK.Device->EndScene();
        // Planes and resources go before the base fixture's TearDown, while what they were made
        // from is still there.
        Water.Clear();
        Water.ReleaseResources();
        WaterTest::TearDown();
    }
    // Counts exact name matches among the calls recorded since the last ClearRecorder, so a test
    // clears just before the call it measures.
    static int Count(const std::string& name) {
        const auto calls = Platform::D3D9::RecordedCalls();
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const auto& call) { return call.name == name; }));
    }
    // Members are destroyed in reverse order, so Water goes before Timer and App.
    BLGameApplication App;
    BLTimer Timer;
    BLWater Water;
};

TEST_F(WaterTest, ElementReadsAndSavesItsPlanes) {
    // The y of 999 and the depth scale of 250 are there on purpose: the first must be ignored, the
    // second kept as read but tamed in PlaneParams.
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
    // The element names neither intensity, so both values are defaults.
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
    // Save writes the plane's one height into both corners, so the 999 that was read comes back as
    // 50.
    EXPECT_EQ(planes[0]->GetChildVector3("MaxCoord", 0, 0, 0), D3DXVECTOR3(110, 50, 220));
    // The raw 250 is saved; only PlaneParams limits it, so a load and save does not change the
    // data.
    EXPECT_EQ(planes[0]->GetChildFloat("DepthScale", 0), 250.0f);
    // Loading replaces the planes instead of adding to them, and a null element leaves none.
    water.Load(nullptr);
    EXPECT_TRUE(water.m_Planes.empty());
}

TEST_F(WaterTest, PointsUnderTheSurface) {
    BLWater water;
    // The arguments are min x, min z, max x, max z, colour, height and a last factor that decides
    // about the reflection. The second plane surrounds the first and lies 30 higher, so a point
    // can be inside both.
    water.AddPlane(0, 0, 100, 100, D3DXVECTOR4(1, 1, 1, 1), 50, 0.5f);
    water.AddPlane(-10, -10, 300, 300, D3DXVECTOR4(1, 1, 1, 1), 80, 0.5f);
    struct Case {
        float x, z;
        bool under;
        float height;
    };
    // Inside both planes the first one answers, with 50. At x = 0 the first is missed and the
    // second gives 80. At x = 300 the point is on the second plane's edge, so the call returns
    // false and leaves the caller's -7 untouched.
    for (const Case& c : {Case{50, 50, true, 50}, Case{0, 50, true, 80}, // the edge is outside
                          Case{150, 150, true, 80}, Case{300, 10, false, -7}}) {
        float height = -7;
        EXPECT_EQ(water.GetWaterHeight({c.x, 0, c.z}, &height), c.under) << c.x;
        EXPECT_EQ(height, c.height) << c.x;
    }
    // Strength 0 only asks; above every surface nothing is hit.
    EXPECT_TRUE(water.Splash({50, 10, 50}, 0, 5));
    // A strength of 0 still reports the hit but adds no ripple.
    EXPECT_TRUE(water.m_Ripples.empty());
    EXPECT_FALSE(water.Splash({50, 90, 50}, 20, 5));
    EXPECT_TRUE(water.Splash({50, 60, 50}, 20, 5)); // above the first, under the second
    ASSERT_EQ(water.m_Ripples.size(), 1u);
    // The ripple floats 10 above the surface that was hit: 80 + 10 = 90.
    EXPECT_EQ(water.m_Ripples.front().vPosition, D3DXVECTOR3(50, 90, 50));
    water.UpdateRipples(1.0f);
    // The radius starts at the strength and grows by the last argument each second: 20 + 5 * 1 =
    // 25.
    EXPECT_EQ(water.m_Ripples.front().fRadius, 25.0f);
    // After 1.99 s in all a trace of the ripple is left, so it must still be in the list.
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
        // Heights 100 and 140 are close enough to share one target, while 100 and 160 below are
        // not. The third plane has the height of the first, so only its factor of 1.0 can be what
        // denies it a reflection.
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
        // Each target keeps the height of the plane that opened it, in the same order as the
        // targets.
        EXPECT_EQ(water.m_ReflectionHeights, std::vector<float>({100, 160}));
        // The pool is kept from frame to frame.
        Zelkor::ZKRenderTarget* first = water.m_ReflectionTargets[0];
        // A second update must reuse the targets; without that every frame would create new ones.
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
    // The same object is tried three times, so a failed attempt must leave it fit for another.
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
    // This effect has only RenderWaves, which shows that creation does not depend on the other
    // techniques.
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

TEST_F(WaterRenderTest, PlanesPerPassThenRipplesUntilTheyFade) {
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    Water.AddPlane(0, 0, 100, 100, blue, 50, 0.5f);
    Water.AddPlane(200, 0, 300, 100, blue, 50, 0.5f);
    Water.MakeAllPlanesVisible();
    // The point at y = 0 lies below the surface at 50, so it counts as a hit.
    ASSERT_TRUE(Water.Splash({50, 0, 50}, 20, 10));
    Timer.m_fScaledFrameSeconds = 0.5f;
    Platform::D3D9::ClearRecorder();
    Water.RenderWaves();
    EXPECT_EQ(Count("DrawPrimitive"), 2 * 2 + 1); // two passes of two planes, one ripple
    ASSERT_EQ(Water.m_Ripples.size(), 1u);
    EXPECT_EQ(Water.m_Ripples.front().fRadius, 25.0f);
    // Alpha falls by half a unit a second: 1 - 0.5 * 0.5 = 0.75.
    EXPECT_EQ(Water.m_Ripples.front().fAlpha, 0.75f);

    Timer.m_fScaledFrameSeconds = 1.5f; // two seconds in all: faded
    Platform::D3D9::ClearRecorder();
    Water.RenderWaves();
    EXPECT_TRUE(Water.m_Ripples.empty());
    // Ripples age before they are drawn, so the one that fades in this frame costs no draw and
    // only the planes' four remain.
    EXPECT_EQ(Count("DrawPrimitive"), 4);

    // An override the effect lacks skips the planes, and the ripples wait.
    ASSERT_TRUE(Water.Splash({50, 0, 50}, 20, 10));
    ZK.SetTechniqueOverrideName("RenderShadowMap");
    Platform::D3D9::ClearRecorder();
    Water.RenderWaves();
    // The override belongs to the shared ZK object and would also stop the planes and ripples of
    // later calls.
    ZK.SetTechniqueOverrideName(nullptr);
    EXPECT_EQ(Count("DrawPrimitive"), 0);
    EXPECT_EQ(Water.m_Ripples.front().fAlpha, 1.0f);

    // No plane in view: only the ripples.
    Water.m_VisiblePlanes.clear();
    Platform::D3D9::ClearRecorder();
    Water.RenderWaves();
    // The timer still says 1.5 s, which takes the waiting ripple from 1 to 0.25, so it is still
    // drawn.
    EXPECT_EQ(Count("DrawPrimitive"), 1);
}

TEST_F(WaterRenderTest, DepthGoesIntoTheDepthTextureAndTheTargetComesBack) {
    Water.AddPlane(0, 0, 100, 100, D3DXVECTOR4(0, 0, 1, 1), 50, 0.5f);
    Water.MakeAllPlanesVisible();
    Water.RenderDepth(); // no depth texture: nothing drawn, nothing changed
    EXPECT_EQ(Count("DrawPrimitive"), 0);

    App.m_pDepthTexture = ZK.CreateRenderTexture(16, 16, "DepthTex");
    ASSERT_NE(App.m_pDepthTexture, nullptr);
    IDirect3DSurface9* before = nullptr;
    // GetRenderTarget adds a reference to the surface, so both pointers are released below.
    ZK.Device->GetRenderTarget(0, &before);
    Platform::D3D9::ClearRecorder();
    Water.RenderDepth();
    // One draw shows that the single-pass RenderDepth technique was used; the default one would
    // draw the plane twice.
    EXPECT_EQ(Count("DrawPrimitive"), 1);
    // One call sets the depth texture, the other puts the old target back.
    EXPECT_EQ(Count("SetRenderTarget"), 2);
    IDirect3DSurface9* after = nullptr;
    ZK.Device->GetRenderTarget(0, &after);
    EXPECT_EQ(after, before);
    after->Release();
    before->Release();
    ZK.DeleteResource(App.m_pDepthTexture);
    // App outlives the test body, so its pointer must not be left on a deleted texture.
    App.m_pDepthTexture = nullptr;
}

TEST_F(WaterRenderTest, ReflectionMirrorsTheCameraAndClipsAtTheSurface) {
    Zelkor::ZKCamera camera;
    camera.SetPosition(D3DXVECTOR3(0, 500, -400));
    camera.SetTarget(D3DXVECTOR3(0, 0, 600));
    camera.SetNearClip(10);
    camera.SetFarClip(5000);
    camera.SetActive();
    const D3DXMATRIX view = ZK.ViewMatrix;
    Water.AddPlane(-1000, -1000, 1000, 1000, D3DXVECTOR4(0, 0, 1, 1), 100, 0.5f);
    Water.UpdateVisiblePlanes();
    ASSERT_EQ(Water.m_iReflectionCount, 1);
    Platform::D3D9::ClearRecorder();
    Water.RenderReflection();

    // The world-space plane, and the clip-space plane: zero on the surface,
    // positive above it, as seen through the mirrored camera.
    float world[4] = {}, clip[4] = {};
    ZK.Device->GetClipPlane(1, world);
    EXPECT_EQ(D3DXPLANE(world[0], world[1], world[2], world[3]), D3DXPLANE(0, 1, 0, -100));
    ZK.Device->GetClipPlane(0, clip);
    Zelkor::ZKCamera mirrored;
    // Mirroring at height 100 turns y into 200 - y: the camera's 500 becomes -300 and the target's
    // 0 becomes 200, with the up vector reversed.
    mirrored.SetPosition(D3DXVECTOR3(0, -300, -400));
    mirrored.SetTarget(D3DXVECTOR3(0, 200, 600));
    mirrored.SetUpVector(D3DXVECTOR3(0, -1, 0));
    mirrored.SetNearClip(10);
    mirrored.SetFarClip(5000);
    mirrored.SetActive();
    // Read after SetActive, which puts the mirrored camera's matrices into ZK.
    const D3DXMATRIX toClip = ZK.ViewMatrix * ZK.ProjectionMatrix;
    auto distance = [&](float x, float y, float z) {
        D3DXVECTOR4 p;
        D3DXVECTOR3 point(x, y, z);
        // The transform does not divide by w, so the plane is applied to the homogeneous point.
        D3DXVec3Transform(&p, &point, &toClip);
        return clip[0] * p.x + clip[1] * p.y + clip[2] * p.z + clip[3] * p.w;
    };
    EXPECT_NEAR(distance(30, 100, 500), 0.0f, 1e-2f);
    EXPECT_GT(distance(30, 150, 500), 1.0f);
    EXPECT_LT(distance(30, 50, 500), -1.0f);

    // One depth-only clear on the reflection target, then the camera is back.
    const auto calls = Platform::D3D9::RecordedCallTexts();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("Clear(0,{},2,", 0) == 0; }),
              1);
    // Activating the camera again rebuilds the view from its own fields, so a position or up
    // vector left mirrored would give another matrix than the one saved above.
    camera.SetActive();
    EXPECT_EQ(camera.Position, D3DXVECTOR3(0, 500, -400));
    EXPECT_EQ(camera.UpVector, D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(ZK.ViewMatrix, view);
}

} // namespace
