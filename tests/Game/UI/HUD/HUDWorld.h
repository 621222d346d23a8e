// A HUD on the OpenGL back end, headless: the generated interface pictures and
// texts in a private game root, a game interface with its templates, a local
// player, and a HUD whose view of the game (viewport, level kind, keys, clock)
// the test sets. Key operations, clicks and fatal reports are recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/Engine/ZK_Engine.h"
#include "Simulation/Match/BL_Player.h"
#include "Services/GUI/ZK_GUI.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Support/RecordingEngine.h"
#include "Support/RequireOpenGL.h"
#include "Support/TempFolder.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Window/WindowTest.h"

using Zelkor::ZK;
using Zelkor::ZKGUICheckbox;

// Answers the queries of BLHUDInterface from plain public fields, so a test can change the view,
// the clock or a flag between two calls and the next query sees it. The calls that would act on
// the game append to lists or a counter instead, in call order, and nothing here empties them.
class TestHUD : public BLHUDInterface {
public:
    float Width = 1024.0f, Height = 768.0f;
    bool MainMenu = false, Skirmish = false, Network = false;
    BLPlayer* Player = nullptr;
    std::string Root;
    std::vector<KeyOperation> Keys;
    std::vector<std::string> Fatals;
    int Clicks = 0;
    float Engine = 0.0f, Game = 0.0f;
    bool Console = false, Paused = false;

    float ViewWidth() const override { return Width; }
    float ViewHeight() const override { return Height; }
    bool InMainMenu() const override { return MainMenu; }
    bool InSkirmish() const override { return Skirmish; }
    bool InNetworkGame() const override { return Network; }
    BLPlayer* LocalPlayer() const override { return Player; }
    // Puts the slash in itself, so Root must come without a trailing one.
    std::string RootFolder(const std::string& relative) const override {
        return Root + "/" + relative;
    }
    void RunKeyOperation(KeyOperation operation) override { Keys.push_back(operation); }
    void PlayClick() override { ++Clicks; }
    void ReportFatal(const std::string& text) override { Fatals.push_back(text); }
    // Neither clock runs by itself: time stands still until a test writes the field.
    float EngineSeconds() const override { return Engine; }
    float GameSeconds() const override { return Game; }
    bool ConsoleOpen() const override { return Console; }
    bool GamePaused() const override { return Paused; }

    // The game clock's frame, the restore flag, the voice lines that exist
    // (path → length) and what was started and drawn.
    float FrameSeconds = 0.0f;
    bool Restoring = false;
    std::map<std::string, float> CueLengths;
    std::vector<std::string> Cues;
    struct DrawnText {
        std::string Text;
        int Rect[4];
        unsigned Format;
        std::uint32_t Colour, Shadow;
        int ShadowOffset;
    };
    std::vector<DrawnText> Texts;
    std::vector<BLUnit*> OnScreen;
    std::vector<D3DXVECTOR3> Jumps;
    void JumpCameraTo(const D3DXVECTOR3& point) override { Jumps.push_back(point); }
    std::vector<BLUnit*> UnitsOnScreen() const override { return OnScreen; }
    // A pause wins over the set frame time: with FrameSeconds 0.5 and Paused true this gives 0.
    float GameFrameSeconds() const override { return Paused ? 0.0f : FrameSeconds; }
    bool RestoringSavedGame() const override { return Restoring; }
    // Records the path even when no such line exists. A path absent from CueLengths gives -1,
    // which keeps it distinct from a line entered with length 0.
    float StartVoiceCue(const std::string& path) override {
        Cues.push_back(path);
        const auto found = CueLengths.find(path);
        return found == CueLengths.end() ? -1.0f : found->second;
    }
    void DrawHUDText(Zelkor::ZKXFont* font, const std::string& text, const int rect[4],
                     unsigned format, std::uint32_t colour, std::uint32_t shadow,
                     int shadowOffset) override {
        // The rectangle arrives as a pointer, so its four numbers are copied out one by one; the
        // record stays valid after the caller's array is gone.
        Texts.push_back(
            {text, {rect[0], rect[1], rect[2], rect[3]}, format, colour, shadow, shadowOffset});
        // The base class still draws, so recording a text does not take it off the picture.
        BLHUDInterface::DrawHUDText(font, text, rect, format, colour, shadow, shadowOffset);
    }
};

