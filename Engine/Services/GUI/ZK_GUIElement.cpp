// GUI elements: defaults and setters, the layout of the screen rectangle, and
// the quads every image control draws: alone through the shared quad buffer,
// or, while a window paints, joined with the next ones of the same state.
#include "Services/GUI/ZK_GUIElement.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

std::int32_t ZKGUIElement::VBRefCounter = 0;
IDirect3DVertexBuffer9* ZKGUIElement::VertexBuffer = nullptr;
IDirect3DVertexBuffer9* ZKGUIElement::BatchBuffer = nullptr;

ZKGUIElement::ZKGUIElement() {
    ++VBRefCounter;
}

ZKGUIElement::~ZKGUIElement() {
    delete[] OnClickScript;
    // The manager's event record and "last" pointers must not outlive the
    // element: a callback that removes its own element would leave them dangling.
    ZK.GUI.Forget(this);
    if (VBRefCounter-- == 1)
        for (IDirect3DVertexBuffer9** buffer : {&VertexBuffer, &BatchBuffer}) {
            if (!*buffer)
                continue;
            for (ZKEngine::StreamSource& source : ZK.StreamSources)
                if (source.Buffer == *buffer)
                    source = {nullptr, 0};
            (*buffer)->Release();
            *buffer = nullptr;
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

namespace {

// The quads waiting to be drawn and the state they are drawn with: the
// textures bound and the material's style (what RenderElement sets).
struct QuadBatch {
    int Depth = 0;
    std::vector<float> Vertices; // 6 floats a vertex
    UINT Quads = 0;
    IDirect3DBaseTexture9* Textures[ZKEngine::NumStages] = {};
    ZKRenderStyle Style;
    bool HasStyle = false; // a quad without a material sets no state
};

QuadBatch& Batch() {
    static QuadBatch batch;
    return batch;
}

// The style's device state: every field between the name and the script
// count (all 32-bit integers).
bool SameStyle(const ZKRenderStyle& a, const ZKRenderStyle& b) {
    const auto* first = reinterpret_cast<const char*>(&a.ZEnable);
    const auto* last = reinterpret_cast<const char*>(&a.Count);
    return std::memcmp(first, &b.ZEnable, std::size_t(last - first)) == 0;
}

void PushVertex(std::vector<float>& out, const float* point, const float* coord) {
    out.insert(out.end(), {point[0], point[1], point[2], 1.0f, coord[0], coord[1]});
}

} // namespace

void ZKGUIElement::BeginQuadBatch() {
    ++Batch().Depth;
}

void ZKGUIElement::EndQuadBatch() {
    FlushQuads();
    QuadBatch& batch = Batch();
    if (batch.Depth > 0)
        --batch.Depth;
}

void ZKGUIElement::FlushQuads() {
    QuadBatch& batch = Batch();
    if (batch.Quads == 0)
        return;
    const std::size_t floats = batch.Vertices.size();
    batch.Quads = 0;
    IDirect3DDevice9* device = ZK.Device;
    if (!device) {
        batch.Vertices.clear();
        return;
    }
    // One quad goes through the shared quad buffer, several through their own.
    IDirect3DVertexBuffer9*& buffer = floats > 4 * 6 ? BatchBuffer : VertexBuffer;
    const UINT vertices = floats > 4 * 6 ? BatchVertices : 4;
    if (!buffer) {
        if (FAILED(device->CreateVertexBuffer(vertices * QuadStride,
                                              D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, QuadFVF,
                                              D3DPOOL_DEFAULT, &buffer, nullptr))) {
            buffer = nullptr;
            batch.Vertices.clear();
            return;
        }
        // A default-pool buffer: released on a lost device (the pointer goes
        // back to null) and made again by the next quad.
        auto** slot = reinterpret_cast<IUnknown**>(&buffer);
        std::vector<IUnknown**>& list = ZK.CustomD3DResources;
        if (std::find(list.begin(), list.end(), slot) == list.end())
            ZK.AddCustomD3DResource(slot);
    }
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD)) || !bytes) {
        batch.Vertices.clear();
        return;
    }
    std::memcpy(bytes, batch.Vertices.data(), floats * sizeof(float));
    buffer->Unlock();
    batch.Vertices.clear();
    // A caller may have set samplers since the quads were queued: the
    // style's own go back first (the engine's caches send only changes).
    if (batch.HasStyle)
        batch.Style.SetActive();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ZK.SetStreamSource(0, buffer, static_cast<int>(QuadStride));
    device->SetFVF(QuadFVF);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(floats / 6 - 2));
    ++ZK.NumDrawCalls;
}

void ZKGUIElement::RenderElement(const float* p0, const float* p1, const float* p2, const float* p3,
                                 const float* t0, const float* t1, const float* t2, const float* t3,
                                 ZKMaterial* material) {
    if (!ZK.Device)
        return;
    QuadBatch& batch = Batch();
    // Another state, or a full buffer: what waits goes first, with its own.
    IDirect3DBaseTexture9* textures[ZKEngine::NumStages] = {};
    for (int stage = 0; material && stage < ZKEngine::NumStages; ++stage)
        textures[stage] = material->StageTextures[stage]
                              ? material->StageTextures[stage]->BaseTexture()
                              : nullptr;
    const bool same = material &&
                      std::equal(textures, textures + ZKEngine::NumStages, batch.Textures) &&
                      SameStyle(material->RenderStyle, batch.Style);
    if (batch.Quads > 0 && (!same || batch.Quads >= BatchQuads))
        FlushQuads();
    if (material) {
        ZK.SelectTextureStages(material);
        material->RenderStyle.SetActive();
    }
    ZK.CurrentMaterial = material;
    // The next element drawn through a render method selects its states again.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;
    if (batch.Quads == 0) {
        std::copy(textures, textures + ZKEngine::NumStages, batch.Textures);
        batch.HasStyle = material != nullptr;
        if (material)
            batch.Style = material->RenderStyle;
    } else {
        // Two repeated corners join this strip to the last one; each quad
        // starts at an even vertex, so its triangles keep their winding.
        float last[6];
        std::copy(batch.Vertices.end() - 6, batch.Vertices.end(), last);
        batch.Vertices.insert(batch.Vertices.end(), last, last + 6);
        PushVertex(batch.Vertices, p1, t1);
    }
    // The strip order: p1, p2, p0, p3 (a quad without a material is drawn
    // alone, with whatever is bound).
    PushVertex(batch.Vertices, p1, t1);
    PushVertex(batch.Vertices, p2, t2);
    PushVertex(batch.Vertices, p0, t0);
    PushVertex(batch.Vertices, p3, t3);
    ++batch.Quads;
    if (batch.Depth == 0 || !material)
        FlushQuads();
}

} // namespace Zelkor
