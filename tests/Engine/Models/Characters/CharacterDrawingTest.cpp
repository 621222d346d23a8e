// Characters on a device. On the recording device: every morph frame gets a
// vertex buffer of its own filled through the vertex-number table, shader
// morphing binds two frames and writes (u, 1 - u) to register 9, skinning
// reaches the segment buffers, and the morphing layer's buffer is given back
// when the type goes. On the OpenGL back end: the walking pose differs from
// the rest pose only where the tip bone moves, and an entity attached to the
// tip rides along.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Engine/Core/Meshes/MeshFixture.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Models/Characters/ZK_Character.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Support/CharacterFixture.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Support/TempFolder.h"

namespace {

using namespace Zelkor;

void IgnoreFatal(const char*, const char*) {}

// The position of vertex k of a locked buffer.
D3DXVECTOR3 At(const ZKVertexBuffer& buffer, IDirect3DVertexBuffer9* vb, int k) {
    auto* bytes = static_cast<unsigned char*>(ZK.LockVertexBuffer(vb));
    D3DXVECTOR3 p(0, 0, 0);
    if (bytes) {
        std::memcpy(&p, bytes + std::size_t(k) * std::size_t(buffer.Stride), sizeof p);
        ZK.UnlockVertexBuffer(vb);
    }
    return p;
}

class CharacterRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(IgnoreFatal);
        ZK.Settings.HardwarePipeline = 1;
    }
    void TearDown() override {
        ZK.FileSystem.CloseLibrary();
        if (window)
            RecordingEngine::Stop(window);
    }
    TempFolder folder;
    HWND window = nullptr;
};

TEST_F(CharacterRecordingTest, MorphFramesGetBuffersAndShaderMorphingBindsTwo) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("TubeMorph.chr", CharacterFixture::MorphMembers()));
    ZKCharacter* type = ZK.LoadCharacterType("TubeMorph");
    ASSERT_NE(type, nullptr);
    ZKObject* mesh = type->Layers[0]->Mesh;
    ASSERT_NE(mesh->SegmentBuffers, nullptr);
    ZKVertexBuffer* segment = mesh->SegmentBuffers[0].MaterialBuffers[0].Buffers;
    ASSERT_NE(segment, nullptr);
    IDirect3DVertexBuffer9* own = segment->VertexBuffer;
    const ZK_CHARACTER_MRPMOVEMENTSET& set = type->Layers[0]->MotionData.MorphSets[0];
    ASSERT_EQ(set.Frames.size(), 3u);
    EXPECT_EQ(set.Frames[0].OwnBuffer, own);
    for (const ZK_CHARACTER_MORPHSET& frame : set.Frames) {
        ASSERT_NE(frame.VertexBuffer, nullptr);
        ASSERT_NE(frame.VertexBuffer->VertexBuffer, nullptr);
        EXPECT_NE(frame.VertexBuffer->VertexBuffer, own);
        for (int k : {0, segment->NumVertices / 2, segment->NumVertices - 1}) {
            const ZK_VERTEX& v = frame.Vertices[std::size_t(segment->VertexMap[k])];
            EXPECT_EQ(At(*segment, frame.VertexBuffer->VertexBuffer, k),
                      D3DXVECTOR3(v.x, v.y, v.z));
        }
    }

    ZKCharacterEntity* entity = ZK.CreateCharacterEntity("leaner", "TubeMorph");
    ASSERT_NE(entity, nullptr);
    entity->Frame = 12.5; // from frame 10 back towards frame 0, a quarter of the way
    entity->Animate(0);
    EXPECT_EQ(segment->VertexBuffer, set.Frames[1].VertexBuffer->VertexBuffer);
    EXPECT_EQ(segment->SecondStream, set.Frames[0].VertexBuffer->VertexBuffer);
    float registers[4] = {};
    ASSERT_EQ(ZK.Device->GetVertexShaderConstantF(9, registers, 1), D3D_OK);
    EXPECT_FLOAT_EQ(registers[0], 0.25f);
    EXPECT_FLOAT_EQ(registers[1], 0.75f);
    EXPECT_FLOAT_EQ(entity->MorphWeights[0], 0.25f);

    // The mesh gets its own buffer back when the type goes.
    ZK.DeleteResource(entity);
    ZK.DeleteResource(type);
    EXPECT_EQ(segment->VertexBuffer, own);
    EXPECT_EQ(segment->SecondStream, nullptr);
}

TEST_F(CharacterRecordingTest, SkinningReachesTheSegmentBuffers) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ASSERT_NE(ZK.LoadCharacterType("Tube"), nullptr);
    ZKCharacterEntity* entity = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(entity, nullptr);
    entity->Animate(0);
    ZKObject* mesh = entity->LayerEntities[0]->Object;
    ASSERT_NE(mesh->SegmentBuffers, nullptr);
    const ZKSegment& tube = *mesh->Segments[0];
    int checked = 0;
    for (int m = 0; m < mesh->SegmentBuffers[0].NumMaterialBuffers; ++m)
        for (ZKVertexBuffer* b = mesh->SegmentBuffers[0].MaterialBuffers[m].Buffers; b; b = b->Next)
            for (int k = 0; k < b->NumVertices; ++k, ++checked) {
                const ZK_VERTEX& v = tube.Vertices[b->VertexMap[k]];
                EXPECT_EQ(At(*b, b->GetVertexBuffer(), k), D3DXVECTOR3(v.x, v.y, v.z)) << k;
            }
    EXPECT_GT(checked, 0);
    // The walk has moved the tip ring away from its rest place.
    const ZK_VERTEX& top = tube.Vertices[4 * CharacterFixture::Sides];
    EXPECT_GT(std::abs(top.x - CharacterFixture::TubeVertex(4, 0).x), 0.1f);
}

