// The .x loader on the recording device, with files the tests write: a static
// model with two materials (one by reference) and effect instances, a skinned
// model with one animation set in all four forms giving the same result, its
// skin turned into an indexed blended mesh, binary strings closed by their
// terminator token, and cut, lying and deeply nested files refused with
// everything given back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/D3DX/Mesh/XFileWriter.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/TempFolder.h"

namespace D3DXXFileTestFile {

namespace {

using D3D9Testing::DeviceTest;
using XWriter::Form;

// Shared set-up for the loader tests. Load puts a model into root and controller, the tests read
// it there or through the copies Vertices and Indices make, and Free gives it back. The
// allocator's counts are checked at the end of each test, so a leak fails even a test that never
// looks for one.
class D3DXXFileTest : public DeviceTest {
protected:
    // The model has to go before the counts are read, or a test that leaves one loaded would fail.
    // It also has to go before the base class takes the device down, as the meshes were made on
    // that device.
    void TearDown() override {
        Free();
        EXPECT_EQ(alloc.frames, 0);
        EXPECT_EQ(alloc.containers, 0);
        DeviceTest::TearDown();
    }
    // Frees the last model first, so tests can call it in a loop. Both pointers are then null
    // going in, and a null root after a failed load means the loader left nothing behind in it.
    HRESULT Load(const std::string& bytes) {
        Free();
        // The length goes in separately because binary files contain zero bytes. Neither parser
        // nor test may treat the data as a C string.
        return D3DXLoadMeshHierarchyFromXInMemory(bytes.data(), DWORD(bytes.size()),
                                                  D3DXMESH_MANAGED, device, &alloc, nullptr, &root,
                                                  &controller);
    }
    // Resetting both pointers makes a second call do nothing. That matters because Load, TearDown
    // and several tests call it one after another.
    void Free() {
        // D3DXFrameDestroy walks the children and siblings and hands frames and containers back to
        // alloc, which lowers its counts.
        if (root)
            D3DXFrameDestroy(root, &alloc);
        root = nullptr;
        if (controller)
            controller->Release();
        controller = nullptr;
    }
    // Copies the whole buffer out, so the lock is over before anything is compared and the bytes
    // outlive the mesh. The static model gives 24 vertices of 36 bytes (12 position, 12 normal, 4
    // colour, 8 uv), 864 bytes in all.
    static std::vector<BYTE> Vertices(ID3DXMesh* mesh) {
        BYTE* v = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        std::vector<BYTE> out(v, v + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex());
        mesh->UnlockVertexBuffer();
        return out;
    }
    // Reads 16-bit indices, which holds as long as the mesh is loaded without D3DXMESH_32BIT.
    // There are three per face.
    static std::vector<WORD> Indices(ID3DXMesh* mesh) {
        WORD* v = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        std::vector<WORD> out(v, v + mesh->GetNumFaces() * 3);
        mesh->UnlockIndexBuffer();
        return out;
    }

