// GUI elements: the screen rectangle as a table of layouts, the one user
// pointer of the four hooks, and the shared quad buffer on the recording
// device (vertex order, draw, release with the last element, re-made after a
// reset).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Direct3D/D3D9Control.h"
#include "Services/GUI/ZK_GUIElement.h"
#include "Support/RecordingEngine.h"

namespace GUIElementTestFile {

namespace {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// A viewport of that size made current for the test's lifetime.
class ViewportScope {
public:
    // The engine keeps a pointer to this object's own member, so the scope must outlive each call
    // that reads the current viewport. The destructor sets null instead of putting back an earlier
    // viewport, so scopes must not be nested.
    ViewportScope(float width, float height) {
        viewport.Width = width;
        viewport.Height = height;
        ZK.CurrentViewport = &viewport;
    }
    ~ViewportScope() { ZK.CurrentViewport = nullptr; }
    ZKViewport viewport;
};

// One row is a design rectangle, its scale flags and anchors, the window origin, and the edges
// expected. Horizontal anchors 1, 2 and 3 are left, centre and right, vertical ones top, middle
// and bottom, and 0 keeps the design position. The expected right and bottom edges are the
// truncated size added to the left and top edges.
struct LayoutCase {
    const char* what;
    float viewportWidth, viewportHeight;
    int x, y, width, height;
    int scalableX, scalableY;
    int horizontal, vertical;
    int windowX, windowY;
    int x0, y0, x1, y1;
};

class ComputeRectangleTest : public ::testing::TestWithParam<LayoutCase> {};

// The scope is declared before the element, so the viewport is current for the whole computation
// and is cleared only after the element is gone. The window origin goes in as arguments, so the
// element needs no window here.
TEST_P(ComputeRectangleTest, PlacesTheRectangle) {
    const LayoutCase& c = GetParam();
    ViewportScope scope(c.viewportWidth, c.viewportHeight);
    ZKGUIElement element;
    element.SetPosition(c.x, c.y);
    element.SetWidth(c.width);
    element.SetHeight(c.height);
    element.ScalableX = c.scalableX;
    element.ScalableY = c.scalableY;
    element.SetHorizontalAnchor(c.horizontal);
    element.SetVerticalAnchor(c.vertical);
    element.ComputeRectangle(c.windowX, c.windowY);
    EXPECT_EQ(element.x0, c.x0);
    EXPECT_EQ(element.y0, c.y0);
    EXPECT_EQ(element.x1, c.x1);
    EXPECT_EQ(element.y1, c.y1);
}

// Widths scale by viewport width / 640 and heights by viewport height / 480. In scaledX, 64
// becomes 102.4, cut to 102, and 515 + 102 gives 617. In scaledY, 240 becomes 384 and 48 becomes
// 76.8, cut to 76, so the bottom is 460. In anchorCentreOdd, 400 - 50.5 = 349.5 is cut to 349, and
// the full width of 101 then ends at 450.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ComputeRectangleTest,
    ::testing::Values(
        LayoutCase{"plain", 800, 600, 10, 20, 30, 40, 0, 0, 0, 0, 5, 7, 15, 27, 45, 67},
        // 320 / 640 x 1024 = 512 past the window origin.
        LayoutCase{"scaledX", 1024, 768, 320, 20, 64, 10, 1, 0, 0, 0, 3, 0, 515, 20, 617, 30},
        LayoutCase{"scaledY", 1024, 768, 0, 240, 10, 48, 0, 1, 0, 0, 0, 0, 0, 384, 10, 460},
        // 33 / 640 x 1000 = 51.5625: the width truncates.
        LayoutCase{"scaledWidthCut", 1000, 480, 0, 0, 33, 5, 1, 0, 0, 0, 0, 0, 0, 0, 51, 5},
        LayoutCase{"anchorLeft", 800, 600, 90, 0, 100, 10, 0, 0, 1, 0, 4, 0, 4, 0, 104, 10},
        // Anchor 3 replaces the design x: 800 - 100 = 700 whatever x is.
        LayoutCase{"anchorRight", 800, 600, 123, 0, 100, 10, 0, 0, 3, 0, 0, 0, 700, 0, 800, 10},
        LayoutCase{"anchorRightOrigin", 800, 600, -50, 0, 100, 10, 0, 0, 3, 0, 9, 0, 709, 0, 809,
                   10},
        // 801 x 0.5 - 100 x 0.5 = 350.5, truncated.
        LayoutCase{"anchorCentre", 801, 600, 0, 0, 100, 10, 0, 0, 2, 0, 0, 0, 350, 0, 450, 10},
        LayoutCase{"anchorCentreOdd", 800, 600, 0, 0, 101, 10, 0, 0, 2, 0, 0, 0, 349, 0, 450, 10},
        LayoutCase{"anchorTop", 800, 600, 0, 77, 10, 10, 0, 0, 0, 1, 0, 3, 0, 3, 10, 13},
        LayoutCase{"anchorMiddle", 800, 601, 0, 0, 10, 20, 0, 0, 0, 2, 0, 0, 0, 290, 10, 310},
        LayoutCase{"anchorBottom", 800, 600, 0, 5, 10, 20, 0, 0, 0, 3, 0, 0, 0, 580, 10, 600},
        // Scaled size, then the anchor: 100 / 640 x 1280 = 200, 1280 - 200.
        LayoutCase{"scaledAnchored", 1280, 960, 0, 0, 100, 10, 1, 0, 3, 0, 0, 0, 1080, 0, 1280,
                   10}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.what); });

