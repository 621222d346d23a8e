// Stencil shadow volumes on the recording back end: which triangles a build
// writes for closed, open and degenerate meshes, the neighbour tables, the
// two stencil paths' states, the overlay and the depth-stencil format check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Meshes/ZK_VertexBuffer.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Direct3D/D3D9Control.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/RecordingEngine.h"
#include "Terrain/Shadows/ZK_Shadow.h"

#include "ShadowVolumeMesh.h"

namespace ShadowVolumeTestFile {

namespace {

using namespace Zelkor;
using namespace ShadowVolumeMesh;
namespace D3D9 = Platform::D3D9;

// Compares by component with a tolerance of 1e-4, enough for rounding in coordinates of the size
// these meshes use.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
           std::fabs(a.z - b.z) < 1e-4f;
}

class ShadowVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ZK.Settings.UseMeshObjects = 0;
    }
    void TearDown() override {
        // The light mode belongs to the global engine and several tests set it to 1, so it goes
        // back to 0 here for the next test.
        ZK.Shadows.LightMode = 0;
        if (window)
            RecordingEngine::Stop(window);
    }
    HWND window = nullptr;
};

// ---- Which triangles a build writes ------------------------------------------------------

struct BuildCase {
    const char* name;
    // 1 treats the light as a direction and extrudes against it; 0 treats it as a point and
    // extrudes away from it.
    int lightMode;
    D3DXVECTOR3 light;
    int flags;
    int vertices; // front cap 3 per lit triangle, back cap 3 more, 6 per extruded edge
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BuildCase's namespace.
// Failure messages then show the case's name instead of its bytes.
void PrintTo(const BuildCase& c, std::ostream* out) {
    *out << c.name;
}

class ShadowVolumeCubeTest : public ShadowVolumeTest,
                             public ::testing::WithParamInterface<BuildCase> {};

TEST_P(ShadowVolumeCubeTest, WritesCapsAndTheExtrudedEdges) {
    const BuildCase& c = GetParam();
    ZKShadowVolume volume;
    // The factor 2 given here is the extrusion length that the extruded lambda below repeats; the
    // two must change together.
    volume.InitializeEntityVolume(MakeEntity(Cube(), "cube"), c.flags, 2.0f);
    ASSERT_EQ(volume.RecordCount, 1);
    ZK.Shadows.SetLightMode(c.lightMode);
    volume.BuildVolume(c.light);
    const std::vector<D3DXVECTOR3> out = Written(volume);
    ASSERT_EQ(int(out.size()), c.vertices);
    EXPECT_EQ(volume.Records[0].NumTriangles, c.vertices / 3);
    // Every extruded point lies on the far side of a corner, away from the light.
    auto extruded = [&](const D3DXVECTOR3& p) {
        // A direction moves a point by -2 * light. A point light moves it by twice its offset from
        // the light: for light (10, 0, 0), corner (1, 1, 1) goes to (1, 1, 1) + 2 * (-9, 1, 1) =
        // (-17, 3, 3).
        return c.lightMode == 1 ? p - c.light * 2.0f : p + (p - c.light) * 2.0f;
    };
    const Mesh cube = Cube();
    for (const D3DXVECTOR3& p : out) {
        // A written point must be a cube corner or an extruded one. This catches stray positions,
        // while the vertex count above catches triangles too many or too few.
        const bool corner = std::any_of(cube.positions.begin(), cube.positions.end(),
                                        [&](const D3DXVECTOR3& q) { return Near(p, q); });
        const bool far = std::any_of(cube.positions.begin(), cube.positions.end(),
                                     [&](const D3DXVECTOR3& q) { return Near(p, extruded(q)); });
        EXPECT_TRUE(corner || far) << p.x << "," << p.y << "," << p.z;
    }
}

// No component is zero, so no face of the cube is edge-on to it: three faces are lit and three are
// not.
const D3DXVECTOR3 kSlanted(1.0f, 0.5f, 0.25f);

// ALL_EDGES extrudes all three edges of a lit triangle, face diagonals included. The slanted light
// has 6 lit triangles, so 18 edges and 18 + 18 * 6 = 126 vertices, against 18 + 6 * 6 = 54 for the
// silhouette alone. A back cap adds as many vertices as the front cap.
INSTANTIATE_TEST_SUITE_P(
    Lights, ShadowVolumeCubeTest,
    ::testing::Values(
        // Along +x: the far face and the four edge-on faces are lit (10
        // triangles); only the near face's outline is a silhouette.
        BuildCase{"AlongX", 1, {1, 0, 0}, 0, 30 + 4 * 6},
        BuildCase{"PointOnX", 0, {10, 0, 0}, 0, 30 + 4 * 6},
        // Slanted: three faces lit, a six-edge outline.
        BuildCase{"Slanted", 1, kSlanted, 0, 18 + 6 * 6},
        BuildCase{"SlantedEveryEdge", 1, kSlanted, ZKShadowVolume::ALL_EDGES, 18 + 18 * 6},
        BuildCase{"SlantedBackCap", 1, kSlanted, ZKShadowVolume::BACK_CAP, 18 + 18 + 6 * 6},
        BuildCase{"AlongXEveryEdgeBackCap",
                  1,
                  {1, 0, 0},
                  ZKShadowVolume::ALL_EDGES | ZKShadowVolume::BACK_CAP,
                  30 + 30 + 30 * 6},
        BuildCase{"SlantedInVertexBuffer", 1, kSlanted, ZKShadowVolume::VERTEXBUFFER, 18 + 6 * 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShadowVolumeTest, SilhouetteOfACubeLitAlongXIsTheNearFaceOutline) {
    ZKShadowVolume volume;
    // Length 3 takes the near face's points from x = 1 to x = -2, where the cube has no corner. A
    // length of 2 would land them on the far face at x = -1, and caps and side quads could be
    // confused.
    volume.InitializeEntityVolume(MakeEntity(Cube(), "cube"), 0, 3.0f);
    ZK.Shadows.SetLightMode(1);
    volume.BuildVolume({1, 0, 0});
    const std::vector<D3DXVECTOR3> out = Written(volume);
    ASSERT_EQ(out.size(), 54u);
    // The lit faces' triangles are written reversed first; each side quad is
    // (A, B, EA), (B, EB, EA) with A and B on the near face x = 1.
    int quads = 0;
    // Cap triangles advance by 3 and side quads by 6: ten triangles and four quads use up the 54
    // vertices. No cap triangle passes the quad test, as none has a point at x = -2.
    for (std::size_t i = 0; i + 6 <= out.size();) {
        if (out[i].x > 0.5f && out[i + 1].x > 0.5f &&
            Near(out[i + 2], out[i] - D3DXVECTOR3(3, 0, 0))) {
            // The second triangle starts again at B and ends at EA, so both triangles of the side
            // share the edge from B to EA.
            EXPECT_TRUE(Near(out[i + 3], out[i + 1]));
            EXPECT_TRUE(Near(out[i + 4], out[i + 1] - D3DXVECTOR3(3, 0, 0)));
            EXPECT_TRUE(Near(out[i + 5], out[i + 2]));
            ++quads;
            i += 6;
        } else {
            i += 3;
        }
    }
    EXPECT_EQ(quads, 4);
    // The near face itself faces the light: not lit.
    const ZK_SHADOWVOLUME_PART& part = volume.Records[0];
    // Triangles holds four numbers per triangle: three neighbours, then the lit flag at offset 3.
    // Side 3 consists of triangles 6 and 7, whose flags are at 27 and 31.
    const int nearFace = 3; // the fourth side in Cube()
    EXPECT_EQ(part.Triangles[nearFace * 2 * 4 + 3], 0);
    EXPECT_EQ(part.Triangles[(nearFace * 2 + 1) * 4 + 3], 0);
    EXPECT_EQ(part.Triangles[0 * 4 + 3], 1); // edge-on faces count as lit
}

struct OpenCase {
    const char* name;
    Mesh mesh;
    D3DXVECTOR3 direction;
    int vertices;
};

// An edge without a neighbour is extruded whenever its triangle is lit. The lit quad writes 6 cap
// vertices and 4 * 6 for its outline, 30 in all; its diagonal lies between two lit triangles and
// is left out. With no triangle lit nothing is written, open edges or not.
TEST_F(ShadowVolumeTest, OpenEdgesAreAlwaysExtrudedFromLitTriangles) {
    const OpenCase cases[] = {
        {"quad lit from below", Quad(), {0, -1, 0}, 6 + 4 * 6},
        {"quad lit from above", Quad(), {0, 1, 0}, 0},
        {"quad edge-on", Quad(), {1, 0, 0}, 6 + 4 * 6},
        {"one triangle", {{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2}}, {0, -1, 0}, 3 + 3 * 6},
    };
    // Set once for all cases, since the mode is a setting of the engine and not of a volume.
    ZK.Shadows.SetLightMode(1);
    for (const OpenCase& c : cases) {
        ZKShadowVolume volume;
        volume.InitializeEntityVolume(MakeEntity(c.mesh, c.name), 0, 1.0f);
        volume.BuildVolume(c.direction);
        EXPECT_EQ(int(Written(volume).size()), c.vertices) << c.name;
    }
}

// ---- Neighbour tables ------------------------------------------------------------------

struct NeighbourCase {
    const char* name;
    std::vector<std::uint32_t> indices;
    // The edges are in the order first to second, second to third and third to first vertex; -1
    // stands for no neighbour.
    std::vector<int> neighbours; // three per triangle
};

// In the quad, edge 2 of triangle 0 runs from vertex 2 to 0, which is edge 0 of triangle 1, hence
// the 1 and the 0 in the expected table. In the fan, triangles 1 and 2 also meet along 0-3 and
// 1-3, so they name each other there.
TEST_F(ShadowVolumeTest, NeighboursAreTheFirstProperTriangleAcrossEachEdge) {
    const NeighbourCase cases[] = {
        {"quad", {0, 1, 2, 0, 2, 3}, {-1, -1, 1, 0, -1, -1}},
        // The degenerate triangle 1 shares edge 0-1 but is skipped; it still
        // finds its own neighbours.
        {"degenerate", {0, 1, 2, 0, 1, 1, 1, 0, 3}, {2, -1, -1, 0, -1, 0, 0, -1, -1}},
        // Three triangles on one edge: each takes the first other one.
        {"fan", {0, 1, 2, 1, 0, 3, 0, 1, 3}, {1, -1, -1, 0, 2, 2, 0, 1, 1}},
    };
    for (const NeighbourCase& c : cases) {
        // One set of four positions serves all cases; the indices alone decide who is whose
        // neighbour.
        Mesh mesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, c.indices};
        ZKShadowVolume volume;
        volume.InitializeEntityVolume(MakeEntity(mesh, c.name), 0, 1.0f);
        ASSERT_NE(volume.Records, nullptr) << c.name;
        const std::int16_t* table = volume.Records[0].Triangles;
        ASSERT_NE(table, nullptr) << c.name;
        // The table has a stride of four because of the lit flag, the expected list a stride of
        // three.
        for (std::size_t t = 0; t < c.indices.size() / 3; ++t)
            for (int e = 0; e < 3; ++e)
                EXPECT_EQ(table[t * 4 + e], c.neighbours[t * 3 + e])
                    << c.name << " triangle " << t << " edge " << e;
    }
}

TEST_F(ShadowVolumeTest, ClosedCubeHasEveryNeighbourBothWays) {
    // The setting has to be in place before MakeEntity creates the index buffer. Both index widths
    // must lead to the same neighbours and the same 54 vertices.
    for (int index32 : {0, 1}) {
        ZK.Settings.Index32 = index32;
        ZKShadowVolume volume;
        volume.InitializeEntityVolume(MakeEntity(Cube(), index32 ? "wide" : "narrow"), 0, 1.0f);
        const std::int16_t* table = volume.Records[0].Triangles;
        for (int t = 0; t < 12; ++t)
            for (int e = 0; e < 3; ++e) {
                const int n = table[t * 4 + e];
                ASSERT_GE(n, 0) << "triangle " << t;
                // Neighbourhood is mutual on a closed mesh: if t names n, one of n's three entries
                // names t.
                EXPECT_TRUE(table[n * 4] == t || table[n * 4 + 1] == t || table[n * 4 + 2] == t);
            }
        ZK.Shadows.SetLightMode(1);
        volume.BuildVolume(kSlanted);
        EXPECT_EQ(volume.Records[0].NumVertices, 54) << "32-bit indices " << index32;
    }
    // A setting of the global engine, put back to 16-bit indices for later tests.
    ZK.Settings.Index32 = 0;
}

TEST_F(ShadowVolumeTest, BufferPastSixteenBitNeighboursGetsNoVolume) {
    // Neighbour numbers are 16-bit: 32767 triangles still get a table, one
    // more gets none, and its builds write nothing.
    ZK.Shadows.SetLightMode(1);
    for (int triangles : {32767, 32768}) {
        // The same triangle over and over: three vertices are enough, and just the index count
        // grows, to 98301 or 98304.
        Mesh mesh{{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {}};
        for (int t = 0; t < triangles; ++t)
            mesh.indices.insert(mesh.indices.end(), {0, 1, 2});
        ZKShadowVolume volume;
        volume.InitializeEntityVolume(MakeEntity(mesh, "many"), 0, 1.0f);
        ASSERT_EQ(volume.RecordCount, 1);
        const bool fits = triangles <= ZKShadowVolume::MaxTriangles;
        EXPECT_EQ(volume.Records[0].Triangles != nullptr, fits) << triangles;
        // This direction lights the triangle, so an empty result comes from the absent table and
        // not from the light. The build has to cope with Triangles being null.
        volume.BuildVolume({0, -1, 0});
        EXPECT_EQ(volume.Records[0].NumVertices > 0, fits) << triangles;
    }
}

// ---- Space and boxes ---------------------------------------------------------------------

TEST_F(ShadowVolumeTest, LightIsTakenIntoTheSegmentsSpace) {
    ZKEntity* entity = MakeEntity(Cube(), "moved");
    // Transform comes after SetPosition and before the build, so that the entity's matrix already
    // holds the new place when the light is converted.
    entity->SetPosition({5, 0, 0});
    entity->Transform();
    ZKShadowVolume moved, still;
    moved.InitializeEntityVolume(entity, 0, 1.0f);
    still.InitializeEntityVolume(MakeEntity(Cube(), "still"), 0, 1.0f);
    // In the moved cube's own space the light at x = 15 stands at 15 - 5 = 10, the same as for the
    // cube at the origin. Positions are written in that space, so both volumes must agree point by
    // point.
    moved.BuildVolume({15, 0, 0});
    still.BuildVolume({10, 0, 0});
    const auto a = Written(moved), b = Written(still);
    ASSERT_EQ(a.size(), 54u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(Near(a[i], b[i])) << i;
    // The written points leave the entity's translation out; the record's matrix carries it, with
    // x in _41.
    EXPECT_FLOAT_EQ(moved.Records[0].Matrix._41, 5.0f);
    // A direction ignores where the entity stands.
    ZK.Shadows.SetLightMode(1);
    moved.BuildVolume(kSlanted);
    still.BuildVolume(kSlanted);
    EXPECT_EQ(Written(moved).size(), 54u);
    EXPECT_TRUE(Near(Written(moved).back(), Written(still).back()));
}

TEST_F(ShadowVolumeTest, BoxedPartsAreSkippedOutsideTheView) {
    ZKShadowVolume volume;
    volume.InitializeEntityVolume(MakeEntity(Cube(), "cube"),
                                  ZKShadowVolume::BOUNDING_BOX | ZKShadowVolume::VERTEXBUFFER,
                                  0.1f);
    ZK.Shadows.SetLightMode(1);
    volume.BuildVolume({0, 0, 1});
    // The box takes in more than this build writes. Side quads run from z = 1 to 0.9 and the lit
    // far face stays at z = -1, yet Min.z is -1.1, the far corners moved by the full extrusion.
    const ZKBoundingBox& box = volume.Records[0].Box;
    EXPECT_FLOAT_EQ(box.Min.z, -1.1f); // extruded by 0.1 along -z
    EXPECT_FLOAT_EQ(box.Max.x, 1.0f);
    EXPECT_FLOAT_EQ(box.Corners[6].y, 1.0f);
    EXPECT_FLOAT_EQ(box.Corners[0].z, -1.1f);
    struct ViewCase {
        const char* name;
        D3DXVECTOR3 shift;
        int draws;
    } views[] = {{"in view", {0, 0, 1.5f}, 1},
                 {"right of it", {5, 0, 1.5f}, 0},
                 {"behind", {0, 0, -5}, 0},
                 {"straddling the edge", {1.5f, 0, 1.5f}, 1}};
    for (const ViewCase& v : views) {
        // A plain translation stands in for the camera, so clip space is position plus shift, with
        // x and y visible from -1 to 1 and z from 0 to 1. Shift x = 5 puts the box at 4 to 6,
        // outside; x = 1.5 puts it at 0.5 to 2.5, partly inside, and it must be drawn.
        D3DXMatrixTranslation(&ZK.ViewProjectionMatrix, v.shift.x, v.shift.y, v.shift.z);
        // The counter keeps running across views, so the difference is compared.
        const int before = ZK.NumDrawCalls;
        volume.Render();
        EXPECT_EQ(ZK.NumDrawCalls - before, v.draws) << v.name;
    }
}

TEST_F(ShadowVolumeTest, RenderDrawsTheLastBuildAsPositions) {
    ZKShadowVolume volume;
    volume.InitializeEntityVolume(MakeEntity(Cube(), "cube"), 0, 1.0f);
    ZK.Shadows.SetLightMode(1);
    volume.BuildVolume(kSlanted);
    // The recorder starts after the build, so that the log holds the calls of Render and not those
    // of the set-up.
    D3D9::EnableRecorder(true);
    D3D9::ClearRecorder();
    ZK.Device->BeginScene();
    volume.Render();
    ZK.Device->EndScene();
    D3D9::EnableRecorder(false);
    const auto calls = D3D9::RecordedCallTexts();
    // 0x2 is D3DFVF_XYZ, a vertex that is just a position.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetFVF(0x2)"), calls.end());
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& s) {
        // Matches the start of the call: 4 is D3DPT_TRIANGLELIST and 18 the triangles in 54
        // vertices. The arguments after them are not compared. Without VERTEXBUFFER the volume
        // draws from system memory, hence the UP call.
        return s.rfind("DrawPrimitiveUP(4,18,", 0) == 0;
    })) << ::testing::PrintToString(calls);
}

TEST_F(ShadowVolumeTest, VolumeWithoutBuffersStaysEmpty) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("bare", ZK_RESOURCE_OBJECT));
    // A segment is added but SegmentBuffers is left alone, so the volume finds nothing to build
    // from and keeps neither records nor the entity.
    object->AddSegment("Body");
    ZKShadowVolume volume;
    volume.InitializeEntityVolume(ZK.CreateEntity(object, "bare"), 0, 1.0f);
    EXPECT_EQ(volume.RecordCount, 0);
    EXPECT_EQ(volume.Entity, nullptr);
    volume.BuildVolume({1, 1, 1});
    volume.Render(); // nothing to draw, nothing read
}

