// Point-sprite lists and line lists on the recording device: sprites age, fall
// under gravity, die at the time limit and cycle through their colour keys;
// the pool reuses dead slots; the vertex buffer holds exactly the live
// sprites; the point-sprite states and the line strip and line list draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_LineList.h"
#include "Core/Scene/ZK_PointSprite.h"
#include "Direct3D/D3D9Control.h"
#include "Support/RecordingEngine.h"

namespace PointSpriteTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

std::string RS(D3DRENDERSTATETYPE state, DWORD value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

class PointSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        list = static_cast<ZKPointSpriteList*>(
            ZK.CreateResource("sparks", ZK_RESOURCE_POINTSPRITELIST));
    }
    void TearDown() override { RecordingEngine::Stop(window); }
    // The points Update wrote into the buffer.
    std::vector<D3DXVECTOR3> Points() {
        std::vector<D3DXVECTOR3> points;
        void* locked = nullptr;
        EXPECT_EQ(list->Buffer->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
        for (int i = 0; i < list->NumDrawn; ++i) {
            D3DXVECTOR3 p;
            std::memcpy(&p, static_cast<BYTE*>(locked) + i * 16, 12);
            points.push_back(p);
        }
        list->Buffer->Unlock();
        return points;
    }
    static std::vector<std::string> Recorded() { return D3D9::RecordedCallTexts(); }
    static bool Has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    ZKPointSpriteList* list = nullptr;
    HWND window = nullptr;
};

TEST_F(PointSpriteTest, SpritesFallAgeAndDie) {
    EXPECT_EQ(list->Style, &ZK.AddRenderStyle);
    list->SetMaxSprites(4);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_NE(list->Buffer, nullptr);
    list->Buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS));

    // The default time limit of 0 kills every sprite on its first positive step.
    list->Add({0, 0, 0}, {0, 0, 0}, 0xFFFFFFFF);
    list->Update(0.5f);
    EXPECT_EQ(list->Sprites[0].Alive, 0);
    EXPECT_EQ(list->NumDrawn, 0);

    list->SetTimeLimit(3);
    list->SetGravity({0, -10, 0});
    list->Add({0, 5, 0}, {0, 0, 0}, 0xFFFFFFFF); // the dead slot is reused first
    list->Add({1, 0, 0}, {2, 0, 0}, 0xFFFFFFFF);
    EXPECT_EQ(list->HighWater, 2);
    list->Update(1);
    EXPECT_EQ(list->Sprites[0].Velocity, D3DXVECTOR3(0, -10, 0));
    EXPECT_EQ(list->Sprites[0].Position, D3DXVECTOR3(0, -5, 0)); // the new velocity moves it
    EXPECT_EQ(list->Sprites[1].Position, D3DXVECTOR3(3, -10, 0));
    EXPECT_EQ(Points(), (std::vector<D3DXVECTOR3>{{0, -5, 0}, {3, -10, 0}}));

    // One dies while the other still ages and moves in the same step.
    list->Sprites[0].Age = 2.5f;
    list->Update(1);
    EXPECT_EQ(list->Sprites[0].Alive, 0);
    EXPECT_EQ(list->Sprites[1].Age, 2.0f);
    EXPECT_EQ(list->Sprites[1].Position, D3DXVECTOR3(5, -30, 0));
    EXPECT_EQ(Points(), (std::vector<D3DXVECTOR3>{{5, -30, 0}}));
}

TEST_F(PointSpriteTest, AFullPoolRefusesAndADeadSlotIsTakenFirst) {
    list->SetMaxSprites(2);
    list->SetTimeLimit(10);
    list->Add({1, 0, 0}, {0, 0, 0}, 1);
    list->Add({2, 0, 0}, {0, 0, 0}, 2);
    list->Add({3, 0, 0}, {0, 0, 0}, 3);
    EXPECT_EQ(list->Sprites[0].Position.x, 1);
    EXPECT_EQ(list->Sprites[1].Position.x, 2);
    list->Sprites[0].Alive = 0;
    list->Add({4, 0, 0}, {0, 0, 0}, 4);
    EXPECT_EQ(list->Sprites[0].Position.x, 4);
    EXPECT_EQ(list->Sprites[0].Age, 0);
    EXPECT_EQ(list->HighWater, 2);
}