    // gtest builds a new fixture for each test, so the counts start at zero and failFrameAfter at
    // its default.
    XTest::Allocator alloc;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
};

TEST_F(D3DXXFileTest, StaticModelWithTwoMaterialsAndEffectInstances) {
    ASSERT_EQ(Load(XWriter::Write(XWriter::StaticModel(), Form::Text)), D3D_OK);
    EXPECT_EQ(controller, nullptr); // no animation in the file
    ASSERT_STREQ(root->Name, "Root");
    EXPECT_EQ(root->pFrameSibling, nullptr);
    D3DXFRAME* body = D3DXFrameFind(root, "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(root->pFrameFirstChild, body);
    // _42 is the y part of the translation in D3D's row-vector matrices, so Body sits 2 above its
    // parent.
    EXPECT_FLOAT_EQ(body->TransformationMatrix._42, 2.0f);
    ASSERT_NE(body->pMeshContainer, nullptr);
    auto* c = static_cast<XTest::Container*>(body->pMeshContainer);
    EXPECT_EQ(c->name, "BoxMesh");
    EXPECT_EQ(c->pSkinInfo, nullptr);

    ID3DXMesh* mesh = c->MeshData.pMesh;
    EXPECT_EQ(mesh->GetNumFaces(), 12u);    // six quads fanned
    // Each of the box's 8 corners touches three sides with different normals, and 8 x 3 is 24.
    EXPECT_EQ(mesh->GetNumVertices(), 24u); // split where the side normals differ
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(mesh->GetOptions(), D3DXMESH_MANAGED);
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    // There is one entry per triangle, not per quad. Both halves of a fanned quad must take its
    // material, so three quads of each material give six zeros and then six ones.
    EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 12),
              (std::vector<DWORD>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
    mesh->UnlockAttributeBuffer();
    // Vertex 0 is corner 0 of side 0: position (0,0,0), side normal, red, uv (0,0).
    const std::vector<BYTE> v = Vertices(mesh);
    // Position and normal fill the first 24 bytes, which puts the packed colour at offset 24.
    float first[6];
    std::memcpy(first, v.data(), 24);
    EXPECT_EQ(std::vector<float>(first, first + 6), (std::vector<float>{0, 0, 0, 0, 0, -1}));
    DWORD colour;
    std::memcpy(&colour, v.data() + 24, 4);
    EXPECT_EQ(colour, 0xFFFF0000u);
    // Adjacency welds the split corners: every edge of the closed box has a neighbour.
    for (DWORD a : c->adjacency)
        EXPECT_NE(a, UNUSED32);

    ASSERT_EQ(c->NumMaterials, 2u);
    EXPECT_FLOAT_EQ(c->materials[0].Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(c->materials[1].Diffuse.r, 0.25f); // the referenced one
    EXPECT_FLOAT_EQ(c->materials[1].Power, 8.0f);
    EXPECT_EQ(c->textures[1], "textures\\roof.png");
    EXPECT_EQ(c->effectFiles[0], "shaders\\unit.fx");
    // An ASSERT, because the lines below index into the list and would read past its end if it
    // were short.
    ASSERT_EQ(c->defaults[0].size(), 3u);
    EXPECT_EQ(c->defaults[0][0].name, "Texture0");
    EXPECT_EQ(c->defaults[0][0].type, D3DXEDT_STRING);
    // The allocator copies exactly NumBytes, so reading this as a C string works only if the
    // loader counts the closing zero in the size of a string default.
    EXPECT_STREQ(reinterpret_cast<const char*>(c->defaults[0][0].bytes.data()),
                 "textures\\wall.png");
    EXPECT_EQ(c->defaults[0][1].type, D3DXEDT_FLOATS);
    // Two floats of 4 bytes each.
    ASSERT_EQ(c->defaults[0][1].bytes.size(), 8u);
    float shine[2];
    std::memcpy(shine, c->defaults[1][1].bytes.data(), 8);
    EXPECT_FLOAT_EQ(shine[1], 0.25f);
    EXPECT_EQ(c->defaults[0][2].type, D3DXEDT_DWORD);
    // The number 7 as a little-endian DWORD.
    EXPECT_EQ(c->defaults[0][2].bytes, (std::vector<unsigned char>{7, 0, 0, 0}));
}

TEST_F(D3DXXFileTest, LoadsFromADiskPathWithBackslashes) {
    TempFolder folder;
    const std::string path = folder.Path + "/model.x";
    TempFolder::Write(path, XWriter::Write(XWriter::StaticModel(), Form::Binary));
    std::string windows = path;
    // Only the separators change, so the loader has to turn the Windows spelling back into the
    // same file on hosts that use forward slashes.
    for (char& ch : windows)
        if (ch == '/')
            ch = '\\';
    ASSERT_EQ(D3DXLoadMeshHierarchyFromXA(windows.c_str(), D3DXMESH_MANAGED, device, &alloc,
                                          nullptr, &root, &controller),
              D3D_OK);
    EXPECT_NE(D3DXFrameFind(root, "Body"), nullptr);
    // The loads here bypass the fixture's Load, so the first model must be freed by hand.
    // Otherwise the next call would start with a stale root, and the null check below would prove
    // nothing.
    Free();
    EXPECT_EQ(D3DXLoadMeshHierarchyFromXA((path + ".missing").c_str(), D3DXMESH_MANAGED, device,
                                          &alloc, nullptr, &root, &controller),
              D3DERR_NOTFOUND);
    EXPECT_EQ(root, nullptr);
}

// What is compared between the forms. Everything is held by value, because the next Load destroys
// the model it came from.
struct Loaded {
    std::vector<BYTE> vertices;
    std::vector<WORD> indices;
    std::vector<std::string> bones;
    std::vector<std::vector<DWORD>> influences;
    std::vector<D3DXMATRIX> frames;
    UINT sets = 0;
    double period = 0;
};

TEST_F(D3DXXFileTest, TheFourFormsGiveTheSameSkinnedModel) {
    // Text comes first and serves as the baseline that the other three are compared with.
    const Form forms[] = {Form::Text, Form::Binary, Form::TextZip, Form::BinaryZip};
    std::vector<Loaded> results;
    for (Form form : forms) {
        SCOPED_TRACE(int(form));
        ASSERT_EQ(Load(XWriter::Write(XWriter::SkinnedModel(), form)), D3D_OK);
        Loaded l;
        D3DXFRAME* bone = nullptr;
        // The fixed order matters: matrix n of one result is compared with matrix n of another,
        // and the four names match the count of 4 in the memcmp below.
        for (const char* name : {"Root", "Bone0", "Bone1", "Bone2"}) {
            bone = D3DXFrameFind(root, name);
            ASSERT_NE(bone, nullptr) << name;
            l.frames.push_back(bone->TransformationMatrix);
        }
        D3DXMESHCONTAINER* c = root->pMeshContainer;
        ASSERT_NE(c, nullptr);
        l.vertices = Vertices(c->MeshData.pMesh);
        l.indices = Indices(c->MeshData.pMesh);
        ASSERT_NE(c->pSkinInfo, nullptr);
        for (DWORD b = 0; b < c->pSkinInfo->GetNumBones(); ++b) {
            l.bones.push_back(c->pSkinInfo->GetBoneName(b));
            // The influence count sizes both arrays before GetBoneInfluence fills them, as that
            // call takes no length.
            std::vector<DWORD> vertices(c->pSkinInfo->GetNumBoneInfluences(b));
            std::vector<float> weights(vertices.size());
            c->pSkinInfo->GetBoneInfluence(b, vertices.data(), weights.data());
            l.influences.push_back(vertices);
        }
        ASSERT_NE(controller, nullptr);
        l.sets = controller->GetNumAnimationSets();
        ID3DXAnimationSet* set = nullptr;
        ASSERT_EQ(controller->GetAnimationSet(0, &set), D3D_OK);
        l.period = set->GetPeriod();
        // GetAnimationSet adds a reference. Without this Release the set would outlive its
        // controller.
        set->Release();
        results.push_back(l);
    }
    for (size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i].vertices, results[0].vertices);
        EXPECT_EQ(results[i].indices, results[0].indices);
        EXPECT_EQ(results[i].bones, results[0].bones);
        EXPECT_EQ(results[i].influences, results[0].influences);
        // Compared bit for bit, without a tolerance: text and binary must yield the very same
        // floats.
        EXPECT_EQ(
            std::memcmp(results[i].frames.data(), results[0].frames.data(), sizeof(D3DXMATRIX) * 4),
            0);
        EXPECT_EQ(results[i].sets, 1u);
        EXPECT_DOUBLE_EQ(results[i].period, 1.0); // 100 ticks at 100 per second
    }
    // Checking the names on the baseline is enough, since the loop has already tied the other
    // forms to it.
    EXPECT_EQ(results[0].bones, (std::vector<std::string>{"Bone0", "Bone1", "Bone2"}));
}

TEST_F(D3DXXFileTest, AnimationMovesTheFramesItNames) {
    ASSERT_EQ(Load(XWriter::Write(XWriter::SkinnedModel(), Form::Text)), D3D_OK);
    ASSERT_NE(controller, nullptr);
    D3DXFRAME* bone0 = D3DXFrameFind(root, "Bone0");
    D3DXFRAME* bone2 = D3DXFrameFind(root, "Bone2");
    D3DXFRAME* bone1 = D3DXFrameFind(root, "Bone1");
    // Copied before time moves, because the controller writes straight into the matrices of the
    // frames.
    const D3DXMATRIX untouched = bone1->TransformationMatrix;
    // The set lasts 1.0 second at 100 ticks per second, so 0.5 lands on tick 50, midway through.
    ASSERT_EQ(controller->AdvanceTime(0.5, nullptr), D3D_OK);
    // Matrix keys: half way from 0 to 2 up.
    EXPECT_NEAR(bone0->TransformationMatrix._42, 1.0f, 1e-5f);
    // Rotation keys: an eighth turn about y; x goes to -z... as D3DX's y rotation.
    D3DXMATRIX expected;
    // The pose expected of Bone2 is a 45 degree turn about y together with a lift of 1 in y, which
    // is set separately below.
    D3DXMatrixRotationY(&expected, D3DX_PI / 4);
    expected._42 = 1.0f;
    // i / 4 is the row and i % 4 the column, so i = 13 is m[3][1], the same element as _42.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(bone2->TransformationMatrix.m[i / 4][i % 4], expected.m[i / 4][i % 4], 1e-5f);
    // The animation has no effect on Bone1, so its matrix must keep the exact bits it was loaded
    // with.
    EXPECT_EQ(std::memcmp(&bone1->TransformationMatrix, &untouched, sizeof untouched), 0);
}

TEST_F(D3DXXFileTest, SkinBecomesAnIndexedBlendedMeshWithinThePalette) {
    ASSERT_EQ(Load(XWriter::Write(XWriter::SkinnedModel(4), Form::Binary)), D3D_OK);
    D3DXMESHCONTAINER* c = root->pMeshContainer;
    ID3DXSkinInfo* skin = c->pSkinInfo;
    // Five bones are needed so that the palette of 3 below is too small to hold them all at once.
    ASSERT_EQ(skin->GetNumBones(), 5u);
    struct Case {
        DWORD palette;
        HRESULT result;
        DWORD minCombinations;
    };
    // A palette of 45 holds all five bones, so one combination will do. With 3 slots the faces
    // must be split into at least two groups. With 1 slot a vertex blended from two bones cannot
    // be expressed, and the call must fail.
    for (const Case& k :
         {Case{45, D3D_OK, 1}, Case{3, D3D_OK, 2}, Case{1, D3DERR_INVALIDCALL, 0}}) {
        SCOPED_TRACE(k.palette);
        DWORD influences = 0, count = 0;
        ID3DXBuffer* table = nullptr;
        ID3DXMesh* blended = nullptr;
        ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(c->MeshData.pMesh,
                                                    D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED,
                                                    k.palette, c->pAdjacency, nullptr, nullptr,
                                                    nullptr, &influences, &count, &table, &blended),
                  k.result);
        // A refused conversion must not hand out a mesh, and there is nothing to release.
        if (FAILED(k.result)) {
            EXPECT_EQ(blended, nullptr);
            continue;
        }
        EXPECT_EQ(influences, 2u);
        EXPECT_GE(count, k.minCombinations);
        EXPECT_EQ(blended->GetNumFaces(), c->MeshData.pMesh->GetNumFaces());
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        blended->GetDeclaration(decl);
        // With two influences per vertex only one weight is stored, since the second is 1 minus
        // the first. Hence FLOAT1, followed directly by the slot numbers.
        EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_BLENDWEIGHT);
        EXPECT_EQ(decl[1].Type, D3DDECLTYPE_FLOAT1);
        EXPECT_EQ(decl[2].Usage, D3DDECLUSAGE_BLENDINDICES);
        auto* combos = static_cast<D3DXBONECOMBINATION*>(table->GetBufferPointer());
        DWORD faces = 0;
        // The face counts must add up to the whole mesh, so that drawing the combinations one by
        // one neither drops nor repeats a face.
        for (DWORD i = 0; i < count; ++i) {
            faces += combos[i].FaceCount;
            DWORD used = 0;
            // BoneId has one entry per palette slot, and UINT_MAX marks a slot the combination
            // leaves empty.
            for (DWORD s = 0; s < k.palette; ++s)
                used += combos[i].BoneId[s] != UINT_MAX;
            EXPECT_LE(used, k.palette);
            EXPECT_GE(used, 1u);
        }
        EXPECT_EQ(faces, blended->GetNumFaces());
        // Every vertex's weights and slots name bones of its combination.
        BYTE* v = nullptr;
        const UINT stride = blended->GetNumBytesPerVertex();
        blended->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        for (DWORD i = 0; i < count; ++i)
            for (DWORD n = combos[i].VertexStart; n < combos[i].VertexStart + combos[i].VertexCount;
                 ++n) {
                // The slot bytes follow 12 bytes of position and 4 of weight, hence offset 16.
                // They index the palette of this combination, not the bone list of the skin.
                const BYTE* slots = v + n * stride + 16;
                EXPECT_LT(slots[0], k.palette);
                EXPECT_NE(combos[i].BoneId[slots[0]], UINT_MAX);
            }
        blended->UnlockVertexBuffer();
        table->Release();
        blended->Release();
    }
}

