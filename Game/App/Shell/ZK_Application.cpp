// The framework's window, pump and frame loop (see ZK_Application.h).
#include "App/Shell/ZK_Application.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include "Foundation/Profile/BL_GameSettings.h"
#include "App/Shell/BL_TestScript.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Engine/ZK_EngineEvents.h"
#include "Services/Script/ZK_ScriptWatch.h"
#include "Net/BL_NetQuickStart.h"
#include "System/Win32Process.h"
#include "UI/Frame/BL_GameUI.h"
#include "Presentation/Input/BL_Gamepad.h"
#include "Presentation/Input/BL_Input.h"
#include "Presentation/Sound/BL_SoundManager.h"

using Zelkor::ZK;
using Zelkor::ZKEventHandlers;

namespace {

// Windows values of messages and styles the window layer has no names for; the
// platform never sends these messages, but the handling is kept whole.
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_POWERBROADCAST = 0x0218;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_MONITORPOWER = 0xF170;
constexpr WPARAM PBT_APMQUERYSUSPEND = 0;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
// Each start asks for a mutex of this name, which is how Create notices a copy that is already
// running.
constexpr const char* MutexName = "Veltara_20080929";
constexpr const char* ClassName = "VeltaraClass";

void SystemDesktopSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

// Texts in this source are UTF-8, while the message box takes Windows-1251, so both the text and
// the title are converted.
int ErrorBox(const char* utf8Text) {
    return MessageBoxA(nullptr, Platform::Utf8ToCp1251(utf8Text).c_str(),
                       Platform::Utf8ToCp1251("Ошибка").c_str(), MB_ICONERROR);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Written by one signal handler and read by another, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t g_stopSignal = 0;

// Everything here may run in a signal handler: an atomic store, a timer.
void OnStopSignal(int signal) {
    // Stored before the timer is set, because OnStopTimeout builds the exit code from it.
    g_stopSignal = signal;
    Zelkor::ScriptWatch::RequestStop();
    Platform::RequestQuitFromSignal();
    // What no script check reaches (a long engine call) still ends: saves and
    // settings are written aside and put in place whole, so none is left cut.
    itimerval timer{};
    // The timer fires once, after 0.8 seconds, and its SIGALRM runs OnStopTimeout. A program that
    // has ended by then never gets there.
    timer.it_value.tv_usec = 800000;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void OnStopTimeout(int) {
    // _exit may be called from a signal handler, unlike exit, and runs no destructors or exit
    // handlers. The code follows the shell's convention: SIGTERM (15) gives 143 and SIGINT (2)
    // gives 130.
    _exit(128 + g_stopSignal);
}

} // namespace

ZKApplication* g_pApplication = nullptr;
// Create asks for the desktop size through this pointer, so another function can be put in place
// of the system metrics.
ZKApplication::DesktopSizeFunction ZKApplication::s_GetDesktopSize = SystemDesktopSize;

std::string& ProcessCommandLine() {
    static std::string line;
    return line;
}

// The result and the text its pointers refer to are static. Each call overwrites what the previous
// one returned, so a caller must be done with the old arguments first.
const SplitArguments& SplitCommandLine(const char* commandLine) {
    static char buffer[1024];
    static SplitArguments result;
    std::memset(buffer, 0, sizeof buffer);
    // At most 1022 characters are copied into the zeroed buffer of 1024, so the text always ends
    // in a zero; a longer line is cut. A null line is taken as an empty one.
    std::strncpy(buffer, commandLine ? commandLine : "", 1022);
    result = {};
    char* p = buffer;
    while (*p == '"')
        ++p;
    // The program path ends at its closing quote when it was quoted, else at the
    // first blank; its last separator is looked for inside it only, so that a
    // switch such as "/server" never becomes part of the path.
    const bool quoted = p != buffer;
    char* end = p;
    while (*end && (quoted ? *end != '"' : !IsBlank(*end)))
        ++end;
    char* separator = p;
    for (char* q = p; q < end; ++q)
        if (*q == '\\' || *q == '/')
            separator = q;
    // The name ends at the first blank or quote after the last separator. In "C:\Games\game.exe"
    // /server, with the path quoted, the cut falls on the closing quote and the rest begins at the
    // blank before /server.
    char* cut = separator;
    while (*cut && !IsBlank(*cut) && *cut != '"')
        ++cut;
    // Steps over the character about to be overwritten, but stays put at the end of the text so
    // that the loop below stops at once.
    char* next = *cut ? cut + 1 : cut;
    *cut = '\0';
    // The first entry is filled even for an empty line, where it points to an empty string, so
    // Create can always read Argv[0].
    result.Argv[result.Argc++] = p;
    p = next;
    while (*p && result.Argc < SplitArguments::MaxArguments) {
        while (*p && (IsBlank(*p) || *p == '"'))
            ++p;
        if (!*p)
            break;
        char* argument = p;
        while (*p && !IsBlank(*p))
            ++p;
        char* last = p;
        if (*p)
            *p++ = '\0';
        // Opening quotes were skipped before the argument began; this drops a closing one, so
        // "maps" in quotes becomes maps.
        if (last > argument && last[-1] == '"')
            last[-1] = '\0';
        result.Argv[result.Argc++] = argument;
    }
    return result;
}

ZKApplication::ZKApplication() {
    // WndProcThunk sends window messages to this object, so it has to be set before the window is
    // created.
    g_pApplication = this;
}

ZKApplication::~ZKApplication() {
    CloseMutex();
    // Cleared only if it still points here, so that destroying an older application does not cut
    // off a newer one.
    if (g_pApplication == this)
        g_pApplication = nullptr;
}

void ZKApplication::CatchStopSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnStopSignal;
    // SA_RESETHAND restores the default action after the first signal, so a second SIGTERM or
    // SIGINT of the same kind ends the program at once without waiting for the timer.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnStopTimeout;
    action.sa_flags = 0;
    sigaction(SIGALRM, &action, nullptr);
}

LRESULT ZKApplication::WndProcThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows messages can arrive when no application object exists; they get the default
    // handling.
    if (!g_pApplication)
        return DefWindowProcA(window, message, wParam, lParam);
    return g_pApplication->MsgProc(window, message, wParam, lParam);
}

