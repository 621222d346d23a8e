// Viewports, render targets and the selection test. Clears and target switches
// go straight to the device of `ZK`; the 2D drawing clip follows the viewport.
#include "Core/State/ZK_Viewport.h"

#include <cstdlib>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

namespace {

// Manages where drawing goes: viewport rectangles, render targets with their depth surfaces,
// scissoring and the parameters and result list of the selection test. Opening a viewport computes
// its derived sizes, and activating it makes it current in ZK and copies the rectangle to the
// device. A render target binds its surfaces first and its viewport afterwards. To draw into a
// texture and return, save the back buffer's depth surface, activate the target, draw, then
// restore. The selection list has to be allocated by SetMaxEntities before it can hold results.
constexpr const char* ModulePath = "..\\..\\Core\\ZK_Viewport";

void LogFailure(HRESULT result, int line) {
    ZK.LogD3DFailure(ModulePath, line, result);
}

} // namespace

// ---- ZKViewport ------------------------------------------------------------------

void ZKViewport::Open(int x1, int y1, int x2, int y2) {
    Left = x1;
    Top = y1;
    Right = x2;
    Bottom = y2;
    // Both corners belong to the viewport, hence the + 1: x from 0 to 639 is 640 wide, with
    // HalfWidth 320.
    Width = static_cast<float>(x2 - x1 + 1);
    Height = static_cast<float>(y2 - y1 + 1);
    HalfWidth = Width * 0.5f;
    HalfHeight = Height * 0.5f;
    CenterX = HalfWidth + static_cast<float>(x1);
    CenterY = HalfHeight + static_cast<float>(y1);
    // The 2D clip moves as soon as a viewport is opened, even if it is not made active, as in the
    // render target constructor.
    ZK.Graphics.SetClip(x1, y1, x2, y2);
}

void ZKViewport::SetActive() {
    ZK.CurrentViewport = this;
    D3DVIEWPORT9& viewport = ZK.Viewport; // the output device's record; depth range kept
    viewport.X = static_cast<DWORD>(Left);
    viewport.Y = static_cast<DWORD>(Top);
    viewport.Width = static_cast<DWORD>(Width);
    viewport.Height = static_cast<DWORD>(Height);
    if (ZK.Device)
        ZK.Device->SetViewport(&viewport);
    // Set again because another viewport may have moved the clip since this one was opened.
    ZK.Graphics.SetClip(Left, Top, Right, Bottom);
}

void ZKViewport::Resize(int x1, int y1, int x2, int y2) {
    // Open has to come first, since SetActive copies the numbers it computes.
    Open(x1, y1, x2, y2);
    SetActive();
}

namespace {

// Clears the viewport's rectangle with the 2D colour (0xRRGGBBAA -> 0x00RRGGBB),
// depth 1.0 and stencil 0.
HRESULT ClearRectangle(const ZKViewport& viewport, DWORD deviceFlags) {
    if (!ZK.Device)
        return D3DERR_INVALIDCALL;
    // Direct3D leaves out the right and bottom edges of a clear rectangle, while Right and Bottom
    // are inside the viewport: 0 to 639 becomes 0 to 640.
    const D3DRECT rect{viewport.Left, viewport.Top, viewport.Right + 1, viewport.Bottom + 1};
    return ZK.Device->Clear(1, &rect, deviceFlags, ZK.Graphics.Color >> 8, 1.0f, 0);
}

} // namespace

void ZKViewport::Clear() {
    DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    // Direct3D rejects a stencil clear when the depth buffer has no stencil bits, so the flag is
    // added only when the configuration asks for stencil.
    if (ZK.Config.Stencil)
        flags |= D3DCLEAR_STENCIL;
    const HRESULT result = ClearRectangle(*this, flags);
    // A failure here goes on to FatalError, while ClearWithFlags only logs it. A missing device
    // counts as a failure too, because ClearRectangle then returns D3DERR_INVALIDCALL.
    if (FAILED(result)) {
        LogFailure(result, 138);
        ZK.FatalError("Clear failed", nullptr);
    }
}

void ZKViewport::ClearWithFlags(int flags) {
    // The caller's bits differ from Direct3D's and are translated one by one: 1 is depth, 2
    // colour, 4 stencil, so 3 clears depth and colour.
    DWORD deviceFlags = 0;
    if (flags & 1)
        deviceFlags |= D3DCLEAR_ZBUFFER;
    if (flags & 2)
        deviceFlags |= D3DCLEAR_TARGET;
    if (flags & 4)
        deviceFlags |= D3DCLEAR_STENCIL;
    const HRESULT result = ClearRectangle(*this, deviceFlags);
    if (FAILED(result))
        LogFailure(result, 184);
}

// ---- ZKRenderTarget ------------------------------------------------------------------

ZKRenderTarget::ZKRenderTarget(int level, int width, int height, const char* name, D3DFORMAT format,
                               int /*unused*/)
    : Level(level) {
    // If creation fails, Texture stays null and the viewport keeps its zero size; SetActive then
    // returns without binding anything.
    Texture = ZK.CreateRenderTextureFormat(width, height, name, format);
    if (Texture)
        Viewport.Open(0, 0, width - 1, height - 1);
}

ZKRenderTarget::~ZKRenderTarget() {
    // The engine must not keep projecting through a viewport that is gone.
    if (ZK.CurrentViewport == &Viewport)
        ZK.CurrentViewport = nullptr;
    Surface.Release();
    DepthSurface.Release();
    // The render texture belongs to this target, so it is deleted together with it.
    if (Texture) {
        ZK.DeleteResource(Texture);
        Texture = nullptr;
    }
}

