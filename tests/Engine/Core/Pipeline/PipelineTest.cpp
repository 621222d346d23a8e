// The software triangle pipeline with hand-built faces: rejection, back-face
// culling, near-plane clipping (pieces, winding, interpolated attributes), the
// render-method calling contract per pass, immediate and wire draws, the
// extra texture-set cursors and the transparent store's growth.
#include "Engine/Core/Pipeline/PipelineFixture.h"

#include <cmath>

namespace PipelineTestFile {

using namespace PipelineTesting;

namespace {

// What a render method saw when it was called.
struct MethodCall {
    int Pass, PassCount, DrawImmediate, ComputeVertices, StageCount;
    ZK_FACE* Face;
    ZK_VERTEX_DATA* Data0;
    ZKMaterial* Material;
};
std::vector<MethodCall> g_calls;
void RecordingMethod() {
    g_calls.push_back({ZK.CurrentPass, ZK.PassCount, ZK.DrawImmediate, ZK.ComputeVertices,
                       ZK.StageCount, ZK.CurrentFace, ZK.CurrentVertexData[0], ZK.CurrentMaterial});
}

constexpr int kImmediateId = 200;
constexpr int kDeferredId = 90; // single-stage and deferred
constexpr int kStagedId = 201;

// Front-facing on screen (clockwise with y down) at depth 4.
const D3DXVECTOR3 kFront[3] = {{0, 1, 4}, {1, -1, 4}, {-1, -1, 4}};
const D3DXVECTOR3 kBack[3] = {{0, 1, 4}, {-1, -1, 4}, {1, -1, 4}};

// The sign of the screen cross product the pipeline culls by.
float Winding(const D3DTLVERTEX_1& a, const D3DTLVERTEX_1& b, const D3DTLVERTEX_1& c) {
    return (c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x);
}

class PipelineTest : public PipelineFixture {
protected:
    void SetUp() override {
        PipelineFixture::SetUp();
        g_calls.clear();
        ZK.RegisterRenderMethod(kImmediateId, &RecordingMethod, 0);
        ZK.RegisterRenderMethod(kDeferredId, &RecordingMethod, 1);
        ZK.RegisterRenderMethod(kStagedId, &RecordingMethod, 0);
        material.SetRenderMethod(kImmediateId);
    }
    int Triangles(D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST) {
        int n = 0;
        for (const CapturedDraw& d : g_draws)
            if (d.Type == type)
                n += int(d.Primitives);
        return n;
    }
    ZKMaterial material;
};

TEST_F(PipelineTest, AFaceOutsideOnePlaneIsSkippedWithoutItsMethod) {
    Triangle t;
    const D3DXVECTOR3 left[3] = {{-9, 0, 4}, {-8, 1, 4}, {-9, 1, 4}};
    SceneSetup::Build(t, left, &material);
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(ZK.NumTriangles, 0);
    EXPECT_TRUE(g_draws.empty());
}

TEST_F(PipelineTest, BackFacesAreCulledByWindingReverseCullingAndTwoSided) {
    const struct {
        bool Front;
        std::uint8_t Reverse, TwoSided;
        bool Drawn;
    } cases[] = {
        {true, 0, 0, true},  {false, 0, 0, false}, {true, 1, 0, false}, {false, 1, 0, true},
        {false, 0, 1, true}, {true, 1, 2, true},   {false, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "front " << c.Front << " reverse " << int(c.Reverse)
                                        << " two-sided " << int(c.TwoSided));
        g_draws.clear();
        ZK.Settings.ReverseCulling = c.Reverse;
        material.TwoSided = c.TwoSided;
        Triangle t;
        SceneSetup::Build(t, c.Front ? kFront : kBack, &material);
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
        EXPECT_EQ(Triangles(), c.Drawn ? 1 : 0);
    }
}

TEST_F(PipelineTest, DegenerateTrianglesFollowTheSignOfZero) {
    // All corners equal: +0, drawn unless culling is reversed. B to the left
    // of A on one row with C on A: (0 × -1) - (0 × 0) = -0, culled.
    const struct {
        float Bx;
        std::uint8_t Reverse;
        bool Drawn;
    } cases[] = {{10, 0, true}, {10, 1, false}, {9, 0, false}, {9, 1, true}};
    for (const auto& c : cases) {
        g_draws.clear();
        ZK.Settings.ReverseCulling = c.Reverse;
        Triangle t;
        SceneSetup::Build(t, kFront, &material);
        for (ZK_VERTEX_DATA& d : t.Data)
            d.sx = 10, d.sy = 20;
        t.Data[1].sx = c.Bx;
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
        EXPECT_EQ(Triangles(), c.Drawn ? 1 : 0) << c.Bx << " reverse " << int(c.Reverse);
    }
}

TEST_F(PipelineTest, NearClippingMakesPiecesWithTheFacesWinding) {
    // Corners behind the near plane (z = 0.5) by mask A = 1, B = 2, C = 4.
    const struct {
        int Behind;
        int Pieces;
    } cases[] = {{0, 1}, {1, 2}, {2, 2}, {4, 2}, {3, 1}, {5, 1}, {6, 1}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Behind);
        g_draws.clear();
        D3DXVECTOR3 corners[3] = {kFront[0], kFront[1], kFront[2]};
        for (int k = 0; k < 3; ++k)
            if (c.Behind & (1 << k))
                corners[k].z = 0.5f;
        Triangle t;
        SceneSetup::Build(t, corners, &material);
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
        EXPECT_EQ(Triangles(), c.Pieces);
        for (const CapturedDraw& d : g_draws) {
            ASSERT_EQ(d.VertexCount(), 3);
            EXPECT_GT(Winding(d.Vertex(0), d.Vertex(1), d.Vertex(2)), 0.0f);
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(d.Vertex(k).rhw, 1.0f + 1e-6f); // nothing nearer than the near plane
        }
    }
}

TEST_F(PipelineTest, ClipVerticesInterpolateColourAlphaAndTextureCoordinates) {
    // A behind the near plane at z = 0.5; B and C at z = 4. On B-A the near
    // plane cuts at t = (4 - 1) / (4 - 0.5), and the attributes follow.
    D3DXVECTOR3 corners[3] = {kFront[0], kFront[1], kFront[2]};
    corners[0].z = 0.5f;
    Triangle t;
    SceneSetup::Build(t, corners, &material);
    const float red[3] = {255, 45, 0}, alpha[3] = {200, 60, 0};
    for (int k = 0; k < 3; ++k)
        t.Data[k].r = red[k], t.Data[k].a = alpha[k], t.Data[k].g = t.Data[k].b = 0;
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    ASSERT_EQ(Triangles(), 2);
    const float s = 3.0f / 3.5f;
    const float expectedRed = red[1] * (1 - s) + red[0] * s;
    const float expectedAlpha = alpha[1] * (1 - s) + alpha[0] * s;
    const float expectedU = t.Face.u[1] * (1 - s) + t.Face.u[0] * s;
    const float expectedV = t.Face.v[1] * (1 - s) + t.Face.v[0] * s;
    // The first piece is (I1, B, C) with I1 on B-A.
    const D3DTLVERTEX_1 i1 = g_draws[0].Vertex(0);
    EXPECT_FLOAT_EQ(i1.rhw, 1.0f); // on the near plane
    EXPECT_NEAR(i1.z, 0.0f, 1e-5f);
    EXPECT_EQ(int((i1.diffuse >> 16) & 255), std::lrint(expectedRed));
    EXPECT_EQ(int(i1.diffuse >> 24), std::lrint(expectedAlpha));
    EXPECT_NEAR(i1.u, expectedU, 1e-5f);
    EXPECT_NEAR(i1.v, expectedV, 1e-5f);
    // Projected from camera space: x = 1 - s on the near plane.
    EXPECT_NEAR(i1.x, 32 + (1 - s) * 32, 1e-3f);
    // B is unchanged; the second piece is (I1, C, I2).
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1).x, t.Data[1].sx);
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(0).x, i1.x);
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(1).x, t.Data[2].sx);
}