// Returns 0 for no network switch, 1 for a server and 2 for a client. The line must already be in
// lower case, and "/server" wins when both switches are given. Only a client gets an address:
// "/connect=host1 x" gives 2 and "host1".
int ZKApplication::ParseNetworkSwitches(const std::string& lowerLine, std::string* address) {
    address->clear();
    if (lowerLine.find("/server") != std::string::npos)
        return 1;
    const std::size_t connect = lowerLine.find("/connect=");
    if (connect == std::string::npos)
        return 0;
    const std::size_t begin = connect + std::strlen("/connect=");
    const std::size_t end = lowerLine.find(' ', begin);
    *address = lowerLine.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return 2;
}

int ZKApplication::ApplyScreenRules(int desktopWidth, int desktopHeight) {
    BLGameSettings& settings = g_GameSettings;
    if (settings.r_AutoDetectSettings) {
        settings.r_UseWindowed = 0;
        // The desktop size is taken, but never less than 1024x768: a desktop of 800x600 gives
        // 1024x768, one of 1920x1080 stays as it is.
        settings.r_ScreenWidth = std::max(desktopWidth, 1024);
        settings.r_ScreenHeight = std::max(desktopHeight, 768);
        // With the flag cleared, a later call keeps the size set here and does not detect it
        // again.
        settings.r_AutoDetectSettings = 0;
        // Within the variables' ranges, as the next start reads them back:
        // a size cut only then would match no mode and give a window.
        settings.ClampValues();
        m_bScreenAutoDetected = true;
    } else if (settings.r_UseWindowed == 1) {
        if (desktopWidth < 1024 || desktopHeight < 768) {
            ErrorBox("Разрешение рабочего стола меньше чем 1024x768");
            return -1;
        }
        // Each side is cut on its own: a 1600x1200 window on a 1920x1080 desktop becomes
        // 1600x1080. The settings are saved only if something was cut.
        bool cut = false;
        if (settings.r_ScreenWidth > desktopWidth) {
            settings.r_ScreenWidth = desktopWidth;
            cut = true;
        }
        if (settings.r_ScreenHeight > desktopHeight) {
            settings.r_ScreenHeight = desktopHeight;
            cut = true;
        }
        if (cut)
            settings.Save();
    }
    // Full screen without detection comes straight here, so its size is not compared with the
    // desktop.
    m_iWidth = settings.r_ScreenWidth;
    m_iHeight = settings.r_ScreenHeight;
    m_bWindowed = settings.r_UseWindowed == 1;
    ZK.Config.Windowed = m_bWindowed ? 1 : 0;
    return 0;
}

