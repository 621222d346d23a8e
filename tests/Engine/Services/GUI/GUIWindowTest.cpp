// GUI windows, the desktop and the GUI mouse, driven by SDL events injected
// into a hidden window whose procedure hands every message to the engine's
// window-message mouse: hit tests and clicks, delivery order (native, then
// script), the console's hold, double-click targets, drags, name lookups, the
// title bar, fades, and the mended unlinking and removal cases.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Engine/Services/Script/ScriptFixture.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Services/GUI/ZK_GUIControls.h"
#include "Services/GUI/ZK_GUIWindow.h"
#include "Support/TempFolder.h"
#include "System/Win32.h"
#include "Window/Window.h"
#include "Window/WindowTest.h"

namespace GUIWindowTestFile {

namespace {

using namespace Zelkor;
namespace Inject = Platform::WindowTest;

// Points at the running fixture's Events between SetUp and TearDown. Captureless callbacks and
// Probe::Paint have no other way to reach the fixture. While it is null, Note drops what it is
// given.
std::vector<std::string>* gEvents = nullptr;

void Note(const std::string& what) {
    if (gEvents)
        gEvents->push_back(what);
}

// The mouse sees each message first, but its result is ignored, so default handling always
// follows.
LRESULT CALLBACK MouseWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ZK.Input.Mouse.HandleMessages(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// An element that notes its paints.
class Probe : public ZKGUIElement {
public:
    void Paint(long, long) override { Note("paint " + Name); }
};

// Injected events travel in two stages: Frame pumps them through MouseWindowProc into
// ZK.Input.Mouse, then Mouse.Update turns that state into selections, pending clicks and drags in
// ZK.GUI. Callbacks run later still, when a test paints the desktop.
class GUIMouseTest : public ScriptFixture::ScriptTest {
protected:
    void SetUp() override {
        Events.clear();
        gEvents = &Events;
        WNDCLASSA windowClass{};
        // Without this style a window class gets a plain second press instead of a double-click
        // message.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = MouseWindowProc;
        windowClass.lpszClassName = "GUIMouseTest";
        // The result goes unchecked because an earlier test may have registered the same class;
        // the assertion on the window catches a real failure.
        RegisterClassA(&windowClass);
        Window = CreateWindowA("GUIMouseTest", "gui", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(Window, nullptr);
        // Drains the messages of the window's creation, so a test's first Frame handles only what
        // it injected.
        Pump();
        Gui = new ZKGUIWindow();
        Gui->Initialize("Main");
        // Adding the window also makes it ZK.GUI.CurrentWindow, without which Mouse.Update does
        // nothing. From here on the fixture never deletes Gui itself; closing the desktop ends its
        // use.
        ZK.GUI.Desktop.AddWindow(Gui);
    }
    // The viewport pointer is reset because a test may have aimed it at one of its locals. The
    // event list is unhooked last, after the final messages have been pumped.
    void TearDown() override {
        ZK.GUI.Desktop.Close();
        ZK.CurrentViewport = nullptr;
        if (Window)
            DestroyWindow(Window);
        Pump();
        gEvents = nullptr;
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // A selectable element at that screen rectangle noting its clicks.
    ZKGUIElement* Add(const std::string& name, int x, int y, int w, int h, int selectable = 1) {
        auto* element = new Probe();
        element->SetName(name);
        element->SetPosition(x, y);
        element->SetWidth(w);
        element->SetHeight(h);
        // Hit tests need the screen rectangle (x0, y0, x1, y1), which is derived from the position
        // and size, so this has to follow their setters.
        element->ComputeRectangle(0, 0);
        element->SetSelectable(selectable);
        element->SetOnClickNative(
            [](void* e, void*) { Note("click " + static_cast<ZKGUIElement*>(e)->Name); }, nullptr);
        // New elements go to the end of the window's list, which is the front: they are painted
        // last and clicked first.
        Gui->AddElement(element);
        return element;
    }
    // Moves, presses or releases, pumps the messages and updates the GUI mouse.
    void Move(int x, int y) {
        Inject::InjectMouseMove(Window, x, y);
        Frame();
    }
    // The move goes first so the mouse already stands at the point when the button message
    // arrives. A clicks value of 2 turns the press into a double click.
    void Button(int button, bool down, int x, int y, int clicks = 1) {
        Inject::InjectMouseMove(Window, x, y);
        Inject::InjectMouseButton(Window, button, down, x, y, clicks);
        Frame();
    }
    void Click(int x, int y) {
        Button(1, true, x, y);
        Button(1, false, x, y);
    }
    void Frame() {
        Pump();
        Mouse.Update();
    }
    // Leaves out paint notes, so tests of delivery need not list them. Searching backwards from
    // position 0 can only match at the start of the string.
    std::vector<std::string> Clicks() const {
        std::vector<std::string> clicks;
        for (const std::string& event : Events)
            if (event.rfind("paint", 0) != 0)
                clicks.push_back(event);
        return clicks;
    }

    HWND Window = nullptr;
    ZKGUIWindow* Gui = nullptr;
    // Separate from the engine's ZK.Input.Mouse: it keeps what must last from one update to the
    // next, such as LeftWasDown and the element being dragged.
    ZKGUIMouse Mouse;
    std::vector<std::string> Events;
};

using Strings = std::vector<std::string>;

TEST_F(GUIMouseTest, OverlappingElementsClickOnlyTheFrontOneAndOnlyAtPaint) {
    Add("back", 0, 0, 50, 50);
    ZKGUIElement* front = Add("front", 20, 20, 50, 50);
    // The point lies in both rectangles: back covers 0 to 50 on each axis, front 20 to 70.
    Click(30, 30);
    EXPECT_TRUE(Clicks().empty()) << "the mouse only records";
    EXPECT_EQ(ZK.GUI.Clicked, front);
    EXPECT_EQ(ZK.GUI.SelectedElement, front);
    // Painting delivers the pending click and clears ZK.GUI.Clicked, so the second paint finds
    // nothing to deliver.
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Clicks(), Strings{"click front"});
    EXPECT_EQ(ZK.GUI.Clicked, nullptr);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Clicks(), Strings{"click front"}) << "delivered once";
}

// A click needs its press and release on the same element, so a press on a that ends on b counts
// for neither.
TEST_F(GUIMouseTest, PressOnOneElementAndReleaseOnAnotherClicksNeither) {
    Add("a", 0, 0, 40, 40);
    Add("b", 100, 0, 40, 40);
    Button(1, true, 10, 10);
    Button(1, false, 110, 10);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_TRUE(Clicks().empty());
    // The press state does not linger: a whole click on b now works.
    Click(110, 10);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Clicks(), Strings{"click b"});
}

// Visible and selectable are each required on their own: one element fails the first, the other
// the second, and both stay out of ZK.GUI.SelectedElement.
TEST_F(GUIMouseTest, HiddenOrUnselectableElementsAreNeverSelectedOrClicked) {
    ZKGUIElement* hidden = Add("hidden", 0, 0, 40, 40);
    hidden->Visible = 0;
    ZKGUIElement* inert = Add("inert", 100, 0, 40, 40, 0);
    Click(10, 10);
    EXPECT_EQ(ZK.GUI.SelectedElement, nullptr);
    Click(110, 10);
    EXPECT_EQ(ZK.GUI.SelectedElement, nullptr);
    EXPECT_EQ(hidden->Selected, 0);
    EXPECT_EQ(inert->Selected, 0);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_TRUE(Clicks().empty());
    // The element under the mouse is selected while it is there.
    ZKGUIElement* live = Add("live", 200, 0, 40, 40);
    // Selection follows the mouse without any button: x 210 is inside live's 200 to 240, x 300 is
    // past it, and leaving clears both the flag and the global pointer.
    Move(210, 10);
    EXPECT_EQ(live->Selected, 1);
    EXPECT_EQ(ZK.GUI.SelectedElement, live);
    Move(300, 10);
    EXPECT_EQ(live->Selected, 0);
    EXPECT_EQ(ZK.GUI.SelectedElement, nullptr);
}

// Both handlers write to the same Recorded list, so 1 before 2 proves the order, and the empty
// list after Click proves neither ran before the paint.
TEST_F(GUIMouseTest, PaintRunsTheNativeCallbackThenTheClickScript) {
    TempFolder folder;
    TempFolder::Write("gui.txt", "void main() {}\nvoid OnOk() { Record(2); }\n");
    ASSERT_EQ(ZK.Script.Run("gui.txt"), 0);
    ZKGUIElement* ok = Add("ok", 0, 0, 40, 40);
    ok->SetOnClickNative([](void*, void*) { ScriptFixture::RecordInt(1); }, nullptr);
    ok->SetOnClick("OnOk");
    Click(10, 10);
    EXPECT_TRUE(Recorded.empty());
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Recorded, (std::vector<float>{1, 2}));
    EXPECT_EQ(ZK.GUI.Clicked, nullptr);
}

TEST_F(GUIMouseTest, AScriptAloneMakesAnElementClickable) {
    TempFolder folder;
    TempFolder::Write("gui.txt", "void main() {}\nvoid OnOk() { Record(7); }\n");
    ASSERT_EQ(ZK.Script.Run("gui.txt"), 0);
    // Built by hand because Add would install a native callback; here the script name is the only
    // click handler.
    auto* element = new ZKGUIElement();
    element->SetPosition(0, 0);
    element->SetWidth(40);
    element->SetHeight(40);
    element->ComputeRectangle(0, 0);
    element->SetSelectable(1);
    element->SetOnClick("OnOk");
    Gui->AddElement(element);
    Click(5, 5);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Recorded, std::vector<float>{7});
}

