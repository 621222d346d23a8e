// Device loss and reset as tests trigger them, presenting, and the call recorder.
#include "D3D9Fixture.h"

#include <algorithm>

using namespace D3D9Testing;
namespace D3D9 = Platform::D3D9;

namespace {

using LostResetTest = DeviceTest;

// The tests put the device into the lost or not-reset state with SetDeviceState and check what
// each state lets through. A lost device must first become NotReset; only then can Reset succeed,
// and it does so only when no default-pool object or back buffer is held. The recorder test is
// independent of these states: it switches the global recorder on, compares its texts with the
// calls made, and switches it off again.
TEST_F(LostResetTest, LostThenNotResetThenReset) {
    EXPECT_EQ(D3D9::LastDevice(), device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(D3D9::PresentCount(), 1u);

    D3D9::SetDeviceState(D3D9::DeviceState::Lost);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Only a successful Present counts.
    EXPECT_EQ(D3D9::PresentCount(), 1u);
    // Reset takes a writable pointer, so it gets a copy and the fixture's parameters stay as they
    // were.
    D3DPRESENT_PARAMETERS p = params;
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST) << "not resettable while lost";
    // Work goes on silently while lost.
    EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);

    // Names the device explicitly; other calls leave the argument out.
    D3D9::SetDeviceState(D3D9::DeviceState::NotReset, device);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(D3D9::GetDeviceState(), D3D9::DeviceState::Ok);
    // Lighting was switched off above and this starts at 0, so the TRUE checked below can only
    // come from the restored default.
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, TRUE) << "Reset restores the default states";
}

TEST_F(LostResetTest, ResetRefusesWhileDefaultPoolObjectsLive) {
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
        D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // In a row of four pixels, index 5 is the second pixel of the second row. The same index is
    // read again after the reset.
    static_cast<DWORD*>(locked.pBits)[5] = 0x12345678;
    managed->UnlockRect(0);
    IDirect3DTexture9* target = nullptr;
    // A render target must live in the default pool, which makes it the first of two objects that
    // block the reset.
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);

    D3D9::SetDeviceState(D3D9::DeviceState::NotReset);
    D3DPRESENT_PARAMETERS p = params;
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // Let go one at a time, so that the second refusal can be caused only by the back buffer.
    target->Release();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << "the back buffer is still held";
    // A refused Reset leaves the device waiting for another attempt.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    back->Release();

    // A different size on reset; the managed texture keeps its contents.
    p.BackBufferWidth = 160;
    p.BackBufferHeight = 120;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 160u);
    back->Release();
    D3DVIEWPORT9 vp{};
    // The viewport is not set by this test, so a height of 120 shows that Reset makes it cover the
    // new back buffer.
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Height, 120u);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<DWORD*>(locked.pBits)[5], 0x12345678u);
    managed->UnlockRect(0);
    managed->Release();
}

TEST_F(LostResetTest, RecorderKeepsAcceptedCallsInOrder) {
    D3D9::EnableRecorder(true);
    // Cleared after enabling, so that the list starts empty whatever was recorded before.
    D3D9::ClearRecorder();
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZFUNC, 99); // refused: not recorded
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->BeginScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.f, 0);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // The texts show raw values: 0x42 is position (0x02) with diffuse colour (0x40), and 3 is the
    // target (1) and depth (2) clear flags together. The empty braces stand for the missing
    // rectangle list.
    std::vector<std::string> expected = {
        "SetRenderState(7,1)",
        "SetTextureStageState(1,1,7)",
        "SetSamplerState(0,6,2)",
        "SetFVF(0x42)",
        "BeginScene()",
        "Clear(0,{},3,0xFF102030,1,0)",
        "EndScene()",
        "Present()",
    };
    EXPECT_EQ(D3D9::RecordedCallTexts(), expected);
    auto calls = D3D9::RecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "SetRenderState");
    EXPECT_EQ(calls[0].arguments, "7,1");

    D3D9::ClearRecorder();
    IDirect3DTexture9* texture = nullptr;
    // Creating the texture leaves no entry; the expected list holds only the two bindings.
    device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr);
    device->SetTexture(2, texture);
    device->SetTexture(2, nullptr);
    EXPECT_EQ(
        D3D9::RecordedCallTexts(),
        (std::vector<std::string>{"SetTexture(2," + std::to_string(D3D9::ObjectId(texture)) + ")",
                                  "SetTexture(2,0)"}));
    // A null object is written as 0, so a real object must never have that id.
    EXPECT_NE(D3D9::ObjectId(texture), 0u);
    texture->Release();

    D3D9::EnableRecorder(false);
    D3D9::ClearRecorder();
    device->SetRenderState(D3DRS_ZENABLE, 0);
    EXPECT_TRUE(D3D9::RecordedCalls().empty());
}

} // namespace
