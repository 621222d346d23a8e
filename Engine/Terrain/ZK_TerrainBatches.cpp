// The terrain's visible patches drawn in as few calls as their states allow:
// every patch's vertices are kept once more in one buffer, and the strips of
// consecutive patches of one state are joined by repeated indices into one
// strip of 32-bit indices, one call per run. A software rasteriser pays for
// every call; the triangles, their order and their winding stay the same.
#include "Terrain/ZK_Terrain.h"

#include <algorithm>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Shaders/ZK_VertexShader.h"

namespace Zelkor {

namespace {

// The reflection, the scene and the depth pass each see their own set.
constexpr std::size_t kBatchListsKept = 4;

UINT PatchVertices(int patchSize) {
    return UINT(patchSize + 1) * UINT(patchSize + 1);
}

} // namespace

void ZKTerrain::CreateBatchVertices() {
    if (!ZK.Device || !Patches || PatchesPerSide < 1)
        return;
    const std::size_t count = std::size_t(PatchesPerSide) * std::size_t(PatchesPerSide);
    const unsigned long long bytes =
        (unsigned long long)count * PatchVertices(PatchSize) * Patches[0].Stride;
    if (bytes == 0 || bytes > 0x7FFFFFFFull)
        return; // the patches are drawn one by one
    if (FAILED(ZK.Device->CreateVertexBuffer(UINT(bytes), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                             &BatchVertices, nullptr)))
        BatchVertices = nullptr;
}

void ZKTerrain::WriteBatchVertices(int index) {
    if (!BatchVertices || !Patches)
        return;
    const ZK_TERRAIN_VBUFFER& record = Patches[index];
    if (!record.VertexBuffer || record.VertexCount <= 0)
        return;
    const UINT bytes = UINT(record.VertexCount) * record.Stride;
    const UINT offset = UINT(index) * PatchVertices(PatchSize) * record.Stride;
    void* from = nullptr;
    void* to = nullptr;
    if (FAILED(record.VertexBuffer->Lock(0, bytes, &from, D3DLOCK_READONLY)) || !from)
        return;
    if (SUCCEEDED(BatchVertices->Lock(offset, bytes, &to, 0)) && to) {
        std::memcpy(to, from, bytes);
        BatchVertices->Unlock();
    }
    record.VertexBuffer->Unlock();
}

void ZKTerrain::KeepLODStrip(const LOD_Info_t& level, std::size_t count) {
    if (level.IndexBuffer && IndexScratch)
        LODStrips[level.IndexBuffer].assign(IndexScratch, IndexScratch + count);
}

void ZKTerrain::FreeBatches() {
    if (BatchVertices)
        BatchVertices->Release();
    BatchVertices = nullptr;
    for (BatchList& list : BatchLists)
        if (list.Indices)
            list.Indices->Release();
    BatchLists.clear();
    LODStrips.clear();
}

ZKTerrain::BatchList* ZKTerrain::FindBatchList(const std::vector<BatchPatch>& key) {
    ++BatchUses;
    for (BatchList& list : BatchLists)
        if (list.Key == key) {
            list.LastUse = BatchUses;
            return &list;
        }
    // Joined strips of the runs, each run starting at an even count so that
    // its first triangle keeps the winding it has when drawn alone.
    std::vector<std::uint32_t>& indices = BatchIndexScratch;
    indices.clear();
    std::vector<BatchRun> runs;
    const UINT perPatch = PatchVertices(PatchSize);
    for (std::size_t k = 0; k < key.size(); ++k) {
        const BatchPatch& patch = key[k];
        auto strip = LODStrips.find(patch.Level->IndexBuffer);
        if (strip == LODStrips.end() || strip->second.size() < 3)
            return nullptr;
        const UINT base = UINT(patch.Index) * perPatch;
        const UINT first = base + strip->second.front();
        const bool joined =
            !runs.empty() && runs.back().State == patch.State && runs.back().Fixed == patch.Fixed;
        if (!joined) {
            BatchRun run;
            run.Start = UINT(indices.size());
            run.State = patch.State;
            run.Fixed = patch.Fixed;
            run.MinVertex = base;
            run.NumVertices = 0;
            runs.push_back(run);
        } else {
            BatchRun& run = runs.back();
            // Degenerate triangles from the last corner to the next strip.
            indices.push_back(indices.back());
            indices.push_back(first);
            if ((indices.size() - run.Start) % 2 != 0)
                indices.push_back(first);
        }
        BatchRun& run = runs.back();
        for (std::uint16_t value : strip->second)
            indices.push_back(base + value);
        const UINT end = base + UINT(Patches[patch.Index].VertexCount);
        const UINT low = std::min(run.MinVertex, base);
        const UINT high = std::max(run.MinVertex + run.NumVertices, end);
        run.MinVertex = low;
        run.NumVertices = high - low;
        run.Count = UINT(indices.size()) - run.Start;
    }
    BatchList* list = nullptr;
    if (BatchLists.size() < kBatchListsKept) {
        BatchLists.emplace_back();
        list = &BatchLists.back();
    } else {
        list = &*std::min_element(
            BatchLists.begin(), BatchLists.end(),
            [](const BatchList& a, const BatchList& b) { return a.LastUse < b.LastUse; });
    }
    list->Key = key;
    list->Runs = std::move(runs);
    list->LastUse = BatchUses;
    if (indices.empty())
        return list;
    if (!list->Indices || list->Capacity < indices.size()) {
        if (list->Indices)
            list->Indices->Release();
        list->Indices = nullptr;
        // Room to grow, so that a set a little larger does not make a new one.
        const std::size_t capacity = indices.size() + indices.size() / 4;
        if (FAILED(ZK.Device->CreateIndexBuffer(UINT(capacity * 4), D3DUSAGE_WRITEONLY,
                                                D3DFMT_INDEX32, D3DPOOL_MANAGED, &list->Indices,
                                                nullptr))) {
            list->Indices = nullptr;
            list->Capacity = 0;
            list->Key.clear();
            return nullptr;
        }
        list->Capacity = capacity;
    }
    void* data = nullptr;
    if (FAILED(list->Indices->Lock(0, UINT(indices.size() * 4), &data, 0)) || !data) {
        list->Key.clear();
        return nullptr;
    }
    std::memcpy(data, indices.data(), indices.size() * 4);
    list->Indices->Unlock();
    return list;
}

void ZKTerrain::DrawVisiblePatches() {
    if (!BatchVertices || UseSecondBuffers == 1) {
        for (ZK_QUADTREE_NODE* node : VisibleNodes)
            DrawPatch(node->PatchIndex);
        return;
    }
    // What DrawPatch would set for each patch, in the same order.
    ZKMaterialEffect* override = ZK.GetEffectOverride();
    std::vector<BatchPatch>& key = BatchScratch;
    key.clear();
    const void* declaration = nullptr; // none set yet: the current one stays
    int patchesDrawn = 0;
    for (ZK_QUADTREE_NODE* node : VisibleNodes) {
        const int index = node->PatchIndex;
        const ZK_TERRAIN_VBUFFER& record = Patches[index];
        if (record.Material < 0)
            continue;
        ++patchesDrawn;
        ZKMaterial* pm = record.Material < NumMaterials ? Materials[record.Material] : nullptr;
        if (!pm || override)
            pm = static_cast<ZKMaterial*>(ZK.Materials.GetResource(0));
        ZK.CurrentMaterial = pm;
        ZK.CurrentRenderMethod = pm ? pm->RenderMethod : 0;
        if (ZK.CurrentRenderMethod == 0)
            continue;
        BatchPatch patch;
        patch.Index = index;
        patch.Level = FindLOD(record);
        if (override || pm->Effect) {
            ZKVertexShader* shader =
                ZK.GetVertexShaderOverride() ? ZK.GetVertexShaderOverride() : pm->VertexShader;
            if (shader && shader->Declaration)
                declaration = shader->Declaration;
            patch.State = declaration;
        } else {
            patch.State = pm;
            patch.Fixed = true;
            declaration = SharedDeclaration; // set again after the render method
        }
        if (!patch.Level || !patch.Level->IndexBuffer)
            continue;
        key.push_back(patch);
    }
    ZKMaterial* const lastMaterial = ZK.CurrentMaterial;
    const int lastMethod = ZK.CurrentRenderMethod;
    BatchList* list = key.empty() ? nullptr : FindBatchList(key);
    if (!list && !key.empty()) {
        // No joined list could be made: one call per patch as before.
        for (ZK_QUADTREE_NODE* node : VisibleNodes)
            DrawPatch(node->PatchIndex);
        return;
    }
    PatchesDrawn += patchesDrawn;
    IDirect3DDevice9* device = ZK.Device;
    const std::size_t runs = list ? list->Runs.size() : 0;
    for (std::size_t r = 0; r < runs; ++r) {
        const BatchRun& run = list->Runs[r];
        if (run.Fixed) {
            auto* pm = static_cast<ZKMaterial*>(const_cast<void*>(run.State));
            ZK.CurrentMaterial = pm;
            ZK.CurrentRenderMethod = pm->RenderMethod;
            ZK.DrawImmediate = 1;
            ZK.CurrentPass = 1;
            ZK.ComputeVertices = 0;
            ZK.TexCoordSetCount = TexCoordSets - 1;
            ZK.SetD3DMaterial(pm);
            ZK.CallRenderMethod(pm);
            device->SetVertexShader(nullptr);
            device->SetVertexDeclaration(SharedDeclaration);
        } else if (run.State) {
            device->SetVertexDeclaration(
                static_cast<IDirect3DVertexDeclaration9*>(const_cast<void*>(run.State)));
        }
        device->SetIndices(list->Indices);
        ZK.SetStreamSource(0, BatchVertices, int(Patches[0].Stride));
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, run.MinVertex, run.NumVertices,
                                     run.Start, run.Count - 2);
        ZK.NumDrawCalls += 1;
    }
    for (const BatchPatch& patch : key)
        ZK.NumTriangles += patch.Level->IndexCount - 2;
    ZK.CurrentMaterial = lastMaterial;
    ZK.CurrentRenderMethod = lastMethod;
}

} // namespace Zelkor
