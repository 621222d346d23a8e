// Instance buffers on the recording device: placements and their 64-byte
// records, Allocate on devices with and without hardware instancing, and the
// two drawing paths: one indexed draw per buffer repeated through stream
// frequencies, or the entity placed and drawn once per instance.
#include "Engine/Core/Meshes/MeshFixture.h"

#include <algorithm>

#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_InstanceBuffer.h"
#include "Direct3D/D3D9Control.h"
#include "Engine/Core/Pipeline/PipelineFixture.h"
#include "Rendering/Materials/ZK_Material.h"

namespace {

using namespace MeshTesting;
namespace D3D9 = Platform::D3D9;

class InstanceBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        scene.Enter();
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.NearClip = 1, camera.FarClip = 100;
        material.SetColor(255, 255, 255);
        material.SetRenderMethod(5); // GOURAUD
        cube = MakeBlock("cube", &material);
        entity = ZK.CreateEntity(cube, "cube");
        buffer = static_cast<ZKInstanceBuffer*>(
            ZK.CreateResource("instances", ZK_RESOURCE_INSTANCEBUFFER));
    }
    void TearDown() override {
        ZK.Settings.VertexShadersEnabled = 1;
        scene.Leave();
        RecordingEngine::Stop(window);
    }
    // The device reports vertex shaders 3.0 (hardware instancing) or 2.0.
    static void ShaderVersion(int major) {
        ZK.Caps.VertexShaderVersion = static_cast<int>(D3DVS_VERSION(major, 0));
    }
    // A frame that draws the buffer; the recorded calls of its drawing.
    std::vector<std::string> DrawFrame() {
        ZK.NewFrame();
        camera.SetActive();
        D3D9::EnableRecorder(true);
        D3D9::ClearRecorder();
        buffer->Render();
        std::vector<std::string> calls = D3D9::RecordedCallTexts();
        D3D9::EnableRecorder(false);
        ZK.RenderFrame();
        return calls;
    }
    static long Count(const std::vector<std::string>& calls, const std::string& prefix) {
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    PipelineTesting::SceneSetup scene;
    ZKCamera camera;
    ZKMaterial material;
    ZKObject* cube = nullptr;
    ZKEntity* entity = nullptr;
    ZKInstanceBuffer* buffer = nullptr;
    HWND window = nullptr;
};

TEST_F(InstanceBufferTest, AnInstanceStartsInPlaceAndBuildsScaleRotationTranslation) {
    ZKModelInstance instance;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(instance.Matrix, identity);
    EXPECT_EQ((std::vector<float>(instance.Color, instance.Color + 4)),
              (std::vector<float>{1, 1, 1, 1}));
    instance.SetScale({2, 2, 2});
    instance.SetRotation({0, 90, 0}); // yaw
    instance.SetTranslation({1, 2, 3});
    instance.SetSpin({5, 5, 5});
    EXPECT_EQ(instance.Matrix, identity); // the setters leave the matrix alone
    instance.UpdateMatrix();
    // (1, 0, 0): scaled to 2, turned onto -z, then moved.
    D3DXVECTOR3 moved;
    const D3DXVECTOR3 point(1, 0, 0);
    D3DXVec3TransformCoord(&moved, &point, &instance.Matrix);
    EXPECT_NEAR(moved.x, 1, 1e-5f);
    EXPECT_NEAR(moved.y, 2, 1e-5f);
    EXPECT_NEAR(moved.z, 1, 1e-5f);

    // The record: columns 0, 1, 2 of the matrix, then the colour.
    for (int i = 0; i < 16; ++i)
        instance.Matrix.m[i / 4][i % 4] = float(i + 1);
    instance.Color[0] = 0.25f;
    float record[16];
    ZKInstanceBuffer::WriteRecord(instance, record);
    EXPECT_EQ((std::vector<float>(record, record + 16)),
              (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0.25f, 1, 1, 1}));
}

TEST_F(InstanceBufferTest, RenderBeforeAllocateDrawsNothing) {
    EXPECT_TRUE(DrawFrame().empty());
    EXPECT_EQ(ZK.NumDrawCalls, 0);
}

