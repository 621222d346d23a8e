// Character motion data files written by our own writers (MotionDataFiles.h)
// and read back: MRP and MR2 morph frames with their exact sizes and normal
// scaling, ANM relative rotations made absolute, ANB keys as read, weights
// and "matrices.dat"; and a table of files whose counts do not fit their
// bytes, each refused with "Incorrect Motion data file".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Engine/Models/Characters/MotionDataFiles.h"
#include "Models/Characters/ZK_Character.h"
#include "Support/TempFolder.h"

namespace CharacterMotionDataTestFile {

namespace {

using namespace Zelkor;
using namespace MotionData;

std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// Calls the loaders directly on a bare ZKCharacter with loose files in a temporary folder, so no
// archive, script or entity is involved.
class CharacterMotionDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override { ZK.RegisterErrorHandler(nullptr); }
    // Writes the bytes to a file and loads them back. Kind must be set before the call because it
    // selects the reader. The caller has to delete a MovementSet that comes back; the morph sets
    // need no such step.
    ZK_CHARACTER_MOTIONDATA Load(std::int32_t kind, const Bytes& bytes) {
        TempFolder::Write("motion.dat", bytes);
        ZK_CHARACTER_MOTIONDATA data;
        data.Kind = kind;
        character.LoadMotionData(&data, "motion.dat", 0);
        return data;
    }
    TempFolder folder;
    ZKCharacter character;
};

TEST_F(CharacterMotionDataTest, MorphFramesAndTheirSize) {
    const std::vector<std::vector<MorphVertex>> frames = {
        {{1, -2, 300, -128, 127, 0}, {0, 0, 0, 64, 0, -64}},
        {{-32768, 32767, 5, 0, 0, 1}, {7, 8, 9, 1, 2, 3}},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}};
    const Bytes mrp = MRP(frames);
    // The header takes 11 bytes: 3 for the magic and 4 each for the frame and vertex counts. Each
    // frame has a 4-byte number and then 9 bytes a vertex, three 2-byte positions and three 1-byte
    // normals. Here that is 11 + 3 * 22 = 77.
    EXPECT_EQ(mrp.size(), 11u + 3u * (4u + 9u * 2u));
    ZK_CHARACTER_MOTIONDATA data = Load(ZK_MOTION_MRP, mrp);
    EXPECT_TRUE(g_fatal.empty());
    ASSERT_EQ(data.NumSets, 1);
    const ZK_CHARACTER_MRPMOVEMENTSET& set = data.MorphSets[0];
    EXPECT_EQ(set.NumFrames, 3);
    EXPECT_EQ(set.NumVertices, 2);
    EXPECT_EQ(set.Frames[1].FrameNumber, 1);
    const ZK_VERTEX& v = set.Frames[0].Vertices[0];
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 300.0f);
    // Normals are divided by 128, so -128 becomes exactly -1 while 127 becomes 0.9921875.
    EXPECT_EQ(v.nx, -1.0f);
    EXPECT_EQ(v.ny, 0.9921875f);
    // The lowest signed 16-bit value, which would come out positive if positions were read as
    // unsigned.
    EXPECT_EQ(set.Frames[1].Vertices[0].x, -32768.0f);

    // The kind stays the same; the magic in the file tells one set from several. The second set
    // has a single vertex, so each set keeps its own counts.
    ZK_CHARACTER_MOTIONDATA two = Load(ZK_MOTION_MRP, MR2({frames, {{{1, 1, 1, 0, 0, 0}}}}));
    ASSERT_EQ(two.NumSets, 2);
    EXPECT_EQ(two.MorphSets[1].NumVertices, 1);
    EXPECT_TRUE(g_fatal.empty());
}

