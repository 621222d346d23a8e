// Keyframes, bones, skinning and morphing on meshes built in code: a table of
// pivots, scales and positions through the bone walk; user matrices turning
// a bone and its children; absolute matrices; weighted influences; the
// vertex-count error; normals; morph frame choice and weight; and keys
// installed once per mesh (each mesh of a type keeps its own).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/CharacterFixture.h"

namespace CharacterBonesTestFile {

namespace {

using namespace Zelkor;

std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

D3DXVECTOR3 Apply(const D3DXMATRIX& m, D3DXVECTOR3 p) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class CharacterBonesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        bones = ZK.CreateEntity(CharacterFixture::MakeBones("bones"), "bones");
    }
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    D3DXMATRIX World(int bone) const {
        return bones->SegmentTransformations[std::size_t(bone)].WorldMatrix;
    }
    ZKCharacter character;
    ZKEntity* bones = nullptr;
};

TEST_F(CharacterBonesTest, PivotScaleAndPosition) {
    struct Case {
        D3DXVECTOR3 pivot, scale, position, point, expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 1, 1}, {5, 0, 0}, {1, 2, 3}, {6, 2, 3}},
        {{1, 2, 3}, {1, 1, 1}, {5, 0, 0}, {0, 0, 0}, {5, 0, 0}},
        {{1, 2, 3}, {2, 2, 2}, {0, 0, 7}, {1, 2, 3}, {1, 2, 10}},
        {{1, 2, 3}, {2, 2, 2}, {0, 0, 7}, {2, 2, 3}, {3, 2, 10}},
        {{0, 0, 0}, {1, 3, 1}, {0, 0, 0}, {1, 1, 1}, {1, 3, 1}},
    };
    for (const Case& c : cases) {
        ZKSegment* root = bones->Object->Segments[0];
        root->Pivot = c.pivot;
        ZKTransformation& t = bones->SegmentTransformations[0];
        t.Scale = c.scale;
        t.Position = c.position;
        character.CalculateBipedMatrices(bones, nullptr, nullptr, 0, 0);
        ExpectNear(Apply(World(0), c.point), c.expected);
    }
}

TEST_F(CharacterBonesTest, UserMatricesTurnABoneAndEveryBoneBelowIt) {
    std::vector<D3DXMATRIX> user(2), absolute(2);
    for (D3DXMATRIX& m : user)
        D3DXMatrixIdentity(&m);
    for (D3DXMATRIX& m : absolute)
        D3DXMatrixIdentity(&m);
    D3DXMATRIX quarter;
    D3DXMatrixRotationZ(&quarter, 1.5707963f);
    user[0] = quarter;
    // Switched off: the user matrices change nothing.
    character.CalculateBipedMatrices(bones, user.data(), absolute.data(), 0, 0);
    ExpectNear(Apply(World(1), {0, 2, 0}), {0, 2, 0});
    // Root turned a quarter about z: the tip's point (0, 2, 0) goes to (-2, 0, 0).
    character.CalculateBipedMatrices(bones, user.data(), absolute.data(), 1, 0);
    ExpectNear(Apply(World(0), {0, 1, 0}), {-1, 0, 0});
    ExpectNear(Apply(World(1), {0, 2, 0}), {-2, 0, 0});
    // The tip alone turned: the root stays.
    user[0] = user[1];
    user[1] = quarter;
    character.CalculateBipedMatrices(bones, user.data(), absolute.data(), 1, 0);
    ExpectNear(Apply(World(0), {0, 1, 0}), {0, 1, 0});
    ExpectNear(Apply(World(1), {0, 2, 0}), {-2, 0, 0}); // about the origin, not its pivot
    // In bone space, before the bone's own transform: a moved tip turns
    // first and moves after.
    bones->SegmentTransformations[1].Position = D3DXVECTOR3(1, 0, 0);
    character.CalculateBipedMatrices(bones, user.data(), absolute.data(), 1, 0);
    ExpectNear(Apply(World(1), {0, 2, 0}), {-1, 0, 0});
    bones->SegmentTransformations[1].Position = D3DXVECTOR3(0, 0, 0);
    // Absolute matrices replace the walk.
    D3DXMatrixTranslation(&absolute[1], 0, 0, 4);
    character.CalculateBipedMatrices(bones, user.data(), absolute.data(), 0, 1);
    ExpectNear(Apply(World(1), {1, 0, 0}), {1, 0, 4});
    EXPECT_EQ(bones->SegmentTransformations[1].NormalMatrix._43, 0.0f);
}

