// Entities on the recording device: creation, keyframe animation, overlays,
// the visibility test, point and region selection, the choice of drawing
// path, normal normalisation for scaled segments and the device lights.
#include "Engine/Core/Meshes/MeshFixture.h"

#include "Core/Scene/ZK_Entity.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace EntityTestFile {

namespace {

using namespace MeshTesting;
using PipelineTesting::g_draws;
using PipelineTesting::PipelineFixture;
namespace D3D9 = Platform::D3D9;

class EntityTest : public PipelineFixture {
protected:
    void SetUp() override {
        // The base goes first, so that the view and material settings below are not replaced by
        // its own setup.
        PipelineFixture::SetUp();
        // Looking down +z from the origin, a square view of 90 degrees.
        scene.camera.SetPosition({0, 0, 0});
        scene.camera.SetTarget({0, 0, 1});
        scene.camera.SetFieldOfView(D3DX_PI / 2);
        scene.camera.SetAspectRatio(1);
        // The setters only change the camera; activation publishes the matrices and frustum that
        // the entities are transformed and tested with.
        scene.camera.SetActive();
        material.SetRenderMethod(5); // GOURAUD
        material.Power = 0;
    }
    // The cube reaches 1 unit from its centre each way. Object and entity can share a name because
    // resources are looked up by name and type together.
    ZKEntity* Cube(const char* name, D3DXVECTOR3 at) {
        ZKObject* object = MakeCube(name, &material);
        ZKEntity* entity = ZK.CreateEntity(object, name);
        entity->SetPosition(at);
        return entity;
    }
    std::vector<std::string> Calls(const std::string& prefix) {
        return PipelineFixture::Calls(prefix);
    }
    ZKMaterial material;
};

// An object whose one segment has position keys from (0,0,0) at frame 0 to
// (100,0,0) at frame 100, straight lines.
ZKObject* Walker(const char* name, bool loop) {
    // A typed null, so the segment gets a face without a material.
    ZKMaterial* none = nullptr;
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* s = object->AddSegment("leg");
    FillSegment(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {none});
    s->Flags = loop ? static_cast<int>(ZK_SEGMENT_LOOP) : 0;
    // The pivot is taken off the animated position, so a segment whose keys stay at y = 0 ends up
    // at y = -1.
    s->Pivot = {0, 1, 0};
    auto* k0 = s->Keyframes->PositionKeys->AddKey();
    auto* k1 = s->Keyframes->PositionKeys->AddKey();
    // Only the second key is filled in; the first relies on its defaults, frame 0 at the origin.
    k1->Frame = 100, k1->Position = {100, 0, 0};
    k0->Flags = k1->Flags = ZK_KEY_LINEAR;
    // This is the length of the loop: frame 150 wraps to 50 in a looping segment, while others
    // hold the pose of frame 100.
    object->LastKeyframe = 100;
    return object;
}

TEST_F(EntityTest, CreationPlacesSegmentsAtTheirStoredTranslation) {
    ZKObject* cube = MakeCube("cube", &material);
    // The stored segment matrix keeps its translation in the fourth column, not in the fourth row
    // where Direct3D matrices have it. Creation has to read it from there.
    cube->Segments[0]->Matrix._14 = 5, cube->Segments[0]->Matrix._24 = 6;
    cube->Segments[0]->Matrix._34 = 7;
    ZKEntity* entity = ZK.CreateEntity(cube, "e");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(ZK.FindResource("e", ZK_RESOURCE_ENTITY), entity);
    const ZKTransformation& t = entity->SegmentTransformations[0];
    EXPECT_EQ(t.Position, D3DXVECTOR3(5, 6, 7));
    EXPECT_EQ(t.Scale, D3DXVECTOR3(1, 1, 1));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(t.RotationMatrix, identity);
    // A new entity starts with its segments marked as changed, so the first transform builds their
    // matrices.
    EXPECT_NE(entity->SegmentFlags[0] & ZK_SEGFLAG_CHANGED, 0u);
    // The addresses are compared: the entity hands out its object's own box, so a change to the
    // object's box shows through.
    EXPECT_EQ(entity->GetBoundingBox(), &cube->BoundingBox);
}

TEST_F(EntityTest, AnimationLoopsOrHoldsPastTheLastKey) {
    struct Case {
        bool Loop;
        float Frame, X;
    };
    // Numbers the names, because each case creates another object and entity.
    int n = 0;
    for (const Case& c :
         {Case{true, 150, 50}, Case{false, 150, 100}, Case{true, 50, 50}, Case{false, 50, 50}}) {
        const std::string name = "walker" + std::to_string(n++);
        ZKEntity* entity = ZK.CreateEntity(Walker(name.c_str(), c.Loop), name.c_str());
        // Creation has already set the mark. It is cleared so that the check below shows Animate
        // setting it.
        entity->SegmentFlags[0] = 0;
        entity->Animate(c.Frame);
        EXPECT_NEAR(entity->SegmentTransformations[0].Position.x, c.X, 1e-4f)
            << "frame " << c.Frame << " loop " << c.Loop;
        EXPECT_EQ(entity->SegmentTransformations[0].Position.y, -1.0f); // minus the pivot
        EXPECT_NE(entity->SegmentFlags[0] & ZK_SEGFLAG_CHANGED, 0u);
    }
}

TEST_F(EntityTest, RotationKeysAreMadeAbsoluteOnceAndDoNotMarkTheSegment) {
    ZKObject* object = Walker("spinner", false);
    ZKSegment* s = object->Segments[0];
    // The key count is held apart from the list, so both have to be emptied together.
    s->Keyframes->PositionKeys->Keys.clear();
    s->Keyframes->PositionKeys->NumKeys = 0;
    // Two relative quarter turns about y.
    ZKQuaternion quarter;
    quarter.FromVector({0, 1, 0}, D3DX_PI / 2);
    for (int k = 0; k < 2; ++k) {
        auto* key = s->Keyframes->RotationKeys->AddKey();
        key->Frame = 10 * k;
        // Rotation2 takes the turn relative to the previous key; Rotation receives the absolute
        // one when an entity is created.
        key->Rotation2 = quarter;
    }
    ZKEntity* entity = ZK.CreateEntity(object, "spinner");
    // Both entities share the object's keys. Adding up the turns again for the second one would
    // spoil the animation of the first, and Converted guards against that.
    ZKEntity* second = ZK.CreateEntity(object, "spinner2"); // converted once only
    (void)second;
    const ZKQuaternion half = s->Keyframes->RotationKeys->GetKey(1)->Rotation;
    // The w of a quaternion is the cosine of half its angle: 0 for half a turn, against about
    // 0.707 if the two quarters had not been combined. The sign is dropped because a quaternion
    // and its negative are the same rotation.
    EXPECT_NEAR(std::fabs(half.w), std::cos(D3DX_PI / 2), 1e-5f); // half a turn
    EXPECT_EQ(s->Keyframes->RotationKeys->Converted, 1);
    // Cleared so that the next check shows Animate leaving it alone: a change of rotation by
    // itself does not set the mark.
    entity->SegmentFlags[0] = 0;
    entity->Animate(10);
    EXPECT_EQ(entity->SegmentFlags[0] & ZK_SEGFLAG_CHANGED, 0u);
    // Half a turn about y: x goes to -x.
    EXPECT_NEAR(entity->SegmentTransformations[0].RotationMatrix._11, -1.0f, 1e-5f);
}

TEST_F(EntityTest, BlendingBetweenAStoredPoseAndTheKeys) {
    ZKEntity* entity = ZK.CreateEntity(Walker("w", false), "w");
    // The caller owns the pose, with one entry for each segment; the walker has one.
    ZKQuaternion rotations[1];
    D3DXVECTOR3 positions[1], scales[1];
    entity->AnimateStore(20, rotations, positions, scales);
    EXPECT_NEAR(positions[0].x, 20, 1e-4f); // before the pivot is taken off
    // Weight 0 gives the stored pose and weight 1 the keys at the given frame. Halfway, the result
    // is 20 + (80 - 20) * 0.5 = 50.
    entity->AnimateBlend(80, rotations, positions, scales, 0);
    EXPECT_NEAR(entity->SegmentTransformations[0].Position.x, 20, 1e-4f);
    entity->AnimateBlend(80, rotations, positions, scales, 1);
    EXPECT_NEAR(entity->SegmentTransformations[0].Position.x, 80, 1e-4f);
    entity->AnimateBlend(80, rotations, positions, scales, 0.5f);
    EXPECT_NEAR(entity->SegmentTransformations[0].Position.x, 50, 1e-4f);
}

TEST_F(EntityTest, OverlaysPlaceTheSpriteCornersOnTheScreen) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("t", ZK_RESOURCE_TEXTURE));
    material.SetTexture(0, texture);
    material.SetRenderMethod(32);
    ZKEntity* overlay = ZK.CreateEntity(ZK.AllocSprite(&material), "overlay");
    // The arguments are left, top, right and bottom in pixels, then the depth.
    overlay->ShowOverlay(10, 20, 110, 70, 1);
    ZK_VERTEX_DATA* d = overlay->Object->Segments[0]->VertexData;
    // The corners run bottom left, bottom right, top right, top left. Vertex 0 is the sprite's
    // centre, which is why the loop reads from index 1.
    const float expected[4][2] = {{10, 70}, {110, 70}, {110, 20}, {10, 20}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d[k + 1].sx, expected[k][0]);
        EXPECT_EQ(d[k + 1].sy, expected[k][1]);
        EXPECT_EQ(d[k + 1].z, 1.0f);
        EXPECT_EQ(d[k + 1].State, 0xFBFF);
    }
    // The screen position is projected back into camera space. The screen is 64 pixels wide with
    // its centre at 32, and at 90 degrees one unit at depth 1 spans 32 pixels, so x = 10 gives
    // -0.6875. The vertical axis is flipped, so y = 70 gives -1.1875.
    EXPECT_FLOAT_EQ(d[1].cx, (10 - 32) / 32.0f);
    EXPECT_FLOAT_EQ(d[1].cy, (32 - 70) / 32.0f);
    material.SetTexture(0, nullptr);
}