// The element has already left the window when its script is due. Delivery therefore cannot depend
// on the element after the native callback returns, and no global pointer may still refer to it.
TEST_F(GUIMouseTest, ACallbackThatRemovesItsOwnElementLeavesTheScriptSafe) {
    TempFolder folder;
    TempFolder::Write("gui.txt", "void main() {}\nvoid OnGone() { Record(3); }\n");
    ASSERT_EQ(ZK.Script.Run("gui.txt"), 0);
    ZKGUIElement* gone = Add("gone", 0, 0, 40, 40);
    // The second argument of SetOnClickNative comes back as the callback's second parameter, which
    // is how this captureless lambda reaches the window.
    gone->SetOnClickNative(
        [](void* e, void* window) {
            static_cast<ZKGUIWindow*>(window)->RemoveElement(static_cast<ZKGUIElement*>(e));
        },
        Gui);
    gone->SetOnClick("OnGone");
    Click(10, 10);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Gui->FindElement("gone"), nullptr);
    EXPECT_EQ(Recorded, std::vector<float>{3});
    EXPECT_EQ(ZK.GUI.Clicked, nullptr);
    EXPECT_EQ(ZK.GUI.SelectedElement, nullptr);
}

// An open console holds the click rather than dropping it: the first paint leaves it pending and
// the second delivers it, after the elements have been painted.
TEST_F(GUIMouseTest, WhileTheConsoleIsOpenNothingPaintsAndTheClickWaits) {
    EXPECT_EQ(ZK.Console.Open, 0);
    Add("ok", 0, 0, 40, 40);
    Click(10, 10);
    ZK.Console.Open = 1;
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_TRUE(Events.empty());
    ZK.Console.Open = 0;
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Events, (Strings{"paint ok", "click ok"}));
}

