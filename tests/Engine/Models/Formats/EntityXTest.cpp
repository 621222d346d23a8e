// Mesh-hierarchy entities: creation with their own controller, motions that
// play once or repeat, the cross-fade's keyed track events, two entities of
// one model holding different poses and each drawing its own, placement, frame
// lookups, culling, and the convention of the file's rotation keys.
#include "Engine/Models/Formats/XModelFixture.h"

#include "Core/Scene/ZK_Camera.h"

namespace EntityXTestFile {

namespace {

using namespace XModel;

class EntityXTest : public XModelTest {
protected:
    void SetUp() override {
        XModelTest::SetUp();
        WriteModel("skin.x", SkinnedModel());
        object = ZK.LoadX("skin.x", 0);
        ASSERT_NE(object, nullptr);
    }
    D3DXTRACK_DESC Track(ZKEntityX* entity, UINT track) {
        D3DXTRACK_DESC desc{};
        entity->AnimController->GetTrackDesc(track, &desc);
        return desc;
    }
    const D3DXMATRIX& Combined(ZKEntityX* entity, const char* frame) {
        return *entity->GetFrameCombinedMatrixByName(frame);
    }
    ZKObjectX* object = nullptr;
};

TEST_F(EntityXTest, CreationClonesTheControllerAndLoopsTheFirstSet) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->Type, ZK_RESOURCE_ENTITY);
    EXPECT_EQ(entity->Name, "unit");
    EXPECT_EQ(ZK.Entities.GetResourceIndex(entity), 0);
    EXPECT_EQ(entity->Object, object);
    ASSERT_NE(entity->AnimController, nullptr);
    EXPECT_NE(entity->AnimController, object->GetAnimController());
    EXPECT_EQ(entity->CurrentMotion, 0);
    EXPECT_EQ(entity->Repeat, 1);
    EXPECT_EQ(entity->CurrentTrack, 1);
    EXPECT_FLOAT_EQ(entity->MotionSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(entity->MotionRemaining, 1.0); // "Walk" is 100 ticks at 100 a second
    EXPECT_FALSE(Track(entity, 0).Enable);
    EXPECT_TRUE(Track(entity, 1).Enable);
    EXPECT_EQ(entity->NumFrames, object->GetFramesCount());
    EXPECT_EQ(entity->FrameMatrices.size(), std::size_t(object->GetFramesCount()));
    EXPECT_FLOAT_EQ(entity->BoundingBox.Max.y, object->m_BoundingBox.Max.y);
    EXPECT_EQ(ZK.CreateEntityX(nullptr, "none"), nullptr);
    ZK.DeleteResource(entity);
    EXPECT_EQ(ZK.Entities.GetNumResources(), 0);
}

TEST_F(EntityXTest, WithoutAControllerAnEntityOnlyTransforms) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* still = ZK.LoadX("static.x", 0);
    ASSERT_NE(still, nullptr);
    ZKEntityX* entity = ZK.CreateEntityX(still, "still");
    EXPECT_EQ(entity->AnimController, nullptr);
    entity->InitiateMotion(0, ZKAnimationMode(0), 1, 2.0f);
    EXPECT_EQ(entity->CurrentMotion, -2);
    EXPECT_FLOAT_EQ(entity->MotionSpeed, 1.0f);
    entity->SetPosition({1, 2, 3});
    entity->Animate(0.5f);
    EXPECT_FLOAT_EQ(Combined(entity, "Lid")._42, 6.0f);
    EXPECT_FLOAT_EQ(entity->BoundingBox.Max.y, 7.0f);
    EXPECT_EQ(entity->CurrentMotion, -2);
}

TEST_F(EntityXTest, AMotionIndexBeyondTheSetsChangesNothing) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    entity->InitiateMotion(7, ZKAnimationMode(0), 0, 3.0f);
    EXPECT_EQ(entity->CurrentMotion, 0);
    EXPECT_EQ(entity->Repeat, 1);
    EXPECT_FLOAT_EQ(entity->MotionSpeed, 1.0f);
    EXPECT_EQ(entity->CurrentTrack, 1);
}

