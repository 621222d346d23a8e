// Camera paths: playback (waiting, splines through their points, points that
// would never end), the neighbour and edit operations, the file, and a camera
// that comes back exactly to where it stood when its path ends.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "App/Shell/BL_GameApplication.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Light.h"
#include "Game/Foundation/UserFolders.h"
#include "Presentation/Camera/BL_Camera.h"
#include "Presentation/Camera/BL_CameraPath.h"
#include "World/Environment/BL_Light.h"
#include "Presentation/Input/BL_Input.h"

namespace CameraPathTestFile {

using Zelkor::ZK;

namespace {

// A point whose rows are distinct, recognisable vectors.
BLCameraPathPoint* Point(float base, float speed = 1.0f, float delay = 0.0f) {
    // The point is made on the heap because AddPoint takes a raw pointer; the tests hand it over
    // and do not delete it themselves.
    auto* p = new BLCameraPathPoint;
    D3DXMatrixIdentity(&p->m_Matrix);
    // Each entry is base + 10 x row + column, so row 3 of a point with base 0 reads 30, 31, 32 and
    // a swapped row or column shows up as a wrong number. The fourth column stays as in the
    // identity.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            p->m_Matrix.m[r][c] = base + float(r * 10 + c);
    p->m_fFOV = 1.0f;
    p->m_fSpeed = speed;
    p->m_fDelayTime = delay;
    return p;
}

// Puts the playback state on one point by hand: the start of its segment with its whole delay
// still to wait. The index is not checked, so the path must hold that point; an empty path cannot
// go through here.
void Start(BLCameraPath& path, int index = 0) {
    path.m_iCurrentPoint = index;
    path.m_fSegmentT = 0.0f;
    path.m_fRemainingDelay = path.m_Points[std::size_t(index)]->m_fDelayTime;
}

// Steps until the path ends; the number of steps, or -1 past the limit.
int StepsToEnd(BLCameraPath& path, float dt, int limit = 10000) {
    // The limit turns a path that would play forever into a result of -1 instead of a hung test.
    // The count excludes the step that ended the path, so a path that ends at once gives 0.
    for (int i = 0; i < limit; ++i)
        if (!path.Advance(dt))
            return i;
    return -1;
}

TEST(CameraPathTest, AOnePointPathWaitsItsDelayAndEnds) {
    BLCameraPath path;
    path.AddPoint(Point(0, 1, 0.5f));
    Start(path);
    // Two steps of 0.2 make 0.4, still inside the delay of 0.5; the third makes 0.6 and ends the
    // path, as there is no second point to move to.
    EXPECT_TRUE(path.Advance(0.2f));
    EXPECT_TRUE(path.Advance(0.2f));
    EXPECT_FALSE(path.Advance(0.2f));
    EXPECT_FALSE(BLCameraPath().Advance(0.1f)); // no points at all
}

TEST(CameraPathTest, SplinesPassThroughTheirPointsAndDoubleTheEnds) {
    BLCameraPath path;
    for (float base : {0.0f, 100.0f, 250.0f, 300.0f})
        path.AddPoint(Point(base));
    path.m_bUseSplines = true;
    // Four points make three segments, so the loop stops before the last point, which begins none.
    for (int i = 0; i < 3; ++i) {
        Start(path, i);
        // A step of zero leaves t at 0, where a Catmull-Rom spline gives the segment's own first
        // point, so the rows can be compared exactly.
        ASSERT_TRUE(path.Advance(0.0f));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(path.m_CurrentMatrix.m[r][c], path.m_Points[i]->m_Matrix.m[r][c]);
    }
    // Halfway along the first segment the first point stands in for the one before it.
    Start(path, 0);
    // Set after Start, which would put t back to 0. The zero step then evaluates the pose here
    // without moving on.
    path.m_fSegmentT = 0.5f;
    ASSERT_TRUE(path.Advance(0.0f));
    // These are row 0 of the points with bases 0, 100 and 250. At t 0.5 the weights are -1, 9, 9
    // and -1 sixteenths, so x is (900 - 250) / 16 = 40.625, where a straight line would give 50.
    const D3DXVECTOR3 p0(0, 1, 2), p2(100, 101, 102), p3(250, 251, 252);
    D3DXVECTOR3 expected;
    D3DXVec3CatmullRom(&expected, &p0, &p0, &p2, &p3, 0.5f);
    EXPECT_EQ(path.m_CurrentMatrix._11, expected.x);
    EXPECT_EQ(path.m_CurrentMatrix._13, expected.z);
    // The fourth column is never written.
    EXPECT_EQ(path.m_CurrentMatrix._44, 1.0f);
}

TEST(CameraPathTest, LinearPathsAdvanceBySpeedAndMoveOn) {
    BLCameraPath path;
    path.AddPoint(Point(0, 2.0f));
    path.AddPoint(Point(10, 2.0f, 0.25f));
    path.AddPoint(Point(20));
    Start(path);
    ASSERT_TRUE(path.Advance(0.25f)); // t 0 -> 0.5
    EXPECT_FLOAT_EQ(path.m_fSegmentT, 0.5f);
    ASSERT_TRUE(path.Advance(0.3f)); // pose at t 0.5, then t 1.1: next point
    // The pose is taken before t moves. Row 0 runs from 0 to 10, so t 0.5 gives 5, although the
    // same call has already gone on to the second point.
    EXPECT_FLOAT_EQ(path.m_CurrentMatrix._11, 5.0f);
    EXPECT_EQ(path.m_iCurrentPoint, 1);
    // What is left over past t 1 is carried into the next segment and not dropped.
    EXPECT_NEAR(path.m_fSegmentT, 0.1f, 1e-6f);
    // Arriving at a point loads that point's own delay, still whole after this call.
    EXPECT_FLOAT_EQ(path.m_fRemainingDelay, 0.25f);
}

TEST(CameraPathTest, PointsThatCouldNeverFinishAreLeftBehind) {
    struct Case {
        const char* name;
        float speed, delay;
    };
    // At speed 0 t would stay where it is, and at -3 it would run backwards; neither would reach
    // the end of a segment by itself.
    const Case cases[] = {{"zero speed", 0.0f, 0.0f},
                          {"negative speed", -3.0f, 0.0f},
                          {"negative delay skips the point", 1.0f, -1.0f}};
    for (const Case& c : cases) {
        BLCameraPath path;
        path.AddPoint(Point(0, c.speed, c.delay));
        path.AddPoint(Point(10, c.speed, c.delay));
        path.AddPoint(Point(20, c.speed, 0.0f));
        Start(path);
        // The limit of 10000 steps at 1/60 allows about 167 units of path time. Only the fact that
        // the path ends is checked, not when.
        EXPECT_NE(StepsToEnd(path, 1.0f / 60.0f), -1) << c.name;
    }
}

TEST(CameraPathTest, NeighboursAndEdits) {
    BLCameraPath path;
    path.AddPoint(Point(0));
    path.AddPoint(Point(10));
    // The pointers are taken before the edits, since an insertion shifts the indices.
    BLCameraPathPoint* first = path.m_Points[0];
    BLCameraPathPoint* last = path.m_Points[1];
    // This point is not added to the path, so looking it up must fail just as it does for null.
    BLCameraPathPoint stranger;
    EXPECT_EQ(path.GetPrevPoint(first), nullptr);
    EXPECT_EQ(path.GetNextPoint(last), nullptr);
    EXPECT_EQ(path.GetNextPoint(first), last);
    EXPECT_EQ(path.GetPrevPoint(last), first);
    EXPECT_EQ(path.GetNextPoint(&stranger), nullptr);
    EXPECT_EQ(path.GetPrevPoint(nullptr), nullptr);

    // The list becomes first, copy, last. The copy is an object of its own with the same matrix,
    // which the next checks tell apart by address and by value.
    path.InsertCopyBefore(last);
    ASSERT_EQ(path.m_Points.size(), 3u);
    EXPECT_NE(path.m_Points[1], last);
    EXPECT_EQ(path.m_Points[1]->m_Matrix, last->m_Matrix);
    // For a point outside the path both edits do nothing, so the size stays 3.
    path.InsertCopyBefore(&stranger);
    path.RemovePoint(&stranger);
    EXPECT_EQ(path.m_Points.size(), 3u);
    // Leaves copy and last, which puts last at index 1 again. The pointer first is not used after
    // this call.
    path.RemovePoint(first);
    EXPECT_EQ(path.m_Points.size(), 2u);
    EXPECT_EQ(path.m_Points[1], last);
}

// Replaces the engine's error handler with one that collects the messages, so a test can tell a
// load that fails silently from one that reports an error.
class CameraPathFileTest : public testing::Test {
protected:
    void SetUp() override {
        Fatal.clear();
        ZK.RegisterErrorHandler([](const char* text, const char* caption) {
            Fatal.push_back(std::string(caption) + ": " + text);
        });
    }
    // The handler belongs to the engine object shared by the tests, so it is taken out again after
    // each one.
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary: it is closed at the end of this statement, so the text is on
        // disk before a test loads the file.
        std::ofstream(Folders.Temp.Path + "/" + name) << text;
    }
    std::string Path(const std::string& name) const { return Folders.Temp.Path + "/" + name; }

