// The HUD's texts from the game: the screen-message queue with its fade and
// place, mission messages with their voice cues, portraits, paging and the
// message window that waits for its scrolling text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Direct3D/D3D9Control.h"
#include "HUDWorld.h"
#include "Support/GoldenImage.h"
#include "Rendering/Materials/ZK_Material.h"
#include "UI/Frame/SE_ScrolledText.h"

namespace HUDMessagesTestFile {

namespace {

constexpr unsigned Centred = 0x111, WordBreak = 0x110;

class HUDMessagesTest : public HUDWorld {
protected:
    // The screen messages drawn since the last call, in drawing order.
    std::vector<TestHUD::DrawnText> ScreenLines() {
        std::vector<TestHUD::DrawnText> lines;
        for (const TestHUD::DrawnText& text : HUD().Texts)
            if (text.Format == Centred && text.ShadowOffset == 2)
                lines.push_back(text);
        HUD().Texts.clear();
        return lines;
    }
    const TestHUD::DrawnText* Drawn(const std::string& text) const {
        for (const TestHUD::DrawnText& drawn : static_cast<TestHUD&>(*UI->m_pHUD).Texts)
            if (drawn.Text == text)
                return &drawn;
        return nullptr;
    }
    std::string Text(const char* key) const { return UI->FindUITemplate(key, true)->Text; }
};

TEST_F(HUDMessagesTest, FiveMessagesInOneFrameKeepTheLastFourOldestOnTop) {
    TestHUD& hud = Build();
    for (const char* text : {"one", "two", "three", "four", "five"})
        hud.AddScreenMessage(text, 5.0f, 0xFF00FF00u);
    hud.FrameSeconds = 0.1f;
    hud.Update(1.0f); // the frame's own step draws them
    const auto lines = ScreenLines();
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[] = {"two", "three", "four", "five"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].Text, expected[i]);
        EXPECT_EQ(lines[i].Rect[0], 512 - 223);
        EXPECT_EQ(lines[i].Rect[2], 512 + 373);
        EXPECT_EQ(lines[i].Rect[1], 100 + 35 * i);
        EXPECT_EQ(lines[i].Rect[3], 135 + 35 * i);
        EXPECT_EQ(lines[i].Colour, 0xFF00FF00u);
        EXPECT_EQ(lines[i].Shadow, 0xFF000000u);
    }
}

// The lines and their shadows go in one call, and the picture is the one
// each text drawn by itself (shadow, then line, in a call of its own) gives.
TEST_F(HUDMessagesTest, TheLinesAndTheirShadowsGoInOneCallWithTheSamePixels) {
    TestHUD& hud = Build();
    for (const char* text : {"Unit lost", "Building complete", "Under attack"})
        hud.AddScreenMessage(text, 5.0f, 0xFF40FF40u);
    Zelkor::ZKXFont* font = g_pBLGameUI->GetFont(20);
    ASSERT_NE(font, nullptr);
    auto paint = [&](bool joined, std::uint64_t& calls) {
        ZK.NewFrame();
        EXPECT_EQ(ZK.Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0), D3D_OK);
        const std::uint64_t before = Platform::D3D9::DrawCount(ZK.Device).draws;
        if (joined) {
            hud.DrawScreenMessages();
        } else {
            for (const TestHUD::DrawnText& line : ScreenLines())
                hud.BLHUDInterface::DrawHUDText(font, line.Text, line.Rect, line.Format,
                                                line.Colour, line.Shadow, line.ShadowOffset);
        }
        calls = Platform::D3D9::DrawCount(ZK.Device).draws - before;
        ZK.RenderFrame();
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    };
    GoldenImage::ExpectJoinedPaintsAsApart(paint, 1u, 3u, 0x203040u, 3 * 50); // every line shows
}

