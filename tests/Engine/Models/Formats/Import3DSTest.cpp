// Load3DS on the recording device with files made by the 3DS writer of the
// test support: names, texture coordinates, the Z-up to Y-up turn and scale,
// mirrored matrices, materials and flags, the keyframer's hierarchy, pivots and
// tracks, the camera, and a table of hostile files that are refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_3DSFileReader.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/Import3DS.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace Import3DSTestFile {

namespace {

using namespace Zelkor;
using namespace Import3DS;
using Bytes = std::vector<std::uint8_t>;

// Global because RecordFatal is registered as a plain function and has no fixture to write to.
// SetUp empties it, so a test sees just the reports made during its own run.
std::vector<std::string> g_fatal;
// Joins the text and the caption with a slash so that one string holds both parts of a report.
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

// Folder and Window are members, so they are constructed before SetUp runs and destroyed after
// TearDown. The temporary folder therefore exists for the whole time the engine runs.
class Import3DSTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use ZK without checking
    // the window again.
    void SetUp() override {
        Window = RecordingEngine::Start(64, 64);
        ASSERT_NE(Window, nullptr);
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
    }
    void TearDown() override { RecordingEngine::Stop(Window); }

    // Goes through a real file, because Load3DS takes a name and not a buffer. The name is the
    // same on each call, so a test that loads in a loop reads the bytes it has just written.
    ZKObject* Load(const Bytes& bytes, float scale = 1, int flags = 0) {
        TempFolder::Write("model.3ds", bytes);
        return ZK.Load3DS("model.3ds", scale, flags);
    }
    // Number of resources of one type that the engine holds now. The refusal tests compare it with
    // 0 to show that a failed load left nothing registered.
    static int Count(int type) { return ZK.GetResourceList(type)->GetNumResources(); }

    HWND Window = nullptr;
    TempFolder Folder;
};

TEST(Import3DSNames, AreCleanedAsTheEngineNamesThings) {
    // Two rules in one name: a leading digit gets an N in front, and the inner space becomes an
    // underscore.
    EXPECT_EQ(ZK3DSFileReader::L3DS_cleanup_name("3box x"), "N3box_x");
    // Outer blanks, the tab and the quotes are dropped, while the hyphen inside the name turns
    // into an underscore.
    EXPECT_EQ(ZK3DSFileReader::L3DS_cleanup_name("  \"Wheel-L\" \t"), "Wheel_L");
    EXPECT_EQ(ZK3DSFileReader::L3DS_cleanup_name(""), "");
}

TEST_F(Import3DSTest, OnlyAMainChunkMakesAnObject) {
    EXPECT_EQ(ZK.Load3DS("missing.3ds", 1, 0), nullptr);
    // A well-formed chunk, but with the id that belongs inside the main chunk, so the reader must
    // check the first id and not just the structure.
    EXPECT_EQ(Load(Chunk(0x3D3D).Bytes()), nullptr);
    // One byte is less than the six of a chunk header (two for the id, four for the length), so
    // even the id can't be read.
    EXPECT_EQ(Load({0x4D}), nullptr);
    EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);
}

