// Floating numbers drawn on the OpenGL back end: the frame's icons go in one
// call and paint what each text and its shadow drawn by themselves paint.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Direct3D/D3D9Control.h"
#include "Game/UI/HUD/HUDWorld.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Support/GoldenImage.h"

namespace DamageIconGLTestFile {

namespace {

class DamageIconGLTest : public HUDWorld {};

// Damage and income numbers as they float over a fight: some apart, two
// overlapping (a later one's shadow falls on an earlier one's text), faded
// to different alphas, one off the screen.
TEST_F(DamageIconGLTest, TheFramesIconsGoInOneCallWithThePixelsOfEachDrawnByItself) {
    Build();
    g_GameSettings.r_ScreenWidth = WindowWidth;
    g_GameSettings.r_ScreenHeight = WindowHeight;
    const struct {
        const char* Text;
        float X, Y;
        std::uint32_t Colour;
    } shown[] = {{"-25", 100.5f, 80.0f, 0xFF0000FFu},       {"+120", 400.0f, 300.25f, 0xFFFFFF00u},
                 {"-7 (40%)", 405.0f, 306.0f, 0x80FF00FFu}, {"-300", 700.0f, 500.0f, 0x40FF0000u},
                 {"+5", 1200.0f, 100.0f, 0xFFFFFF00u},      {"-18", 20.0f, 700.0f, 0xC000FF00u}};
    std::vector<std::unique_ptr<BLDamageIcon>> owned;
    std::list<BLDamageIcon*> icons;
    for (const auto& s : shown) {
        owned.push_back(std::make_unique<BLDamageIcon>());
        BLDamageIcon& icon = *owned.back();
        icon.m_sText = s.Text;
        icon.m_fScreenX = s.X;
        icon.m_fScreenY = s.Y;
        icon.m_Colour = s.Colour;
        icons.push_back(&icon);
    }
    Zelkor::ZKXFont* font = g_pMatchUI ? g_pMatchUI->GetFont(18) : nullptr;
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->D3DFont, nullptr);
    auto paint = [&](bool joined, std::uint64_t& calls) {
        ZK.NewFrame();
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0), D3D_OK);
        const std::uint64_t before = Platform::D3D9::DrawCount(ZK.Device).draws;
        if (joined) {
            BLDamageIcon::DrawAll(icons);
        } else {
            // Each icon as it was drawn alone: its shadow, then its text,
            // two calls of the font's own.
            for (const BLDamageIcon* icon : icons) {
                if (icon->m_fScreenX >= float(WindowWidth))
                    continue;
                const LONG x = LONG(icon->m_fScreenX), y = LONG(icon->m_fScreenY);
                RECT shadow{x + 2, y + 2, x + 102, y + 102}, text{x, y, x + 100, y + 100};
                font->D3DFont->DrawTextA(nullptr, icon->m_sText.c_str(), -1, &shadow, DT_NOCLIP,
                                         icon->m_Colour & 0xFF000000u);
                font->D3DFont->DrawTextA(nullptr, icon->m_sText.c_str(), -1, &text, DT_NOCLIP,
                                         icon->m_Colour);
            }
        }
        calls = Platform::D3D9::DrawCount(ZK.Device).draws - before;
        ZK.RenderFrame();
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    };
    // Five numbers on the screen, two calls each apart; every number shows.
    GoldenImage::ExpectJoinedPaintsAsApart(paint, 1u, 10u, 0x203040u, 5 * 40);

    // One by one without a sprite of the caller's, each is one call.
    ZK.NewFrame();
    const std::uint64_t before = Platform::D3D9::DrawCount(ZK.Device).draws;
    for (BLDamageIcon* icon : icons)
        icon->Draw(nullptr);
    EXPECT_EQ(Platform::D3D9::DrawCount(ZK.Device).draws - before, 5u);
    ZK.RenderFrame();
}

} // namespace

} // namespace DamageIconGLTestFile