// ---- The stencil passes ------------------------------------------------------------------

struct PassStates {
    DWORD twoSided, zFail, ccwZFail, cull, stencil, zWrite, blend;
};
std::vector<PassStates> g_passes;

// Stands in for the drawing callback. It draws nothing and copies the engine's own table of render
// states at the moment a pass would draw.
void RecordPass() {
    const DWORD* rs = ZK.RenderStates;
    g_passes.push_back({rs[D3DRS_TWOSIDEDSTENCILMODE], rs[D3DRS_STENCILZFAIL],
                        rs[D3DRS_CCW_STENCILZFAIL], rs[D3DRS_CULLMODE], rs[D3DRS_STENCILENABLE],
                        rs[D3DRS_ZWRITEENABLE], rs[D3DRS_ALPHABLENDENABLE]});
}

TEST_F(ShadowVolumeTest, TwoSidedStencilDrawsOnceOtherwiseTwice) {
    const int savedTwoSided = ZK.Caps.TwoSidedStencil;
    for (int twoSided : {1, 0}) {
        // Overriding the capability lets one device go through both paths; the real value is put
        // back after the loop.
        ZK.Caps.TwoSidedStencil = twoSided;
        g_passes.clear();
        ZK.Shadows.RenderVolumes(RecordPass);
        if (twoSided) {
            ASSERT_EQ(g_passes.size(), 1u);
            const PassStates& p = g_passes[0];
            // One draw counts both windings: clockwise triangles use the plain operation,
            // counter-clockwise ones the CCW operation, and culling must be off for both to
            // arrive. INCR and DECR wrap around, so the order in which the triangles come does not
            // change the final count.
            EXPECT_EQ(p.twoSided, 1u);
            EXPECT_EQ(p.zFail, DWORD(D3DSTENCILOP_INCR));
            EXPECT_EQ(p.ccwZFail, DWORD(D3DSTENCILOP_DECR));
            EXPECT_EQ(p.cull, DWORD(D3DCULL_NONE));
        } else {
            // The first pass counts up and the second down, with opposite culling. The order
            // matters with saturating operations: a decrement at zero would be lost, and the later
            // increment would leave a false count.
            ASSERT_EQ(g_passes.size(), 2u);
            EXPECT_EQ(g_passes[0].twoSided, 0u);
            EXPECT_EQ(g_passes[0].zFail, DWORD(ZK.StencilBuffer.IncrementOp));
            EXPECT_EQ(g_passes[0].cull, DWORD(D3DCULL_CW));
            EXPECT_EQ(g_passes[1].zFail, DWORD(ZK.StencilBuffer.DecrementOp));
            EXPECT_EQ(g_passes[1].cull, DWORD(D3DCULL_CCW));
        }
        for (const PassStates& p : g_passes) {
            EXPECT_EQ(p.stencil, 1u);
            // The volumes must not write depth, or later ones would be tested against earlier ones
            // instead of the scene.
            EXPECT_EQ(p.zWrite, 0u);
            EXPECT_EQ(p.blend, 1u);
        }
        // The states are back to normal after either path, so whatever is drawn next is not
        // affected by the volumes.
        EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILENABLE], 0u);
        EXPECT_EQ(ZK.RenderStates[D3DRS_ZWRITEENABLE], 1u);
        EXPECT_EQ(ZK.RenderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
        EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], 0u);
        EXPECT_EQ(ZK.RenderStates[D3DRS_TWOSIDEDSTENCILMODE], 0u);
    }
    ZK.Caps.TwoSidedStencil = savedTwoSided;
    // The saturating operations are the adapter's choice for the two passes.
    EXPECT_EQ(ZK.StencilBuffer.IncrementOp, D3DSTENCILOP_INCRSAT);
}