TEST_F(D3DXXFileTest, CutFilesAreRefusedWithEverythingGivenBack) {
    for (Form form : {Form::Text, Form::Binary, Form::BinaryZip}) {
        const std::string whole = XWriter::Write(XWriter::SkinnedModel(), form);
        // Starts with an empty file. A step of 7 bytes keeps the number of loads down while still
        // cutting inside tokens, names and numbers.
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            const HRESULT hr = Load(whole.substr(0, cut));
            // Failure is demanded only in the first half. A cut near the end may lose no more than
            // trailing characters, so either outcome is accepted there, but nothing may leak.
            if (cut < whole.size() / 2) {
                EXPECT_TRUE(FAILED(hr)) << "form " << int(form) << " cut at " << cut;
                EXPECT_EQ(root, nullptr);
                EXPECT_EQ(controller, nullptr);
            }
            Free();
            // Checked after each cut rather than at the end, so that a leak is reported for the
            // length that caused it.
            ASSERT_EQ(alloc.frames, 0);
            ASSERT_EQ(alloc.containers, 0);
        }
    }
}

TEST_F(D3DXXFileTest, LyingFilesAreRefused) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string head = "xof 0302txt 0032\n";
    // Most cases start from one good triangle with vertices 0 to 2 and spoil a single thing: a
    // corner numbered 7, a material index of 5 in a list of one, a skin weight on vertex 9. The
    // refusal can then be put down to that one value.
    const Case cases[] = {
        {"vertex count beyond the data", head + "Mesh { 1000000; 0;0;0;; 1; 3;0,0,0;; }"},
        {"face index beyond the vertices",
         head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }"},
        {"polygon of two corners", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 2;0,1;; }"},
        {"normal faces differ from faces",
         head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; "
                "3;0,0,0;, 3;0,0,0;; } }"},
        {"material index beyond the list",
         head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 5;; "
                "Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }"},
        {"skin weight on a missing vertex",
         head + "Frame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; SkinWeights { \"F\"; 1; "
                "9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } } }"},
        {"unknown material reference",
         head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; "
                "{ Nowhere } } }"},
        {"unterminated string", head + "Frame F { Mesh { 3; \"abc"},
        {"bad header", "xof 0302xyz 0032 Frame F { }"},
        {"only a header", head},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(FAILED(Load(c.text))) << c.what;
        EXPECT_EQ(root, nullptr) << c.what;
    }

    // Binary: a float list longer than the file.
    std::string binary = "xof 0302bin 0032";
    // An opening brace, then a float list that claims 0x40000000 entries. At 4 bytes each that is
    // 2^32 bytes, which wraps to 0 in 32-bit arithmetic, so a size check done after such a
    // multiplication would let it through.
    XWriter::PutName(binary, "Mesh");
    XWriter::Put16(binary, 10);
    XWriter::Put16(binary, 7);
    XWriter::Put32(binary, 0x40000000u);
    EXPECT_TRUE(FAILED(Load(binary)));
    // Compressed: a total size far beyond what the blocks hold, and a broken block.
    std::string zip = XWriter::Write(XWriter::StaticModel(), Form::BinaryZip);
    std::string bigger = zip;
    // The total size is the little-endian DWORD after the 16-byte header. Setting its top byte to
    // 0x0f claims more than 250 million bytes.
    bigger[16] = '\xff';
    bigger[19] = '\x0f';
    EXPECT_TRUE(FAILED(Load(bigger)));
    std::string broken = zip;
    // The first block starts at byte 20, after the header and the total size. XOR with a nonzero
    // value changes the byte whatever it held, so the damage does not depend on the compressor's
    // output.
    broken[20 + 8] ^= 0x5a;
    broken[20 + 9] ^= 0xa5;
    EXPECT_TRUE(FAILED(Load(broken)));
    // Shows that the two refusals above come from the edits and not from the file itself.
    EXPECT_EQ(Load(zip), D3D_OK); // the untouched file loads
}

