// Resources of the OpenGL back end: vertex and index buffers drawn with base
// vertices and rewritten between draws, a reset to a new back-buffer size, and
// two devices drawing in turn (each with its own context).
#include "GLFixture.h"

using namespace GLTesting;

namespace {

TEST_F(GLPixelTest, BuffersDrawWithBaseVerticesAndFollowRewrites) {
    Clear(0);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(ScreenVertex),
                                         D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kScreenFvf,
                                         D3DPOOL_DEFAULT, &vertices, nullptr),
              D3D_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(
        device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
        D3D_OK);
    auto quad = [](ScreenVertex* v, float x, D3DCOLOR color) {
        const float l = x - 0.5f, r = x + 7.5f, t = -0.5f, b = 7.5f;
        v[0] = {l, t, 0.5f, 1, color, 0, 0};
        v[1] = {r, t, 0.5f, 1, color, 0, 0};
        v[2] = {l, b, 0.5f, 1, color, 0, 0};
        v[3] = {r, b, 0.5f, 1, color, 0, 0};
    };
    void* data = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    quad(static_cast<ScreenVertex*>(data), 0, 0xFFFF0000);
    quad(static_cast<ScreenVertex*>(data) + 4, 16, 0xFF00FF00);
    vertices->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const WORD list[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(data, list, sizeof list);
    indices->Unlock();
    device->SetFVF(kScreenFvf);
    device->SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
    device->SetIndices(indices);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(20, 3), 0x00FF00u); // the second quad, through the base vertex
    EXPECT_EQ(Pixel(3, 3), 0u);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(3, 3), 0xFF0000u);
    // Rewritten contents reach the next draw.
    ASSERT_EQ(vertices->Lock(0, 4 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD), D3D_OK);
    quad(static_cast<ScreenVertex*>(data), 32, 0xFF0000FF);
    vertices->Unlock();
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(35, 3), 0x0000FFu);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vertices->Release();
    indices->Release();
}

