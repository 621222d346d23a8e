// LoadLWS on the recording device with scenes and LWO2 objects made by the
// writer of the test support: one segment per object block, keys, pivots,
// end behaviour, parent links, the camera, the pipeline switch, and scenes
// with missing objects or bad numbers that are refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Support/ImportLWO.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace ImportLWSTestFile {

namespace {

using namespace Zelkor;
using namespace ImportLWO;

// Scenes refer to their objects by file name, so a.lwo and b.lwo must be in the temporary folder
// before a scene is loaded. Both hold the same single triangle, and the tests tell them apart by
// name.
class ImportLWSTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        const Bytes triangle =
            Form({Pnts({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}), Pols({{0, 1, 2}})});
        TempFolder::Write("a.lwo", triangle);
        TempFolder::Write("b.lwo", triangle);
    }
    void TearDown() override { RecordingEngine::Stop(Window); }

    // Writes the scene under a fixed name and loads it without flags. The objects it names are
    // found as separate files.
    ZKObject* Load(const std::string& text, float scale = 1) {
        TempFolder::Write("scene.lws", text);
        return ZK.LoadLWS("scene.lws", scale, 0);
    }
    // The refusal test compares this with a count taken before its loop, so only what the failed
    // scenes add would show.
    static int Count(int type) { return ZK.GetResourceList(type)->GetNumResources(); }

    HWND Window = nullptr;
    TempFolder Folder;
};

TEST_F(ImportLWSTest, ObjectBlocksFillSegmentsInOrder) {
    ZKObject* object =
        Load(Scene({ObjectBlock("LoadObject \"a.lwo\""), ObjectBlock("LoadObject b.lwo"),
                    ObjectBlock("AddNullObject Null")}));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumSegments(), 3);
    // The first file name is quoted in the scene and the second is not; both must give the plain
    // name.
    const char* names[] = {"a.lwo", "b.lwo", "Null"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object->Segments[std::size_t(i)]->Index, i);
        EXPECT_EQ(object->Segments[std::size_t(i)]->Name, names[i]);
        EXPECT_EQ(object->Segments[std::size_t(i)]->NumFaces,
                  0); // geometry stays in its own object
    }
    EXPECT_EQ(object->LastKeyframe, 60);
    EXPECT_NE(ZK.FindResource("a.lwo", ZK_RESOURCE_OBJECT), nullptr);
    EXPECT_NE(ZK.FindResource("b.lwo", ZK_RESOURCE_OBJECT), nullptr);
    auto* dummy = static_cast<ZKObject*>(ZK.FindResource("dummy", ZK_RESOURCE_OBJECT));
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->Segments[0]->NumVertices, 1);
}

TEST_F(ImportLWSTest, ParentObjectLinksTheSecondUnderTheFirst) {
    ZKObject* object = Load(Scene({ObjectBlock("LoadObject a.lwo"),
                                   ObjectBlock("LoadObject b.lwo", "0 0 0 0 0 0 1 1 1", "0 0 0 0 0",
                                               "ParentObject 1\nEndBehavior 2\n")}));
    ASSERT_NE(object, nullptr);
    // ParentObject counts from 1, so the 1 in the second block means Segments[0].
    ZKSegment* first = object->Segments[0];
    ZKSegment* second = object->Segments[1];
    EXPECT_EQ(first->Child, second);
    EXPECT_EQ(second->Parent, first);
    EXPECT_EQ(second->Flags & ZK_SEGMENT_CHILD, ZK_SEGMENT_CHILD);
    // The loop bit comes from EndBehavior 2 in the second block. The first block lacks that line
    // and has to stay without it.
    EXPECT_EQ(second->Flags & ZK_SEGMENT_LOOP, ZK_SEGMENT_LOOP);
    EXPECT_EQ(first->Flags & (ZK_SEGMENT_CHILD | ZK_SEGMENT_LOOP), 0u);
}

