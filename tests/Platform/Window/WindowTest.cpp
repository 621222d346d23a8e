// The SDL2 window layer, headless: windows and client rectangles, SDL events
// translated into the Win32 messages the engine's handlers take, the key-state
// table, cursor placement and clipping, and display enumeration.
#include "Window/Window.h"
#include "Window/WindowInternal.h"
#include "Window/WindowTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Platform::WindowTest;

namespace {

// Drives the window layer with injected input and Win32 calls, then checks the messages that reach
// a window procedure and the state the calls report. RecordingProc appends each message to this
// vector; Pump empties it, dispatches the queue and returns a copy. Input therefore has to be
// injected before the Pump that is meant to deliver it. The fixture gives each of its tests a new
// window, while the display test needs none.
std::vector<MSG> g_received;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Time and pointer position stay zero, as a window procedure is not given them.
    g_received.push_back(MSG{window, message, wParam, lParam, 0, {}});
    // Passing everything on keeps the default behaviour at work; CloseAndDestroy depends on it to
    // turn WM_CLOSE into destruction.
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        // Without this style a class gets no double-click messages, and MouseMessages expects one.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &RecordingProc;
        wc.lpszClassName = "WindowLayerTest";
        RegisterClassA(&wc);
        g_received.clear();
        window = CreateWindowExA(0, "WindowLayerTest", "Окно", WS_OVERLAPPEDWINDOW, 10, 20, 300,
                                 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Uses up what creating the window queued, so that a test's first Pump returns only what
        // the test caused.
        Pump();
    }
    void TearDown() override {
        // The clip belongs to the whole desktop rather than to the window, so it would outlast
        // this test.
        ClipCursor(nullptr);
        DestroyWindow(window);
    }
    // Dispatches everything queued; returns the messages the window procedure saw.
    std::vector<MSG> Pump() {
        // Also drops messages sent directly since the last Pump, so the result holds only what
        // arrives during this one.
        g_received.clear();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        return g_received;
    }
    // Returns the first match, or null. The pointer leads into the vector passed in, so it has to
    // be looked up again once that vector is assigned a new Pump result.
    static const MSG* Find(const std::vector<MSG>& messages, UINT message) {
        for (const MSG& m : messages)
            if (m.message == message)
                return &m;
        return nullptr;
    }
    HWND window = nullptr;
};

TEST_F(WindowTest, WindowsHaveAClientAreaAndAProcedure) {
    EXPECT_TRUE(IsWindow(window));
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    // The layer takes the size given to CreateWindowExA as the client size: 300 by 200 comes back
    // whole, with nothing taken off for borders.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    POINT p{5, 6};
    ASSERT_TRUE(ClientToScreen(window, &p));
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(p.x, outer.left + 5);
    EXPECT_EQ(SendMessageA(window, WM_USER + 1, 7, 8), 0);
    // A sent message bypasses the queue and is recorded before the call returns. Pump leaves its
    // record in place, so a count of one also requires that SetUp's Pump recorded nothing.
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].wParam, 7u);

    ASSERT_TRUE(PostMessageA(window, WM_ENTERMENULOOP, 0, 0));
    ASSERT_TRUE(PostMessageA(window, WM_EXITMENULOOP, 0, 0));
    auto messages = Pump();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_ENTERMENULOOP);
    EXPECT_EQ(messages[1].message, WM_EXITMENULOOP);

    HWND focusBefore = SetFocus(window);
    (void)focusBefore;
    EXPECT_EQ(GetFocus(), window);
    EXPECT_EQ(GetActiveWindow(), window);
    EXPECT_TRUE(BringWindowToTop(window));
    EXPECT_TRUE(SetForegroundWindow(window));
    // The address of a local variable stands in for a handle that was never created.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(&focusBefore)));
}

