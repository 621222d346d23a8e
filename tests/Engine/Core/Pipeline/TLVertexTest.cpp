// Conversion of transformed vertices into pre-transformed Direct3D vertices:
// packed diffuse, vertex fog in the specular colour, rhw under screen mapping,
// and the texture sets of the staged, stored and per-pass forms.
#include "Engine/Core/Pipeline/PipelineFixture.h"

using namespace PipelineTesting;

namespace {

// Colours are floats on a 0 to 255 scale. The fractions are chosen to show the rounding: 64.4 goes
// down, 128.6 goes up and 127.5 is an exact tie.
ZK_VERTEX_DATA Vertex(float z) {
    ZK_VERTEX_DATA d{};
    d.sx = 10, d.sy = 20, d.z = z, d.rhw = d.rhw2 = 1.0f / z;
    d.r = 64.4f, d.g = 128.6f, d.b = 255, d.a = 127.5f;
    d.u = 0.5f, d.v = 0.75f;
    d.cx = 2, d.cy = -1;
    return d;
}

class TLVertexTest : public PipelineFixture {};

TEST_F(TLVertexTest, DiffuseIsPackedToTheNearestIntegerWithAlphaOnTop) {
    const ZK_VERTEX_DATA v = Vertex(4);
    ZK.Graphics_LoadTriangle(&v, &v, &v);
    EXPECT_EQ(ZK.TLTriangleCount, 1);
    EXPECT_TRUE(g_draws.empty());                        // appended, not drawn
    // Byte order is alpha, red, green, blue: 127.5 gives 0x80, 64.4 gives 0x40, 128.6 gives 0x81
    // and 255 gives 0xFF.
    EXPECT_EQ(ZK.TLVertexTable[2].diffuse, 0x804081FFu); // 127.5 rounds to even
    EXPECT_EQ(ZK.TLVertexTable[2].specular, 0u);
    EXPECT_FLOAT_EQ(ZK.TLVertexTable[2].u, 0.5f);
    // Perspective depth for a near plane of 1 and a far plane of 1000: 0.75 * 1000 / 999, about
    // 0.7508.
    EXPECT_FLOAT_EQ(ZK.TLVertexTable[2].z, (4.0f - 1.0f) / 4.0f * 1000.0f / 999.0f);
}

TEST_F(TLVertexTest, VertexFogGoesIntoTheSpecularColour) {
    ZK.Fog.State = 1;
    // Scale is 1 / (End - Start), so it has to change together with them.
    ZK.Fog.Start = 10, ZK.Fog.End = 110, ZK.Fog.Scale = 0.01f;
    ZK.FogRed = 0x11, ZK.FogGreen = 0x22, ZK.FogBlue = 0x33;
    // The fog factor sits in the alpha byte and falls from 0xFF at Start to 0 at End, clamped
    // beyond both. At depth 60 it is (110 - 60) * 0.01 = 0.5, and 127.5 becomes 0x7F: the fraction
    // is dropped here, unlike in the diffuse colour.
    const struct {
        float Z;
        int FogVertex;
        std::uint32_t Specular;
    } cases[] = {
        {5, 1, 0xFF112233u},   {10, 1, 0xFF112233u},  {60, 1, 0x7F112233u},
        {110, 1, 0x00112233u}, {200, 1, 0x00112233u}, {60, 0, 0u},
    };
    for (const auto& c : cases) {
        ZK.Caps.FogVertex = c.FogVertex;
        D3DTLVERTEX_1 vertex{};
        ZK.AddFogVertex(&vertex, c.Z);
        EXPECT_EQ(vertex.specular, c.Specular) << c.Z << " vertex fog " << c.FogVertex;
    }
    ZK.Fog.State = 0;
    ZK.Caps.FogVertex = 1;
    D3DTLVERTEX_1 vertex{};
    ZK.AddFogVertex(&vertex, 60);
    EXPECT_EQ(vertex.specular, 0u);
}

TEST_F(TLVertexTest, ScreenMappingSendsRhwOneButKeepsTheDepth) {
    // Direct3D corrects texture coordinates for perspective with rhw. A constant 1 makes them run
    // linearly across the screen, while z still has to serve the depth test.
    ZK.Settings.ScreenMapping = 1;
    const ZK_VERTEX_DATA v = Vertex(4);
    ZK.Graphics_LoadTriangle(&v, &v, &v);
    EXPECT_EQ(ZK.TLVertexTable[0].rhw, 1.0f);
    EXPECT_FLOAT_EQ(ZK.TLVertexTable[0].z, (4.0f - 1.0f) / 4.0f * 1000.0f / 999.0f);
}

TEST_F(TLVertexTest, PassThreeOfTheStagedPassFormTakesTheSecondExtraSet) {
    // A set holds the three u values of corners A, B and C, then their three v values. Corner B's
    // u is therefore float 1 and corner C's v is float 5.
    float set1[6] = {1, 2, 3, 4, 5, 6}, set2[6] = {11, 12, 13, 14, 15, 16};
    ZK.TexCoordSetCursors[0] = set1;
    ZK.TexCoordSetCursors[1] = set2;
    ZK.TexCoordSetCount = 2;
    const ZK_VERTEX_DATA v = Vertex(4);
    for (int pass : {1, 2, 3})
        ZK.Graphics_LoadTriangleStagedPass(&v, &v, &v, pass);
    ASSERT_EQ(g_draws.size(), 3u);
    // One texture set: 16 bytes of position and rhw, 4 each of diffuse and specular, 8 of
    // coordinates.
    EXPECT_EQ(g_draws[0].Stride, 32u);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1).u, 0.5f);
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(1).u, 2);  // corner B: float 1
    EXPECT_FLOAT_EQ(g_draws[2].Vertex(1).u, 12); // corner B of set 2
    EXPECT_FLOAT_EQ(g_draws[2].Vertex(2).v, 16); // corner C: float 5
    EXPECT_EQ(ZK.NumDrawCalls, 3);
}