// A triangle whose material names a texture, in the binary token form as
// other exporters write it: a string is its token, a count, the bytes and a
// 16-bit ';' or ',' token; `terminator` gives those last bytes.
std::string BinaryTriangle(const std::string& terminator, const std::string& format = "bin ") {
    using XWriter::Put16, XWriter::Put32, XWriter::PutName;
    std::string body;
    PutName(body, "Mesh");
    Put16(body, 10);
    Put16(body, 6); // integer list: 3 vertices
    Put32(body, 1);
    Put32(body, 3);
    // Nine floats, x, y and z for each of the three vertices.
    Put16(body, 7);
    Put32(body, 9);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        body.append(reinterpret_cast<const char*>(&f), 4);
    Put16(body, 6); // one face
    Put32(body, 5);
    // One face, its corner count of 3, then the corners 0, 1 and 2.
    for (uint32_t v : {1u, 3u, 0u, 1u, 2u})
        Put32(body, v);
    PutName(body, "MeshMaterialList");
    Put16(body, 10);
    Put16(body, 6);
    Put32(body, 3);
    // One material, one face index, and that index, 0.
    for (uint32_t v : {1u, 1u, 0u})
        Put32(body, v);
    PutName(body, "Material");
    Put16(body, 10);
    Put16(body, 7);
    // Eleven floats: four for the face colour, one for the power, three for specular and three for
    // emissive.
    Put32(body, 11);
    for (float f : {1.f, 1.f, 1.f, 1.f, 8.f, 1.f, 1.f, 1.f, 0.f, 0.f, 0.f})
        body.append(reinterpret_cast<const char*>(&f), 4);
    PutName(body, "TextureFilename");
    Put16(body, 10);
    Put16(body, 2);
    // The count covers the 8 characters of the name alone; the terminator is not part of it.
    Put32(body, 8);
    body += "rock.tga";
    body += terminator;
    Put16(body, 11); // TextureFilename
    Put16(body, 11); // Material
    Put16(body, 11); // MeshMaterialList
    Put16(body, 11); // Mesh
    if (format == "bzip")
        return "xof 0303bzip0032" + XWriter::Compress(body);
    return "xof 0303bin 0032" + body;
}

