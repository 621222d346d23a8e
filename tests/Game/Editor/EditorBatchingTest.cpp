// The core of static-mesh batching on the recording device: file names, the
// bounding sphere rule, copies of a mesh merged under known matrices (the
// plain and the tree-crown variant, 16- and 32-bit indices, a group past
// 65,536 vertices), and the effect instances of a mesh part's materials.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Editor/BL_Editor.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace {

using D3D9Testing::DeviceTest;

// Must match Declaration byte for byte: three vectors of 12 bytes, at offsets 0, 12 and 24. Locked
// buffers are cast straight to this type.
struct Vertex {
    D3DXVECTOR3 position, normal, tangent;
};

// The tangent is part of the layout because the tree-crown variant stores each copy's place there.
// D3DDECL_END closes the list, as Direct3D finds the end of a declaration by it.
const D3DVERTEXELEMENT9 Declaration[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
    D3DDECL_END()};

// Compares each component on its own, within 1e-4, so a failure shows which axis is off.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// Makes small meshes on the test device and reads their buffers back as plain vectors. The fixture
// owns each mesh that Make returns, so tests do not release them.
class EditorBatching : public DeviceTest {
protected:
    // The meshes are released before the base class takes the device down, since they were created
    // on it.
    void TearDown() override {
        for (ID3DXMesh* mesh : meshes)
            mesh->Release();
        meshes.clear();
        DeviceTest::TearDown();
    }
    // Creates a mesh with the shared declaration and registers it for release. A failure is
    // recorded as a test failure and returns null, so callers check the pointer before they lock
    // anything.
    ID3DXMesh* Make(DWORD faces, DWORD vertices, DWORD options) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMesh(faces, vertices, options, Declaration, device, &mesh), D3D_OK);
        if (mesh)
            meshes.push_back(mesh);
        return mesh;
    }
    // Two triangles over four vertices, attributes 5 and 6.
    ID3DXMesh* Source(DWORD options = D3DXMESH_MANAGED) {
        ID3DXMesh* mesh = Make(2, 4, options);
        if (!mesh)
            return nullptr;
        Vertex* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        // The positions are (0,0,0), (1,1,0), (2,0,0) and (3,1,0), with the mean (1.5, 0.5, 0).
        // Normal and tangent lie on different axes, so a turn shows in each of them separately.
        for (int i = 0; i < 4; ++i)
            v[i] = {D3DXVECTOR3(float(i), float(i % 2), 0.0f), D3DXVECTOR3(0, 0, -1),
                    D3DXVECTOR3(1, 0, 0)};
        mesh->UnlockVertexBuffer();
        // The two triangles share the edge between vertices 1 and 2.
        const DWORD indices[6] = {0, 1, 2, 2, 1, 3};
        void* ib = nullptr;
        mesh->LockIndexBuffer(0, &ib);
        for (int i = 0; i < 6; ++i) {
            // The width of an index in the buffer follows the mesh's option, so the write must use
            // the same type or the values would land in the wrong places.
            if (options & D3DXMESH_32BIT)
                static_cast<DWORD*>(ib)[i] = indices[i];
            else
                static_cast<WORD*>(ib)[i] = static_cast<WORD>(indices[i]);
        }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        // Two different values, neither of them 0, so the merged mesh shows whether attributes are
        // copied face by face and in order.
        attributes[0] = 5;
        attributes[1] = 6;
        mesh->UnlockAttributeBuffer();
        return mesh;
    }
    // Copies the vertices out before unlocking, because the locked pointer is not valid
    // afterwards. The mesh must use Declaration.
    std::vector<Vertex> Vertices(ID3DXMesh* mesh) {
        Vertex* v = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        std::vector<Vertex> out(v, v + mesh->GetNumVertices());
        mesh->UnlockVertexBuffer();
        return out;
    }
    // Widens 16-bit indices to DWORD, so tests compare both kinds of mesh against the same type of
    // list. The length is three per face.
    std::vector<DWORD> Indices(ID3DXMesh* mesh) {
        void* ib = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
        std::vector<DWORD> out(mesh->GetNumFaces() * 3);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (mesh->GetOptions() & D3DXMESH_32BIT) ? static_cast<DWORD*>(ib)[i]
                                                           : static_cast<WORD*>(ib)[i];
        mesh->UnlockIndexBuffer();
        return out;
    }

    std::vector<ID3DXMesh*> meshes;
};

