// Mesh hierarchies on the recording device: loading through LoadX (sharing,
// merged materials, textures and parameters from effect defaults, normals and
// tangents added, the frame tree, the four file forms giving one mesh, skins
// and their palettes), files from other tools (no effect instances, no
// texture coordinates), refusals (cut, lying, deeply nested files, missing
// effects, bones without frames, no materials), bounds, lookups, ray tests,
// added frames, texture removal, frame-name lights, and the order in which
// direct and collected drawing reach the device.
#include "Engine/Models/Formats/XModelFixture.h"

#include <algorithm>
#include <cstring>

#include "Core/Scene/ZK_Camera.h"
#include "Direct3D/D3D9Control.h"

namespace ObjectXTestFile {

namespace {

using namespace XModel;
namespace D3D9 = Platform::D3D9;

struct ErrorReport {
    std::string text, caption;
};
std::vector<ErrorReport> g_errors;
void RecordError(const char* text, const char* caption) {
    g_errors.push_back({text ? text : "", caption ? caption : ""});
}
int QuietBox(HWND, const char*, const char*, UINT) {
    return IDOK;
}

class ObjectXTest : public XModelTest {
protected:
    void SetUp() override {
        XModelTest::SetUp();
        g_errors.clear();
        ZK.RegisterErrorHandler(RecordError);
        previousBox = Platform::SetMessageBoxHook(QuietBox);
    }
    void TearDown() override {
        Platform::SetMessageBoxHook(previousBox);
        XModelTest::TearDown();
    }
    Platform::MessageBoxHook previousBox = nullptr;
};

TEST_F(ObjectXTest, StaticModelLoadsWithMergedMaterialsTexturesParametersAndTangents) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Type, ZK_RESOURCE_OBJECT);
    EXPECT_EQ(ZK.Meshes.GetResourceIndex(object), 0);
    EXPECT_EQ(object->GetAnimController(), nullptr);
    EXPECT_FALSE(object->HasSkinnedMesh());

    // The frame tree in creation order.
    ASSERT_EQ(object->GetFramesCount(), 3);
    EXPECT_STREQ(object->GetFrame(0)->Name, "Root");
    EXPECT_STREQ(object->GetFrame(1)->Name, "Body");
    EXPECT_STREQ(object->GetFrame(2)->Name, "Lid");
    EXPECT_EQ(object->GetFrame(3), nullptr);
    EXPECT_EQ(object->GetRootFrame(), object->GetFrame(0));
    EXPECT_EQ(object->GetRootFrame()->pFrameFirstChild, object->GetFrame(1));
    EXPECT_EQ(object->GetFrame(1)->pFrameSibling, object->GetFrame(2));
    EXPECT_FLOAT_EQ(object->GetFrame(2)->TransformationMatrix._42, 4.0f);

    // "wall" and "Shared" differ; the lid's material equals "wall" and is merged.
    D3DXMESHCONTAINER_DERIVED* body = Container(object, "Body");
    D3DXMESHCONTAINER_DERIVED* lid = Container(object, "Lid");
    ASSERT_TRUE(body && lid);
    ASSERT_EQ(object->m_Materials.size(), 2u);
    ASSERT_EQ(body->Materials.size(), 2u);
    ASSERT_EQ(lid->Materials.size(), 1u);
    EXPECT_EQ(lid->Materials[0], body->Materials[0]);
    EXPECT_EQ(object->m_Materials[0], body->Materials[0]);
    EXPECT_EQ(object->m_Materials[1], body->Materials[1]);
    EXPECT_EQ(ZK.Materials.GetNumResources(), 2);
    EXPECT_STREQ(body->Name, "BoxMesh");
    EXPECT_EQ(body->Materials[0]->Name, "BoxMesh");

    // Textures from the string defaults, at stage 0; the effect from the instance.
    ZKMaterial* wall = body->Materials[0];
    ZKMaterial* roof = body->Materials[1];
    ASSERT_NE(wall->StageTextures[0], nullptr);
    EXPECT_EQ(wall->StageTextures[0]->Name, "textures\\wall.bmp");
    EXPECT_EQ(roof->StageTextures[0]->Name, "textures\\roof.bmp");
    EXPECT_EQ(wall->StageTextures[1], nullptr);
    EXPECT_EQ(object->m_Textures.size(), 2u);
    ASSERT_NE(wall->Effect, nullptr);
    EXPECT_EQ(wall->Effect, roof->Effect);
    EXPECT_STREQ(wall->EffectName, "fx\\static.fx");
    // The file's material colours (0..1) become the materials' colours (0..256),
    // which the effects read as the material diffuse.
    EXPECT_FLOAT_EQ(wall->Color.r, 256.0f);
    EXPECT_FLOAT_EQ(wall->Color.g, 128.0f);
    EXPECT_FLOAT_EQ(wall->Color.b, 64.0f);
    EXPECT_FLOAT_EQ(wall->Color.a, 256.0f);
    EXPECT_FLOAT_EQ(roof->Color.r, 64.0f);
    EXPECT_EQ(ZK.TextureFormat, 16);
    // Floats and dword defaults become parameters of the same names.
    ASSERT_EQ(wall->CustomEffectParams.size(), 2u);
    EXPECT_EQ(wall->CustomEffectParams[0].Name, "Shine");
    ASSERT_EQ(wall->CustomEffectParams[0].Size, 8u);
    float shine[2];
    std::memcpy(shine, wall->CustomEffectParams[0].Value.data(), 8);
    EXPECT_FLOAT_EQ(shine[0], 0.5f);
    EXPECT_FLOAT_EQ(shine[1], 1.0f);
    EXPECT_EQ(wall->CustomEffectParams[1].Name, "Mode");

