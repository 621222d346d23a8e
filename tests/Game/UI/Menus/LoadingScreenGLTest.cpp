// The loading screen on the OpenGL back end, headless: the progress bar by
// its alpha reference (0 % shows nothing, 100 % everything), the bar's place
// at two screen widths, the start button's clicks from the platform's mouse
// and Enter key, the briefing's two clicks, and a restored game's start.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Direct3D/D3D9Control.h"
#include "Missions/BL_Mission.h"
#include "PregameWorld.h"
#include "Rendering/Textures/ZK_Texture.h"
#include "Services/Input/ZK_Input.h"
#include "Support/GoldenImage.h"
#include "Window/WindowInject.h"

namespace LoadingScreenGLTestFile {

namespace {

// The game interface with the loading screen's view of the game recorded.
class LoadingUI : public BLGameUI {
public:
    // Voices counts the times the briefing voice is asked for and Ends the times the screen is
    // told to end; the click tests read their results from these two.
    int Voices = 0, Ends = 0;
    bool VoicePlaying = false, RealEnd = false;
    void StartBriefingVoice() override { ++Voices; }
    bool BriefingVoicePlaying() const override { return VoicePlaying; }
    void EndLoadingScreen() override {
        ++Ends;
        // With RealEnd false the end is only counted, so the images stay loaded and one test can
        // click the same screen several times.
        if (RealEnd)
            BLGameUI::EndLoadingScreen();
    }
};

// Neither override calls the base, so OnStart and Init are only counted. The restored-game test
// never hands the mission to the application; the one start it expects shows that constructing it
// is enough for it to be found.
class RecordingMission : public BLMission {
public:
    int Starts = 0, Inits = 0;
    void OnStart() override { ++Starts; }
    void Init() override { ++Inits; }
};

// A texture resource of one flat colour.
Zelkor::ZKTexture* Flat(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr int size = 8;
    auto* pixels = static_cast<unsigned char*>(ZK.malloc(size * size * 4));
    for (int i = 0; i < size * size; ++i) {
        // Four bytes a pixel: pixel 9, the second of the second row, starts at byte 36. The fourth
        // byte is alpha, 255 for opaque.
        pixels[i * 4] = r;
        pixels[i * 4 + 1] = g;
        pixels[i * 4 + 2] = b;
        pixels[i * 4 + 3] = 255;
    }
    return ZK.AddTexture32(name, pixels, size, size);
}

// Sums the three low bytes, 0 to 765, and leaves out the top one, so a pixel counts as lit
// whichever colour it has.
int Brightness(std::uint32_t pixel) {
    return int(pixel & 255) + int((pixel >> 8) & 255) + int((pixel >> 16) & 255);
}

class LoadingScreenGLTest : public PregameWorld {
protected:
    void SetUp() override {
        PregameWorld::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be asked for here before anything is built on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        // L() casts UI to LoadingUI without a check, so UI must hold this type before any test
        // body runs.
        UI = std::make_unique<LoadingUI>();
        Build(false);
        const std::string images = std::string(ORVANE_BINARY_DIR) + "/Media/Textures/Interface/";
        // As the level load makes them: one level, the interface's format (with alpha).
        ZK.Settings.MipLevels = 1;
        ZK.SetTextureFormat(16);
        UI->m_pLoadingBackground = Flat("LoadingBlack", 0, 0, 0);
        UI->m_pLoadingBar = ZK.LoadTexture((images + "LoadingBar.tga").c_str(), 0);
        UI->m_pLevelLoaded = ZK.LoadTexture((images + "LevelLoaded.tga").c_str(), 0);
        UI->m_pLevelLoadedActive = ZK.LoadTexture((images + "LevelLoadedActive.tga").c_str(), 0);
        // Bar() reads the width and height of this texture, so the tests stop here when it did not
        // load.
        ASSERT_NE(UI->m_pLoadingBar, nullptr);
        ZK.Input.InitializeDevices(0);
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a skipped or failed SetUp too, so this line can also be
        // reached without InitializeDevices.
        ZK.Input.FreeDevices();
        BLGameApplication::SetCurrent(nullptr);
        PregameWorld::TearDown();
    }
    LoadingUI& L() { return static_cast<LoadingUI&>(*UI); }
    std::vector<std::uint32_t> Draw(int progress, bool loaded) {
        // The order matters: the injected events are pumped, the devices then read once, and only
        // then does the screen look for a click. One Draw is therefore one frame of input.
        Pump();
        ZK.Input.ReadDevices();
        UI->DrawLoadingScreen(progress, loaded);
        EXPECT_EQ(Platform::D3D9::ProgramFailures(), 0u);
        return GoldenImage::BackBufferPixels(WindowWidth, WindowHeight);
    }
    void Bar(int rect[4]) {
        BLGameUI::LoadingBarRect(1024.0f, 768.0f, UI->m_pLoadingBar->Width,
                                 UI->m_pLoadingBar->Height, rect);
    }
    // Rows follow each other without padding, so at a width of 1024 the pixel (3, 2) is number 2 *
    // 1024 + 3 = 2051. x and y are not checked against the window.
    static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<std::size_t>(y) * WindowWidth + x];
    }
    // down is 1 for a press, 0 for a release and negative for a move alone.
    void Mouse(int x, int y, int down) {
        // The engine's mouse takes its place from moves alone.
        using namespace Platform::WindowTest;
        InjectMouseMove(Window, x, y);
        if (down >= 0)
            InjectMouseButton(Window, 1, down != 0, x, y);
    }
};