TEST_F(CharacterMotionDataTest, AnmRotationsBecomeAbsoluteAndAnbKeysStayAsRead) {
    // A quarter turn about y, three times.
    const float s = std::sqrt(0.5f);
    const Motion turn{"Turn",
                      30,
                      {{{{0, 0, s, 0, s}, {10, 0, s, 0, s}, {20, 0, s, 0, s}},
                        {{0, 1, 2, 3}},
                        {{0, 1, 1, 1}, {30, 2, 2, 2}}}}};
    ZK_CHARACTER_MOTIONDATA anm = Load(ZK_MOTION_ANM, Keyframes("ANM", {turn, turn}));
    EXPECT_TRUE(g_fatal.empty());
    ASSERT_NE(anm.MovementSet, nullptr);
    ASSERT_EQ(anm.MovementSet->NumKeyframeSets, 2);
    const ZK_CHARACTER_KEYFRAMESET& set = *anm.MovementSet->KeyframeSets[0];
    EXPECT_EQ(set.Name, "Turn");
    EXPECT_EQ(set.NumFrames, 30);
    ASSERT_EQ(set.NumSegments, 1);
    const ZKRotationKeyframeList& r = *set.Keys[0]->RotationKeys;
    ASSERT_EQ(r.GetNumKeys(), 3);
    // Converted records that the relative keys have already been multiplied into absolute ones.
    EXPECT_TRUE(r.Converted);
    const ZKQuaternion q1(s, 0, s, 0);
    // The turns add up to 90, 180 and 270 degrees about y.
    const ZKQuaternion expected[3] = {q1, q1 * q1, q1 * q1 * q1};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(r.GetKey(k)->Rotation.w, expected[k].w);
        EXPECT_FLOAT_EQ(r.GetKey(k)->Rotation.y, expected[k].y);
        // Rotation2 keeps the key's own relative turn as the file gave it, next to the absolute
        // one.
        EXPECT_FLOAT_EQ(r.GetKey(k)->Rotation2.y, s);
    }
    EXPECT_EQ(r.GetKey(1)->Frame, 10);
    EXPECT_EQ(r.GetKey(1)->Tension, 0.5f);
    EXPECT_EQ(set.Keys[0]->PositionKeys->GetKey(0)->Position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(set.Keys[0]->ScaleKeys->GetKey(1)->Scale, D3DXVECTOR3(2, 2, 2));

    ZK_CHARACTER_MOTIONDATA anb = Load(ZK_MOTION_ANB, Keyframes("ANB", {turn}));
    EXPECT_TRUE(g_fatal.empty());
    ASSERT_NE(anb.MovementSet, nullptr);
    const ZKRotationKeyframeList& b = *anb.MovementSet->KeyframeSets[0]->Keys[0]->RotationKeys;
    EXPECT_FLOAT_EQ(b.GetKey(2)->Rotation.y, s); // taken as absolute
    EXPECT_EQ(b.GetKey(2)->Tension, 0.0f);
    // The loaded movement sets are raw pointers that nothing else here frees.
    delete anm.MovementSet;
    delete anb.MovementSet;
}

