// Writing a hierarchy as a binary .x file and reading it back with our own
// reader: the header, frame matrices, positions, triangles, normals, texture
// coordinates, per-face materials and effect instances with their defaults;
// tangents, binormals and colours through DeclData; 32-bit indices; refused
// calls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Mesh/D3DX9Mesh.h"
#include "Platform/D3DX/Mesh/TestAllocator.h"
#include "Platform/Direct3D/D3D9Fixture.h"
#include "Support/TempFolder.h"

namespace {

using D3D9Testing::DeviceTest;

// Saves a small mesh inside a frame hierarchy, loads the file again and compares the two corner by
// corner. Save fills the fixture's mesh through MakeQuad, describes materials and effects in local
// structures and returns the file path; Load turns that path into the fixture's root and
// controller. The source mesh therefore stays available next to the loaded one until TearDown
// frees both. The DeclData test builds its own mesh and container because it needs a wider vertex,
// and the last test checks argument handling with an empty frame.
struct Vertex {
    D3DXVECTOR3 position, normal;
    float u, v;
};

class D3DXXFileSaveTest : public DeviceTest {
protected:
    // The hierarchy is destroyed through the allocator that built it, and the counters are read
    // afterwards, when they must be back at zero. All of this comes before the device is torn
    // down. Null checks cover tests that never load or that stop early.
    void TearDown() override {
        if (root)
            D3DXFrameDestroy(root, &alloc);
        if (controller)
            controller->Release();
        if (mesh)
            mesh->Release();
        EXPECT_EQ(alloc.frames, 0);
        EXPECT_EQ(alloc.containers, 0);
        DeviceTest::TearDown();
    }
    // A quad of two triangles (materials 0 and 1) 4 vertices, 16- or 32-bit.
    void MakeQuad(DWORD options) {
        ASSERT_EQ(D3DXCreateMeshFVF(2, 4, options, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device,
                                    &mesh),
                  D3D_OK);
        Vertex* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        // The low bit of i picks x and the next bit picks z. Vertex 3 is therefore at (10, 0, 10)
        // with uv (1, 1), and every vertex has a different position.
        for (int i = 0; i < 4; ++i)
            v[i] = {D3DXVECTOR3(float(i % 2) * 10, 0, float(i / 2) * 10), D3DXVECTOR3(0, 1, 0),
                    float(i % 2), float(i / 2)};
        mesh->UnlockVertexBuffer();
        const DWORD indices[6] = {0, 2, 1, 1, 2, 3};
        // Untyped because the width of an index depends on the options: six DWORDs with
        // D3DXMESH_32BIT, six WORDs otherwise.
        void* ib = nullptr;
        mesh->LockIndexBuffer(0, &ib);
        for (int i = 0; i < 6; ++i) {
            if (options & D3DXMESH_32BIT)
                static_cast<DWORD*>(ib)[i] = indices[i];
            else
                static_cast<WORD*>(ib)[i] = WORD(indices[i]);
        }
        mesh->UnlockIndexBuffer();
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        // Different attributes on the two faces, so the per-face material list in the file cannot
        // pass by being all zero.
        attributes[0] = 0;
        attributes[1] = 1;
        mesh->UnlockAttributeBuffer();
    }
    // Leaves the source mesh in the fixture for TearDown to release. The frame, container and
    // effect data are locals that need to last only until the save call returns.
    std::string Save(DWORD options) {
        MakeQuad(options);
        // Writable arrays, because the effect structures take non-const pointers.
        char textureName[] = "Texture00";
        char texture[] = "bark.dds";
        char floatsName[] = "g_vTint";
        float tint[2] = {0.25f, 4.0f};
        char dwordName[] = "g_iMode";
        DWORD mode = 7;
        // The third field is the size in bytes. For the string it includes the terminator: eight
        // characters of bark.dds plus one is 9.
        D3DXEFFECTDEFAULT defaults[3] = {
            {textureName, D3DXEDT_STRING, 9, texture},
            {floatsName, D3DXEDT_FLOATS, 8, tint},
            {dwordName, D3DXEDT_DWORD, 4, &mode},
        };
        char effectA[] = "Tree.fx";
        char effectB[] = "TreeCrownSpriteBatched.fx";
        // The second effect has no defaults, which covers the empty list next to a filled one.
        D3DXEFFECTINSTANCE effects[2] = {{effectA, 3, defaults}, {effectB, 0, nullptr}};
        D3DXMATERIAL materials[2] = {};
        D3DXMESHCONTAINER container{};
        container.MeshData.Type = D3DXMESHTYPE_MESH;
        container.MeshData.pMesh = mesh;
        container.pMaterials = materials;
        container.pEffects = effects;
        container.NumMaterials = 2;
        // The frame gets no name, and the translation gives the matrix values that an identity
        // default would not match.
        D3DXFRAME frame{};
        D3DXMatrixTranslation(&frame.TransformationMatrix, 1, 2, 3);
        frame.pMeshContainer = &container;
        const std::string path = folder.Path + "/batched_m00_p07.X";
        EXPECT_EQ(D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_BINARY, &frame,
                                               nullptr, nullptr),
                  D3D_OK);
        return path;
    }
    // Fills the members that TearDown frees. Call it once per test: a second call would overwrite
    // root and controller while they still hold the first result.
    HRESULT Load(const std::string& path) {
        return D3DXLoadMeshHierarchyFromXA(path.c_str(), D3DXMESH_MANAGED, device, &alloc, nullptr,
                                           &root, &controller);
    }