TEST_F(ImportLWSTest, KeysArePlacedScaledAndMarkedLinear) {
    // The motion line holds position, angles and scale. The line after it starts with the frame,
    // the linear switch and the tension: 12, 1 and 0.5.
    ZKObject* object = Load(Scene({ObjectBlock("LoadObject a.lwo", "1 2 3 0 0 0 1 1 1",
                                               "12 1 0.5 0.25 0.125", "PivotPoint 0.5 0 0\n")}),
                            2);
    ASSERT_NE(object, nullptr);
    ZKSegment* s = object->Segments[0];
    // One motion line feeds three separate lists, so position, rotation and scale get one key
    // each.
    ASSERT_EQ(s->Keyframes->PositionKeys->GetNumKeys(), 1);
    ASSERT_EQ(s->Keyframes->RotationKeys->GetNumKeys(), 1);
    ASSERT_EQ(s->Keyframes->ScaleKeys->GetNumKeys(), 1);
    const ZKPositionKeyframe* key = s->Keyframes->PositionKeys->GetKey(0);
    // The position is only scaled, (1, 2, 3) x 2 = (2, 4, 6). The axes are not exchanged as they
    // are for 3DS files.
    EXPECT_FLOAT_EQ(key->Position.x, 2);
    EXPECT_FLOAT_EQ(key->Position.y, 4);
    EXPECT_FLOAT_EQ(key->Position.z, 6);
    EXPECT_EQ(key->Frame, 12);
    EXPECT_EQ(key->Flags, ZK_KEY_LINEAR);
    EXPECT_FLOAT_EQ(key->Tension, 0.5f);
    EXPECT_EQ(s->Keyframes->RotationKeys->GetKey(0)->Flags, ZK_KEY_LINEAR);
    // No angles: the identity orientation.
    EXPECT_FLOAT_EQ(s->Keyframes->RotationKeys->GetKey(0)->Rotation.w, 1);
    EXPECT_FLOAT_EQ(s->Pivot.x, 1);
    // The segment's matrix starts at the first key's position minus the scaled pivot: x is 1 x 2 -
    // 0.5 x 2 = 1, and y stays 4 because the pivot has no y part.
    EXPECT_FLOAT_EQ(s->Matrix._41, 2 - 1);
    EXPECT_FLOAT_EQ(s->Matrix._42, 4);
}

TEST_F(ImportLWSTest, AHeadingTurnsAboutY) {
    ZKObject* object = Load(Scene({ObjectBlock("LoadObject a.lwo", "0 0 0 90 0 0 1 1 1")}));
    ASSERT_NE(object, nullptr);
    const ZKQuaternion& q = object->Segments[0]->Keyframes->RotationKeys->GetKey(0)->Rotation2;
    // A quaternion holds half the angle, so 90 degrees gives sin 45 = cos 45 = sqrt(0.5). The
    // absolute values are compared because q and -q are the same rotation; the direction of the
    // turn is therefore not checked.
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
}

TEST_F(ImportLWSTest, TheCameraGetsItsKeys) {
    // The camera has six channels and no scale, so its motion lines have six numbers, each
    // followed by its frame line. TargetObject counts from 1, as ParentObject does.
    const std::string camera = "ShowCamera 1 1\nCameraMotion\nNumChannels 6\n2\n"
                               "1 2 3 0 0 0\n0 0 0 0 0\n4 5 6 0 0 0\n30 1 0 0 0\n"
                               "TargetObject 1\n";
    ZKObject* object = Load(Scene({ObjectBlock("LoadObject a.lwo")}, camera), 2);
    ASSERT_NE(object, nullptr);
    auto* cam = static_cast<ZKCamera*>(ZK.FindResource("camera", ZK_RESOURCE_CAMERA));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->Mode, 1);
    ASSERT_EQ(cam->Keyframes.GetNumKeys(), 2);
    const ZKCameraKeyframe* k = cam->Keyframes.GetKey(1);
    // The second key (4, 5, 6) times 2 is (8, 10, 12), in the file's axis order.
    EXPECT_FLOAT_EQ(k->Position.x, 8);
    EXPECT_FLOAT_EQ(k->Position.z, 12);
    EXPECT_FLOAT_EQ(k->FieldOfView, 1.0471667f);
    EXPECT_EQ(k->Frame, 30);
    EXPECT_EQ(k->Flags, ZK_KEY_LINEAR);
    EXPECT_EQ(cam->Loop & 1, 1);
}