TEST_F(Import3DSTest, AMeshBecomesASegmentTurnedToYUpAndScaled) {
    Mesh m = Triangle();
    m.Vertices[0] = {1, 2, 3};
    m.TexCoords[0] = {0.5f, 0.25f};
    ZKObject* object = Load(File({Object("3box x", TriMesh(m))}), 2);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumSegments(), 1);
    ZKSegment* s = object->Segments[0];
    EXPECT_EQ(s->Name, "N3box_x");
    // The file has no keyframer nodes, and -1 marks a segment that no node has claimed.
    EXPECT_EQ(s->NodeId, -1);
    // (1, 2, 3) times 2 is (2, 4, 6), and exchanging y and z for the Y-up turn gives (2, 6, 4).
    EXPECT_FLOAT_EQ(s->Vertices[0].x, 2);
    EXPECT_FLOAT_EQ(s->Vertices[0].y, 6);
    EXPECT_FLOAT_EQ(s->Vertices[0].z, 4);
    EXPECT_FLOAT_EQ(s->VertexData[0].u, 0.5f);
    // v is flipped: 1 - 0.25 = 0.75. u is kept as it stands in the file.
    EXPECT_FLOAT_EQ(s->VertexData[0].v, 0.75f);
    ASSERT_EQ(s->NumFaces, 1);
    // 3DS flags 1, 2, 4 become the wire method's 0x40, 0x08, 0x10, and every face gets 0x02.
    EXPECT_EQ(s->Faces[0].Flags, 0x40 | 0x08 | 0x10 | 0x02);
    // The winding is reversed.
    EXPECT_EQ(s->Faces[0].Vertices[0], &s->Vertices[2]);
    // Exchanging two axes mirrors the mesh, so the corner order has to be reversed as well or each
    // face would point the other way.
    EXPECT_EQ(s->Faces[0].Vertices[2], &s->Vertices[0]);
}

TEST_F(Import3DSTest, AMirroredMeshMatrixNegatesX) {
    Mesh m = Triangle();
    m.Vertices[0] = {1, 2, 3};
    // Three axis rows followed by the translation. The determinant is 1 x 1 x -1 = -1, and that
    // negative sign is what makes the matrix a mirrored one.
    m.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0};
    ZKObject* object = Load(File({Object("m", TriMesh(m))}));
    ASSERT_NE(object, nullptr);
    const ZK_VERTEX& v = object->Segments[0]->Vertices[0];
    // The inverse matrix makes (1, 2, -3); mirrored: x negated; then Y-up.
    EXPECT_FLOAT_EQ(v.x, -1);
    EXPECT_FLOAT_EQ(v.y, -3);
    EXPECT_FLOAT_EQ(v.z, 2);
}

TEST_F(Import3DSTest, MaterialsColoursAndFaceGroups) {
    Mesh m = Triangle();
    // The group uses the name as written, with its space, while the engine's material is
    // Red_Paint. The faces find their material only if both names are cleaned in the same way.
    m.MaterialGroups = {{"Red Paint", {0}}};
    ZKObject* object = Load(File({Material("Red Paint", {255, 0, 0}), Object("o", TriMesh(m))}));
    ASSERT_NE(object, nullptr);
    auto* red = static_cast<ZKMaterial*>(ZK.FindResource("Red_Paint", ZK_RESOURCE_MATERIAL));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->RenderMethod, 5);
    // The bump matrix starts with 1, 0 as an identity does, though the file says nothing about it.
    EXPECT_FLOAT_EQ(red->BumpEnvMat00, 1);
    EXPECT_FLOAT_EQ(red->BumpEnvMat01, 0);
    EXPECT_EQ(object->Segments[0]->Faces[0].Material, red);
    EXPECT_EQ(object->Segments[0]->Faces[0].Material2, red);
    // 0x20 marks a segment that uses a reflection map. This material has none, so the bit must
    // stay clear.
    EXPECT_EQ(object->Segments[0]->Flags & 0x20, 0u);
}

TEST_F(Import3DSTest, AReflectionMapMarksTheSegmentsThatUseIt) {
    // Both meshes go into one file and just one uses the material, so a flag set for the whole
    // file would fail on the second segment.
    Mesh shiny = Triangle(), plain = Triangle();
    shiny.MaterialGroups = {{"Chrome", {0}}};
    ZKObject* object =
        Load(File({Material("Chrome", {9, 9, 9}, "sky.bmp", true), Object("shiny", TriMesh(shiny)),
                   Object("plain", TriMesh(plain))}));
    ASSERT_NE(object, nullptr);
    auto* chrome = static_cast<ZKMaterial*>(ZK.FindResource("Chrome", ZK_RESOURCE_MATERIAL));
    ASSERT_NE(chrome, nullptr);
    EXPECT_EQ(chrome->RenderMethod, 8);
    EXPECT_EQ(chrome->EnvironmentMap[0], 1);
    EXPECT_EQ(chrome->EnvironmentAxis[0], 2);
    // The bit follows the material of the segment's own faces: set for the mesh with the Chrome
    // group, clear for the one without a group.
    EXPECT_EQ(object->Segments[0]->Flags & 0x20, 0x20u);
    EXPECT_EQ(object->Segments[1]->Flags & 0x20, 0u);
}