TEST_F(D3DXXFileTest, BinaryStringsEndWithASixteenBitTerminatorToken) {
    // The explicit length of 2 keeps the zero high byte, which the plain C string constructor
    // would drop.
    const std::string semicolon("\x14\x00", 2), comma("\x13\x00", 2);
    struct Case {
        const char* what;
        std::string file;
        bool loads;
    };
    // Only the bytes after the string differ, so a case that fails to load does so because of its
    // terminator. The compressed case sends the same tokens through the block reader.
    const Case cases[] = {
        {"semicolon", BinaryTriangle(semicolon), true},
        {"comma", BinaryTriangle(comma), true},
        {"compressed", BinaryTriangle(semicolon, "bzip"), true},
        // Our earlier writer padded the terminator to four bytes.
        {"padded terminator", BinaryTriangle(semicolon + std::string(2, '\0')), true},
        {"no terminator", BinaryTriangle(""), false},
        {"a brace for a terminator", BinaryTriangle(std::string("\x0a\x00", 2)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SUCCEEDED(Load(c.file)), c.loads);
        if (!c.loads)
            continue;
        ASSERT_NE(root, nullptr);
        // The file has a mesh but no frame, so the loader must supply a root frame to carry the
        // container.
        auto* container = static_cast<XTest::Container*>(root->pMeshContainer);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->MeshData.pMesh->GetNumFaces(), 1u);
        EXPECT_EQ(container->textures, std::vector<std::string>{"rock.tga"});
    }
}

