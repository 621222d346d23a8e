// The tree-crown sprite effects of the data tree drawn on the OpenGL back end:
// a crown card authored in its local x-y plane, seen edge-on from the side,
// still faces the camera, and the batched effect (the crown's pivot in the
// tangent, the position relative to the batched entity) draws the same card
// as the plain one (the pivot in the world matrix).
#include <cstring>
#include <string>

#include "D3DX/Effect/D3DX9Effect.h"
#include "D3DX/Math/D3DX9Math.h"
#include "GLFixture.h"

namespace {

using namespace GLTesting;

struct CrownVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float tx, ty, tz; // the batched crown's pivot
};

class GLTreeCrownTest : public GLPixelTest {
protected:
    void TearDown() override {
        if (declaration)
            declaration->Release();
        if (texture)
            texture->Release();
        GLPixelTest::TearDown();
    }
    ID3DXEffect* Load(const char* file) {
        const std::string path = std::string(ORVANE_TEST_DATA) + "/../Media/ShaderFX/" + file;
        ID3DXEffect* effect = nullptr;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr,
                                            &effect, &errors),
                  D3D_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors)
            errors->Release();
        return effect;
    }
    // Camera at the origin looking along +x; a 90 degree view.
    void SetCamera(ID3DXEffect* effect, const D3DXMATRIX& world) {
        D3DXMATRIX view, projection, viewProjection, inverse;
        const D3DXVECTOR3 eye(0, 0, 0), at(1, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        D3DXMatrixInverse(&inverse, nullptr, &view);
        ASSERT_EQ(effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "World"), &world),
                  D3D_OK);
        ASSERT_EQ(effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "ViewProjection"),
                                    &viewProjection),
                  D3D_OK);
        ASSERT_EQ(
            effect->SetMatrix(effect->GetParameterBySemantic(nullptr, "ViewInverse"), &inverse),
            D3D_OK);
        if (!texture) {
            ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                            nullptr),
                      D3D_OK);
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
            const D3DCOLOR white = 0xFFFFFFFF;
            std::memcpy(locked.pBits, &white, 4);
            texture->UnlockRect(0);
        }
        ASSERT_EQ(effect->SetTexture(effect->GetParameterBySemantic(nullptr, "TEXUNIT0"), texture),
                  D3D_OK);
        ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("RenderSimple")), D3D_OK);
    }
    // A 4 x 4 card in the local x-y plane around `centre`, its pivot `pivot`.
    void Draw(ID3DXEffect* effect, const D3DXVECTOR3& centre, const D3DXVECTOR3& pivot) {
        if (!declaration) {
            const D3DVERTEXELEMENT9 elements[] = {
                {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                D3DDECL_END(),
            };
            ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        }
        CrownVertex v[4];
        const float corners[4][2] = {{-2, 2}, {2, 2}, {-2, -2}, {2, -2}};
        for (int i = 0; i < 4; ++i)
            v[i] = {centre.x + corners[i][0],
                    centre.y + corners[i][1],
                    centre.z,
                    0,
                    0,
                    -1,
                    0.5f,
                    0.5f,
                    pivot.x,
                    pivot.y,
                    pivot.z};
        device->SetVertexDeclaration(declaration);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CrownVertex)),
                      D3D_OK);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
    }
    // The card at 10 units before a 90 degree camera: 4 units across, so
    // 0.2 of the half view: x and y 26..38 of 64.
    void ExpectCardFacingTheCamera() {
        EXPECT_TRUE(Near(Pixel(32, 32), 0xFFFFFF, 3));
        EXPECT_TRUE(Near(Pixel(27, 27), 0xFFFFFF, 3));
        EXPECT_TRUE(Near(Pixel(37, 37), 0xFFFFFF, 3));
        EXPECT_EQ(Pixel(23, 32), 0x000000u);
        EXPECT_EQ(Pixel(41, 32), 0x000000u);
        EXPECT_EQ(Pixel(32, 23), 0x000000u);
        EXPECT_EQ(Pixel(32, 41), 0x000000u);
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

TEST_F(GLTreeCrownTest, APlainCrownFacesTheCameraFromTheSide) {
    ID3DXEffect* effect = Load("TreeCrownSprite.fx");
    ASSERT_NE(effect, nullptr);
    // The pivot 10 units ahead; the card's own plane x-y is edge-on to the camera.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 10, 0, 0);
    SetCamera(effect, world);
    Clear(0x00000000);
    Draw(effect, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    ExpectCardFacingTheCamera();
    effect->Release();
}

TEST_F(GLTreeCrownTest, ABatchedCrownFacesTheCameraAsThePlainOneDoes) {
    ID3DXEffect* effect = Load("TreeCrownSpriteBatched.fx");
    ASSERT_NE(effect, nullptr);
    // The batched entity stands at (7, 1, 3); the crown's pivot (10, 0, 0) is
    // in the tangent, its card around the pivot relative to the entity.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 7, 1, 3);
    SetCamera(effect, world);
    Clear(0x00000000);
    Draw(effect, D3DXVECTOR3(3, -1, -3), D3DXVECTOR3(10, 0, 0));
    ExpectCardFacingTheCamera();
    effect->Release();
}

} // namespace