// The click is recorded while the window is still shown. Hiding it suppresses the paint note only,
// since delivery is not tied to the window being drawn.
TEST_F(GUIMouseTest, HiddenWindowsAreNotPaintedButTheirClicksStillArrive) {
    Add("ok", 0, 0, 40, 40);
    Click(10, 10);
    Gui->Hide();
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Events, Strings{"click ok"});
}

TEST_F(GUIMouseTest, ADoubleClickPassesItsTarget) {
    ZKGUIElement* list = Add("list", 200, 200, 10, 10, 0);
    ZKGUIElement* row = Add("row", 0, 0, 40, 40);
    // The last argument is the element handed to the callback in place of the one hit.
    // ZK.GUI.DoubleClicked still holds row; the swap to list shows only at delivery.
    row->SetOnDblClickNative(
        [](void* e, void*) { Note("double " + static_cast<ZKGUIElement*>(e)->Name); }, nullptr,
        list);
    // The press alone is enough; no release is needed for the double click to be recorded.
    Button(1, true, 10, 10, 2);
    EXPECT_TRUE(ZK.Input.Mouse.GetMouseDblClick());
    EXPECT_EQ(ZK.GUI.DoubleClicked, row);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Clicks(), Strings{"double list"});
}

TEST_F(GUIMouseTest, RightClicksNeedTheRightCallback) {
    ZKGUIElement* element = Add("menu", 0, 0, 40, 40);
    // Unlike a left click, a right click is not even recorded unless the element has a callback
    // for it, so the same press and release are repeated once one is set.
    Button(3, true, 10, 10);
    Button(3, false, 10, 10);
    EXPECT_EQ(ZK.GUI.RightClicked, nullptr) << "no right-click callback";
    element->SetOnRClickNative(
        [](void* e, void*) { Note("right " + static_cast<ZKGUIElement*>(e)->Name); }, nullptr);
    Button(3, true, 10, 10);
    Button(3, false, 10, 10);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Clicks(), Strings{"right menu"});
}