TEST_F(D3DXXFileTest, DeclDataAddsElementsAndRefusesBadCounts) {
    const std::string head = "xof 0302txt 0032\n";
    // Places the given objects inside a valid triangle mesh, so a refusal is due to them alone.
    auto mesh = [&](const std::string& inside) {
        return head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; " + inside + " }";
    };
    // One tangent (FLOAT3, usage 6) per vertex: 1.0f, 2.0f, 3.0f times the vertex number + 1.
    const std::string tangent = "DeclData { 1; 2;0;6;0;; 9; 1065353216,1073741824,1077936128, "
                                "1073741824,1082130432,1086324736, "
                                "1077936128,1086324736,1091567616; }";
    // The words are the bits of floats: 1065353216 is 0x3F800000, or 1.0f. Three vertices of three
    // floats need nine words.
    ASSERT_EQ(Load(mesh(tangent)), D3D_OK);
    ID3DXMesh* loaded = root->pMeshContainer->MeshData.pMesh;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    loaded->GetDeclaration(decl);
    // Position and tangent; D3DXGetDeclLength leaves out the end marker.
    ASSERT_EQ(D3DXGetDeclLength(decl), 2u);
    EXPECT_EQ(decl[1].Usage, D3DDECLUSAGE_TANGENT);
    EXPECT_EQ(decl[1].Offset, 12);
    const std::vector<BYTE> bytes = Vertices(loaded);
    for (int v = 0; v < 3; ++v) {
        float t[3];
        std::memcpy(t, bytes.data() + v * 24 + 12, 12);
        // The stride is 24, position then tangent, so vertex 2 has its tangent at byte 60 and must
        // read 3, 6, 9.
        EXPECT_EQ(D3DXVECTOR3(t[0], t[1], t[2]), D3DXVECTOR3(1, 2, 3) * float(v + 1)) << v;
    }

    struct Case {
        const char* what;
        std::string inside;
    };
    // The word count has to equal vertices times words per element. FLOAT3 needs 9 here, so 6 is
    // short; FLOAT1 needs 3, so 4 is too many. The type, method, usage and usage index cases use
    // values just past the last valid one, and 4294967296 is 2^32, one more than a DWORD holds.
    const Case cases[] = {
        {"no elements", "DeclData { 0; 0; }"},
        {"element count beyond the data", "DeclData { 1000; 2;0;6;0;; 0; }"},
        {"word count beyond the data", "DeclData { 1; 2;0;6;0;; 900; 1,2,3; }"},
        {"words short of the vertices", "DeclData { 1; 2;0;6;0;; 6; 1,2,3,4,5,6; }"},
        {"words beyond the vertices", "DeclData { 1; 0;0;6;0;; 4; 1,2,3,4; }"},
        {"unknown type", "DeclData { 1; 17;0;6;0;; 3; 1,2,3; }"},
        {"unknown method", "DeclData { 1; 0;7;6;0;; 3; 1,2,3; }"},
        {"unknown usage", "DeclData { 1; 0;0;14;0;; 3; 1,2,3; }"},
        {"usage index too high", "DeclData { 1; 0;0;6;16;; 3; 1,2,3; }"},
        {"a second position", "DeclData { 1; 0;0;0;0;; 3; 1,2,3; }"},
        {"the same element twice", "DeclData { 2; 0;0;6;0;, 0;0;6;0;; 6; 1,2,3,4,5,6; }"},
        {"a normal beside MeshNormals",
         "MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; } DeclData { 1; 0;0;3;0;; 3; 1,2,3; }"},
        {"a negative word", "DeclData { 1; 0;0;6;0;; 3; 1,-2,3; }"},
        {"a fractional word", "DeclData { 1; 0;0;6;0;; 3; 1,2.5,3; }"},
        {"a word beyond 32 bits", "DeclData { 1; 0;0;6;0;; 3; 1,4294967296,3; }"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(FAILED(Load(mesh(c.inside)))) << c.what;
        EXPECT_EQ(root, nullptr) << c.what;
    }
}