    UserFolders Folders;
    // Static because the handler is a lambda without captures and cannot reach a fixture object.
    // It therefore outlives each test, and SetUp has to clear it.
    static inline std::vector<std::string> Fatal;
};

TEST_F(CameraPathFileTest, SavedPathsReadBack) {
    BLCameraPath path;
    path.m_bUseSplines = true;
    path.AddPoint(Point(1, 0.5f, 2.0f));
    // A negative delay makes playback skip the point, but the file must keep it as it is.
    path.AddPoint(Point(7, 3.0f, -1.0f));
    path.m_Points[1]->m_fFOV = 0.75f;
    ASSERT_TRUE(path.Save(Path("Camera_Path.xml")));

    BLCameraPath read;
    ASSERT_TRUE(read.Load(Path("Camera_Path.xml")));
    EXPECT_TRUE(read.m_bUseSplines);
    ASSERT_EQ(read.m_Points.size(), 2u);
    EXPECT_EQ(read.m_Points[0]->m_Matrix, path.m_Points[0]->m_Matrix);
    EXPECT_EQ(read.m_Points[1]->m_fSpeed, 3.0f);
    EXPECT_EQ(read.m_Points[1]->m_fDelayTime, -1.0f);
    EXPECT_EQ(read.m_Points[1]->m_fFOV, 0.75f);
    EXPECT_EQ(read.m_strFileName, Path("Camera_Path.xml"));
    EXPECT_TRUE(Fatal.empty());
}

TEST_F(CameraPathFileTest, DefaultsAndBadFiles) {
    // Only one matrix entry is given, so the other values checked must come from the defaults. The
    // attribute m30 counts rows and columns from zero; the same entry is _41 in the matrix, which
    // counts from one.
    Write("defaults.xml", "<CameraPath><PathPoint m30=\"5\"/></CameraPath>");
    BLCameraPath path;
    ASSERT_TRUE(path.Load(Path("defaults.xml")));
    ASSERT_EQ(path.m_Points.size(), 1u);
    EXPECT_EQ(path.m_Points[0]->m_fSpeed, 1.0f);
    EXPECT_FLOAT_EQ(path.m_Points[0]->m_fFOV, 60.0f * 3.14159265f / 180.0f);
    EXPECT_EQ(path.m_Points[0]->m_fDelayTime, 0.0f);
    EXPECT_EQ(path.m_Points[0]->m_Matrix._41, 5.0f);

    // Missing: false, silently, and the path keeps what it had.
    EXPECT_FALSE(path.Load(Path("missing.xml")));
    EXPECT_EQ(path.m_Points.size(), 1u);
    EXPECT_TRUE(Fatal.empty());

    Write("other.xml", "<Scene><PathPoint/></Scene>");
    EXPECT_FALSE(path.Load(Path("other.xml")));
    // Unlike a missing file, a readable one with the wrong root element costs the path its old
    // points, though it is refused just as silently.
    EXPECT_TRUE(path.m_Points.empty());
    EXPECT_TRUE(Fatal.empty());

    Write("broken.xml", "<CameraPath><PathPoint>");
    EXPECT_FALSE(path.Load(Path("broken.xml")));
    // An assertion, because the next check indexes the first message.
    ASSERT_EQ(Fatal.size(), 1u);
    EXPECT_EQ(Fatal[0], "Error: Error reading file \"" + Path("broken.xml") +
                            "\" (possibly there is unclosed tag in file or MS XML Parser 4 is "
                            "not installed)");
}

class CameraTest : public testing::Test {
protected:
    // Built with the fixture, so the folders exist before any object a test body makes and outlive
    // them all.
    UserFolders Folders;
};

TEST_F(CameraTest, APathLeavesTheCameraExactlyWhereItWas) {
    BLGameApplication app;
    BLInput input;
    BLCamera camera("Cut");
    camera.m_iNormalMode = 0;
    Zelkor::ZKCamera& view = *camera.GetEngineCamera();
    // Values such as 0.1 and 1/3 have no exact float form, so a pose worked out again instead of
    // restored would be likely to miss the exact comparisons at the end.
    view.Position = D3DXVECTOR3(0.1f, 200.3f, -7.7f);
    view.Target = D3DXVECTOR3(1.0f / 3.0f, 2, 3);
    view.UpVector = D3DXVECTOR3(0, 0.99f, 0.1f);
    view.Rotation = D3DXVECTOR3(12.5f, 33.25f, -1);
    view.Mode = 0;
    const D3DXVECTOR3 position = view.Position, target = view.Target, up = view.UpVector,
                      rotation = view.Rotation;

    BLCameraPath path;
    path.AddPoint(Point(1000));
    path.AddPoint(Point(2000));
    path.m_Points[0]->m_fFOV = 0.5f;
    camera.StartCameraPath(&path);
    Start(path);
    EXPECT_FALSE(input.m_bEnabled); // the player waits while the path plays
    camera.UpdateCamera(1.0f);
    EXPECT_TRUE(camera.IsPathRunning());
    EXPECT_EQ(view.Position, D3DXVECTOR3(1030, 1031, 1032)); // row 3 of the first point
    // The target is (1030, 1031, 1032) + (1020, 1021, 1022), one step from the position along row
    // 2 of the matrix.
    EXPECT_EQ(view.Target, D3DXVECTOR3(2050, 2052, 2054));   // row 3 + row 2
    EXPECT_EQ(view.FieldOfView, 0.5f);
    EXPECT_EQ(view.Mode, 1);
    int frames = 0;
    // The frame limit keeps a path that does not end from hanging the test; the assertion after
    // the loop then fails.
    while (camera.IsPathRunning() && frames < 1000) {
        camera.UpdateCamera(1.0f);
        ++frames;
    }
    ASSERT_FALSE(camera.IsPathRunning());
    EXPECT_EQ(view.Position, position);
    EXPECT_EQ(view.Target, target);
    EXPECT_EQ(view.UpVector, up);
    EXPECT_EQ(view.Rotation, rotation);
    EXPECT_EQ(view.Mode, 0);
    EXPECT_TRUE(input.m_bEnabled);
}

TEST_F(CameraTest, AStraightDownSunMovesTheShadowLightAlongZ) {
    BLGameApplication app;
    BLLight sun;
    app.m_pSunLight = &sun;
    BLCamera camera("Main");
    camera.m_iMovementKind = 1;
    camera.GetEngineCamera()->Target = D3DXVECTOR3(300, 0, 400);
    struct Case {
        D3DXVECTOR3 sun, light;
    };
    // The light stands 20000 from the target against the sun's direction: for (0.6, -0.8, 0) that
    // is 300 - 12000 in x and 16000 in y. Straight down would give z 400, and the expected 410 is
    // the shift of 10 along z.
    const Case cases[] = {
        {{0, -1, 0}, {300, 20000, 410}},
        {{0.6f, -0.8f, 0}, {300 - 12000, 16000, 400}},
    };
    for (const Case& c : cases) {
        sun.m_pLight->Direction = c.sun;
        camera.m_pShadow->Update(camera);
        EXPECT_NEAR(ZK.ShadowMapEngine.LightPosition.x, c.light.x, 1e-2f);
        EXPECT_NEAR(ZK.ShadowMapEngine.LightPosition.y, c.light.y, 1e-2f);
        EXPECT_NEAR(ZK.ShadowMapEngine.LightPosition.z, c.light.z, 1e-2f);
        EXPECT_EQ(ZK.ShadowMapEngine.LightTarget, D3DXVECTOR3(300, 0, 400));
    }
    // A camera that is not strategic focuses on its own position.
    camera.m_iMovementKind = 2;
    camera.GetEngineCamera()->Position = D3DXVECTOR3(-5, 9, 7);
    camera.m_pShadow->Update(camera);
    // The focus takes x and z from the position and drops its height of 9 to 0.
    EXPECT_EQ(ZK.ShadowMapEngine.LightTarget, D3DXVECTOR3(-5, 0, 7));
    // The light is declared after the application and so destroyed before it; the pointer must not
    // outlast it.
    app.m_pSunLight = nullptr;
}

TEST_F(CameraTest, SceneElementRoundTrip) {
    BLCamera camera("MainGame");
    Zelkor::ZKCamera& view = *camera.GetEngineCamera();
    view.NearClip = 3, view.FarClip = 9000, view.FieldOfView = 0.8f, view.Mode = 0, view.Loop = 5;
    // The new camera below has to take these from the element. The 0.8 set above is not exact in
    // binary, so comparing it exactly requires the file text to carry enough digits.
    camera.m_fScrollSpeed = 12, camera.m_fDollySpeed = 0.25f;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Cameras");
    doc->SetRoot(root);
    TXMLNode* element = camera.Save(root);
    EXPECT_EQ(element->GetAttribute("Name", ""), "MainGame");
    EXPECT_EQ(element->GetAttribute("Type", ""), "UNKNOWN");

    // Given another name on purpose, so that the name checked below can only come from the
    // element.
    BLCamera copy("other");
    copy.Load(element);
    EXPECT_EQ(copy.GetName(), "MainGame");
    const Zelkor::ZKCamera& v = *copy.GetEngineCamera();
    EXPECT_EQ(v.NearClip, 3.0f);
    EXPECT_EQ(v.FarClip, 9000.0f);
    EXPECT_EQ(v.FieldOfView, 0.8f);
    EXPECT_EQ(v.Mode, 0);
    EXPECT_EQ(v.Loop, 5);
    EXPECT_EQ(copy.m_fScrollSpeed, 12.0f);
    EXPECT_EQ(copy.m_fDollySpeed, 0.25f);
}

} // namespace

} // namespace CameraPathTestFile