    // Normals kept, tangent frame added behind the last element.
    ID3DXMesh* mesh = body->MeshData.pMesh;
    WORD normal = 0, tangent = 0, binormal = 0;
    EXPECT_TRUE(HasUsage(mesh, D3DDECLUSAGE_NORMAL, &normal));
    ASSERT_TRUE(HasUsage(mesh, D3DDECLUSAGE_TANGENT, &tangent));
    ASSERT_TRUE(HasUsage(mesh, D3DDECLUSAGE_BINORMAL, &binormal));
    EXPECT_EQ(binormal, tangent + 12);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), DWORD(binormal + 12));
    EXPECT_EQ(body->NumMaterials, 2u);

    // After loading the box holds the mesh-space boxes and the origin.
    EXPECT_FLOAT_EQ(body->BoundingBox.Min.y, 0.0f);
    EXPECT_FLOAT_EQ(body->BoundingBox.Max.x, 1.0f);
    EXPECT_FLOAT_EQ(object->m_BoundingBox.Min.y, 0.0f);
    EXPECT_FLOAT_EQ(object->m_BoundingBox.Max.y, 1.0f);
    // After a transform it is exact: the body at y 2..3, the lid at 4..5, moved by 10 in x.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    EXPECT_TRUE(object->Transform(world, false, false));
    EXPECT_FLOAT_EQ(object->m_BoundingBox.Min.x, 10.0f);
    EXPECT_FLOAT_EQ(object->m_BoundingBox.Min.y, 2.0f);
    EXPECT_FLOAT_EQ(object->m_BoundingBox.Max.y, 5.0f);
    EXPECT_FLOAT_EQ(object->m_BoundingSphere.Center.y, 3.5f);
    EXPECT_FLOAT_EQ(object->GetFrame(2)->CombinedMatrix._41, 10.0f);
    EXPECT_FLOAT_EQ(object->GetFrame(2)->CombinedMatrix._42, 4.0f);
    EXPECT_TRUE(lid->bVisible);

    // Groups by first appearance of the material: wall (body 0, lid 0), roof (body 1).
    ASSERT_EQ(object->m_RenderableMeshes.size(), 2u);
    EXPECT_EQ(object->m_RenderableMeshes[0]->pMaterial, wall);
    EXPECT_EQ(object->m_RenderableMeshes[0]->Frames,
              (std::vector<D3DXFRAME*>{object->GetFrame(1), object->GetFrame(2)}));
    EXPECT_EQ(object->m_RenderableMeshes[1]->Subsets, (std::vector<std::uint32_t>{1}));

    ZK.DeleteResource(object);
    EXPECT_EQ(ZK.Meshes.GetNumResources(), 0);
    EXPECT_EQ(ZK.Materials.GetNumResources(), 0);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 0);
}

TEST_F(ObjectXTest, TheFourFileFormsGiveTheSameHierarchyAndMeshes) {
    const std::vector<Node> model = SkinnedModel();
    const Form forms[] = {Form::Text, Form::Binary, Form::TextZip, Form::BinaryZip};
    std::vector<std::vector<BYTE>> vertices, indices;
    std::vector<D3DXMATRIX> boneMatrices;
    for (Form form : forms) {
        const std::string name = "skin" + std::to_string(int(form)) + ".x";
        WriteModel(name, model, form);
        ZKObjectX* object = ZK.LoadX(name.c_str(), 0);
        ASSERT_NE(object, nullptr) << int(form);
        ASSERT_EQ(object->GetFramesCount(), 4);
        D3DXMESHCONTAINER_DERIVED* skin = Container(object, "Root");
        ASSERT_NE(skin, nullptr);
        vertices.push_back(Vertices(skin->MeshData.pMesh));
        indices.push_back(Indices(skin->MeshData.pMesh));
        boneMatrices.push_back(object->GetFrame(3)->TransformationMatrix);
        ZK.DeleteResource(object);
    }
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        EXPECT_EQ(vertices[i], vertices[0]) << i;
        EXPECT_EQ(indices[i], indices[0]) << i;
        EXPECT_TRUE(Near(boneMatrices[i], boneMatrices[0])) << i;
    }
}