TEST_F(D3DXXFileTest, NestingDepthIsBounded) {
    // Builds depth frames, one inside the other, with a triangle in the innermost and one closing
    // brace for each.
    auto nested = [](int depth) {
        std::string text = "xof 0302txt 0032\n";
        for (int i = 0; i < depth; ++i)
            text += "Frame F" + std::to_string(i) + " {\n";
        text += "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
        for (int i = 0; i < depth; ++i)
            text += "}\n";
        return text;
    };
    // An ordinary depth must still load in full, so the limit cannot be met by refusing nesting as
    // such. F19 is the innermost frame.
    EXPECT_EQ(Load(nested(20)), D3D_OK);
    EXPECT_NE(D3DXFrameFind(root, "F19"), nullptr);
    // A reader that recursed once per level without a limit could exhaust the stack here, so the
    // loader has to give up with an error instead.
    EXPECT_TRUE(FAILED(Load(nested(100000))));
    EXPECT_EQ(root, nullptr);
}

TEST_F(D3DXXFileTest, AFailedCallbackUndoesTheLoad) {
    // Two frames are created and the third is refused, which leaves a half-built hierarchy to
    // undo. The callback's own error code must come back unchanged.
    alloc.failFrameAfter = 2;
    EXPECT_EQ(Load(XWriter::Write(XWriter::SkinnedModel(), Form::Text)), E_OUTOFMEMORY);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(controller, nullptr);
    // Read before any Free, so it is the loader itself that must have destroyed the two finished
    // frames.
    EXPECT_EQ(alloc.frames, 0);
    EXPECT_EQ(alloc.containers, 0);
}

} // namespace

} // namespace D3DXXFileTestFile
