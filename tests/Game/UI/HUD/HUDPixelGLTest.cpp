// What the OpenGL back end draws of the command panel: a cooling button's
// mask multiplies (darkens) only the part of the cooldown still to run, as
// its own alpha reference says, and the grey overlay of a disabled button
// shows its image at half brightness.
#include <cstdint>
#include <memory>
#include <vector>

#include "Direct3D/D3D9Control.h"
#include "HUDWorld.h"
#include "Support/GoldenImage.h"
#include "Units/Model/BL_Unit.h"

namespace {

int Brightness(std::uint32_t pixel) {
    return int(pixel & 255) + int((pixel >> 8) & 255) + int((pixel >> 16) & 255);
}

class HUDPixelGLTest : public HUDWorld {
protected:
    std::vector<std::uint32_t> Paint() {
        ZK.NewFrame();
        EXPECT_EQ(
            ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
            D3D_OK);
        ZK.GUI.Desktop.Paint(0.0f);
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    }
    std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * WindowWidth + x];
    }
};

TEST_F(HUDPixelGLTest, TheCooldownMaskDarkensOnlyWhatIsStillToRun) {
    TestHUD& hud = Build();
    for (Zelkor::ZKGUIElement* element : hud.m_pMainPanelWindow->Elements)
        element->Visible = 0;
    BLUnit angel;
    angel.m_iUnitType = 2;
    angel.m_iUnitKind = BLUnitKind::Infantry;
    angel.m_iPlayer = 0;
    angel.m_iActiveState = 1;
    angel.m_fCurrentMana = 25.0f; // half way: alpha reference 127
    const BLHUDCommandButton& stopTime = hud.m_vCommandButtons[BLHUDInterface::CmdStopTimeButton];
    hud.UpdateCommandButtons({&angel});
    ASSERT_EQ(stopTime.m_pCooldown->Visible, 1);
    const int x = stopTime.m_pButton->x, y = stopTime.m_pButton->y;
    // Left of the centre the mask's sweep is past half (still to run), right of it not.
    const int leftX = x + 10, rightX = x + 38, rowY = y + 24;
    stopTime.m_pCooldown->Visible = 0;
    const std::vector<std::uint32_t> plain = Paint();
    stopTime.m_pCooldown->Visible = 1;
    const std::vector<std::uint32_t> masked = Paint();
    ASSERT_GT(Brightness(At(plain, leftX, rowY)), 60);
    EXPECT_LT(Brightness(At(masked, leftX, rowY)), Brightness(At(plain, leftX, rowY)) * 6 / 10);
    EXPECT_EQ(At(masked, rightX, rowY), At(plain, rightX, rowY));
    // Ready: the mask goes and the button shows plain.
    angel.m_fCurrentMana = 60.0f;
    hud.UpdateCommandButtons({&angel});
    EXPECT_EQ(At(Paint(), leftX, rowY), At(plain, leftX, rowY));
}

TEST_F(HUDPixelGLTest, TheDisabledOverlayShowsItsImageAtHalfBrightness) {
    TestHUD& hud = Build();
    for (Zelkor::ZKGUIElement* element : hud.m_pMainPanelWindow->Elements)
        element->Visible = 0;
    const BLHUDCommandButton& unitOut = hud.m_vCommandButtons[BLHUDInterface::CmdUnitOutButton];
    const int x = unitOut.m_pButton->x + 5, y = unitOut.m_pButton->y + 24;
    unitOut.m_pButton->Visible = 1;
    const std::vector<std::uint32_t> plain = Paint();
    unitOut.m_pButton->Visible = 0;
    unitOut.m_pDisabled->Visible = 1;
    const std::vector<std::uint32_t> grey = Paint();
    const std::uint32_t a = At(plain, x, y), b = At(grey, x, y);
    ASSERT_GT(Brightness(a), 60);
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(int((b >> shift) & 255), int((a >> shift) & 255) * 128 / 255, 2) << shift;
}

} // namespace