    TempFolder folder;
    XTest::Allocator alloc;
    ID3DXMesh* mesh = nullptr;
    D3DXFRAME* root = nullptr;
    ID3DXAnimationController* controller = nullptr;
};

TEST_F(D3DXXFileSaveTest, ABinaryFileReadsBackToTheSameMeshMaterialsAndEffects) {
    const std::string path = Save(D3DXMESH_MANAGED);
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    // Reading 16 bytes also moves the stream on, so the byte string taken below begins right after
    // the header.
    in.read(header, 16);
    EXPECT_EQ(std::string(header, 16), "xof 0303bin 0032");
    // A string is its token, count and bytes, then a 16-bit ';' token.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Token 2 in 16 bits, then the length 7 in 32 bits, both low byte first. The explicit size of
    // 6 is needed because the literal contains zero bytes, where a plain C string would end.
    const std::string effect = std::string("\x02\x00\x07\x00\x00\x00", 6) + "Tree.fx";
    const std::size_t at = bytes.find(effect);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + effect.size(), 2), std::string("\x14\x00", 2));
    // The two bytes after the separator must not be zero: the next token follows at once, without
    // padding.
    EXPECT_NE(bytes.substr(at + effect.size() + 2, 2), std::string(2, '\0'));

    ASSERT_EQ(Load(path), D3D_OK);
    ASSERT_NE(root, nullptr);
    // A frame saved without a name comes back with a null name, not an empty one.
    EXPECT_EQ(root->Name, nullptr);
    D3DXMATRIX expected;
    D3DXMatrixTranslation(&expected, 1, 2, 3);
    // Compares all sixteen floats bit for bit, which works because the file stores them in binary
    // and not as rounded text.
    EXPECT_EQ(std::memcmp(&root->TransformationMatrix, &expected, 64), 0);
    // The cast holds because the hierarchy was created through alloc, whose containers are of this
    // type.
    auto* c = static_cast<XTest::Container*>(root->pMeshContainer);
    ASSERT_NE(c, nullptr);
    ID3DXMesh* loaded = c->MeshData.pMesh;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetNumFaces(), 2u);
    ASSERT_EQ(loaded->GetNumVertices(), 4u);

    // Each loaded corner has the position, normal and uv of the saved one.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    loaded->GetDeclaration(decl);
    DWORD fvf = 0;
    D3DXFVFFromDeclarator(decl, &fvf);
    // An exact match means no element was added or dropped, so the loaded buffer can be read
    // through Vertex below.
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    Vertex* lv = nullptr;
    // 16-bit, since Load does not ask for D3DXMESH_32BIT.
    WORD* li = nullptr;
    loaded->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&lv));
    loaded->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&li));
    const DWORD saved[6] = {0, 2, 1, 1, 2, 3};
    // Goes through the loaded indices, so vertices may be renumbered as long as each corner keeps
    // its data. Corner 1, for example, uses saved vertex 2: position (0, 0, 10) and uv (0, 1).
    for (int k = 0; k < 6; ++k) {
        const Vertex& v = lv[li[k]];
        const DWORD s = saved[k];
        EXPECT_EQ(v.position, D3DXVECTOR3(float(s % 2) * 10, 0, float(s / 2) * 10)) << k;
        EXPECT_EQ(v.normal, D3DXVECTOR3(0, 1, 0)) << k;
        EXPECT_FLOAT_EQ(v.u, float(s % 2)) << k;
        EXPECT_FLOAT_EQ(v.v, float(s / 2)) << k;
    }
    loaded->UnlockIndexBuffer();
    loaded->UnlockVertexBuffer();
    DWORD* attributes = nullptr;
    loaded->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    EXPECT_EQ(attributes[0], 0u);
    EXPECT_EQ(attributes[1], 1u);
    loaded->UnlockAttributeBuffer();

    ASSERT_EQ(c->NumMaterials, 2u);
    ASSERT_EQ(c->effectFiles.size(), 2u);
    EXPECT_EQ(c->effectFiles[0], "Tree.fx");
    EXPECT_EQ(c->effectFiles[1], "TreeCrownSpriteBatched.fx");
    ASSERT_EQ(c->defaults[0].size(), 3u);
    EXPECT_EQ(c->defaults[0][0].name, "Texture00");
    EXPECT_EQ(c->defaults[0][0].type, D3DXEDT_STRING);
    // Reading the bytes as a C string relies on the terminator having been stored; the size of 9
    // checked next confirms it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->defaults[0][0].bytes.data())),
              "bark.dds");
    EXPECT_EQ(c->defaults[0][0].bytes.size(), 9u);
    EXPECT_EQ(c->defaults[0][1].type, D3DXEDT_FLOATS);
    ASSERT_EQ(c->defaults[0][1].bytes.size(), 8u);
    float tint[2];
    // Copied out because the value is held as plain bytes, not as float objects.
    std::memcpy(tint, c->defaults[0][1].bytes.data(), 8);
    EXPECT_FLOAT_EQ(tint[1], 4.0f);
    EXPECT_EQ(c->defaults[0][2].type, D3DXEDT_DWORD);
    // The lowest byte comes first, so it carries the whole value of a small DWORD such as 7.
    EXPECT_EQ(c->defaults[0][2].bytes[0], 7);
    EXPECT_TRUE(c->defaults[1].empty());
}