// Turns about different axes do not commute: each key's absolute rotation is
// the one before it times its own, in the keys' order.
TEST_F(CharacterMotionDataTest, AnmRotationsAboutDifferentAxesComposeInKeyOrder) {
    const float s = std::sqrt(0.5f);
    // Quarter turns about x, then y, then z (w, x, y, z; the file writes x, y, z, w).
    const ZKQuaternion q1(s, s, 0, 0), q2(s, 0, s, 0), q3(s, 0, 0, s);
    // Checks the test's own data: the two orders give z parts of 0.5 and -0.5, a full 1 apart. If
    // the turns commuted, a loader that multiplied in the wrong order would pass unnoticed.
    ASSERT_GT(std::fabs((q1 * q2).z - (q2 * q1).z), 0.1f) << "the fixture's turns commute";
    const Motion turns{
        "Turns",
        30,
        {{{{0, s, 0, 0, s}, {10, 0, s, 0, s}, {20, 0, 0, s, s}}, {{0, 0, 0, 0}}, {{0, 1, 1, 1}}}}};
    ZK_CHARACTER_MOTIONDATA anm = Load(ZK_MOTION_ANM, Keyframes("ANM", {turns}));
    EXPECT_TRUE(g_fatal.empty());
    ASSERT_NE(anm.MovementSet, nullptr);
    const ZKRotationKeyframeList& r = *anm.MovementSet->KeyframeSets[0]->Keys[0]->RotationKeys;
    ASSERT_EQ(r.GetNumKeys(), 3);
    const ZKQuaternion expected[3] = {q1, q1 * q2, q1 * q2 * q3};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ZKQuaternion& got = r.GetKey(k)->Rotation;
        // Two parts of the third product cancel to zero, where a comparison relative to the value
        // would leave almost no room for rounding, so a fixed tolerance is used.
        EXPECT_NEAR(got.x, expected[k].x, 1e-6f);
        EXPECT_NEAR(got.y, expected[k].y, 1e-6f);
        EXPECT_NEAR(got.z, expected[k].z, 1e-6f);
        EXPECT_NEAR(got.w, expected[k].w, 1e-6f);
    }
    delete anm.MovementSet;
}

TEST_F(CharacterMotionDataTest, KindsWithoutDataAndMissingFiles) {
    for (std::int32_t kind : {ZK_MOTION_ANS, ZK_MOTION_ATTACHED}) {
        // The file holds a magic and nothing more, which would be refused if it were read as morph
        // data. Silence shows that these two kinds do not parse it.
        ZK_CHARACTER_MOTIONDATA data = Load(kind, {'M', 'R', 'P'});
        EXPECT_TRUE(data.MorphSets.empty());
        EXPECT_EQ(data.MovementSet, nullptr);
    }
    EXPECT_TRUE(g_fatal.empty());
    ZK_CHARACTER_MOTIONDATA data;
    data.Kind = ZK_MOTION_ANB;
    character.LoadMotionData(&data, "absent.anb", 0); // nothing, quietly
    EXPECT_TRUE(g_fatal.empty());
    data.Kind = ZK_MOTION_ANM;
    character.LoadMotionData(&data, "absent.anm", 0);
    // The list holds only the ANM message: a missing ANM file is an error, while a missing ANB
    // file is accepted and leaves the data empty.
    EXPECT_EQ(g_fatal, (std::vector<std::string>{"Incorrect Motion data file/absent.anm"}));
}

