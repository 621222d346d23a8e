// The pre-game interface on the OpenGL back end, headless: the generated
// interface pictures and texts in a private game root, user folders with the
// profile manager (profile "Player"), a game interface whose pre-game
// interface asks a recording environment, and the platform's mouse and typed
// text delivered as the window's messages. The network screens search
// through a test double that no network sees.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/SE_UserProfileManager.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Engine/ZK_Engine.h"
#include "Game/Foundation/UserFolders.h"
#include "PregameNetDoubles.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Support/GoldenImage.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Menus/BL_PregameElements.h"
#include "UI/Menus/BL_PregameInterface.h"
#include "Window/Window.h"
#include "Presentation/Input/BL_Input.h"
#include "Window/WindowTest.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;
using Zelkor::ZKGUIElement;

// Records what the interface asks of the game.
class TestEnvironment : public BLPregameEnvironment {
public:
    float Width = 1024.0f, Height = 768.0f;
    bool MainMenu = true;
    int Clicks = 0, NetworkStops = 0, Levels = 2;
    std::vector<float> Speeds;
    std::vector<std::string> Requests, Servers, Clients, Music;
    std::vector<int> Loads, Applied;
    SkirmishRequest Skirmish;
    bool Quit = false, Relaunch = false, SaveWorks = true, NetworkWorks = true;
    std::vector<std::string> Texts;
    // Beside each text: its rectangle (left, top, right, bottom), format and
    // colour.
    std::vector<std::array<int, 4>> Rects;
    std::vector<unsigned> Formats;
    std::vector<std::uint32_t> Colours;

    float ViewWidth() const override { return Width; }
    float ViewHeight() const override { return Height; }
    bool InMainMenu() const override { return MainMenu; }
    bool Drawing() const override { return true; }
    void PlayClick() override { ++Clicks; }
    void StopNetworkGame() override { ++NetworkStops; }
    void ChangeSpeed(float speed, float) override { Speeds.push_back(speed); }
    // As the application's request, it clears the skirmish choice.
    void RequestLoadLevel(const std::string& name) override {
        Requests.push_back(name);
        Skirmish = SkirmishRequest();
    }
    std::string CurrentLevel() const override { return "level60"; }
    SkirmishRequest GetSkirmishRequest() const override { return Skirmish; }
    void SetSkirmishRequest(const SkirmishRequest& request) override { Skirmish = request; }
    void RequestQuit() override { Quit = true; }
    void RequestRelaunch() override { Relaunch = Quit = true; }
    // A save that works writes the slot's record as the application does.
    bool SaveGame(int slot, const std::string& name) override {
        if (SaveWorks && g_GameUI)
            g_GameUI->WriteSaveSlotInfo(name, slot);
        return SaveWorks;
    }
    void LoadGameFromSlot(int slot) override { Loads.push_back(slot); }
    bool StartServer(const std::string& name) override {
        Servers.push_back(name);
        return NetworkWorks;
    }
    bool StartClient(const std::string& address) override {
        Clients.push_back(address);
        return NetworkWorks;
    }
    // A change of the display needs a restart, as the application decides.
    void ApplySettings(int flags) override {
        Applied.push_back(flags);
        if ((flags & (1 | 2 | 4 | 8 | 128)) && g_GameUI)
            g_GameUI->SetState(BL_UI_RESTART_REQUIRED);
    }
    int NumLevelsAccessible() const override { return Levels; }
    void PlayMusic(const std::string& path) override { Music.push_back(path); }
    void DrawText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                  unsigned format, std::uint32_t colour, std::uint32_t shadow,
                  int shadowOffset) override {
        Texts.push_back(text);
        Rects.push_back({rect[0], rect[1], rect[2], rect[3]});
        Formats.push_back(format);
        Colours.push_back(colour);
        BLPregameEnvironment::DrawText(font, text, rect, format, colour, shadow, shadowOffset);
    }
};

class PregameWorld : public testing::Test {
protected:
    static constexpr int WindowWidth = 1024, WindowHeight = 768;

