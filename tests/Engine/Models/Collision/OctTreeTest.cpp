// The collision octree: how faces are shared out to octants and when a node
// becomes a leaf, flat boxes, statistics, the near-leaf query, the cache file
// (a round trip node by node, and a table of forged files that change
// nothing), and the wire boxes an entity draws on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Entity.h"
#include "Direct3D/D3D9Control.h"
#include "Engine/Core/Meshes/MeshFixture.h"
#include "Models/Collision/ZK_OctTree.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"

namespace OctTreeTestFile {

namespace {

using namespace Zelkor;
using Bytes = std::vector<std::uint8_t>;

// An object of one segment with these corners and faces (no materials needed).
ZKObject* MakeObject(const std::vector<D3DXVECTOR3>& positions,
                     const std::vector<std::array<int, 3>>& faces) {
    // The cast relies on ZK_RESOURCE_OBJECT yielding a ZKObject. The object starts without
    // collision data, so a test must call CreateCollisionData or LoadOctTree before it reads a
    // tree.
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("collider", ZK_RESOURCE_OBJECT));
    MeshTesting::FillSegment(object->AddSegment("s"), positions, faces, {nullptr});
    return object;
}

// Two faces that reach both halves of every axis of the box [-1, 1].
ZKObject* CrossingObject() {
    // Corners 2 and 4 are the same point on purpose: the flat copy is expected to keep all six
    // vertices rather than merge equal ones.
    return MakeObject({{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}, {-1, 1, -1}, {1, -1, 1}, {-1, -1, 1}},
                      {{0, 1, 2}, {3, 4, 5}});
}

// A small triangle near the corner of octant k of the box [-1, 1], and two in
// octant 7 that lie in different eighths of it.
ZKObject* OctantObject(bool twoInLast = false) {
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::array<int, 3>> faces;
    // Adds a triangle that spans `size` on all three axes, so it is flat on none of them. `base`
    // has to be taken before the three pushes, since it is the index of the first new corner.
    auto triangle = [&](D3DXVECTOR3 at, float size) {
        const int base = int(positions.size());
        positions.push_back(at);
        positions.push_back(at + D3DXVECTOR3(size, 0, 0));
        positions.push_back(at + D3DXVECTOR3(0, size, size));
        faces.push_back({base, base + 1, base + 2});
    };
    for (int k = 0; k < 8; ++k) {
        // Bit 0 picks x, bit 1 picks z and bit 2 picks y, the numbering the tree uses for its
        // children. For k = 6 the triangle starts at x -0.9, y 0.8, z 0.8. With size 0.1 it ends
        // at -0.8 or 0.9, so it never touches the centre planes.
        const float x = k & 1 ? 0.8f : -0.9f, z = k & 2 ? 0.8f : -0.9f, y = k & 4 ? 0.8f : -0.9f;
        triangle({x, y, z}, 0.1f);
    }
    // This one covers 0.1 to 0.2 and the other face of octant 7 covers 0.8 to 0.9. Halving that
    // octant at 0.5 therefore parts them.
    if (twoInLast)
        triangle({0.1f, 0.1f, 0.1f}, 0.1f);
    // No face uses these two corners; they only stretch the bounds to exactly [-1, 1], which puts
    // the centre at 0.
    positions.push_back({-1, -1, -1}); // the box
    positions.push_back({1, 1, 1});
    return MakeObject(positions, faces);
}

// Counts the node itself plus its subtrees. The node must not be null; empty child slots are
// skipped.
int CountNodes(const ZKOctTree* node) {
    int n = 1;
    for (const ZKOctTree* child : node->Children)
        if (child)
            n += CountNodes(child);
    return n;
}

// Works out the expected byte size independently of GetStats: a fixed record of 68 bytes per node
// and 4 bytes for each face index. A leaf with two faces gives 76.
int StatSum(const ZKOctTree* node) {
    int sum = 68 + 4 * node->FaceCount;
    for (const ZKOctTree* child : node->Children)
        if (child)
            sum += StatSum(child);
    return sum;
}

// Walks both trees in step. It returns void because ASSERT macros need that, and a failed ASSERT
// leaves only the current call, so the callers carry on with their remaining checks.
void ExpectSameTree(const ZKOctTree* a, const ZKOctTree* b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Min, b->Min);
    EXPECT_EQ(a->Max, b->Max);
    EXPECT_EQ(a->Offset, b->Offset);
    // Must stop here on a mismatch, or the loop below could read past the shorter face list.
    ASSERT_EQ(a->FaceCount, b->FaceCount);
    for (int i = 0; i < a->FaceCount; ++i)
        EXPECT_EQ(a->Faces[i], b->Faces[i]);
    for (int k = 0; k < 8; ++k) {
        // Both slots have to be filled or both empty before the recursion, which dereferences
        // them.
        ASSERT_EQ(a->Children[k] != nullptr, b->Children[k] != nullptr) << k;
        if (a->Children[k])
            ExpectSameTree(a->Children[k], b->Children[k]);
    }
}