TEST_F(ObjectXTest, SkinnedModelGetsABlendedMeshPaletteBonesAndController) {
    WriteModel("skin.x", SkinnedModel());
    ZKObjectX* object = ZK.LoadX("skin.x", 0);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->HasSkinnedMesh());
    D3DXMESHCONTAINER_DERIVED* skin = Container(object, "Root");
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->pSkinInfo, nullptr);
    ASSERT_NE(skin->pSourceMesh, nullptr);
    EXPECT_EQ(skin->PaletteSize, 3u);
    EXPECT_EQ(object->m_iNumBoneMatrices, 3u);
    EXPECT_EQ(skin->MaxVertexInfluences, 2u);
    EXPECT_GE(skin->NumBoneCombinations, 1u);
    EXPECT_TRUE(HasUsage(skin->MeshData.pMesh, D3DDECLUSAGE_BLENDINDICES));
    EXPECT_TRUE(HasUsage(skin->pSourceMesh, D3DDECLUSAGE_TANGENT));
    // Each bone points at its frame's combined matrix; offsets come from the skin.
    ASSERT_EQ(skin->ppBoneMatrices.size(), 3u);
    for (DWORD b = 0; b < 3; ++b) {
        D3DXFRAME_DERIVED* bone = object->GetFrameByName(skin->pSkinInfo->GetBoneName(b));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(skin->ppBoneMatrices[b], &bone->CombinedMatrix);
        EXPECT_FLOAT_EQ(skin->pBoneOffsets[b]._42, -float(b));
    }
    // Skinned subsets are grouped by their combination's material.
    ASSERT_EQ(object->m_RenderableMeshes.size(), 1u);
    EXPECT_EQ(object->m_RenderableMeshes[0]->Subsets.size(), skin->NumBoneCombinations);

    ASSERT_NE(object->GetAnimController(), nullptr);
    ID3DXAnimationController* clone = object->CloneAnimController();
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, object->GetAnimController());
    EXPECT_EQ(clone->GetNumAnimationSets(), 2u);
    clone->Release();

    // The shared (local) matrix by depth-first search; null for unknown names.
    EXPECT_EQ(object->GetFrameMatrixByName("Bone2", object->GetRootFrame()),
              &object->GetFrameByName("Bone2")->TransformationMatrix);
    EXPECT_EQ(object->GetFrameCombinedMatrixByName("Bone1", object->GetRootFrame()),
              &object->GetFrameByName("Bone1")->CombinedMatrix);
    EXPECT_EQ(object->GetFrameMatrixByName("bone2", object->GetRootFrame()), nullptr);
    EXPECT_EQ(object->GetFrameByName("Nothing"), nullptr);
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, ASkinOfSixtyBonesIsDrawnWithPalettesOfFortyFive) {
    std::vector<Node> grid = XWriter::GridModel(64, 1, 60);
    for (Node& n : grid)
        Retarget(n, "fx\\skin.fx");
    WriteModel("grid.x", grid);
    ZKObjectX* object = ZK.LoadX("grid.x", 0);
    ASSERT_NE(object, nullptr);
    D3DXMESHCONTAINER_DERIVED* skin = Container(object, "Root");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->PaletteSize, 45u);
    EXPECT_EQ(object->m_iNumBoneMatrices, 60u);
    EXPECT_EQ(skin->ppBoneMatrices.size(), 60u);
    ASSERT_GE(skin->NumBoneCombinations, 2u);
    // Every subset hands the whole palette, used slots or not.
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    object->Transform(world, false, false);
    ZKObjectX::SetRenderFlags(1);
    object->Render();
    ZKObjectX::SetRenderFlags(0);
    std::size_t records = 0;
    for (const auto& entry : ZKObjectX::m_DeferredRenderMeshes)
        for (const auto& record : entry.Meshes) {
            ++records;
            EXPECT_EQ(record.Matrices.size(), 1u + 45u);
        }
    EXPECT_EQ(records, skin->NumBoneCombinations);
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, AnimationSetIndexIsAPrefixMatchBothWays) {
    WriteModel("skin.x", SkinnedModel()); // sets "Walk", "Raise"
    ZKObjectX* object = ZK.LoadX("skin.x", 0);
    ASSERT_NE(object, nullptr);
    const struct {
        const char* name;
        int index;
    } cases[] = {{"Walk", 0}, {"Raise", 1}, {"RaiseHigh", 1}, {"Rai", 1}, {"Jump", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(object->GetAnimIndex(c.name), c.index) << c.name;
    ZK.DeleteResource(object);

    WriteModel("static.x", StaticModel());
    ZKObjectX* still = ZK.LoadX("static.x", 0);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetAnimIndex("Walk"), 0); // no controller
    ZK.DeleteResource(still);
}

TEST_F(ObjectXTest, SamePathIsSharedUnlessAPrivateCopyIsAsked) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* first = ZK.LoadX("static.x", 0);
    ZKObjectX* second = ZK.LoadX("static.x", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->RefCount, 2);
    ZKObjectX* copy = ZK.LoadX("static.x", 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first);
    EXPECT_EQ(ZK.Meshes.GetNumResources(), 2);
    ZK.DeleteResource(copy);
    ZK.DeleteResource(first);
    EXPECT_EQ(ZK.Meshes.GetNumResources(), 1);
    ZK.DeleteResource(second);
    EXPECT_EQ(ZK.Meshes.GetNumResources(), 0);
}

TEST_F(ObjectXTest, AnEngineMeshOfTheSameNameIsNotTakenForAHierarchy) {
    WriteModel("static.x", StaticModel());
    ZKEngineResource* engineMesh = ZK.CreateResource("static.x", ZK_RESOURCE_OBJECT);
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(static_cast<ZKEngineResource*>(object), engineMesh);
    EXPECT_EQ(engineMesh->RefCount, 1);
}

TEST_F(ObjectXTest, MeshWithoutNormalsGetsComputedNormalsBehindTheLastElement) {
    std::vector<Node> model = StaticModel();
    Node* mesh = FindNode(model.back(), "Mesh", "LidMesh");
    ASSERT_NE(mesh, nullptr);
    mesh->items.erase(std::remove_if(mesh->items.begin(), mesh->items.end(),
                                     [](const XWriter::Item& item) {
                                         return item.kind == XWriter::Item::Child &&
                                                item.child[0].type == "MeshNormals";
                                     }),
                      mesh->items.end());
    WriteModel("static.x", model);
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ID3DXMesh* lid = Container(object, "Lid")->MeshData.pMesh;
    WORD normal = 0, tangent = 0;
    ASSERT_TRUE(HasUsage(lid, D3DDECLUSAGE_NORMAL, &normal));
    ASSERT_TRUE(HasUsage(lid, D3DDECLUSAGE_TANGENT, &tangent));
    EXPECT_EQ(tangent, normal + 12);
    // The box's corner normals are unit length, averaged over the corner's faces.
    const std::vector<BYTE> bytes = Vertices(lid);
    D3DXVECTOR3 n;
    std::memcpy(&n, bytes.data() + normal, sizeof n);
    EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-4f);
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, MeshWithoutMaterialsIsReportedAndStillLoads) {
    std::vector<Node> model = StaticModel();
    for (const char* name : {"BoxMesh", "LidMesh"}) {
        Node* mesh = FindNode(model.back(), "Mesh", name);
        ASSERT_NE(mesh, nullptr);
        mesh->items.erase(std::remove_if(mesh->items.begin(), mesh->items.end(),
                                         [](const XWriter::Item& item) {
                                             return item.kind == XWriter::Item::Child &&
                                                    item.child[0].type == "MeshMaterialList";
                                         }),
                          mesh->items.end());
    }
    WriteModel("bare.x", model);
    ZKObjectX* object = ZK.LoadX("bare.x", 0);
    ASSERT_EQ(g_errors.size(), 2u); // one report per mesh
    EXPECT_EQ(g_errors[0].text, "Mesh don't have any material");
    EXPECT_EQ(g_errors[0].caption, "Error");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->m_Materials.empty());
    EXPECT_TRUE(Container(object, "Body")->Materials.empty());
    EXPECT_TRUE(object->m_RenderableMeshes.empty()); // nothing to draw with
    object->Render();
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, FilesThatCannotBeLoadedGiveNullAndLeaveNothingBehind) {
    const std::string text = XWriter::Write(StaticModel(), Form::Text);
    const std::string binary = XWriter::Write(SkinnedModel(), Form::BinaryZip);
    std::string lying = XWriter::Write(StaticModel(), Form::Text);
    // The box claims more vertices than it lists.
    const std::string vertexCount = "Mesh BoxMesh {\n8;";
    ASSERT_NE(lying.find(vertexCount), std::string::npos);
    lying.replace(lying.find(vertexCount), vertexCount.size(), "Mesh BoxMesh {\n800;");
    std::string deep = "xof 0302txt 0032\n";
    for (int i = 0; i < 5000; ++i)
        deep += "Frame F" + std::to_string(i) + " {\n";
    for (int i = 0; i < 5000; ++i)
        deep += "}\n";
    std::vector<Node> noEffect = StaticModel();
    Retarget(noEffect.back(), "fx\\missing.fx");
    std::vector<Node> noBone = SkinnedModel();
    Node* skin = FindNode(noBone[2], "Mesh", "Skin");
    ASSERT_NE(skin, nullptr);
    for (XWriter::Item& item : skin->items)
        if (item.kind == XWriter::Item::Child && item.child[0].type == "SkinWeights" &&
            item.child[0].items[0].text == "Bone2")
            item.child[0].items[0].text = "Elsewhere";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"cut text", text.substr(0, text.size() / 2)},
                 {"cut compressed binary", binary.substr(0, binary.size() * 2 / 3)},
                 {"lying count", lying},
                 {"deep nesting", deep},
                 {"missing effect", XWriter::Write(noEffect, Form::Text)},
                 {"bone without frame", XWriter::Write(noBone, Form::Text)},
                 {"empty", ""}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ".x";
        TempFolder::Write(name, c.bytes);
        EXPECT_EQ(ZK.LoadX(name.c_str(), 0), nullptr) << c.name;
        EXPECT_EQ(ZK.Meshes.GetNumResources(), 0) << c.name;
        EXPECT_EQ(ZK.Materials.GetNumResources(), 0) << c.name;
        EXPECT_EQ(ZK.Textures.GetNumResources(), 0) << c.name;
    }
    EXPECT_EQ(ZK.LoadX("no such file.x", 0), nullptr);
    EXPECT_EQ(ZK.LoadX(nullptr, 0), nullptr);
}

