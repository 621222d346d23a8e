// Conversion of engine meshes into segment buffers on the recording device:
// vertex merging, material buffers, the 65532-vertex cut, winding, formats,
// rebuilding, the fast path, skinned palettes and copies of converted objects.
#include "Engine/Core/Meshes/MeshFixture.h"

#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Models/Characters/ZK_Character.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace {

using namespace MeshTesting;
using PipelineTesting::PipelineFixture;

// Converts hand-built segments and reads the resulting device buffers back. A test fills a
// segment, calls ConvertToTnL or ConvertToTnLFast, then goes from SegmentBuffers through
// MaterialBuffers to a chain of vertex buffers linked by Next. The helpers copy vertex and index
// contents out, and VertexMap ties a buffer vertex to its source vertex. Skinned tests hand their
// bones over through the global ZK.CurrentDeformedMesh, which must be set before the conversion
// and cleared before the local mesh goes out of scope.
class ConvertTest : public PipelineFixture {
protected:
    // Copies NumVertices x Stride bytes while the buffer is locked. The caller owns the copy, so
    // it stays usable after the buffer is unlocked or freed, which the rebuilding test depends on.
    std::vector<std::uint8_t> VertexBytes(ZKVertexBuffer* b) {
        const std::size_t n = std::size_t(b->NumVertices) * std::size_t(b->Stride);
        auto* p = static_cast<std::uint8_t*>(ZK.LockVertexBuffer(b->GetVertexBuffer()));
        std::vector<std::uint8_t> bytes(p, p + n);
        ZK.UnlockVertexBuffer(b->GetVertexBuffer());
        return bytes;
    }
    std::vector<std::uint16_t> IndexValues(ZKVertexBuffer* b) {
        // The lock size is in bytes, two for each 16-bit index; NumIndices alone would cover only
        // half of them.
        auto* p = static_cast<std::uint16_t*>(
            ZK.LockIndexBuffer(b->GetIndexBuffer(), long(b->NumIndices) * 2));
        std::vector<std::uint16_t> values(p, p + b->NumIndices);
        ZK.UnlockIndexBuffer(b->GetIndexBuffer());
        return values;
    }
    ZKMaterial material;
};

TEST_F(ConvertTest, CubeCornersMergeUnlessTheirNormalsDiffer) {
    // Texture coordinates follow the vertex, so only the normals can split them.
    for (bool faceted : {true, false}) {
        ZKObject* cube = MakeCube(faceted ? "faceted" : "smooth", &material, 1.0f, faceted);
        ZKSegment* s = cube->Segments[0];
        // Gives all corners of a vertex the same u and v. MakeCube's own coordinates vary from
        // side to side and could split the smooth cube's corners as well.
        for (int k = 0; k < s->NumFaces; ++k)
            for (int c = 0; c < 3; ++c)
                s->Faces[k].u[c] = s->Faces[k].v[c] = float(s->Faces[k].Indices[c]);
        cube->ConvertToTnL();
        ASSERT_NE(cube->SegmentBuffers, nullptr);
        const ZK_SEGMENTBUFFER& sb = cube->SegmentBuffers[0];
        ASSERT_EQ(sb.NumMaterialBuffers, 1);
        ZKVertexBuffer* b = sb.MaterialBuffers[0].Buffers;
        ASSERT_NE(b, nullptr);
        // Each of the 8 corners touches three sides. With faceted normals it needs three records,
        // 8 x 3 = 24; with the shared vertex normal one record is enough.
        EXPECT_EQ(b->NumVertices, faceted ? 24 : 8);
        EXPECT_EQ(b->NumIndices, 36);
        EXPECT_EQ(b->VertexFormat, 0x152);
        // Position 12, normal 12, colour 4 and one coordinate pair 8 make 36 bytes, matching the
        // format bits above.
        EXPECT_EQ(b->Stride, 36);
        EXPECT_EQ(sb.TotalFaces, 12);
        EXPECT_NE(s->Flags & ZK_SEGMENT_HARDWARE, 0u);
        // The vertex map names each buffer vertex's source corner.
        for (int i = 0; i < b->NumVertices; ++i) {
            float position[3];
            std::memcpy(position, VertexBytes(b).data() + i * 36, 12);
            const ZK_VERTEX& v = s->Vertices[b->VertexMap[i]];
            EXPECT_EQ(position[0], v.x);
            EXPECT_EQ(position[2], v.z);
        }
        ZK.DeleteResource(cube);
    }
}

