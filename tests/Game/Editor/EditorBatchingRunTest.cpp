// A whole batching run on the recording engine over a test-made scene: a
// model of three mesh parts with four instances in patch 7, one in patch 8,
// one across two patches and one Breakable. Checks the files written, the
// backup, the entities deleted and made, and that the files load back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Editor/BL_Editor.h"
#include "Support/RecordingEngine.h"
#include "Support/TempFolder.h"
#include "Terrain/ZK_Terrain.h"
#include "World/Environment/BL_Terrain.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace {

using Zelkor::ZK;

// Binary mode keeps line endings as they are on disk, so two results compare byte for byte. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// WriteModel saves this text as rock.fx, the effect that the model's one material names. It only
// transforms positions and outputs white, so it needs no textures or parameters.
constexpr char kEffect[] = R"(
float4x4 WorldViewProj : WorldViewProjection;
float4 VS(float4 pos : POSITION) : POSITION { return mul(pos, WorldViewProj); }
float4 PS() : COLOR { return float4(1, 1, 1, 1); }
technique Plain {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
)";

// One triangle as a mesh container of a frame.
struct Part {
    // Created in WriteModel and released by its last loop, once the hierarchy is saved.
    ID3DXMesh* mesh = nullptr;
    // Value initialisation nulls the skin, adjacency and next-container pointers, which the
    // hierarchy saver takes as "none".
    D3DXMESHCONTAINER container{};
    D3DXFRAME frame{};
};

