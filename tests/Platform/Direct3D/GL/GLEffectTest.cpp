// The test effect lit.fx drawn on the OpenGL back end: parameters set by
// semantic, both passes of "Lit" (the second adds half again), the "Flat"
// technique chosen by name, and an engine define that halves the light.
// Pixels are compared within 3 steps per channel.
#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "GLFixture.h"

namespace {

using namespace GLTesting;

struct EffectVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kEffectFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class GLEffectTest : public GLPixelTest {
protected:
    ID3DXEffect* Load(const D3DXMACRO* defines = nullptr) {
        const std::string path = std::string(ORVANE_TEST_DATA) + "/Platform/D3DX/Effect/lit.fx";
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), defines, nullptr, 0, nullptr,
                                            &effect, &errors),
                  D3D_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors)
            errors->Release();
        return effect;
    }
    // A 2x2 texture: red, green / blue, white.
    IDirect3DTexture9* MakeTexture() {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(
            device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels + y * 2, 8);
        texture->UnlockRect(0);
        return texture;
    }
    // Sets the effect's parameters by semantic, as the engine does: the quad
    // covers x 24..56, y 16..48; N.L = 0.5; diffuse (1, 1, 0.5).
    void SetUpEffect(ID3DXEffect* effect, IDirect3DTexture9* texture) {
        D3DXMATRIX m;
        D3DXMatrixScaling(&m, 0.5f, 0.5f, 1.f);
        m._41 = 0.25f;
        ASSERT_EQ(
            effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "WorldViewProjection"), &m),
            D3D_OK);
        const D3DXVECTOR4 light(0.f, -0.8660254f, 0.5f, 0.f);
        ASSERT_EQ(effect->SetVector(effect->GetParameterBySemantic(nullptr, "LIGHTDIR0"), &light),
                  D3D_OK);
        const D3DXVECTOR4 diffuse(1.f, 1.f, 0.5f, 1.f);
        ASSERT_EQ(
            effect->SetVector(effect->GetParameterBySemantic(nullptr, "MATERIALDIFFUSE"), &diffuse),
            D3D_OK);
        ASSERT_EQ(effect->SetTexture(effect->GetParameterBySemantic(nullptr, "TEXUNIT0"), texture),
                  D3D_OK);
    }
    void DrawPasses(ID3DXEffect* effect) {
        const EffectVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0},
                                   {1, 1, 0.5f, 0, 0, -1, 1, 0},
                                   {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                                   {1, -1, 0.5f, 0, 0, -1, 1, 1}};
        device->SetFVF(kEffectFvf);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(EffectVertex)),
                      D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
    }
};

TEST_F(GLEffectTest, TestEffectDrawsItsShadersResult) {
    ID3DXEffect* effect = Load();
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* texture = MakeTexture();
    SetUpEffect(effect, texture);
    Clear(0x00000000);
    DrawPasses(effect);
    // Pass 1: texel * diffuse * 0.5; pass 2 adds half of that again (0.75 in all).
    EXPECT_TRUE(Near(Pixel(30, 20), 0xBF0000, 3));
    EXPECT_TRUE(Near(Pixel(50, 20), 0x00BF00, 3));
    EXPECT_TRUE(Near(Pixel(30, 44), 0x000060, 3));
    EXPECT_TRUE(Near(Pixel(50, 44), 0xBFBF60, 3));
    // Outside the quad: the clear colour, on both sides of each edge.
    EXPECT_EQ(Pixel(23, 30), 0x000000u);
    EXPECT_NE(Pixel(24, 30), 0x000000u);
    EXPECT_EQ(Pixel(56, 30), 0x000000u);
    EXPECT_EQ(Pixel(40, 15), 0x000000u);
    EXPECT_NE(Pixel(40, 16), 0x000000u);

    // The same frame again compiles and links nothing new.
    const size_t compiles = Platform::D3D9::GL::ProgramCompiles(device);
    Clear(0x00000000);
    DrawPasses(effect);
    EXPECT_EQ(Platform::D3D9::GL::ProgramCompiles(device), compiles);

    // A value changed between frames reaches the shaders: brightness 0.5 halves.
    ASSERT_EQ(effect->SetFloat("Brightness", 0.5f), D3D_OK);
    Clear(0x00000000);
    DrawPasses(effect);
    EXPECT_TRUE(Near(Pixel(30, 20), 0x600000, 3));

    // The flat technique by name: the diffuse colour alone.
    ASSERT_EQ(effect->SetFloat("Brightness", 1.f), D3D_OK);
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Flat")), D3D_OK);
    Clear(0x00000000);
    DrawPasses(effect);
    EXPECT_TRUE(Near(Pixel(30, 20), 0xFFFF80, 3));
    EXPECT_TRUE(Near(Pixel(50, 44), 0xFFFF80, 3));
    EXPECT_EQ(Pixel(23, 30), 0x000000u);

    effect->Release();
    texture->Release();
}

TEST_F(GLEffectTest, EngineDefineReachesTheShaders) {
    const D3DXMACRO defines[] = {{"LIGHT_SCALE", "0.5"}, {nullptr, nullptr}};
    ID3DXEffect* effect = Load(defines);
    ASSERT_NE(effect, nullptr);
    IDirect3DTexture9* texture = MakeTexture();
    SetUpEffect(effect, texture);
    Clear(0x00000000);
    DrawPasses(effect);
    // Half the light: 0.375 of the texel * diffuse.
    EXPECT_TRUE(Near(Pixel(30, 20), 0x600000, 3));
    EXPECT_TRUE(Near(Pixel(50, 44), 0x606030, 3));
    effect->Release();
    texture->Release();
}

} // namespace