TEST_F(ImportLWSTest, ThePipelineIsOffWhileObjectsLoadAndTheSceneIsConvertedOnce) {
    ASSERT_EQ(ZK.Settings.HardwarePipeline, 1);
    ZKObject* object = Load(Scene({ObjectBlock("LoadObject a.lwo")}));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);
    auto* a = static_cast<ZKObject*>(ZK.FindResource("a.lwo", ZK_RESOURCE_OBJECT));
    ASSERT_NE(a, nullptr);
    // The object was loaded while the switch was off, so it has no device buffers of its own; only
    // the finished scene gets them.
    EXPECT_EQ(a->SegmentBuffers, nullptr);
    EXPECT_NE(object->SegmentBuffers, nullptr);
    // With the switch off beforehand, the loader must put back the 0 it found. Setting it to 1
    // without looking would pass the first half of this test and fail here.
    ZK.SetD3DPipeline(0);
    ZKObject* soft = Load(Scene({ObjectBlock("LoadObject b.lwo")}));
    ASSERT_NE(soft, nullptr);
    EXPECT_EQ(soft->SegmentBuffers, nullptr);
    EXPECT_EQ(ZK.Settings.HardwarePipeline, 0);
    ZK.SetD3DPipeline(1);
}

TEST_F(ImportLWSTest, BadScenesAreRefusedWholeAndLeaveNothing) {
    EXPECT_EQ(ZK.LoadLWS("missing.lws", 1, 0), nullptr);
    struct Case {
        const char* name;
        std::string text;
    };
    // Some faults show up only late. In the first case a null object is already in place when the
    // missing file is reached. In the loop of parents each number is valid by itself, so only
    // following the links reveals it. The case with too many keys claims 1,000,000 and supplies a
    // single line, so the count must be checked against the text left.
    const Case cases[] = {
        {"missing object",
         Scene({ObjectBlock("AddNullObject N"), ObjectBlock("LoadObject no.lwo")})},
        {"parent 0", Scene({ObjectBlock("LoadObject a.lwo", "0 0 0 0 0 0 1 1 1", "0 0 0 0 0",
                                        "ParentObject 0\n")})},
        {"parent past the objects", Scene({ObjectBlock("LoadObject a.lwo", "0 0 0 0 0 0 1 1 1",
                                                       "0 0 0 0 0", "ParentObject 3\n")})},
        {"own parent", Scene({ObjectBlock("LoadObject a.lwo", "0 0 0 0 0 0 1 1 1", "0 0 0 0 0",
                                          "ParentObject 1\n")})},
        {"a loop of parents", Scene({ObjectBlock("AddNullObject A", "0 0 0 0 0 0 1 1 1",
                                                 "0 0 0 0 0", "ParentObject 2\n"),
                                     ObjectBlock("AddNullObject B", "0 0 0 0 0 0 1 1 1",
                                                 "0 0 0 0 0", "ParentObject 1\n")})},
        {"target past the objects",
         Scene({ObjectBlock("LoadObject a.lwo")},
               "ShowCamera\nCameraMotion\nx\n1\n0 0 0\n0 0 0 0 0\nTargetObject 4\n")},
        {"more keys than lines", "LoadObject a.lwo\nObjectMotion\nx\n1000000\n0 0 0\n"},
        {"no motion", "LoadObject a.lwo\n"},
        {"key frame",
         Scene({ObjectBlock("LoadObject a.lwo", "0 0 0 0 0 0 1 1 1", "-2147483648 0 0 0 0")})},
    };
    // Taken before the loop, so the comparison does not depend on the lists being empty. Several
    // cases load a.lwo before they fail, and that object must be gone again as well.
    const int objects = Count(ZK_RESOURCE_OBJECT), cameras = Count(ZK_RESOURCE_CAMERA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), nullptr);
        EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), objects);
        EXPECT_EQ(Count(ZK_RESOURCE_CAMERA), cameras);
        // The switch is turned off while objects load, so each way out, including a refusal
        // halfway through, has to turn it back on.
        EXPECT_EQ(ZK.Settings.HardwarePipeline, 1);
    }
}

} // namespace

} // namespace ImportLWSTestFile