// Owns a fresh folder, application, terrain and editor for each test, and the model file that both
// tests load.
class EditorBatchingRun : public ::testing::Test {
protected:
    // The order matters: the engine starts first because WriteModel creates its meshes on
    // ZK.Device. If the assertion on the window fails, the rest is skipped but TearDown still
    // runs, which is why it checks app and terrain for null.
    void SetUp() override {
        window = RecordingEngine::Start(320, 240);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        g_GameSettings.RootDir = folder.Path + "/";
        g_GameSettings.LevelName = "lvl";
        std::filesystem::create_directories(folder.Path + "/Media/Levels/lvl");
        std::filesystem::create_directories(folder.Path + "/Media/ZKO/rocks");
        std::filesystem::create_directories(folder.Path + "/Media/Textures");
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before a run reads the scene.
        std::ofstream(folder.Path + "/Media/Levels/lvl/scene.xml") << "<Scene>old</Scene>\n";
        WriteModel(folder.Path + "/Media/ZKO/rocks/rock.X");

        app = std::make_unique<BLGameApplication>();
        terrain = std::make_unique<BLTerrain>();
        engineTerrain = new Zelkor::ZKTerrain();
        // 12 by 12 gives 144 patches, indices 0 to 143, so the tests may use 7, 8 and 123.
        engineTerrain->PatchesPerSide = 12; // patch 123 exists
        engineTerrain->Patches = new Zelkor::ZK_TERRAIN_VBUFFER[144]{};
        // The fixture keeps ownership of the engine terrain. BLTerrain only borrows it until
        // TearDown unhooks it.
        terrain->m_pTerrain = engineTerrain;
        editor = std::make_unique<BLEditor>();
    }
    // Takes things down roughly in reverse: the editor goes while the scene objects still exist,
    // and the engine stops last.
    void TearDown() override {
        // An answer that a test queued but the run did not use must not reach the next test.
        ClearDialogAnswers();
        editor.reset();
        if (app) {
            // The list also holds the objects a batching run added, so these are freed along with
            // the test's own.
            for (BLObject* object : app->m_SceneObjects)
                delete object;
            // The pointers are dangling after the loop, so the list is emptied before the
            // application is destroyed.
            app->m_SceneObjects.clear();
        }
        // Unhooked first, so that destroying BLTerrain cannot reach the engine terrain, which is
        // deleted here by the fixture itself.
        if (terrain)
            terrain->m_pTerrain = nullptr;
        terrain.reset();
        delete engineTerrain;
        app.reset();
        ZK.RegisterErrorHandler(nullptr);
        RecordingEngine::Stop(window);
    }
    // Three frames in a chain, each holding one triangle.
    void WriteModel(const std::string& path) {
        // Every engine material draws through an effect.
        std::ofstream(folder.Path + "/Media/Textures/rock.fx") << kEffect;
        // D3DXEFFECTINSTANCE takes a non-const char pointer, so the name has to be a writable
        // array and not a literal.
        char effectFile[] = "rock.fx";
        D3DXEFFECTINSTANCE effect{effectFile, 0, nullptr};
        D3DXMATERIAL material{};
        // The frames and containers point at one another and at the locals above, so all of them
        // must stay in place until the save call returns.
        Part parts[3];
        for (int k = 0; k < 3; ++k) {
            Part& p = parts[k];
            ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED,
                                        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, ZK.Device,
                                        &p.mesh),
                      D3D_OK);
            // The members must follow the order of the FVF flags: position, normal, one texture
            // coordinate pair, 32 bytes in all.
            struct Vertex {
                D3DXVECTOR3 position, normal;
                float u, v;
            }* v = nullptr;
            p.mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
            // In this order the triangle's cross product points along +y, which agrees with the
            // normal written below.
            const D3DXVECTOR3 corners[3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
            // Part k is lifted by k in its vertices, so the y of a merged mesh tells which part it
            // came from: part 1 lies at y = 1.
            for (int i = 0; i < 3; ++i)
                v[i] = {corners[i] + D3DXVECTOR3(0, float(k), 0), D3DXVECTOR3(0, 1, 0),
                        corners[i].x, corners[i].z};
            p.mesh->UnlockVertexBuffer();
            WORD* ib = nullptr;
            p.mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
            ib[0] = 0, ib[1] = 1, ib[2] = 2;
            p.mesh->UnlockIndexBuffer();
            DWORD* attributes = nullptr;
            p.mesh->LockAttributeBuffer(0, &attributes);
            // The single face uses subset 0, the only material of the container.
            attributes[0] = 0;
            p.mesh->UnlockAttributeBuffer();
            p.container.pMaterials = &material;
            p.container.pEffects = &effect;
            p.container.NumMaterials = 1;
            p.container.MeshData.Type = D3DXMESHTYPE_MESH;
            p.container.MeshData.pMesh = p.mesh;
            // Identity in every frame means that being a child of another frame adds no offset.
            // The only lift is the one in the vertices.
            D3DXMatrixIdentity(&p.frame.TransformationMatrix);
            p.frame.pMeshContainer = &p.container;
            // Part 0 is the root, part 1 its child and part 2 the child of part 1, so saving the
            // root saves all three.
            if (k > 0)
                parts[k - 1].frame.pFrameFirstChild = &p.frame;
        }
        // EXPECT and not ASSERT, so that the meshes below are released even when saving fails.
        EXPECT_EQ(D3DXSaveMeshHierarchyToFileA(path.c_str(), D3DXF_FILEFORMAT_BINARY,
                                               &parts[0].frame, nullptr, nullptr),
                  D3D_OK);
        for (Part& p : parts)
            p.mesh->Release();
    }
    // Places one instance of an object. The link is made both ways, through AttachObject and the
    // object's own list, and the patch numbers become pointers into the engine terrain's array, so
    // they must be below 144.
    BLEntity* Add(BLObject* object, const D3DXVECTOR3& at, std::initializer_list<int> patches,
                  bool breakable = false) {
        auto* entity = new BLEntity();
        entity->AttachObject(object);
        entity->SetPosition(at);
        for (int p : patches)
            entity->m_TerrainNodes.push_back(&engineTerrain->Patches[p]);
        entity->m_bBreakable = breakable;
        object->m_Entities.push_back(entity);
        return entity;
    }

    HWND window = nullptr;
    TempFolder folder;
    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLTerrain> terrain;
    // Raw because terrain points to it as well. TearDown deletes it, and a null from an early stop
    // in SetUp is harmless there.
    Zelkor::ZKTerrain* engineTerrain = nullptr;
    std::unique_ptr<BLEditor> editor;
};