TEST(OctTree, FacesAcrossTheCentreGiveEightLeavesHoldingEveryFace) {
    ZKObject* object = CrossingObject();
    // The limit is one face per leaf, but the bounds of both faces reach all eight octants, so
    // splitting never separates them. The children are expected to stay leaves with two faces
    // instead of dividing without end.
    object->CreateCollisionData(1, 0.0f);
    ASSERT_NE(object->CollisionData, nullptr);
    const ZKOctTree* root = object->CollisionData->Tree;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FaceCount, 0);
    for (const ZKOctTree* child : root->Children) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->FaceCount, 2);
        for (const ZKOctTree* grandchild : child->Children)
            EXPECT_EQ(grandchild, nullptr);
    }
    // Child 5: upper x (bit 0) and upper y (bit 2), lower z.
    EXPECT_EQ(root->Children[5]->Min, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(root->Children[5]->Max, D3DXVECTOR3(1, 1, 0));
    int size = 0, count = 0;
    root->GetStats(&size, &count);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(size, 9 * 68 + 8 * 2 * 4);
    // The first argument of CreateCollisionData remains readable in the engine's shared collision
    // state.
    EXPECT_EQ(ZK.Collision.FacesPerLeaf, 1);
    const ZK_COLLISION_OBJECT& flat = *object->CollisionData->Object;
    EXPECT_EQ(flat.VertexCount, 6);
    EXPECT_EQ(flat.FaceCount, 2);
    EXPECT_EQ(flat.Faces[1].Indices[2], 5);
    EXPECT_EQ(flat.FaceFlags[1], 0);
}

TEST(OctTree, ASmallRootMakesLeavesAtOnce) {
    ZKObject* object = OctantObject(true);
    // The box is 2 wide, far below the minimum of 1000, so the root splits once and its children
    // stay leaves even where two faces exceed the limit of one. That gives 1 + 8 = 9 nodes.
    object->CreateCollisionData(1, 1000.0f);
    const ZKOctTree* root = object->CollisionData->Tree;
    ASSERT_NE(root->Children[7], nullptr);
    EXPECT_EQ(root->Children[7]->FaceCount, 2);
    EXPECT_EQ(CountNodes(root), 9);

    // With no minimum the two faces of octant 7 are parted one level down.
    object->CreateCollisionData(1, 0.0f);
    // The tree has been rebuilt, so the root is fetched again instead of using the earlier
    // pointer.
    root = object->CollisionData->Tree;
    EXPECT_EQ(root->Children[7]->FaceCount, 0);
    EXPECT_GT(CountNodes(root), 9);
}

TEST(OctTree, AFlatObjectGetsABoxOneHundredDeep) {
    ZKObject* object = MakeObject({{0, 2, 0}, {4, 2, 0}, {0, 2, 4}}, {{0, 1, 2}});
    object->CreateCollisionData(4, 0.0f);
    const ZKOctTree* root = object->CollisionData->Tree;
    // All corners lie at y = 2, and the box grows downwards only: 2 - 100 = -98, while the top
    // stays at 2.
    EXPECT_EQ(root->Min, D3DXVECTOR3(0, -98, 0));
    EXPECT_EQ(root->Max, D3DXVECTOR3(4, 2, 4));
    // A wall with no extent in x is widened the same way.
    ZKObject* wall = MakeObject({{3, 0, 0}, {3, 4, 0}, {3, 0, 4}}, {{0, 1, 2}});
    wall->CreateCollisionData(4, 0.0f);
    EXPECT_EQ(wall->CollisionData->Tree->Min.x, -97.0f);
}