TEST_F(PipelineTest, EachPassCallsTheMethodWithTheContractsDrawState) {
    ZK.RenderMethodPasses[kImmediateId] = 2;
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    ASSERT_EQ(g_calls.size(), 2u);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(g_calls[pass].Pass, pass + 1);
        EXPECT_EQ(g_calls[pass].PassCount, 2);
        EXPECT_EQ(g_calls[pass].DrawImmediate, 1);
        EXPECT_EQ(g_calls[pass].ComputeVertices, pass == 0 ? 1 : 0);
        EXPECT_EQ(g_calls[pass].Face, &t.Face);
        EXPECT_EQ(g_calls[pass].Data0, &t.Data[0]);
        EXPECT_EQ(g_calls[pass].Material, &material);
        EXPECT_EQ(g_calls[pass].StageCount, 1);
    }
    EXPECT_EQ(ZK.NumTriangles, 1);
    EXPECT_EQ(ZK.NumDrawCalls, 2);
    EXPECT_EQ(material.NumStages, 1);
    // One draw per pass: no vertex shader, the one-set format, one triangle.
    const std::vector<std::string> draws = Calls("DrawPrimitiveUP");
    EXPECT_EQ(draws, (std::vector<std::string>(2, "DrawPrimitiveUP(4,1,32)")));
    EXPECT_EQ(Calls("SetFVF").size(), 2u);
    EXPECT_EQ(Calls("SetFVF")[0], "SetFVF(0x1C4)");
    EXPECT_EQ(ZK.TLTriangleCount, 0);
    // Converted vertex: screen position, depth from the projection, rhw, colour.
    const D3DTLVERTEX_1 v = g_draws[0].Vertex(1);
    EXPECT_FLOAT_EQ(v.x, t.Data[1].sx);
    EXPECT_FLOAT_EQ(v.rhw, 0.25f);
    EXPECT_NEAR(v.z, (4.0f - 1.0f) / 4.0f * 1000.0f / 999.0f, 1e-6f);
}

