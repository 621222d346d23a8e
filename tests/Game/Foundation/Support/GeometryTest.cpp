// The game's geometry helpers: angle differences, the cell walk (with its
// guard against a walk that loses its end), arcs, ground picking with and
// without a terrain, projection behind the camera, line intersections and the
// tangent path around a turning circle.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/State/ZK_Viewport.h"
#include "Game/Foundation/UserFolders.h"
#include "Game/World/Environment/TerrainWorld.h"

namespace GeometryTestFile {

using Zelkor::ZK;

namespace {

std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GeometryTest, AngleDifferences) {
    struct Case {
        float a, b, expected;
    };
    const Case cases[] = {
        {350, 10, 20},  {10, 350, -20}, {0, 900, 180}, {0, -540, -180},
        {0, 181, -179}, {0, -181, 179}, {45, 45, 0},   {0, 720, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BL_Util::AngleDiffDegrees(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
}

TEST(GeometryTest, SmallOperations) {
    EXPECT_EQ(BL_Util::GetYawDegrees({1, 0, 0}), 90.0f);
    EXPECT_EQ(BL_Util::GetYawDegrees({-1, 0, 0}), -90.0f);
    EXPECT_NEAR(BL_Util::GetYawDegrees({1, 0, 1}), 45.0f, 1e-4f);
    // A line of two equal points measures to the point itself.
    EXPECT_FLOAT_EQ(BL_Util::DistancePointToLine2D({1, 1}, {1, 1}, {4, 5}), 5.0f);
    EXPECT_FLOAT_EQ(BL_Util::DistancePointToLine2D({0, 0}, {10, 0}, {3, -2}), 2.0f);
    EXPECT_TRUE(BL_Util::IsWithinRadiusXZ({0, 50, 0}, {3, -9, 4}, 5.0f));
    EXPECT_FALSE(BL_Util::IsWithinRadiusXZ({0, 0, 0}, {3, 0, 4.01f}, 5.0f));
    const D3DXVECTOR3 r = BL_Util::RotateY({1, 2, 0}, 3.14159265f * 0.5f);
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
    EXPECT_EQ(r.y, 2.0f);
    // Rectangle (0,0)-(10,4) on the ground.
    const D3DXVECTOR3 c1(0, 0, 0), c2(10, 0, 0), c3(10, 0, 4), c4(0, 0, 4);
    EXPECT_TRUE(BL_Util::IsPointInRectXZ(c1, c2, c3, c4, {5, 99, 2}));
    EXPECT_FALSE(BL_Util::IsPointInRectXZ(c1, c2, c3, c4, {11, 0, 2}));
}

TEST(GeometryTest, DirectionsToAngles) {
    struct Case {
        D3DXVECTOR3 d, expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}},   {{1, 0, 0}, {0, 90, 0}},  {{-1, 0, 0}, {0, -90, 0}},
        {{0, 1, 1}, {-45, 0, 0}}, {{0, -1, 1}, {45, 0, 0}}, {{0, 5, 0}, {-90, 0, 0}},
        {{0, 0, 0}, {0, 0, 0}}, // coincident points: no angles, no NaN
    };
    for (const Case& c : cases) {
        const D3DXVECTOR3 a = BL_Util::DirectionToAngles(c.d);
        EXPECT_NEAR(a.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(a.y, c.expected.y, 1e-3f);
        EXPECT_EQ(a.z, 0.0f);
    }
    EXPECT_EQ(BL_Util::DirectionToAngles2({0, 0, 0}), D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 b = BL_Util::DirectionToAngles2({0, 1, 1});
    EXPECT_NEAR(b.y, -90.0f, 1e-3f);
    EXPECT_NEAR(b.z, 45.0f, 1e-3f);
}

TEST(GeometryTest, CellWalks) {
    using Cell = BL_Util::GridCell;
    struct Case {
        const char* name;
        D3DXVECTOR2 begin, end;
        std::vector<Cell> expected;
    };
    const Case cases[] = {
        {"inside one cell", {0.2f, 0.3f}, {0.8f, 0.9f}, {{0, 0}}},
        {"to the neighbour", {0.5f, 0.5f}, {1.5f, 0.5f}, {{0, 0}, {1, 0}}},
        {"through a corner", {0.5f, 0.5f}, {2.5f, 2.5f}, {{0, 0}, {1, 1}, {2, 2}}},
        {"long and shallow",
         {0.5f, 0.5f},
         {6.5f, 1.5f},
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
        {"backwards", {3.5f, 2.5f}, {1.5f, 2.5f}, {{3, 2}, {2, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        std::vector<Cell> cells;
        BL_Util::GetSegmentIntersectedCellsList(cells, c.begin * 10.0f, c.end * 10.0f, {0, 0},
                                                10.0f, 10.0f);
        EXPECT_EQ(cells, c.expected) << c.name;
    }
    // The origin shifts the grid.
    std::vector<Cell> cells;
    BL_Util::GetSegmentIntersectedCellsList(cells, {105, 205}, {115, 205}, {100, 200}, 10, 10);
    EXPECT_EQ(cells, (std::vector<Cell>{{0, 0}, {1, 0}}));
}

TEST(GeometryTest, ACellWalkThatLosesItsEndStopsAndSaysSo) {
    UserFolders folders;
    // Truncation puts (-5, 25) into cell (0, 2) while the segment really ends
    // in cell (-1, 2): the walk passes beside its end cell.
    std::vector<BL_Util::GridCell> cells;
    BL_Util::GetSegmentIntersectedCellsList(cells, {5, 5}, {-5, 25}, {0, 0}, 10, 10);
    EXPECT_LE(cells.size(), 1u + 2u + 2u); // begin cell plus the guard's steps
    EXPECT_EQ(cells.front(), (BL_Util::GridCell{0, 0}));
    // A cell size of zero cannot be walked at all.
    std::vector<BL_Util::GridCell> none;
    BL_Util::GetSegmentIntersectedCellsList(none, {5, 5}, {50, 5}, {0, 0}, 0.0f, 10.0f);
    EXPECT_TRUE(none.empty());
    BL_Util::CloseGameLogs();
    const std::string log = Text(folders.State() + "path_log.txt");
    EXPECT_NE(log.find("**** BL_Util::GetSegmentIntersectedCellsList fails! dump input data:"),
              std::string::npos);
    EXPECT_NE(log.find("iBegin=5,5; iEnd=-5,25; iGreenOrigin=0,0"), std::string::npos);
    EXPECT_NE(log.find("Function aborting to avoid full falling!"), std::string::npos);
}

TEST(GeometryTest, Arcs) {
    const float pi = 3.14159265f;
    // Both angles round to the same step: nothing.
    BL_Util::BuildArcPoints({0, 0, 0}, 10, 0.01f, 0.05f, 0, 0, 24);
    EXPECT_TRUE(BL_Util::GetArcPoints().empty());
    // A whole ring of 24 segments ends and closes on its first point.
    BL_Util::BuildArcPoints({100, 7, 50}, 10, 0.0f, 2.0f * pi, 2.0f, 0, 24);
    const auto& ring = BL_Util::GetArcPoints();
    ASSERT_EQ(ring.size(), 25u);
    EXPECT_NEAR(ring.front().x, ring.back().x, 1e-4f);
    EXPECT_NEAR(ring.front().z, ring.back().z, 1e-4f);
    EXPECT_NEAR(ring.front().x, 100.0f, 1e-4f); // sin(0)
    EXPECT_NEAR(ring.front().z, 60.0f, 1e-4f);  // cos(0)
    EXPECT_EQ(ring.front().y, 9.0f);            // centre height plus the lift
    // A quarter that wraps from step 23 over 0 to step 2.
    BL_Util::BuildArcPoints({0, 0, 0}, 1, 23.0f * 2.0f * pi / 24.0f, 2.0f * 2.0f * pi / 24.0f, 0, 0,
                            24);
    EXPECT_EQ(BL_Util::GetArcPoints().size(), 4u);
    // No segments: nothing, and no division by zero.
    BL_Util::BuildArcPoints({0, 0, 0}, 1, 0, 1, 0, 0, 0);
    EXPECT_TRUE(BL_Util::GetArcPoints().empty());
}

TEST(GeometryTest, SegmentsAndRectangles) {
    D3DXVECTOR2 point(7, 7);
    float a = 3, b = 4;
    EXPECT_FALSE(BL_Util::IntersectSegments2D({0, 0}, {1, 1}, {0, 1}, {2, 2}, point, a, b));
    EXPECT_EQ(point, D3DXVECTOR2(7, 7));
    ASSERT_TRUE(BL_Util::IntersectSegments2D({0, 0}, {1, 0}, {5, -5}, {0, 1}, point, a, b));
    EXPECT_EQ(point, D3DXVECTOR2(5, 0));
    EXPECT_FLOAT_EQ(a, 5.0f);

    std::vector<D3DXVECTOR3> hits{{1, 1, 1}};
    BL_Util::GetLineRectIntersections({0, 0}, {0, 0}, {0, 0}, {10, 10}, hits);
    EXPECT_TRUE(hits.empty());
    BL_Util::GetLineRectIntersections({-5, 5}, {15, 5}, {0, 0}, {10, 10}, hits);
    EXPECT_EQ(hits, (std::vector<D3DXVECTOR3>{{0, 0, 5}, {10, 0, 5}}));
    BL_Util::GetLineRectIntersections({0, 0}, {1, 1}, {0, 0}, {10, 10}, hits);
    EXPECT_EQ(hits, (std::vector<D3DXVECTOR3>{{0, 0, 0}, {10, 0, 10}, {0, 0, 0}, {10, 0, 10}}));
}

TEST(GeometryTest, TangentPathAroundACircle) {
    const float pi = 3.14159265f;
    for (int clockwise : {0, 1}) {
        auto& path = BL_Util::GetTurningPath();
        path.clear();
        const D3DXVECTOR2 centre(0, 0), s(100, 0);
        const D3DXVECTOR2 e = clockwise ? D3DXVECTOR2(0, -100) : D3DXVECTOR2(0, 100);
        BL_Util::BuildTangentArcPath(s, e, centre, clockwise, pi / 8.0f);
        ASSERT_GE(path.size(), 4u);
        EXPECT_EQ(path.front(), s);
        EXPECT_EQ(path.back(), e);
        // Every corner lies outside the circle, on the turning side, no
        // further out than a corner of the step would put it.
        for (std::size_t i = 1; i + 1 < path.size(); ++i) {
            const float r = D3DXVec2Length(&path[i]);
            EXPECT_GE(r, 100.0f - 1e-2f);
            EXPECT_LE(r, 100.0f / std::cos(pi / 16.0f) + 1e-2f);
            EXPECT_TRUE(clockwise ? path[i].y <= 0.01f : path[i].y >= -0.01f);
        }
    }
    // A step of zero goes straight from s to e through one corner.
    auto& path = BL_Util::GetTurningPath();
    path.clear();
    BL_Util::BuildTangentArcPath({100, 0}, {0, 100}, {0, 0}, 0, 0.0f);
    EXPECT_EQ(path.size(), 3u);
    EXPECT_NEAR(path[1].x, 100.0f, 1e-3f);
    EXPECT_NEAR(path[1].y, 100.0f, 1e-3f);
}

class PickingTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Viewport.CenterX = 320, Viewport.CenterY = 240;
        Viewport.HalfWidth = 320, Viewport.HalfHeight = 240;
        ZK.CurrentViewport = &Viewport;
    }
    void TearDown() override {
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        Fixture::TearDown();
    }
    // A camera that sees 90 degrees each way: camera space is view space.
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
        ZK.CameraMatrix = ZK.ViewMatrix;
    }
    // A camera as ZKCamera makes it: the view, then the perspective scale of
    // its field of view (k across, k times the aspect ratio up).
    void LookWith(float fov, float aspect, const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        const D3DXVECTOR3 up(0, 1, 0);
        D3DXMatrixLookAtLH(&ZK.ViewMatrix, &eye, &at, &up);
        const float k = 1.0f / std::tan(fov * 0.5f);
        D3DXMATRIX scale;
        D3DXMatrixIdentity(&scale);
        scale._11 = k;
        scale._22 = k * aspect;
        ZK.CameraMatrix = ZK.ViewMatrix * scale;
        D3DXMatrixIdentity(&Projection);
        Projection._11 = k, Projection._22 = k * aspect, Projection._33 = 1.0f,
        Projection._34 = 1.0f, Projection._44 = 0.0f, Projection._43 = -1.0f;
    }
    // Where the device draws a world point: view and projection, divided by w.
    D3DXVECTOR2 Drawn(const D3DXVECTOR3& world) const {
        D3DXVECTOR4 clip;
        const D3DXMATRIX both = ZK.ViewMatrix * Projection;
        D3DXVec3Transform(&clip, &world, &both);
        return {320.0f + 320.0f * clip.x / clip.w, 240.0f - 240.0f * clip.y / clip.w};
    }
    D3DXMATRIX Projection;
    Zelkor::ZKViewport Viewport;
};

TEST_F(PickingTest, TheGroundUnderTheCursor) {
    Make(16, 100, 1.0f, [](int, int) { return std::uint16_t(30); });
    const float ground = Terrain->GetHeight(800, 800);
    Look({800, 2000, 800}, {800, 0, 800.01f}, {0, 0, 1});
    D3DXVECTOR3 point(1, 2, 3);
    ASSERT_TRUE(BL_Util::ScreenToGroundPlane(320, 240, 60000, point));
    EXPECT_NEAR(point.x, 800.0f, 1.0f);
    EXPECT_NEAR(point.z, 800.0f, 1.0f);
    EXPECT_EQ(point.y, Terrain->GetHeight(point.x, point.z));
    EXPECT_NEAR(point.y, ground, 1e-3f);

    // Looking up, the ray never meets the ground: the point stays.
    Look({800, 2000, 800}, {800, 4000, 800.01f}, {0, 0, 1});
    point = D3DXVECTOR3(1, 2, 3);
    EXPECT_FALSE(BL_Util::ScreenToGroundPlane(320, 240, 60000, point));
    EXPECT_EQ(point, D3DXVECTOR3(1, 2, 3));
}

TEST_F(PickingTest, WithoutATerrainThePointLiesFarAlongTheRay) {
    Zelkor::ZKCamera camera;
    camera.Position = D3DXVECTOR3(10, 20, 30);
    ZK.CurrentCamera = &camera;
    Look({10, 20, 30}, {10, 20, 31}, {0, 1, 0});
    D3DXVECTOR3 point;
    ASSERT_TRUE(BL_Util::ScreenToGroundPlane(320, 240, 60000, point));
    EXPECT_NEAR(point.x, 10.0f, 1e-2f);
    EXPECT_NEAR(point.y, 20.0f, 1e-2f);
    EXPECT_NEAR(point.z, 60030.0f, 1e-1f);
}

// The screen point of a world point and the ground under a screen point
// follow the camera's field of view and aspect ratio, as the drawing does.
TEST_F(PickingTest, ScreenPointsFollowTheCamerasFieldOfView) {
    Make(16, 100, 1.0f, [](int, int) { return std::uint16_t(30); });
    const float fovs[] = {0.6f, 1.0f, 1.5707964f};
    for (float fov : fovs) {
        LookWith(fov, 640.0f / 480.0f, {800, 900, 200}, {800, 0, 1000});
        for (const D3DXVECTOR3 ground :
             {D3DXVECTOR3(800, 0, 1000), D3DXVECTOR3(900, 0, 700), D3DXVECTOR3(650, 0, 1100)}) {
            const D3DXVECTOR3 world(ground.x, Terrain->GetHeight(ground.x, ground.z), ground.z);
            D3DXVECTOR2 screen;
            bool inFront = false;
            BL_Util::WorldToScreen(world, &inFront, screen);
            EXPECT_TRUE(inFront);
            const D3DXVECTOR2 drawn = Drawn(world);
            EXPECT_NEAR(screen.x, drawn.x, 0.5f) << "fov " << fov;
            EXPECT_NEAR(screen.y, drawn.y, 0.5f) << "fov " << fov;
            D3DXVECTOR3 picked;
            ASSERT_TRUE(BL_Util::ScreenToGroundPlane(int(std::lround(drawn.x)),
                                                     int(std::lround(drawn.y)), 60000, picked));
            EXPECT_NEAR(picked.x, world.x, 8.0f) << "fov " << fov;
            EXPECT_NEAR(picked.z, world.z, 8.0f) << "fov " << fov;
        }
    }
}

TEST_F(PickingTest, ProjectionBehindTheCamera) {
    Look({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    D3DXVECTOR2 screen;
    BL_Util::WorldToScreen({0, 0, -10}, nullptr, screen);
    EXPECT_EQ(screen, D3DXVECTOR2(-FLT_MAX, -FLT_MAX));
    bool inFront = true;
    BL_Util::WorldToScreen({0, 0, -10}, &inFront, screen);
    EXPECT_FALSE(inFront);
    EXPECT_NE(screen.x, -FLT_MAX);
    BL_Util::WorldToScreen({10, 0, 10}, &inFront, screen);
    EXPECT_TRUE(inFront);
    EXPECT_FLOAT_EQ(screen.x, 640.0f);
    EXPECT_FLOAT_EQ(screen.y, 240.0f);
}

} // namespace

} // namespace GeometryTestFile