// The button state lives in ZK.Input.Mouse, so the press is not lost while there is no window:
// LeftWasDown stays 0, and the next update with a window picks the press up without a new message.
TEST_F(GUIMouseTest, WithoutACurrentWindowUpdateChangesNothing) {
    Add("ok", 0, 0, 40, 40);
    ZK.GUI.CurrentWindow = nullptr;
    Button(1, true, 10, 10);
    EXPECT_EQ(Mouse.LeftWasDown, 0);
    ZK.GUI.CurrentWindow = Gui;
    Frame();
    EXPECT_EQ(Mouse.LeftWasDown, 1);
}

TEST_F(GUIMouseTest, ADragFollowsTheMouseLessTheGrabInsideItsRegion) {
    ZKGUIElement* bar = Add("bar", 10, 10, 30, 20, 0);
    bar->SetDragable(1);
    bar->SetDragRegion(0, 0, 100, 80);
    // The grab is the mouse position less the element's corner: 15 - 10 = 5 and 12 - 10 = 2. The
    // bar is not selectable, which does not stop it being dragged.
    Button(1, true, 15, 12);
    EXPECT_EQ(Mouse.Dragged, bar);
    EXPECT_EQ(Mouse.GrabX, 5);
    EXPECT_EQ(Mouse.GrabY, 2);
    // The corner becomes 60 - 5 = 55 and 50 - 2 = 48; the width of 30 is kept, so x1 is 85.
    Move(60, 50);
    EXPECT_EQ(bar->x0, 55);
    EXPECT_EQ(bar->y0, 48);
    EXPECT_EQ(bar->x1, 85);
    EXPECT_EQ(bar->x, 55);
    EXPECT_EQ(bar->Moved, 1);
    // Without the limit the corner would be at 295, 298. The region bounds the top left corner,
    // not the whole element.
    Move(300, 300);
    EXPECT_EQ(bar->x0, 100);
    EXPECT_EQ(bar->y0, 80);
    // Cleared by hand to show that the release sets it again, even though the bar does not move.
    bar->Moved = 0;
    Button(1, false, 300, 300);
    EXPECT_EQ(bar->Moved, 1);
    EXPECT_EQ(Mouse.Dragged, nullptr);
    Move(5, 5);
    EXPECT_EQ(bar->x0, 100) << "released";
}

TEST_F(GUIMouseTest, AScaledDragRegionAndPositionAreIn640By480) {
    ZKViewport viewport;
    viewport.Width = 1280;
    viewport.Height = 960;
    ZK.CurrentViewport = &viewport;
    ZKGUIElement* thumb = Add("thumb", 10, 10, 20, 20, 0);
    // Set after Add has already computed an unscaled rectangle, hence the second ComputeRectangle.
    // The viewport is twice 640 by 480, so design units double on the screen.
    thumb->ScalableX = thumb->ScalableY = 1;
    thumb->ComputeRectangle(0, 0); // (20, 20) to (60, 60) on the screen
    thumb->SetDragable(1);
    thumb->SetDragRegion(0, 0, 100, 0); // a horizontal track in the design frame
    Button(1, true, 30, 30);
    // The grab is 30 - 20 = 10, so x0 is 130 - 10 = 120 on the screen and x is 60 in design units.
    // The region has no height, which pins y0 to 0.
    Move(130, 300);
    EXPECT_EQ(thumb->x0, 120);
    EXPECT_EQ(thumb->y0, 0);
    EXPECT_EQ(thumb->x, 60);
    // 900 - 10 = 890 is cut to the region's right end, 100 design units or 200 on the screen.
    Move(900, 30);
    EXPECT_EQ(thumb->x0, 200);
    EXPECT_EQ(thumb->x, 100);
    // Computing the rectangle again must give the same place: the drag stores x in design units,
    // and storing screen units would double it here.
    thumb->ComputeRectangle(0, 0);
    EXPECT_EQ(thumb->x0, 200);
    Button(1, false, 900, 30);
}

