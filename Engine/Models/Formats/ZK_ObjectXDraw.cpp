// Drawing mesh hierarchies through their materials' effects: the groups of
// subsets by material made at load, direct drawing, collecting into the
// library-wide deferred list and drawing that list with one effect set-up per
// material, gathering into instance batches drawn with one instanced call
// each, the unused frame-by-frame path and the boxes.
#include "Models/Formats/ZK_ObjectX.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <unordered_map>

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
    // Cleared so that a material left over from earlier drawing is not taken for the first one set
    // up here.
    ZK.LastMaterial = nullptr;
}

// Prepares the device and the effect for a material and begins the effect
// (with the given technique, else the one the overrides choose); null when
// there is no effect to draw with.
ZKMaterialEffect* SetUpEffect(ZKMaterial* material, UINT* passes, D3DXHANDLE technique = nullptr) {
    *passes = 0;
    // The render methods take no arguments, so the material has to be in the shared engine state
    // before one of them runs. Set after the call, they would work with the previous material.
    ZK.CurrentMaterial = material;
    ZKMaterialEffect* effect = ZK.GetEffectOverride() ? ZK.GetEffectOverride() : material->Effect;
    material->SetCustomEffectParams();
    ZK.CurrentRenderMethod = material->RenderMethod;
    const int id = material->RenderMethod;
    // A negative id, one past the table or an empty slot falls back to binding the material's own
    // stage textures. Either way the device is prepared before the effect is checked, so this has
    // happened even when null is returned.
    if (id >= 0 && id < ZKEngine::NumRenderMethods && ZK.RenderMethods[id])
        ZK.RenderMethods[id]();
    else
        ZK.SelectTextureStages(material);
    // Begin has not been called at this point and the pass count is still 0, so a caller that gets
    // null must skip both its passes and End.
    if (!effect || !effect->D3DEffect)
        return nullptr;
    // A given technique wins outright; SelectTechnique, which honours the overrides, runs only
    // when none was passed.
    if (technique ? FAILED(effect->D3DEffect->SetTechnique(technique)) : !effect->SelectTechnique())
        ZK.FatalError("Error", "Error setting technique");
    effect->SetParams(false);
    // With flags 0, D3DX saves the device state here and restores it in End, so each successful
    // set-up must be paired with one End by the caller.
    effect->D3DEffect->Begin(passes, 0);
    return effect;
}

// Sends one less than the mesh's largest influence count: 4 influences give 3, a single bone gives
// 0. The cast comes before the subtraction, so the arithmetic is signed and cannot wrap around.
void SetBonesPerVertex(ZKMaterialEffect* effect, const D3DXMESHCONTAINER_DERIVED* container) {
    effect->D3DEffect->SetInt("g_iNumBonesPerVertex", INT(container->MaxVertexInfluences) - 1);
}

} // namespace

// Frames and Subsets are parallel lists: entry i of both describes one draw. A frame whose
// container has materials A, B, A is therefore entered as frames {F, F} with subsets {0, 2} under
// A, and {F} with {1} under B. The drawing code relies on the two lists having the same length.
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