TEST_F(LoadingScreenGLTest, TheBarRectangleAtTwoWidths) {
    int rect[4];
    BLGameUI::LoadingBarRect(1024.0f, 768.0f, 512, 16, rect);
    // The numbers fit a bar drawn at 1.2 times its width and centred: 512 * 1.2 = 614.4, and 512 -
    // 307.2 - 20 gives 184. The right end is 184 + 614 - 20 = 778.
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{184, 698, 778, 738}));
    BLGameUI::LoadingBarRect(1280.0f, 1024.0f, 512, 16, rect);
    // At 1280 the shift of 20 is gone: 640 - 307.2 gives 332, and 332 + 614 = 946. The top stays
    // 70 above the bottom edge, 1024 - 70 = 954, as 768 - 70 = 698 before.
    EXPECT_EQ(std::vector<int>(rect, rect + 4), (std::vector<int>{332, 954, 946, 994}));
    BLGameUI::LoadingBarRect(1278.0f, 720.0f, 100, 10, rect);
    EXPECT_EQ(rect[0], 639 - 60 - 20) << "below 1279 pixels the bar moves 20 to the left";
}

TEST_F(LoadingScreenGLTest, ProgressZeroShowsNoFillAndAHundredShowsAll) {
    int bar[4];
    Bar(bar);
    // The middle row stays clear of the upper and lower edges of the picture; every seventh pixel
    // along it is enough to find a gap or a stray fill.
    const int row = (bar[1] + bar[3]) / 2;
    const std::vector<std::uint32_t> none = Draw(0, false);
    for (int x = bar[0]; x < bar[2]; x += 7)
        EXPECT_EQ(At(none, x, row), 0u) << x;
    const std::vector<std::uint32_t> all = Draw(100, false);
    // Two pixels are left out at each end, so the bar's own edge may be dark without failing the
    // test.
    for (int x = bar[0] + 2; x < bar[2] - 2; x += 7)
        EXPECT_GT(Brightness(At(all, x, row)), 0) << x;
    // Outside the rectangle nothing is drawn.
    EXPECT_EQ(At(all, bar[0] - 3, row), 0u);
    EXPECT_EQ(At(all, bar[2] + 3, row), 0u);
    EXPECT_EQ(At(all, (bar[0] + bar[2]) / 2, bar[1] - 3), 0u);
    // Half way: the left part only.
    const std::vector<std::uint32_t> half = Draw(50, false);
    // At 50 the fill must end between the two samples: one quarter of the width is lit and three
    // quarters is still black.
    const int width = bar[2] - bar[0];
    EXPECT_GT(Brightness(At(half, bar[0] + width / 4, row)), 0);
    EXPECT_EQ(At(half, bar[0] + width * 3 / 4, row), 0u);
    // The default style is as it was.
    EXPECT_EQ(ZK.DefaultRenderStyle.AlphaTestEnable, 0);
    EXPECT_EQ(ZK.DefaultRenderStyle.AlphaRef, 1);
    EXPECT_EQ(ZK.DefaultRenderStyle.ZEnable, 1);
    // And after a start-button frame, the last one before play: every later
    // frame begins with this style.
    Draw(0, true);
    EXPECT_EQ(ZK.DefaultRenderStyle.ZEnable, 1);
    EXPECT_EQ(ZK.DefaultRenderStyle.ZWriteEnable, 1);
}

TEST_F(LoadingScreenGLTest, ClicksAreReleasesOverTheButtonOrOfEnter) {
    int bar[4];
    Bar(bar);
    const int cx = (bar[0] + bar[2]) / 2, cy = (bar[1] + bar[3]) / 2;
    // Holding the button over it does nothing.
    Mouse(cx, cy, -1);
    Mouse(cx, cy, 1);
    // Several frames, because a screen that took the held state for a click would end on any one
    // of them.
    for (int i = 0; i < 3; ++i)
        Draw(0, true);
    EXPECT_EQ(L().Ends, 0);
    // Released over it: a click (no briefing: the screen ends).
    Mouse(cx, cy, 0);
    Draw(0, true);
    EXPECT_EQ(L().Ends, 1);
    // Pressed elsewhere, released over it: a click.
    Mouse(10, 10, 1);
    // This frame lets the screen see the press away from the bar before the release comes over it;
    // without it both would fall into one frame.
    Draw(0, true);
    Mouse(cx, cy, 0);
    Draw(0, true);
    EXPECT_EQ(L().Ends, 2);
    // Pressed over it, released elsewhere: none.
    Mouse(cx, cy, 1);
    Draw(0, true);
    Mouse(10, 10, 0);
    Draw(0, true);
    // Ends adds up over the whole test, so 2 again means that this release was not counted.
    EXPECT_EQ(L().Ends, 2);
    // Enter's release clicks wherever the mouse is.
    Platform::WindowTest::InjectScancode(Window, 40, true); // Return
    Draw(0, true);
    EXPECT_EQ(L().Ends, 2) << "the press is not the click";
    Platform::WindowTest::InjectScancode(Window, 40, false);
    Draw(0, true);
    EXPECT_EQ(L().Ends, 3);
}