TEST_F(EntityXTest, AMotionPlayedOnceEndsJustShortOfItsEndAndHoldsThePose) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    entity->InitiateMotion(1, ZKAnimationMode(0), 0, 1.0f); // "Raise", one second
    entity->Animate(0.6f);
    EXPECT_NEAR(entity->MotionRemaining, 0.4, 1e-6);
    EXPECT_EQ(entity->CurrentMotion, 1);
    entity->Animate(0.5f);
    EXPECT_EQ(entity->CurrentMotion, -2);
    EXPECT_FLOAT_EQ(entity->MotionSpeed, 0.0f);
    EXPECT_EQ(entity->Repeat, 1);
    EXPECT_NEAR(entity->AnimController->GetTime(), 0.6 + 0.399, 1e-5);
    // Bone0 rose by 3 over the second (the walk faded out after 0.15 s).
    const float height = Combined(entity, "Bone0")._42;
    EXPECT_NEAR(height, 3.0f * 0.999f, 1e-3f);
    entity->Animate(5.0f);
    EXPECT_NEAR(entity->AnimController->GetTime(), 0.999, 1e-5);
    EXPECT_FLOAT_EQ(Combined(entity, "Bone0")._42, height);
}

TEST_F(EntityXTest, TheCrossFadeIsCarriedByKeyedTrackEvents) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    entity->Animate(0.5f);
    entity->InitiateMotion(1, ZKAnimationMode(0), 1, 1.0f);
    EXPECT_EQ(entity->CurrentTrack, 0);
    EXPECT_TRUE(Track(entity, 0).Enable);
    EXPECT_DOUBLE_EQ(Track(entity, 0).Position, 0.0);
    // Half way: the old track has half its weight and speed and is still on;
    // the new one (faded out when the first motion started) is half way up.
    entity->Animate(0.075f);
    EXPECT_NEAR(Track(entity, 1).Weight, 0.5f, 1e-4f);
    EXPECT_NEAR(Track(entity, 1).Speed, 0.5f, 1e-4f);
    EXPECT_TRUE(Track(entity, 1).Enable);
    EXPECT_NEAR(Track(entity, 0).Weight, 0.5f, 1e-4f);
    EXPECT_NEAR(Track(entity, 0).Speed, 0.5f, 1e-4f);
    // After 0.15 s the old track is off and the new one alone moves the bones.
    entity->Animate(0.1f);
    EXPECT_FALSE(Track(entity, 1).Enable);
    EXPECT_FLOAT_EQ(Track(entity, 1).Weight, 0.0f);
    EXPECT_FLOAT_EQ(Track(entity, 0).Weight, 1.0f);
    EXPECT_FLOAT_EQ(Track(entity, 0).Speed, 1.0f);
    const double position = Track(entity, 0).Position;
    EXPECT_GT(position, 0.0);
    EXPECT_NEAR(Combined(entity, "Bone0")._42, 3.0f * float(position), 1e-3f);
    // Stopping disables every track.
    entity->InitiateMotion(-2, ZKAnimationMode(0), 1, 1.0f);
    EXPECT_FALSE(Track(entity, 0).Enable);
    EXPECT_FALSE(Track(entity, 1).Enable);
    EXPECT_EQ(entity->CurrentTrack, 0);
    EXPECT_EQ(entity->CurrentMotion, -2);
}

