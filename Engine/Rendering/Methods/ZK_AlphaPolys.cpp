// The transparent pass: the triangles that deferred render methods queued
// during the frame are sorted back to front by their depth keys (stable LSD
// radix sorts over the key bytes) and drawn with their materials' methods,
// single-stage triangles collected into batches of up to 2048 per draw.
#include "Core/Engine/ZK_Engine.h"

#include <cstring>

#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"

namespace Zelkor {

namespace {

constexpr int LightMapAddMethod = 69; // switches fog off; the pass turns it back on

// One stable counting pass by byte `shift / 8` of the keys, largest first.
void DistributeDescending(const int* keys, const int* from, int* to, long count, int shift,
                          int* histogram) {
    std::memset(histogram, 0, sizeof(int) * 256);
    for (long i = 0; i < count; ++i)
        ++histogram[(static_cast<unsigned>(keys[from[i]]) >> shift) & 0xFF];
    // The start of byte value b is the number of keys whose byte is greater.
    int start = 0;
    for (int b = 255; b >= 0; --b) {
        const int n = histogram[b];
        histogram[b] = start;
        start += n;
    }
    for (long i = 0; i < count; ++i)
        to[histogram[(static_cast<unsigned>(keys[from[i]]) >> shift) & 0xFF]++] = from[i];
}

} // namespace

void ZKEngine::RadixSort16(long count) {
    for (long i = 0; i < count; ++i)
        AlphaSortOrder[i] = static_cast<int>(i);
    DistributeDescending(AlphaSortKeys, AlphaSortOrder, AlphaSortScratch, count, 0,
                         AlphaSortHistograms[0]);
    DistributeDescending(AlphaSortKeys, AlphaSortScratch, AlphaSortOrder, count, 8,
                         AlphaSortHistograms[1]);
}

void ZKEngine::RadixSort(long count) {
    for (long i = 0; i < count; ++i)
        AlphaSortOrder[i] = static_cast<int>(i);
    DistributeDescending(AlphaSortKeys, AlphaSortOrder, AlphaSortScratch, count, 0,
                         AlphaSortHistograms[0]);
    DistributeDescending(AlphaSortKeys, AlphaSortScratch, AlphaSortScratch2, count, 8,
                         AlphaSortHistograms[1]);
    DistributeDescending(AlphaSortKeys, AlphaSortScratch2, AlphaSortScratch, count, 16,
                         AlphaSortHistograms[2]);
    DistributeDescending(AlphaSortKeys, AlphaSortScratch, AlphaSortOrder, count, 24,
                         AlphaSortHistograms[3]);
}

void ZKEngine::DrawAlphaBatch() {
    if (Device && TLTriangleCount > 0) {
        // A staged triangle drawn since the last batch left its own format behind.
        Device->SetVertexShader(nullptr);
        Device->SetFVF(TLVertexFormat(1));
        Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(TLTriangleCount),
                                TLVertexTable, sizeof(D3DTLVERTEX_1));
    }
    ++NumDrawCalls;
    AlphaBatchMaterial = nullptr;
    TLTriangleCount = 0;
    if (LastRenderMethod == LightMapAddMethod && Fog.State && (Caps.FogVertex || Caps.FogTable))
        SetRenderState(D3DRS_FOGENABLE, TRUE);
}

void ZKEngine::DrawAlphaTriangles() {
    TLTriangleCount = 0;
    AlphaBatchMaterial = nullptr;
    if (NumAlphaTriangles <= 0 || !AlphaTriangles || !AlphaSortOrder || !AlphaSortKeys ||
        !AlphaSortScratch || !AlphaSortScratch2 || !AlphaTexCoordSetCounts)
        return;
    const long count = NumAlphaTriangles < AlphaCapacity ? NumAlphaTriangles : AlphaCapacity;
    if (Device) {
        Device->SetVertexShader(nullptr);
        Device->SetFVF(TLVertexFormat(1));
        Device->SetPixelShader(nullptr);
    }
    if (Settings.AlphaSortMode) {
        // The 16-bit sort is only right while every key fits in 16 bits; keys of
        // sort mode 1 (depth × 163) pass 65535 long before the far clip does.
        bool fits = CurrentCamera && CurrentCamera->FarClip < 65536.0f;
        for (long i = 0; fits && i < count; ++i)
            fits = AlphaSortKeys[i] >= 0 && AlphaSortKeys[i] < 65536;
        if (fits)
            RadixSort16(count);
        else
            RadixSort(count);
    } else {
        for (long i = 0; i < count; ++i)
            AlphaSortOrder[i] = static_cast<int>(i);
    }
    for (long p = 0; p < count; ++p) {
        const int index = AlphaSortOrder[p];
        D3DRENDERSTRUCT& r = AlphaTriangles[index];
        CurrentMaterial = r.Material;
        if (CurrentMaterial) {
            TexCoordSetCount = AlphaTexCoordSetCounts[index];
            if (TexCoordSetCount + 1 > CurrentMaterial->NumStages)
                TexCoordSetCount =
                    CurrentMaterial->NumStages > 0 ? CurrentMaterial->NumStages - 1 : 0;
            CurrentPass = 1;
            DrawImmediate = 1;
            ComputeVertices = 0;
            const int id = CurrentMaterial->RenderMethod;
            PassCount = id >= 0 && id < NumRenderMethods ? RenderMethodPasses[id] : 1;
            for (CurrentPass = 1; CurrentPass <= PassCount; ++CurrentPass) {
                const int passId = CurrentMaterial->RenderMethod;
                if (passId >= 0 && passId < NumRenderMethods && RenderMethods[passId])
                    RenderMethods[passId]();
                if (CurrentMaterial->NumStages > 1) {
                    if (PassCount > 1)
                        Graphics_LoadTriangleStoredPass(&r.Vertices[0], &r.Vertices[1],
                                                        &r.Vertices[2], CurrentPass);
                    else
                        Graphics_LoadTriangleStored(&r.Vertices[0], &r.Vertices[1], &r.Vertices[2]);
                } else {
                    Graphics_LoadTriangle(&r.Vertices[0].Data, &r.Vertices[1].Data,
                                          &r.Vertices[2].Data);
                    AlphaBatchMaterial = CurrentMaterial;
                }
            }
        }
        if (p + 1 < count) {
            const ZKMaterial* next = AlphaTriangles[AlphaSortOrder[p + 1]].Material;
            if ((AlphaBatchMaterial && next != AlphaBatchMaterial && TLTriangleCount != 0) ||
                TLTriangleCount >= Pipeline::MaxBatchTriangles)
                DrawAlphaBatch();
        }
    }
    if (TLTriangleCount > 0)
        DrawAlphaBatch();
}

void ZKEngine::RenderAlphaPolys() {
    const int hardware = Settings.HardwarePipeline;
    TLTriangleCount = 0;
    AlphaBatchMaterial = nullptr;
    if (hardware)
        SetD3DPipeline(0);
    DrawAlphaTriangles();
    SoftwareVertexProcessing = -1;
    SetD3DPipeline(hardware);
    NumAlphaTriangles = 0;
}

} // namespace Zelkor