TEST_F(HUDMessagesTest, AMessageFadesInItsLastQuarterAndGoesBelowZero) {
    // The fade by the share of time left: from full opacity when the last
    // quarter begins down to nothing, never a sudden drop to a dim line.
    const struct {
        float Left, Duration;
        std::uint32_t Alpha;
    } fades[] = {{4.0f, 4.0f, 255}, {1.0f, 4.0f, 255}, {0.96f, 4.0f, 244}, {0.5f, 4.0f, 127},
                 {0.3f, 4.0f, 76},  {0.0f, 4.0f, 0},   {5.0f, 4.0f, 255}};
    for (const auto& fade : fades)
        EXPECT_EQ(BLHUDInterface::ScreenMessageAlpha(fade.Left, fade.Duration), fade.Alpha)
            << fade.Left;

    // Half-second frames over a 4-s message: opaque for 3 s, then half
    // faded, and gone on the frame its time goes below 0.
    TestHUD& hud = Build();
    hud.AddScreenMessage("fading", 4.0f, 0xFFFFFFFFu);
    hud.FrameSeconds = 0.5f;
    std::vector<std::uint32_t> alphas;
    for (int frame = 0; frame < 10; ++frame) {
        hud.DrawScreenMessages();
        const auto lines = ScreenLines();
        alphas.push_back(lines.empty() ? 999u : lines[0].Colour >> 24);
    }
    const std::vector<std::uint32_t> expected = {255, 255, 255, 255, 255, 255, 127, 0, 999, 999};
    EXPECT_EQ(alphas, expected);
    EXPECT_TRUE(hud.m_vScreenMessages.empty());
}

TEST_F(HUDMessagesTest, PausedNothingExpires) {
    TestHUD& hud = Build();
    hud.AddScreenMessage("waiting", 1.0f, 0xFFFFFFFFu);
    hud.ShowMissionMessage("A line.", 2.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.Paused = true;
    hud.FrameSeconds = 5.0f;
    for (int frame = 0; frame < 20; ++frame) {
        hud.DrawScreenMessages();
        hud.PaintMessageWindow();
    }
    const auto lines = ScreenLines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back().Colour >> 24, 255u);
    EXPECT_TRUE(hud.m_bMessageWindowOpen);
    EXPECT_EQ(hud.m_fMessageTimeLeft, 2.0f);
}

TEST_F(HUDMessagesTest, WithACounterOnScreenTheFirstLineMovesDown) {
    TestHUD& hud = Build(1280.0f, 1024.0f);
    hud.AddScreenMessage("below the counter", 3.0f, 0xFFFFFFFFu);
    hud.m_bCounterShown = true;
    hud.DrawScreenMessages();
    auto lines = ScreenLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Rect[1], 155);
    EXPECT_EQ(lines[0].Rect[3], 190);
    EXPECT_EQ(lines[0].Rect[0], 640 - 223);
    // The frame's end clears the mark: the next frame draws at 100 again.
    hud.Update(1.0f);
    hud.DrawScreenMessages();
    lines = ScreenLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().Rect[1], 100);
}

TEST_F(HUDMessagesTest, ATooLongMessageIsReportedAndCut) {
    TestHUD& hud = Build();
    hud.AddScreenMessage(std::string(255, 'a'), 2.0f, 0xFFFFFFFFu);
    EXPECT_TRUE(hud.Fatals.empty());
    hud.AddScreenMessage(std::string(300, 'b'), 2.0f, 0xFFFFFFFFu);
    ASSERT_EQ(hud.Fatals.size(), 1u);
    EXPECT_EQ(hud.Fatals[0], "iMessage.length() <= 255");
    ASSERT_EQ(hud.m_vScreenMessages.size(), 2u);
    EXPECT_EQ(hud.m_vScreenMessages[1].sText, std::string(255, 'b'));
}