// Removes every child object of the type, at any depth.
void Strip(Node& n, const std::string& type) {
    std::erase_if(n.items, [&](const XWriter::Item& item) {
        return item.kind == XWriter::Item::Child && item.child[0].type == type;
    });
    for (XWriter::Item& item : n.items)
        if (item.kind == XWriter::Item::Child)
            Strip(item.child[0], type);
}

// Other tools write materials without an effect instance and meshes without
// texture coordinates: the materials get the engine's mesh effect with their
// texture file, the meshes a zero coordinate set for the tangent frame.
TEST_F(ObjectXTest, FilesFromOtherToolsGetTheMeshEffectAndZeroCoordinates) {
    TempFolder::Write("StaticMesh.fx", kStaticEffect);
    TempFolder::Write("SkinnedMesh.fx", kSkinEffect);
    std::vector<Node> model = StaticModel();
    for (Node& n : model)
        Strip(n, "EffectInstance");
    Node* lidMesh = FindNode(model.back(), "Mesh", "LidMesh");
    ASSERT_NE(lidMesh, nullptr);
    Strip(*lidMesh, "MeshTextureCoords");
    for (Form form : {Form::Text, Form::Binary, Form::BinaryZip}) {
        SCOPED_TRACE(int(form));
        WriteModel("other.x", model, form);
        ZKObjectX* object = ZK.LoadX("other.x", 1);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(g_errors.empty());
        D3DXMESHCONTAINER_DERIVED* body = Container(object, "Body");
        D3DXMESHCONTAINER_DERIVED* lid = Container(object, "Lid");
        ASSERT_TRUE(body && lid);
        ASSERT_EQ(body->Materials.size(), 2u);
        for (ZKMaterial* material : body->Materials) {
            EXPECT_NE(material->Effect, nullptr);
            EXPECT_STREQ(material->EffectName, "StaticMesh.fx");
        }
        ASSERT_NE(body->Materials[0]->StageTextures[0], nullptr);
        EXPECT_EQ(body->Materials[0]->StageTextures[0]->Name, "textures\\wall.bmp");
        ASSERT_NE(body->Materials[1]->StageTextures[0], nullptr);
        EXPECT_EQ(body->Materials[1]->StageTextures[0]->Name, "textures\\roof.bmp");

        ID3DXMesh* mesh = lid->MeshData.pMesh;
        WORD uv = 0;
        ASSERT_TRUE(HasUsage(mesh, D3DDECLUSAGE_TEXCOORD, &uv));
        EXPECT_TRUE(HasUsage(mesh, D3DDECLUSAGE_TANGENT));
        const std::vector<BYTE> bytes = Vertices(mesh);
        for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
            float st[2];
            std::memcpy(st, bytes.data() + v * mesh->GetNumBytesPerVertex() + uv, sizeof st);
            EXPECT_EQ(st[0], 0.0f);
            EXPECT_EQ(st[1], 0.0f);
        }
        ZK.DeleteResource(object);
        EXPECT_EQ(ZK.Materials.GetNumResources(), 0);
        EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
    }

    std::vector<Node> skinned = SkinnedModel();
    for (Node& n : skinned)
        Strip(n, "EffectInstance");
    WriteModel("skin.x", skinned, Form::Binary);
    ZKObjectX* object = ZK.LoadX("skin.x", 0);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->m_Materials.size(), 1u);
    EXPECT_STREQ(object->m_Materials[0]->EffectName, "SkinnedMesh.fx");
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, RayTestWritesTheNearestHit) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    object->Transform(world, false, false);
    // Straight down through the lid (top at y 5) and the body (top at y 3).
    float distance = -1;
    EXPECT_TRUE(object->IsRayIntersect({0.5f, 8, 0.5f}, {0, -1, 0}, &distance));
    EXPECT_NEAR(distance, 3.0f, 1e-4f);
    EXPECT_FALSE(object->IsRayIntersect({5, 8, 5}, {0, -1, 0}, &distance));
    EXPECT_NEAR(distance, 3.0f, 1e-4f); // left alone without a hit
    EXPECT_TRUE(object->IsRayIntersect({0.5f, 8, 0.5f}, {0, -1, 0}, nullptr));
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, TransformWithTheTestFlagCullsAgainstTheCamera) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ZKCamera camera;
    camera.SetPosition({0, 3, -20});
    camera.SetTarget({0, 3, 0});
    camera.SetActive();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    EXPECT_TRUE(object->Transform(world, true, false));
    EXPECT_TRUE(object->Transform(world, true, true));
    D3DXMatrixTranslation(&world, 0, 0, -500); // behind the camera
    EXPECT_FALSE(object->Transform(world, true, false));
    EXPECT_FALSE(object->Transform(world, true, true));
    EXPECT_TRUE(object->Transform(world, false, false));
    ZK.CurrentCamera = nullptr;
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, LocalAndPostMatricesComposeInTheirOrderAndFrameLightsFollowThem) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    D3DXFRAME_DERIVED* lid = object->GetFrameByName("Lid"); // at y 4 under the root
    ASSERT_NE(lid, nullptr);
    // A child under the lid, at y 2 of it, carrying the body's unit box.
    ASSERT_TRUE(object->AddFrame(object->GetFrameByName("Body"), lid, 0));
    D3DXFRAME_DERIVED* child = object->GetFrame(3);
    // Local: scale 2, then a quarter turn about x (y goes to z, z to -y); post: up by 1.
    D3DXMATRIX scale, turn;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationX(&turn, D3DX_PI / 2);
    lid->bUseLocalMatrix = true;
    lid->LocalMatrix = scale * turn;
    lid->bUsePostMatrix = true;
    D3DXMatrixTranslation(&lid->PostMatrix, 0, 1, 0);
    ZKLight* light = lid->Lights.AddLight();
    light->SetType(1);
    ZK.SceneLights.Clear();

    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    object->Transform(world, false, false);
    // Lid: post x (local x own) x world. The post's (0, 1, 0) turns to (0, 0, 2), so the
    // lid sits at (10, 4, 2); either product reversed, or the post left out, moves it.
    const D3DXMATRIX& m = lid->CombinedMatrix;
    const float rows[4][3] = {{2, 0, 0}, {0, 0, 2}, {0, -2, 0}, {10, 4, 2}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-5f) << r << "," << c;
    // The child combines with the lid's post-multiplied matrix: (0, 2, 0) turns to (0, 0, 4).
    EXPECT_NEAR(child->CombinedMatrix._41, 10, 1e-5f);
    EXPECT_NEAR(child->CombinedMatrix._42, 4, 1e-5f);
    EXPECT_NEAR(child->CombinedMatrix._43, 6, 1e-5f);
    // The lid's light stands at its origin and shines along its z row, normalised, and is
    // lit in the scene.
    EXPECT_NEAR(light->Position.x, 10, 1e-5f);
    EXPECT_NEAR(light->Position.y, 4, 1e-5f);
    EXPECT_NEAR(light->Position.z, 2, 1e-5f);
    EXPECT_NEAR(light->Direction.x, 0, 1e-5f);
    EXPECT_NEAR(light->Direction.y, -1, 1e-5f);
    EXPECT_NEAR(light->Direction.z, 0, 1e-5f);
    ASSERT_EQ(ZK.SceneLights.GetCount(), 1);
    EXPECT_EQ(ZK.SceneLights.GetLight(0), light);
    // The boxes follow: the child's unit box spans z 6..8 and y 2..4.
    EXPECT_NEAR(object->m_BoundingBox.Max.z, 8, 1e-5f);
    EXPECT_NEAR(object->m_BoundingBox.Min.y, 2, 1e-5f);
    EXPECT_NEAR(object->m_BoundingBox.Max.y, 4, 1e-5f);

    // Each Transform rewrites the frame state: without the post matrix the lid and its
    // light go back to (10, 4, 0), the light lit once more.
    lid->bUsePostMatrix = false;
    ZK.SceneLights.Clear();
    object->Transform(world, false, false);
    EXPECT_NEAR(lid->CombinedMatrix._43, 0, 1e-5f);
    EXPECT_NEAR(light->Position.z, 0, 1e-5f);
    EXPECT_NEAR(child->CombinedMatrix._43, 4, 1e-5f);
    EXPECT_EQ(ZK.SceneLights.GetCount(), 1);
    ZK.SceneLights.Clear();
    ZK.DeleteResource(object);
}