class HUDWorld : public testing::Test {
protected:
    // The real window's size, equal to TestHUD's default view. Build() with other numbers changes
    // only what the HUD is told, not this window.
    static constexpr int WindowWidth = 1024, WindowHeight = 768;

    // A skip or a failed ASSERT leaves this function early with the later members still null. A
    // derived SetUp carries on after the call unless it checks for that itself.
    void SetUp() override {
        REQUIRE_OPENGL();
        namespace fs = std::filesystem;
        Root = Folder.Path + "/root";
        const std::string made = std::string(ORVANE_BINARY_DIR) + "/Media/GUI";
        ASSERT_TRUE(fs::exists(made + "/HUD/MainPanel/main.dds")) << "the data tree is not made";
        // fs::copy creates the GUI folder but not its parent, so Media has to exist first.
        fs::create_directories(Root + "/Media");
        fs::copy(made, Root + "/Media/GUI", fs::copy_options::recursive);
        // This root ends in a slash, unlike Root and TestHUD::Root.
        g_GameSettings.RootDir = Root + "/";
        Window = RecordingEngine::StartOpenGL(WindowWidth, WindowHeight);
        ASSERT_NE(Window, nullptr);
        UI = std::make_unique<BLGameUI>();
        UI->LoadUITemplatesFrom(Root + "/Media/GUI/UITemplates.xml", float(WindowWidth),
                                float(WindowHeight));
        // Must precede MakeHUD(), which hands the HUD this raw pointer.
        Player = std::make_unique<BLPlayer>("local", 0);
        UI->m_pHUD = MakeHUD();
        ZK.GUI.Mouse = &GUIMouse;
    }
    // Also runs after a SetUp that stopped early, hence the check on Window. The HUD goes with UI
    // before the player it points to, and the engine stops last.
    void TearDown() override {
        ZK.GUI.Mouse = nullptr;
        UI.reset();
        Player.reset();
        if (Window)
            RecordingEngine::Stop(Window);
    }
    std::unique_ptr<TestHUD> MakeHUD() {
        auto hud = std::make_unique<TestHUD>();
        hud->Root = Root;
        hud->Player = Player.get();
        return hud;
    }
    // The cast holds only while m_pHUD is an object from MakeHUD().
    TestHUD& HUD() { return static_cast<TestHUD&>(*UI->m_pHUD); }
    // A HUD of the given view, built.
    TestHUD& Build(float width = 1024.0f, float height = 768.0f) {
        HUD().Width = width;
        HUD().Height = height;
        // EXPECT, since an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(HUD().Initialize());
        return HUD();
    }
    // The platform's mouse: the events go through the window layer's pump
    // into the engine's mouse, and the GUI delivers the click at its next paint.
    void Pump() {
        MSG msg;
        // The null window handle takes the messages of every window of this thread, until the
        // queue is empty.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ZK.Input.Mouse.HandleMessages(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    void Frame() {
        GUIMouse.Update();
        ZK.GUI.Desktop.Paint(1.0f);
    }
    // A full click (press, frame, release, frame) at the element's centre;
    // button 1 left, 3 right.
    void Click(const Zelkor::ZKGUIElement* element, int button = 1) {
        // Whole-number halves: an element at x 10 with width 33 is clicked at 26.
        const int x = element->x + element->Width / 2, y = element->y + element->Height / 2;
        using namespace Platform::WindowTest;
        // The move gets a frame of its own, so the GUI has seen the mouse at the new place before
        // the button goes down.
        InjectMouseMove(Window, x, y);
        Pump();
        Frame();
        InjectMouseButton(Window, button, true, x, y);
        Pump();
        Frame();
        InjectMouseButton(Window, button, false, x, y);
        Pump();
        Frame();
    }
    // Counts the engine's texture list, or gives 0 when there is no such list.
    static int Textures() {
        Zelkor::ZKResourceList* list = Zelkor::ZK.GetResourceList(Zelkor::ZK_RESOURCE_TEXTURE);
        return list ? list->GetNumResources() : 0;
    }

    TempFolder Folder;
    std::string Root;
    HWND Window = nullptr;
    std::unique_ptr<BLGameUI> UI;
    std::unique_ptr<BLPlayer> Player;
    Zelkor::ZKGUIMouse GUIMouse;
    using ZKTexture = Zelkor::ZKTexture;
};