TEST_F(PipelineTest, AMethodThatChangesTheIdDecidesTheWireTest) {
    // Id 1 draws the face's flagged edges as lines: here A-B and C-A.
    material.SetRenderMethod(1);
    ZK.RegisterRenderMethod(1, &RecordingMethod, 0);
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    t.Face.Flags = 8 | 64;
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    EXPECT_EQ(Triangles(D3DPT_LINELIST), 2);
    EXPECT_EQ(Triangles(), 0);
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(0).x, t.Data[2].sx); // C, then A
    EXPECT_FLOAT_EQ(g_draws[1].Vertex(1).x, t.Data[0].sx);
    // Clipped wire faces clip their edges: A behind the near plane.
    g_draws.clear();
    D3DXVECTOR3 corners[3] = {kFront[0], kFront[1], kFront[2]};
    corners[0].z = 0.5f;
    Triangle clipped;
    SceneSetup::Build(clipped, corners, &material);
    clipped.Face.Flags = 8 | 16 | 64;
    ZK.AddElement(&clipped.Face, clipped.Vertices, clipped.Data, 1);
    EXPECT_EQ(Triangles(D3DPT_LINELIST), 3);
    for (const CapturedDraw& d : g_draws)
        for (int k = 0; k < 2; ++k)
            EXPECT_LE(d.Vertex(k).rhw, 1.0f + 1e-6f);
}

TEST_F(PipelineTest, ExtraSetCursorsAdvanceForEveryFaceAndStagedFacesDrawTheirOwnSets) {
    // Four faces: outside, back-facing, id 0, and a three-stage one (id above 95).
    ZKMaterial none, staged;
    staged.SetRenderMethod(kStagedId);
    Triangle faces[4];
    const D3DXVECTOR3 left[3] = {{-9, 0, 4}, {-8, 1, 4}, {-9, 1, 4}};
    SceneSetup::Build(faces[0], left, &material);
    SceneSetup::Build(faces[1], kBack, &material);
    SceneSetup::Build(faces[2], kFront, &none);
    SceneSetup::Build(faces[3], kFront, &staged);
    std::vector<float> sets[2];
    for (int s = 0; s < 2; ++s)
        for (int f = 0; f < 4; ++f)
            for (int i = 0; i < 6; ++i)
                sets[s].push_back(float(100 * (s + 1) + 10 * f + i));
    float* setPointers[2] = {sets[0].data(), sets[1].data()};
    ZK.TexCoordSets = setPointers;
    ZK.TexCoordSetCount = 2;
    // The pipeline takes faces from one array; copy them together.
    ZK_FACE array[4] = {faces[0].Face, faces[1].Face, faces[2].Face, faces[3].Face};
    ZK.AddElement(array, nullptr, nullptr, 4);
    EXPECT_EQ(ZK.TexCoordSetCursors[0], sets[0].data() + 24);
    EXPECT_EQ(ZK.TexCoordSetCursors[1], sets[1].data() + 24);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(staged.NumStages, 3);
    EXPECT_EQ(g_draws[0].Stride, 48u); // three texture sets
    EXPECT_EQ(Calls("SetFVF")[0], "SetFVF(0x3C4)");
    // Corner B of face 3: set 1 takes floats 1 and 4 of its six.
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1, 1).u, 131);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1, 1).v, 134);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1, 2).u, 231);
    EXPECT_FLOAT_EQ(g_draws[0].Vertex(1, 0).u, faces[3].Face.u[1]);
}