TEST_F(InstanceBufferTest, WithoutHardwareEachInstanceIsPlacedAndDrawn) {
    ShaderVersion(2);
    cube->ConvertToTnL();
    ZK.Settings.HardwarePipeline = 1;
    buffer->Allocate(3, entity, 0);
    EXPECT_EQ(buffer->HardwareInstancing, 0);
    EXPECT_EQ(buffer->InstanceData, nullptr);
    ASSERT_EQ(buffer->Instances.size(), 3u);
    for (int i = 0; i < 3; ++i)
        buffer->Instances[std::size_t(i)]->SetTranslation({float(i) * 3 - 3, 0, 0});
    ZK.Settings.VertexShadersEnabled = 0; // the caller's choice is kept
    const std::vector<std::string> calls = DrawFrame();
    EXPECT_EQ(Count(calls, "DrawIndexedPrimitive("), 3);
    EXPECT_EQ(Count(calls, "SetStreamSourceFreq("), 0);
    // Placed from the instance's values, not from its (unbuilt) matrix.
    EXPECT_EQ(entity->Transformation.Position, D3DXVECTOR3(3, 0, 0));
    EXPECT_EQ(ZK.Settings.VertexShadersEnabled, 0);
    // Spin moves nothing.
    buffer->Instances[2]->SetSpin({90, 90, 90});
    DrawFrame();
    EXPECT_EQ(entity->Transformation.Rotation, D3DXVECTOR3(0, 0, 0));
}

TEST_F(InstanceBufferTest, WithHardwareOneDrawRepeatsThroughStreamFrequencies) {
    ShaderVersion(3);
    cube->ConvertToTnL();
    ZK.Settings.HardwarePipeline = 1;
    buffer->Allocate(4, entity, 0);
    ASSERT_EQ(buffer->HardwareInstancing, 1);
    ASSERT_NE(buffer->InstanceData, nullptr);
    for (ZKSegment* segment : cube->Segments)
        EXPECT_NE(segment->Flags & 0x80, 0u); // never lost to the entity's frustum test
    for (int i = 0; i < 4; ++i) {
        buffer->Instances[std::size_t(i)]->SetTranslation({float(i), 0, 0});
        buffer->Instances[std::size_t(i)]->UpdateMatrix();
    }
    buffer->UpdateMatrices();
    void* locked = nullptr;
    ASSERT_EQ(buffer->InstanceData->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    const auto* records = static_cast<const float*>(locked);
    EXPECT_EQ(records[16 * 2 + 3], 2.0f);  // instance 2's _41
    EXPECT_EQ(records[16 * 3 + 12], 1.0f); // instance 3's red
    buffer->InstanceData->Unlock();

    const std::vector<std::string> calls = DrawFrame();
    EXPECT_EQ(Count(calls, "DrawIndexedPrimitive("), 1);
    const auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    const std::string instanced = "SetStreamSourceFreq(0,0x40000004)";
    const std::string perInstance = "SetStreamSourceFreq(1,0x80000001)";
    ASSERT_LT(at(instanced), long(calls.size()));
    ASSERT_LT(at(perInstance), long(calls.size()));
    const long draw = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) {
                                       return c.rfind("DrawIndexedPrimitive(", 0) == 0;
                                   }) -
                      calls.begin();
    EXPECT_LT(at(perInstance), draw);
    // After the buffer both streams are back to one element each.
    EXPECT_GT(at("SetStreamSourceFreq(0,0x1)"), draw);
    EXPECT_GT(at("SetStreamSourceFreq(1,0x1)"), draw);
    EXPECT_EQ(ZK.InstanceVertexBuffer, nullptr);

    // A moved instance without UpdateMatrix and UpdateMatrices keeps its record.
    buffer->Instances[0]->SetTranslation({9, 9, 9});
    buffer->UpdateMatrices();
    ASSERT_EQ(buffer->InstanceData->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const float*>(locked)[3], 0.0f);
    buffer->InstanceData->Unlock();
}

TEST_F(InstanceBufferTest, ASecondAllocateReplacesTheFirst) {
    ShaderVersion(3);
    buffer->Allocate(4, entity, 0);
    IDirect3DVertexBuffer9* first = buffer->InstanceData;
    first->AddRef();
    buffer->Allocate(2, entity, 1); // refused hardware does not switch it off again
    EXPECT_EQ(buffer->HardwareInstancing, 1);
    EXPECT_EQ(buffer->NumInstances, 2);
    EXPECT_EQ(buffer->Instances.size(), 2u);
    EXPECT_EQ(first->Release(), 0u); // the buffer gave its reference back
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_NE(buffer->InstanceData, nullptr);
    buffer->InstanceData->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 2u * 64u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
}

} // namespace
