// Drawing mesh hierarchies through their materials' effects: the groups of
// subsets by material made at load, direct drawing, collecting into the
// library-wide deferred list and drawing that list with one effect set-up per
// material, the unused frame-by-frame path and the boxes.
#include "Models/Formats/ZK_ObjectX.h"

#include <algorithm>
#include <climits>

#include "Core/Engine/ZK_Engine.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {

namespace {

// The draw state under which the render methods send their device states
// for buffered, effect-driven drawing.
void BeginEffectDrawing() {
    ZK.DrawImmediate = 1;
    ZK.ComputeVertices = 0;
    ZK.CurrentPass = 1;
    ZK.LastMaterial = nullptr;
}

// Prepares the device and the effect for a material and begins the effect;
// null when there is no effect to draw with.
ZKMaterialEffect* SetUpEffect(ZKMaterial* material, UINT* passes) {
    *passes = 0;
    ZK.CurrentMaterial = material;
    ZKMaterialEffect* effect = ZK.GetEffectOverride() ? ZK.GetEffectOverride() : material->Effect;
    material->SetCustomEffectParams();
    ZK.CurrentRenderMethod = material->RenderMethod;
    const int id = material->RenderMethod;
    if (id >= 0 && id < ZKEngine::NumRenderMethods && ZK.RenderMethods[id])
        ZK.RenderMethods[id]();
    else
        ZK.SelectTextureStages(material);
    if (!effect || !effect->D3DEffect)
        return nullptr;
    if (!effect->SelectTechnique())
        ZK.FatalError("Error", "Error setting technique");
    effect->SetParams(false);
    effect->D3DEffect->Begin(passes, 0);
    return effect;
}

void SetBonesPerVertex(ZKMaterialEffect* effect, const D3DXMESHCONTAINER_DERIVED* container) {
    effect->D3DEffect->SetInt("g_iNumBonesPerVertex", INT(container->MaxVertexInfluences) - 1);
}

} // namespace

void ZKObjectX::AddRenderableMesh(ZKMaterial* material, D3DXFRAME* frame, std::uint32_t subset) {
    auto found =
        std::find_if(m_RenderableMeshes.begin(), m_RenderableMeshes.end(),
                     [&](const _tagRenderableMesh* g) { return g->pMaterial == material; });
    _tagRenderableMesh* group = nullptr;
    if (found != m_RenderableMeshes.end()) {
        group = *found;
    } else {
        group = new _tagRenderableMesh;
        group->pMaterial = material;
        m_RenderableMeshes.push_back(group);
    }
    group->Frames.push_back(frame);
    group->Subsets.push_back(subset);
}

void ZKObjectX::GenerateRenderableMeshesList() {
    m_RenderableMeshes.reserve(m_Materials.size());
    for (D3DXFRAME_DERIVED* frame : m_Frames) {
        auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
        if (!container)
            continue;
        if (container->pSkinInfo && container->pBoneCombinations) {
            const auto* combinations = static_cast<const D3DXBONECOMBINATION*>(
                container->pBoneCombinations->GetBufferPointer());
            for (std::uint32_t j = 0; j < container->NumBoneCombinations; ++j) {
                // A combination whose attribute names no material cannot be
                // drawn through an effect.
                const DWORD attribute = combinations[j].AttribId;
                if (attribute < container->Materials.size())
                    AddRenderableMesh(container->Materials[attribute], frame, j);
            }
        } else {
            for (std::uint32_t j = 0;
                 j < container->NumMaterials && j < container->Materials.size(); ++j)
                AddRenderableMesh(container->Materials[j], frame, j);
        }
    }
}

bool ZKObjectX::BuildBonePalette(D3DXMESHCONTAINER_DERIVED* container, std::uint32_t combination) {
    if (!container->pBoneCombinations || combination >= container->NumBoneCombinations)
        return false;
    const auto* combinations =
        static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinations->GetBufferPointer());
    const DWORD* bones = combinations[combination].BoneId;
    if (m_pBoneMatrices.size() < container->PaletteSize)
        m_pBoneMatrices.resize(container->PaletteSize);
    for (std::uint32_t k = 0; k < container->PaletteSize; ++k) {
        const DWORD b = bones[k];
        if (b == UINT_MAX || b >= container->ppBoneMatrices.size() ||
            b >= container->pBoneOffsets.size() || !container->ppBoneMatrices[b])
            continue;
        m_pBoneMatrices[k] = container->pBoneOffsets[b] * *container->ppBoneMatrices[b];
    }
    return true;
}

