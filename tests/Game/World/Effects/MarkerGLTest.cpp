// The move marker drawn on the OpenGL back end, seen from straight above: its
// ring shrinks from 220 units to 100 as its life runs out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_GotoPoint.h"

using Zelkor::ZK;

namespace {

class MarkerGLTest : public testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        Window = RecordingEngine::StartOpenGL(Size, Size);
        ASSERT_NE(Window, nullptr);
        // Markers are shown only where an animator runs them.
        Animator = std::make_unique<BLAnimator>();
        // 8 world units a pixel, the origin in the middle.
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 1000, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixOrthoLH(&projection, Size * 8.0f, Size * 8.0f, 1.0f, 5000.0f);
        ZK.Device->SetTransform(D3DTS_VIEW, &view);
        ZK.Device->SetTransform(D3DTS_PROJECTION, &projection);
    }
    void TearDown() override {
        Animator.reset();
        BLGotoPoint::DeletePool();
        if (Window)
            RecordingEngine::Stop(Window);
    }
    // The rightmost lit pixel of the middle row, as world units from the centre.
    float RingRadius(float life) {
        BLGotoPoint* marker = BLGotoPoint::Show(D3DXVECTOR3(0, 255, 0), D3DXVECTOR3(0, 0, 0));
        if (!marker) {
            ADD_FAILURE() << "no marker shown";
            return -1.0f;
        }
        marker->m_fLife = life;
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
                  D3D_OK);
        EXPECT_EQ(ZK.Device->BeginScene(), D3D_OK);
        marker->Render(); // no clock: the life stays
        EXPECT_EQ(ZK.Device->EndScene(), D3D_OK);
        marker->Kill();
        const std::vector<std::uint32_t> pixels = GoldenImage::BackBufferPixels(Size, Size);
        if (pixels.size() < std::size_t(Size * Size))
            return -1.0f;
        int rightmost = -1;
        for (int y = Size / 2 - 1; y <= Size / 2; ++y)
            for (int x = 0; x < Size; ++x)
                if ((pixels[std::size_t(y * Size + x)] & 0x00FF00) > 0x008000)
                    rightmost = std::max(rightmost, x);
        return rightmost < 0 ? 0.0f : (rightmost + 0.5f - Size / 2) * 8.0f;
    }
    static constexpr int Size = 64;
    HWND Window = nullptr;
    std::unique_ptr<BLAnimator> Animator;
};

TEST_F(MarkerGLTest, RingShrinksFromTwoHundredTwentyToOneHundred) {
    EXPECT_NEAR(RingRadius(1.0f), 220.0f, 8.0f);
    EXPECT_NEAR(RingRadius(0.75f), 165.0f, 8.0f);
    EXPECT_NEAR(RingRadius(0.3f), 100.0f, 8.0f);
    EXPECT_NEAR(RingRadius(0.05f), 100.0f, 8.0f);
}

} // namespace