TEST_F(D3DXXFileSaveTest, TangentsBinormalsAndColoursSurviveInDeclData) {
    // Position, normal, uv, then the elements only DeclData carries: a tangent
    // frame, a colour and a second four-float set.
    const D3DVERTEXELEMENT9 layout[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
        {0, 44, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
        {0, 56, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 60, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END(),
    };
    // The last element starts at 60 and takes four floats, 60 + 16 = 76.
    constexpr UINT kStride = 76;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, layout, device, &mesh), D3D_OK);
    ASSERT_EQ(mesh->GetNumBytesPerVertex(), kStride);
    // Every float distinct per vertex and element, so a swap shows.
    auto value = [](int vertex, int element, int component) {
        // Vertex 2, element 4, component 1 gives 241.25. Element and component stay below ten, so
        // no two combinations meet, and a quarter is exact in binary, which the byte comparison
        // needs.
        return float(vertex * 100 + element * 10 + component) + 0.25f;
    };
    BYTE* vb = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vb));
    // Vertices are put together in this copy, which outlives the lock and serves as the reference
    // after loading. The elements written below fill all 76 bytes of each vertex.
    std::vector<BYTE> saved(vb, vb + 4 * kStride);
    for (int v = 0; v < 4; ++v) {
        BYTE* at = saved.data() + v * kStride;
        const float position[3] = {float(v % 2) * 10, 0, float(v / 2) * 10};
        std::memcpy(at, position, 12);
        const float normal[3] = {0, 1, 0};
        std::memcpy(at + 12, normal, 12);
        const float uv[2] = {float(v % 2), float(v / 2)};
        std::memcpy(at + 24, uv, 8);
        for (int c = 0; c < 3; ++c) {
            // 3 and 4 are the positions of tangent and binormal in the layout. Their values
            // differ, so exchanging the two elements is noticed.
            const float t = value(v, 3, c), b = value(v, 4, c);
            std::memcpy(at + 32 + 4 * c, &t, 4);
            std::memcpy(at + 44 + 4 * c, &b, 4);
        }
        // Four different bytes show a changed channel order, and adding the vertex number to the
        // lowest byte tells the vertices apart.
        const DWORD colour = 0x80402010u + DWORD(v);
        std::memcpy(at + 56, &colour, 4);
        for (int c = 0; c < 4; ++c) {
            const float f = value(v, 6, c);
            std::memcpy(at + 60 + 4 * c, &f, 4);
        }
    }
    std::memcpy(vb, saved.data(), saved.size());
    mesh->UnlockVertexBuffer();
    WORD* ib = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
    const WORD indices[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(ib, indices, sizeof indices);
    mesh->UnlockIndexBuffer();

    // No materials or effects are set, so this also covers a container that carries nothing but a
    // mesh.
    D3DXMESHCONTAINER container{};
    container.MeshData.Type = D3DXMESHTYPE_MESH;
    container.MeshData.pMesh = mesh;
    D3DXFRAME frame{};
    D3DXMatrixIdentity(&frame.TransformationMatrix);
    frame.pMeshContainer = &container;
    const std::string path = folder.Path + "/tangents.X";
    ASSERT_EQ(D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_BINARY, &frame, nullptr,
                                           nullptr),
              D3D_OK);
    ASSERT_EQ(Load(path), D3D_OK);
    ID3DXMesh* loaded = root->pMeshContainer->MeshData.pMesh;

    // The same declaration, element for element, and so the same stride.
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    loaded->GetDeclaration(decl);
    // Seven real elements, without the end marker; checking the count first keeps the loop from
    // comparing beyond it.
    ASSERT_EQ(D3DXGetDeclLength(decl), 7u);
    for (UINT i = 0; i < 7; ++i) {
        EXPECT_EQ(decl[i].Offset, layout[i].Offset) << i;
        EXPECT_EQ(decl[i].Type, layout[i].Type) << i;
        EXPECT_EQ(decl[i].Usage, layout[i].Usage) << i;
        EXPECT_EQ(decl[i].UsageIndex, layout[i].UsageIndex) << i;
    }
    ASSERT_EQ(loaded->GetNumBytesPerVertex(), kStride);
    // Each corner's vertex is byte for byte the saved one.
    BYTE* lv = nullptr;
    WORD* li = nullptr;
    loaded->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&lv));
    loaded->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&li));
    // Compared by corner, as the loader may number vertices differently. Each memcmp covers a full
    // vertex, so no tolerance is applied to the floats or the colour.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(std::memcmp(lv + li[k] * kStride, saved.data() + indices[k] * kStride, kStride),
                  0)
            << "corner " << k;
    loaded->UnlockIndexBuffer();
    loaded->UnlockVertexBuffer();
}

