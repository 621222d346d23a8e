// The window-message mouse: messages handled with a controlled tick count
// (double-click expiry, wheel steps, positions, skip-next), buttons, and
// cursors from files.
#include "Core/Engine/ZK_Engine.h"
#include "Services/Input/ZK_Input.h"
#include "Support/EngineReset.h"
#include "Support/TempFolder.h"
#include "Window/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace Zelkor;

namespace {

// The tick count the mouse sees while the hook is set. It is a global because the hook's lambda
// captures nothing; tests advance it by hand, so no timing depends on the real clock.
DWORD g_now = 1000;

// Sends messages straight to the engine's own mouse, with no window and no message queue. That
// mouse is shared by every test, so TearDown has to rebuild the engine to clear buttons, position
// and cursors.
class InputMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = Platform::SetTickCountHook([] { return g_now; });
        g_now = 1000;
        // Starts the mouse's clock level with the fake one; otherwise its first message would
        // count a step from some older tick.
        mouse.LastTick = g_now;
    }
    void TearDown() override {
        Platform::SetTickCountHook(previous);
        EngineReset::Rebuild(); // cursors and clipping released
    }
    // Each message also checks that the mouse answers 0.
    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        EXPECT_EQ(mouse.HandleMessages(nullptr, message, wParam, lParam), 0);
    }
    ZKInputMouse& mouse = ZK.Input.Mouse;
    Platform::TickCountHook previous = nullptr;
};

// Time passes for the mouse only when a message arrives, which is why a move follows each change
// of the clock. At 500 ms the double click still holds; at 500 + 100 = 600 ms it has ended.
TEST_F(InputMouseTest, DoubleClickLastsSixTenthsOfASecond) {
    Send(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(mouse.GetMouseDblClick());
    g_now += 500;
    Send(WM_MOUSEMOVE);
    EXPECT_TRUE(mouse.GetMouseDblClick());
    g_now += 100;
    Send(WM_MOUSEMOVE);
    EXPECT_FALSE(mouse.GetMouseDblClick());
}

TEST_F(InputMouseTest, TickCountWrapIsAShortStep) {
    g_now = 0xFFFFFF00u;
    mouse.LastTick = g_now;
    Send(WM_LBUTTONDBLCLK);
    // 0xFFFFFF00 + 0x200 becomes 0x100 in 32 bits. Only unsigned subtraction gives the true step
    // of 512 ms, still under the 600 ms limit.
    g_now += 0x200; // wraps past zero: 512 ms later
    Send(WM_MOUSEMOVE);
    EXPECT_TRUE(mouse.GetMouseDblClick());
}

// A wheel message's delta and the change in the position's z that it must cause.
struct WheelCase {
    int delta;
    float change;
};

class WheelTest : public InputMouseTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTest, NotchesAreWorthTheGamesStep) {
    // The delta travels in the high word and has to be read back as signed, or -120 would count as
    // a large upward turn.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, GetParam().delta));
    EXPECT_FLOAT_EQ(mouse.GetMousePosition().z, GetParam().change);
}

// The change is not proportional to the delta: 240 moves z by 271, one less than 120 does.
INSTANTIATE_TEST_SUITE_P(Deltas, WheelTest,
                         ::testing::Values(WheelCase{120, 272}, WheelCase{-120, -272},
                                           WheelCase{240, 271}, WheelCase{-240, -271}));

TEST_F(InputMouseTest, MovesAndButtons) {
    // Coordinates are read as unsigned words, so 65535 stays 65535 and does not turn into -1.
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(16, 65535));
    EXPECT_EQ(mouse.GetMousePosition().x, 16);
    EXPECT_EQ(mouse.GetMousePosition().y, 65535);
    Send(WM_MBUTTONDOWN);
    // Button numbers are clamped to 0 to 2: 5 reads the middle button, and -1 reads the left one,
    // which is still up here.
    EXPECT_TRUE(mouse.GetMouseButton(5));
    EXPECT_TRUE(mouse.GetMouseButton(2));
    EXPECT_FALSE(mouse.GetMouseButton(-1));
    Send(WM_LBUTTONDOWN);
    EXPECT_TRUE(mouse.GetMouseButton(-1));
    Send(WM_RBUTTONDOWN);
    Send(WM_RBUTTONUP);
    EXPECT_FALSE(mouse.GetMouseButton(1));
}

// Buttons pressed and released between two frames' device reads
// (ZKInput::ReadDevices): each read's frame sees the button down at least
// once, then as it is.
struct LatchCase {
    const char* name;
    // One inner list for each read, holding the messages sent before it. It needs at least as many
    // entries as down, whose size drives the loop.
    std::vector<std::vector<UINT>> beforeEachRead;
    std::vector<bool> down; // GetMouseButton after each read
};

class MouseLatchTest : public InputMouseTest,
                       public ::testing::WithParamInterface<std::tuple<int, LatchCase>> {};