// Turns the frame list into groups by material, so that Render can set an effect up once per
// material instead of once per subset. It needs the frames, their containers and, for skinned
// meshes, the bone combinations to be complete. It appends without clearing, so a second run would
// list the subsets twice.
void ZKObjectX::GenerateRenderableMeshesList() {
    m_RenderableMeshes.reserve(m_Materials.size());
    for (D3DXFRAME_DERIVED* frame : m_Frames) {
        auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
        if (!container)
            continue;
        // The subset number of a blended mesh is the index of its bone combination, not its
        // material index. Combinations with attributes 0, 0, 1 become subsets 0 and 1 under
        // Materials[0] and subset 2 under Materials[1]. That same index later selects both the
        // palette and the faces.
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

// On false the work buffer is untouched and the caller draws or records the subset without a
// palette. On true the first PaletteSize entries belong to this combination until the next call,
// which overwrites them, so they must be sent or copied before another subset is handled.
bool ZKObjectX::BuildBonePalette(D3DXMESHCONTAINER_DERIVED* container, std::uint32_t combination) {
    if (!container->pBoneCombinations || combination >= container->NumBoneCombinations)
        return false;
    const auto* combinations =
        static_cast<const D3DXBONECOMBINATION*>(container->pBoneCombinations->GetBufferPointer());
    const DWORD* bones = combinations[combination].BoneId;
    // The buffer grows but does not shrink here, so it may be longer than this container's
    // palette. Readers must take PaletteSize entries, not the buffer's size.
    if (m_pBoneMatrices.size() < container->PaletteSize)
        m_pBoneMatrices.resize(container->PaletteSize);
    for (std::uint32_t k = 0; k < container->PaletteSize; ++k) {
        const DWORD b = bones[k];
        // D3DX marks an unused palette slot with UINT_MAX. Such a slot, or one whose bone has no
        // offset or no frame, is passed over and keeps the value the buffer already had.
        if (b == UINT_MAX || b >= container->ppBoneMatrices.size() ||
            b >= container->pBoneOffsets.size() || !container->ppBoneMatrices[b])
            continue;
        // With row vectors the left factor applies first: the offset takes a vertex from mesh
        // space to bone space, then the frame's combined matrix takes it to world space. Swapping
        // the factors would break the skinning.
        m_pBoneMatrices[k] = container->pBoneOffsets[b] * *container->ppBoneMatrices[b];
    }
    return true;
}

void ZKObjectX::Render() {
    // Gathering is tried first. When it declines, the same call goes on to collect or draw the
    // object, so flags of 3 gather unskinned hierarchies and defer those that cannot be gathered.
    if ((m_iRenderFlags & GatherInstancesFlag) && GatherInstances())
        return;
    if (m_iRenderFlags & 1) {
        for (_tagRenderableMesh* group : m_RenderableMeshes) {
            auto entry = std::find_if(
                m_DeferredRenderMeshes.begin(), m_DeferredRenderMeshes.end(),
                [&](const _tagMaterialInfo& info) { return info.pMaterial == group->pMaterial; });
            if (entry == m_DeferredRenderMeshes.end()) {
                // The entry starts without meshes. Adding it may move the vector's storage, which
                // is why the iterator is taken anew from the end.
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
                // The matrices are copied because the hierarchy may be transformed again, for
                // another entity that shares it, before the list is drawn. Index 0 is the world
                // matrix and the palette follows from index 1; a record with one matrix is thus an
                // unskinned draw.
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
        // Subsets are the inner loop: the passes of one material run over its whole group, so the
        // effect is begun once however many frames use it.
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
                // Parameters changed between BeginPass and EndPass reach the device only through
                // CommitChanges. Without it the subset would be drawn with the matrices of the one
                // before.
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
        // The set-up may run the material's render method, which must not see user data left from
        // an earlier entry. Records that carry their own data run the method again below.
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
                    // More than one matrix means that a palette was recorded behind the world
                    // matrix. A palette of 20 makes 21 matrices, of which 20 are sent.
                    if (record.Matrices.size() > 1) {
                        effect->SetWorldMatrixArray(record.Matrices.data() + 1,
                                                    int(record.Matrices.size() - 1));
                        SetBonesPerVertex(effect, container);
                    }
                    const int id = ZK.CurrentRenderMethod;
                    if (record.pUserData && id >= 0 && id < ZKEngine::NumRenderMethods &&
                        ZK.RenderMethods[id]) {
                        // The user data goes in before the call, because the render method takes
                        // no arguments and can reach it only through the static member. It is what
                        // lets entities sharing one material differ within a single effect set-up.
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
        // The records go even when no effect could be set up, so nothing is carried into the next
        // frame. The material's entry stays for reuse; while it is empty its material pointer is
        // compared in Render but not dereferenced here.
        entry.Meshes.clear();
    }
    m_pUserData = nullptr;
}

bool ZKObjectX::GatherInstances() {
    // The refusals come before anything is appended. A false return thus leaves the batches as
    // they were, and Render can draw the whole object another way without drawing part of it
    // twice.
    if (ZK.GetTechniqueOverride() || HasSkinnedMesh())
        return false;
    // One instanced call shares a single set of effect parameters, and the instance record has
    // room for a matrix and a colour only. Values set through a material's own parameters could
    // not differ between instances.
    for (const ZKMaterial* material : m_Materials)
        if (material && !material->CustomEffectParams.empty())
            return false;
    // The name is stored with the batch because the override in force now may have changed by the
    // time RenderInstanced draws it.
    const std::string& technique = ZK.GetTechniqueOverrideName();
    for (_tagRenderableMesh* group : m_RenderableMeshes) {
        ZKMaterial* material = group->pMaterial;
        if (!material)
            continue;
        const std::size_t stages = std::size(material->StageTextures);
        for (std::size_t j = 0; j < group->Frames.size(); ++j) {
            auto* frame = static_cast<D3DXFRAME_DERIVED*>(group->Frames[j]);
            auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
            if (!container || !container->MeshData.pMesh)
                continue;
            const std::uint32_t subset = group->Subsets[j];
            // The colour is not part of the key, since it travels in the instance record: two
            // units with the same textures but different colours share a batch, while a swapped
            // texture starts a new one. The search is linear over the batches gathered so far.
            auto batch = std::find_if(m_InstanceBatches.begin(), m_InstanceBatches.end(),
                                      [&](const _tagInstanceBatch& b) {
                                          return b.pMeshContainer == container &&
                                                 b.Subset == subset && b.pMaterial == material &&
                                                 b.Technique == technique &&
                                                 std::equal(b.Textures.begin(), b.Textures.end(),
                                                            material->StageTextures);
                                      });
            if (batch == m_InstanceBatches.end()) {
                _tagInstanceBatch fresh;
                fresh.pMeshContainer = container;
                fresh.Subset = subset;
                fresh.pMaterial = material;
                fresh.Textures.assign(material->StageTextures, material->StageTextures + stages);
                fresh.Technique = technique;
                m_InstanceBatches.push_back(std::move(fresh));
                batch = m_InstanceBatches.end() - 1;
            }
            const D3DXMATRIX& m = frame->CombinedMatrix;
            const ZKColor& c = material->Color;
            // The matrix is stored by columns, so a translation of (5, 0, 2) lands in Columns[3],
            // [7] and [11]. Dividing by 256 maps a colour of 128 to 0.5 and 255 to 0.99609375;
            // DrawBatch multiplies by the same 256 to get the value back.
            batch->Instances.push_back({{m._11, m._21, m._31, m._41, m._12, m._22, m._32, m._42,
                                         m._13, m._23, m._33, m._43},
                                        {c.r / 256.0f, c.g / 256.0f, c.b / 256.0f, c.a / 256.0f}});
        }
    }
    return true;
}

namespace {

// The world matrix of an instance record (its fourth column is 0, 0, 0, 1).
D3DXMATRIX RecordMatrix(const ZKObjectX::_tagInstanceRecord& record) {
    // Must mirror the order in which GatherInstances writes the columns; a change to one needs the
    // same change in the other and in the shaders that read stream 1.
    const float* c = record.Columns;
    D3DXMATRIX m;
    m._11 = c[0], m._21 = c[1], m._31 = c[2], m._41 = c[3];
    m._12 = c[4], m._22 = c[5], m._32 = c[6], m._42 = c[7];
    m._13 = c[8], m._23 = c[9], m._33 = c[10], m._43 = c[11];
    m._14 = m._24 = m._34 = 0.0f;
    m._44 = 1.0f;
    return m;
}

// The "Instanced" variant of the technique the batch would be drawn with
// (its override, else the effect's own); null when the effect has none.
D3DXHANDLE InstancedTechnique(const ZKObjectX::_tagInstanceBatch& batch) {
    // The same choice of effect as in SetUpEffect. The handle found here is handed to that
    // function, and a technique handle is valid only for the effect it came from.
    ZKMaterialEffect* effect =
        ZK.GetEffectOverride() ? ZK.GetEffectOverride() : batch.pMaterial->Effect;
    if (!effect || !effect->D3DEffect)
        return nullptr;
    std::string name = batch.Technique;
    if (name.empty()) {
        D3DXTECHNIQUE_DESC desc{};
        if (!effect->Technique ||
            FAILED(effect->D3DEffect->GetTechniqueDesc(effect->Technique, &desc)) || !desc.Name)
            return nullptr;
        name = desc.Name;
    }
    // An override named "Glow" looks for "GlowInstanced". GetTechniqueByName returns null when the
    // effect has no such technique, which sends the batch down the one-by-one path.
    name += "Instanced";
    return effect->D3DEffect->GetTechniqueByName(name.c_str());
}

// One indexed draw of a subset's faces, as DrawSubset draws them: the mesh's
// attribute ranges, else each run of faces with the subset's attribute.
struct FaceRun {
    // StartIndex counts indices and FaceCount counts triangles, so face 10 starts at index 30.
    UINT MinVertex, NumVertices, StartIndex, FaceCount;
};

// An empty result means that the subset has no faces or that the mesh could not be read; Prepare
// treats both as a reason not to instance.
std::vector<FaceRun> SubsetRuns(ID3DXMesh* mesh, DWORD subset) {
    std::vector<FaceRun> runs;
    DWORD size = 0;
    // With a null table the call returns just the number of ranges. A count of zero means that the
    // mesh has no attribute table, and the faces are scanned instead.
    if (SUCCEEDED(mesh->GetAttributeTable(nullptr, &size)) && size > 0) {
        std::vector<D3DXATTRIBUTERANGE> table(size);
        if (FAILED(mesh->GetAttributeTable(table.data(), &size)))
            return runs;
        table.resize(std::min<std::size_t>(size, table.size()));
        for (const D3DXATTRIBUTERANGE& range : table)
            if (range.AttribId == subset && range.FaceCount)
                runs.push_back(
                    {range.VertexStart, range.VertexCount, range.FaceStart * 3, range.FaceCount});
        return runs;
    }
    DWORD* attributes = nullptr;
    if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)) || !attributes)
        return runs;
    const DWORD faces = mesh->GetNumFaces();
    // For attributes 0, 0, 1, 1, 1, 0 and subset 1, the scan skips to face 2, runs to face 5 and
    // stores start index 6 with 3 faces. Subset 0 gives two runs, starting at indices 0 and 15.
    for (DWORD f = 0; f < faces;) {
        if (attributes[f] != subset) {
            ++f;
            continue;
        }
        DWORD end = f;
        while (end < faces && attributes[end] == subset)
            ++end;
        // The scan does not look at the indices, so the run names the mesh's whole vertex range,
        // which is valid for any of its faces.
        runs.push_back({0, mesh->GetNumVertices(), f * 3, end - f});
        f = end;
    }
    mesh->UnlockAttributeBuffer();
    return runs;
}

// What a mesh container keeps for its instanced draws from frame to frame:
// its declaration with the records' elements and the records' buffer (grown
// as needed, refilled for each batch). Released with the container's object
// (ForgetDeferred); a mesh that cannot take the records is remembered too.
struct InstanceStream {
    IDirect3DVertexDeclaration9* Declaration = nullptr;
    IDirect3DVertexBuffer9* Records = nullptr;
    UINT Capacity = 0; // records
    bool Refused = false;
};

// Keyed by container address, so an entry has to be erased before its container is freed; a later
// container at the same address would otherwise inherit a declaration made for another mesh. The
// map is created on first use.
std::unordered_map<const D3DXMESHCONTAINER_DERIVED*, InstanceStream>& InstanceStreams() {
    static std::unordered_map<const D3DXMESHCONTAINER_DERIVED*, InstanceStream> streams;
    return streams;
}

void ReleaseInstanceStream(InstanceStream& stream) {
    if (stream.Declaration)
        stream.Declaration->Release();
    if (stream.Records)
        stream.Records->Release();
    // Resetting the entry clears the pointers, the capacity and the refusal, so it can be filled
    // again from nothing.
    stream = {};
}

// The mesh's own elements on stream 0 and the records on stream 1 (texture
// coordinates 4 to 7); null when the mesh already uses those.
IDirect3DVertexDeclaration9* MakeInstanceDeclaration(ID3DXMesh* mesh) {
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE + 4] = {};
    if (!ZK.Device || FAILED(mesh->GetDeclaration(elements)))
        return nullptr;
    std::size_t end = 0;
    // The declaration ends at the element whose stream is 0xFF. Afterwards end is the index of
    // that terminator, which the instance elements overwrite.
    while (end < MAX_FVF_DECL_SIZE && elements[end].Stream != 0xFF) {
        if (elements[end].Usage == D3DDECLUSAGE_TEXCOORD && elements[end].UsageIndex >= 4)
            return nullptr;
        ++end;
    }
    // Four elements and a new terminator must fit: the last index written is end + 4, which this
    // check keeps below MAX_FVF_DECL_SIZE.
    if (end >= MAX_FVF_DECL_SIZE - 4)
        return nullptr;
    // Four float4 elements at offsets 0, 16, 32 and 48 cover the 64-byte record: three matrix
    // columns as texture coordinates 4 to 6 and the colour as 7. The layout must stay in step with
    // _tagInstanceRecord.
    for (BYTE i = 0; i < 4; ++i)
        elements[end + i] = {1,
                             WORD(16 * i),
                             D3DDECLTYPE_FLOAT4,
                             D3DDECLMETHOD_DEFAULT,
                             D3DDECLUSAGE_TEXCOORD,
                             BYTE(4 + i)};
    elements[end + 4] = D3DDECL_END();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    return SUCCEEDED(ZK.Device->CreateVertexDeclaration(elements, &declaration)) ? declaration
                                                                                 : nullptr;
}

// The device objects of one instanced draw.
struct InstancedDraw {
    IDirect3DVertexDeclaration9* Declaration = nullptr; // the container's
    IDirect3DVertexBuffer9* Records = nullptr;          // the container's
    IDirect3DVertexBuffer9* Vertices = nullptr;
    IDirect3DIndexBuffer9* Indices = nullptr;
    UINT Stride = 0;
    std::vector<FaceRun> Runs;

    InstancedDraw() = default;
    InstancedDraw(const InstancedDraw&) = delete;
    InstancedDraw& operator=(const InstancedDraw&) = delete;
    // GetVertexBuffer and GetIndexBuffer each add a reference, given back here, also when Prepare
    // stopped halfway. The declaration and the records buffer belong to the container's stream
    // entry and are left alone.
    ~InstancedDraw() {
        if (Vertices)
            Vertices->Release();
        if (Indices)
            Indices->Release();
    }

    // False when the batch must be drawn one instance at a time.
    bool Prepare(const ZKObjectX::_tagInstanceBatch& batch) {
        ID3DXMesh* mesh = batch.pMeshContainer->MeshData.pMesh;
        IDirect3DDevice9* device = ZK.Device;
        // Creates an empty entry the first time a container is seen. The reference stays valid
        // because inserting into an unordered_map does not move its elements.
        InstanceStream& stream = InstanceStreams()[batch.pMeshContainer];
        if (!device || stream.Refused)
            return false;
        if (!stream.Declaration)
            stream.Declaration = MakeInstanceDeclaration(mesh);
        const auto count = UINT(batch.Instances.size());
        // A first batch of 3 gets room for 16 records; a later one of 20 replaces the buffer with
        // one of exactly 20. The old contents need no copying, since each batch writes its records
        // afresh.
        if (stream.Declaration && stream.Capacity < count) {
            if (stream.Records)
                stream.Records->Release();
            // Cleared before the new buffer is requested, so that a failed creation leaves null
            // and zero instead of a pointer to a released buffer, and the next batch tries again.
            stream.Records = nullptr;
            stream.Capacity = 0;
            const UINT capacity = std::max(count, 16u);
            if (SUCCEEDED(device->CreateVertexBuffer(
                    capacity * UINT(sizeof(ZKObjectX::_tagInstanceRecord)), D3DUSAGE_WRITEONLY, 0,
                    D3DPOOL_MANAGED, &stream.Records, nullptr)))
                stream.Capacity = capacity;
        }
        Runs = SubsetRuns(mesh, batch.Subset);
        if (!stream.Declaration || !stream.Records || Runs.empty()) {
            stream.Refused = !stream.Declaration; // a subset without faces refuses itself only
            return false;
        }
        Declaration = stream.Declaration;
        Records = stream.Records;
        Stride = mesh->GetNumBytesPerVertex();
        const UINT bytes = count * UINT(sizeof(ZKObjectX::_tagInstanceRecord));
        void* locked = nullptr;
        if (FAILED(mesh->GetVertexBuffer(&Vertices)) || FAILED(mesh->GetIndexBuffer(&Indices)) ||
            FAILED(Records->Lock(0, bytes, &locked, 0)) || !locked)
            return false;
        // Batches of the same container share this buffer and each writes from its start, so a
        // batch must be drawn before the next one is prepared.
        std::memcpy(locked, batch.Instances.data(), bytes);
        Records->Unlock();
        return true;
    }

    // Requires a Prepare that returned true, and a count equal to the number of records it copied.
    void Draw(UINT count) const {
        IDirect3DDevice9* device = ZK.Device;
        device->SetVertexDeclaration(Declaration);
        device->SetStreamSource(0, Vertices, 0, Stride);
        // Stream 0 is repeated count times, while stream 1 advances by one record per instance.
        // With 5 records, each face run is drawn 5 times, once with each matrix and colour.
        device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | count);
        device->SetStreamSource(1, Records, 0, sizeof(ZKObjectX::_tagInstanceRecord));
        device->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
        device->SetIndices(Indices);
        for (const FaceRun& run : Runs)
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, run.MinVertex, run.NumVertices,
                                         run.StartIndex, run.FaceCount);
        // Back to one draw per call, stream 1 as the engine last bound it.
        device->SetStreamSourceFreq(0, 1);
        // The frequencies are device state and outlast the call; left in place, they would turn
        // later ordinary draws into instanced ones.
        device->SetStreamSourceFreq(1, 1);
        device->SetStreamSource(1, ZK.StreamSources[1].Buffer, 0, ZK.StreamSources[1].Stride);
    }
};