TEST(OctTree, StatsCountEveryNodeRecordAndItsFaces) {
    ZKObject* object = OctantObject(true);
    object->CreateCollisionData(1, 0.0f);
    const ZKOctTree* root = object->CollisionData->Tree;
    int size = 0, count = 0;
    root->GetStats(&size, &count);
    EXPECT_EQ(size, StatSum(root));
    EXPECT_EQ(count, CountNodes(root));
    // Offsets count in the same record sizes, in depth-first order.
    EXPECT_EQ(root->Offset, 0);
    const ZKOctTree* first = root->Children[0];
    // The root holds no faces, so its record is exactly 68 bytes and the first child follows
    // directly. The next sibling comes after the first child's whole subtree.
    EXPECT_EQ(first->Offset, 68);
    EXPECT_EQ(root->Children[1]->Offset, 68 + StatSum(first));
}

TEST(OctTree, NearNodesComeOnlyFromOctantsThatMeetTheBox) {
    ZKObject* object = OctantObject();
    // Each octant has one face and the limit is two, so the root's children are all leaves and can
    // be compared directly with the query's results.
    object->CreateCollisionData(2, 0.0f);
    ZKOctTree* root = object->CollisionData->Tree;
    // The results go into the shared ZK.Collision.NearNodes and NearNodeCount, and each query
    // replaces the previous one, so they must be checked before the next call.
    root->GetNearNodes({0.5f, 0.5f, 0.5f}, {0.95f, 0.95f, 0.95f});
    ASSERT_EQ(ZK.Collision.NearNodeCount, 1);
    EXPECT_EQ(ZK.Collision.NearNodes[0], root->Children[7]);

    // Across the x middle, in the upper y and z halves: octants 6 and 7.
    root->GetNearNodes({-0.9f, 0.5f, 0.5f}, {0.9f, 0.9f, 0.9f});
    ASSERT_EQ(ZK.Collision.NearNodeCount, 2);
    EXPECT_EQ(ZK.Collision.NearNodes[0], root->Children[6]);
    EXPECT_EQ(ZK.Collision.NearNodes[1], root->Children[7]);

    // A box wholly outside the root has to reset the count to 0, not leave the 2 from the query
    // before.
    root->GetNearNodes({5, 5, 5}, {6, 6, 6});
    EXPECT_EQ(ZK.Collision.NearNodeCount, 0);
}

class OctTreeFileTest : public ::testing::Test {
protected:
    // Overwrites four bytes in place. memcpy avoids any alignment demand on the offset, but there
    // is no range check: offset + 4 must not exceed the buffer's size.
    static void Put32(Bytes& b, std::size_t offset, std::int32_t value) {
        std::memcpy(b.data() + offset, &value, 4);
    }
    TempFolder Folder;
};

TEST_F(OctTreeFileTest, ASavedTreeLoadsBackNodeByNode) {
    ZKObject* object = OctantObject(true);
    object->CreateCollisionData(1, 0.0f);
    object->SaveOctTree("tree.oct");
    const Bytes file = TempFolder::Read("tree.oct");
    const ZK_COLLISION_OBJECT& flat = *object->CollisionData->Object;
    // The file holds two counts (8 bytes), 12 bytes for each vertex and each face, the block size
    // (4 bytes), then the node block. Here 29 vertices and 9 faces give 8 + 12 * 38 + 4 = 468.
    const std::size_t blockAt = 8 + 12 * std::size_t(flat.VertexCount + flat.FaceCount) + 4;
    int size = 0, count = 0;
    object->CollisionData->Tree->GetStats(&size, &count);
    ASSERT_EQ(file.size(), blockAt + std::size_t(size));
    std::int32_t stored;
    std::memcpy(&stored, file.data() + blockAt - 4, 4);
    EXPECT_EQ(stored, size);

    // The copy starts with one vertex and no faces, so whatever matches below can only have come
    // from the file.
    ZKObject* copy = MakeObject({{0, 0, 0}}, {});
    copy->LoadOctTree("tree.oct");
    ASSERT_NE(copy->CollisionData, nullptr);
    const ZK_COLLISION_OBJECT& loaded = *copy->CollisionData->Object;
    ASSERT_EQ(loaded.VertexCount, flat.VertexCount);
    ASSERT_EQ(loaded.FaceCount, flat.FaceCount);
    EXPECT_EQ(loaded.Vertices[4], flat.Vertices[4]);
    // Face 8 is the ninth and last, the extra triangle in octant 7.
    EXPECT_EQ(loaded.Faces[8].Indices[2], flat.Faces[8].Indices[2]);
    ExpectSameTree(object->CollisionData->Tree, copy->CollisionData->Tree);

    // Loading again replaces the data.
    copy->LoadOctTree("tree.oct");
    ExpectSameTree(object->CollisionData->Tree, copy->CollisionData->Tree);
    // A file that can't be opened must leave the data already loaded in place.
    copy->LoadOctTree("missing.oct");
    EXPECT_NE(copy->CollisionData, nullptr);
}