TEST_F(CharacterBonesTest, InfluencesAreWeightedSumsWithoutRenormalising) {
    ZKObject* mesh = CharacterFixture::MakeTube("tube");
    const int n = mesh->Segments[0]->NumVertices;
    ZK_VERTEX_INFLUENCE halves[2] = {{0, 0.5f, {0, 0, 0}}, {1, 0.5f, {0, 0, 0}}};
    ZK_VERTEX_INFLUENCE quarter[1] = {{1, 0.25f, {0, 4, 0}}};
    std::vector<ZK_VERTEX_INFO> info(std::size_t(n), ZK_VERTEX_INFO{2, halves});
    info[1] = {1, quarter};
    ZK_DEFORMED_LAYER layer{info.data(), n};
    ZK_DEFORMED_MESH weights{&layer, 1, nullptr, 0};
    bones->SegmentTransformations[1].Position = D3DXVECTOR3(1, 0, 0); // one unit apart
    character.CalculateBipedMatrices(bones, nullptr, nullptr, 0, 0);
    character.DeformMesh(mesh, bones, &weights, 1);
    const ZK_VERTEX& v = mesh->Segments[0]->Vertices[0];
    ExpectNear({v.x, v.y, v.z}, {0.5f, 0, 0});
    const ZK_VERTEX& w = mesh->Segments[0]->Vertices[1];
    ExpectNear({w.x, w.y, w.z}, {0.25f, 1, 0});
    EXPECT_TRUE(g_fatal.empty());

    layer.NumVertices = n - 1;
    character.DeformMesh(mesh, bones, &weights, 1);
    ASSERT_EQ(g_fatal.size(), 1u);
    EXPECT_EQ(g_fatal[0], "Number of vertices in mesh doesn't match animation data.  Was "
                          "expecting 39 but got 40 from segment Tube./CHR_DeformMesh");
}

TEST_F(CharacterBonesTest, FaceAndVertexNormals) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("flat", ZK_RESOURCE_OBJECT));
    // Two triangles in the z = 0 plane sharing an edge, and one collapsed.
    CharacterFixture::Fill(
        object->AddSegment("s"), {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}},
        {{{0, 1, 2}}, {{2, 1, 3}}, {{4, 4, 4}}}, CharacterFixture::TubeMaterial());
    ZKCharacter::InitializeFaceNormals(object);
    ZKCharacter::InitializeVertexNormals(object);
    const ZKSegment& s = *object->Segments[0];
    // (B - A) x (C - B) for (0,0,0), (0,1,0), (1,0,0): (0,1,0) x (1,-1,0) = (0,0,-1).
    EXPECT_EQ(s.Faces[0].FaceNormal[2], -1.0f);
    EXPECT_EQ(s.Faces[1].FaceNormal[2], -1.0f);
    EXPECT_EQ(s.Faces[2].FaceNormal[0], 0.0f);
    EXPECT_EQ(s.Faces[2].FaceNormal[2], 0.0f);
    EXPECT_EQ(s.Vertices[1].nz, -1.0f); // two faces averaged
    EXPECT_EQ(s.Vertices[4].nz, 0.0f);  // only the collapsed face
}