TEST_F(Import3DSTest, Flags5MakeNoMaterialsAndLoadNoTextures) {
    Mesh m = Triangle();
    m.MaterialGroups = {{"Red", {0}}};
    ZKObject* object =
        Load(File({Material("Red", {255, 0, 0}, "red.bmp"), Object("o", TriMesh(m))}), 1, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Count(ZK_RESOURCE_MATERIAL), 0);
    EXPECT_EQ(Count(ZK_RESOURCE_TEXTURE), 0);
    // The mesh still has its group for Red, but as no material was made the face must hold null.
    EXPECT_EQ(object->Segments[0]->Faces[0].Material, nullptr);
}

// Names are cleaned before the dummy test: "$$$DUMMY" as some tools write it
// is a dummy too, and its segment carries the cleaned name.
TEST_F(Import3DSTest, DummyNodesAreKnownByTheirCleanedNames) {
    for (const char* written : {"___DUMMY", "$$$DUMMY"}) {
        SCOPED_TRACE(written);
        // The file has one mesh, so the second segment can come only from the node with id 3,
        // which hangs under node 0.
        ZKObject* object = Load(File({Object("base", TriMesh(Triangle()))},
                                     {ObjectNode(0, "base", -1), ObjectNode(3, written, 0)}));
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetNumSegments(), 2);
        EXPECT_EQ(object->Segments[1]->Name, "___DUMMY");
        EXPECT_EQ(object->Segments[1]->NodeId, 3);
        EXPECT_EQ(object->Segments[0]->Child, object->Segments[1]);
        // Removed so that the second spelling is loaded without the first object still registered.
        ZK.DeleteResource(object);
    }
}