    void SetUp() override {
        REQUIRE_OPENGL();
        namespace fs = std::filesystem;
        Root = Folders.Temp.Path + "/root";
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media";
        ASSERT_TRUE(fs::exists(made + "/GUI/Pregame/Dialog/MsgBoxOk.tga"))
            << "the data tree is not made";
        fs::create_directories(Root + "/Media/ProfileTemplate");
        fs::copy(made + "/GUI", Root + "/Media/GUI", fs::copy_options::recursive);
        fs::copy(std::string(ORVANE_TEST_DATA) + "/../Media/ProfileTemplate",
                 Root + "/Media/ProfileTemplate", fs::copy_options::recursive);
        g_GameSettings.RootDir = Root + "/";
        g_GameSettings.IsMainMenu = 1;
        Window = RecordingEngine::StartOpenGL(WindowWidth, WindowHeight);
        ASSERT_NE(Window, nullptr);
        ZK.RegisterErrorHandler([](const char*, const char*) {});
        Profiles = std::make_unique<SEUserProfileManager>();
        ZK.GUI.Mouse = &GUIMouse;
        SleepCount::Reset();
        PreviousSleepHook = Platform::SetSleepHook(&SleepCount::Hook);
    }
    void TearDown() override {
        Platform::SetSleepHook(PreviousSleepHook);
        ZK.GUI.Mouse = nullptr;
        UI.reset();
        Profiles.reset();
        if (Window)
            RecordingEngine::Stop(Window);
        ZK.RegisterErrorHandler(nullptr);
    }
    // The interface of a main-menu level (or of a game level, whose HUD
    // window then exists), built.
    BLPregameInterface& Build(bool mainMenu = true) {
        Env.MainMenu = mainMenu;
        g_GameSettings.IsMainMenu = mainMenu ? 1 : 0;
        if (!UI)
            UI = std::make_unique<BLGameUI>();
        UI->LoadUITemplatesFrom(Root + "/Media/GUI/UITemplates.xml", float(WindowWidth),
                                float(WindowHeight));
        if (!mainMenu)
            ZK.GUI.WindowCreate("HUDMainPanelWindow");
        UI->m_Pregame.m_pEnvironment = &Env;
        UI->m_Pregame.m_pNetEnvironment = &NetEnv;
        // The interface's texture format (with alpha), as the level load sets it.
        ZK.SetTextureFormat(16);
        UI->ReadSaveSlotsInfo();
        EXPECT_TRUE(UI->m_Pregame.Create());
        return UI->m_Pregame;
    }
    BLPregameInterface& P() { return UI->m_Pregame; }
    int State() const { return UI->GetState(); }

    // The window's messages, as the program's window procedure hands them on:
    // the mouse for the engine, typed text and keys for the interface's edit
    // box, whose keys the game's input (when given) then passes over.
    void Pump(BLInput* input = nullptr) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ZK.Input.Mouse.HandleMessages(msg.hwnd, msg.message, msg.wParam, msg.lParam);
            if (UI)
                if (const int taken =
                        UI->m_Pregame.OnKeyboardMessage(msg.message, msg.wParam, msg.lParam);
                    taken && input)
                    input->PassOverPress(taken);
        }
    }
    void Type(const char* utf8) {
        Platform::WindowTest::InjectText(Window, utf8);
        Pump();
    }
    void Frame() {
        GUIMouse.Update();
        ZK.GUI.Desktop.Paint(1.0f);
    }
    // A full click at the element's centre through the GUI.
    void Click(const ZKGUIElement* element) {
        const int x = element->x + element->Width / 2, y = element->y + element->Height / 2;
        using namespace Platform::WindowTest;
        InjectMouseMove(Window, x, y);
        Pump();
        Frame();
        InjectMouseButton(Window, 1, true, x, y);
        Pump();
        Frame();
        InjectMouseButton(Window, 1, false, x, y);
        Pump();
        Frame();
    }
    static bool Shown(const ZKGUIElement* element) { return PregameElements::IsShown(element); }
    // The names of the shown elements of the main-menu window, sorted.
    std::vector<std::string> ShownNames() const {
        std::vector<std::string> names;
        for (const ZKGUIElement* element : UI->m_Pregame.m_pMainMenuWindow->Elements)
            if (Shown(element))
                names.push_back(element->Name);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> ProfileNames() const {
        return {Profiles->m_Profiles.begin(), Profiles->m_Profiles.end()};
    }

    // The frame at a quarter of its size (each pixel the mean of 4 x 4)
    // against the golden picture of that name in the tests' folder: each channel
    // within 6 on 99.5 % of the pixels. A missing or failing golden leaves
    // this run's picture in the temporary folder.
    static void ExpectGolden(const std::vector<std::uint32_t>& frame, const std::string& name,
                             const std::string& folder = "Game/UI/Menus/") {
        constexpr int w = WindowWidth / 4, h = WindowHeight / 4;
        ASSERT_EQ(frame.size(), static_cast<std::size_t>(WindowWidth) * WindowHeight);
        std::vector<std::uint32_t> actual(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t sum[3] = {0, 0, 0};
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx) {
                        const std::uint32_t p = frame[(y * 4 + dy) * WindowWidth + x * 4 + dx];
                        for (int c = 0; c < 3; ++c)
                            sum[c] += (p >> (8 * c)) & 255;
                    }
                actual[y * w + x] = (sum[2] / 16) << 16 | (sum[1] / 16) << 8 | sum[0] / 16;
            }
        GoldenImage::ExpectMatches(actual, w, h,
                                   std::string(ORVANE_TEST_DATA) + "/" + folder + name, name);
    }

    UserFolders Folders;
    std::string Root;
    HWND Window = nullptr;
    std::unique_ptr<SEUserProfileManager> Profiles;
    std::unique_ptr<BLGameUI> UI;
    TestEnvironment Env;
    TestNetEnvironment NetEnv;
    Platform::SleepHook PreviousSleepHook = nullptr;
    Zelkor::ZKGUIMouse GUIMouse;
};
