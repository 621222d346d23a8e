// Vertex and face lighting against hand-computed colours: ambient, parallel
// (one- and two-sided, specular), point (box test, linear falloff) and spot
// lights (cone), the clamps, and the corner intensities of the lit methods.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace LightingTestFile {

using namespace Zelkor;

namespace {

// Each test puts one vertex and its lights on the global engine, runs a lighting call and reads
// the sums from LightAccumulator. The ambient colour enters as it is, not scaled by the material:
// red in the first case is 10 plus the light's 0.5 × 200.
class LightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        material.SetColor(200, 100, 50);
        // Zero power keeps the specular term out of the sums; the specular test raises it.
        material.Power = 0;
        ZK.CurrentMaterial = &material;
        ZK.AmbientLight.r = 10, ZK.AmbientLight.g = 20, ZK.AmbientLight.b = 30;
        vertex = {0, 0, 0, 0, 0, -1, &data, 0, 0, -1};
        data = {};
        data.cx = 0, data.cy = 0, data.z = 10;
        // Lights behind the vertex add nothing until a test clears this.
        ZK.OneSidedLighting = 1;
    }
    // The engine outlives the fixture and holds raw pointers to its lights and material, so both
    // are let go before the members are destroyed.
    void TearDown() override {
        ZK.SceneLights.Clear();
        ZK.CurrentMaterial = nullptr;
    }
    // The engine gets the address of the deque's own element. A deque keeps its elements in place
    // when it grows at the end, so a second light leaves the first pointer valid.
    ZKLight* Add(int type) {
        lights.emplace_back();
        ZKLight* light = &lights.back();
        light->Type = type;
        ZK.SceneLights.Lights.push_back(light);
        return light;
    }
    // Each call starts the sum afresh, so a test may change a light and call again without a
    // reset.
    std::vector<float> Lit() {
        ZK.CalcVertexLighting(&vertex, &data);
        return {ZK.LightAccumulator[0], ZK.LightAccumulator[1], ZK.LightAccumulator[2]};
    }
    ZKMaterial material;
    ZK_VERTEX vertex{};
    ZK_VERTEX_DATA data{};
    std::deque<ZKLight> lights;
};

// A failed ASSERT leaves only this helper, before the indexing, and the calling test goes on. The
// tolerance lies well below the smallest light share expected, about 0.35 for blue between the
// cones.
void ExpectColor(const std::vector<float>& actual, float r, float g, float b) {
    ASSERT_EQ(actual.size(), 3u);
    EXPECT_NEAR(actual[0], r, 1e-3f);
    EXPECT_NEAR(actual[1], g, 1e-3f);
    EXPECT_NEAR(actual[2], b, 1e-3f);
}