TEST_F(CharacterBonesTest, MorphFrameAndWeight) {
    ZK_CHARACTER_MRPMOVEMENTSET set;
    set.Frames.resize(3);
    set.Frames[0].FrameNumber = 0;
    set.Frames[1].FrameNumber = 10;
    set.Frames[2].FrameNumber = 20;
    set.NumFrames = 3;
    struct Case {
        float frame;
        long index;
        float value;
    };
    for (const Case& c :
         {Case{15, 1, 0.5f}, Case{25, 1, 1.5f}, Case{0, 0, 0}, Case{10, 0, 1}, Case{11, 1, 0.1f}}) {
        SCOPED_TRACE(c.frame);
        const long index = set.FindMorphFrame(long(c.frame));
        EXPECT_EQ(index, c.index);
        EXPECT_NEAR(set.GetMorphValue(index, c.frame), c.value, 1e-6f);
    }
    set.Frames.resize(1);
    EXPECT_EQ(set.FindMorphFrame(7), 0);
    EXPECT_EQ(set.GetMorphValue(0, 7), 0.0f); // no next frame to blend towards
}

TEST_F(CharacterBonesTest, KeysAreInstalledOncePerMeshAndEachMeshGetsItsOwn) {
    character.AddLayers(2);
    auto* set = new ZK_CHARACTER_ANMMOVEMENTSET;
    for (const char* name : {"Walk", "Bow"}) {
        auto* keys = new ZK_CHARACTER_KEYFRAMESET;
        keys->Name = name;
        keys->NumSegments = 2;
        keys->NumFrames = name[0] == 'W' ? 40 : 30;
        keys->Keys = {new ZKKeyframeSet, new ZKKeyframeSet};
        set->KeyframeSets.push_back(keys);
    }
    set->NumKeyframeSets = 2;
    character.Layers[0]->MotionData.MovementSet = set;
    character.Layers[0]->MotionData.Kind = ZK_MOTION_ANB;
    character.Layers[1]->MotionData.MovementSet = set;
    character.Layers[1]->MotionData.SharedMovementSet = true;

    EXPECT_EQ(character.FindKeyframeSet("bOW", 0), 1);
    EXPECT_EQ(character.FindKeyframeSet("Run", 0), -1);

    ZKSegment* tip = bones->Object->Segments[1];
    character.InitializeKeyframes(0, bones, 1);
    EXPECT_EQ(tip->Keyframes->RotationKeys, set->KeyframeSets[1]->Keys[1]->RotationKeys);
    EXPECT_EQ(bones->Object->LastKeyframe, 30);
    EXPECT_EQ(character.InstalledMotion, 1);
    // The same motion again installs nothing.
    ZKRotationKeyframeList* installed = tip->Keyframes->RotationKeys;
    tip->Keyframes->RotationKeys = nullptr;
    character.InitializeKeyframes(0, bones, 1);
    EXPECT_EQ(tip->Keyframes->RotationKeys, nullptr);
    tip->Keyframes->RotationKeys = installed;
    // Another mesh with the same motion gets the keys too.
    ZKEntity* other = ZK.CreateEntity(CharacterFixture::MakeBones("other"), "other");
    character.InitializeKeyframes(1, other, 1);
    EXPECT_EQ(other->Object->Segments[1]->Keyframes->RotationKeys,
              set->KeyframeSets[1]->Keys[1]->RotationKeys);
    // Beyond the list nothing is installed; a negative motion is the first.
    character.InitializeKeyframes(0, bones, 2);
    EXPECT_EQ(tip->Keyframes->RotationKeys, installed);
    character.InitializeKeyframes(0, bones, -1);
    EXPECT_EQ(tip->Keyframes->RotationKeys, set->KeyframeSets[0]->Keys[1]->RotationKeys);
    EXPECT_EQ(bones->Object->LastKeyframe, 40);
    // The meshes get lists of their own back before the type goes.
    character.ReleaseKeysOf(other->Object);
    EXPECT_NE(other->Object->Segments[1]->Keyframes->RotationKeys,
              set->KeyframeSets[1]->Keys[1]->RotationKeys);
}

} // namespace

} // namespace CharacterBonesTestFile