TEST_F(ConvertTest, MaterialsGiveBuffersInFirstUseOrderAndWindingOrdersIndices) {
    // Taking both materials from one array fixes their address order. The first face uses the
    // higher address, so a conversion that sorted by pointer would swap the two buffers and fail.
    ZKMaterial pair[2];
    ZKMaterial* low = &pair[0];
    ZKMaterial* high = &pair[1];
    struct Case {
        int Winding;
        std::uint16_t Expected[3];
    };
    // Expected holds the indices of the second face, whose vertices are numbered 0, 1, 2 within
    // their own buffer. Winding 3 keeps the corner order, 2 reverses it, and 1 starts from the
    // last corner.
    for (const Case& c : {Case{3, {0, 1, 2}}, Case{2, {2, 1, 0}}, Case{1, {2, 0, 1}}}) {
        ZKObject object;
        FillSegment(object.AddSegment("s"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                    {{1, 3, 2}, {0, 1, 2}}, {high, low});
        object.Winding = c.Winding;
        object.ConvertToTnL();
        const ZK_SEGMENTBUFFER& sb = object.SegmentBuffers[0];
        ASSERT_EQ(sb.NumMaterialBuffers, 2);
        // The file's order, whatever the materials' addresses.
        EXPECT_EQ(sb.MaterialBuffers[0].Material, high);
        EXPECT_EQ(sb.MaterialBuffers[1].Material, low);
        ZKVertexBuffer* second = sb.MaterialBuffers[1].Buffers;
        EXPECT_EQ(second->Tag, 3); // the first buffer's three vertices come before
        const std::vector<std::uint16_t> indices = IndexValues(second);
        EXPECT_EQ(indices, std::vector<std::uint16_t>(c.Expected, c.Expected + 3))
            << "winding " << c.Winding;
        // The buffer object's own Indices array must agree with what was written to the device
        // buffer.
        EXPECT_EQ(second->Indices[0], c.Expected[0]);
    }
}

TEST_F(ConvertTest, LargeSegmentsAreCutIntoBuffersOfSixteenBitIndices) {
    // 30000 faces with three distinct positions each give 90000 vertices. None can merge, so the
    // total is more than 16-bit indices can address.
    constexpr int kFaces = 30000;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::array<int, 3>> faces;
    for (int k = 0; k < kFaces; ++k) {
        for (int c = 0; c < 3; ++c)
            positions.emplace_back(float(k), float(c), 0);
        faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    ZKObject object;
    FillSegment(object.AddSegment("big"), positions, faces, {&material});
    object.ConvertToTnL();
    const ZK_SEGMENTBUFFER& sb = object.SegmentBuffers[0];
    ZKVertexBuffer* first = sb.MaterialBuffers[0].Buffers;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Next, nullptr);
    EXPECT_EQ(first->Next->Next, nullptr);
    EXPECT_EQ(first->NumVertices, 65532); // the first face that reaches 65532 ends it
    EXPECT_EQ(first->Next->Tag, first->NumVertices);
    // The first buffer takes 21844 whole faces, 21844 x 3 = 65532. The other 8156 faces bring the
    // remaining 24468 vertices.
    EXPECT_EQ(first->Next->NumVertices, 90000 - 65532);
    EXPECT_EQ(sb.TotalFaces, kFaces);
    EXPECT_EQ(sb.TotalVertices, 90000);
}

// Every face with corner records of its own on a shared grid: corners merge by
// value, each to the first record of its position, whatever order the
// lookups probe in, and a second object converted after it merges alike.
TEST_F(ConvertTest, CornersMergeByValueToTheFirstRecordOfTheirPosition) {
    // 40 x 40 quads of two faces make 9600 corner records, but only 41 x 41 = 1681 distinct
    // positions. Normals and texture coordinates are alike everywhere, so position alone decides
    // what merges.
    constexpr int kQuads = 40, kColumns = kQuads + 1;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::array<int, 3>> faces;
    for (int y = 0; y < kQuads; ++y)
        for (int x = 0; x < kQuads; ++x)
            for (const std::array<int, 6>& tri :
                 {std::array<int, 6>{0, 0, 1, 0, 1, 1}, std::array<int, 6>{0, 0, 1, 1, 0, 1}}) {
                // Each tri holds three x, y offsets from the quad's lower corner. The records are
                // appended anew for every face, so neighbouring faces share positions but no
                // indices.
                const int first = int(positions.size());
                for (int c = 0; c < 3; ++c)
                    positions.emplace_back(float(x + tri[2 * c]), float(y + tri[2 * c + 1]), 0);
                faces.push_back({first, first + 1, first + 2});
            }
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const char* name : {"first", "second"}) {
        ZKObject object;
        FillSegment(object.AddSegment(name), positions, faces, {&material});
        object.ConvertToTnL();
        ZKVertexBuffer* b = object.SegmentBuffers[0].MaterialBuffers[0].Buffers;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Next, nullptr);
        ASSERT_EQ(b->NumVertices, kColumns * kColumns);
        // One slot per grid position, at y x 41 + x; position (2, 1) is slot 43. Records are
        // visited in rising order and a slot is filled only while it is -1, so it keeps the lowest
        // record.
        std::vector<int> firstRecord(kColumns * kColumns, -1);
        for (int i = 0; i < int(positions.size()); ++i) {
            int& at = firstRecord[std::size_t(int(positions[std::size_t(i)].y) * kColumns +
                                              int(positions[std::size_t(i)].x))];
            if (at < 0)
                at = i;
        }
        const std::vector<std::uint8_t> vertices = VertexBytes(b);
        for (int i = 0; i < b->NumVertices; ++i) {
            float p[3];
            std::memcpy(p, vertices.data() + std::size_t(i) * std::size_t(b->Stride), 12);
            // The map has to name the lowest record of the position. Any other equal record would
            // have the same bytes but make the result depend on the lookup order.
            const int record = b->VertexMap[i];
            EXPECT_EQ(record, firstRecord[std::size_t(int(p[1]) * kColumns + int(p[0]))]);
        }
        for (std::uint16_t index : IndexValues(b))
            ASSERT_LT(index, b->NumVertices);
        bytes.push_back(vertices);
    }
    // State left behind by the first conversion, such as old lookup entries, would show up here as
    // a difference.
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(ConvertTest, FurtherSetsWidenTheFormatAndRebuildingGivesTheSameBytes) {
    ZKObject* cube = MakeCube("cube", &material);
    ZKSegment* s = cube->Segments[0];
    // These two sets come on top of the u and v stored in the faces, so a vertex carries three
    // coordinate pairs.
    s->NumTexCoordSets = 2;
    for (int set = 0; set < 2; ++set) {
        // A face takes six floats, its three u values followed by its three v values; 12 faces
        // need 72.
        s->TexCoords[set] = static_cast<float*>(ZK.malloc(sizeof(float) * 6 * 12));
        for (int j = 0; j < 6 * 12; ++j)
            s->TexCoords[set][j] = float(set * 100 + j);
    }
    cube->ConvertToTnL();
    ZKVertexBuffer* b = cube->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    EXPECT_EQ(b->VertexFormat, 0x352);
    // The two further pairs add 2 x 8 bytes to the plain 36.
    EXPECT_EQ(b->Stride, 52);
    // Vertex 0 is corner 0 of face 0: set 2 holds u = 100, v = 103.
    float set2[2];
    std::memcpy(set2, VertexBytes(b).data() + 44, 8);
    EXPECT_EQ(set2[0], 100.0f);
    EXPECT_EQ(set2[1], 103.0f);
    // Taken as a copy because the next call frees the buffers it came from.
    const std::vector<std::uint8_t> before = VertexBytes(b);
    cube->FreeD3DPipelineData();
    EXPECT_EQ(cube->SegmentBuffers, nullptr);
    cube->ConvertToTnL();
    // The second conversion reads the segment's arrays again, so freeing the pipeline data must
    // leave them in place, and neither conversion may alter them in a way that changes the output.
    EXPECT_EQ(VertexBytes(cube->SegmentBuffers[0].MaterialBuffers[0].Buffers), before);
    ZK.DeleteResource(cube);
}

