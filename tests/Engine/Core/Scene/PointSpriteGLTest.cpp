// Point sprites and line lists drawing on the OpenGL back end: one sprite that
// moves across the view, changes colour with its age along two colour keys and
// dies at its time limit; a screen strip and separate lines where their
// vertices put them, and nothing beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Core/Scene/ZK_LineList.h"
#include "Core/Scene/ZK_PointSprite.h"
#include "Direct3D/D3D9Control.h"
#include "Direct3D/GL/GLContext.h"
#include "Support/ReadBack.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"

namespace PointSpriteGLTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

constexpr int kSize = 64;

bool Near(D3DCOLOR actual, int r, int g, int b, int tolerance = 3) {
    return std::abs(int((actual >> 16) & 255) - r) <= tolerance &&
           std::abs(int((actual >> 8) & 255) - g) <= tolerance &&
           std::abs(int(actual & 255) - b) <= tolerance;
}

class PointSpriteGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_OPENGL();
        window = RecordingEngine::StartOpenGL(kSize, kSize);
        ASSERT_NE(window, nullptr);
        camera.SetPosition({0, 0, -10});
        camera.SetTarget({0, 0, 0});
        camera.SetFieldOfView(D3DX_PI / 3);
        camera.SetAspectRatio(1);
        camera.NearClip = 1, camera.FarClip = 100;
    }
    void TearDown() override {
        ZK.CurrentCamera = nullptr;
        if (window)
            RecordingEngine::Stop(window);
    }
    template <class Draw> void Frame(Draw draw) {
        ZK.NewFrame();
        camera.SetActive();
        ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        draw();
        ZK.RenderFrame();
    }
    D3DCOLOR Pixel(UINT x, UINT y) {
        return ReadBack::Pixel(ZK.Device, ZK.BackBufferRenderTarget.Surface.Surface, x, y);
    }

    ZKCamera camera;
    HWND window = nullptr;
};

TEST_F(PointSpriteGLTest, ASpriteMovesChangesColourWithAgeAndDies) {
    auto* list =
        static_cast<ZKPointSpriteList*>(ZK.CreateResource("spark", ZK_RESOURCE_POINTSPRITELIST));
    list->SetMaxSprites(4);
    list->SetTimeLimit(1.2f);
    list->SetSize(1.25f); // about 8 pixels at the distance of 10
    list->SetColor(0, 255, 0, 0, 0);
    list->SetColor(1, 0, 0, 255, 1);
    list->SetColorCycle(1, 1);
    // From x -3 at 6 a second: x -1.5, 0 and 3 after 0.25, 0.5 and 1.
    list->Add({-3, 0, 0}, {6, 0, 0}, 0xFFFFFFFF);
    const struct {
        float Step;
        UINT X;
        int R, B;
    } frames[] = {{0.25f, 24, 191, 63}, {0.25f, 32, 127, 127}, {0.5f, 49, 0, 255}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.X);
        Frame([&] {
            list->Update(f.Step);
            list->Render();
        });
        EXPECT_TRUE(Near(Pixel(f.X, 32), f.R, 0, f.B)) << std::hex << Pixel(f.X, 32);
        for (UINT other : {15u, 24u, 32u, 49u}) {
            if (other != f.X) {
                EXPECT_EQ(Pixel(other, 32), 0u) << other;
            }
        }
        EXPECT_EQ(Pixel(f.X, 20), 0u);
    }
    // Past its time limit the sprite is gone.
    Frame([&] {
        list->Update(0.5f);
        list->Render();
    });
    EXPECT_EQ(list->NumDrawn, 0);
    EXPECT_EQ(Pixel(49, 32), 0u);
}

TEST_F(PointSpriteGLTest, AScreenStripAndSeparateLinesDrawWhereTheirVerticesAre) {
    ZKLineList strip(3, false);
    strip.SetColor(0, 255, 0);
    strip.SetVertex(0, 8, 10);
    strip.SetVertex(1, 56, 10);
    strip.SetVertex(2, 56, 30);
    ZKLineList pairs(4, false);
    pairs.SetColor(255, 0, 255);
    pairs.SetVertex(0, 20, 40);
    pairs.SetVertex(1, 20, 60);
    pairs.SetVertex(2, 30, 50);
    pairs.SetVertex(3, 50, 50);
    Frame([&] {
        strip.Render();
        pairs.RenderList();
    });
    EXPECT_TRUE(Near(Pixel(30, 10), 0, 255, 0)) << std::hex << Pixel(30, 10);
    EXPECT_TRUE(Near(Pixel(56, 20), 0, 255, 0)) << std::hex << Pixel(56, 20);
    EXPECT_EQ(Pixel(30, 13), 0u);
    EXPECT_EQ(Pixel(52, 20), 0u);
    EXPECT_TRUE(Near(Pixel(20, 50), 255, 0, 255)) << std::hex << Pixel(20, 50);
    EXPECT_TRUE(Near(Pixel(40, 50), 255, 0, 255)) << std::hex << Pixel(40, 50);
    // The pairs are not joined: nothing from (20, 60) to (30, 50).
    EXPECT_EQ(Pixel(25, 55), 0u);
    EXPECT_EQ(Pixel(24, 50), 0u);
}

} // namespace

} // namespace PointSpriteGLTestFile