void ZKRenderTarget::SetActive() {
    // A target whose render texture was never created has nothing to bind.
    if (!Texture || !Texture->D3DTexture || !ZK.Device)
        return;
    // GetSurfaceLevel adds a reference to the surface it returns. Surface holds that reference
    // only while the target is being bound.
    IDirect3DSurface9* level = nullptr;
    if (FAILED(Texture->D3DTexture->GetSurfaceLevel(static_cast<UINT>(Level), &level)))
        return;
    Surface.Surface = level;
    HRESULT result = ZK.Device->SetRenderTarget(0, level);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set render target");
    // The texture's own depth surface takes precedence over the target's. With neither, the depth
    // surface bound before stays in use.
    IDirect3DSurface9* depth =
        Texture->DepthSurface.Surface ? Texture->DepthSurface.Surface : DepthSurface.Surface;
    if (depth) {
        result = ZK.Device->SetDepthStencilSurface(depth);
        if (FAILED(result))
            ZK.FatalError(ZK.GetErrorString(result), "Cannot set ZBuffer");
    }
    Surface.Release(); // the device keeps its own reference
    // This has to follow SetRenderTarget, which resets the device's viewport to the full size of
    // the new target.
    Viewport.SetActive();
}

void ZKRenderTarget::SaveBackBuffer() {
    if (!ZK.Device)
        return;
    // A second save without a restore would leak the first reference.
    ZK.BackBufferRenderTarget.DepthSurface.Release();
    // Only the depth surface is fetched, and it goes into the engine's back-buffer target,
    // whichever object the method is called on. The call adds a reference, which RestoreBackBuffer
    // releases.
    IDirect3DSurface9* depth = nullptr;
    if (SUCCEEDED(ZK.Device->GetDepthStencilSurface(&depth)))
        ZK.BackBufferRenderTarget.DepthSurface.Surface = depth;
}

void ZKRenderTarget::RestoreBackBuffer() {
    if (!ZK.Device)
        return;
    ZKRenderTarget& back = ZK.BackBufferRenderTarget;
    HRESULT result = ZK.Device->SetRenderTarget(0, back.Surface.Surface);
    if (FAILED(result))
        ZK.FatalError(ZK.GetErrorString(result), "Cannot set render target");
    // Without a saved depth surface the one now bound is left in place.
    if (back.DepthSurface.Surface) {
        result = ZK.Device->SetDepthStencilSurface(back.DepthSurface.Surface);
        if (FAILED(result))
            ZK.FatalError(ZK.GetErrorString(result), "Cannot set ZBuffer");
    }
    back.DepthSurface.Release();
    // Unbind the further targets outright: called on the back-buffer target itself, its own
    // surface is the back buffer, and binding that again at 1-3 garbles every later frame.
    for (int index = 1; index < ZK.Caps.NumSimultaneousRTs; ++index)
        ZK.Device->SetRenderTarget(static_cast<DWORD>(index), nullptr);
}

// ---- ZKSelectionTest -------------------------------------------------------------------

void ZKSelectionTest::SetMode(int mode, int triangleTest) {
    Mode = mode;
    // Mode 1 switches the triangle test off whatever the caller passes: SetMode(1, 1) stores 0.
    TriangleTest = mode == 1 ? 0 : triangleTest;
}

void ZKSelectionTest::SetPoint(int x, int y) {
    PointX = static_cast<float>(x);
    PointY = static_cast<float>(y);
}

void ZKSelectionTest::SetRegion(const D3DXVECTOR3& first, const D3DXVECTOR3& second) {
    // The region's first corner shares PointX and PointY with SetPoint, so the later of the two
    // calls decides them.
    PointX = first.x;
    PointY = first.y;
    RegionMinZ = first.z;
    RegionMaxX = second.x;
    RegionMaxY = second.y;
    RegionMaxZ = second.z;
}

void ZKSelectionTest::SetMaxEntities(int count) {
    // At least one slot is needed because ClearList writes a null into the first entry.
    if (count < 1)
        count = 1;
    FreeList();
    List = static_cast<ZKEntity**>(ZK.malloc(sizeof(ZKEntity*) * static_cast<std::size_t>(count)));
    // A failed allocation leaves a capacity of 0 to match the null list.
    MaxEntities = List ? count : 0;
}

void ZKSelectionTest::ClearList() {
    ClosestDistance = 1e8f;
    EntityCount = 0;
    if (List) // no list before SetMaxEntities
        List[0] = nullptr;
}

ZKEntity* ZKSelectionTest::GetEntity(int index) const {
    // The bound is the number of results, not the capacity, so slots that were never filled are
    // not handed out.
    if (!List || index < 0 || index >= EntityCount)
        return nullptr;
    return List[index];
}

void ZKSelectionTest::FreeList() {
    ZK.free(List);
    // The null tells ClearList and GetEntity that there is no list any more.
    List = nullptr;
}

// ---- Scissor -------------------------------------------------------------------------

void ZKEngine::SetScissorRect(int x0, int y0, int x1, int y1) {
    if (!Caps.ScissorTest || !Device)
        return;
    // The right and bottom edges are exclusive here, unlike a viewport's: x1 = 640 includes column
    // 639 and no further.
    const RECT rect{x0, y0, x1, y1};
    Device->SetScissorRect(&rect);
}

void ZKEngine::SetScissorState(int state) {
    if (!Caps.ScissorTest)
        return;
    // The rectangle and this switch are separate states: a rectangle cuts nothing until the test
    // is enabled.
    SetRenderState(D3DRS_SCISSORTESTENABLE, static_cast<DWORD>(state));
}

} // namespace Zelkor