void ZKObjectX::Render() {
    if (m_iRenderFlags & 1) {
        for (_tagRenderableMesh* group : m_RenderableMeshes) {
            auto entry = std::find_if(
                m_DeferredRenderMeshes.begin(), m_DeferredRenderMeshes.end(),
                [&](const _tagMaterialInfo& info) { return info.pMaterial == group->pMaterial; });
            if (entry == m_DeferredRenderMeshes.end()) {
                m_DeferredRenderMeshes.push_back({group->pMaterial, {}});
                entry = m_DeferredRenderMeshes.end() - 1;
            }
            for (std::size_t j = 0; j < group->Frames.size(); ++j) {
                auto* frame = static_cast<D3DXFRAME_DERIVED*>(group->Frames[j]);
                auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
                _tagMeshInfo record;
                record.pMeshContainer = container;
                record.Subset = group->Subsets[j];
                record.pUserData = m_pUserData;
                record.Matrices.push_back(frame->CombinedMatrix);
                if (container->pSkinInfo && BuildBonePalette(container, record.Subset))
                    record.Matrices.insert(record.Matrices.end(), m_pBoneMatrices.begin(),
                                           m_pBoneMatrices.begin() + container->PaletteSize);
                entry->Meshes.push_back(std::move(record));
            }
        }
        return;
    }

    BeginEffectDrawing();
    for (_tagRenderableMesh* group : m_RenderableMeshes) {
        UINT passes = 0;
        ZKMaterialEffect* effect = SetUpEffect(group->pMaterial, &passes);
        if (!effect)
            continue;
        ID3DXEffect* fx = effect->D3DEffect;
        for (UINT p = 0; p < passes; ++p) {
            fx->BeginPass(p);
            for (std::size_t j = 0; j < group->Frames.size(); ++j) {
                auto* frame = static_cast<D3DXFRAME_DERIVED*>(group->Frames[j]);
                auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
                ZK.SetWorldTransform(&frame->CombinedMatrix);
                if (container->pSkinInfo && BuildBonePalette(container, group->Subsets[j])) {
                    effect->SetWorldMatrixArray(m_pBoneMatrices.data(),
                                                int(container->PaletteSize));
                    SetBonesPerVertex(effect, container);
                }
                effect->SetParams(true);
                fx->CommitChanges();
                container->MeshData.pMesh->DrawSubset(group->Subsets[j]);
            }
            fx->EndPass();
        }
        fx->End();
    }
}

void ZKObjectX::DeferredRender() {
    BeginEffectDrawing();
    for (_tagMaterialInfo& entry : m_DeferredRenderMeshes) {
        if (entry.Meshes.empty())
            continue;
        m_pUserData = nullptr;
        UINT passes = 0;
        ZKMaterialEffect* effect = SetUpEffect(entry.pMaterial, &passes);
        if (effect) {
            ID3DXEffect* fx = effect->D3DEffect;
            for (UINT p = 0; p < passes; ++p) {
                fx->BeginPass(p);
                for (const _tagMeshInfo& record : entry.Meshes) {
                    D3DXMESHCONTAINER_DERIVED* container = record.pMeshContainer;
                    ZK.SetWorldTransform(&record.Matrices[0]);
                    if (record.Matrices.size() > 1) {
                        effect->SetWorldMatrixArray(record.Matrices.data() + 1,
                                                    int(record.Matrices.size() - 1));
                        SetBonesPerVertex(effect, container);
                    }
                    const int id = ZK.CurrentRenderMethod;
                    if (record.pUserData && id >= 0 && id < ZKEngine::NumRenderMethods &&
                        ZK.RenderMethods[id]) {
                        m_pUserData = record.pUserData;
                        ZK.RenderMethods[id]();
                    }
                    effect->SetParams(true);
                    fx->CommitChanges();
                    container->MeshData.pMesh->DrawSubset(record.Subset);
                }
                fx->EndPass();
            }
            fx->End();
        }
        entry.Meshes.clear();
    }
    m_pUserData = nullptr;
}