TEST_F(EntityTest, VisibilityFollowsTheFrustumUnlessTheSegmentIsAlwaysVisible) {
    ZKEntity* ahead = Cube("ahead", {0, 0, 10});
    ZKEntity* behind = Cube("behind", {0, 0, -10});
    ahead->Transform();
    behind->Transform();
    EXPECT_EQ(ahead->Visible, 1);
    // SegmentFlags belong to the entity and hold the state of its last transform, while the Flags
    // of a segment are settings in the object, shared by its entities.
    EXPECT_NE(ahead->SegmentFlags[0] & ZK_SEGFLAG_VISIBLE, 0u);
    EXPECT_EQ(behind->Visible, 0);
    EXPECT_EQ(behind->SegmentFlags[0] & ZK_SEGFLAG_VISIBLE, 0u);
    g_draws.clear();
    behind->Render();
    EXPECT_TRUE(g_draws.empty());

    behind->Object->Segments[0]->Flags |= ZK_SEGMENT_ALWAYSVISIBLE;
    // The entity has not moved; visibility is settled in Transform, so it has to run again before
    // the new setting counts.
    behind->Transform();
    EXPECT_EQ(behind->Visible, 1);
}

// A body turned a quarter about y; its child arm 2 along its x, turned a quarter about z,
// with turned normals; the arm's child a 2 x 2 sprite 20 below the arm, which the two
// turns carry to 22 behind the body, itself turned a quarter about x.
ZKEntity* Robot(ZKMaterial* material) {
    ZKObject* object = MakeCube("robot", material);
    object->LastKeyframe = -1; // placed by hand, not animated
    ZKSegment* body = object->Segments[0];
    ZKSegment* arm = object->AddSegment("Arm");
    FillSegment(arm, CubeCorners(1), CubeFaces(), {material});
    arm->Flags = ZK_SEGMENT_CHILD | ZK_SEGMENT_TURNEDNORMALS;
    // One normal is set to a known direction, so that its turning can be followed later.
    arm->Vertices[0].nx = 0, arm->Vertices[0].ny = 1, arm->Vertices[0].nz = 0;
    ZKSegment* glow = object->AddSegment("Glow");
    FillSegment(glow, {{0, 0, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                {{2, 1, 3}, {3, 1, 4}}, {material});
    glow->Flags = ZK_SEGMENT_SPRITE | ZK_SEGMENT_CHILD;
    // Both directions of the tree are linked by hand: Child leads down from the body and Parent
    // leads back up.
    body->Child = arm;
    arm->Parent = body;
    arm->Child = glow;
    glow->Parent = arm;
    // Runs once the three segments have their vertices and before the entity takes over the
    // object's box.
    object->CalculateBoundingBox();
    ZKEntity* entity = ZK.CreateEntity(object, "robot");
    // The poses are written after creation, which fills the transformations from the stored
    // segment matrices and would overwrite them.
    D3DXMatrixRotationY(&entity->SegmentTransformations[0].RotationMatrix, D3DX_PI / 2);
    entity->SegmentTransformations[1].Position = {2, 0, 0};
    D3DXMatrixRotationZ(&entity->SegmentTransformations[1].RotationMatrix, D3DX_PI / 2);
    entity->SegmentTransformations[2].Position = {0, -20, 0};
    D3DXMatrixRotationX(&entity->SegmentTransformations[2].RotationMatrix, D3DX_PI / 2);
    // The poses above were written straight into the transformations, which marks nothing. Without
    // the mark, Transform could keep the old matrices.
    for (std::uint32_t& flags : entity->SegmentFlags)
        flags |= ZK_SEGFLAG_CHANGED;
    return entity;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(EntityTest, ChildSegmentsAndSpritesCombineWithTheirParentsAndFlag80EscapesTheDepthCull) {
    // The camera 5 behind the origin: camera space is world space moved by 5 in z.
    scene.camera.SetPosition({0, 0, -5});
    scene.camera.SetTarget({0, 0, 1});
    scene.camera.SetActive();
    // The robot is built anew for each pass, so the flag set in the second one starts from a clean
    // object.
    for (const bool always : {false, true}) {
        SCOPED_TRACE(always ? "sprite always visible" : "sprite culled by depth");
        ZKEntity* entity = Robot(&material);
        ZKSegment* glow = entity->Object->Segments[2];
        if (always)
            glow->Flags |= ZK_SEGMENT_ALWAYSVISIBLE;
        entity->SetPosition({0, 0, 10});
        entity->Transform();
        // The arm sits 2 along the body's turned x: 2 before the body, at world z 8.
        const D3DXMATRIX& arm = entity->SegmentTransformations[1].WorldMatrix;
        // The row-vector turn about y carries x to -z: (2, 0, 0) becomes (0, 0, -2), and the
        // entity's position adds 10.
        ExpectNear({arm._41, arm._42, arm._43}, {0, 0, 8});
        // Its normal matrix is the body's rotation; its own normals turn by both turns:
        // (0, 1, 0) by z to (-1, 0, 0), by y to (0, 0, 1).
        const D3DXMATRIX& normalMatrix = entity->SegmentTransformations[1].NormalMatrix;
        EXPECT_NEAR(normalMatrix._13, -1, 1e-5f);
        const ZK_VERTEX& turned = entity->Object->Segments[1]->Vertices[0];
        ExpectNear({turned.nx2, turned.ny2, turned.nz2}, {0, 0, 1});
        // The sprite, through the arm and the body, stands 12 behind the origin: 7 behind
        // the camera, whose near clip is 1.
        ExpectNear(glow->SpriteCenter, {0, 0, -7});
        // Its own turn comes first: its y axis (z after the turn) ends along the world's x.
        const D3DXMATRIX& sprite = entity->SegmentTransformations[2].WorldMatrix;
        ExpectNear({sprite._21, sprite._22, sprite._23}, {1, 0, 0});
        const std::uint32_t flags = entity->SegmentFlags[2];
        // This is the one result that depends on the setting: the positions and matrices above are
        // the same in both passes.
        EXPECT_EQ((flags & ZK_SEGFLAG_VISIBLE) != 0, always);
        if (always) {
            // Exactly the near bit is expected: the corners lie in front of the near plane, and no
            // side bits may be added.
            for (int corner = 1; corner <= 4; ++corner)
                EXPECT_EQ(glow->VertexData[corner].Outcode, ZK_CLIP_NEAR) << corner;
        }
        // Culling the sprite must not take its parents along: the body and the arm stand in front
        // of the camera.
        EXPECT_NE(entity->SegmentFlags[0] & ZK_SEGFLAG_VISIBLE, 0u);
        EXPECT_NE(entity->SegmentFlags[1] & ZK_SEGFLAG_VISIBLE, 0u);
        EXPECT_EQ(entity->Visible, 1);
        ZKObject* object = entity->Object;
        // The next pass uses the same names again. The entity goes first because it refers to the
        // object.
        ZK.DeleteResource(entity);
        ZK.DeleteResource(object);
    }
}

TEST_F(EntityTest, TransformToWorldSpaceReachesEverySegmentAndPutsTheEngineBack) {
    scene.camera.SetPosition({0, 0, -5});
    scene.camera.SetTarget({0, 0, 1});
    scene.camera.SetActive();
    // Copied beforehand, because the call works in world space by replacing the camera matrix for
    // a while and has to put it back exactly.
    const D3DXMATRIX camera = ZK.CameraMatrix;
    ZKEntity* entity = Robot(&material);
    ZKObject* object = entity->Object;
    object->Segments[2]->Flags |= ZK_SEGMENT_ALWAYSVISIBLE; // cleared afterwards all the same
    entity->SetPosition({0, 0, -30}); // behind the camera: nothing would pass the view test
    // Switched off first, so that the check at the end shows the call switching it on.
    ZK.Settings.HardwarePipeline = 0;
    entity->TransformToWorldSpace();

    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(entity->SegmentFlags[i] & ZK_SEGFLAG_VISIBLE, 0u) << i;
        EXPECT_EQ(object->Segments[i]->Flags & ZK_SEGMENT_ALWAYSVISIBLE, 0u) << i;
    }
    // The body's corner (-1, -1, -1) turned about y and moved: world space, not camera space.
    const ZK_VERTEX_DATA& corner = object->Segments[0]->VertexData[0];
    // The turn takes (-1, -1, -1) to (-1, -1, 1), and the move by -30 gives z = -29. With the
    // camera still applied it would be -24.
    ExpectNear({corner.cx, corner.cy, corner.z}, {-1, -1, -29});
    const D3DXMATRIX& arm = entity->SegmentTransformations[1].WorldMatrix;
    ExpectNear({arm._41, arm._42, arm._43}, {0, 0, -32});
    // The sprite hangs 22 behind the body, 2 from the arm and 20 of its own, so it ends at -30 -
    // 22 = -52.
    ExpectNear(object->Segments[2]->SpriteCenter, {0, 0, -52});
    EXPECT_EQ(0, std::memcmp(&ZK.CameraMatrix, &camera, sizeof camera));
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 1); // switched on, whatever it was
    ZK.DeleteResource(entity);
    ZK.DeleteResource(object);
}

TEST_F(EntityTest, PointSelectionFindsTheNearestAndRegionsStopAtTheirCapacity) {
    ZKEntity* near = Cube("near", {0, 0, 8});
    ZKEntity* far = Cube("far", {0, 0, 20});
    ZKEntity* aside = Cube("aside", {6, 0, 8});
    for (ZKEntity* e : {near, far, aside})
        e->SetSelectionTest(true);
    ZKSelectionTest& selection = ZK.Selection;
    for (int triangles : {0, 1}) {
        // There is room for four, so a count of one comes from keeping the nearest hit and not
        // from the capacity.
        selection.SetMaxEntities(4);
        selection.SetMode(0, triangles);
        selection.SetPoint(32, 32);
        // The second pass needs an empty list, or the hit of the first would still count.
        selection.ClearList();
        selection.SetTest(1);
        // The far cube comes first, so the near one has to replace a hit already recorded. The
        // cube at x = 6 covers no pixel near column 32.
        for (ZKEntity* e : {far, aside, near})
            e->Transform();
        ASSERT_EQ(selection.GetEntityCount(), 1) << "triangle test " << triangles;
        EXPECT_EQ(selection.GetEntity(0), near);
        EXPECT_NEAR(selection.ClosestDistance, 7.0f, 1e-4f); // the front face
        // Elements 0 and 2 are the left and right edges on the screen. At depth 7 the cube's
        // half-width of 1 spans about 4.6 pixels, so they lie on either side of 32.
        EXPECT_LT(near->SelectionRect[0], 32);
        EXPECT_GT(near->SelectionRect[2], 32);
    }
    // Region over the whole screen, room for two.
    selection.SetMaxEntities(2);
    selection.SetMode(1, 0);
    selection.SetRegion({0, 0, 0}, {63, 63, 1000});
    selection.ClearList();
    // A region keeps entities in the order they are transformed, without sorting by distance, so
    // the third one finds the list full.
    for (ZKEntity* e : {near, far, aside})
        e->Transform();
    EXPECT_EQ(selection.GetEntityCount(), 2);
    EXPECT_EQ(selection.GetEntity(0), near);
    EXPECT_EQ(selection.GetEntity(1), far);
    // The selection belongs to the global engine; left on, it would go on collecting entities in
    // later transforms.
    selection.SetTest(0);
}

TEST_F(EntityTest, PathsHiddenEntitiesAndNormalisationOfScaledSegments) {
    ZKEntity* entity = Cube("cube", {0, 0, 10});
    // Switch on, no buffers: software path, switch left on.
    ZK.Settings.HardwarePipeline = 1;
    entity->Transform();
    g_draws.clear();
    entity->Render();
    EXPECT_FALSE(g_draws.empty());
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);

    // Gives the object its buffers, which together with the switch lets Render take the device's
    // path.
    entity->Object->ConvertToTnL();
    // The device's lighting turns normals by the scaled matrix, so they would come out twice as
    // long and the cube too bright. The device is therefore asked to normalise them around the
    // draw.
    entity->SetScale({2, 2, 2});
    entity->Transform();
    // Cleared after the transform, so that the order examined below is that of Render alone.
    D3D9::ClearRecorder();
    g_draws.clear();
    entity->Render();
    EXPECT_TRUE(g_draws.empty());
    const std::vector<std::string> calls = D3D9::RecordedCallTexts();
    const std::string on = "SetRenderState(" + std::to_string(D3DRS_NORMALIZENORMALS) + ",1)";
    const std::string off = "SetRenderState(" + std::to_string(D3DRS_NORMALIZENORMALS) + ",0)";
    // Gives the index of the first recorded call with this prefix, or -1 if there is none. The
    // draw is asserted to exist first, because the others are placed relative to it.
    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    };
    ASSERT_GE(at("DrawIndexedPrimitive"), 0);
    EXPECT_LT(at(on), at("DrawIndexedPrimitive"));
    EXPECT_GT(at(off), at("DrawIndexedPrimitive"));
    // The engine's own copy of the state must agree with the device after the reset, or a later
    // change could be judged needless and skipped.
    EXPECT_EQ(ZK.RenderStates[D3DRS_NORMALIZENORMALS], 0u);

    entity->SetFlags(ZK_ELEMENT_HIDDEN, 0);
    // A hidden entity must draw on neither path, so both records are checked for both settings of
    // the switch.
    for (int hardware : {1, 0}) {
        ZK.SetD3DPipeline(hardware);
        D3D9::ClearRecorder();
        g_draws.clear();
        entity->Render();
        EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
        EXPECT_TRUE(g_draws.empty());
    }
}