void DrawBatch(ZKObjectX::_tagInstanceBatch& batch) {
    ZKMaterial* material = batch.pMaterial;
    ID3DXMesh* mesh = batch.pMeshContainer->MeshData.pMesh;
    InstancedDraw draw;
    const D3DXHANDLE technique = InstancedTechnique(batch);
    // Settled before the set-up, because the answer decides which technique the effect begins
    // with: an instanced technique needs stream 1, and the ordinary one takes its matrix from the
    // effect's parameters.
    const bool instanced = technique && draw.Prepare(batch);
    UINT passes = 0;
    ZKMaterialEffect* effect = SetUpEffect(material, &passes, instanced ? technique : nullptr);
    if (!effect)
        return;
    // The gathered textures, also where the installed render method keeps
    // the stages of the material it last saw.
    ZK.SelectTextureStages(material);
    // Repeated because the stage textures were selected after the set-up had sent its parameters.
    // It stands before BeginPass, which applies the changed values without a CommitChanges.
    effect->SetParams(false);
    ID3DXEffect* fx = effect->D3DEffect;
    const ZKColor own = material->Color;
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        if (instanced) {
            draw.Draw(UINT(batch.Instances.size()));
        } else {
            for (const ZKObjectX::_tagInstanceRecord& record : batch.Instances) {
                const D3DXMATRIX world = RecordMatrix(record);
                ZK.SetWorldTransform(&world);
                // The colour goes through the material because SetParams below reads the values to
                // send from the current state; the factor undoes the division made when the record
                // was gathered.
                material->Color.r = record.Color[0] * 256.0f;
                material->Color.g = record.Color[1] * 256.0f;
                material->Color.b = record.Color[2] * 256.0f;
                material->Color.a = record.Color[3] * 256.0f;
                effect->SetParams(false);
                fx->CommitChanges();
                mesh->DrawSubset(batch.Subset);
            }
            // The material is shared, so its own colour has to be back before anything else is
            // drawn with it. Doing this inside the pass loop also starts the next pass from that
            // colour.
            material->Color = own;
        }
        fx->EndPass();
    }
    fx->End();
}

} // namespace