TEST_F(LightingTest, VertexLightingMatchesHandComputedColours) {
    // Material (200, 100, 50), ambient (10, 20, 30); the vertex at camera
    // (0, 0, 10) with normal (0, 0, -1).
    struct Case {
        const char* Name;
        void (*Setup)(ZKLight&);
        int Type;
        float R, G, B;
    };
    const Case cases[] = {
        {"parallel, facing",
         [](ZKLight& l) {
             l.LightVector = {0, 0, -1}, l.Strength = 0.5f;
         },
         0, 10 + 100, 20 + 50, 30 + 25},
        {"parallel type 3, at 60 degrees",
         [](ZKLight& l) {
             // The dot product with the normal is 0.5, and the light's colour halves red again:
             // 200 × 0.5 × 0.5 = 50.
             l.LightVector = {0, std::sqrt(0.75f), -0.5f}, l.Strength = 1;
             l.Color = {0.5f, 1, 1};
         },
         3, 10 + 50, 20 + 50, 30 + 25},
        {"parallel from behind, one-sided",
         [](ZKLight& l) {
             l.LightVector = {0, 0, 1};
         },
         0, 10, 20, 30},
        {"point within falloff",
         [](ZKLight& l) {
             // The distance is 5, so (10 − 5) × 0.1 = 0.5. The offset (3, 4, 0) is at right angles
             // to the normal and the full 0.5 still counts: a point light ignores the angle.
             l.TransformedPosition = {3, 4, 10}, l.Falloff = 10, l.FalloffFactor = 0.1f;
         },
         1, 10 + 0.5f * 200, 20 + 0.5f * 100, 30 + 0.5f * 50},
        {"point outside the box",
         [](ZKLight& l) {
             // The light is 11 away along z, past the box's reach of 10.
             l.TransformedPosition = {0, 0, 21}, l.Falloff = 10, l.FalloffFactor = 1;
         },
         1, 10, 20, 30},
        {"point in the box but beyond the falloff",
         [](ZKLight& l) {
             // An offset of 9 on each axis passes the box test, but the distance is √243, about
             // 15.6.
             l.TransformedPosition = {9, 9, 19}, l.Falloff = 10, l.FalloffFactor = 1;
         },
         1, 10, 20, 30},
        {"spot inside the inner cone",
         [](ZKLight& l) {
             l.TransformedPosition = {0, 0, 0}, l.WorkDirection = {0, 0, 1};
             l.Falloff = 100, l.FalloffFactor = 0.0001f, l.Strength = 0.001f;
             l.ConeInner = 0.5f, l.ConeOuter = 1.0f;
         },
         // e = 90 × 0.0001 = 0.009; a = e × 0.001 × 1024
         2, 10 + 0.009216f * 200, 20 + 0.009216f * 100, 30 + 0.009216f * 50},
        {"spot just outside the outer half-cone",
         [](ZKLight& l) {
             // Seen from the light, the vertex is 0.51 radians off the axis, just over half of
             // ConeOuter: the cone fields hold full angles.
             l.TransformedPosition = {-10 * std::tan(0.51f), 0, 0};
             l.WorkDirection = {0, 0, 1};
             l.Falloff = 100, l.FalloffFactor = 1, l.Strength = 1;
             l.ConeInner = 0.2f, l.ConeOuter = 1.0f;
         },
         2, 10, 20, 30},
        {"spot saturates",
         [](ZKLight& l) {
             l.TransformedPosition = {0, 0, 0}, l.WorkDirection = {0, 0, 1};
             // The factor is 90 × 0.01 × 1024 = 921.6, so even blue runs far past 255 and is
             // clamped.
             l.Falloff = 100, l.FalloffFactor = 0.01f, l.Strength = 1;
             l.ConeInner = 0.5f, l.ConeOuter = 1.0f;
         },
         2, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The scene list goes first, because its pointers refer to the lights destroyed on the
        // next line.
        ZK.SceneLights.Clear();
        lights.clear();
        ZKLight* light = Add(c.Type);
        c.Setup(*light);
        ExpectColor(Lit(), c.R, c.G, c.B);
    }
}

TEST_F(LightingTest, BetweenTheConesTheSpotFadesLinearlyInTheCosine) {
    ZKLight* light = Add(2);
    light->TransformedPosition = {0, 0, 0};
    const float angle = 0.3f; // between the inner half-cone 0.2 and the outer 0.5
    // The vertex lies straight along z from the light, so tilting the axis by the angle puts the
    // vertex that far off it.
    light->WorkDirection = {std::sin(angle), 0, std::cos(angle)};
    light->Falloff = 100, light->FalloffFactor = 0.0001f, light->Strength = 0.001f;
    light->ConeInner = 0.4f, light->ConeOuter = 1.0f;
    // The fade is 1 at the inner half-cone and 0 at the outer; here it is about 0.759, which adds
    // about 1.4 to red.
    const float f = (std::cos(angle) - std::cos(0.5f)) / (std::cos(0.2f) - std::cos(0.5f));
    const float a = 0.009f * 0.001f * 1024 * f;
    ExpectColor(Lit(), 10 + a * 200, 20 + a * 100, 30 + a * 50);
}

TEST_F(LightingTest, TwoSidedFacesAreLitFromBehindAndInactiveLightsAddNothing) {
    ZKLight* light = Add(0);
    light->LightVector = {0, 0, 1};
    light->Strength = 0.5f;
    // The dot product is −1. Two-sided lighting takes its size, so red gains 0.5 × 200 = 100.
    ZK.OneSidedLighting = 0;
    ExpectColor(Lit(), 110, 70, 55);
    light->Active = false;
    ExpectColor(Lit(), 10, 20, 30);
    // No light at all: the ambient colour, each component at least 1.
    ZK.AmbientLight.r = ZK.AmbientLight.g = ZK.AmbientLight.b = 0;
    ExpectColor(Lit(), 1, 1, 1);
}

TEST_F(LightingTest, SpecularUsesTheHalfVectorAndIgnoresTheLightColour) {
    ZKLight* light = Add(0);
    light->LightVector = {0, 0, -1};
    // Zero strength and a black colour leave no diffuse share, yet the specular share still
    // arrives in full.
    light->Strength = 0;
    light->Color = {0, 0, 0};
    light->WorkDirection = {0, 0, -1}; // h = (0, 0, 1)
    // The dot product with h is 0.5, squared 0.25: red gains 0.25 × 100 = 25 and green 0.25 × 40 =
    // 10.
    vertex.nx2 = 0, vertex.ny2 = std::sqrt(0.75f), vertex.nz2 = 0.5f;
    material.Power = 2;
    material.SetSpecular(100, 40, 0, 2);
    ExpectColor(Lit(), 10 + 25, 20 + 10, 30);
    // A normal turned away gives a negative base: nothing, never NaN.
    vertex.nz2 = -0.5f;
    // The power is fractional because a negative base gives NaN only then; an exponent of 2 would
    // turn −0.5 into a false highlight of 0.25.
    material.Power = 2.5f;
    ExpectColor(Lit(), 10, 20, 30);
}

TEST_F(LightingTest, FaceLightingLightsOtherTypesAsPointsFromTheFirstCorner) {
    ZK_FACE face{};
    face.FaceNormal[2] = -1;
    ZK.CurrentVertexData[0] = &data;
    ZKLight* parallel = Add(0);
    parallel->LightVector = {0, 0, 1};
    parallel->Strength = 1;
    ZKLight* spot = Add(2); // lit as a point light here
    spot->TransformedPosition = {0, 0, 15};
    // The first corner is 5 away, so the factor is (10 − 5) × 0.1 = 0.5.
    spot->Falloff = 10, spot->FalloffFactor = 0.1f;
    ZK.CalcFaceLightingD3D(&face);
    EXPECT_NEAR(ZK.LightAccumulator[0], 10 + 0.5f * 200, 1e-3f);
    // OneSidedLighting is still 1, so the face's own flag decides. Red reaches 10 + 200 + 100 =
    // 310 and is clamped; green stays below the limit and shows both shares.
    face.Flags = 4; // two-sided: the parallel light from behind counts
    ZK.CalcFaceLightingD3D(&face);
    EXPECT_NEAR(ZK.LightAccumulator[0], 255, 1e-3f);
    EXPECT_NEAR(ZK.LightAccumulator[1], 20 + 100 + 50, 1e-3f);
    ZK.CurrentVertexData[0] = nullptr;
}

TEST_F(LightingTest, CornerIntensitiesAreTruncatedBeforeTheyAdd) {
    ZK_VERTEX vertices[3] = {vertex, vertex, vertex};
    ZK_VERTEX_DATA datas[3] = {data, data, data};
    ZK_FACE face{};
    face.Intensities[0] = 0.9f;
    face.Intensities[1] = 1.5f;
    // A negative corner counts as zero: blue keeps its ambient 30 instead of falling to 30 − 2 ×
    // 50.
    face.Intensities[2] = -2;
    for (int k = 0; k < 3; ++k)
        ZK.CurrentVertices[k] = &vertices[k], ZK.CurrentVertexData[k] = &datas[k];
    ZK.CurrentFace = &face;
    // With no light in the scene, a corner gets the ambient colour plus its truncated intensity
    // times the material: 0.9 becomes 0 and leaves red at 10, 1.5 becomes 1 and gives 210.
    ZK.LightTriangleVertices();
    EXPECT_EQ(datas[0].r, 10);
    EXPECT_EQ(datas[1].r, 210);
    EXPECT_EQ(datas[1].g, 120);
    EXPECT_EQ(datas[2].b, 30);
    EXPECT_EQ(datas[2].a, 255);
    // These pointers refer to locals of this test, and TearDown doesn't clear them.
    for (int k = 0; k < 3; ++k)
        ZK.CurrentVertices[k] = nullptr, ZK.CurrentVertexData[k] = nullptr;
    ZK.CurrentFace = nullptr;
}

} // namespace

} // namespace LightingTestFile
