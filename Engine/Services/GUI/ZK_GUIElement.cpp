// GUI elements: defaults and setters, the layout of the screen rectangle, and
// the quads every image control draws: alone through the shared quad buffer,
// or, while a window paints, joined with the next ones of the same state.
#include "Services/GUI/ZK_GUIElement.h"

#include <algorithm>
#include <array>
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

// One call's worth of quads waiting to be drawn and the state they are drawn
// with: the textures bound and the material's style (what RenderElement sets).
struct PendingCall {
    std::vector<float> Vertices; // 6 floats a vertex
    UINT Quads = 0;
    IDirect3DBaseTexture9* Textures[ZKEngine::NumStages] = {};
    ZKTexture* StageTextures[ZKEngine::NumStages] = {}; // what binds them
    ZKRenderStyle Style;
    bool HasStyle = false; // a quad without a material sets no state
    // The screen boxes its quads cover, and their union.
    std::vector<std::array<float, 4>> Boxes; // left, top, right, bottom
    std::array<float, 4> Bounds{};
};

// The calls waiting, in drawing order. Without reordering at most one waits.
struct QuadBatch {
    int Depth = 0;
    int ApartDepth = 0; // reordering asked for by the outermost bracket
    std::vector<PendingCall> Calls;
    std::size_t Used = 0; // Calls beyond it keep their memory for the next ones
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

// Boxes that touch count as overlapping: a pixel on a shared edge may be
// drawn by either.
bool Overlap(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

bool Overlaps(const PendingCall& call, const std::array<float, 4>& box) {
    if (!Overlap(call.Bounds, box))
        return false;
    return std::any_of(call.Boxes.begin(), call.Boxes.end(),
                       [&](const std::array<float, 4>& quad) { return Overlap(quad, box); });
}

void DrawCall(IDirect3DDevice9* device, PendingCall& call, bool first) {
    const std::size_t floats = call.Vertices.size();
    // One quad goes through the shared quad buffer, several through their own.
    IDirect3DVertexBuffer9*& buffer =
        floats > 4 * 6 ? ZKGUIElement::BatchBuffer : ZKGUIElement::VertexBuffer;
    const UINT vertices = floats > 4 * 6 ? ZKGUIElement::BatchVertices : 4;
    if (!buffer) {
        if (FAILED(device->CreateVertexBuffer(
                vertices * ZKGUIElement::QuadStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                ZKGUIElement::QuadFVF, D3DPOOL_DEFAULT, &buffer, nullptr))) {
            buffer = nullptr;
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
    if (FAILED(buffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD)) || !bytes)
        return;
    std::memcpy(bytes, call.Vertices.data(), floats * sizeof(float));
    buffer->Unlock();
    // The first call's textures are those its last quad bound; a call drawn
    // after another binds its own again.
    if (!first)
        for (int stage = 0; stage < ZKEngine::NumStages; ++stage)
            ZK.SelectTexture(stage, call.StageTextures[stage]);
    // A caller may have set samplers since the quads were queued: the
    // style's own go back first (the engine's caches send only changes).
    if (call.HasStyle)
        call.Style.SetActive();
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ZK.SetStreamSource(0, buffer, static_cast<int>(ZKGUIElement::QuadStride));
    device->SetFVF(ZKGUIElement::QuadFVF);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(floats / 6 - 2));
    ++ZK.NumDrawCalls;
}

} // namespace

void ZKGUIElement::BeginQuadBatch(bool reorder) {
    QuadBatch& batch = Batch();
    if (batch.Depth++ == 0 && reorder)
        batch.ApartDepth = 1;
}

void ZKGUIElement::EndQuadBatch() {
    FlushQuads();
    QuadBatch& batch = Batch();
    if (batch.Depth > 0 && --batch.Depth == 0)
        batch.ApartDepth = 0;
}

void ZKGUIElement::FlushQuads() {
    QuadBatch& batch = Batch();
    const std::size_t used = batch.Used;
    batch.Used = 0;
    if (used == 0)
        return;
    IDirect3DDevice9* device = ZK.Device;
    // The last call queued is the one whose state RenderElement left bound.
    for (std::size_t i = 0; device && i < used; ++i)
        DrawCall(device, batch.Calls[i], used == 1);
    for (std::size_t i = 0; i < used; ++i) {
        batch.Calls[i].Vertices.clear();
        batch.Calls[i].Boxes.clear();
        batch.Calls[i].Quads = 0;
    }
}

void ZKGUIElement::RenderElement(const float* p0, const float* p1, const float* p2, const float* p3,
                                 const float* t0, const float* t1, const float* t2, const float* t3,
                                 ZKMaterial* material) {
    if (!ZK.Device)
        return;
    QuadBatch& batch = Batch();
    IDirect3DBaseTexture9* textures[ZKEngine::NumStages] = {};
    for (int stage = 0; material && stage < ZKEngine::NumStages; ++stage)
        textures[stage] = material->StageTextures[stage]
                              ? material->StageTextures[stage]->BaseTexture()
                              : nullptr;
    auto joins = [&](const PendingCall& call) {
        return material && call.Quads < BatchQuads &&
               std::equal(textures, textures + ZKEngine::NumStages, call.Textures) &&
               SameStyle(material->RenderStyle, call.Style);
    };
    std::array<float, 4> box{};
    box[0] = std::min({p0[0], p1[0], p2[0], p3[0]});
    box[1] = std::min({p0[1], p1[1], p2[1], p3[1]});
    box[2] = std::max({p0[0], p1[0], p2[0], p3[0]});
    box[3] = std::max({p0[1], p1[1], p2[1], p3[1]});
    // The call the quad joins. Reordering, it may join an earlier call of its
    // state when no quad queued after that call overlaps it: moved before
    // them, it covers none of their pixels and they none of its, so the
    // picture is the same. Otherwise only the last call, and any other state
    // draws what waits first.
    PendingCall* target = nullptr;
    if (batch.ApartDepth > 0 && material) {
        for (std::size_t i = batch.Used; i-- > 0;) {
            if (joins(batch.Calls[i])) {
                target = &batch.Calls[i];
                break;
            }
            if (Overlaps(batch.Calls[i], box))
                break;
        }
    } else if (batch.Used > 0) {
        if (joins(batch.Calls[batch.Used - 1]))
            target = &batch.Calls[batch.Used - 1];
        else
            FlushQuads();
    }
    if (material) {
        ZK.SelectTextureStages(material);
        material->RenderStyle.SetActive();
    }
    ZK.CurrentMaterial = material;
    // The next element drawn through a render method selects its states again.
    ZK.LastMaterial = nullptr;
    ZK.LastRenderMethod = -1;
    if (!target) {
        if (batch.Calls.size() <= batch.Used)
            batch.Calls.emplace_back();
        target = &batch.Calls[batch.Used++];
        std::copy(textures, textures + ZKEngine::NumStages, target->Textures);
        for (int stage = 0; stage < ZKEngine::NumStages; ++stage)
            target->StageTextures[stage] = material ? material->StageTextures[stage] : nullptr;
        target->HasStyle = material != nullptr;
        if (material)
            target->Style = material->RenderStyle;
        target->Bounds = box;
    } else {
        // Two repeated corners join this strip to the last one; each quad
        // starts at an even vertex, so its triangles keep their winding.
        float last[6];
        std::copy(target->Vertices.end() - 6, target->Vertices.end(), last);
        target->Vertices.insert(target->Vertices.end(), last, last + 6);
        PushVertex(target->Vertices, p1, t1);
        target->Bounds = {std::min(target->Bounds[0], box[0]), std::min(target->Bounds[1], box[1]),
                          std::max(target->Bounds[2], box[2]), std::max(target->Bounds[3], box[3])};
    }
    // The strip order: p1, p2, p0, p3 (a quad without a material is drawn
    // alone, with whatever is bound).
    PushVertex(target->Vertices, p1, t1);
    PushVertex(target->Vertices, p2, t2);
    PushVertex(target->Vertices, p0, t0);
    PushVertex(target->Vertices, p3, t3);
    target->Boxes.push_back(box);
    ++target->Quads;
    if (batch.Depth == 0 || !material)
        FlushQuads();
}

} // namespace Zelkor