void ZKObjectX::RenderInstanced() {
    if (m_InstanceBatches.empty())
        return;
    // A copy, not a reference: the loop below changes the override name for each batch it draws,
    // and the caller's name has to survive until it is put back.
    const std::string override = ZK.GetTechniqueOverrideName();
    BeginEffectDrawing();
    for (_tagInstanceBatch& batch : m_InstanceBatches) {
        if (batch.Instances.empty() || !batch.pMaterial)
            continue;
        ZKMaterial* material = batch.pMaterial;
        const std::size_t stages =
            std::min(batch.Textures.size(), std::size(material->StageTextures));
        // The gathered textures are lent to the shared material for one batch. Its own are saved
        // here and put back right after the draw, so the next batch of the same material again
        // finds the originals.
        std::vector<ZKTexture*> own(material->StageTextures, material->StageTextures + stages);
        std::copy_n(batch.Textures.begin(), stages, material->StageTextures);
        ZK.SetTechniqueOverrideName(batch.Technique.empty() ? nullptr : batch.Technique.c_str());
        // Consecutive batches may share a material and differ just in textures. Without this reset
        // the material would count as already set up.
        ZK.LastMaterial = nullptr;
        DrawBatch(batch);
        std::copy(own.begin(), own.end(), material->StageTextures);
        // The stages the render methods think bound are the material's own.
        ZK.SelectTextureStages(material);
    }
    ZK.SetTechniqueOverrideName(override.empty() ? nullptr : override.c_str());
    // The whole list goes, including batches skipped above. The device buffers survive in the
    // stream map, so the next frame's batches can reuse them.
    m_InstanceBatches.clear();
}