int ZKApplication::Create(HINSTANCE instance) {
    const std::string lowerLine = BL_Util::ToLower(ProcessCommandLine());
    const SplitArguments& arguments = SplitCommandLine(ProcessCommandLine().c_str());
    ZK.FileSystem.InitPath(arguments.Argv[0]);
    // The settings have to be loaded before the mutex check and the screen rules, since both read
    // them.
    g_GameSettings.RegisterAndLoad();

    if (!g_GameSettings.e_EnableManyTaskInstances) {
        m_hMutex = CreateMutexA(nullptr, TRUE, MutexName);
        // CreateMutexA hands out a valid handle even when the mutex already exists; only the last
        // error tells the two apart, so it must be read before any other system call. The handle
        // is closed because this start gives up.
        if (m_hMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(m_hMutex);
            m_hMutex = nullptr;
            ErrorBox("Игра уже запущена");
            return -1;
        }
    }

    int desktopWidth = 0, desktopHeight = 0;
    s_GetDesktopSize(&desktopWidth, &desktopHeight);
    // Runs before the window is made, since it sets the size and the windowed flag used below.
    if (ApplyScreenRules(desktopWidth, desktopHeight) < 0)
        return -1;

    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WndProcThunk;
    windowClass.hInstance = instance;
    windowClass.lpszMenuName = m_strMenuName.c_str();
    windowClass.lpszClassName = ClassName;
    if (!RegisterClassA(&windowClass))
        return -1;

    ZK.EnumerateMonitors();
    m_hWnd = CreateWindowExA(m_bWindowed ? WS_EX_APPWINDOW | WS_EX_TOOLWINDOW : WS_EX_TOPMOST,
                             ClassName, m_strTitle.c_str(), WS_POPUP, 0, 0, m_iWidth, m_iHeight,
                             nullptr, nullptr, instance, nullptr);
    if (!m_hWnd)
        return -1;
    if (!m_bWindowed)
        MoveWindow(m_hWnd, m_iWindowX, m_iWindowY, m_iWidth, m_iHeight, FALSE);

    m_hInstance = instance;
    ZK.SetWindow(m_hWnd);
    ZK.hInstance = instance;
    ZK.Input.InitializeDevices(0);

    // A window made without WS_VISIBLE stays hidden on this platform until it is
    // shown; in full screen the device takes the screen over instead.
    if (m_bWindowed)
        ShowWindow(m_hWnd, SW_SHOWNORMAL);
    BringWindowToTop(m_hWnd);
    SetForegroundWindow(m_hWnd);
    SetFocus(m_hWnd);
    if (!m_bWindowed)
        ShowWindow(m_hWnd, SW_HIDE);
    UpdateWindow(m_hWnd);

    ZK.Active = 1;
    ZK.Input.AcquireDevices();

    std::string address;
    const int mode = ParseNetworkSwitches(lowerLine, &address);
    // A successful Init leaves the engine inactive with message peeking on. Run sets Active again
    // before its loop.
    if (Init(mode, address.c_str()) < 0)
        ZK.FatalError("Failed to initialize scene", "Fatal error");
    else
        SetEngineActive(false);
    return 0;
}

// Runs one frame and returns true, or returns false when the pass was skipped.
bool ZKApplication::RunPass() {
    if (!m_bPeekMessages)
        return false;
    // In the editor an inactive engine runs only one pass in ten: from 10, nine passes count down
    // to 1 and return, and the tenth reaches 0, resets the counter and goes on.
    if (GetEditorMode() != 0 && !ZK.Active) {
        if (--m_iEditorFrameCountdown > 0)
            return false;
        m_iEditorFrameCountdown = 10;
    }
    if (!ZK.TestDeviceCooperativeLevel())
        return false;
    // Input is read first, and the quick start and the test script act before the move, so the
    // same frame's move and picture can already reflect what they did.
    ZK.Input.ReadDevices();
    BLNetQuickStart::Step();
    BLTestScript::Run();
    if (IsNetGame())
        FrameMoveNet();
    else
        FrameMove();
    Render();
    OnFrameEnd();
    // A network game gives up the rest of its time slice after each frame.
    if (IsNetGame())
        Sleep(0);
    return true;
}

int ZKApplication::Run() {
    MSG msg{};
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The peek above may have filled msg with a message that is still in the queue, even WM_QUIT.
    // Resetting it makes sure the loop starts and fetches that message properly.
    msg.message = WM_NULL;
    ZK.Active = 1;
    ZK.Timer.GetTicks();
    while (msg.message != WM_QUIT) {
        bool received;
        // Peeking returns at once, so frames run without messages. GetMessageA waits for one, and
        // it returns 0 for WM_QUIT and -1 for an error; comparing with -1 lets WM_QUIT through to
        // the break below.
        if (m_bPeekMessages)
            received = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0;
        else
            received = GetMessageA(&msg, nullptr, 0, 0) != -1;
        // Worked out before the message is dispatched, so a handler that calls
        // SetEngineActive(false) or Close still decides whether this round's RunPass runs and how
        // the next message is fetched.
        m_bPeekMessages = GetEditorMode() != 0 || ZK.Active;
        if (received) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        RunPass();
    }
    return static_cast<int>(msg.wParam);
}