TEST_F(ObjectXTest, AddFrameCopiesAFrameWithoutItsLinksAndSharesTheContainer) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ZKObjectX* other = ZK.LoadX("static.x", 1);
    ASSERT_TRUE(object && other);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 1, 0);
    object->Transform(world, false, false);
    D3DXFRAME_DERIVED* body = object->GetFrameByName("Body");
    D3DXFRAME_DERIVED* lid = object->GetFrameByName("Lid");
    EXPECT_FALSE(object->AddFrame(body, other->GetFrameByName("Lid"), 0));
    ASSERT_TRUE(object->AddFrame(body, lid, 1));
    ASSERT_EQ(object->GetFramesCount(), 4);
    D3DXFRAME_DERIVED* added = object->GetFrame(3);
    EXPECT_EQ(lid->pFrameFirstChild, added);
    EXPECT_EQ(added->pFrameSibling, nullptr);
    EXPECT_EQ(added->pFrameFirstChild, nullptr);
    EXPECT_STREQ(added->Name, "Body");
    EXPECT_NE(added->Name, body->Name);
    EXPECT_FLOAT_EQ(added->TransformationMatrix._42, 3.0f); // the source's combined matrix
    EXPECT_EQ(added->pMeshContainer, body->pMeshContainer);
    EXPECT_EQ(static_cast<D3DXMESHCONTAINER_DERIVED*>(body->pMeshContainer)->RefCount, 2);

    // A frame of another object brings its materials along with references of their own.
    ASSERT_TRUE(object->AddFrame(other->GetFrameByName("Lid"), nullptr, 0));
    EXPECT_EQ(object->m_Materials.size(), 3u);
    EXPECT_EQ(object->GetRootFrame()->pFrameFirstChild->pFrameSibling->pFrameSibling,
              object->GetFrame(4));
    ZK.DeleteResource(other);
    ZK.DeleteResource(object);
    EXPECT_EQ(ZK.Materials.GetNumResources(), 0);
}

