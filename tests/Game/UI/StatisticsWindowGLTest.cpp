// A golden frame of the statistics window after a won match of the humans, as
// the game interface paints it each frame over a plain background (the mouse
// away from the button): the generated picture, the counters of both players,
// the play time and the result line.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Direct3D/D3D9Control.h"
#include "Game/UI/Menus/PregameWorld.h"
#include "Simulation/Match/BL_Player.h"
#include "UI/Frame/BL_StatisticsWindow.h"
#include "UI/Frame/BL_UITemplate.h"
#include "Core/Fonts/ZK_XFont.h"
#include "Services/GUI/ZK_GUIControls.h"

namespace {

// The game's own answers but for the two players and the sounds.
class GoldenStatistics : public BLStatisticsEnvironment {
public:
    const BLPlayer* Players[2] = {nullptr, nullptr};
    const BLPlayer* Player(int index) const override {
        return index == 0 || index == 1 ? Players[index] : nullptr;
    }
    void PlayNamedSound(const std::string&) override {}
    void PlayMusic(const std::string&) override {}
};

// The game's answers with another screen size, keeping what the window drew.
class SizedStatistics : public GoldenStatistics {
public:
    struct Drawn {
        Zelkor::ZKXFont* Font;
        std::string Text;
        RECT Rect;
        unsigned Format;
    };
    float Width = 1024.0f, Height = 768.0f;
    std::vector<Drawn> Texts;
    float ScreenWidth() const override { return Width; }
    float ScreenHeight() const override { return Height; }
    void DrawText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                  unsigned format, std::uint32_t colour, std::uint32_t shadow,
                  int offset) override {
        Texts.push_back({font, text, {rect[0], rect[1], rect[2], rect[3]}, format});
        GoldenStatistics::DrawText(font, text, rect, format, colour, shadow, offset);
    }
};

class StatisticsWindowGLTest : public PregameWorld {
protected:
    void SetUp() override {
        PregameWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Build(false);
        Platform::WindowTest::InjectMouseMove(Window, 4, 4);
        Pump();
        Demons.m_iCombatSide = 0;
        Humans.m_iCombatSide = 1;
        Demons.m_Statistics = {1200.0f, 35, 31, 18, 6, 5, 2};
        Humans.m_Statistics = {3725.9f, 48, 18, 31, 9, 2, 5};
        Statistics.Players[0] = &Demons;
        Statistics.Players[1] = &Humans;
        BLStatisticsWindow::s_pEnvironment = &Statistics;
    }
    void TearDown() override {
        if (UI)
            UI->m_pStatisticsWindow.reset();
        BLStatisticsWindow::s_pEnvironment = nullptr;
        PregameWorld::TearDown();
    }
    std::vector<std::uint32_t> Settle() {
        for (int i = 0; i < 4; ++i) {
            ZK.NewFrame();
            EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF28303C,
                                       1.0f, 0),
                      D3D_OK);
            GUIMouse.Update();
            UI->Update(1.0f);
            ZK.RenderFrame();
        }
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    }

    BLPlayer Demons, Humans;
    GoldenStatistics Statistics;
    SizedStatistics Sized;
};

// The result line is the screen's title: in the window's font it fits its
// band on one line (a longer text wrapped above and below the band, and the
// band's frame cut it to its middle word).
TEST_F(StatisticsWindowGLTest, EachResultTitleFitsItsBand) {
    for (const bool victory : {true, false}) {
        SCOPED_TRACE(victory ? "victory" : "defeat");
        UI->SetState(BL_UI_STATISTICS);
        UI->ShowStatistics(victory, 1, victory ? 3 : 0);
        BLStatisticsWindow* window = UI->m_pStatisticsWindow.get();
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->m_pFont, nullptr);
        ASSERT_NE(window->m_pBackground, nullptr);
        const float unit = float(WindowHeight) / 1024.0f;
        const int bx = window->m_pBackground->x, by = window->m_pBackground->y;
        const RECT band{int(200 * unit + float(bx)), int(83 * unit + float(by)),
                        int(619 * unit + float(bx)), int(155 * unit + float(by))};
        const BLUITemplate* title =
            UI->FindUITemplate(victory ? "HUDTxtMsgBoxWin" : "HUDTxtMsgBoxLoose");
        ASSERT_NE(title, nullptr);
        RECT measured = band;
        window->m_pFont->DrawTextA(nullptr, title->Text.c_str(), -1, &measured, DT_CALCRECT | 0x15,
                                   0xFFFFFFFF);
        EXPECT_LE(measured.bottom - measured.top, band.bottom - band.top) << title->Text;
        EXPECT_LE(measured.right - measured.left, band.right - band.left) << title->Text;
    }
}