constexpr int kSize = 64;

class CharacterGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        ZK.RegisterErrorHandler(IgnoreFatal);
        scene.Enter();
        ZK.Settings.HardwarePipeline = 1;
        camera.SetPosition({0, 1.2f, -4.5f});
        camera.SetTarget({0, 1.2f, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
        light.Type = 3;
        light.Direction = {0.2f, -0.4f, 0.9f};
        D3DXVec3Normalize(&light.Direction, &light.Direction);
        ZK.SetAmbientLight(80, 80, 80);
    }
    void TearDown() override {
        ZK.FileSystem.CloseLibrary();
        scene.Leave();
        if (window)
            RecordingEngine::Stop(window);
    }
    std::vector<D3DCOLOR> Draw(ZKCharacterEntity* entity) {
        ZK.NewFrame();
        ZK.SetD3DPipeline(1);
        ZK.SceneLights.Lights.push_back(&light);
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        entity->Render();
        ZK.RenderFrame();
        ZK.SceneLights.Clear();
        IDirect3DSurface9* target = ZK.BackBufferRenderTarget.Surface.Surface;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(ZK.Device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                         D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        std::vector<D3DCOLOR> pixels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&pixels[std::size_t(y * kSize)],
                        static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, kSize * 4);
        copy->UnlockRect();
        copy->Release();
        for (D3DCOLOR& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    // Mean column of the pixels whose green channel leads, or -1.
    static double GreenColumn(const std::vector<D3DCOLOR>& image) {
        double sum = 0;
        int count = 0;
        for (int i = 0; i < kSize * kSize; ++i) {
            const int r = int(image[std::size_t(i)] >> 16) & 255,
                      g = int(image[std::size_t(i)] >> 8) & 255;
            if (g > 40 && g > r + 20) {
                sum += i % kSize;
                ++count;
            }
        }
        return count ? sum / count : -1;
    }

    PipelineTesting::SceneSetup scene;
    ZKCamera camera;
    ZKLight light;
    TempFolder folder;
    HWND window = nullptr;
};

TEST_F(CharacterGLTest, TheWalkBendsTheTipAndTheAttachmentRidesIt) {
    ASSERT_TRUE(CharacterFixture::WriteArchive("Tube.chr", CharacterFixture::TubeMembers()));
    ZKCharacter* type = ZK.LoadCharacterType("Tube");
    ASSERT_NE(type, nullptr);
    ZKCharacterEntity* entity = ZK.CreateCharacterEntity("walker", "Tube");
    ASSERT_NE(entity, nullptr);

    ZKMaterial green;
    green.SetColor(40, 230, 40);
    green.Power = 0;
    green.SetRenderMethod(5);
    ZKObject* block = MeshTesting::MakeBlock("block", &green, 0.15f);
    block->TranslateVertices(D3DXVECTOR3(0, 2.3f, 0));
    block->CalculateBoundingBox();
    block->ConvertToTnL();
    ZKEntity* carried = ZK.CreateEntity(block, "carried");
    entity->AttachEntityToBone(carried, "Tip", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));

    // "Bow" at frame 0 is the rest pose; "Walk" at frame 0 swings the tip
    // 30 degrees about z.
    entity->InitiateMotion(1, ZKAnimationMode(0), 0, 1);
    entity->Animate(0);
    const std::vector<D3DCOLOR> rest = Draw(entity);
    entity->InitiateMotion(0, ZKAnimationMode(0), 1, 1);
    entity->Animate(0);
    const std::vector<D3DCOLOR> walk = Draw(entity);

    // The tube stands from row 47 (its foot) to row 22 (its top): below
    // y = 0.5 (rows 42 on) only the root holds it, so its outline stays
    // there (its shading may change with the recomputed normals); above the
    // middle ring the outline moves with the tip.
    int lit = 0, lowerChanged = 0, upperChanged = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y * kSize + x);
            lit += rest[i] != 0;
            const bool changed = (rest[i] != 0) != (walk[i] != 0);
            if (y >= 42)
                lowerChanged += changed;
            if (y < 30)
                upperChanged += changed;
        }
    EXPECT_GT(lit, 150);
    EXPECT_EQ(lowerChanged, 0);
    EXPECT_GT(upperChanged, 20);
    // The block at the tip moved the way the tip ring did.
    const ZKSegment& tube = *entity->LayerEntities[0]->Object->Segments[0];
    float tipX = 0;
    for (int s = 0; s < CharacterFixture::Sides; ++s)
        tipX += tube.Vertices[4 * CharacterFixture::Sides + s].x / CharacterFixture::Sides;
    ASSERT_GT(std::abs(tipX), 0.3f);
    const double before = GreenColumn(rest), after = GreenColumn(walk);
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    EXPECT_NEAR(before, kSize / 2.0, 3);
    EXPECT_GT(std::abs(after - before), 4);
    EXPECT_EQ(after > before, tipX > 0);
    entity->RemoveAttachedEntity(carried);
}

} // namespace