TEST_F(EntityXTest, TwoEntitiesOfOneModelKeepAndDrawTheirOwnPoses) {
    ZKEntityX* walker = ZK.CreateEntityX(object, "walker");
    ZKEntityX* raiser = ZK.CreateEntityX(object, "raiser");
    walker->SetFlags(ZK_ELEMENT_NOCULL, 0);
    raiser->SetFlags(ZK_ELEMENT_NOCULL, 0);
    raiser->InitiateMotion(1, ZKAnimationMode(0), 1, 1.0f);
    raiser->SetPosition({5, 0, 0});
    walker->Animate(0.5f);
    raiser->Animate(0.5f);
    // "Walk" lifts Bone0 by 2 a second; "Raise" by 3 a second, blended in over 0.15 s.
    EXPECT_NEAR(Combined(walker, "Bone0")._42, 1.0f, 1e-3f);
    EXPECT_NEAR(Combined(raiser, "Bone0")._42, 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(Combined(raiser, "Bone0")._41, 5.0f);
    EXPECT_GT(std::fabs(Combined(walker, "Bone2")._13), 0.1f); // the walk turns Bone2

    // Drawing puts each entity's snapshot back into the shared frames.
    ZKObjectX::SetRenderFlags(1);
    walker->Render();
    EXPECT_TRUE(Near(object->GetFrameByName("Bone2")->CombinedMatrix, Combined(walker, "Bone2")));
    raiser->Render();
    EXPECT_TRUE(Near(object->GetFrameByName("Bone2")->CombinedMatrix, Combined(raiser, "Bone2")));
    ZKObjectX::SetRenderFlags(0);
    // Their collected palettes differ where the bones differ.
    ASSERT_NE(Collected(object->m_Materials[0]), nullptr);
    const auto& records = *Collected(object->m_Materials[0]);
    const std::size_t combinations = Container(object, "Root")->NumBoneCombinations;
    ASSERT_EQ(records.size(), 2 * combinations);
    EXPECT_FALSE(Near(records[0].Matrices[1], records[combinations].Matrices[1]));

    // The local matrix is the shared object's; the combined one is the entity's own.
    EXPECT_EQ(walker->GetFrameMatrixByName("Bone0"), raiser->GetFrameMatrixByName("Bone0"));
    EXPECT_NE(walker->GetFrameCombinedMatrixByName("Bone0"),
              raiser->GetFrameCombinedMatrixByName("Bone0"));
    EXPECT_EQ(walker->GetFrameCombinedMatrixByName("bone0"), nullptr);
    EXPECT_EQ(walker->GetFrameByName("Bone1"), object->GetFrameByName("Bone1"));
}

TEST_F(EntityXTest, PlacementIsScaleThenRotationThenTranslation) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    entity->InitiateMotion(-2, ZKAnimationMode(0), 1, 1.0f);
    entity->SetScale({2, 2, 2});
    entity->SetRotation({0, 90, 0});
    entity->SetPosition({10, 0, 0});
    EXPECT_TRUE(entity->GetFlags() & ZK_ELEMENT_DIRTY);
    entity->Transform();
    EXPECT_FALSE(entity->GetFlags() & ZK_ELEMENT_DIRTY);
    D3DXVECTOR3 p;
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVec3TransformCoord(&p, &x, &entity->WorldMatrix);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.z, -2.0f, 1e-4f);
    entity->Rotate({0, 300, 0});
    EXPECT_FLOAT_EQ(entity->Transformation.Rotation.y, 30.0f);
    entity->Flags |= ZK_ELEMENT_NOTRANSFORM;
    const D3DXMATRIX before = entity->WorldMatrix;
    entity->Transform();
    EXPECT_TRUE(Near(entity->WorldMatrix, before));
}

// A unit steps after its pose was taken: drawn, it stands where it was
// placed, its pose carried along, while the matrices it keeps (which the game
// reads) wait for its next Animate, whether it was drawn or not.
TEST_F(EntityXTest, AnEntityPlacedAfterItsPoseIsDrawnWhereItNowStands) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    entity->SetFlags(ZK_ELEMENT_NOCULL, 0);
    entity->Animate(0.5f);
    const D3DXMATRIX kept = Combined(entity, "Bone2");
    const struct {
        const char* what;
        D3DXVECTOR3 position, rotation;
    } placements[] = {{"moved", {5, 0, -3}, {0, 0, 0}},
                      {"moved and turned", {-2, 1, 4}, {0, 90, 0}}};
    for (const auto& placement : placements) {
        SCOPED_TRACE(placement.what);
        entity->SetPosition(placement.position);
        entity->SetRotation(placement.rotation);
        ZKObjectX::SetRenderFlags(1);
        entity->Render();
        ZKObjectX::SetRenderFlags(0);
        const D3DXMATRIX drawn = object->GetFrameByName("Bone2")->CombinedMatrix;
        EXPECT_TRUE(Near(Combined(entity, "Bone2"), kept));
        entity->Animate(0.0f);
        EXPECT_TRUE(Near(drawn, Combined(entity, "Bone2")));
        EXPECT_FALSE(Near(drawn, kept));
        // Back where the pose was taken, for the next case.
        entity->SetPosition({0, 0, 0});
        entity->SetRotation({0, 0, 0});
        entity->Animate(0.0f);
    }
}