TEST_F(Import3DSTest, HierarchyPivotsAndTracksComeFromTheNodes) {
    const std::vector<Key> positions = {{0, {1, 2, 3}}, {20, {0, 0, 0}}};
    // A rotation key holds the angle first and then the axis: 1 about (0, 0, 1), at frame 5.
    const std::vector<Key> rotations = {{5, {1, 0, 0, 1}}};
    ZKObject* object =
        Load(File({Object("base", TriMesh(Triangle())), Object("arm", TriMesh(Triangle()))},
                  {ObjectNode(0, "base", -1, {1, 2, 3}, {Track(0xB021, rotations)}),
                   ObjectNode(7, "___dummy", 0),
                   ObjectNode(1, "arm", 0, {}, {Track(0xB020, positions)})}),
             2);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetNumSegments(), 3);
    ZKSegment* base = object->Segments[0];
    ZKSegment* arm = object->Segments[1];
    // Segments made from meshes come first, in file order, and the dummy is appended after them,
    // although its node stands before the arm's.
    ZKSegment* dummy = object->Segments[2];
    EXPECT_EQ(dummy->Name, "___dummy");
    EXPECT_EQ(dummy->NumVertices, 1);
    EXPECT_EQ(dummy->NodeId, 7);
    // The child list follows the order of the nodes and not of the segments: base leads to the
    // dummy (node 7), and the dummy's sibling is the arm (node 1).
    EXPECT_EQ(base->Child, dummy);
    EXPECT_EQ(dummy->Sibling, arm);
    EXPECT_EQ(arm->Parent, base);
    EXPECT_EQ(arm->Flags & ZK_SEGMENT_CHILD, ZK_SEGMENT_CHILD);
    EXPECT_EQ(base->Flags & ZK_SEGMENT_CHILD, 0u);
    // Pivot (1, 2, 3) x 2, Y-up.
    EXPECT_FLOAT_EQ(base->Pivot.x, 2);
    EXPECT_FLOAT_EQ(base->Pivot.y, 6);
    EXPECT_FLOAT_EQ(base->Pivot.z, 4);
    // A child's position keys carry its parent's pivot.
    ASSERT_EQ(arm->Keyframes->PositionKeys->GetNumKeys(), 2);
    // The key (1, 2, 3) becomes (2, 6, 4) after scale and turn, and base's pivot adds another (2,
    // 6, 4), which gives (4, 12, 8).
    const D3DXVECTOR3 p = arm->Keyframes->PositionKeys->GetKey(0)->Position;
    EXPECT_FLOAT_EQ(p.x, 2 + 2);
    EXPECT_FLOAT_EQ(p.y, 6 + 6);
    EXPECT_FLOAT_EQ(p.z, 4 + 4);
    // The arm's last key is at 20 and base's only key at 5, so the later of the two counts for the
    // object.
    EXPECT_EQ(object->LastKeyframe, 20);
    // Angle 1 about z (Z-up) is angle -1 about y.
    ASSERT_EQ(base->Keyframes->RotationKeys->GetNumKeys(), 1);
    // The expected value is built with the engine's own FromVector, so the test checks axis and
    // angle without fixing the quaternion's sign convention. The angle changes sign because
    // exchanging y and z is a mirroring.
    ZKQuaternion expected;
    expected.FromVector(D3DXVECTOR3(0, 1, 0), -1);
    const ZKQuaternion& q = base->Keyframes->RotationKeys->GetKey(0)->Rotation;
    EXPECT_FLOAT_EQ(q.x, expected.x);
    EXPECT_FLOAT_EQ(q.y, expected.y);
    EXPECT_FLOAT_EQ(q.z, expected.z);
    EXPECT_FLOAT_EQ(q.w, expected.w);
}

TEST_F(Import3DSTest, CameraTracksOfEqualCountFillTheSameKeys) {
    Chunk camera(0xB003);
    // The three tracks have two keys each, so they are merged by index: key 1 takes its position,
    // its angle and its target from the second entry of each track.
    camera.Add(Track(0xB020, {{0, {1, 2, 3}}, {10, {4, 5, 6}}}));
    camera.Add(Track(0xB023, {{0, {90}}, {10, {45}}}));
    Chunk target(0xB004);
    target.Add(Track(0xB020, {{0, {0, 0, 1}}, {10, {0, 0, 2}}}));
    ZKObject* object =
        Load(File({Object("eye", Camera({1, 2, 3}, {4, 5, 6}))}, {camera, target}), 2);
    ASSERT_NE(object, nullptr);
    auto* cam = static_cast<ZKCamera*>(ZK.FindResource("eye", ZK_RESOURCE_CAMERA));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->Mode, 1);
    EXPECT_FLOAT_EQ(cam->Position.z, 6); // the file's axis order, scaled
    ASSERT_EQ(cam->Keyframes.GetNumKeys(), 2);
    // Unlike the camera's own position above, the keys are turned to Y-up: (4, 5, 6) x 2 = (8, 10,
    // 12), then (8, 12, 10). 45 degrees is pi / 4, and the target (0, 0, 2) ends with y = 4.
    const ZKCameraKeyframe* k = cam->Keyframes.GetKey(1);
    EXPECT_FLOAT_EQ(k->Position.x, 8);
    EXPECT_FLOAT_EQ(k->Position.y, 12);
    EXPECT_FLOAT_EQ(k->Position.z, 10);
    EXPECT_NEAR(k->FieldOfView, 0.7853982f, 1e-6f);
    EXPECT_FLOAT_EQ(k->Target.y, 4);
}

struct Hostile {
    const char* name;
    Bytes bytes;
};