// Part and patch are padded to at least two digits. Patch 123 keeps all three, so the padding is a
// minimum width and not a cut.
TEST(EditorBatchingNames, FilesAreNamedByTitleMeshAndPatch) {
    EXPECT_EQ(BLEditor::BatchedMeshFileName("rock", 0, 7), "rock_m00_p07.X");
    EXPECT_EQ(BLEditor::BatchedMeshFileName("rock", 2, 7), "rock_m02_p07.X");
    EXPECT_EQ(BLEditor::BatchedMeshFileName("pine", 1, 123), "pine_m01_p123.X");
}

// Pins down the D3DX rule that the merged centre relies on: the plain mean of the positions, not
// the centre of the smallest sphere.
TEST(EditorBatchingSphere, CentreIsTheMeanAndRadiusTheFarthestPosition) {
    // Positions with a float of padding between them: the stride is honoured.
    const float data[] = {0, 0, 0, 99, 2, 0, 0, 99, 0, 4, 0, 99, 10, 0, 0, 99};
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    // Four positions with a stride of 16 bytes: three floats plus the 99 that has to be skipped.
    ASSERT_EQ(D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(data), 4, 16, &centre,
                                        &radius),
              D3D_OK);
    // The x values add up to 12 and the y values to 4, which over four points gives (3, 1, 0). The
    // farthest point is (10, 0, 0), at 7 in x and 1 in y, so the radius is the root of 49 + 1.
    ExpectNear(centre, D3DXVECTOR3(3, 1, 0), "centre");
    EXPECT_NEAR(radius, std::sqrt(50.0f), 1e-4f);
    EXPECT_EQ(D3DXComputeBoundingSphere(nullptr, 4, 16, &centre, &radius), D3DERR_INVALIDCALL);
    // A stride of 8 is refused because it is smaller than the 12 bytes of one position.
    EXPECT_EQ(D3DXComputeBoundingSphere(reinterpret_cast<const D3DXVECTOR3*>(data), 4, 8, &centre,
                                        &radius),
              D3DERR_INVALIDCALL);
}

// Merges one unturned and one turned copy, and compares the result with positions worked out here
// by D3DXVec3TransformCoord.
TEST_F(EditorBatching, CopiesAreTransformedIndexedAndRecentred) {
    ID3DXMesh* source = Source();
    // Exactly room for two copies of the source: 2 times 2 faces and 2 times 4 vertices.
    ID3DXMesh* target = Make(4, 8, D3DXMESH_MANAGED);
    ASSERT_TRUE(source && target);
    D3DXMATRIX first, turn, move, second;
    D3DXMatrixTranslation(&first, 10, 0, 0);
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 0, 5, 20);
    // D3DX multiplies row vectors, so the left matrix acts first: the copy turns about its own
    // origin and is then moved.
    second = turn * move;
    D3DXVECTOR3 centre;
    ASSERT_TRUE(BLEditor::MergeMeshCopies(&centre, source, target, {first, second}, false));

    const std::vector<Vertex> in = Vertices(source);
    std::vector<D3DXVECTOR3> world;
    // Goes copy by copy, then vertex by vertex, the order expected in the target: vertex v of copy
    // c is at 4c + v.
    for (const D3DXMATRIX* m : {&first, &second})
        for (const Vertex& v : in) {
            D3DXVECTOR3 p;
            D3DXVec3TransformCoord(&p, &v.position, m);
            world.push_back(p);
        }
    D3DXVECTOR3 mean(0, 0, 0);
    for (const D3DXVECTOR3& p : world)
        mean += p;
    mean /= 8.0f;
    ExpectNear(centre, mean, "centre");
    const std::vector<Vertex> out = Vertices(target);
    // The target holds positions relative to the centre, so an entity placed at that centre shows
    // the copies where they stood.
    for (size_t i = 0; i < 8; ++i)
        ExpectNear(out[i].position, world[i] - mean, "position");
    // The first copy is moved by 10 in x, but a normal is a direction and must not pick up the
    // translation.
    ExpectNear(out[0].normal, D3DXVECTOR3(0, 0, -1), "unturned normal");
    // A quarter turn about y takes (x, y, z) to (z, y, -x), so the normal (0, 0, -1) becomes (-1,
    // 0, 0) and the tangent (1, 0, 0) becomes (0, 0, -1).
    ExpectNear(out[4].normal, D3DXVECTOR3(-1, 0, 0), "turned normal");
    ExpectNear(out[4].tangent, D3DXVECTOR3(0, 0, -1), "turned tangent");

    // The second copy's indices are the first's plus 4, the vertex count of the source, so its
    // triangles use its own vertices.
    EXPECT_EQ(Indices(target), (std::vector<DWORD>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    DWORD* attributes = nullptr;
    target->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    // Attributes repeat per copy without an offset, so both copies still use the same materials.
    EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 4), (std::vector<DWORD>{5, 6, 5, 6}));
    target->UnlockAttributeBuffer();
}