// Renames every string item of a model (texture and effect file names).
void RenameStrings(Node& n, const std::string& from, const std::string& to) {
    for (XWriter::Item& item : n.items) {
        if (item.kind == XWriter::Item::String && item.text == from)
            item.text = to;
        if (item.kind == XWriter::Item::Child)
            RenameStrings(item.child[0], from, to);
    }
}

TEST_F(ObjectXTest, AFrameTakenFromAnotherObjectOutlivesItAndLeaksNothing) {
    // A second model with textures and an effect of its own, so that nothing the added
    // frame needs is kept alive by the first model's own references.
    std::vector<Node> model = StaticModel();
    for (Node& n : model) {
        RenameStrings(n, "textures\\wall.bmp", "textures\\brick.bmp");
        RenameStrings(n, "textures\\roof.bmp", "textures\\slate.bmp");
        RenameStrings(n, "fx\\static.fx", "fx\\other.fx");
    }
    WriteModel("other.x", model);
    WriteModel("static.x", StaticModel());
    TempFolder::Write("fx/other.fx", kStaticEffect);
    TempFolder::Write("textures/brick.bmp", Bitmap(0x808080));
    TempFolder::Write("textures/slate.bmp", Bitmap(0x404040));
    for (const bool sourceFirst : {false, true}) {
        SCOPED_TRACE(sourceFirst ? "source destroyed first" : "target destroyed first");
        ZKObjectX* target = ZK.LoadX("static.x", 0);
        ZKObjectX* source = ZK.LoadX("other.x", 0);
        ASSERT_TRUE(target && source);
        ZKMaterial* material = Container(source, "Lid")->Materials[0];
        ZKTexture* brick = material->StageTextures[0];
        ZKMaterialEffect* effect = material->Effect;
        ASSERT_TRUE(brick && effect);
        ASSERT_EQ(brick->Name, "textures\\brick.bmp");
        // The source's wall and roof materials each hold the effect once.
        EXPECT_EQ(effect->RefCount, 2);
        ASSERT_TRUE(target->AddFrame(source->GetFrameByName("Lid"), nullptr, 0));
        ZKObjectX* survivor = sourceFirst ? target : source;
        ZK.DeleteResource(sourceFirst ? source : target);

        // The survivor's frame still draws with a live material, effect and texture.
        auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(
            survivor->GetFrame(sourceFirst ? 3 : 2)->pMeshContainer);
        ASSERT_EQ(container->RefCount, 1);
        ASSERT_EQ(container->Materials[0], material);
        ASSERT_GE(ZK.Materials.GetResourceIndex(material), 0);
        ASSERT_GE(ZK.Textures.GetResourceIndex(material->StageTextures[0]), 0);
        EXPECT_EQ(material->StageTextures[0], brick);
        EXPECT_EQ(brick->RefCount, 1);
        ASSERT_GE(ZK.MaterialEffects.GetResourceIndex(material->Effect), 0);
        EXPECT_EQ(effect->RefCount, sourceFirst ? 1 : 2);

        ZK.DeleteResource(survivor);
        EXPECT_EQ(ZK.Materials.GetNumResources(), 0);
        EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
        EXPECT_EQ(ZK.MaterialEffects.GetNumResources(), 0);
    }
}

TEST_F(ObjectXTest, DeleteTextureReleasesItAndClearsEveryMaterialSlot) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ZKTexture* wall = object->m_Materials[0]->StageTextures[0];
    ASSERT_NE(wall, nullptr);
    wall->AddRef(); // held by the test too
    object->DeleteTexture(wall);
    EXPECT_EQ(object->m_Textures.size(), 1u);
    EXPECT_EQ(object->m_Materials[0]->StageTextures[0], nullptr);
    EXPECT_NE(object->m_Materials[1]->StageTextures[0], nullptr);
    EXPECT_EQ(wall->RefCount, 1);
    ZK.DeleteResource(wall);
    ZK.DeleteResource(object);
    EXPECT_EQ(ZK.Textures.GetNumResources(), 0);
}

TEST(ObjectXFrameName, LightsDescribedByAFrameName) {
    const struct {
        const char* name;
        int lights;
        int type;
        float red, green, blue, strength, last;
    } cases[] = {
        {"Light_Type_2_R_1_G_0.5_B_0_Strength_3", 1, 2, 1, 0.5f, 0, 3, 1},
        {"Flare_R_1", 0, 0, 0, 0, 0, 0, 0},
        {"PS_Light_R_0.25", 1, 0, 0.25f, 1, 1, 1, 0.25f},
        {"Light_R_1_Light_0.5", 2, 0, 1, 1, 1, 1, 0.5f},
        {"Light_0.5", 1, 0, 1, 1, 1, 1, 1},
        {"Light_Name_Lamp_MinRange_2_MaxRange_9_Active_0", 1, 0, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        D3DXFRAME_DERIVED frame;
        ZKObjectX::ParseFrameName(c.name, &frame);
        ASSERT_EQ(frame.Lights.GetCount(), c.lights) << c.name;
        if (!c.lights)
            continue;
        const ZKLight* first = frame.Lights.GetLight(0);
        EXPECT_EQ(first->Type, c.type) << c.name;
        EXPECT_FLOAT_EQ(first->Color.r, c.red) << c.name;
        EXPECT_FLOAT_EQ(first->Color.g, c.green) << c.name;
        EXPECT_FLOAT_EQ(first->Color.b, c.blue) << c.name;
        EXPECT_FLOAT_EQ(first->Strength, c.strength) << c.name;
        EXPECT_FLOAT_EQ(frame.Lights.GetLight(c.lights - 1)->Color.r, c.last) << c.name;
    }
    D3DXFRAME_DERIVED frame;
    ZKObjectX::ParseFrameName("Light_Name_Lamp_MinRange_2_MaxRange_9_Active_0", &frame);
    EXPECT_FLOAT_EQ(frame.Lights.GetLight(0)->Attenuation.x, 2);
    EXPECT_FLOAT_EQ(frame.Lights.GetLight(0)->Attenuation.y, 9);
    EXPECT_FALSE(frame.Lights.GetLight(0)->Active);
    // A token longer than 255 characters is cut, not overrun.
    ZKObjectX::ParseFrameName(("Light_" + std::string(1000, 'R')).c_str(), &frame);
    EXPECT_EQ(frame.Lights.GetCount(), 2);
}

// ---- Drawing ------------------------------------------------------------------------------

int g_methodCalls = 0;
std::vector<void*> g_methodUserData;
void CountingMethod() {
    ++g_methodCalls;
    g_methodUserData.push_back(ZKObjectX::GetUserData());
}

// The world translations' y of each draw, in device order.
std::vector<float> DrawnWorldHeights() {
    std::vector<float> out;
    float y = -1000;
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls()) {
        if (call.name == "SetTransform" && call.arguments.rfind("256,", 0) == 0) {
            // "256,{m11,...,m44}": the 14th value is _42.
            std::string values = call.arguments.substr(5);
            for (int i = 0; i < 13; ++i)
                values = values.substr(values.find(',') + 1);
            y = std::stof(values);
        } else if (call.name == "DrawIndexedPrimitive") {
            out.push_back(y);
        }
    }
    return out;
}