// Builds a good file and breaks one thing in it, picked by name. A name that matches no branch,
// such as "none", gives the unbroken file, so a misspelt name shows up as a load that succeeds.
Bytes Hostile3DS(const char* what) {
    const std::string w = what;
    Mesh m = Triangle();
    // The triangle's corners are 0 to 2, so 3 is the first index past them.
    if (w == "face corner")
        m.Faces[0].c = 3;
    // The mesh has one face, number 0, so face 1 does not exist.
    if (w == "material face")
        m.MaterialGroups = {{"Red", {1}}};
    if (w == "texture coordinates")
        m.TexCoords.push_back({0, 0});
    // The material comes first, so the reader has already passed good data when it meets a fault
    // in a later chunk.
    std::vector<Chunk> meshData = {Material("Red"), Object("o", TriMesh(m)),
                                   Object("c", Camera({0, 0, 0}, {1, 1, 1}))};
    std::vector<Chunk> nodes;
    if (w == "no keyframer header")
        return File(meshData, {ObjectNode(0, "o", -1)}, false);
    // Node 0 names itself as parent, a loop that would never end for code that walks the
    // hierarchy.
    if (w == "own parent")
        nodes = {ObjectNode(0, "o", 0)};
    // The last two nodes share id 1 and the object "o", so linking both would put one segment into
    // the child list twice.
    if (w == "two parents")
        nodes = {ObjectNode(0, "___dummy", -1), ObjectNode(1, "o", 0), ObjectNode(1, "o", 0)};
    if (w == "key count") {
        Chunk track(0xB020);
        // The count claims 268,435,456 keys and no key follows, so it has to be checked against
        // the bytes left before anything is sized by it.
        track.U16(0).U32(0).U32(0).U32(0x10000000);
        nodes = {ObjectNode(0, "o", -1, {}, {track})};
    }
    // The second frame is the smallest int. It is written as a subtraction because 2147483648 does
    // not fit an int before the minus sign is applied.
    if (w == "key frame")
        nodes = {ObjectNode(0, "o", -1, {},
                            {Track(0xB022, {{0, {1, 1, 1}}, {-2147483647 - 1, {1, 1, 1}}})})};
    if (w == "vertex count") {
        Chunk vertices(0x4110);
        // 500 vertices need 6000 bytes, but a single float follows the count.
        vertices.U16(500).F32(0);
        return File({Material("Red"), Object("o", Chunk(0x4100).Add(vertices))});
    }
    // The name has no terminating zero before its chunk ends, so a search for the end must stop at
    // the chunk's limit.
    if (w == "endless name")
        return File({Material("Red"), Chunk(0x4000).U8('a').U8('b')});
    if (w == "short chunk") {
        Chunk bad(0x4000);
        // A length of 2 is less than the header's own six bytes. A reader that steps by it would
        // land inside the header it has just read.
        bad.Length(2);
        return File({Material("Red"), bad});
    }
    return File(meshData, nodes);
}

TEST_F(Import3DSTest, HostileFilesAreRefusedWholeAndLeaveNothing) {
    for (const char* what : {"face corner", "material face", "texture coordinates",
                             "no keyframer header", "own parent", "two parents", "key count",
                             "key frame", "vertex count", "endless name", "short chunk"}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Load(Hostile3DS(what)), nullptr);
        EXPECT_EQ(Count(ZK_RESOURCE_OBJECT), 0);
        EXPECT_EQ(Count(ZK_RESOURCE_MATERIAL), 0);
        EXPECT_EQ(Count(ZK_RESOURCE_CAMERA), 0);
    }
    // Refusal is reported by the null result alone; none of these files reaches the fatal handler.
    EXPECT_TRUE(g_fatal.empty());
    // The same file without its fault loads.
    EXPECT_NE(Load(Hostile3DS("none")), nullptr);
}

TEST_F(Import3DSTest, TheSampleReachesEveryParser) {
    ZKObject* object = Load(Sample(), 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetNumSegments(), 3);
    EXPECT_NE(ZK.FindResource("cam", ZK_RESOURCE_CAMERA), nullptr);
}

} // namespace

} // namespace Import3DSTestFile
