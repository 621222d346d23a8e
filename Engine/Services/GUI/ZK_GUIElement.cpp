// GUI elements: defaults and setters, the layout of the screen rectangle, and
// the shared dynamic quad buffer every image control draws through.
#include "Services/GUI/ZK_GUIElement.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

std::int32_t ZKGUIElement::VBRefCounter = 0;
IDirect3DVertexBuffer9* ZKGUIElement::VertexBuffer = nullptr;

ZKGUIElement::ZKGUIElement() {
    ++VBRefCounter;
}

ZKGUIElement::~ZKGUIElement() {
    delete[] OnClickScript;
    // The manager's event record and "last" pointers must not outlive the
    // element: a callback that removes its own element would leave them dangling.
    ZK.GUI.Forget(this);
    if (VBRefCounter-- == 1 && VertexBuffer) {
        for (ZKEngine::StreamSource& source : ZK.StreamSources)
            if (source.Buffer == VertexBuffer)
                source = {nullptr, 0};
        VertexBuffer->Release();
        VertexBuffer = nullptr;
    }
}

void ZKGUIElement::Paint(long, long) {}

void ZKGUIElement::SetName(const std::string& name) {
    Name = name;
    for (char& c : Name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void ZKGUIElement::SetOnClick(const std::string& function) {
    delete[] OnClickScript;
    OnClickScript = new char[function.size() + 1];
    std::memcpy(OnClickScript, function.c_str(), function.size() + 1);
}

void ZKGUIElement::SetOnClickNative(Callback callback, void* user) {
    OnClick = callback;
    UserPointer = user;
}

void ZKGUIElement::SetOnRClickNative(Callback callback, void* user) {
    OnRClick = callback;
    UserPointer = user;
}

void ZKGUIElement::SetOnDblClickNative(Callback callback, void* user, ZKGUIElement* target) {
    OnDblClick = callback;
    UserPointer = user;
    DblClickTarget = target;
}

void ZKGUIElement::SetOnPaintNative(Callback callback, void* user) {
    OnPaint = callback;
    UserPointer = user;
}

void ZKGUIElement::SetDragRegion(long rx0, long ry0, long rx1, long ry1) {
    DragX0 = static_cast<std::int32_t>(rx0);
    DragY0 = static_cast<std::int32_t>(ry0);
    DragX1 = static_cast<std::int32_t>(rx1);
    DragY1 = static_cast<std::int32_t>(ry1);
}

void ZKGUIElement::SetPosition(long px, long py) {
    x0 = x = static_cast<std::int32_t>(px);
    y0 = y = static_cast<std::int32_t>(py);
}

void ZKGUIElement::SetUnselectedColor(long r, long g, long b) {
    UnselectedColor[0] = static_cast<float>(r);
    UnselectedColor[1] = static_cast<float>(g);
    UnselectedColor[2] = static_cast<float>(b);
}

void ZKGUIElement::SetSelectedColor(long r, long g, long b) {
    SelectedColor[0] = static_cast<float>(r);
    SelectedColor[1] = static_cast<float>(g);
    SelectedColor[2] = static_cast<float>(b);
}

void ZKGUIElement::SetUV(float left, float top, float right, float bottom) {
    TexLeft = left;
    TexTop = top;
    TexRight = right;
    TexBottom = bottom;
}

float ZKGUIElement::ViewportWidth() {
    return ZK.CurrentViewport ? ZK.CurrentViewport->Width : 640.0f;
}

float ZKGUIElement::ViewportHeight() {
    return ZK.CurrentViewport ? ZK.CurrentViewport->Height : 480.0f;
}

void ZKGUIElement::ComputeRectangle(long wx, long wy) {
    const float W = ViewportWidth(), H = ViewportHeight();
    const auto trunc = [](float value) { return static_cast<std::int32_t>(value); };
    const std::int32_t w = ScalableX ? trunc(Width / 640.0f * W) : Width;
    const std::int32_t h = ScalableY ? trunc(Height / 480.0f * H) : Height;
    std::int32_t px = ScalableX ? trunc(x / 640.0f * W) : x;
    std::int32_t py = ScalableY ? trunc(y / 480.0f * H) : y;
    // An anchor replaces the design coordinate.
    switch (HorizontalAnchor) {
    case 1:
        px = 0;
        break;
    case 2:
        px = trunc(W * 0.5f - w * 0.5f);
        break;
    case 3:
        px = trunc(W) - w;
        break;
    default:
        break;
    }
    switch (VerticalAnchor) {
    case 1:
        py = 0;
        break;
    case 2:
        py = trunc(H * 0.5f - h * 0.5f);
        break;
    case 3:
        py = trunc(H) - h;
        break;
    default:
        break;
    }
    x0 = static_cast<std::int32_t>(wx) + px;
    y0 = static_cast<std::int32_t>(wy) + py;
    x1 = x0 + w;
    y1 = y0 + h;
}

void ZKGUIElement::RenderElement(const float* p0, const float* p1, const float* p2, const float* p3,
                                 const float* t0, const float* t1, const float* t2, const float* t3,
                                 ZKMaterial* material) {
    IDirect3DDevice9* device = ZK.Device;
    if (!device)
        return;
    if (!VertexBuffer) {
        if (FAILED(device->CreateVertexBuffer(4 * QuadStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                              QuadFVF, D3DPOOL_DEFAULT, &VertexBuffer, nullptr))) {
            VertexBuffer = nullptr;
            return;
        }
        // A default-pool buffer: released on a lost device (the pointer goes
        // back to null) and made again by the next quad.
        auto** slot = reinterpret_cast<IUnknown**>(&VertexBuffer);
        std::vector<IUnknown**>& list = ZK.CustomD3DResources;
        if (std::find(list.begin(), list.end(), slot) == list.end())
            ZK.AddCustomD3DResource(slot);
    }
    void* bytes = nullptr;
    if (FAILED(VertexBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD)) || !bytes)
        return;
    // The strip order: p1, p2, p0, p3.
    const float* points[4] = {p1, p2, p0, p3};
    const float* coords[4] = {t1, t2, t0, t3};
    auto* out = static_cast<float*>(bytes);
    for (int i = 0; i < 4; ++i, out += 6) {
        out[0] = points[i][0];
        out[1] = points[i][1];
        out[2] = points[i][2];
        out[3] = 1.0f;
        out[4] = coords[i][0];
        out[5] = coords[i][1];
    }
    VertexBuffer->Unlock();
    if (material) {
        ZK.SelectTextureStages(material);
        material->RenderStyle.SetActive();
    }
    ZK.CurrentMaterial = material;
    // The next element drawn through a render method selects its states again.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ZK.SetStreamSource(0, VertexBuffer, static_cast<int>(QuadStride));
    device->SetFVF(QuadFVF);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    ++ZK.NumDrawCalls;
}

} // namespace Zelkor