TEST_F(CharacterMotionDataTest, CountsThatDoNotFitTheirBytesAreRefused) {
    const Motion small{"M", 1, {{{{0, 0, 0, 0, 1}}, {}, {}}}};
    Bytes shortMrp = MRP({{{1, 2, 3, 0, 0, 0}}});
    shortMrp.pop_back();
    // A frame count of 0x7FFFFFFF, lowest byte first, with no frames behind it. The count must be
    // checked against the bytes left before memory is reserved for it.
    Bytes hugeMrp = {'M', 'R', 'P', 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
    // One frame whose vertex count has all bits set, which is -1 as a signed number.
    Bytes negativeVertices = {'M', 'R', 'P', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    Bytes hugeSets = {'M', 'R', '2', 0xFF, 0xFF, 0xFF, 0x7F};
    Bytes shortAnm = Keyframes("ANM", {small});
    shortAnm.pop_back();
    Bytes hugeKeys = Keyframes("ANB", {small});
    // The final + 3 picks the highest byte of the count, stored lowest byte first. The count was
    // 1, so 01 00 00 00 becomes 01 00 00 7F.
    hugeKeys[3 + 4 + 25 + 8 + 3] = 0x7F; // rotation key count 0x7F000001
    Bytes badMagic = Keyframes("ANX", {small});
    struct Case {
        const char* what;
        std::int32_t kind;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"short MRP", ZK_MOTION_MRP, shortMrp},
        {"frame count past the end", ZK_MOTION_MRP, hugeMrp},
        {"negative vertex count", ZK_MOTION_MRP, negativeVertices},
        {"set count past the end", ZK_MOTION_MRP, hugeSets},
        {"short ANM", ZK_MOTION_ANM, shortAnm},
        {"key count past the end", ZK_MOTION_ANB, hugeKeys},
        {"wrong magic", ZK_MOTION_ANB, badMagic},
        {"empty", ZK_MOTION_ANM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_fatal.clear();
        ZK_CHARACTER_MOTIONDATA data = Load(c.kind, c.bytes);
        // Each file raises one message and is refused as a whole: no set read before the fault is
        // left behind.
        EXPECT_EQ(g_fatal, (std::vector<std::string>{"Incorrect Motion data file/motion.dat"}));
        EXPECT_TRUE(data.MorphSets.empty());
        EXPECT_EQ(data.NumSets, 0);
        EXPECT_EQ(data.MovementSet, nullptr);
    }
}

TEST_F(CharacterMotionDataTest, WeightsRaiseTheMaximumInfluences) {
    TempFolder::Write("skin.wgt",
                      Weights({{{{0, 1, 2, 3, 0.25f}, {1, 0, 0, 0, 0.75f}}, {{2, 0, 0, 0, 1}}},
                               {{{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}}}}));
    // Starts below what the file needs. The vertex with the most influences, three, is in the
    // second layer, so the maximum has to be taken over all layers.
    character.MaxInfluences = 1;
    ZK_DEFORMED_MESH* mesh = character.LoadWeights("skin.wgt");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(character.MaxInfluences, 3);
    ASSERT_EQ(mesh->NumLayers, 2);
    ASSERT_EQ(mesh->Layers[0].NumVertices, 2);
    const ZK_VERTEX_INFLUENCE& w = mesh->Layers[0].VertexInfo[0].Influences[0];
    EXPECT_EQ(w.Position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(w.Weight, 0.25f);
    EXPECT_EQ(mesh->Layers[0].VertexInfo[1].Influences[0].Bone, 2);

    // The count is written as -3 with three matrices behind it, and three bones are read: the sign
    // is dropped.
    TempFolder::Write("matrices.dat", Matrices(-3, 3));
    character.LoadBindMatrices(mesh);
    ASSERT_EQ(mesh->NumBones, 3);
    // In the test's matrices element e of matrix m is 100 * m + e, so the last matrix runs from
    // 200 to 215. The two ends show that the whole matrix was read in order.
    EXPECT_EQ(mesh->OffsetMatrices[2]._11, 200.0f);
    EXPECT_EQ(mesh->OffsetMatrices[2]._44, 215.0f);
    EXPECT_TRUE(g_fatal.empty());

    TempFolder::Write("matrices.dat", Matrices(4, 3)); // one matrix short
    character.LoadBindMatrices(mesh);
    EXPECT_EQ(g_fatal, (std::vector<std::string>{"Incorrect Motion data file/matrices.dat"}));
    // The refused file has not touched the matrices loaded before it.
    EXPECT_EQ(mesh->NumBones, 3);
    FreeDeformedMesh(mesh);

    g_fatal.clear();
    Bytes shortWeights = Weights({{{{0, 0, 0, 0, 1}}}});
    shortWeights.pop_back();
    TempFolder::Write("short.wgt", shortWeights);
    EXPECT_EQ(character.LoadWeights("short.wgt"), nullptr);
    // One layer that claims 0x7FFFFFFF vertices and then ends.
    TempFolder::Write("huge.wgt", Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_EQ(character.LoadWeights("huge.wgt"), nullptr);
    EXPECT_EQ(character.LoadWeights("absent.wgt"), nullptr);
    EXPECT_EQ(g_fatal, (std::vector<std::string>{"Incorrect Motion data file/short.wgt",
                                                 "Incorrect Motion data file/huge.wgt",
                                                 "Cannot open file/absent.wgt"}));
}

} // namespace

} // namespace CharacterMotionDataTestFile