void ZKObjectX::ForgetDeferred() {
    for (_tagMaterialInfo& entry : m_DeferredRenderMeshes)
        entry.Meshes.erase(std::remove_if(entry.Meshes.begin(), entry.Meshes.end(),
                                          [&](const _tagMeshInfo& record) {
                                              for (D3DXFRAME_DERIVED* frame : m_Frames)
                                                  if (frame->pMeshContainer ==
                                                      record.pMeshContainer)
                                                      return true;
                                              return false;
                                          }),
                           entry.Meshes.end());
}

void ZKObjectX::DrawFrame(D3DXFRAME* first) {
    std::vector<D3DXFRAME*> chain;
    for (D3DXFRAME* f = first; f; f = f->pFrameSibling)
        chain.push_back(f);
    for (D3DXFRAME* f : chain)
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(c);
            if (container->bVisible)
                DrawMeshContainer(container, static_cast<D3DXFRAME_DERIVED*>(f));
        }
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i]->pFrameFirstChild)
            DrawFrame(chain[i]->pFrameFirstChild);
}

void ZKObjectX::DrawMeshContainer(D3DXMESHCONTAINER_DERIVED* container, D3DXFRAME_DERIVED* frame) {
    ZK.SetWorldTransform(&frame->CombinedMatrix);
    ID3DXMesh* mesh = container->MeshData.pMesh;
    if (!mesh)
        return;
    if (container->pSkinInfo) {
        if (!container->pBoneCombinations)
            return;
        const auto* combinations = static_cast<const D3DXBONECOMBINATION*>(
            container->pBoneCombinations->GetBufferPointer());
        for (std::uint32_t j = 0; j < container->NumBoneCombinations; ++j) {
            const DWORD attribute = combinations[j].AttribId;
            if (attribute >= container->Materials.size() || !BuildBonePalette(container, j))
                continue;
            BeginEffectDrawing();
            UINT passes = 0;
            ZKMaterialEffect* effect = SetUpEffect(container->Materials[attribute], &passes);
            if (!effect)
                continue;
            effect->SetWorldMatrixArray(m_pBoneMatrices.data(), int(container->PaletteSize));
            SetBonesPerVertex(effect, container);
            for (UINT p = 0; p < passes; ++p) {
                effect->D3DEffect->BeginPass(p);
                mesh->DrawSubset(j);
                effect->D3DEffect->EndPass();
            }
            effect->D3DEffect->End();
        }
        ZK.Device->SetVertexShader(nullptr);
        return;
    }
    for (std::uint32_t i = 0; i < container->NumMaterials && i < container->Materials.size(); ++i) {
        BeginEffectDrawing();
        UINT passes = 0;
        ZKMaterialEffect* effect = SetUpEffect(container->Materials[i], &passes);
        if (!effect)
            continue;
        for (UINT p = 0; p < passes; ++p) {
            effect->D3DEffect->BeginPass(p);
            mesh->DrawSubset(i);
            effect->D3DEffect->EndPass();
        }
        effect->D3DEffect->End();
    }
}

void ZKObjectX::DrawBoundingBoxes(D3DXFRAME* frame) {
    auto visit = [](D3DXFRAME* f) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer)
            static_cast<D3DXMESHCONTAINER_DERIVED*>(c)->BoundingBox.RenderTransformed();
        return true;
    };
    std::vector<D3DXFRAME*> chain;
    for (D3DXFRAME* f = frame; f; f = f->pFrameSibling)
        chain.push_back(f);
    for (D3DXFRAME* f : chain)
        visit(f);
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i]->pFrameFirstChild)
            DrawBoundingBoxes(chain[i]->pFrameFirstChild);
}

} // namespace Zelkor