TEST_F(EntityTest, LightsBeyondTheDevicesLimitAreSwitchedOff) {
    ZKEntity* entity = Cube("cube", {0, 0, 10});
    entity->Object->ConvertToTnL();
    ZK.Settings.HardwarePipeline = 1;
    const int limit = ZK.Caps.MaxLights;
    // A limit of 0 would leave the loop below with nothing to check, and the upper bound keeps
    // limit + 1 at 15 or less.
    ASSERT_GT(limit, 0);
    ASSERT_LT(limit, 15);
    // Sized once and not grown afterwards, because the scene list holds pointers to the elements.
    std::vector<ZKLight> lights(std::size_t(limit + 2));
    for (ZKLight& light : lights) {
        light.Type = 3;
        light.Direction = {0, 0, 1};
        ZK.SceneLights.Lights.push_back(&light);
    }
    entity->Transform();
    entity->Render();
    // The device accepts lights up to its limit; the two beyond it must be recorded as off and not
    // merely left out.
    for (int i = 0; i < limit; ++i)
        EXPECT_EQ(ZK.LightEnabled[i], 1) << i;
    EXPECT_EQ(ZK.LightEnabled[limit], 0);
    EXPECT_EQ(ZK.LightEnabled[limit + 1], 0);
    // The list must let go of the lights before the vector that owns them is destroyed.
    ZK.SceneLights.Clear();
}

} // namespace

} // namespace EntityTestFile