TEST_F(OctTreeFileTest, ForgedFilesChangeNothing) {
    ZKObject* object = CrossingObject();
    object->CreateCollisionData(1, 0.0f);
    object->SaveOctTree("good.oct");
    const Bytes good = TempFolder::Read("good.oct");
    // Six vertices, two faces: the block starts at 108; child k of the root at
    // 68 + 76 k within it (a record and two faces each).
    const std::size_t B = 108;
    ASSERT_EQ(good.size(), B + 68 + 8 * 76);
    struct Case {
        const char* Name;
        std::function<void(Bytes&)> Change;
    };
    // Within a node record the child offsets start at 24, the face count is at 60, the node's own
    // offset at 64 and the face indices at 68. So B + 24 is the root's link to child 0 and B + 68
    // + 60 is child 0's face count. Several values sit just past the limit: corner 6 of six
    // vertices, face 2 of two faces, child offset 676 in a block of 676 bytes. Child 1 lies at
    // 144, so its link to 68 points backwards.
    const std::vector<Case> cases = {
        {"a negative vertex count", [](Bytes& b) { Put32(b, 0, -1); }},
        {"a vertex count past the file", [](Bytes& b) { Put32(b, 0, 0x7FFFFFFF); }},
        {"a face corner past the vertices", [](Bytes& b) { Put32(b, 8 + 72 + 4, 6); }},
        {"a block size past the file", [](Bytes& b) { Put32(b, 104, 68 + 8 * 76 + 1); }},
        {"a cut file", [](Bytes& b) { b.pop_back(); }},
        {"a child inside a record", [](Bytes& b) { Put32(b, B + 24, 4); }},
        {"a child that is its parent", [](Bytes& b) { Put32(b, B + 24, 0); }},
        {"a child before its parent", [](Bytes& b) { Put32(b, B + 68 + 76 + 24, 68); }},
        {"a child with two parents", [](Bytes& b) { Put32(b, B + 28, 68); }},
        {"a child past the block", [](Bytes& b) { Put32(b, B + 24, 68 + 8 * 76); }},
        {"a leaf face past the faces", [](Bytes& b) { Put32(b, B + 68 + 68, 2); }},
        {"a negative face count", [](Bytes& b) { Put32(b, B + 68 + 60, -1); }},
        {"a face count past the block", [](Bytes& b) { Put32(b, B + 68 + 60, 1000); }},
        {"a wrong own offset", [](Bytes& b) { Put32(b, B + 68 + 64, 69); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case edits a fresh copy, so each file carries just one change.
        Bytes forged = good;
        c.Change(forged);
        TempFolder::Write("forged.oct", forged);
        ZK_COLLISION_DATA* before = object->CollisionData;
        ZKOctTree* tree = before->Tree;
        object->LoadOctTree("forged.oct");
        // Unchanged pointers show that a refused file neither replaced nor dropped the existing
        // data.
        EXPECT_EQ(object->CollisionData, before);
        EXPECT_EQ(object->CollisionData->Tree, tree);
    }
    // The unedited file still loads, so the refusals above come from the edits.
    object->LoadOctTree("good.oct");
    EXPECT_EQ(CountNodes(object->CollisionData->Tree), 9);
}

TEST_F(OctTreeFileTest, ChainsDeeperThanAnyRealTreeAreRefused) {
    // Builds a file with three vertices, one face and a chain in which each node has only child 0.
    // With three nodes the links are 68, 136 and -1, where -1 marks an empty slot. Bounds and face
    // counts stay zero, and offsets and block size are consistent, so depth is the only thing that
    // varies.
    auto chain = [](int nodes) {
        Bytes b(8 + 12 * 3 + 12 + 4 + std::size_t(nodes) * 68, 0);
        Put32(b, 0, 3);
        Put32(b, 4, 1);
        Put32(b, 8 + 36 + 4, 1);
        Put32(b, 8 + 36 + 8, 2);
        const std::size_t at = 8 + 36 + 12;
        Put32(b, at, nodes * 68);
        for (int i = 0; i < nodes; ++i) {
            const std::size_t record = at + 4 + std::size_t(i) * 68;
            for (int k = 0; k < 8; ++k)
                Put32(b, record + 24 + 4 * std::size_t(k),
                      k == 0 && i + 1 < nodes ? (i + 1) * 68 : -1);
            Put32(b, record + 64, i * 68);
        }
        return b;
    };
    // This object has no collision data yet, so a null pointer after the first load means the file
    // was refused.
    ZKObject* object = MakeObject({{0, 0, 0}}, {});
    TempFolder::Write("deep.oct", chain(300));
    object->LoadOctTree("deep.oct");
    EXPECT_EQ(object->CollisionData, nullptr);
    // 200 levels must load and 300 must not, which places the depth limit between them without
    // fixing its exact value.
    TempFolder::Write("deep.oct", chain(200));
    object->LoadOctTree("deep.oct");
    ASSERT_NE(object->CollisionData, nullptr);
    EXPECT_EQ(CountNodes(object->CollisionData->Tree), 200);
}

TEST(OctTreeDrawing, EveryNodeIsTwelveLinesInTheEntitysSpace) {
    HWND window = RecordingEngine::Start(64, 64);
    ASSERT_NE(window, nullptr);
    ZKObject* object = CrossingObject();
    ZKEntity* entity = ZK.CreateEntity(object, "e");
    // Recording starts after the setup, so the emptiness check below sees nothing but the first
    // DrawOctTree.
    Platform::D3D9::EnableRecorder(true);
    entity->DrawOctTree(); // no collision data: nothing
    EXPECT_TRUE(Platform::D3D9::RecordedCalls().empty());
    object->CreateCollisionData(1, 0.0f);
    D3DXMatrixTranslation(&entity->WorldMatrix, 5, 0, 0);
    // The counter is compared as a difference, because it may already hold earlier draws.
    const int before = ZK.NumDrawCalls;
    ZK.Device->BeginScene();
    entity->DrawOctTree();
    ZK.Device->EndScene();
    int lines = 0;
    bool fvf = false;
    for (const std::string& call : Platform::D3D9::RecordedCallTexts()) {
        // 2 is the line list type, followed by 12 lines and a stride of 12 bytes: a bare position
        // of three floats, matching the FVF 0x2 below. Comparing the full text skips other
        // recorded calls such as BeginScene.
        lines += call == "DrawPrimitiveUP(2,12,12)";
        fvf |= call == "SetFVF(0x2)";
    }
    // One call per node: the root and its eight leaves.
    EXPECT_EQ(lines, 9);
    EXPECT_EQ(ZK.NumDrawCalls - before, 9);
    EXPECT_TRUE(fvf);
    // These states are read after the draw, so they show what DrawOctTree leaves set: unlit, flat
    // shaded and with texture stage 1 off.
    EXPECT_EQ(ZK.RenderStates[D3DRS_LIGHTING], DWORD(FALSE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_SHADEMODE], DWORD(D3DSHADE_FLAT));
    EXPECT_EQ(ZK.TextureStageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    D3DXMATRIX world;
    ZK.Device->GetTransform(D3DTS_WORLD, &world);
    // _41 is the x translation, so the boxes are drawn with the entity's world matrix while the
    // tree stays in object space.
    EXPECT_EQ(world._41, 5.0f);
    Platform::D3D9::EnableRecorder(false);
    RecordingEngine::Stop(window);
}

} // namespace

} // namespace OctTreeTestFile