// Where a text drawn centred in its rectangle lies on the screen, and how many
// lines it takes.
struct Extent {
    int Left, Right, Lines;
};
Extent DrawnExtent(const SizedStatistics::Drawn& drawn) {
    RECT line = drawn.Rect, bounds = drawn.Rect;
    drawn.Font->DrawTextA(nullptr, "A", -1, &line, DT_CALCRECT, 0xFFFFFFFF);
    drawn.Font->DrawTextA(nullptr, drawn.Text.c_str(), -1, &bounds,
                          DT_CALCRECT | (drawn.Format & ~DWORD(DT_NOCLIP)), 0xFFFFFFFF);
    const int width = bounds.right - bounds.left;
    const int centre = (drawn.Rect.left + drawn.Rect.right) / 2;
    return {centre - width / 2, centre + width / 2,
            (bounds.bottom - bounds.top) / std::max<int>(1, line.bottom - line.top)};
}

// Every counter's label reads whole, on one line, between the two numbers of
// its row, at the smallest window the game opens and at its first-start
// screen: the labels' face is wider than the rows were laid out for, and a
// label wrapped to two lines was cut by its row's height.
TEST_F(StatisticsWindowGLTest, EveryCounterLabelReadsWholeBetweenItsNumbers) {
    const char* const labels[] = {"StatUnitsBuilt",    "StatUnitsLost",
                                  "StatEnemiesKilled", "StatBuidlingsBuilt",
                                  "StatBuidlingsLost", "StatEnemyBuildingsKilled"};
    SizedStatistics& sized = Sized;
    sized.Players[0] = &Demons;
    sized.Players[1] = &Humans;
    BLStatisticsWindow::s_pEnvironment = &sized;
    for (const auto& [width, height] : {std::pair{800.0f, 600.0f}, std::pair{1024.0f, 768.0f}}) {
        SCOPED_TRACE(std::to_string(int(width)) + " x " + std::to_string(int(height)));
        sized.Width = width;
        sized.Height = height;
        UI->SetState(BL_UI_STATISTICS);
        UI->ShowStatistics(false, 1, 0);
        sized.Texts.clear();
        Settle();
        const auto& texts = sized.Texts;
        for (const char* key : labels) {
            const BLUITemplate* label = UI->FindUITemplate(key);
            ASSERT_NE(label, nullptr) << key;
            const auto found = std::find_if(texts.begin(), texts.end(), [&](const auto& drawn) {
                return drawn.Text == label->Text;
            });
            ASSERT_NE(found, texts.end()) << key;
            ASSERT_LT(found + 2, texts.end()) << key;
            const Extent text = DrawnExtent(*found);
            EXPECT_EQ(text.Lines, 1) << label->Text;
            if (!(found->Format & DT_NOCLIP)) {
                EXPECT_TRUE(text.Left >= found->Rect.left && text.Right <= found->Rect.right)
                    << label->Text;
            }
            // The numbers of the row follow its label: the left, then the right.
            EXPECT_LT(DrawnExtent(found[1]).Right, text.Left) << label->Text;
            EXPECT_GT(DrawnExtent(found[2]).Left, text.Right) << label->Text;
        }
    }
}

TEST_F(StatisticsWindowGLTest, AVictoryOfTheHumans) {
    UI->SetState(BL_UI_STATISTICS);
    UI->ShowStatistics(true, 1, 3);
    ExpectGolden(Settle(), "StatisticsVictory.bmp", "Game/UI/");
}

} // namespace