// Has to run while the frames and their containers still exist, as it finds its own entries by
// comparing container pointers. Afterwards neither static list nor the stream map refers to a
// container found through m_Frames, and records of other objects stay queued.
void ZKObjectX::ForgetDeferred() {
    const auto mine = [this](const D3DXMESHCONTAINER_DERIVED* container) {
        for (D3DXFRAME_DERIVED* frame : m_Frames)
            if (frame->pMeshContainer == container)
                return true;
        return false;
    };
    for (D3DXFRAME_DERIVED* frame : m_Frames) {
        auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer);
        auto stream = InstanceStreams().find(container);
        if (container && stream != InstanceStreams().end()) {
            ReleaseInstanceStream(stream->second);
            InstanceStreams().erase(stream);
        }
    }
    m_InstanceBatches.erase(
        std::remove_if(m_InstanceBatches.begin(), m_InstanceBatches.end(),
                       [&](const _tagInstanceBatch& batch) { return mine(batch.pMeshContainer); }),
        m_InstanceBatches.end());
    for (_tagMaterialInfo& entry : m_DeferredRenderMeshes)
        entry.Meshes.erase(
            std::remove_if(entry.Meshes.begin(), entry.Meshes.end(),
                           [&](const _tagMeshInfo& record) { return mine(record.pMeshContainer); }),
            entry.Meshes.end());
}

