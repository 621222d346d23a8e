// Engine meshes without a device: segments and their lookup, face and vertex
// normals, boxes, the material order, winding reversal, face flags, picking,
// duplication (shared geometry freed once) and sprites.
#include "Engine/Core/Meshes/MeshFixture.h"

#include <gtest/gtest.h>

#include <array>

#include "Core/Scene/ZK_Camera.h"
#include "Models/Collision/ZK_Ray.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace MeshesObjectTestFile {

namespace {

using namespace MeshTesting;

// Runs the engine's mesh operations on small hand-made geometry and compares the resulting fields
// with worked values. Order matters in several places: face normals have to exist before vertex
// normals are built from them, and vertices are transformed before a pick. The picking tests also
// depend on the global viewport and camera, which their fixture sets and clears around each test.
// The duplication test follows geometry shared by several objects until its last owner is deleted.
D3DXVECTOR3 VertexNormal(const ZK_VERTEX& v) {
    return {v.nx, v.ny, v.nz};
}

void ExpectVectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

TEST(ZKObject, SegmentsAreAppendedIndexedAndFoundIgnoringCase) {
    ZKObject object;
    object.AddSegment("Head");
    object.AddSegment("Body");
    object.AddSegment("Tail");
    ZKSegment* fourth = object.AddSegment("Wing");
    // Index is the zero-based position in Segments, so the fourth segment gets 3.
    EXPECT_EQ(fourth->Index, 3);
    EXPECT_EQ(object.GetNumSegments(), 4);
    EXPECT_EQ(object.FindSegment("BODY"), object.Segments[1]);
    EXPECT_EQ(object.FindSegment("body"), object.Segments[1]);
    // The whole name has to match; a prefix finds nothing and gives null.
    EXPECT_EQ(object.FindSegment("Bod"), nullptr);
    // -1 stands for no keyframes, since 0 is already a valid last keyframe.
    EXPECT_EQ(object.LastKeyframe, -1);
    EXPECT_EQ(object.Winding, 3);
}

TEST(ZKObject, CubeNormalsBoxAndCounts) {
    ZKMaterial material;
    ZKObject* cube = MakeCube("cube", &material, 1.0f, false);
    ZKSegment* body = cube->Segments[0];
    EXPECT_EQ(cube->GetNumFaces(), 12);
    EXPECT_EQ(cube->GetNumVertices(), 8);
    // Every face points out of the cube.
    const D3DXVECTOR3 sides[6] = {{0, 0, -1}, {0, 0, 1},  {-1, 0, 0},
                                  {1, 0, 0},  {0, -1, 0}, {0, 1, 0}};
    for (int k = 0; k < 12; ++k) {
        const ZK_FACE& f = body->Faces[k];
        // CubeFaces emits two faces per side in the order of the sides table, so faces 0 and 1
        // belong to -z, 2 and 3 to +z.
        ExpectVectorNear({f.FaceNormal[0], f.FaceNormal[1], f.FaceNormal[2]}, sides[k / 2]);
    }
    // Corner 0 is used by two faces of -z, one of -x and two of -y.
    ExpectVectorNear(VertexNormal(body->Vertices[0]), {-1.0f / 3, -2.0f / 3, -2.0f / 3});
    // State ends up as the number of faces added at the vertex. Here the normals sum to (-1, -2,
    // -2), whose length is 3, which gives the thirds expected above.
    EXPECT_EQ(body->VertexData[0].State, 5); // the counter it was built with

    EXPECT_EQ(cube->BoundingBox.Min, D3DXVECTOR3(-1, -1, -1));
    EXPECT_EQ(cube->BoundingBox.Max, D3DXVECTOR3(1, 1, 1));
    // The box numbers its corners differently from CubeCorners, where corner 2 is (-1, 1, -1).
    // Don't use one numbering to index the other.
    EXPECT_EQ(cube->BoundingBox.Corners[2], D3DXVECTOR3(1, 1, -1));
    EXPECT_EQ(cube->BoundingBox.Corners[7], D3DXVECTOR3(-1, 1, 1));
    // The distance from the centre to a corner of the cube, sqrt(1 + 1 + 1).
    EXPECT_NEAR(cube->BoundingSphere.Radius, std::sqrt(3.0f), 1e-5f);
    EXPECT_EQ(cube->BoundingSphere.Center, D3DXVECTOR3(0, 0, 0));
    ZK.DeleteResource(cube);
}

TEST(ZKObject, DegenerateSharedAndUnusedNormals) {
    ZKMaterial material;
    ZKObject object;
    ZKSegment* s = object.AddSegment("s");
    // Face 0 lies on a line; faces 1 and 2 share vertex 3 with normals
    // (0, 0, 1) and (0, 1, 0); vertex 7 is used by no face.
    FillSegment(
        s, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {9, 9, 9}},
        {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}}, {&material});
    object.InitializeFaceNormals();
    // The edges of face 0 are parallel, so their cross product is zero. It must stay a zero
    // vector, as normalising it would divide by zero.
    ExpectVectorNear(
        {s->Faces[0].FaceNormal[0], s->Faces[0].FaceNormal[1], s->Faces[0].FaceNormal[2]},
        {0, 0, 0});
    // The normal follows (b - a) x (c - a): (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ExpectVectorNear(
        {s->Faces[1].FaceNormal[0], s->Faces[1].FaceNormal[1], s->Faces[1].FaceNormal[2]},
        {0, 0, -1});
    // Make the two normals the ones the case names.
    s->Faces[1].FaceNormal[2] = 1;
    s->Faces[2].FaceNormal[0] = 0, s->Faces[2].FaceNormal[1] = 1, s->Faces[2].FaceNormal[2] = 0;
    // Works from the stored face normals, so the edits above take effect. Vertex 3 sums to (0, 1,
    // 1) and is divided by sqrt(2); vertex 7 sums nothing and must remain zero.
    object.InitializeVertexNormals();
    ExpectVectorNear(VertexNormal(s->Vertices[3]), {0, 0.70710677f, 0.70710677f});
    ExpectVectorNear(VertexNormal(s->Vertices[7]), {0, 0, 0});
}

