// The window-and-frame-loop framework under the game: the main window, the
// single-instance lock, the screen-size rules, the message pump and the frame
// loop. It calls the game through its virtual operations; WinMain is the
// program's entry (BL_WinMain.cpp).
#pragma once

#include <string>

#include "System/Win32.h"
#include "Window/Window.h"

class ZKApplication {
public:
    ZKApplication();
    virtual ~ZKApplication();
    ZKApplication(const ZKApplication&) = delete;
    ZKApplication& operator=(const ZKApplication&) = delete;

    virtual int Init(int netMode, const char* hostAddress) {
        (void)netMode;
        (void)hostAddress;
        return 0;
    }
    virtual void FrameMove() {}
    virtual void FrameMoveNet() {}
    virtual void Render() {}
    virtual void OnFrameEnd() {}
    virtual void ShowDebugInfo() {}
    virtual int Cleanup() { return 0; }
    virtual int Create(HINSTANCE instance);
    virtual int Run();
    virtual LRESULT MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void SetEngineActive(bool active);
    virtual void Close();
    virtual bool IsNetGame() const = 0;
    virtual bool IsServer() const = 0;
    virtual bool IsRemotePlayerConnected() const = 0;

    static LRESULT WndProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // SIGTERM and SIGINT close the program as its window's close does, and
    // stop a running script first (no frame would end it otherwise); the
    // program ends within a second whatever holds its thread, and a second
    // signal ends it at once. Called before the window layer starts.
    static void CatchStopSignals();

    // Step 5 of Create: the window size from the settings and the desktop;
    // 0, or -1 after the refusal box.
    int ApplyScreenRules(int desktopWidth, int desktopHeight);
    // The network switches of a lower-cased command line: 1 "/server", else 2
    // "/connect=" with the address up to the next blank, else 0.
    static int ParseNetworkSwitches(const std::string& lowerLine, std::string* address);
    // The part of Run after the message: one frame when the pump peeks and the
    // device is usable (in an editor mode with the engine inactive, one pass in
    // ten). True when a frame ran.
    bool RunPass();

    // The desktop size; tests replace it with a fake desktop.
    using DesktopSizeFunction = void (*)(int* width, int* height);
    static DesktopSizeFunction s_GetDesktopSize;

    bool m_bQuit = false;
    bool m_bPeekMessages = false;
    bool m_bMinimized = false;
    bool m_bMaximized = false;
    HANDLE m_hMutex = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hWnd = nullptr;
    std::string m_strTitle = "Veltara";
    std::string m_strMenuName;
    int m_iWindowX = 0, m_iWindowY = 0;
    int m_iWidth = 1024, m_iHeight = 768;
    bool m_bWindowed = true;
    // The size came from the desktop this start (first start): the display
    // mode may then be the nearest smaller one.
    bool m_bScreenAutoDetected = false;

protected:
    // The editor mode of the derived application (0: playing).
    virtual int GetEditorMode() const { return 0; }
    void CloseMutex();

private:
    int m_iEditorFrameCountdown = 0;
};

// The one application object; the window procedure reaches it here.
extern ZKApplication* g_pApplication;

// The process command line as Windows would give it; main sets it.
std::string& ProcessCommandLine();

// Cuts a command line into at most 32 arguments (the program path first) in a
// static buffer of 1024 characters; the pointers stay valid until the next call.
struct SplitArguments {
    static constexpr int MaxArguments = 32;
    char* Argv[MaxArguments];
    int Argc;
};
const SplitArguments& SplitCommandLine(const char* commandLine);