TEST_F(EntityXTest, RenderCullsByBoxOrSphereUnlessNoCull) {
    ZKEntityX* entity = ZK.CreateEntityX(object, "unit");
    ZKCamera camera;
    camera.SetPosition({0, 1, -20});
    camera.SetTarget({0, 1, 0});
    camera.SetActive();
    entity->Animate(0);
    entity->Render();
    EXPECT_EQ(entity->Visible, 1);
    entity->SetPosition({0, 0, -500});
    entity->Animate(0);
    entity->Render();
    EXPECT_EQ(entity->Visible, 0);
    entity->SetFlags(ZK_ELEMENT_SPHERECULL, 0);
    entity->Render();
    EXPECT_EQ(entity->Visible, 0);
    entity->SetFlags(ZK_ELEMENT_NOCULL, 0);
    ZKObjectX::SetRenderFlags(1);
    entity->Render();
    ZKObjectX::SetRenderFlags(0);
    EXPECT_EQ(entity->Visible, 1);
    ASSERT_NE(Collected(object->m_Materials[0]), nullptr);
    EXPECT_FALSE(Collected(object->m_Materials[0])->empty());
    ZK.CurrentCamera = nullptr;
}

TEST_F(EntityXTest, RayTestPlacesTheObjectFirst) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* still = ZK.LoadX("static.x", 0);
    ZKEntityX* entity = ZK.CreateEntityX(still, "still");
    entity->SetPosition({100, 0, 0});
    float distance = 0;
    EXPECT_TRUE(entity->IsRayIntersect({100.5f, 8, 0.5f}, {0, -1, 0}, &distance));
    EXPECT_NEAR(distance, 3.0f, 1e-4f);
    EXPECT_FALSE(entity->IsRayIntersect({0.5f, 8, 0.5f}, {0, -1, 0}, &distance));
}

// A rotation key is a D3DX quaternion written w, x, y, z: the turn it stores
// is the one D3DXMatrixRotationQuaternion makes of it, the same as a matrix
// key of that rotation.
TEST_F(EntityXTest, RotationKeysAreReadInTheMatrixConventionOfTheMath) {
    const float angle = D3DX_PI / 3;
    D3DXQUATERNION q;
    const D3DXVECTOR3 axis(0.3f, 0.8f, -0.5f);
    D3DXQuaternionRotationAxis(&q, &axis, angle);
    D3DXMATRIX expected;
    D3DXMatrixRotationQuaternion(&expected, &q);
    D3DXMATRIX byAxis; // the same turn, from the axis and angle directly
    D3DXMatrixRotationAxis(&byAxis, &axis, angle);
    ASSERT_TRUE(Near(expected, byAxis));

    std::vector<Node> model = StaticModel();
    Node set = XWriter::Make("AnimationSet", "Turn");
    Node byQuaternion = XWriter::Make("Animation");
    byQuaternion.R("Body");
    byQuaternion.C(XWriter::Make("AnimationKey")
                       .I({0})
                       .I({2})
                       .I({0})
                       .I({4})
                       .F({q.w, q.x, q.y, q.z})
                       .I({100})
                       .I({4})
                       .F({q.w, q.x, q.y, q.z}));
    set.C(byQuaternion);
    Node byMatrix = XWriter::Make("Animation");
    byMatrix.R("Lid");
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i)
        m[std::size_t(i)] = expected.m[i / 4][i % 4];
    byMatrix.C(
        XWriter::Make("AnimationKey").I({4}).I({2}).I({0}).I({16}).F(m).I({100}).I({16}).F(m));
    set.C(byMatrix);
    model.push_back(set);
    WriteModel("turn.x", model);
    ZKObjectX* turning = ZK.LoadX("turn.x", 0);
    ASSERT_NE(turning, nullptr);
    ZKEntityX* entity = ZK.CreateEntityX(turning, "turning");
    entity->Animate(0.5f);
    EXPECT_TRUE(Near(*turning->GetFrameMatrixByName("Body", turning->GetRootFrame()), expected));
    EXPECT_TRUE(Near(*turning->GetFrameMatrixByName("Lid", turning->GetRootFrame()), expected));
}

} // namespace

} // namespace EntityXTestFile