TEST(ZKObject, ObjectBoxIsTheUnionOfItsSegments) {
    ZKMaterial material;
    ZKObject object;
    FillSegment(object.AddSegment("a"), {{0, 0, 0}, {1, 2, 3}, {0, 1, 0}}, {{0, 1, 2}},
                {&material});
    FillSegment(object.AddSegment("b"), {{-4, 0, 1}, {-3, -1, 1}, {-3, 0, 2}}, {{0, 1, 2}},
                {&material});
    object.AddSegment("empty"); // no vertices: its box stays as constructed
    object.CalculateBoundingBox();
    EXPECT_EQ(object.Segments[1]->BoundingBox.Min, D3DXVECTOR3(-4, -1, 1));
    // Each axis is taken separately: x and y come from segment b, z from segment a.
    EXPECT_EQ(object.BoundingBox.Min, D3DXVECTOR3(-4, -1, 0));
    EXPECT_EQ(object.BoundingBox.Max, D3DXVECTOR3(1, 2, 3));
    // The centre is the middle of the box, for x (-4 + 1) / 2 = -1.5.
    EXPECT_EQ(object.BoundingSphere.Center, D3DXVECTOR3(-1.5f, 0.5f, 1.5f));
}

TEST(ZKSegment, SortMaterialsGroupsFacesInFirstUseOrderAndMovesTheirFurtherCoordinates) {
    ZKMaterial pair[2];
    // Both address orders give the same faces: the order is the file's.
    for (const bool firstIsLow : {true, false}) {
        ZKMaterial* first = firstIsLow ? &pair[0] : &pair[1];
        ZKMaterial* second = firstIsLow ? &pair[1] : &pair[0];
        ZKObject object;
        ZKSegment* s = object.AddSegment("s");
        // All four faces use the same corners, so only the material and the values written below
        // tell them apart.
        FillSegment(s, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                    {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, {first, second, first, second});
        s->NumTexCoordSets = 1;
        s->TexCoords[0] = static_cast<float*>(ZK.malloc(4 * 6 * sizeof(float)));
        for (int k = 0; k < 4; ++k) {
            // u[0] carries the face's original number, and the further set encodes it as 10 x k +
            // j. After sorting, the two must still agree for each face.
            s->Faces[k].u[0] = float(k);
            for (int j = 0; j < 6; ++j)
                s->TexCoords[0][6 * k + j] = float(10 * k + j);
        }
        s->SortMaterials();
        const ZKMaterial* materials[4] = {first, first, second, second};
        // The input alternates first, second, first, second; grouping it without reordering inside
        // a group gives 0, 2, 1, 3.
        const float faces[4] = {0, 2, 1, 3}; // within a material, the faces' own order
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s->Faces[k].Material, materials[k]) << k << " " << firstIsLow;
            EXPECT_EQ(s->Faces[k].u[0], faces[k]) << k << " " << firstIsLow;
            // each face's further set travelled with it
            EXPECT_EQ(s->TexCoords[0][6 * k + 5], 10.0f * s->Faces[k].u[0] + 5);
        }
        EXPECT_EQ(s->GetNumberOfMaterials(), 2);
    }
}