// Draws the containers of a whole sibling chain first, then descends into the children from the
// last sibling to the first. For siblings A and B the order is A, B, B's children, A's children.
// Siblings are walked in a loop, so recursion goes only as deep as the hierarchy.
void ZKObjectX::DrawFrame(D3DXFRAME* first) {
    std::vector<D3DXFRAME*> chain;
    for (D3DXFRAME* f = first; f; f = f->pFrameSibling)
        chain.push_back(f);
    for (D3DXFRAME* f : chain)
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(c);
            // Visibility is tested per container on this path; Render draws its groups without
            // looking at the flag.
            if (container->bVisible)
                DrawMeshContainer(container, static_cast<D3DXFRAME_DERIVED*>(f));
        }
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i]->pFrameFirstChild)
            DrawFrame(chain[i]->pFrameFirstChild);
}

// Sets the effect up anew for each subset, where Render does so once per material group. The world
// transform is set first, so that the parameters sent during the set-up already include it.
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
            // Set after Begin but before BeginPass, which applies pending values, so no
            // CommitChanges is needed. The palette holds for all passes of this subset.
            effect->SetWorldMatrixArray(m_pBoneMatrices.data(), int(container->PaletteSize));
            SetBonesPerVertex(effect, container);
            for (UINT p = 0; p < passes; ++p) {
                effect->D3DEffect->BeginPass(p);
                mesh->DrawSubset(j);
                effect->D3DEffect->EndPass();
            }
            effect->D3DEffect->End();
        }
        // Leaves the device without a vertex shader after a skinned mesh, so that fixed-function
        // drawing can follow.
        ZK.Device->SetVertexShader(nullptr);
        return;
    }
    // In an unskinned mesh the subset number is the material index, so i selects both. The loop
    // stops at the shorter of the two counts.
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

// Covers the given frame, its following siblings and everything below them, in the same order as
// DrawFrame but regardless of visibility. The boxes are drawn from their transformed corners, so
// the hierarchy must have been updated beforehand for them to match its position.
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