// ---- The overlay -----------------------------------------------------------------------------

TEST_F(ShadowVolumeTest, OverlayTakesTheShadowColourAndLeavesTheSceneBlack) {
    ZKShadowEngine& shadows = ZK.Shadows;
    // Mode 1 is set first so that reading 0 afterwards shows that Initialize resets it.
    shadows.SetLightMode(1);
    shadows.Initialize();
    EXPECT_EQ(shadows.GetLightMode(), 0);
    ASSERT_NE(shadows.OverlayMaterial, nullptr);
    // The two resource names differ: the material's has a space, the entity's an underscore.
    EXPECT_EQ(ZK.FindResource("shadow overlay", ZK_RESOURCE_MATERIAL), shadows.OverlayMaterial);
    EXPECT_EQ(shadows.OverlayMaterial->RenderMethod, 71);
    EXPECT_FLOAT_EQ(shadows.OverlayMaterial->Color.a, 128.0f);
    ASSERT_NE(shadows.OverlayEntity, nullptr);
    EXPECT_EQ(ZK.FindResource("shadow_overlay", ZK_RESOURCE_ENTITY), shadows.OverlayEntity);
    // The colour goes straight into the overlay's material, in the range 0 to 255. It replaces the
    // initial alpha of 128 as well.
    shadows.SetShadowColor(10, 20, 30, 40);
    EXPECT_FLOAT_EQ(shadows.OverlayMaterial->Color.r, 10.0f);
    EXPECT_FLOAT_EQ(shadows.OverlayMaterial->Color.b, 30.0f);
    EXPECT_FLOAT_EQ(shadows.OverlayMaterial->Color.a, 40.0f);

    ZKViewport viewport;
    viewport.Open(0, 0, 63, 63);
    viewport.SetActive();
    ZKCamera camera;
    camera.SetActive();
    // Three values other than zero, so that the black ambient light found after DrawShadow must be
    // its doing.
    ZK.SetAmbientLight(50, 60, 70);
    ZK.NewFrame();
    shadows.DrawShadow();
    EXPECT_FLOAT_EQ(ZK.AmbientLight.r, 0.0f);
    EXPECT_FLOAT_EQ(ZK.AmbientLight.g, 0.0f);
    EXPECT_EQ(ZK.SceneLights.GetCount(), 0);
    EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILENABLE], 0u);
    // Direct3D puts the reference value on the left of the comparison, so the overlay passes where
    // the reference is at or below the stored count. The function stays set after the stencil test
    // is switched off.
    EXPECT_EQ(ZK.RenderStates[D3DRS_STENCILFUNC], DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
    const ZKSegment* quad = shadows.OverlaySprite->Segments[0];
    for (int i = 0; i < quad->NumVertices; ++i)
        EXPECT_EQ(quad->VertexData[i].State, 0xFFFF) << i;
    ZK.RenderFrame();
    // Camera and viewport are locals of this test, so the engine must drop both pointers before
    // they go out of scope.
    ZK.CurrentCamera = nullptr;
    ZK.CurrentViewport = nullptr;

    // Close removes the entity and clears its pointer, but the material stays registered under its
    // name.
    shadows.Close();
    EXPECT_EQ(shadows.OverlayEntity, nullptr);
    EXPECT_EQ(ZK.FindResource("shadow_overlay", ZK_RESOURCE_ENTITY), nullptr);
    EXPECT_NE(ZK.FindResource("shadow overlay", ZK_RESOURCE_MATERIAL), nullptr);
}