TEST(ZKObject, FlipTwiceRestoresEveryFaceAndFlagsFollowTheirOperation) {
    ZKMaterial material;
    ZKObject* cube = MakeCube("cube", &material);
    ZKSegment* s = cube->Segments[0];
    std::vector<ZK_FACE> before(s->Faces, s->Faces + s->NumFaces);
    cube->FlipFaceNormals();
    // A flip swaps the vertex pointers of corners 0 and 2 while Indices keeps its order, so after
    // a single flip the two no longer describe the same corner.
    EXPECT_EQ(s->Faces[0].Vertices[0], before[0].Vertices[2]);
    EXPECT_EQ(s->Faces[0].Indices[0], before[0].Indices[0]); // indices stay
    cube->FlipFaceNormals();
    // Compares whole records, so normals, colours and texture coordinates must come back too, not
    // just the corners.
    EXPECT_EQ(std::memcmp(before.data(), s->Faces, before.size() * sizeof(ZK_FACE)), 0);

    struct Case {
        std::uint8_t Start, Flags;
        int Operation;
        std::uint8_t Result;
    };
    // Operation 0 sets bits (0x11 | 4 = 0x15), 1 clears them (0x15 without 4 = 0x11) and 2
    // replaces the whole value. Other numbers, including negative ones, leave the flags alone.
    for (const Case& c : {Case{0x11, 4, 0, 0x15}, Case{0x15, 4, 1, 0x11}, Case{0x11, 4, 2, 4},
                          Case{0x11, 4, 3, 0x11}, Case{0x11, 4, -1, 0x11}}) {
        for (int k = 0; k < s->NumFaces; ++k)
            s->Faces[k].Flags = c.Start;
        cube->SetFaceFlags(c.Flags, c.Operation);
        for (int k = 0; k < s->NumFaces; ++k)
            EXPECT_EQ(s->Faces[k].Flags, c.Result) << "operation " << c.Operation;
    }
    cube->TranslateVertices({1, 2, 3});
    EXPECT_EQ(s->Vertices[0].x, 0.0f);
    // Vertex 7 is the (1, 1, 1) corner, so its z becomes 1 + 3 = 4.
    EXPECT_EQ(s->Vertices[7].z, 4.0f);
    ZK.DeleteResource(cube);
}

// A 64 x 64 viewport and a camera from 1 to 1000; camera space is the space
// the positions are given in.
class PickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Right and Bottom are the last pixels inside the viewport, hence 63 for a width of 64.
        viewport.Left = 0, viewport.Top = 0, viewport.Right = 63, viewport.Bottom = 63;
        viewport.CenterX = 32, viewport.CenterY = 32;
        viewport.HalfWidth = 32, viewport.HalfHeight = 32;
        camera.NearClip = 1, camera.FarClip = 1000;
        ZK.CurrentViewport = &viewport;
        ZK.CurrentCamera = &camera;
    }
    void TearDown() override {
        // The globals point at members of this fixture, which is destroyed after each test; left
        // set, they would dangle.
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
    }
    // Must run before a pick. The identity matrix leaves positions as they are, so an expected
    // depth is simply the z given to FillSegment.
    void Transform(ZKObject& object) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (ZKSegment* s : object.Segments)
            ZK.Math.TransformVertexList(s->Vertices, s->VertexData, s->NumVertices, identity);
    }
    ZKViewport viewport;
    ZKCamera camera;
};