// The corner is readable straight after the setter, with no ComputeRectangle call and no viewport
// made current. Negative coordinates are kept as given.
TEST(GUIElementTest, SetPositionPlacesTheCornerAtOnce) {
    ZKGUIElement element;
    element.SetPosition(17, -4);
    EXPECT_EQ(element.x0, 17);
    EXPECT_EQ(element.y0, -4);
}

TEST(GUIElementTest, NamesAreStoredLowerCased) {
    ZKGUIElement element;
    element.SetName("OkButton");
    EXPECT_EQ(element.Name, "okbutton");
}

// The setters share one pointer, so a later call changes what the hooks set earlier will receive.
// The double click's target is held apart from it.
TEST(GUIElementTest, EveryHookReceivesTheLastUserPointer) {
    ZKGUIElement element, target;
    int a = 0, b = 0;
    element.SetOnClickNative([](void*, void*) {}, &a);
    EXPECT_EQ(element.UserPointer, &a);
    element.SetOnPaintNative([](void*, void*) {}, &b);
    EXPECT_EQ(element.UserPointer, &b); // the click now receives B as well
    element.SetOnDblClickNative([](void*, void*) {}, &a, &target);
    EXPECT_EQ(element.UserPointer, &a);
    EXPECT_EQ(element.DblClickTarget, &target);
    element.SetOnRClickNative([](void*, void*) {}, &b);
    EXPECT_EQ(element.UserPointer, &b);
}

// The source string is changed after the call: an element that kept only the pointer would now
// read "XnOk".
TEST(GUIElementTest, ClickScriptIsAPrivateCopy) {
    ZKGUIElement element;
    std::string name = "OnOk";
    element.SetOnClick(name);
    name[0] = 'X';
    EXPECT_STREQ(element.OnClickScript, "OnOk");
    element.SetOnClick("Other");
    EXPECT_STREQ(element.OnClickScript, "Other");
}

// The counter is static and shared by all elements, so the test compares with the value it found
// instead of assuming zero. The inner braces destroy both elements before the last check.
TEST(GUIElementTest, ConstructorsAndDestructorsCountElements) {
    const int before = ZKGUIElement::VBRefCounter;
    {
        ZKGUIElement a, b;
        EXPECT_EQ(ZKGUIElement::VBRefCounter, before + 2);
    }
    EXPECT_EQ(ZKGUIElement::VBRefCounter, before);
}

// ---- The shared quad on the recording device ----

