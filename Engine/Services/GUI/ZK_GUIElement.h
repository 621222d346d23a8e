// The base of every retained-GUI control: a named rectangle laid out in the
// 640 x 480 design frame (optionally scaled and anchored to the viewport), its
// mouse hooks (four native callbacks sharing one user pointer, and a click
// script), and the one textured quad path all image controls draw through.
#pragma once

#include <cstdint>
#include <string>

#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKGUIWindow;
class ZKMaterial;

// Empty marker base of the GUI classes.
class GUIGroup {};

class ZKGUIElement : public GUIGroup {
public:
    // (element, user pointer)
    using Callback = void (*)(void* element, void* user);

    // Flags of FadeFlags: which fade fields the window's fade reads.
    static constexpr std::int32_t FadeCheckbox = 0x10000;
    static constexpr std::int32_t FadeBitmap = 0x20000;
    // Bytes of one vertex of the shared quad: x, y, z, rhw, u, v.
    static constexpr UINT QuadStride = 24;
    static constexpr DWORD QuadFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

    ZKGUIElement();
    virtual ~ZKGUIElement();
    ZKGUIElement(const ZKGUIElement&) = delete;
    ZKGUIElement& operator=(const ZKGUIElement&) = delete;

    // Draws the element at a window origin; the base draws nothing.
    virtual void Paint(long x, long y);

    void SetName(const std::string& name);
    void SetOnClick(const std::string& function);
    void SetOnClickNative(Callback callback, void* user);
    void SetOnRClickNative(Callback callback, void* user);
    void SetOnDblClickNative(Callback callback, void* user, ZKGUIElement* target);
    void SetOnPaintNative(Callback callback, void* user);
    void SetSelectable(long selectable) { Selectable = static_cast<std::int32_t>(selectable); }
    void SetDragable(long dragable) { Dragable = static_cast<std::int32_t>(dragable); }
    void SetDragRegion(long x0, long y0, long x1, long y1);
    void SetWidth(long width) { Width = static_cast<std::int32_t>(width); }
    void SetHeight(long height) { Height = static_cast<std::int32_t>(height); }
    void SetGlow(float glowSpeed) { GlowSpeed = glowSpeed; }
    void SetRotation(float degrees) { Rotation = degrees; }
    void SetPosition(long x, long y);
    void SetHorizontalAnchor(long anchor) { HorizontalAnchor = static_cast<std::int32_t>(anchor); }
    void SetVerticalAnchor(long anchor) { VerticalAnchor = static_cast<std::int32_t>(anchor); }
    void SetUnselectedColor(long r, long g, long b);
    void SetSelectedColor(long r, long g, long b);
    void SetUV(float left, float top, float right, float bottom);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    // The screen rectangle x0, y0, x1, y1 at a window origin.
    void ComputeRectangle(long x, long y);
    // One textured quad; corners p0..p3 clockwise from the top left, each
    // x, y, z; texture coordinates t0..t3 each u, v.
    void RenderElement(const float* p0, const float* p1, const float* p2, const float* p3,
                       const float* t0, const float* t1, const float* t2, const float* t3,
                       ZKMaterial* material);

    // While a window paints its elements, consecutive quads drawn with the
    // same material state wait and go in one call: BeginQuadBatch and
    // EndQuadBatch bracket the painting (they nest), FlushQuads draws what
    // waits before anything else may draw or change the device's state.
    // With reorder (taken from the outermost bracket), a quad may also join
    // an earlier call of its state when no quad queued since overlaps it.
    static void BeginQuadBatch(bool reorder = false);
    static void EndQuadBatch();
    static void FlushQuads();

    // The viewport size the layout scales to (640 x 480 without a viewport).
    static float ViewportWidth();
    static float ViewportHeight();

    std::string Name;       // lower case
    std::string SecondName; // image file of bitmaps and checkboxes, font of texts
    char* OnClickScript = nullptr;
    Callback OnClick = nullptr;
    Callback OnRClick = nullptr;
    Callback OnDblClick = nullptr;
    Callback OnPaint = nullptr;
    std::int32_t Visible = 1;
    std::int32_t x = 0, y = 0;
    float Rotation = 0.0f; // degrees
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::int32_t Width = 0, Height = 0;
    std::int32_t HorizontalAnchor = 0; // 0 none, 1 left, 2 centre, 3 right
    std::int32_t VerticalAnchor = 0;   // 0 none, 1 top, 2 centre, 3 bottom
    std::int32_t ScalableX = 0, ScalableY = 0;
    std::int32_t Selectable = 0;
    std::int32_t Selected = 0;
    std::int32_t Dragable = 0;
    std::int32_t Moved = 0;
    std::int32_t DragX0 = 0, DragY0 = 0, DragX1 = 0, DragY1 = 0;
    float GlowSpeed = 0.0f;
    ZKGUIWindow* Window = nullptr;
    void* UserPointer = nullptr; // shared by the four native hooks
    ZKGUIElement* DblClickTarget = nullptr;
    std::int32_t ItemIndex = 0;
    std::int32_t FadeFlags = 0;
    float TexLeft = 0.0f, TexTop = 0.0f, TexRight = 1.0f, TexBottom = 1.0f;
    float UnselectedColor[3] = {0, 0, 0}; // r, g, b, 0 to 255
    float SelectedColor[3] = {0, 0, 0};
    std::int32_t RefCount = 0;
    // Removed from its window while a script held it: the script's last
    // release deletes it.
    std::uint8_t PendingDelete = 0;

    // Live elements, and the quad buffer they share (null until the first
    // quad, released with the last element or on a lost device).
    static std::int32_t VBRefCounter;
    static IDirect3DVertexBuffer9* VertexBuffer;
    // The buffer of a call of several quads (made like the one above): each
    // quad a strip of four corners joined to the next by two repeated corners.
    static IDirect3DVertexBuffer9* BatchBuffer;
    static constexpr UINT BatchQuads = 128;
    static constexpr UINT BatchVertices = 6 * BatchQuads;
};

} // namespace Zelkor