TEST_F(PickTest, TheNearestFaceInFrontIsPickedAndOutsideFacesNever) {
    ZKMaterial material;
    ZKObject object;
    ZKSegment* s = object.AddSegment("s");
    // Face 0 at depth 30, face 1 at depth 12, both across the centre ray;
    // face 2 at depth 5 has a corner beyond the left edge.
    FillSegment(s,
                {{-5, -5, 30},
                 {0, 5, 30},
                 {5, -5, 30},
                 {-2, -2, 12},
                 {0, 2, 12},
                 {2, -2, 12},
                 {-50, -1, 5},
                 {0, 1, 5},
                 {1, -1, 5}},
                {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, {&material});
    Transform(object);
    ZKRay ray;
    // Pixel (32, 32) is the viewport centre, so the ray runs straight along z.
    ray.FromScreenCoordinates(32, 32);
    float depth = -1;
    // Face 2 is nearer and also crosses the ray, but its corner at x = -50, depth 5 projects to
    // -50 / 5 x 32 + 32 = -288, left of the viewport. That rules out the whole face, and face 1 at
    // depth 12 beats face 0 at 30.
    EXPECT_EQ(object.PickTriangle(&depth, &ray), 1);
    EXPECT_FLOAT_EQ(depth, 12.0f);

    // Off to the side nothing is hit and the depth is left alone.
    ray.FromScreenCoordinates(2, 2);
    depth = -1;
    // The ray leans by (2 - 32) / 32 = -0.94 per unit of depth, so at depth 30 it is near x = -28,
    // far outside face 0.
    EXPECT_EQ(object.PickTriangle(&depth, &ray), -1);
    EXPECT_EQ(depth, -1.0f);
}

TEST_F(PickTest, SegmentScreenBoxBehindTheCameraKeepsItsStartValues) {
    ZKMaterial material;
    ZKObject* cube = MakeCube("cube", &material);
    ZKSegment* s = cube->Segments[0];
    D3DXMATRIX behind;
    D3DXMatrixTranslation(&behind, 0, 0, -10);
    std::int32_t outcodes[8];
    s->BoundingBox.Transform(outcodes, 8, behind, 1);
    D3DXVECTOR3 lo, hi;
    s->GetBBox(&lo, &hi);
    // No corner lies in front of the camera, so lo stays above hi. A caller has to recognise this
    // inverted box as empty.
    EXPECT_EQ(lo, D3DXVECTOR3(999999, 999999, 999999));
    EXPECT_EQ(hi, D3DXVECTOR3(-999999, -999999, -999999));

    D3DXMATRIX ahead;
    D3DXMatrixTranslation(&ahead, 0, 0, 10);
    s->BoundingBox.Transform(outcodes, 8, ahead, 1);
    // The low edge also comes from the near corners: -1/9 x 32 + 32 = 28.4, cut to 28. The z
    // values are depths, 9 to 11.
    s->GetBBox(&lo, &hi);
    // Corners at depth 9: 1/9 x 32 + 32 = 35.55 -> 35; the far corners reach 34.
    EXPECT_EQ(lo, D3DXVECTOR3(28, 28, 9));
    EXPECT_EQ(hi, D3DXVECTOR3(35, 35, 11));
    ZK.DeleteResource(cube);
}

TEST(ZKObject, DuplicateSharesGeometryCopiesKeysAndLinksAndFreesOnce) {
    ZKMaterial material;
    ZKObject* source = MakeCube("source", &material);
    ZKSegment* child = source->AddSegment("Child");
    FillSegment(child, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {&material});
    source->Segments[0]->Child = child;
    child->Parent = source->Segments[0];
    child->Flags = ZK_SEGMENT_CHILD;
    // The new key belongs to the list, and the test fills it in through the returned pointer.
    child->Keyframes->PositionKeys->AddKey()->Position = {1, 2, 3};
    source->LastKeyframe = 0;

    ZKObject* copy = source->Duplicate("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ZK.FindResource("copy", ZK_RESOURCE_OBJECT), copy);
    ASSERT_EQ(copy->GetNumSegments(), 2);
    // Equal pointers: the face array is shared, not copied.
    EXPECT_EQ(copy->Segments[0]->Faces, source->Segments[0]->Faces);
    // Links must lead to the copy's own segments. Carried over unchanged, they would point into
    // the source and dangle once it is deleted.
    EXPECT_EQ(copy->Segments[0]->Child, copy->Segments[1]);
    EXPECT_EQ(copy->Segments[1]->Parent, copy->Segments[0]);
    EXPECT_EQ(copy->Segments[1]->Keyframes->PositionKeys->GetNumKeys(), 1);
    EXPECT_EQ(copy->Segments[1]->Keyframes->PositionKeys->GetKey(0)->Position,
              D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(copy->LastKeyframe, 0);
    EXPECT_EQ(copy->BoundingBox.Max, D3DXVECTOR3(1, 1, 1));

    // The source goes first; the copy still reads its geometry, then frees it
    // (the sanitizer build catches a second free or a read after the first).
    ZKObject* second = copy->Duplicate("second");
    // Three objects now share the geometry, one of them a copy of a copy. Deleting any but the
    // last must leave the arrays alive.
    ZK.DeleteResource(source);
    EXPECT_EQ(copy->Segments[0]->Vertices[7].x, 1.0f);
    ZK.DeleteResource(copy);
    EXPECT_EQ(second->Segments[1]->Vertices[1].x, 1.0f);
    ZK.DeleteResource(second);
}

TEST(ZKEngine, SpritesTakeTheirSizeAndCoordinatesFromTheTexture) {
    auto* texture = static_cast<ZKTexture*>(ZK.CreateResource("t", ZK_RESOURCE_TEXTURE));
    texture->Width = 64, texture->Height = 32;
    // Scaling by 255 gives the upper texture coordinates, 0.5 for u and 0.25 for v, which the face
    // checks below expect.
    texture->UScale = 0.5f / 255.0f, texture->VScale = 0.25f / 255.0f;
    auto* material = static_cast<ZKMaterial*>(ZK.CreateResource("glow", ZK_RESOURCE_MATERIAL));
    material->SetTexture(0, texture);
    ZK.Settings.TexCoordMin = 0.01f;

    ZKObject* sprite = ZK.AllocSprite(material);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Name, "glow");
    ZKSegment* s = sprite->Segments[0];
    EXPECT_EQ(s->Name, "sprite");
    EXPECT_EQ(s->Flags, ZK_SEGMENT_SPRITE);
    ASSERT_EQ(s->NumVertices, 5);
    // The texture size serves as the half extent, so a 64 x 32 texture gives a quad 128 wide and
    // 64 high.
    EXPECT_EQ(D3DXVECTOR3(s->Vertices[1].x, s->Vertices[1].y, s->Vertices[1].z),
              D3DXVECTOR3(-64, -32, 0));
    EXPECT_EQ(D3DXVECTOR3(s->Vertices[3].x, s->Vertices[3].y, 0), D3DXVECTOR3(64, 32, 0));
    EXPECT_EQ(s->Vertices[0].nz, 1.0f);
    // The larger of the two sizes, 64, is used on every axis, including z where the quad itself is
    // flat.
    EXPECT_EQ(s->BoundingBox.Min, D3DXVECTOR3(-64, -64, -64));
    EXPECT_EQ(s->BoundingBox.Max, D3DXVECTOR3(64, 64, 64));
    EXPECT_EQ(s->BoundingSphere.Radius, 64.0f);
    EXPECT_EQ(s->Faces[0].Vertices[0], &s->Vertices[2]);
    EXPECT_EQ(s->Faces[1].Vertices[2], &s->Vertices[4]);
    EXPECT_EQ(s->Faces[0].Flags, 6);
    EXPECT_FLOAT_EQ(s->Faces[0].u[0], 0.5f);
    EXPECT_FLOAT_EQ(s->Faces[0].v[0], 0.25f);
    // The lower coordinate is TexCoordMin rather than 0.
    EXPECT_FLOAT_EQ(s->Faces[1].u[2], 0.01f);

    ZKObject* exact = ZK.AllocSpriteExact(material);
    ASSERT_NE(exact, nullptr);
    // The exact variant runs from 0 to 1 and uses neither the texture's scales nor TexCoordMin.
    EXPECT_EQ(exact->Segments[0]->Faces[1].u[0], 1.0f);
    EXPECT_EQ(exact->Segments[0]->Faces[1].v[2], 0.0f);

    ZKMaterial bare;
    // Without a texture the two functions differ: this one returns null, so callers must check,
    // while AllocSprite still returns an object whose corners have zero size.
    EXPECT_EQ(ZK.AllocSpriteExact(&bare), nullptr);
    ZKObject* empty = ZK.AllocSprite(&bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Segments[0]->Vertices[3].x, 0.0f);
}

} // namespace

} // namespace MeshesObjectTestFile