TEST_F(D3DXXFileSaveTest, ThirtyTwoBitIndicesAreWrittenWhole) {
    // The source indices are DWORDs here. Read as 16-bit words, the first face 0,2,1 would appear
    // as 0,0,2, so the writer has to follow the mesh's index width. Loading asks for an ordinary
    // 16-bit mesh again.
    const std::string path = Save(D3DXMESH_MANAGED | D3DXMESH_32BIT);
    ASSERT_EQ(Load(path), D3D_OK);
    auto* c = static_cast<XTest::Container*>(root->pMeshContainer);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->MeshData.pMesh->GetNumFaces(), 2u);
}

TEST_F(D3DXXFileSaveTest, RefusedCalls) {
    // Zero-initialised, so it has no mesh, child or sibling. The same frame is refused or accepted
    // below depending on the other arguments.
    D3DXFRAME frame{};
    D3DXMatrixIdentity(&frame.TransformationMatrix);
    const std::string path = folder.Path + "/x.X";
    EXPECT_EQ(
        D3DXSaveMeshHierarchyToFileA(nullptr, D3DXF_FILEFORMAT_BINARY, &frame, nullptr, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_BINARY, nullptr, nullptr,
                                           nullptr),
              D3DERR_INVALIDCALL);
    // The text format has its own error code, which lets a caller tell an unsupported format from
    // a bad argument.
    EXPECT_EQ(
        D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_TEXT, &frame, nullptr, nullptr),
        E_NOTIMPL);
    // A frame without meshes is a valid file.
    EXPECT_EQ(D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_BINARY, &frame, nullptr,
                                           nullptr),
              D3D_OK);
    // The parent folders do not exist, so the file cannot be opened and the call fails although
    // its arguments are well formed.
    EXPECT_EQ(D3DXSaveMeshHierarchyToFileA((folder.Path + "/no/such/x.X").c_str(),
                                           D3DXF_FILEFORMAT_BINARY, &frame, nullptr, nullptr),
              D3DERR_INVALIDCALL);
}

} // namespace