// With the last argument true, only the translation of each matrix is used. The first matrix has a
// scale of 3 to show that it is dropped.
TEST_F(EditorBatching, TreeCrownsOnlyMoveAndCarryTheirPlaceInTheTangent) {
    ID3DXMesh* source = Source();
    ID3DXMesh* target = Make(4, 8, D3DXMESH_MANAGED);
    ASSERT_TRUE(source && target);
    D3DXMATRIX scaled, move, world;
    D3DXMatrixScaling(&scaled, 3, 3, 3);
    D3DXMatrixTranslation(&move, 100, 0, 50);
    world = scaled * move;
    D3DXMATRIX other;
    D3DXMatrixTranslation(&other, -100, 0, 50);
    D3DXVECTOR3 centre;
    ASSERT_TRUE(BLEditor::MergeMeshCopies(&centre, source, target, {world, other}, true));
    const std::vector<Vertex> in = Vertices(source);
    const std::vector<Vertex> out = Vertices(target);
    // No scale: the source's shape moved by the translation, then re-centred.
    ExpectNear(centre, D3DXVECTOR3(1.5f, 0.5f, 50.0f), "centre");
    // The two moves cancel in x and agree in z, so the centre is the source's own mean plus (0, 0,
    // 50). A scale that got through would shift it. Vertex 0 of the first copy ends up at (98.5,
    // -0.5, 0).
    for (int i = 0; i < 4; ++i) {
        ExpectNear(out[i].position, in[i].position + D3DXVECTOR3(100, 0, 50) - centre, "first");
        // The source's tangent (1, 0, 0) is replaced by the copy's translation, which is not
        // re-centred. Each vertex thus still knows where its crown stood.
        ExpectNear(out[i].tangent, D3DXVECTOR3(100, 0, 50), "tangent");
        ExpectNear(out[4 + i].tangent, D3DXVECTOR3(-100, 0, 50), "tangent");
    }
}