TEST_F(LoadingScreenGLTest, ABriefingTakesTwoClicks) {
    std::filesystem::create_directories(Root + "/Media/Levels/level60");
    TempFolder::Write(Root + "/Media/Levels/level60/Briefing.txt", std::string("Line one\r\n"));
    g_GameSettings.LevelName = "level60";
    int bar[4];
    Bar(bar);
    const int cx = (bar[0] + bar[2]) / 2, cy = (bar[1] + bar[3]) / 2;
    // The voice is reported as playing throughout, so the second click has to end the screen
    // without waiting for it.
    L().VoicePlaying = true;
    // A whole click takes two frames, since press and release are each drawn once. The move comes
    // first so that the pointer is already over the bar.
    auto click = [&] {
        Mouse(cx, cy, -1);
        Mouse(cx, cy, 1);
        Draw(0, true);
        Mouse(cx, cy, 0);
        Draw(0, true);
    };
    click();
    EXPECT_TRUE(UI->m_bBriefingShown);
    EXPECT_EQ(L().Voices, 1);
    EXPECT_EQ(L().Ends, 0);
    EXPECT_FALSE(UI->m_vBriefingLines.empty());
    click();
    EXPECT_EQ(L().Ends, 1);
    // RealEnd is false here, so the base EndLoadingScreen never ran: the lines are cleared by the
    // click itself.
    EXPECT_TRUE(UI->m_vBriefingLines.empty());
    EXPECT_EQ(L().Voices, 1);
}

TEST_F(LoadingScreenGLTest, ARestoredGameStartsItsMission) {
    BLGameApplication app;
    app.m_Viewport.Open(0, 0, WindowWidth - 1, WindowHeight - 1);
    // The two flags are set by hand to the state of a level loaded from a save whose loading
    // screen is still up.
    app.m_bLevelFromSave = true;
    app.m_bLoadingScreenShown = true;
    RecordingMission mission;
    // The base has to run this time, as the mission's start, the cleared flag and the freed images
    // all come from it.
    L().RealEnd = true;
    Platform::WindowTest::InjectScancode(Window, 40, true);
    Draw(0, true);
    Platform::WindowTest::InjectScancode(Window, 40, false);
    Draw(0, true);
    EXPECT_EQ(L().Ends, 1);
    EXPECT_EQ(mission.Starts, 1);
    EXPECT_EQ(mission.Inits, 0) << "a restored mission is not set up again";
    EXPECT_FALSE(app.m_bLoadingScreenShown);
    EXPECT_EQ(UI->m_pLoadingBar, nullptr) << "the images are freed";
}

TEST_F(LoadingScreenGLTest, GoldenFramesAtHalfAndWithTheBriefing) {
    const std::string images = std::string(ORVANE_BINARY_DIR) + "/Media/Textures/Interface/";
    // The flat black texture from SetUp is released before its pointer is overwritten.
    ZK.DeleteResource(UI->m_pLoadingBackground);
    UI->m_pLoadingBackground = ZK.LoadTexture((images + "StartScreenlevel60.dds").c_str(), 0);
    UI->m_pLoadingBack = ZK.LoadTexture((images + "LoadingBack.tga").c_str(), 0);
    ASSERT_NE(UI->m_pLoadingBackground, nullptr);
    UI->m_pLoadingFontLarge = ZK.CreateXFont(34, 0, 800, 1, FALSE, 1, 7, 0, 0, "Arial");
    UI->m_pLoadingFontSmall = ZK.CreateXFont(24, 0, 400, 1, FALSE, 1, 7, 0, 0, "Arial");
    g_GameSettings.LevelName = "level60";
    // The pointer is parked in a corner, off the bar, so that both pictures are taken with the
    // mouse in the same known place.
    Mouse(4, 4, -1);
    ExpectGolden(Draw(50, false), "Loading50.bmp");

    std::filesystem::create_directories(Root + "/Media/Levels/level60");
    TempFolder::Write(
        Root + "/Media/Levels/level60/Briefing.txt",
        std::string("Commander,\r\nthe crossing must be held.\r\n\r\nGood luck.\r\n"));
    // The text is loaded directly instead of by a click, so the briefing is up without a press, a
    // release or the voice.
    UI->m_bBriefingShown = UI->LoadBriefingText();
    ASSERT_TRUE(UI->m_bBriefingShown);
    // A fixed scroll puts the lines at a chosen height, where waiting for them to scroll in would
    // tie the picture to the time passed.
    UI->m_fBriefingScroll = 300.0f;
    ExpectGolden(Draw(0, true), "LoadingBriefing.bmp");
    EXPECT_EQ(L().Ends, 0);
}

} // namespace

} // namespace LoadingScreenGLTestFile