TEST_F(TLVertexTest, StoredVerticesTakeTheirSlotsAndScreenMappingReplacesStageOne) {
    ZKMaterial material;
    material.NumStages = 3;
    ZK.CurrentMaterial = &material;
    ZK.TexCoordSetCount = 2;
    ZK_VERTEX_DATA_STAGED s{};
    s.Data = Vertex(4);
    // Stage n holds (n, 10 + n), so a value read back names the slot it came from.
    for (int stage = 0; stage < 8; ++stage)
        s.Stages[stage][0] = float(stage), s.Stages[stage][1] = float(10 + stage);
    ZK.Graphics_LoadTriangleStored(&s, &s, &s);
    ZK.Settings.ScreenMapping = 2;
    ZK.Settings.ScreenMapScaleX = 0.5f, ZK.Settings.ScreenMapOffsetX = 0.5f;
    ZK.Settings.ScreenMapScaleY = 0.5f, ZK.Settings.ScreenMapOffsetY = 0.5f;
    ZK.Graphics_LoadTriangleStored(&s, &s, &s);
    // Screen mapping is still on here, yet slot 2 must come through as stored.
    ZK.Graphics_LoadTriangleStoredPass(&s, &s, &s, 3);
    ASSERT_EQ(g_draws.size(), 3u);
    EXPECT_EQ(g_draws[0].Stride, 48u);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(0, 2).u, 2);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(0, 1).v, 11);
    // Stage 1 from the screen position: camera (2, -1) at depth 4.
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(0, 1).u, 2 * 0.25f * 0.5f + 0.5f);
    // The vertical axis is flipped, so cy = -1 adds to the offset: 0.5 + 0.125 = 0.625.
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(0, 1).v, 0.5f + 1 * 0.25f * 0.5f);
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(0, 0).u, 0);
    EXPECT_EQ(g_draws[1].Vertex(0).rhw, 1.0f);
    // The pass form: one set, slot 2 for pass 3.
    EXPECT_EQ(g_draws[2].Stride, 32u);
    EXPECT_FLOAT_EQ(g_draws[2].Vertex(0).u, 2);
    const std::vector<std::string> formats = Calls("SetFVF");
    EXPECT_EQ(formats,
              (std::vector<std::string>{"SetFVF(0x3C4)", "SetFVF(0x3C4)", "SetFVF(0x1C4)"}));
}

TEST_F(TLVertexTest, AFullTableIsDrawnBeforeItTakesMore) {
    const ZK_VERTEX_DATA v = Vertex(4);
    // The table holds 2048 triangles. The last call finds it full, has it drawn and then starts
    // the new table with its own triangle.
    for (int i = 0; i < 2049; ++i)
        ZK.Graphics_LoadTriangle(&v, &v, &v);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].Primitives, 2048u);
    EXPECT_EQ(ZK.TLTriangleCount, 1);
}

} // namespace