// Covers the cases where source and target indices differ in width, and where the merged count no
// longer fits in 16 bits.
TEST_F(EditorBatching, SixteenAndThirtyTwoBitIndicesAndAGroupPast65536Vertices) {
    // 32-bit source into a 16-bit target within range: indices narrow.
    ID3DXMesh* wide = Source(D3DXMESH_MANAGED | D3DXMESH_32BIT);
    ID3DXMesh* narrow = Make(4, 8, D3DXMESH_MANAGED);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXVECTOR3 centre;
    ASSERT_TRUE(BLEditor::MergeMeshCopies(&centre, wide, narrow, {identity, identity}, false));
    // The last of the twelve indices: the source's 3 plus the offset 4.
    EXPECT_EQ(Indices(narrow)[11], 7u);

    // 35,000 vertices twice: a 16-bit target is refused, a 32-bit one keeps
    // every index.
    ID3DXMesh* big = Make(1, 35000, D3DXMESH_MANAGED | D3DXMESH_32BIT);
    ASSERT_NE(big, nullptr);
    void* ib = nullptr;
    big->LockIndexBuffer(0, &ib);
    // The first, a middle and the last vertex, so both ends of the range are shifted. Only indices
    // are compared in this part, so no vertex data is written.
    static_cast<DWORD*>(ib)[0] = 0;
    static_cast<DWORD*>(ib)[1] = 17000;
    static_cast<DWORD*>(ib)[2] = 34999;
    big->UnlockIndexBuffer();
    // Such a group has to be made with 32-bit indices.
    ID3DXMesh* tooNarrow = nullptr;
    // Calls D3DXCreateMesh directly, because Make would report the expected refusal as a failure.
    // 70,000 vertices are more than a 16-bit index can address.
    EXPECT_NE(D3DXCreateMesh(2, 70000, D3DXMESH_MANAGED, Declaration, device, &tooNarrow), D3D_OK);
    EXPECT_EQ(tooNarrow, nullptr);
    ID3DXMesh* target = Make(2, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(BLEditor::MergeMeshCopies(&centre, big, target, {identity, identity}, false));
    // The second copy is shifted by 35,000: 17,000 becomes 52,000 and 34,999 becomes 69,999, which
    // is past 65,535.
    EXPECT_EQ(Indices(target), (std::vector<DWORD>{0, 17000, 34999, 35000, 52000, 69999}));
}

// The target has room for one copy, 2 faces and 4 vertices, while two copies need 4 and 8. The
// merge answers false, as it does for a null source.
TEST_F(EditorBatching, ATargetTooSmallIsRefused) {
    ID3DXMesh* source = Source();
    ID3DXMesh* target = Make(2, 4, D3DXMESH_MANAGED);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_FALSE(BLEditor::MergeMeshCopies(nullptr, source, target, {identity, identity}, false));
    EXPECT_FALSE(BLEditor::MergeMeshCopies(nullptr, nullptr, target, {identity}, false));
}

// Checks what goes into the effect instances and in which order, and that the crown effect changes
// its name only when it is the part's sole material.
TEST(EditorBatchingEffects, DefaultsAreCustomParametersThenUsedTextureStages) {
    Zelkor::ZKTexture bark, moss;
    bark.Name = "bark.dds";
    moss.Name = "moss_02.dds";
    Zelkor::ZKMaterial plain;
    std::strcpy(plain.EffectName, "Tree.fx");
    Zelkor::ZK_CUSTOM_EFFECT_PARAM scale;
    scale.Name = "g_fScale";
    scale.Type = D3DXEDT_FLOATS;
    const float value = 2.5f;
    // Four bytes for one float. The value is copied in as raw bytes and has to come out the same.
    scale.Value.resize(4);
    std::memcpy(scale.Value.data(), &value, 4);
    scale.Size = 4;
    plain.CustomEffectParams.push_back(scale);
    // Stage 1 is left empty on purpose, to show that texture names count the used stages and not
    // the stage numbers.
    plain.StageTextures[0] = &bark;
    plain.StageTextures[2] = &moss;
    Zelkor::ZKMaterial crown;
    std::strcpy(crown.EffectName, "TreeCrownSprite.fx");

    D3DXEFFECTINSTANCE* two = BLEditor::BuildEffectInstances({&plain, &crown});
    EXPECT_STREQ(two[0].pEffectFilename, "Tree.fx");
    EXPECT_STREQ(two[1].pEffectFilename, "TreeCrownSprite.fx"); // not the only material
    // One custom parameter and two textures.
    ASSERT_EQ(two[0].NumDefaults, 3u);
    EXPECT_STREQ(two[0].pDefaults[0].pParamName, "g_fScale");
    EXPECT_EQ(two[0].pDefaults[0].Type, D3DXEDT_FLOATS);
    EXPECT_EQ(two[0].pDefaults[0].NumBytes, 4u);
    EXPECT_EQ(std::memcmp(two[0].pDefaults[0].pValue, &value, 4), 0);
    EXPECT_STREQ(two[0].pDefaults[1].pParamName, "Texture00");
    EXPECT_STREQ(static_cast<const char*>(two[0].pDefaults[1].pValue), "bark.dds");
    // The size of a string includes its terminating zero: 8 characters plus 1 here, and 11 plus 1
    // for moss_02.dds.
    EXPECT_EQ(two[0].pDefaults[1].NumBytes, 9u);
    EXPECT_STREQ(two[0].pDefaults[2].pParamName, "Texture01"); // stage 2, second used
    EXPECT_EQ(two[0].pDefaults[2].Type, D3DXEDT_STRING);
    EXPECT_EQ(two[0].pDefaults[2].NumBytes, 12u);
    EXPECT_EQ(two[1].NumDefaults, 0u);
    // The count must be the number of materials the array was built from, as the pointer alone
    // does not carry it.
    BLEditor::FreeEffectInstances(2, two);

    D3DXEFFECTINSTANCE* one = BLEditor::BuildEffectInstances({&crown});
    EXPECT_STREQ(one[0].pEffectFilename, "TreeCrownSpriteBatched.fx");
    BLEditor::FreeEffectInstances(1, one);
    // The textures are locals of this test, so they are taken out before plain is destroyed.
    plain.StageTextures[0] = plain.StageTextures[2] = nullptr;
}

} // namespace