TEST_F(PointSpriteTest, ColourKeysBlendByAge) {
    list->SetMaxSprites(3);
    list->SetTimeLimit(10);
    list->SetColor(0, 255, 0, 0, 0);
    list->SetColor(1, 0, 0, 255, 1);
    list->SetColorCycle(1, 1);
    list->Add({0, 0, 0}, {0, 0, 0}, 0);
    list->Add({0, 0, 0}, {0, 0, 0}, 0);
    list->Sprites[1].Age = 1.75f;
    list->Update(0.25f);
    // Age 0.25: three quarters red, one quarter blue; past the last key: blue.
    EXPECT_EQ(list->Sprites[0].Color, 0xFFBF003Fu);
    EXPECT_EQ(list->Sprites[1].Color, 0xFF0000FFu);
    // Keys beyond the eight are refused; the last key is held within them.
    list->SetColor(8, 1, 2, 3, 4);
    list->SetColor(-1, 1, 2, 3, 4);
    list->SetColorCycle(1, 12);
    EXPECT_EQ(list->LastKey, 7);
    list->Update(0.25f);
    // Below key 0's time there is no earlier key: key 0's colour.
    list->SetColor(0, 0, 255, 0, 5);
    list->SetColorCycle(1, 1);
    list->Update(0.25f);
    EXPECT_EQ(list->Sprites[0].Color, 0xFF00FF00u);
}

TEST_F(PointSpriteTest, RenderDrawsTheLivePointsAsSpritesAndRestoresTheStates) {
    list->SetMaxSprites(8);
    list->SetTimeLimit(10);
    list->SetSize(4);
    list->SetLocation({1, 2, 3});
    ZK.Device->BeginScene();
    D3D9::EnableRecorder(true);
    list->Render(); // nothing updated yet: nothing drawn
    EXPECT_TRUE(Recorded().empty());
    for (int i = 0; i < 3; ++i)
        list->Add({float(i), 0, 0}, {0, 0, 0}, 0xFF00FF00);
    list->Update(0.1f);
    D3D9::ClearRecorder();
    const int draws = ZK.NumDrawCalls;
    list->Render();
    const std::vector<std::string> calls = Recorded();
    EXPECT_TRUE(Has(calls, "DrawPrimitive(1,0,3)")) << ::testing::PrintToString(calls);
    EXPECT_EQ(ZK.NumDrawCalls, draws + 1);
    for (const std::string& state :
         {RS(D3DRS_POINTSPRITEENABLE, TRUE), RS(D3DRS_POINTSCALEENABLE, TRUE),
          RS(D3DRS_POINTSIZE, Bits(4)), RS(D3DRS_POINTSCALE_A, Bits(0)),
          RS(D3DRS_POINTSCALE_C, Bits(1))})
        EXPECT_TRUE(Has(calls, state)) << state;
    // The others are on the device already (the cache sends nothing).
    EXPECT_EQ(ZK.RenderStates[D3DRS_POINTSIZE_MIN], Bits(1));
    EXPECT_EQ(ZK.RenderStates[D3DRS_POINTSCALE_B], Bits(0));
    EXPECT_TRUE(Has(calls, "SetFVF(0x42)")) << ::testing::PrintToString(calls);
    EXPECT_TRUE(
        Has(calls, "SetStreamSource(0," + std::to_string(D3D9::ObjectId(list->Buffer)) + ",0,16)"));
    EXPECT_EQ(ZK.RenderStates[D3DRS_POINTSPRITEENABLE], DWORD(FALSE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_POINTSCALEENABLE], DWORD(FALSE));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ALPHABLENDENABLE], DWORD(FALSE));
    EXPECT_EQ(ZK.WorldMatrix._42, 2.0f);
    ZK.Device->EndScene();
}

TEST_F(PointSpriteTest, LineListsDrawAStripOrSeparateLines) {
    ZKLineList lines(5, true);
    const D3DXVECTOR3 p(1, 2, 3);
    lines.SetVertex(4, &p);
    lines.SetVertex(5, &p); // past the end: ignored
    EXPECT_EQ(lines.WorldVertices[4].y, 2.0f);
    lines.SetColor(10, 20, 30);
    EXPECT_EQ(lines.WorldVertices[0].color, 0xFF0A141Eu);
    D3D9::EnableRecorder(true);
    ZK.Device->BeginScene();
    D3D9::ClearRecorder();
    lines.Render();
    EXPECT_TRUE(Has(Recorded(), "DrawPrimitiveUP(3,4,16)"));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZWRITEENABLE], DWORD(TRUE));
    // Separate lines: two of them; the depth states are left as they are.
    ZK.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    D3D9::ClearRecorder();
    lines.RenderList();
    EXPECT_TRUE(Has(Recorded(), "DrawPrimitiveUP(2,2,16)"));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZWRITEENABLE], DWORD(FALSE));
    // A screen list: 20-byte vertices, depth test off around the strip.
    ZKLineList screen(3, false);
    screen.SetVertex(1, 10, 20);
    EXPECT_EQ(screen.ScreenVertices[1].x, 10.0f);
    EXPECT_EQ(screen.ScreenVertices[1].rhw, 1.0f);
    D3D9::ClearRecorder();
    screen.Render();
    EXPECT_TRUE(Has(Recorded(), "DrawPrimitiveUP(3,2,20)"));
    EXPECT_EQ(ZK.RenderStates[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
    ZK.Device->EndScene();
}

} // namespace

} // namespace PointSpriteTestFile