// The drawn frame (no alpha) copied into a texture with alpha, as the game
// keeps its scene for effects and save thumbnails, then shrunk into a small
// target: the drawn colours arrive, opaque.
TEST_F(GLPixelTest, StretchRectCopiesTheDrawnFrameIntoATextureWithAlpha) {
    Clear(0xFF0000FF);
    DrawRect(0, 0, 32, 64, 0xFFFF0000);
    IDirect3DTexture9 *scene = nullptr, *small = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &scene, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &small, nullptr),
              D3D_OK);
    IDirect3DSurface9 *sceneSurface = nullptr, *smallSurface = nullptr, *copy = nullptr;
    scene->GetSurfaceLevel(0, &sceneSurface);
    small->GetSurfaceLevel(0, &smallSurface);
    ASSERT_EQ(device->StretchRect(backBuffer, nullptr, sceneSurface, nullptr, D3DTEXF_NONE),
              D3D_OK);
    ASSERT_EQ(device->StretchRect(sceneSurface, nullptr, smallSurface, nullptr, D3DTEXF_LINEAR),
              D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                  nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(smallSurface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const DWORD*>(locked.pBits);
    EXPECT_EQ(row[0], 0xFFFF0000u); // the left half drawn red
    EXPECT_EQ(row[7], 0xFF0000FFu); // the right half cleared blue
    copy->UnlockRect();
    // The scene texture holds the frame for the draws that sample it too.
    EXPECT_EQ(PixelOf(sceneSurface, 40, 10), 0x0000FFu);
    EXPECT_EQ(PixelOf(sceneSurface, 10, 50), 0xFF0000u);
    copy->Release();
    smallSurface->Release();
    sceneSurface->Release();
    small->Release();
    scene->Release();
}

// Whatever alpha the frame's pixels were stored with, the copy into the
// alpha form is opaque for a draw that blends with it, when drawn into and
// when read back.
TEST_F(GLPixelTest, ACopyIntoATextureWithAlphaIsOpaqueWhereverItIsUsed) {
    Clear(0x000000FF); // blue, stored with alpha 0: the frame has no alpha
    IDirect3DTexture9* scene = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &scene, nullptr),
              D3D_OK);
    IDirect3DSurface9 *sceneSurface = nullptr, *copy = nullptr;
    scene->GetSurfaceLevel(0, &sceneSurface);
    ASSERT_EQ(device->StretchRect(backBuffer, nullptr, sceneSurface, nullptr, D3DTEXF_NONE),
              D3D_OK);
    // Blended by its own alpha over green: the copy covers it.
    Clear(0xFF00FF00);
    device->SetTexture(0, scene);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawRect(0, 0, 16, 16, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(Pixel(8, 8), 0x0000FFu);
    EXPECT_EQ(Pixel(40, 40), 0x00FF00u);
    // Drawn into: the pixels not drawn keep an opaque alpha.
    IDirect3DSurface9* frame = nullptr;
    device->GetRenderTarget(0, &frame);
    device->SetRenderTarget(0, sceneSurface);
    DrawRect(0, 0, 8, 8, 0x80FF0000);
    device->SetRenderTarget(0, frame);
    frame->Release();
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(sceneSurface, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row = static_cast<const DWORD*>(locked.pBits);
    EXPECT_EQ(row[2] >> 24, 0x80u);  // drawn
    EXPECT_EQ(row[20], 0xFF0000FFu); // copied, opaque
    EXPECT_EQ(row[kSize * 30 + 30], 0xFF0000FFu);
    copy->UnlockRect();
    copy->Release();
    sceneSurface->Release();
    scene->Release();
}

// The HDR scene (a half-float target) copied into the 8-bit texture the
// post passes read: the blit converts the drawn colours.
TEST_F(GLPixelTest, StretchRectConvertsAHalfFloatTargetIntoAnEightBitTexture) {
    IDirect3DTexture9 *hdr = nullptr, *scene = nullptr;
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F,
                                    D3DPOOL_DEFAULT, &hdr, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &scene, nullptr),
              D3D_OK);
    IDirect3DSurface9 *hdrSurface = nullptr, *sceneSurface = nullptr;
    hdr->GetSurfaceLevel(0, &hdrSurface);
    scene->GetSurfaceLevel(0, &sceneSurface);
    ASSERT_EQ(device->SetRenderTarget(0, hdrSurface), D3D_OK);
    Clear(0xFF336699);
    DrawRect(0, 0, 16, 16, 0xFFFF8000);
    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    ASSERT_EQ(device->StretchRect(hdrSurface, nullptr, sceneSurface, nullptr, D3DTEXF_NONE),
              D3D_OK);
    EXPECT_EQ(PixelOf(sceneSurface, 4, 4), 0xFF8000u);
    EXPECT_EQ(PixelOf(sceneSurface, 40, 40), 0x336699u);
    sceneSurface->Release();
    hdrSurface->Release();
    scene->Release();
    hdr->Release();
}

TEST_F(GLPixelTest, ResetToANewSizeDrawsAtThatSize) {
    backBuffer->Release();
    backBuffer = nullptr;
    readBack->Release();
    readBack = nullptr;
    device->EndScene();
    D3DPRESENT_PARAMETERS bigger = params;
    bigger.BackBufferWidth = 96;
    bigger.BackBufferHeight = 80;
    ASSERT_EQ(device->Reset(&bigger), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    Clear(0x00112233);
    DrawRect(90, 70, 96, 80, 0x00FFFFFF);
    EXPECT_EQ(PixelOf(backBuffer, 95, 79), 0xFFFFFFu);
    EXPECT_EQ(PixelOf(backBuffer, 89, 79), 0x112233u);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  &readBack, nullptr),
              D3D_OK);
}

TEST_F(GLPixelTest, TwoDevicesDrawInTurn) {
    IDirect3DDevice9* second = nullptr;
    D3DPRESENT_PARAMETERS p = params;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &second),
              D3D_OK);
    Clear(0x000000FF);
    ASSERT_EQ(second->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF00, 1.f, 0), D3D_OK);
    DrawRect(0, 0, 4, 4, 0x00FF0000);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(8, 8), 0x0000FFu);
    IDirect3DSurface9* secondBack = nullptr;
    ASSERT_EQ(second->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &secondBack), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(secondBack->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const D3DCOLOR*>(locked.pBits) & 0xFFFFFF, 0x00FF00u);
    secondBack->UnlockRect();
    secondBack->Release();
    EXPECT_EQ(second->Release(), 0u);
    DrawRect(4, 4, 8, 8, 0x00FFFFFF);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu);
}

} // namespace