TEST_F(ConvertTest, TheFastPathKeepsTheSegmentsNumbering) {
    ZKObject* cube = MakeCube("cube", &material, 1.0f, false);
    cube->ConvertToTnLFast();
    ZKVertexBuffer* b = cube->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    // MakeCube gives the sides different texture coordinates, yet there are still 8 vertices: this
    // path makes one per segment vertex and does not split corners.
    EXPECT_EQ(b->NumVertices, 8);
    const std::vector<std::uint16_t> indices = IndexValues(b);
    ZKSegment* s = cube->Segments[0];
    for (int k = 0; k < 12; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(indices[std::size_t(3 * k + c)], s->Faces[k].Indices[c]);
    EXPECT_EQ(cube->SegmentBuffers[0].TotalVertices, 8);
    ZK.DeleteResource(cube);
}

TEST_F(ConvertTest, SkinnedLayersGetPalettesOfAtMostTwentyEightBones) {
    // 20 faces, each moved by three bones of its own: 60 bones in all.
    constexpr int kFaces = 20;
    std::vector<D3DXVECTOR3> positions;
    std::vector<std::array<int, 3>> faces;
    for (int k = 0; k < kFaces; ++k) {
        for (int c = 0; c < 3; ++c)
            positions.emplace_back(float(k), float(c), 0);
        faces.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    ZKObject object;
    FillSegment(object.AddSegment("skin"), positions, faces, {&material});
    std::vector<ZK_VERTEX_INFLUENCE> influences(std::size_t(3 * kFaces));
    std::vector<ZK_VERTEX_INFO> info(std::size_t(3 * kFaces));
    for (int i = 0; i < 3 * kFaces; ++i) {
        // Vertex i follows bone i alone at full weight, so no two faces have a bone in common and
        // every face adds three new ones to a palette.
        influences[std::size_t(i)] = {i, 1.0f};
        info[std::size_t(i)] = {1, &influences[std::size_t(i)]};
    }
    ZK_DEFORMED_LAYER layer{info.data(), 3 * kFaces};
    ZK_DEFORMED_MESH mesh{&layer, 1, nullptr, 0};
    // The layer and mesh only point at the local arrays, so those must outlive the conversion.
    ZK.CurrentDeformedMesh = &mesh;
    object.ConvertToTnL();
    ZK.CurrentDeformedMesh = nullptr;
    int buffers = 0, vertices = 0;
    for (ZKVertexBuffer* b = object.SegmentBuffers[0].MaterialBuffers[0].Buffers; b;
         b = b->Next, ++buffers) {
        ASSERT_NE(b->MatrixPalette, nullptr);
        EXPECT_LE(b->MatrixPalette->NumBones, 28);
        EXPECT_EQ(b->MatrixPalette->FirstRegister, 12);
        vertices += b->NumVertices;
    }
    // A face's three bones must fit in one palette. Nine faces use 27 slots and a tenth would need
    // 30, over the limit of 28, so a new buffer starts.
    EXPECT_EQ(buffers, 3); // 27 + 27 + 6 bones
    // Every face lands in exactly one buffer and shares no vertex, so nothing is duplicated across
    // the cuts.
    EXPECT_EQ(vertices, 60);
}

TEST_F(ConvertTest, PackedBoneSlotsAndBlendWeightsFollowTheShadersFormat) {
    // One face (vertices 1, 0, 2): vertex 1 brings bones 60 to 69 into
    // palette slots 0 to 9, then vertex 0 adds bones 77 and 78 as slots 10, 11.
    std::vector<ZK_VERTEX_INFLUENCE> ten(10), two = {{77, 0.25f}, {78, 0.75f}};
    for (int i = 0; i < 10; ++i)
        ten[std::size_t(i)] = {60 + i, 0.1f};
    // Indexed by source vertex, not by face corner. Vertex 2 has no influences, so its count is 0
    // and its pointer null.
    ZK_VERTEX_INFO info[3] = {{2, two.data()}, {10, ten.data()}, {0, nullptr}};
    ZK_DEFORMED_LAYER layer{info, 3};
    ZK_DEFORMED_MESH mesh{&layer, 1, nullptr, 0};

    auto* shader =
        static_cast<ZKVertexShader*>(ZK.CreateResource("skin", ZK_RESOURCE_VERTEXSHADER));
    static char fvf[] = "D3DFVF_XYZB3\nD3DFVF_NORMAL\nD3DFVF_TEX1\n";
    shader->FVFText = fvf;
    material.VertexShader = shader;
    ZKObject object;
    // The corner order 1, 0, 2 matters: vertex 1 claims ten slots first, which pushes vertex 0's
    // bones to 10 and 11. With vertex 0 first they would be 0 and 1.
    FillSegment(object.AddSegment("skin"), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 2}},
                {&material});
    ZK.CurrentDeformedMesh = &mesh;
    object.ConvertToTnL();
    ZK.CurrentDeformedMesh = nullptr;
    // The text is a static array and not engine memory, so both pointers are detached before the
    // shader and the material are torn down.
    shader->FVFText = nullptr;
    material.VertexShader = nullptr;

    ZKVertexBuffer* b = object.SegmentBuffers[0].MaterialBuffers[0].Buffers;
    ASSERT_NE(b, nullptr);
    long stride = 0;
    const long format = ZK.ParseFVF(fvf, &stride);
    EXPECT_EQ(b->VertexFormat, format);
    ASSERT_EQ(b->Stride, stride);
    // Build vertex 1 is the face's corner 1, source vertex 0.
    ASSERT_EQ(b->VertexMap[1], 0);
    const std::vector<std::uint8_t> bytes = VertexBytes(b);
    float weights[2];
    std::uint32_t packed = 0;
    // Skips one whole vertex and then its 12-byte position. Two float weights follow, and the
    // third blend slot, at byte 20, holds the packed bone numbers instead of a weight.
    std::memcpy(weights, bytes.data() + stride + 12, 8);
    std::memcpy(&packed, bytes.data() + stride + 20, 4);
    // The weights keep the order of the influence list: bone 77 first, then bone 78.
    EXPECT_EQ(weights[0], 0.25f);
    EXPECT_EQ(weights[1], 0.75f);
    // Slots 10 and 11 plus 4: red 14, green 15, blue and alpha 0.
    EXPECT_EQ(packed, (14u << 16) | (15u << 8));
}

TEST_F(ConvertTest, CopiesOfConvertedObjectsOwnTheirBuffers) {
    ZKObject* cube = MakeCube("cube", &material);
    cube->ConvertToTnL();
    ZKObject* copy = cube->Duplicate("copy");
    ZKVertexBuffer* from = cube->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    ZKVertexBuffer* to = copy->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    ASSERT_NE(to, nullptr);
    // Different device buffers with equal contents: the copy gets its own and does not refer to
    // the source's.
    EXPECT_NE(to->GetVertexBuffer(), from->GetVertexBuffer());
    EXPECT_EQ(VertexBytes(to), VertexBytes(from));
    EXPECT_EQ(IndexValues(to), IndexValues(from));
    EXPECT_NE(to->VertexMap, from->VertexMap);
    ZK.DeleteResource(cube);
    // The point is the read itself: the source is gone by now, so a map shared with it would be
    // freed memory.
    EXPECT_EQ(to->VertexMap[3], copy->SegmentBuffers[0].MaterialBuffers[0].Buffers->VertexMap[3]);
    ZK.DeleteResource(copy);
}

} // namespace