TEST_F(PipelineTest, Id95DrawsSingleStageAndMoreThanSevenSetsAreHeldToSeven) {
    std::vector<float> set(6 * 1, 0.5f);
    float* sets[9] = {};
    for (float*& p : sets)
        p = set.data();
    ZK.TexCoordSets = sets;
    ZK.TexCoordSetCount = 2;
    ZK.RegisterRenderMethod(95, &RecordingMethod, 0);
    material.SetRenderMethod(95);
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    EXPECT_EQ(material.NumStages, 1);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].Stride, 32u);
    // Nine sets asked for: eight stages are the most a vertex carries.
    g_draws.clear();
    ZK.TexCoordSetCount = 9;
    material.SetRenderMethod(kStagedId);
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    EXPECT_EQ(ZK.TexCoordSetCount, 7);
    EXPECT_EQ(material.NumStages, 8);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].Stride, 88u);
}

TEST_F(PipelineTest, DeferredFacesAreQueuedWithTheirDepthKey) {
    material.SetRenderMethod(kDeferredId);
    ZK.Settings.AlphaSortMode = 1;
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    t.Data[2].r = 77;
    ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].DrawImmediate, 0);
    EXPECT_TRUE(g_draws.empty());
    ASSERT_EQ(ZK.NumAlphaTriangles, 1);
    EXPECT_EQ(ZK.AlphaTriangles[0].Material, &material);
    EXPECT_EQ(ZK.AlphaTriangles[0].Vertices[2].Data.r, 77.0f);
    EXPECT_EQ(ZK.AlphaSortKeys[0], 4 * 163);
    for (const auto& [mode, key] : {std::pair{2, 4}, std::pair{3, 4}, std::pair{0, 0}}) {
        ZK.Settings.AlphaSortMode = static_cast<std::uint8_t>(mode);
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
        EXPECT_EQ(ZK.AlphaSortKeys[ZK.NumAlphaTriangles - 1], key) << mode;
    }
}

TEST_F(PipelineTest, TheStoreGrowsPastItsCapacityWithoutLosingTriangles) {
    material.SetRenderMethod(kDeferredId);
    ASSERT_EQ(ZK.AlphaCapacity, 100);
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    for (int i = 0; i < 250; ++i) {
        t.Data[0].r = float(i % 256);
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
        if (i == 99) {
            EXPECT_EQ(ZK.AlphaCapacity, 200); // the 100th grows the store
        }
    }
    EXPECT_EQ(ZK.NumAlphaTriangles, 250);
    EXPECT_EQ(ZK.AlphaCapacity, 300);
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(ZK.AlphaTriangles[i].Vertices[0].Data.r, float(i % 256)) << i;
        ASSERT_EQ(ZK.AlphaTriangles[i].Material, &material);
    }
    ZK.RenderAlphaPolys();
    EXPECT_EQ(Triangles(), 250);
}

TEST_F(PipelineTest, AFailedGrowthKeepsTheStoreAndDropsWhatDoesNotFit) {
    material.SetRenderMethod(kDeferredId);
    const Pipeline::Allocator previous = Pipeline::StoreAllocator;
    Pipeline::StoreAllocator = [](std::size_t) -> void* { return nullptr; };
    Triangle t;
    SceneSetup::Build(t, kFront, &material);
    for (int i = 0; i < 150; ++i) {
        t.Data[0].r = float(i);
        ZK.AddElement(&t.Face, t.Vertices, t.Data, 1);
    }
    Pipeline::StoreAllocator = previous;
    EXPECT_EQ(ZK.AlphaCapacity, 100);
    EXPECT_EQ(ZK.NumAlphaTriangles, 100);
    EXPECT_EQ(ZK.AlphaTriangles[99].Vertices[0].Data.r, 99.0f);
    ZK.RenderAlphaPolys();
    EXPECT_EQ(Triangles(), 100);
    EXPECT_EQ(ZK.NumAlphaTriangles, 0);
}

} // namespace

} // namespace PipelineTestFile
