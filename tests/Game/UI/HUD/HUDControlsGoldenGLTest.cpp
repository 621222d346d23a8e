// What the OpenGL back end draws of the HUD's controls, against golden crops
// (each channel within 6 on 99.5 % of the pixels): the objectives window on
// its second page, both pages of the in-game menu, a two-line tooltip at the
// right edge and the bottom panels half way down. Large crops are kept
// smaller (averages of 2 x 2 or 4 x 4 pixels).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Direct3D/D3D9Control.h"
#include "HUDWorld.h"
#include "Support/MatchObjectives.h"
#include "Support/GoldenImage.h"

namespace HUDControlsGoldenGLTestFile {

namespace {

// Paints a frame through the real device, reads the back buffer and compares a rectangle of it
// with a stored picture. The tests differ in how they set up the HUD before that.
class HUDControlsGoldenGLTest : public HUDWorld {
protected:
    // One frame: the GUI and what the HUD's update draws over it.
    std::vector<std::uint32_t> Paint(TestHUD& hud) {
        ZK.NewFrame();
        EXPECT_EQ(
            ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
            D3D_OK);
        // Without the letter-box no bars can cover the controls, and the zero time step below
        // keeps the HUD's timed movements where the test put them.
        hud.m_fLetterbox = 0.0f;
        hud.Update(0.0f);
        ZK.RenderFrame();
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    }
    // Cuts the rectangle out of the frame, averages each step x step block into one pixel and
    // compares the result with the file of that name. A width or height that step does not divide
    // loses its last pixels.
    static void ExpectGolden(const std::vector<std::uint32_t>& frame, int x, int y, int w, int h,
                             int step, const std::string& name) {
        // The loops below index the frame without further checks, so a frame of another size has
        // to stop here.
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(WindowWidth) * WindowHeight);
        const int cw = w / step, ch = h / step;
        std::vector<std::uint32_t> crop(static_cast<std::size_t>(cw) * ch);
        for (int cy = 0; cy < ch; ++cy)
            for (int cx = 0; cx < cw; ++cx) {
                int sum[3] = {0, 0, 0};
                for (int dy = 0; dy < step; ++dy)
                    for (int dx = 0; dx < step; ++dx) {
                        const std::uint32_t p =
                            frame[static_cast<std::size_t>(y + cy * step + dy) * WindowWidth + x +
                                  cx * step + dx];
                        // Sums the three low bytes separately, so colours do not spill into each
                        // other. The top byte is left out and stays 0 in the crop.
                        for (int c = 0; c < 3; ++c)
                            sum[c] += int((p >> (8 * c)) & 255);
                    }
                std::uint32_t value = 0;
                for (int c = 0; c < 3; ++c)
                    value |= std::uint32_t(sum[c] / (step * step)) << (8 * c);
                crop[static_cast<std::size_t>(cy) * cw + cx] = value;
            }
        GoldenImage::ExpectMatches(crop, cw, ch,
                                   std::string(ORVANE_TEST_DATA) + "/Game/UI/HUD/" + name, name);
    }
    void MoveMouse(int x, int y) {
        // The event is only injected here; pumping the messages delivers it before the next frame
        // is drawn.
        Platform::WindowTest::InjectMouseMove(Window, x, y);
        Pump();
    }
};

TEST_F(HUDControlsGoldenGLTest, ObjectivesWindowOnItsSecondPage) {
    g_GameSettings.r_ShowHUD = 1;
    TestHUD& hud = Build();
    UI->m_Pregame.Create(); // the buttons' labels
    for (int i = 0; i < 12; ++i)
        MatchObjectives::Give("Primary objective " + std::to_string(i + 1), "", true);
    MatchObjectives::Give("Secondary objective", "Reach the ridge before the convoy.", false);
    // Twelve primary objectives take the indices 0 to 11, so 12 is the secondary one with the
    // longer text.
    UI->GetObjective(12)->m_pBtnSelection->Ticked = 1;
    // Drops the messages gathered so far, so that none is painted into the crop.
    hud.m_vScreenMessages.clear();
    UI->OpenObjectivesWindow();
    hud.m_iObjectivesScroll = 2;
    MoveMouse(5, 5);
    Paint(hud); // the lines are placed by the first frame
    const Zelkor::ZKGUIBitmap* back = hud.m_pObjectivesBackground;
    ExpectGolden(Paint(hud), back->x, back->y, back->Width, back->Height, 2,
                 "ObjectivesSecondPage.bmp");
    UI->CloseObjectivesWindow();
}

TEST_F(HUDControlsGoldenGLTest, BothPagesOfTheIngameMenu) {
    g_GameSettings.r_ShowHUD = 1;
    TestHUD& hud = Build();
    MoveMouse(5, 5);
    hud.ShowIngameMainMenu(true);
    // The menu's column: from the first entry's left to the lowest entry.
    int left = 1024, top = 768, right = 0, bottom = 0;
    // Takes in all entries, visible or not, so one rectangle serves both pages.
    for (const ZKGUICheckbox* button : hud.m_apIngameMenuButtons) {
        left = std::min(left, button->x);
        top = std::min(top, button->y);
        right = std::max(right, button->x + button->Width);
        bottom = std::max(bottom, button->y + button->Height);
    }
    // The corner is rounded down and the size up to even numbers, so the 2 x 2 blocks come out
    // whole: a width of 101 becomes 102, one of 100 stays.
    left -= left % 2;
    top -= top % 2;
    const int w = (right - left + 1) / 2 * 2, h = (bottom - top + 1) / 2 * 2;
    ExpectGolden(Paint(hud), left, top, w, h, 2, "IngameMenuMain.bmp");
    // Calls the handler of entry 2 directly, without a mouse click, to open the options page.
    BLHUDInterface::OnIngameMenuButton(hud.m_apIngameMenuButtons[2], nullptr);
    for (ZKGUICheckbox* button : hud.m_apIngameMenuButtons) {
        // The fades are done.
        button->FadeSpeed = 0.0f;
        // Entries 8 to 11 make up the options page; any other still visible is hidden at once.
        if (button->Visible && button != hud.m_apIngameMenuButtons[8] &&
            button != hud.m_apIngameMenuButtons[9] && button != hud.m_apIngameMenuButtons[10] &&
            button != hud.m_apIngameMenuButtons[11])
            button->Visible = 0;
    }
    ExpectGolden(Paint(hud), left, top, w, h, 2, "IngameMenuOptions.bmp");
    hud.ShowIngameMainMenu(false);
    ZK.Input.Mouse.SetCursor(0);
}

TEST_F(HUDControlsGoldenGLTest, TwoLineTooltipAtTheRightEdge) {
    TestHUD& hud = Build();
    MoveMouse(1000, 300);
    ZK.NewFrame();
    ASSERT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0),
              D3D_OK);
    // Drawn straight into the frame instead of through Paint, so the HUD's update adds nothing to
    // the picture.
    hud.DrawTooltip("Rifleman (q)\nPrice: 100");
    ZK.RenderFrame();
    const auto box =
        BLHUDInterface::LayoutTooltip("Rifleman (q)\nPrice: 100", 1000, 300, 1024, 768);
    // The box ends at the mouse's x instead of starting there, as it would not fit between 1000
    // and the screen's edge at 1024.
    EXPECT_EQ(box.Left + box.Width, 1000);
    // The crop begins 2 pixels outside the background's corner and is kept at full size, because
    // small text would blur in an average.
    ExpectGolden(GoldenImage::BackBufferPixels(WindowWidth, WindowHeight), box.BackX - 2,
                 box.BackY - 2, box.Width + 10, box.Height + 8, 1, "TooltipRightEdge.bmp");
}

TEST_F(HUDControlsGoldenGLTest, PanelsHalfHidden) {
    g_GameSettings.r_ShowHUD = 1;
    g_GameSettings.g_HUDAutohide = 1;
    TestHUD& hud = Build();
    MoveMouse(500, 100);
    hud.FrameSeconds = 0.25f;
    // Four frames of 0.25 s make one second of hiding, after which the offset must be exactly 90.
    for (int i = 0; i < 4; ++i)
        hud.Render();
    ASSERT_EQ(hud.m_fAutohideOffset, 90.0f);
    // The lowest 240 rows, from y = 528, shrink by 4 to a picture of 256 x 60.
    ExpectGolden(Paint(hud), 0, 768 - 240, 1024, 240, 4, "PanelsHalfHidden.bmp");
}

} // namespace

} // namespace HUDControlsGoldenGLTestFile