class ObjectXDrawTest : public ObjectXTest {
protected:
    void SetUp() override {
        ObjectXTest::SetUp();
        g_methodCalls = 0;
        g_methodUserData.clear();
        ZK.RegisterRenderMethod(0, CountingMethod, 0);
    }
};

TEST_F(ObjectXDrawTest, DirectDrawingRunsEachMaterialGroupOnce) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    object->Transform(world, false, false);
    ZK.Device->BeginScene();
    D3D9::ClearRecorder();
    D3D9::EnableRecorder(true);
    object->Render();
    D3D9::EnableRecorder(false);
    ZK.Device->EndScene();
    // wall: body (y 2) and lid (y 4); then roof: body.
    EXPECT_EQ(DrawnWorldHeights(), (std::vector<float>{2, 4, 2}));
    EXPECT_EQ(g_methodCalls, 2); // one effect set-up per material
    EXPECT_EQ(ZK.CurrentMaterial, object->m_Materials[1]);
    EXPECT_EQ(ZK.DrawImmediate, 1);
    EXPECT_EQ(ZK.ComputeVertices, 0);
    ZK.DeleteResource(object);
}

TEST_F(ObjectXDrawTest, CollectedDrawingChangesNothingThenDrawsByMaterialAcrossEntities) {
    WriteModel("static.x", StaticModel());
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ZKEntityX* first = ZK.CreateEntityX(object, "first");
    ZKEntityX* second = ZK.CreateEntityX(object, "second");
    first->SetFlags(ZK_ELEMENT_NOCULL, 0);
    second->SetFlags(ZK_ELEMENT_NOCULL, 0);
    second->SetPosition({0, 10, 0});
    first->Transform();
    second->Transform();

    int owner = 0;
    ZKObjectX::SetRenderFlags(1);
    ZK.Device->BeginScene();
    D3D9::ClearRecorder();
    D3D9::EnableRecorder(true);
    ZKObjectX::SetUserData(&owner);
    first->Render();
    ZKObjectX::SetUserData(nullptr);
    second->Render();
    EXPECT_TRUE(D3D9::RecordedCalls().empty()); // collecting touches no device state
    EXPECT_EQ(g_methodCalls, 0);
    ZKObjectX::SetRenderFlags(0);

    ZKObjectX::DeferredRender();
    D3D9::EnableRecorder(false);
    ZK.Device->EndScene();
    // One entry per material: all wall subsets of both entities, then the roof's.
    EXPECT_EQ(DrawnWorldHeights(), (std::vector<float>{2, 4, 12, 14, 2, 12}));
    // One set-up per material, plus a second run for each record with user data.
    EXPECT_EQ(g_methodCalls, 2 + 3);
    EXPECT_EQ(g_methodUserData, (std::vector<void*>{nullptr, &owner, &owner, nullptr, &owner}));
    EXPECT_EQ(ZKObjectX::GetUserData(), nullptr);

    // The emptied entries stay and cause no set-up.
    const std::size_t entries = ZKObjectX::m_DeferredRenderMeshes.size();
    EXPECT_EQ(entries, 2u); // wall and roof
    g_methodCalls = 0;
    ZKObjectX::DeferredRender();
    EXPECT_EQ(g_methodCalls, 0);
    EXPECT_EQ(ZKObjectX::m_DeferredRenderMeshes.size(), entries);

    // An object destroyed while collected takes its records with it.
    ZKObjectX::SetRenderFlags(1);
    first->Render();
    ZKObjectX::SetRenderFlags(0);
    ZK.DeleteResource(first);
    ZK.DeleteResource(second);
    ZK.DeleteResource(object);
    for (const auto& entry : ZKObjectX::m_DeferredRenderMeshes)
        EXPECT_TRUE(entry.Meshes.empty());
    ZKObjectX::DeferredRender();
}

// The static effect with a second technique; each technique's pass leaves its own alpha
// reference on the device, so the recorder tells which technique of which effect ran.
std::string TechniqueEffect(const std::vector<std::pair<std::string, int>>& techniques) {
    std::string text = R"(
float4x4 WorldViewProj : WorldViewProjection;
float2 Shine = {0.0, 0.0};
int Mode = 0;
texture Tex0 : TEXUNIT0;
float4 VS(float4 pos : POSITION) : POSITION { return mul(pos, WorldViewProj); }
float4 PS() : COLOR { return float4(1.0, 1.0, 1.0, 1.0); }
)";
    for (const auto& [name, reference] : techniques)
        text += "technique " + name +
                " { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 "
                "PS(); AlphaRef = " +
                std::to_string(reference) + "; } }\n";
    return text;
}