TEST_P(MouseLatchTest, APressSinceTheLastReadReadsAsDownForOneFrame) {
    const auto& [button, latch] = GetParam();
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    // Clears any press remembered from earlier, which would otherwise show up as down in the first
    // read.
    ZK.Input.ReadDevices(); // nothing pressed before the test
    for (std::size_t read = 0; read < latch.down.size(); ++read) {
        // Each button's up message is its down message plus one, so a case written for the left
        // button can be replayed for all three.
        for (UINT message : latch.beforeEachRead[read])
            Send(message == WM_LBUTTONDOWN ? downs[button] : downs[button] + 1);
        // The read makes the press visible for one frame. In ClickBetweenReads the button is
        // already up by now, yet read 0 gives true; read 1, with no new press, gives false.
        ZK.Input.ReadDevices();
        EXPECT_EQ(mouse.GetMouseButton(button), latch.down[read]) << "read " << read;
        for (int other = 0; other < 3; ++other) {
            if (other != button) {
                EXPECT_FALSE(mouse.GetMouseButton(other)) << "button " << other;
            }
        }
    }
}

// WM_LBUTTONDOWN stands for the button's down message, WM_LBUTTONUP its up.
const LatchCase kMouseLatchCases[] = {
    {"Nothing", {{}}, {false}},
    {"ClickBetweenReads", {{WM_LBUTTONDOWN, WM_LBUTTONUP}, {}}, {true, false}},
    {"HeldThenReleased", {{WM_LBUTTONDOWN}, {}, {WM_LBUTTONUP}}, {true, true, false}},
    {"ClickWhileHeld",
     {{WM_LBUTTONDOWN}, {WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}, {}},
     {true, true, false}},
};

// Test names must be unique within the suite, so the button is joined to the case, as in
// LeftHeldThenReleased.
std::string LatchName(const testing::TestParamInfo<std::tuple<int, LatchCase>>& info) {
    const char* const names[] = {"Left", "Right", "Middle"};
    return std::string(names[std::get<0>(info.param)]) + std::get<1>(info.param).name;
}

// Three buttons times four cases gives twelve tests.
INSTANTIATE_TEST_SUITE_P(Buttons, MouseLatchTest,
                         testing::Combine(testing::Values(0, 1, 2),
                                          testing::ValuesIn(kMouseLatchCases)),
                         LatchName);

TEST_F(InputMouseTest, AClickSeenBeforeAnyReadReadsAsItIs) {
    // Without a frame's read in between the record answers the live state.
    ZK.Input.ReadDevices();
    Send(WM_LBUTTONDOWN);
    EXPECT_TRUE(mouse.GetMouseButton(0));
    Send(WM_LBUTTONUP);
    EXPECT_FALSE(mouse.GetMouseButton(0));
}

TEST_F(InputMouseTest, TheActivatingClickIsSwallowed) {
    // The flag outlasts the move, which is ignored, and is cleared by the button press, which is
    // ignored too. Only the second press counts.
    mouse.SetSkipNextUpdate();
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(40, 50));
    EXPECT_EQ(mouse.GetMousePosition().x, 0);
    Send(WM_RBUTTONDOWN);
    EXPECT_EQ(mouse.SkipNextUpdate, 0);
    EXPECT_FALSE(mouse.GetMouseButton(1));
    Send(WM_RBUTTONDOWN);
    EXPECT_TRUE(mouse.GetMouseButton(1));
}

TEST_F(InputMouseTest, CursorsFromFilesAndTheCurrentCursor) {
    TempFolder folder;
    // A 1x1 32-bit cursor.
    std::vector<std::uint8_t> cur = {0, 0, 2, 0,  1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0,  22,
                                     0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,  1, 0, 32, 0};
    // Fills the rest of the two headers with zeros, 22 + 40 = 62 bytes; eight more follow for 70
    // in all. The broken file stops at 30, inside the second header.
    cur.resize(22 + 40, 0);
    cur.insert(cur.end(), {0, 0, 255, 255, 0, 0, 0, 0});
    folder.Write("arrow.cur", cur);
    folder.Write("broken.cur", std::vector<std::uint8_t>(cur.begin(), cur.begin() + 30));

    mouse.AddCursor(1, "arrow.cur");
    // A file that fails to load leaves a null cursor and raises no error.
    mouse.AddCursor(2, "broken.cur");
    ASSERT_NE(mouse.Cursors[1], nullptr);
    EXPECT_EQ(mouse.Cursors[2], nullptr);
    mouse.SetCursor(1);
    EXPECT_EQ(GetCursor(), mouse.Cursors[1]);
    // Changes the system cursor behind the mouse's back, to show whether the next call touches it.
    SetCursor(nullptr);
    mouse.SetCursor(1); // already current: the system cursor is not touched
    EXPECT_EQ(GetCursor(), nullptr);
    // This message applies the current cursor again even though the number has not changed.
    Send(WM_SETCURSOR);
    EXPECT_EQ(GetCursor(), mouse.Cursors[1]);
    mouse.SetCursor(0);
    EXPECT_EQ(GetCursor(), nullptr);
    mouse.SetCursor(7); // never added: a null entry, hidden
    EXPECT_EQ(mouse.Cursors.count(7), 1u);
    EXPECT_EQ(GetCursor(), nullptr);

    mouse.AddCursor(1, "arrow.cur"); // the first is destroyed, a new one loaded
    EXPECT_NE(mouse.Cursors[1], nullptr);
    // Loading cursor 1 again does not select it; the current number stays at the 7 set before.
    EXPECT_EQ(mouse.GetCurrCursor(), 7);
}

} // namespace