// The reverse of clicking, where the front element wins: with both under the mouse, the drag takes
// the one added first.
TEST_F(GUIMouseTest, TheBackMostDragableElementIsGrabbed) {
    ZKGUIElement* back = Add("back", 0, 0, 50, 50, 0);
    ZKGUIElement* front = Add("front", 0, 0, 50, 50, 0);
    back->SetDragable(1);
    front->SetDragable(1);
    Button(1, true, 10, 10);
    EXPECT_EQ(Mouse.Dragged, back);
    Button(1, false, 10, 10);
}

TEST_F(GUIMouseTest, NamesMatchWithoutCaseAndTheLastMatchWins) {
    Add("OK", 0, 0, 1, 1);
    ZKGUIElement* second = Add("ok", 0, 0, 1, 1);
    EXPECT_EQ(Gui->FindElement("Ok"), second);
    EXPECT_EQ(Gui->FindElement("none"), nullptr);
    // Not deleted here, since the desktop it is added to is closed in TearDown.
    auto* other = new ZKGUIWindow();
    other->Initialize("MAIN");
    ZK.GUI.Desktop.AddWindow(other);
    EXPECT_EQ(ZK.GUI.Desktop.FindWindowA("main"), other);
    EXPECT_EQ(ZK.GUI.Desktop.FindWindowA("Nothing"), nullptr);
    EXPECT_EQ(ZK.GUI.CurrentWindow, other) << "a new window becomes the current one";
}

TEST_F(GUIMouseTest, MoveElementToFrontAndRemoveElement) {
    ZKGUIElement* a = Add("a", 0, 0, 40, 40);
    Add("b", 0, 0, 40, 40);
    // Moves a to the end of the list, so b is painted first, a on top of it, and a takes the click
    // although it was added first.
    Gui->MoveElementToFront(a);
    EXPECT_EQ(Gui->Elements.back(), a);
    Click(10, 10);
    ZK.GUI.Desktop.Paint(1.0f);
    EXPECT_EQ(Events, (Strings{"paint b", "paint a", "click a"}));
    Gui->RemoveElement(a);
    EXPECT_EQ(Gui->Elements.size(), 1u);
    EXPECT_EQ(Gui->FindElement("a"), nullptr);
}

TEST_F(GUIMouseTest, RemoveWindowUnlinksWithoutDestroying) {
    auto* loose = new ZKGUIWindow();
    loose->Initialize("loose");
    ZK.GUI.Desktop.AddWindow(loose);
    ZK.GUI.Desktop.RemoveWindow(loose);
    EXPECT_EQ(ZK.GUI.Desktop.FindWindowA("loose"), nullptr);
    EXPECT_EQ(loose->Name, "loose"); // still alive: the caller owns it again
    delete loose;
    // Adding loose made it the current window. Removing it leaves none current; the choice does
    // not fall back to Gui.
    EXPECT_EQ(ZK.GUI.CurrentWindow, nullptr);
    ZK.GUI.Desktop.Paint(1.0f); // nothing dangles
}

TEST_F(GUIMouseTest, ABitmapFadesOutThroughItsMaterial) {
    auto* bitmap = new ZKGUIBitmap("fade", "", 0, 0, 10, 10, 8, 0, 0, false);
    Gui->AddElement(bitmap);
    ASSERT_NE(bitmap->Material, nullptr);
    bitmap->FadeStep = 0.5f;
    // With a FadeStep set, Hide only starts the fade, so the bitmap stays visible until its alpha
    // reaches 0.
    bitmap->Hide();
    EXPECT_EQ(bitmap->Visible, 1);
    Gui->Paint(1.0f);
    // Alpha is the top byte of the texture factor: 1 - 0.5 * 1.0 leaves 0.5, and 0.5 * 255 = 127.5
    // is cut to 127. The unsigned cast keeps the shift from copying a sign bit.
    EXPECT_EQ(static_cast<std::uint32_t>(bitmap->Material->RenderStyle.TextureFactor) >> 24, 127u);
    Gui->Paint(1.0f);
    EXPECT_EQ(bitmap->Visible, 0);
    EXPECT_EQ(bitmap->FadeSpeed, 0.0f);
    bitmap->Show();
    // The paint's argument scales the step: 0 + 0.5 * 4 would be 2, past full alpha.
    Gui->Paint(4.0f);
    EXPECT_EQ(static_cast<std::uint32_t>(bitmap->Material->RenderStyle.TextureFactor) >> 24, 255u)
        << "capped at 1";
}

} // namespace

} // namespace GUIWindowTestFile
