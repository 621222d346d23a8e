// Line lists: vertex storage in engine memory, colours and positions, and the
// strip or separate lines drawn with states sent through the engine's caches.
#include "Core/Scene/ZK_LineList.h"

#include "Core/Engine/ZK_Engine.h"

namespace Zelkor {

// Holds coloured line vertices in one of two layouts and draws them through the fixed-function
// pipeline. The constructor allocates either world or screen vertices, and the pointer left null
// tells the other methods which kind of list this is. The setters fill the array, and Render or
// RenderList hands it to the device straight from system memory, so there is no vertex buffer to
// refill. Both need at least two vertices and share Draw, differing in topology, line count and
// depth handling.
ZKLineList::ZKLineList(long count, bool world) {
    NumVertices = static_cast<std::int32_t>(count > 0 ? count : 0);
    D3DXMatrixIdentity(&Matrix);
    if (world) {
        FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
        WorldVertices = static_cast<WorldVertex*>(
            ZK.malloc(static_cast<std::size_t>(NumVertices) * sizeof(WorldVertex)));
    } else {
        FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
        ScreenVertices = static_cast<ScreenVertex*>(
            ZK.malloc(static_cast<std::size_t>(NumVertices) * sizeof(ScreenVertex)));
        for (int i = 0; ScreenVertices && i < NumVertices; ++i) {
            // Screen points are already transformed, so z and rhw are fixed once here and
            // SetVertex writes only x and y.
            ScreenVertices[i].z = 0.5f;
            ScreenVertices[i].rhw = 1.0f;
        }
    }
    // After a failed allocation the count is 0, so the loops, the index checks and both render
    // calls leave the null array alone.
    if (!WorldVertices && !ScreenVertices)
        NumVertices = 0;
}

ZKLineList::~ZKLineList() {
    ZK.free(ScreenVertices);
    ZK.free(WorldVertices);
}

void ZKLineList::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Color = 0xFF000000u | static_cast<std::uint32_t>(red) << 16 |
            static_cast<std::uint32_t>(green) << 8 | blue;
    for (int i = 0; i < NumVertices; ++i) {
        if (WorldVertices)
            WorldVertices[i].color = Color;
        if (ScreenVertices)
            ScreenVertices[i].color = Color;
    }
}

void ZKLineList::SetVertex(long index, long x, long y) {
    // This overload does nothing on a world list, and the other one does nothing on a screen list.
    if (!ScreenVertices || index < 0 || index >= NumVertices)
        return;
    ScreenVertices[index].x = static_cast<float>(x);
    ScreenVertices[index].y = static_cast<float>(y);
}

void ZKLineList::SetVertex(long index, const D3DXVECTOR3* position) {
    if (!WorldVertices || !position || index < 0 || index >= NumVertices)
        return;
    WorldVertices[index].x = position->x;
    WorldVertices[index].y = position->y;
    WorldVertices[index].z = position->z;
}

void ZKLineList::Render() {
    if (NumVertices >= 2)
        Draw(D3DPT_LINESTRIP, static_cast<UINT>(NumVertices - 1), true);
}

void ZKLineList::RenderList() {
    // Five vertices give two lines; the integer division drops the unpaired last one.
    if (NumVertices >= 2)
        Draw(D3DPT_LINELIST, static_cast<UINT>(NumVertices / 2), false);
}

void ZKLineList::Draw(D3DPRIMITIVETYPE type, UINT lines, bool setDepth) {
    IDirect3DDevice9* device = ZK.Device;
    if (!device)
        return;
    device->SetPixelShader(nullptr);
    device->SetVertexShader(nullptr);
    // 15 sets all four channel bits: red, green, blue and alpha.
    ZK.SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    // Device and BoundTextures are cleared together; if the record kept the old pointer, a later
    // bind that compares against it would be skipped.
    for (DWORD stage = 0; stage < ZKEngine::NumStages; ++stage)
        if (ZK.BoundTextures[stage]) {
            device->SetTexture(stage, nullptr);
            ZK.BoundTextures[stage] = nullptr;
        }
    if (setDepth && ScreenVertices)
        ZK.DepthBuffer.SetMode(0);
    ZK.SetRenderState(D3DRS_LIGHTING, FALSE);
    ZK.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    ZK.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ZK.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    ZK.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ZK.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // A screen list keeps the depth test off that it switched off above.
    if (setDepth && WorldVertices) {
        ZK.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        ZK.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
    ZK.SetRenderState(D3DRS_COLORVERTEX, TRUE);
    ZK.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    // Stage 0 passes the vertex colour through unchanged, and stage 1 ends the chain.
    ZK.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    ZK.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    ZK.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ZK.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetFVF(FVF);
    if (WorldVertices) {
        ZK.SetWorldTransform(&Matrix);
        device->DrawPrimitiveUP(type, lines, WorldVertices, sizeof(WorldVertex));
    } else {
        device->DrawPrimitiveUP(type, lines, ScreenVertices, sizeof(ScreenVertex));
        // Matches the SetMode(0) above; a screen list drawn by RenderList made no such call.
        if (setDepth)
            ZK.DepthBuffer.SetMode(1);
    }
    ++ZK.NumDrawCalls;
    // Vertex colours are switched off again so that later lit draws take their diffuse colour from
    // the material.
    ZK.SetRenderState(D3DRS_COLORVERTEX, FALSE);
    ZK.SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
}

} // namespace Zelkor