TEST_F(WindowTest, ActivationAndMinimising) {
    InjectFocus(window, true);
    auto messages = Pump();
    const MSG* activate = Find(messages, WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(LOWORD(activate->wParam), WA_ACTIVE);
    EXPECT_EQ(HIWORD(activate->wParam), 0);
    EXPECT_EQ(GetActiveWindow(), window);

    InjectFocus(window, false);
    messages = Pump();
    activate = Find(messages, WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(LOWORD(activate->wParam), WA_INACTIVE);

    // A click that brings the focus activates "by click".
    InjectFocus(window, true);
    // Queued together with the focus event before any Pump, so the layer can tie the activation to
    // the click.
    InjectMouseButton(window, 1, true, 4, 4);
    messages = Pump();
    activate = Find(messages, WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(LOWORD(activate->wParam), WA_CLICKACTIVE);
    EXPECT_NE(Find(messages, WM_LBUTTONDOWN), nullptr);
    // Releases the button so that it does not count as held in the steps that follow.
    InjectMouseButton(window, 1, false, 4, 4);
    Pump();

    InjectMinimize(window, true);
    messages = Pump();
    const MSG* size = Find(messages, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_MINIMIZED);
    activate = Find(messages, WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    EXPECT_EQ(LOWORD(activate->wParam), WA_INACTIVE);
    EXPECT_EQ(HIWORD(activate->wParam), 1) << "minimised flag";
    EXPECT_TRUE(IsIconic(window));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 0) << "a minimised window has no client area";

    InjectMinimize(window, false);
    messages = Pump();
    size = Find(messages, WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    EXPECT_EQ(LOWORD(size->lParam), 300);
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(WindowTest, ResizingSendsTheNewClientSize) {
    ASSERT_TRUE(MoveWindow(window, 10, 20, 400, 250, TRUE));
    auto messages = Pump();
    const MSG* size = nullptr;
    // Keeps the last WM_SIZE instead of the first, so that only the final size counts if several
    // arrive.
    for (const MSG& m : messages)
        if (m.message == WM_SIZE)
            size = &m;
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(LOWORD(size->lParam), 400);
    EXPECT_EQ(HIWORD(size->lParam), 250);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 400);
}

TEST_F(WindowTest, MouseMessages) {
    // The negative y lies above the client area. It is packed as 0xFFFD in the high word, which
    // must be read back as signed; as unsigned it would be 65533.
    InjectMouseMove(window, 120, -3);
    auto messages = Pump();
    ASSERT_GE(messages.size(), 2u);
    // WM_SETCURSOR comes before the move it belongs to and carries the hit-test code in its low
    // word and the causing message in its high word.
    EXPECT_EQ(messages[0].message, WM_SETCURSOR);
    EXPECT_EQ(LOWORD(messages[0].lParam), HTCLIENT);
    EXPECT_EQ(HIWORD(messages[0].lParam), WM_MOUSEMOVE);
    EXPECT_EQ(messages[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(GET_X_LPARAM(messages[1].lParam), 120);
    EXPECT_EQ(GET_Y_LPARAM(messages[1].lParam), -3) << "signed 16-bit coordinates";

    // Buttons follow SDL's numbering: 1 is left, 3 is right. The final 2 on the left button is the
    // click count, which turns the press into a double click.
    InjectMouseButton(window, 3, true, 10, 11);
    InjectMouseButton(window, 3, false, 10, 11);
    InjectMouseButton(window, 1, true, 10, 11, 2);
    InjectMouseButton(window, 1, false, 10, 11, 2);
    InjectMouseWheel(window, -1);
    messages = Pump();
    ASSERT_NE(Find(messages, WM_RBUTTONDOWN), nullptr);
    EXPECT_NE(Find(messages, WM_RBUTTONUP), nullptr);
    EXPECT_NE(Find(messages, WM_LBUTTONDBLCLK), nullptr) << "the class asked for double clicks";
    const MSG* wheel = Find(messages, WM_MOUSEWHEEL);
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -WHEEL_DELTA);
}

TEST_F(WindowTest, KeysFeedTheKeyStateTable) {
    InjectKey(window, 'W', true);
    InjectKey(window, VK_LSHIFT, true);
    auto messages = Pump();
    // Two presses give two messages and no WM_CHAR, even though Pump calls TranslateMessage:
    // characters come from text events, as InjectText shows below.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_KEYDOWN);
    EXPECT_EQ(messages[0].wParam, static_cast<WPARAM>('W'));
    // The message names the general shift key, while the state table answers for both VK_SHIFT and
    // VK_LSHIFT.
    EXPECT_EQ(messages[1].wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_TRUE(GetKeyState('W') & 0x8000);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_LSHIFT) & 0x8000);
    BYTE keys[256];
    ASSERT_TRUE(GetKeyboardState(keys));
    // The key-down flag is the top bit of a byte here, but the top bit of a 16-bit value in
    // GetKeyState.
    EXPECT_TRUE(keys['W'] & 0x80);

    InjectKey(window, 'W', false);
    InjectKey(window, VK_LSHIFT, false);
    messages = Pump();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_KEYUP);
    EXPECT_TRUE(messages[0].lParam & 0x80000000) << "transition state";
    EXPECT_FALSE(GetKeyState('W') & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);

    InjectKey(window, VK_F5, true);
    InjectKey(window, VK_F5, false);
    InjectText(window, "Жa");
    messages = Pump();
    // F5 down, F5 up and one WM_CHAR for each character. The two UTF-8 bytes of the Cyrillic
    // letter arrive as a single code.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].wParam, static_cast<WPARAM>(VK_F5));
    EXPECT_EQ(messages[2].message, WM_CHAR);
    EXPECT_EQ(messages[2].wParam, 0xC6u) << "Windows-1251 Ж";
    EXPECT_EQ(messages[3].wParam, static_cast<WPARAM>('a'));
}

TEST_F(WindowTest, GetMessageWaitsForTheNextMessage) {
    // Posted beforehand, because GetMessageA would block on an empty queue.
    ASSERT_TRUE(PostMessageA(window, WM_USER + 5, 1, 2));
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 5);
    EXPECT_EQ(msg.hwnd, window);
    // Filters leave other messages queued.
    PostMessageA(window, WM_USER + 6, 0, 0);
    PostMessageA(window, WM_USER + 7, 0, 0);
    // Equal bounds select a single message, which is taken although WM_USER + 6 was queued ahead
    // of it.
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_USER + 7, WM_USER + 7, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 7);
    // PM_NOREMOVE leaves the message in the queue; the Pump below clears it.
    ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 6);
    Pump();
    // A null message pointer reports an error as -1, distinct from the 0 that stands for WM_QUIT.
    EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

void CountEvent(const SDL_Event&, void* context) {
    ++*static_cast<int*>(context);
}

TEST_F(WindowTest, ListenersSeeEveryEventBeforeItsMessage) {
    int seen = 0;
    // The context is a local variable, so the listener has to be removed before the test returns.
    // Removal takes the same function and context pair.
    Platform::AddSdlEventListener(&CountEvent, &seen);
    InjectKey(window, 'Q', true);
    InjectKey(window, 'Q', false);
    // Runs the listeners and queues the messages without dispatching them, which is why Pump still
    // finds both.
    Platform::PumpSdlEvents();
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(Pump().size(), 2u) << "the messages are still delivered";
    Platform::RemoveSdlEventListener(&CountEvent, &seen);
    InjectKey(window, 'Q', true);
    Pump();
    // Still 2: the removed listener missed the new press, and the earlier Pump did not show it the
    // first two events again.
    EXPECT_EQ(seen, 2);
    InjectKey(window, 'Q', false);
    Pump();
}

TEST_F(WindowTest, CloseAndDestroy) {
    InjectClose(window);
    auto messages = Pump();
    EXPECT_NE(Find(messages, WM_CLOSE), nullptr);
    // Destruction happens inside the default handling of WM_CLOSE, so a single Pump records both
    // messages.
    EXPECT_NE(Find(messages, WM_DESTROY), nullptr) << "the default procedure destroys on close";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    RECT r{};
    EXPECT_FALSE(GetClientRect(window, &r));
    // Keeps TearDown from passing on a handle that has already been destroyed.
    window = nullptr;
    PostQuitMessage(3);
    MSG msg;
    // PeekMessageA returns TRUE for WM_QUIT, unlike GetMessageA. Removing it here also keeps it
    // out of a later test's Pump.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, CursorPlacementAndClipping) {
    RECT outer{};
    GetWindowRect(window, &outer);
    ASSERT_TRUE(SetCursorPos(outer.left + 50, outer.top + 60));
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, outer.left + 50);
    EXPECT_EQ(p.y, outer.top + 60);
    RECT clip{outer.left + 10, outer.top + 10, outer.left + 40, outer.top + 30};
    ASSERT_TRUE(ClipCursor(&clip));
    GetCursorPos(&p);
    // The right and bottom edges of a clip are exclusive: x may run from +10 to +39 and y from +10
    // to +29, so +50 is pulled back to +39.
    EXPECT_EQ(p.x, outer.left + 39) << "the pointer moves into the new clip";
    SetCursorPos(outer.left, outer.top + 100);
    GetCursorPos(&p);
    // The target (+0, +100) breaks both limits, so x rises to +10 and y falls to +29.
    EXPECT_EQ(p.x, outer.left + 10);
    EXPECT_EQ(p.y, outer.top + 29);
    RECT back{};
    GetClipCursor(&back);
    EXPECT_EQ(back.right, clip.right);
    ASSERT_TRUE(ClipCursor(nullptr));
    SetCursorPos(outer.left + 200, outer.top + 150);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, outer.left + 200);

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_NE(arrow, nullptr);
    SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
    // ShowCursor returns a display count that starts at 0. The second call brings it back, so the
    // count is left as it was found.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(DisplayTest, EnumeratesDisplaysMonitorsAndSettings) {
    DISPLAY_DEVICEA adapter{};
    adapter.cb = sizeof adapter;
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &adapter, 0));
    EXPECT_STREQ(adapter.DeviceName, "\\\\.\\DISPLAY1");
    EXPECT_TRUE(adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    EXPECT_TRUE(adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
    int count = GetSystemMetrics(SM_CMONITORS);
    ASSERT_GE(count, 1);
    // Indices start at 0, so the number of monitors is the first index past the end.
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, static_cast<DWORD>(count), &adapter, 0));
    DISPLAY_DEVICEA monitor{};
    // Given an adapter's name, the call lists that adapter's monitors instead of the adapters;
    // here there is one, at index 0.
    ASSERT_TRUE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 0, &monitor, 0));
    EXPECT_TRUE(monitor.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 1, &monitor, 0));
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY99", 0, &monitor, 0));

    DEVMODEA mode{};
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(mode.dmBitsPerPel == 32 || mode.dmBitsPerPel == 16);
    EXPECT_TRUE(mode.dmFields & DM_POSITION);
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", 0, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", 100000, &mode));

    // On Windows the primary monitor has its top left corner at the origin, so this small
    // rectangle lies on it.
    RECT inside{10, 10, 20, 20};
    HMONITOR primary = MonitorFromRect(&inside, MONITOR_DEFAULTTONULL);
    ASSERT_NE(primary, nullptr);
    MONITORINFO info{};
    // GetMonitorInfo needs the structure's size set before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(primary, &info));
    EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, GetSystemMetrics(SM_CXSCREEN));
    // Touches no monitor, so the flag alone decides between null and the primary one.
    RECT far{-100000, -100000, -99990, -99990};
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRect(&far, MONITOR_DEFAULTTOPRIMARY), primary);
    int width = 0, height = 0, rate = 0;
    Platform::DesktopSize(&width, &height, &rate);
    EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(rate, 0);
}

} // namespace