class GUIQuadTest : public ::testing::Test {
protected:
    // The quad buffer and its counter are static and outlast a single test. An element leaked
    // earlier would keep the count above zero, and the release checks below would then fail for
    // the wrong reason.
    void SetUp() override {
        window = RecordingEngine::Start(64, 64);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(ZKGUIElement::VBRefCounter, 0);
        ASSERT_EQ(ZKGUIElement::VertexBuffer, nullptr);
    }
    // This runs even after a failed ASSERT has left the test early, so the recorder cannot stay on
    // for the next one. The test's local elements are already destroyed by then, while the device
    // still exists.
    void TearDown() override {
        D3D9::EnableRecorder(false);
        D3D9::ClearRecorder();
        RecordingEngine::Stop(window);
    }
    // The corners run clockwise from the top left of a 10 x 10 square at (1, 2), each with its
    // matching texture corner. Direct3D 9 accepts draw calls only between BeginScene and EndScene.
    static void Draw(ZKGUIElement& element) {
        const float p[4][3] = {{1, 2, 0.5f}, {11, 2, 0.5f}, {11, 12, 0.5f}, {1, 12, 0.5f}};
        const float t[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        ZK.Device->BeginScene();
        element.RenderElement(p[0], p[1], p[2], p[3], t[0], t[1], t[2], t[3], nullptr);
        ZK.Device->EndScene();
    }
    HWND window = nullptr;
};

TEST_F(GUIQuadTest, WritesTheStripOrderAndDrawsTwoTriangles) {
    ZKGUIElement element;
    D3D9::ClearRecorder();
    D3D9::EnableRecorder(true);
    Draw(element);
    D3D9::EnableRecorder(false);
    ASSERT_NE(ZKGUIElement::VertexBuffer, nullptr);

    D3DVERTEXBUFFER_DESC desc{};
    ZKGUIElement::VertexBuffer->GetDesc(&desc);
    // Four vertices of six floats (x, y, z, rhw, u, v) take 4 x 24 = 96 bytes.
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.FVF, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));

    void* bytes = nullptr;
    ASSERT_EQ(ZKGUIElement::VertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY), D3D_OK);
    float v[24];
    // The locked pointer is valid only until Unlock, so the vertices are copied out first.
    std::memcpy(v, bytes, sizeof v);
    ZKGUIElement::VertexBuffer->Unlock();
    // p1, p2, p0, p3 with t1, t2, t0, t3; rhw 1.
    const float expected[24] = {11, 2, 0.5f, 1, 1, 0, 11, 12, 0.5f, 1, 1, 1,
                                1,  2, 0.5f, 1, 0, 0, 1,  12, 0.5f, 1, 0, 1};
    for (int i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(v[i], expected[i]) << i;

    const std::vector<std::string> calls = D3D9::RecordedCallTexts();
    const std::string buffer = std::to_string(D3D9::ObjectId(ZKGUIElement::VertexBuffer));
    std::vector<std::string> tail;
    // Other recorded calls are dropped, so state changes around the draw do not matter. The last
    // prefix also matches DrawPrimitiveUP, so a quad drawn from memory would show up as a
    // difference.
    for (const std::string& call : calls)
        if (call.rfind("SetStreamSource", 0) == 0 || call.rfind("SetFVF", 0) == 0 ||
            call.rfind("DrawPrimitive", 0) == 0)
            tail.push_back(call);
    // Stride 24 is one vertex, 0x104 is XYZRHW (0x004) with TEX1 (0x100), and 5 is a triangle
    // strip. Its two triangles, p1 p2 p0 and p2 p0 p3, share the diagonal from p2 to p0.
    const std::vector<std::string> wanted = {"SetStreamSource(0," + buffer + ",0,24)",
                                             "SetFVF(0x104)", "DrawPrimitive(5,0,2)"};
    EXPECT_EQ(tail, wanted);
}

TEST_F(GUIQuadTest, TheLastElementReleasesTheBufferAndTheNextQuadMakesIt) {
    // Held by pointer so that each element can be destroyed at a chosen moment between the checks.
    auto first = std::make_unique<ZKGUIElement>();
    auto second = std::make_unique<ZKGUIElement>();
    Draw(*first);
    ASSERT_NE(ZKGUIElement::VertexBuffer, nullptr);
    first.reset();
    EXPECT_NE(ZKGUIElement::VertexBuffer, nullptr); // one element is left
    second.reset();
    EXPECT_EQ(ZKGUIElement::VertexBuffer, nullptr);
    // The engine's record of the bound stream must be cleared too, or it would still name a
    // released buffer.
    EXPECT_EQ(ZK.StreamSources[0].Buffer, nullptr);

    ZKGUIElement third;
    Draw(third);
    EXPECT_NE(ZKGUIElement::VertexBuffer, nullptr);
}

// Buffers in the default pool must be released before a Direct3D 9 device can be reset. Here that
// happens while an element is still alive, so the release cannot depend on the element count
// reaching zero.
TEST_F(GUIQuadTest, ALostDeviceReleasesTheBufferAndTheNextQuadMakesIt) {
    ZKGUIElement element;
    Draw(element);
    ASSERT_NE(ZKGUIElement::VertexBuffer, nullptr);
    ZK.ReleaseEngineResources();
    EXPECT_EQ(ZKGUIElement::VertexBuffer, nullptr);
    ZK.ResetEngineResources();
    Draw(element);
    ASSERT_NE(ZKGUIElement::VertexBuffer, nullptr);
    // Registered once more, so the next loss releases it too.
    ZK.ReleaseEngineResources();
    EXPECT_EQ(ZKGUIElement::VertexBuffer, nullptr);
}

} // namespace

} // namespace GUIElementTestFile