// ---- The depth-stencil format check ------------------------------------------------------------

TEST_F(ShadowVolumeTest, StencilBufferIsValidOnlyWithTwentyFourBitDepth) {
    // D24S8 and D24X4S4 pair 24 bits of depth with 8 or 4 bits of stencil and are accepted. D15S1
    // has stencil but 15 bits of depth, and D24X8 has the depth but no stencil; neither is enough.
    struct FormatCase {
        const char* name;
        std::vector<D3DFORMAT> formats;
        bool valid;
    } cases[] = {
        {"D24S8", {D3DFMT_D24S8, D3DFMT_D16}, true},
        {"D24X4S4", {D3DFMT_D24X4S4, D3DFMT_D16}, true},
        {"D15S1 only", {D3DFMT_D15S1, D3DFMT_D16}, false},
        {"no stencil", {D3DFMT_D24X8, D3DFMT_D16}, false},
    };
    // The adapter's configuration is shared by the whole process, so it is copied here and put
    // back after the loop.
    const D3D9::AdapterConfig original = D3D9::GetAdapterConfig(0);
    for (const FormatCase& c : cases) {
        D3D9::AdapterConfig config = original;
        config.depthStencilFormats = c.formats;
        D3D9::SetAdapterConfig(0, config);
        EXPECT_EQ(ZK.Shadows.ValidateStencilBuffer(), c.valid) << c.name << ", windowed";
        ZK.Config.Windowed = 0;
        // The answer has to be the same in both window modes; the flag returns to windowed before
        // the next format.
        EXPECT_EQ(ZK.Shadows.ValidateStencilBuffer(), c.valid) << c.name << ", full screen";
        ZK.Config.Windowed = 1;
    }
    D3D9::SetAdapterConfig(0, original);
    // Full screen needs a 640 x 480 mode of the colour depth.
    ZK.Config.Windowed = 0;
    ZK_MODE_DESCRIPTION saved[ZKEngine::MaxModes];
    std::copy(std::begin(ZK.Modes), std::end(ZK.Modes), saved);
    // Changing the width of all 640 x 480 entries to 641 takes the size off the list at every
    // colour depth, while the rest of the table stays as it was.
    for (ZK_MODE_DESCRIPTION& mode : ZK.Modes)
        if (mode.Width == 640 && mode.Height == 480)
            mode.Width = 641;
    EXPECT_FALSE(ZK.Shadows.ValidateStencilBuffer());
    std::copy(std::begin(saved), std::end(saved), ZK.Modes);
    // With the table restored and nothing else changed the check succeeds again, so the refusal
    // came from the mode list alone.
    EXPECT_TRUE(ZK.Shadows.ValidateStencilBuffer());
    ZK.Config.Windowed = 1;
}

} // namespace

} // namespace ShadowVolumeTestFile
