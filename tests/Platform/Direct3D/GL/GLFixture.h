// Shared set-up of the OpenGL back-end pixel tests: a headless 64x64 device on
// the OpenGL back end (skipped with a message where no OpenGL can be had, a
// failure under CI), vertex records, and reading pixels back.
#pragma once

#include "Direct3D/D3D9.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLBackend.h"
#include "Direct3D/GL/GLContext.h"
#include "Support/RequireOpenGL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace GLTesting {

// Stands up a windowless 64x64 Direct3D 9 device on the OpenGL back end for one test and reads its
// drawing back as plain RGB values. SetUp picks the back end, creates the device and its surfaces
// and leaves a scene open, so a test can clear and draw at once. Pixel then copies the back buffer
// into the system-memory surface kept in readBack and picks out one colour, which tests compare
// exactly or through Near. TearDown closes the scene and releases everything, the device last but
// one, ahead of the Direct3D object.
constexpr UINT kSize = 64;

// Screen-space vertex: position, 1/w, colour, one coordinate set.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
// An FVF code carries no offsets, so the fields of ScreenVertex must stay in this order: position,
// diffuse, coordinates. D3DFVF_TEX1 without a size flag means two floats, which makes 28 bytes a
// vertex.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct ColorVertex {
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Render and stage states take a DWORD even where the value is a float, so the bit pattern is
// passed, not a converted number: 0.5f becomes 0x3F000000, where a cast would give 0.
inline DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

class GLPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        // The configuration is set through free functions and outlives a single device, so it is
        // reset first and the back end chosen before Direct3DCreate9. TearDown resets it again for
        // the tests that follow.
        Platform::D3D9::ResetConfiguration();
        Platform::D3D9::SetBackend(Platform::D3D9::BackendKind::OpenGL);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        params.Windowed = TRUE;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.BackBufferWidth = kSize;
        params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8,
                                                      D3DPOOL_SYSTEMMEM, &readBack, nullptr),
                  D3D_OK);
        // Lighting is on by default in Direct3D 9 and would turn untransformed vertices without
        // normals or lights black.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->BeginScene();
    }
    void TearDown() override {
        // SetUp can stop at any of its checks, so each pointer may still be null here. The
        // surfaces go before the device, whose own Release must then return 0: a resource a test
        // forgot to release shows up as a failure.
        if (readBack)
            readBack->Release();
        if (backBuffer)
            backBuffer->Release();
        if (device) {
            device->EndScene();
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d)
            d3d->Release();
        Platform::D3D9::ResetConfiguration();
    }

    // The back buffer's pixel (alpha dropped), through GetRenderTargetData.
    D3DCOLOR Pixel(UINT x, UINT y) { return PixelOf(backBuffer, x, y); }
    // GetRenderTargetData needs a system-memory surface of the target's exact size and format. The
    // shared readBack serves targets like the back buffer; for others a temporary copy is made and
    // released again below.
    D3DCOLOR PixelOf(IDirect3DSurface9* target, UINT x, UINT y) {
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = readBack;
        if (desc.Width != kSize || desc.Height != kSize || desc.Format != D3DFMT_X8R8G8B8) {
            EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                          D3DPOOL_SYSTEMMEM, &copy, nullptr),
                      D3D_OK);
        }
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        D3DCOLOR value;
        // Rows are Pitch bytes apart, which may be more than the width needs, and a pixel is taken
        // as 4 bytes, so the target must have a 32-bit format. With a pitch of 256, pixel (10, 2)
        // lies at 2 * 256 + 40 = 552.
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        copy->UnlockRect();
        if (copy != readBack)
            copy->Release();
        return value & 0xFFFFFF;
    }

    // A screen-space rectangle [x1,x2) x [y1,y2) of pixels, as two triangles.
    void DrawRect(float x1, float y1, float x2, float y2, D3DCOLOR color, float z = 0.5f) {
        // Direct3D samples pixel centres at integers: edges half a pixel before them.
        const float l = x1 - 0.5f, t = y1 - 0.5f, r = x2 - 0.5f, b = y2 - 0.5f;
        // Strip order is top left, top right, bottom left, bottom right, so the first triangle
        // runs clockwise and passes the default culling. DrawRect(0, 0, 8, 8) spans -0.5 to 7.5
        // and covers pixels 0 to 7.
        ScreenVertex v[4] = {{l, t, z, 1, color, 0, 0},
                             {r, t, z, 1, color, 1, 0},
                             {l, b, z, 1, color, 0, 1},
                             {r, b, z, 1, color, 1, 1}};
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }

    void Clear(D3DCOLOR color) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                color, 1.f, 0),
                  D3D_OK);
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* readBack = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

// Channels within a tolerance (rasterisers round differently by a step or two).
inline ::testing::AssertionResult Near(D3DCOLOR actual, D3DCOLOR expected, int tolerance = 2) {
    // Channels are compared one by one, blue first, and alpha is ignored. The tolerance is
    // inclusive: 0xBF against 0xC1 passes at 2 and fails at 1.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 255);
        const int e = static_cast<int>((expected >> shift) & 255);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%06X, expected 0x%06X", actual & 0xFFFFFF,
                          expected & 0xFFFFFF);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Test names from the cases' names, spaces turned into underscores.
struct CaseName {
    // GoogleTest accepts only letters, digits and underscores in parameter names, and they must be
    // unique. Only spaces are replaced here, so other punctuation must stay out of the cases'
    // names.
    template <class Info> std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    }
};

} // namespace GLTesting