void ZKApplication::SetEngineActive(bool active) {
    ZK.Active = active ? 1 : 0;
    // Without this the next fetch in Run could wait for a message and hold up the frames.
    if (!active)
        m_bPeekMessages = true;
}

void ZKApplication::CloseMutex() {
    // Called from both Close and the destructor; clearing the handle keeps it from being closed
    // twice.
    if (m_hMutex) {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
}

void ZKApplication::Close() {
    ZK.Active = 0;
    // Turned off before WM_CLOSE is sent, so RunPass does no further frame while the window goes
    // away.
    m_bPeekMessages = false;
    if (m_hWnd)
        SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
    CloseMutex();
}

LRESULT ZKApplication::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The mouse sees each message first, including those that return early below.
    ZK.Input.Mouse.HandleMessages(window, message, wParam, lParam);
    switch (message) {
    case WM_CHAR:
    case WM_KEYDOWN:
        // Typed text (Windows-1251) and its keys for the game interface's
        // input box; a key it took is no press for the game.
        if (g_pBLGameUI)
            if (const int taken = g_pBLGameUI->m_Pregame.OnKeyboardMessage(message, wParam, lParam);
                taken && g_pBLInput)
                g_pBLInput->PassOverPress(taken);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        // Forgetting the window keeps a later Close from sending WM_CLOSE to one that no longer
        // exists.
        if (window == m_hWnd)
            m_hWnd = nullptr;
        break;
    case WM_SIZE:
    case WM_DISPLAYCHANGE:
        if (wParam == SIZE_MINIMIZED) {
            // As the framework always did: frames keep running while minimised.
            SetEngineActive(true);
            m_bMinimized = true;
            m_bMaximized = false;
            break;
        }
        if (wParam == SIZE_MAXIMIZED) {
            if (m_bMinimized)
                SetEngineActive(false);
            m_bMinimized = false;
            m_bMaximized = true;
            return ZKEventHandlers::Resize(window, message, 2, lParam);
        }
        // Only a return from the maximised or minimised state is passed on to Resize here; any
        // other size change gets the default handling.
        if (wParam == SIZE_RESTORED) {
            if (m_bMaximized) {
                m_bMaximized = false;
                return ZKEventHandlers::Resize(window, message, 0, lParam);
            }
            if (m_bMinimized) {
                SetEngineActive(false);
                m_bMinimized = false;
                return ZKEventHandlers::Resize(window, message, 0, lParam);
            }
        }
        break;
    case WM_ACTIVATE:
        return ZKEventHandlers::Activate(window, message, wParam, lParam);
    case WM_CLOSE:
        m_bQuit = true;
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        if (g_pBLSoundManager && g_pBLSoundManager->IsRunning()) {
            if (wParam) {
                g_pBLSoundManager->SetActive(true);
            } else {
                g_pBLSoundManager->SetActive(false);
                g_pBLSoundManager->Update();
                g_pBLSoundManager->UpdateMusic();
            }
        }
        // Outside the sound check, so the gamepad follows the activation even when no sound is
        // running.
        BLGamepad::Enable(wParam == 1);
        break;
    case WM_NCHITTEST:
        // In full screen every point counts as client area, so there is no caption or border to
        // drag.
        if (!m_bWindowed)
            return HTCLIENT;
        break;
    case WM_SYSCOMMAND: {
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF012 is
        // compared as 0xF010, SC_MOVE.
        const WPARAM command = wParam & 0xFFF0;
        LRESULT result = 0;
        // Returning without the default handling keeps the screen saver from starting.
        if (command == SC_SCREENSAVE)
            return 0;
        // These commands never reach the default handling: full screen answers 1 at once, a window
        // answers 0 after taking the input devices again.
        if (command == SC_KEYMENU || command == SC_SIZE || command == SC_MOVE ||
            command == SC_MONITORPOWER) {
            if (!m_bWindowed)
                return 1;
        } else {
            result = DefWindowProcA(window, message, wParam, lParam);
        }
        // The default handling of a close command may already have destroyed the window, so the
        // devices are taken again only if it still exists.
        if (IsWindow(window))
            ZK.Input.AcquireDevices();
        return result;
    }
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
            return 1;
        break;
    case WM_ENTERMENULOOP:
    case WM_ENTERSIZEMOVE:
        return ZKEventHandlers::EnterMenuLoop(window, message, wParam, lParam);
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE:
        // The size is settled before the menu loop is reported as ended, and only the second
        // call's result is returned.
        ZKEventHandlers::Resize(window, message, wParam, lParam);
        return ZKEventHandlers::ExitMenuLoop(window, message, wParam, lParam);
    default:
        break;
    }
    // Cases that break, such as typed keys and activation of the application, get the default
    // handling as well.
    return DefWindowProcA(window, message, wParam, lParam);
}
