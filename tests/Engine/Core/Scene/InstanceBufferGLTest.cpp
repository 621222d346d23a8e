// An instance buffer of three cubes drawn on the OpenGL back end both ways:
// instance by instance (the entity placed each time), and in one instanced
// draw whose vertex shader places each cube by its record (three matrix
// columns) and colours it by the record's colour. Both show the three cubes,
// in their places, with nothing between them.
#include "Engine/Core/Meshes/MeshFixture.h"

#include <cstdlib>

#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_Entity.h"
#include "Core/Scene/ZK_InstanceBuffer.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Shaders/ZK_VertexShader.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace InstanceBufferGLTestFile {

namespace {

using namespace MeshTesting;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

// The record's columns place the model-space position; c0..c3 hold the
// transposed view x projection.
constexpr char kInstancedVs[] = "vs_2_0\ndcl_position v0\ndcl_texcoord1 v1\ndcl_texcoord2 v2\n"
                                "dcl_texcoord3 v3\ndcl_texcoord4 v4\n"
                                "dp4 r1.x, v0, v1\ndp4 r1.y, v0, v2\ndp4 r1.z, v0, v3\n"
                                "mov r1.w, v0.w\nm4x4 oPos, r1, c0\nmov oD0, v4\n";

class InstanceBufferGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        viewport.Open(0, 0, kSize, kSize);
        viewport.SetActive();
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
        material.SetColor(255, 255, 255);
        material.SetRenderMethod(5); // GOURAUD
        cube = MakeBlock("cube", &material);
        entity = ZK.CreateEntity(cube, "cube");
        buffer = static_cast<ZKInstanceBuffer*>(
            ZK.CreateResource("instances", ZK_RESOURCE_INSTANCEBUFFER));
        ZK.SetAmbientLight(200, 200, 200);
    }
    void TearDown() override {
        material.VertexShader = nullptr;
        ZK.CurrentViewport = nullptr;
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    // Three instances across the view, red, green and blue.
    void Place() {
        const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        for (int i = 0; i < 3; ++i) {
            ZKModelInstance& instance = *buffer->Instances[std::size_t(i)];
            instance.SetTranslation({3.0f * float(i - 1), 0, 0});
            instance.UpdateMatrix();
            std::memcpy(instance.Color, colours[i], sizeof colours[i]);
        }
        buffer->UpdateMatrices();
    }
    void Frame() {
        ZK.NewFrame();
        ZK.SetD3DPipeline(1);
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        const int before = ZK.NumTriangles;
        buffer->Render();
        triangles = ZK.NumTriangles - before;
        ZK.RenderFrame();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }
    // The cubes at about x 15, 32 and 49; nothing between them.
    void ExpectThreeCubes() {
        EXPECT_NE(Pixel(15, 32), 0u);
        EXPECT_NE(Pixel(32, 32), 0u);
        EXPECT_NE(Pixel(49, 32), 0u);
        EXPECT_EQ(Pixel(23, 32), 0u);
        EXPECT_EQ(Pixel(41, 32), 0u);
        EXPECT_EQ(Pixel(32, 20), 0u);
    }

    ZKViewport viewport;
    ZKCamera camera;
    ZKMaterial material;
    ZKObject* cube = nullptr;
    ZKEntity* entity = nullptr;
    ZKInstanceBuffer* buffer = nullptr;
    HWND window = nullptr;
    int triangles = 0;
};

TEST_F(InstanceBufferGLTest, InstanceByInstanceTheEntityIsDrawnInEachPlace) {
    cube->ConvertToTnL();
    buffer->Allocate(3, entity, 1);
    ASSERT_EQ(buffer->HardwareInstancing, 0);
    Place();
    Frame();
    EXPECT_EQ(triangles, 3 * 12);
    ExpectThreeCubes();
}

TEST_F(InstanceBufferGLTest, OneInstancedDrawPlacesAndColoursEachCubeByItsRecord) {
    // A device that instances in hardware (vertex shaders 3.0); the shader
    // itself asks for no more than the device takes.
    ZK.Caps.VertexShaderVersion = static_cast<int>(D3DVS_VERSION(3, 0));
    ZK.Caps.VertexShaderProfile = 4;
    auto* shader =
        static_cast<ZKVertexShader*>(ZK.CreateResource("instanced", ZK_RESOURCE_VERTEXSHADER));
    const std::string code = kInstancedVs;
    shader->Code = static_cast<char*>(ZK.malloc(code.size() + 1));
    std::memcpy(shader->Code, code.c_str(), code.size() + 1);
    shader->CodeLength = static_cast<std::int32_t>(code.size() + 1);
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        {1, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
        {1, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
        {1, 48, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 4},
        D3DDECL_END()};
    shader->Initialize(elements);
    ASSERT_NE(shader->Shader, nullptr);
    ZK_VERTEX_SHADER_CONSTANT* viewProjection = shader->AddConstant();
    viewProjection->Kind = 56;
    material.VertexShader = shader;
    // Plain vertex buffers: a D3DX mesh draws with its own declaration, which
    // reads no instance stream.
    ZK.Settings.UseMeshObjects = 0;
    cube->ConvertToTnL();

    buffer->Allocate(3, entity, 0);
    ASSERT_EQ(buffer->HardwareInstancing, 1);
    Place();
    Frame();
    EXPECT_EQ(triangles, 12); // one draw of the cube's buffer
    ExpectThreeCubes();
    EXPECT_EQ(Pixel(15, 32), 0xFF0000u);
    EXPECT_EQ(Pixel(32, 32), 0x00FF00u);
    EXPECT_EQ(Pixel(49, 32), 0x0000FFu);
}

} // namespace

} // namespace InstanceBufferGLTestFile