// The alpha references the device was given, in order.
std::vector<DWORD> AlphaReferences() {
    std::vector<DWORD> out;
    const std::string prefix = std::to_string(D3DRS_ALPHAREF) + ",";
    for (const D3D9::RecordedCall& call : D3D9::RecordedCalls())
        if (call.name == "SetRenderState" && call.arguments.rfind(prefix, 0) == 0)
            out.push_back(DWORD(std::stoul(call.arguments.substr(prefix.size()))));
    return out;
}

TEST_F(ObjectXDrawTest, TechniqueAndEffectOverridesReachEveryDrawingPath) {
    WriteModel("static.x", StaticModel());
    TempFolder::Write("fx/static.fx", TechniqueEffect({{"Textured", 11}, {"Flat", 22}}));
    TempFolder::Write("fx/override.fx", TechniqueEffect({{"Other", 33}}));
    ZKObjectX* object = ZK.LoadX("static.x", 0);
    ASSERT_NE(object, nullptr);
    ZKMaterialEffect* own = object->m_Materials[0]->Effect;
    ASSERT_EQ(object->m_Materials[1]->Effect, own);
    ZKMaterialEffect* other = ZK.LoadMaterialEffect("fx\\override.fx", 1);
    ASSERT_NE(other, nullptr);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    object->Transform(world, false, false);

    const struct {
        const char* name;
        int index;            // the technique override
        const char* override; // the technique override name
        bool otherEffect;     // the effect override
        DWORD reference;      // the technique that must run
        std::size_t errors;   // "Error setting technique" reports, one per material
    } cases[] = {
        {"the effect's own technique", 0, "", false, 11, 0},
        {"a technique by name", 0, "Flat", false, 22, 0},
        // Reported, and drawn on with the technique the caller left set.
        {"an unknown name", 0, "Nowhere", false, 22, 2},
        // An index without a name leaves the caller's technique alone.
        {"an override index", 1, "", false, 22, 0},
        // Every subset through the override effect; each render method still runs.
        {"the effect override", 0, "", true, 33, 0},
    };
    for (const auto& c : cases)
        for (const bool collected : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (collected ? ", collected" : ", direct"));
            ASSERT_EQ(own->D3DEffect->SetTechnique("Flat"), D3D_OK); // as a caller leaves it
            ZK.SetTechniqueOverride(c.index);
            ZK.SetTechniqueOverrideName(c.override);
            ZK.SetEffectOverride(c.otherEffect ? other : nullptr);
            g_errors.clear();
            g_methodCalls = 0;
            ZK.Device->SetRenderState(D3DRS_ALPHAREF, 0);
            ZK.Device->BeginScene();
            D3D9::ClearRecorder();
            D3D9::EnableRecorder(true);
            if (collected) {
                ZKObjectX::SetRenderFlags(1);
                object->Render();
                ZKObjectX::SetRenderFlags(0);
                ZKObjectX::DeferredRender();
            } else {
                object->Render();
            }
            D3D9::EnableRecorder(false);
            ZK.Device->EndScene();
            EXPECT_EQ(DrawnWorldHeights(), (std::vector<float>{2, 4, 2}));
            // One pass per material; the effect's End puts back the 0 it found.
            EXPECT_EQ(AlphaReferences(), (std::vector<DWORD>{c.reference, 0, c.reference, 0}));
            EXPECT_EQ(g_methodCalls, 2);
            ASSERT_EQ(g_errors.size(), c.errors);
            for (const ErrorReport& error : g_errors) {
                EXPECT_EQ(error.text, "Error");
                EXPECT_EQ(error.caption, "Error setting technique");
            }
        }
    ZK.SetTechniqueOverride(0);
    ZK.SetTechniqueOverrideName("");
    ZK.SetEffectOverride(nullptr);
    ZK.DeleteResource(other);
    ZK.DeleteResource(object);
}

TEST_F(ObjectXDrawTest, SkinnedSubsetsHandTheWholePaletteToTheEffect) {
    WriteModel("skin.x", SkinnedModel());
    ZKObjectX* object = ZK.LoadX("skin.x", 0);
    ASSERT_NE(object, nullptr);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 0, 5);
    object->Transform(world, false, false);
    ZKObjectX::SetRenderFlags(1);
    object->Render();
    ZKObjectX::SetRenderFlags(0);
    D3DXMESHCONTAINER_DERIVED* skin = Container(object, "Root");
    std::size_t records = 0;
    for (const auto& entry : ZKObjectX::m_DeferredRenderMeshes)
        for (const auto& record : entry.Meshes) {
            ++records;
            ASSERT_EQ(record.Matrices.size(), 1 + skin->PaletteSize);
            EXPECT_FLOAT_EQ(record.Matrices[0]._43, 5.0f);
            // Bind pose: each palette matrix is offset x combined, the world move alone.
            for (std::size_t k = 1; k < record.Matrices.size(); ++k)
                EXPECT_TRUE(Near(record.Matrices[k], world)) << k;
        }
    EXPECT_EQ(records, skin->NumBoneCombinations);

    ZK.Device->BeginScene();
    D3D9::ClearRecorder();
    D3D9::EnableRecorder(true);
    ZKObjectX::DeferredRender();
    D3D9::EnableRecorder(false);
    ZK.Device->EndScene();
    EXPECT_EQ(DrawnWorldHeights().size(), records);
    ZKMaterialEffect* effect = object->m_Materials[0]->Effect;
    INT bones = -1;
    effect->D3DEffect->GetInt("g_iNumBonesPerVertex", &bones);
    EXPECT_EQ(bones, 1);
    std::vector<D3DXMATRIX> palette(ZK_MAX_PALETTE_SIZE);
    ASSERT_EQ(effect->D3DEffect->GetValue(effect->WorldMatrixArray, palette.data(),
                                          UINT(palette.size() * sizeof(D3DXMATRIX))),
              D3D_OK);
    EXPECT_TRUE(Near(palette[2], world));
    ZK.DeleteResource(object);
}

} // namespace

} // namespace ObjectXTestFile