TEST_F(HUDMessagesTest, EveryTemplateWithTheTextSpeaksAndTheLastCueSetsTheTime) {
    TestHUD& hud = Build();
    // Two templates of the table that share their text.
    std::map<std::string, std::vector<std::string>> byText;
    for (int i = 0; i < UI->GetUITemplateCount(); ++i)
        if (const BLUITemplate* entry = UI->GetUITemplate(i); entry && !entry->Text.empty())
            byText[entry->Text].push_back(entry->Name);
    std::string text;
    std::vector<std::string> names;
    for (const auto& [candidate, owners] : byText)
        if (owners.size() == 2) {
            text = candidate;
            names = owners;
            break;
        }
    ASSERT_FALSE(text.empty()) << "no two templates share a text";
    const std::string first = "cues\\" + names[0] + ".wav", second = "cues\\" + names[1] + ".wav";
    hud.CueLengths = {{first, 3.25f}, {second, 1.5f}};
    hud.ShowMissionMessage(text, 10.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    EXPECT_EQ(hud.Cues, (std::vector<std::string>{first, second}));
    EXPECT_EQ(hud.m_fMessageTimeLeft, 1.5f);

    // The second cue missing: the first one's length stands.
    hud.Cues.clear();
    hud.CueLengths.erase(second);
    hud.ShowMissionMessage(text, 10.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    EXPECT_EQ(hud.Cues.size(), 2u);
    EXPECT_EQ(hud.m_fMessageTimeLeft, 3.25f);

    // No template with the text: nothing plays and the caller's time stands.
    hud.Cues.clear();
    hud.ShowMissionMessage(text + " ", 7.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    EXPECT_TRUE(hud.Cues.empty());
    EXPECT_EQ(hud.m_fMessageTimeLeft, 7.0f);

    // While a saved game is restored: no sound, the caller's time.
    hud.Restoring = true;
    hud.ShowMissionMessage(text, 10.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    EXPECT_TRUE(hud.Cues.empty());
    EXPECT_EQ(hud.m_fMessageTimeLeft, 10.0f);
    EXPECT_EQ(hud.m_vMessageTexts.size(), 4u);
    EXPECT_EQ(hud.m_iCurrentMessage, 3);
}

TEST_F(HUDMessagesTest, PagingMovesThroughTheHistoryAndLabelsOnlyAwayFromTheEnds) {
    TestHUD& hud = Build();
    hud.ShowMissionMessage("first", 10.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.ShowMissionMessage("second", 10.0f, 0xFFC8C8FFu, 0xC8006400u, 54);
    hud.ShowMissionMessage("third", 10.0f, 0xFF000000u, 0x64282828u, 54);
    const std::string next = Text("HUDTxtNext"), prev = Text("HUDTxtPrev");
    const auto paint = [&] {
        hud.Texts.clear();
        hud.PaintMessageWindow();
    };
    paint();
    // The newest on display: only the way back is labelled, on "HUDBtnNextMsg".
    EXPECT_EQ(Drawn(next), nullptr);
    const TestHUD::DrawnText* back = Drawn(prev);
    ASSERT_NE(back, nullptr);
    // Its button's left edge, unless the font's text would then run into
    // the forward label: it then ends a gap short of it.
    ASSERT_NE(hud.m_pMessageFont, nullptr);
    RECT bounds{0, 0, 0, 0};
    hud.m_pMessageFont->DrawTextA(nullptr, prev.c_str(), -1, &bounds, DT_CALCRECT | DT_SINGLELINE,
                                  0);
    EXPECT_LE(back->Rect[0], hud.m_pBtnNextMsg->x);
    EXPECT_LE(back->Rect[0] + (bounds.right - bounds.left) + BLHUDInterface::PageLabelGap,
              hud.m_pBtnPrevMsg->x);
    EXPECT_EQ(BLHUDInterface::PageLabelLeft(100, 50, 30), 100);
    EXPECT_EQ(BLHUDInterface::PageLabelLeft(100, 50, 49), 95);
    EXPECT_EQ(back->Format, WordBreak);
    EXPECT_EQ(back->Colour & 0xFFFFFFu, 0xC7C7C7u);

    // A forward click at the newest only resets the time.
    hud.m_fMessageTimeLeft = 1.0f;
    BLHUDInterface::OnCommandButton(hud.m_pBtnPrevMsg, &hud);
    EXPECT_EQ(hud.m_iCurrentMessage, 2);
    EXPECT_EQ(hud.m_fMessageTimeLeft, 5.0f);

    BLHUDInterface::OnCommandButton(hud.m_pBtnNextMsg, &hud);
    EXPECT_EQ(hud.m_iCurrentMessage, 1);
    paint();
    ASSERT_NE(Drawn(next), nullptr);
    EXPECT_EQ(Drawn(next)->Rect[0], hud.m_pBtnPrevMsg->x);
    EXPECT_NE(Drawn(prev), nullptr);
    ASSERT_NE(hud.m_pMessageTextWindow, nullptr);
    EXPECT_EQ(hud.m_pMessageTextWindow->m_Params.dwColour, 0xFFC8C8FFu);

    BLHUDInterface::OnCommandButton(hud.m_pBtnNextMsg, &hud);
    BLHUDInterface::OnCommandButton(hud.m_pBtnNextMsg, &hud); // stays at the oldest
    EXPECT_EQ(hud.m_iCurrentMessage, 0);
    paint();
    EXPECT_NE(Drawn(next), nullptr);
    EXPECT_EQ(Drawn(prev), nullptr);

    BLHUDInterface::OnCommandButton(hud.m_pBtnPrevMsg, &hud); // "HUDBtnPrevMsg" goes newer
    EXPECT_EQ(hud.m_iCurrentMessage, 1);
}

// The text window's scroll arrows are the HUD's pictures: each of them is
// found, whatever folder the GUI had before.
TEST_F(HUDMessagesTest, TheScrollArrowsFindTheirImages) {
    TestHUD& hud = Build();
    ZK.GUI.SetPath(Root + "/Media/GUI");
    hud.ShowMissionMessage("Hold the bridge.", 0.5f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.FrameSeconds = 1.0f;
    hud.PaintMessageWindow();
    ASSERT_NE(hud.m_pMessageTextWindow, nullptr);
    for (Zelkor::ZKGUICheckbox* arrow :
         {hud.m_pMessageTextWindow->m_pBtnUp, hud.m_pMessageTextWindow->m_pBtnDown}) {
        ASSERT_NE(arrow, nullptr);
        EXPECT_NE(arrow->CheckTexture, nullptr) << arrow->Name;
        EXPECT_NE(arrow->UncheckTexture, nullptr) << arrow->Name;
        EXPECT_NE(arrow->MouseOverTexture, nullptr) << arrow->Name;
    }
    EXPECT_EQ(ZK.GUI.Path, Root + "/Media/GUI");
}

TEST_F(HUDMessagesTest, TheWindowStaysWhileItsTextScrollsAndClosesAfter) {
    TestHUD& hud = Build();
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "A line of a long report from the front, ";
    hud.ShowMissionMessage(text, 0.5f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.FrameSeconds = 1.0f;
    hud.PaintMessageWindow();
    ASSERT_NE(hud.m_pMessageTextWindow, nullptr);
    ASSERT_FALSE(hud.m_pMessageTextWindow->IsFinished()) << "the text must scroll";
    int frames = 1;
    while (hud.m_bMessageWindowOpen && frames < 2000) {
        EXPECT_EQ(hud.m_fMessageTimeLeft, 0.0f);
        hud.PaintMessageWindow();
        ++frames;
    }
    EXPECT_GT(frames, 5);
    EXPECT_FALSE(hud.m_bMessageWindowOpen);
    EXPECT_EQ(hud.m_pMessageTextWindow, nullptr);
    EXPECT_EQ(hud.m_pBtnPrevMsg->Visible, 0);
    EXPECT_EQ(hud.m_pBtnNextMsg->Visible, 0);
}

TEST_F(HUDMessagesTest, TheStatisticsWindowClosesTheMessage) {
    TestHUD& hud = Build();
    hud.ShowMissionMessage("A long stay.", 60.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.PaintMessageWindow();
    EXPECT_TRUE(hud.m_bMessageWindowOpen);
    // Any window will do: the HUD only asks whether one is open.
    struct OpenWindow : BLStatisticsWindow {};
    UI->m_pStatisticsWindow = std::make_unique<OpenWindow>();
    hud.PaintMessageWindow();
    EXPECT_FALSE(hud.m_bMessageWindowOpen);
    EXPECT_EQ(hud.m_fMessageTimeLeft, 0.0f);
    UI->m_pStatisticsWindow.reset();
}

TEST_F(HUDMessagesTest, PortraitsComeFromTheUnitOrHeroTablesAndBadIdsShowNone) {
    TestHUD& hud = Build();
    ASSERT_GE(hud.m_vHeroIcons.size(), 2u);
    ASSERT_NE(hud.m_vUnitIcons[3], nullptr);
    const struct {
        int Icon;
        ZKTexture* Expected;
    } cases[] = {
        {3, hud.m_vUnitIcons[3]},
        {0x10000001, hud.m_vHeroIcons[1]},
        {54, nullptr},
        {-1, nullptr},
        {0x10000000 + static_cast<int>(hud.m_vHeroIcons.size()), nullptr},
        {0x7FFFFFFF, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hud.MessagePortrait(c.Icon), c.Expected) << std::hex << c.Icon;

    // With a portrait the text moves right by the icon's width and 5 for
    // the paint only.
    const int left = hud.m_rcMessageText[0];
    hud.ShowMissionMessage("From the hero.", 10.0f, 0xFFFFFFFFu, 0xC8006400u, 0x10000001);
    hud.PaintMessageWindow();
    EXPECT_EQ(hud.m_pMessageIcon->Texture, hud.m_vHeroIcons[1]);
    EXPECT_EQ(hud.m_pMessageIcon->Visible, 1);
    ASSERT_NE(hud.m_pMessageTextWindow, nullptr);
    EXPECT_EQ(hud.m_pMessageTextWindow->m_Params.fLeft,
              static_cast<float>(left + hud.m_pMessageIcon->Width + 5));
    EXPECT_EQ(hud.m_rcMessageText[0], left);

    hud.ShowMissionMessage("No face.", 10.0f, 0xFFFFFFFFu, 0xC8006400u, 54);
    hud.PaintMessageWindow();
    EXPECT_EQ(hud.m_pMessageTextWindow->m_Params.fLeft, static_cast<float>(left));
}

TEST_F(HUDMessagesTest, InCinematicModeTheLineGoesToTheLowerBand) {
    TestHUD& hud = Build();
    hud.ShowMissionMessage("Across the band.", 10.0f, 0xFFC8C8FFu, 0xC8006400u, 0x10000000);
    hud.AddScreenMessage("not in the band", 5.0f, 0xFFFFFFFFu);
    hud.m_pMainPanelWindow->Visible = 0;
    hud.Update(1.0f);
    const TestHUD::DrawnText* line = Drawn("Across the band.");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Rect[0], 80);
    EXPECT_EQ(line->Rect[1], static_cast<int>(768.0f - 96.0f + 10.0f));
    EXPECT_EQ(line->Rect[2], 1024 - 41);
    EXPECT_EQ(line->Colour, 0xFFC8C8FFu);
    EXPECT_EQ(line->Format, WordBreak);
    EXPECT_EQ(Drawn("not in the band"), nullptr);
    hud.m_pMainPanelWindow->Visible = 1;
}

} // namespace

} // namespace HUDMessagesTestFile