// Nine instances go in, six are merged and three stay. Patch 7 has a group of four and patch 123 a
// group of two, and each group yields one file per mesh part.
TEST_F(EditorBatchingRun, FourInstancesOfAPatchBecomeOneEntityPerMeshPart) {
    auto* rocks = new BLObject();
    ASSERT_TRUE(rocks->LoadModel("rocks/rock.X"));
    app->m_SceneObjects.push_back(rocks);
    // Only the third instance casts a shadow, to show that one caster is enough for the merged
    // entity.
    for (int i = 0; i < 4; ++i)
        Add(rocks, D3DXVECTOR3(100.0f * i, 0, 0), {7})->m_bShadowCaster = i == 2;
    BLEntity* alone = Add(rocks, D3DXVECTOR3(0, 0, 900), {8});
    BLEntity* across = Add(rocks, D3DXVECTOR3(0, 0, 500), {7, 8});
    // It stands in patch 7 among the four, so only its flag keeps it out of their group.
    BLEntity* breakable = Add(rocks, D3DXVECTOR3(50, 0, 50), {7}, true);
    // Two instances already form a group, and the patch number has three digits for the file name.
    Add(rocks, D3DXVECTOR3(0, 0, 0), {123});
    Add(rocks, D3DXVECTOR3(10, 0, 0), {123});

    // Queued before the call, because the run asks its dialogs while it is executing.
    PushDialogAnswer(DialogAnswer{});
    editor->BatchStaticMeshes(nullptr, nullptr);

    const std::string models = folder.Path + "/Media/ZKO/lvl/";
    for (const char* file : {"rock_m00_p07.X", "rock_m01_p07.X", "rock_m02_p07.X",
                             "rock_m00_p123.X", "rock_m02_p123.X"})
        EXPECT_TRUE(std::filesystem::exists(models + file)) << file;
    // Patch 8 holds one instance of its own, and the one that spans patches 7 and 8 does not make
    // it a pair.
    EXPECT_FALSE(std::filesystem::exists(models + "rock_m00_p08.X"));
    EXPECT_EQ(ReadAll(folder.Path + "/Media/Levels/lvl/scene_batching_backup.xml"),
              ReadAll(folder.Path + "/Media/Levels/lvl/scene.xml"));
    EXPECT_EQ(AskedDialogs().back(), "Info|Static Mesh Batching Complete !");

    // The merged instances are gone; the others stay.
    ASSERT_EQ(rocks->m_Entities.size(), 3u);
    // The survivors keep the order in which they were added.
    EXPECT_EQ(rocks->m_Entities.front(), alone);
    EXPECT_EQ(*std::next(rocks->m_Entities.begin()), across);
    EXPECT_EQ(rocks->m_Entities.back(), breakable);
    // The merged entities were deleted, so the selection must not hold on to them.
    EXPECT_TRUE(editor->m_SelectedEntities.empty());

    // One new object and entity per file, at its mesh's centre.
    BLObject* made = nullptr;
    // The object's name is the path below Media/ZKO. Part 1 of patch 7 is picked because its
    // height and its group of four are both known.
    for (BLObject* object : app->m_SceneObjects)
        if (object->m_Name == "lvl/rock_m01_p07.X")
            made = object;
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->m_Entities.size(), 1u);
    const BLEntity* entity = made->m_Entities.front();
    // Four triangles at x 0, 100, 200, 300 of corners (0,1,0) (0,1,1) (1,1,0).
    EXPECT_NEAR(entity->m_vPosition.x, 150.0f + 1.0f / 3.0f, 1e-3f);
    // The centre is the mean of all twelve vertices. In x that is 150, the mean of the four
    // places, plus (0 + 0 + 1) / 3. In y every vertex is at 1, and in z the mean is (0 + 1 + 0) /
    // 3.
    EXPECT_NEAR(entity->m_vPosition.y, 1.0f, 1e-4f);
    EXPECT_NEAR(entity->m_vPosition.z, 1.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(entity->m_bShadowCaster); // one of the group cast shadows
    EXPECT_FALSE(entity->m_bShadowReceiver);
    // The original object plus three parts for each of the two patches.
    EXPECT_EQ(app->m_SceneObjects.size(), 1u + 6u);
}

// The object has two instances but no patch has more than one, so there is no group to merge and
// the scene stays as it was.
TEST_F(EditorBatchingRun, ObjectsWithOneInstanceOrOneDummyAreLeftAlone) {
    auto* rocks = new BLObject();
    ASSERT_TRUE(rocks->LoadModel("rocks/rock.X"));
    app->m_SceneObjects.push_back(rocks);
    Add(rocks, D3DXVECTOR3(0, 0, 0), {7});
    Add(rocks, D3DXVECTOR3(0, 0, 0), {8});
    PushDialogAnswer(DialogAnswer{});
    editor->BatchStaticMeshes(nullptr, nullptr);
    EXPECT_EQ(rocks->m_Entities.size(), 2u);
    EXPECT_EQ(app->m_SceneObjects.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder.Path + "/Media/ZKO/lvl/rock_m00_p07.X"));
}

} // namespace
