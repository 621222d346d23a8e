// Mesh hierarchies: ZKEngine::LoadX and the allocator D3DX calls while it
// reads the file (normals, tangent frames, boxes, merged materials from the
// effect instances, skins turned into indexed blended meshes), then the frame
// update, bounds, lookups, ray tests, added frames, texture removal, the
// lights a frame name describes, and destruction.
#include "Models/Formats/ZK_ObjectX.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace Zelkor {

// These four are static, so there is one set for the whole class and not one per object: a change
// made through one hierarchy is seen by the others.
std::vector<ZKObjectX::_tagMaterialInfo> ZKObjectX::m_DeferredRenderMeshes;
std::vector<ZKObjectX::_tagInstanceBatch> ZKObjectX::m_InstanceBatches;
std::int32_t ZKObjectX::m_iRenderFlags = 0;
void* ZKObjectX::m_pUserData = nullptr;

namespace {

// The object LoadX is filling: D3DX hands the allocator no object of ours.
ZKObjectX* g_loadingObject = nullptr;

// Returns a new[] copy that the destroy callbacks free with delete[]. Null has two meanings, so
// the flag tells them apart: a null name gives null with failed false, running out of memory gives
// null with failed true. An empty name still gets a one-byte copy holding the terminator.
char* CopyName(const char* name, bool* failed) {
    *failed = false;
    if (!name)
        return nullptr;
    const std::size_t length = std::strlen(name);
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Byte size of a vertex element type, used to find where the element after it starts. The types
// that reach the default are packed into 32 bits, or mark an unused element, and count as 4.
UINT DeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        return 4;
    }
}

// Appends elements of the given usages and type (FLOAT3 unless told)
// directly behind the last element of the declaration (stream 0).
bool AppendElements(D3DVERTEXELEMENT9 (&decl)[MAX_FVF_DECL_SIZE],
                    std::initializer_list<BYTE> usages, BYTE type = D3DDECLTYPE_FLOAT3) {
    const UINT length = D3DXGetDeclLength(decl);
    // Using >= keeps one slot free for the D3DDECL_END written after the new elements. The test
    // comes before the first write, so on false the declaration is unchanged.
    if (length + usages.size() >= MAX_FVF_DECL_SIZE)
        return false;
    WORD offset = 0;
    if (length > 0) {
        const D3DVERTEXELEMENT9& last = decl[length - 1];
        // The next free offset follows from the last listed element, which therefore has to be the
        // one that ends the vertex. With a FLOAT3 position at 0 and a FLOAT3 normal at 12, new
        // elements start at 12 + 12 = 24, and a second FLOAT3 lands at 36.
        offset = WORD(last.Offset + DeclTypeSize(last.Type));
    }
    UINT at = length;
    for (BYTE usage : usages) {
        decl[at++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, 0};
        offset = WORD(offset + DeclTypeSize(type));
    }
    decl[at] = D3DDECL_END();
    return true;
}

// Corners 0 to 3 run round the face at the minimum z and 4 to 7 repeat the same round at the
// maximum z, so corner i + 4 lies straight across from corner i. TransformedCorners is not
// touched: UpdateBounaries or the box's own Transform fills it.
void SetBox(ZKBoundingBox& box, const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
    const D3DXVECTOR3& a = minimum;
    const D3DXVECTOR3& b = maximum;
    box.Corners[0] = D3DXVECTOR3(a.x, a.y, a.z);
    box.Corners[1] = D3DXVECTOR3(b.x, a.y, a.z);
    box.Corners[2] = D3DXVECTOR3(b.x, b.y, a.z);
    box.Corners[3] = D3DXVECTOR3(a.x, b.y, a.z);
    box.Corners[4] = D3DXVECTOR3(a.x, a.y, b.z);
    box.Corners[5] = D3DXVECTOR3(b.x, a.y, b.z);
    box.Corners[6] = D3DXVECTOR3(b.x, b.y, b.z);
    box.Corners[7] = D3DXVECTOR3(a.x, b.y, b.z);
    box.Max = b;
    box.Min = a;
}

// True when the last dot comes after the last path separator and has at least one character behind
// it. "wood.dds" passes; "wood." and "textures.v2/wood" do not. This test is also how a texture
// file is told from other effect strings.
bool HasExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot || !dot[1])
        return false;
    const char* slash = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
    return !slash || dot > slash;
}

// Visits the frames in the order "the frame, its sibling's subtree, then its
// child's subtree" while recursing only as deep as the tree is: a long chain
// of siblings cannot exhaust the stack. `visit` returns false to stop.
template <class Visit> bool WalkFrames(D3DXFRAME* frame, Visit& visit) {
    // First the whole sibling chain is visited, then the child subtrees from the last sibling back
    // to the first. For A (child a) with sibling B (child b) the order is A, B, b, a. A false from
    // any depth is handed up, so it ends the whole walk.
    std::vector<D3DXFRAME*> chain;
    for (D3DXFRAME* f = frame; f; f = f->pFrameSibling)
        chain.push_back(f);
    for (D3DXFRAME* f : chain)
        if (!visit(f))
            return false;
    for (std::size_t i = chain.size(); i-- > 0;)
        if (chain[i]->pFrameFirstChild && !WalkFrames(chain[i]->pFrameFirstChild, visit))
            return false;
    return true;
}

// Searches start, its siblings and everything below them, by exact, case-sensitive name. A null
// name or null start gives null. With duplicate names the first one in WalkFrames order wins,
// which can differ from the creation order that GetFrameByName uses.
D3DXFRAME* FindFrameFrom(D3DXFRAME* start, const char* name) {
    if (!name)
        return nullptr;
    D3DXFRAME* found = nullptr;
    auto visit = [&](D3DXFRAME* f) {
        if (f->Name && std::strcmp(f->Name, name) == 0) {
            found = f;
            return false;
        }
        return true;
    };
    WalkFrames(start, visit);
    return found;
}

// The effects of materials that name none (files from other tools).
constexpr char DefaultStaticEffect[] = "StaticMesh.fx";
constexpr char DefaultSkinnedEffect[] = "SkinnedMesh.fx";

// Loads a texture into a material's stage; the object being loaded keeps
// one reference to each texture it uses.
void SetStageTexture(ZKMaterial* material, std::int32_t stage, const char* file) {
    ZKTexture* texture = ZK.LoadTexture(file, true);
    if (!texture)
        return;
    material->SetTexture(stage, texture);
    ZKObjectX* object = g_loadingObject;
    // LoadTexture hands over one reference. The first use of a texture moves that reference into
    // m_Textures; a repeated use gives it back, so the list holds one entry and one reference per
    // texture however many stages show it. Without an object being loaded the reference is given
    // back too.
    if (object && std::find(object->m_Textures.begin(), object->m_Textures.end(), texture) ==
                      object->m_Textures.end())
        object->m_Textures.push_back(texture);
    else
        texture->Release();
}

} // namespace

// ---- Loading ------------------------------------------------------------------------------

ZKObjectX* ZKEngine::LoadX(const char* path, int flags) {
    // Cleared before the early returns, so a refused call leaves no earlier object as the target.
    // After a successful load the pointer stays set until the next LoadX or until that object's
    // destructor clears it.
    g_loadingObject = nullptr;
    if (!path || !Device)
        return nullptr;
    // With bit 0 of flags clear, an already loaded hierarchy of this name is returned with one
    // more reference; with the bit set, the lookup is skipped and a separate object is built. The
    // dynamic_cast yields null for a mesh resource of another class, and loading goes on.
    if (!(flags & 1)) {
        // Meshes of the engine's own format share the list: only a hierarchy is shared.
        if (auto* found = dynamic_cast<ZKObjectX*>(FindResource(path, ZK_RESOURCE_OBJECT))) {
            g_loadingObject = found;
            found->AddRef();
            return found;
        }
    }
    // The object has to exist before the D3DX call, because the allocator's callbacks register
    // frames, materials, textures and bounds in it while the file is being read.
    auto* object = new ZKObjectX;
    g_loadingObject = object;
    object->Name = path;
    object->Type = ZK_RESOURCE_OBJECT;
    BLAllocateHierarchy allocator;
    HRESULT result =
        D3DXLoadMeshHierarchyFromXA(path, D3DXMESH_MANAGED, Device, &allocator, nullptr,
                                    &object->m_pRootFrame, &object->m_pAnimController);
    // Every skinned mesh is drawn through its bones' matrices, so a bone
    // without a frame refuses the file rather than drawing through nothing.
    if (SUCCEEDED(result))
        result = object->SetupBoneMatrixPointers(object->m_pRootFrame);
    // Deleting the object also gives back the materials and textures that the callbacks had
    // already registered before the failure. It has not been added to Meshes yet, so there is no
    // entry to remove there.
    if (FAILED(result)) {
        delete object;
        g_loadingObject = nullptr;
        return nullptr;
    }
    // The box has grown container by container during the load; here its corners and the sphere
    // are derived from it. The object enters Meshes last, so a later FindResource can meet it only
    // fully built.
    object->UpdateBounaries();
    object->GenerateRenderableMeshesList();
    Meshes.Add(object);
    return object;
}

// The frame is allocated as the derived type, and DestroyFrame must cast back to that type before
// deleting it. It joins m_Frames only when complete, so the list keeps creation order and a failed
// frame never appears in it.
HRESULT BLAllocateHierarchy::CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) {
    if (!ppNewFrame)
        return E_INVALIDARG;
    *ppNewFrame = nullptr;
    auto* frame = new (std::nothrow) D3DXFRAME_DERIVED;
    if (!frame)
        return E_OUTOFMEMORY;
    bool failed = false;
    frame->Name = CopyName(Name, &failed);
    if (failed) {
        delete frame;
        return E_OUTOFMEMORY;
    }
    D3DXMatrixIdentity(&frame->TransformationMatrix);
    D3DXMatrixIdentity(&frame->CombinedMatrix);
    *ppNewFrame = frame;
    if (g_loadingObject)
        g_loadingObject->m_Frames.push_back(frame);
    return S_OK;
}

// Turns one D3DX mesh into a drawable container in a fixed order: complete the vertex layout, add
// tangents, measure the box, resolve materials, convert the skin. Each step reads what the one
// before it left in MeshData.pMesh. The output stays null unless all of them succeed.
HRESULT BLAllocateHierarchy::CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData,
                                                 const D3DXMATERIAL* pMaterials,
                                                 const D3DXEFFECTINSTANCE* pEffectInstances,
                                                 DWORD NumMaterials, const DWORD* pAdjacency,
                                                 ID3DXSkinInfo* pSkinInfo,
                                                 D3DXMESHCONTAINER** ppNewMeshContainer) {
    if (!ppNewMeshContainer)
        return E_INVALIDARG;
    *ppNewMeshContainer = nullptr;
    ZKObjectX* object = g_loadingObject;
    // Patch and progressive meshes are refused along with missing data, since the code below works
    // on a plain ID3DXMesh.
    if (!object || !pMeshData || pMeshData->Type != D3DXMESHTYPE_MESH || !pMeshData->pMesh)
        return E_FAIL;
    ID3DXMesh* mesh = pMeshData->pMesh;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(decl)))
        return E_FAIL;
    // Finding either a tangent or a binormal counts as having a tangent frame, and then none is
    // computed. For coordinates only usage index 0 counts, as that is the set the tangent
    // computation reads.
    bool hasNormal = false, hasTangentFrame = false, hasCoordinates = false;
    for (UINT i = 0, n = D3DXGetDeclLength(decl); i < n; ++i) {
        hasNormal |= decl[i].Usage == D3DDECLUSAGE_NORMAL;
        hasCoordinates |= decl[i].Usage == D3DDECLUSAGE_TEXCOORD && decl[i].UsageIndex == 0;
        hasTangentFrame |=
            decl[i].Usage == D3DDECLUSAGE_TANGENT || decl[i].Usage == D3DDECLUSAGE_BINORMAL;
    }

    auto* container = new (std::nothrow) D3DXMESHCONTAINER_DERIVED;
    if (!container)
        return E_OUTOFMEMORY;
    // The count must be 1 before the first possible failure: DestroyMeshContainer lowers it and
    // frees the container only when it reaches 0.
    container->RefCount = 1;
    bool failed = false;
    container->Name = CopyName(Name, &failed);
    if (failed) {
        DestroyMeshContainer(container);
        return E_OUTOFMEMORY;
    }
    // Shared exit for the steps below. It releases whatever the container holds so far, while
    // materials already listed in the object stay there and are given back by the object's
    // destructor.
    auto fail = [&](HRESULT result) {
        DestroyMeshContainer(container);
        return result;
    };

    // A complete layout is shared with D3DX by taking a reference. Otherwise a clone with the
    // missing elements is made, and it already comes with a reference of its own. Either way the
    // container owns exactly one.
    if (hasNormal && hasCoordinates) {
        mesh->AddRef();
        container->MeshData.pMesh = mesh;
    } else {
        if (!hasNormal && !AppendElements(decl, {D3DDECLUSAGE_NORMAL}))
            return fail(E_FAIL);
        // The tangent frame is built from the first coordinate set: a mesh
        // without one gets a set of zeros (CloneMesh starts new elements at 0).
        if (!hasCoordinates &&
            !AppendElements(decl, {D3DDECLUSAGE_TEXCOORD}, BYTE(D3DDECLTYPE_FLOAT2)))
            return fail(E_FAIL);
        const HRESULT cloned =
            mesh->CloneMesh(mesh->GetOptions(), decl, ZK.Device, &container->MeshData.pMesh);
        if (FAILED(cloned))
            return fail(cloned);
        if (!hasNormal)
            D3DXComputeNormals(container->MeshData.pMesh, nullptr);
    }
    container->MeshData.Type = D3DXMESHTYPE_MESH;

    if (!hasTangentFrame) {
        ID3DXMesh* tangent =
            ZKObjectX::CalculateTangent(container->MeshData.pMesh, pAdjacency, nullptr);
        if (!tangent)
            return fail(E_FAIL);
        container->MeshData.pMesh = tangent; // the old reference went into CalculateTangent
    }
    // Measured before the skin conversion, so for a skinned mesh the box covers the source
    // vertices as they stand in the file, without any pose applied.
    ZKObjectX::CalculateBoundingBox(container);

    container->NumMaterials = NumMaterials;
    container->Materials.reserve(NumMaterials);
    if (NumMaterials == 0)
        ZK.FatalError("Mesh don't have any material", "Error");
    // One pass per material of the file. Effect, colour, parameters and textures are all set
    // before the comparison with the object's existing materials, since a half-filled material
    // could match the wrong one.
    for (DWORD i = 0; i < NumMaterials; ++i) {
        const D3DXEFFECTINSTANCE* instance = pEffectInstances ? &pEffectInstances[i] : nullptr;
        // Every appearance comes from an effect. Files from other tools
        // carry none: their materials get the engine's mesh effect and their
        // texture file as its first texture.
        const bool ownEffect = instance && instance->pEffectFilename && *instance->pEffectFilename;
        // The material's own effect wins. Failing that, a mesh with skin info gets the skinned
        // effect and any other mesh the static one.
        const char* effectFile = ownEffect   ? instance->pEffectFilename
                                 : pSkinInfo ? DefaultSkinnedEffect
                                             : DefaultStaticEffect;
        auto* material = new ZKMaterial;
        material->Name = Name ? Name : "";
        material->Type = ZK_RESOURCE_MATERIAL;
        material->Effect = ZK.LoadMaterialEffect(effectFile, true);
        if (!material->Effect) {
            delete material;
            return fail(E_POINTER);
        }
        std::snprintf(material->EffectName, sizeof material->EffectName, "%s", effectFile);
        // The file's material colour is what its effect reads as the material
        // diffuse ("MATERIALDIFFUSE"): without it every model draws white.
        if (pMaterials) {
            // The file's colours are scaled by 256: a diffuse component of 1.0 is stored as 256
            // and 0.5 as 128.
            const D3DCOLORVALUE& diffuse = pMaterials[i].MatD3D.Diffuse;
            material->Color.r = diffuse.r * 256.0f;
            material->Color.g = diffuse.g * 256.0f;
            material->Color.b = diffuse.b * 256.0f;
            material->Color.a = diffuse.a * 256.0f;
        }
        if (ownEffect) {
            ZKObjectX::ParseMaterialParams(container, material, instance);
        } else {
            ZK.SetTextureFormat(16); // as ParseMaterialParams sets it
            if (pMaterials && pMaterials[i].pTextureFilename &&
                HasExtension(pMaterials[i].pTextureFilename))
                SetStageTexture(material, 0, pMaterials[i].pTextureFilename);
        }
        // Equal materials within the object are merged, so meshes that look alike share one
        // ZKMaterial. The search covers this object's list, not the engine's.
        ZKMaterial* used = nullptr;
        for (ZKMaterial* existing : object->m_Materials)
            if (*existing == *material) {
                used = existing;
                break;
            }
        if (used) {
            // The duplicate took its own reference to the effect when it was loaded, which goes
            // back before the delete. Its textures need nothing here, because SetStageTexture left
            // their references with the object.
            ZK.DeleteResource(material->Effect); // the reference this copy took
            delete material;
        } else {
            ZK.Materials.Add(material);
            object->m_Materials.push_back(material);
            used = material;
        }
        // Merged materials are still entered once per file material, so index i here keeps
        // matching material i of the mesh. If materials 0 and 2 are equal, the list reads A, B, A.
        container->Materials.push_back(used);
    }

    // Each pointer gets its reference before it is stored, so a failure further down can go
    // through DestroyMeshContainer and release exactly what was taken.
    if (pSkinInfo) {
        pSkinInfo->AddRef();
        container->pSkinInfo = pSkinInfo;
        // The mesh now has two owners inside the container, MeshData.pMesh and pSourceMesh.
        // GenerateSkinnedMesh releases the first and puts the blended mesh in its place, and the
        // second keeps the source alive.
        container->MeshData.pMesh->AddRef();
        container->pSourceMesh = container->MeshData.pMesh;
        const DWORD bones = pSkinInfo->GetNumBones();
        // The offsets are copied out of the skin info in bone order, the same order ppBoneMatrices
        // uses, so one bone index serves both arrays.
        container->pBoneOffsets.resize(bones);
        for (DWORD b = 0; b < bones; ++b) {
            const D3DXMATRIX* offset = pSkinInfo->GetBoneOffsetMatrix(b);
            if (offset)
                container->pBoneOffsets[b] = *offset;
            else
                D3DXMatrixIdentity(&container->pBoneOffsets[b]);
        }
        const HRESULT skinned = ZKObjectX::GenerateSkinnedMesh(container, pAdjacency);
        if (FAILED(skinned))
            return fail(skinned);
    }
    *ppNewMeshContainer = container;
    return S_OK;
}

HRESULT BLAllocateHierarchy::DestroyFrame(D3DXFRAME* pFrameToFree) {
    auto* frame = static_cast<D3DXFRAME_DERIVED*>(pFrameToFree);
    if (!frame)
        return S_OK;
    delete[] frame->Name;
    delete frame;
    return S_OK;
}

// Drops one use of the container and frees it with the last. AddFrame lets frames of several
// objects share a container, so D3DXFrameDestroy may come here once per frame: with two users the
// first call takes the count from 2 to 1 and leaves the meshes alone.
HRESULT BLAllocateHierarchy::DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerToFree) {
    auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(pMeshContainerToFree);
    if (!container)
        return S_OK;
    if (--container->RefCount > 0)
        return S_OK;
    delete[] container->Name;
    delete[] container->pAdjacency;
    delete[] container->pAttributeTable;
    if (container->pBoneCombinations)
        container->pBoneCombinations->Release();
    if (container->MeshData.pMesh)
        container->MeshData.pMesh->Release();
    if (container->pSkinInfo)
        container->pSkinInfo->Release();
    if (container->pSourceMesh)
        container->pSourceMesh->Release();
    delete container;
    return S_OK;
}

// Returns a new mesh with tangent and binormal added, and on success takes over the caller's
// reference to the old one. On null the old mesh is untouched. The input needs a normal and
// texture coordinate set 0, which CreateMeshContainer adds beforehand when they are missing.
ID3DXMesh* ZKObjectX::CalculateTangent(ID3DXMesh* mesh, const DWORD* adjacency,
                                       ID3DXSkinInfo* skin) {
    if (!mesh)
        return nullptr;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(mesh->GetDeclaration(decl)) ||
        !AppendElements(decl, {D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL}))
        return nullptr;
    // The computation needs the two elements present in its input, so it runs on a clone with the
    // wider layout. That clone is temporary and is released on both the success and the failure
    // path.
    ID3DXMesh* clone = nullptr;
    if (FAILED(mesh->CloneMesh(mesh->GetOptions(), decl, ZK.Device, &clone)))
        return nullptr;
    ID3DXMesh* result = nullptr;
    ID3DXBuffer* mapping = nullptr;
    // The thresholds are cosines. A cosine cannot go below -1, so -1.01 for the partial and normal
    // edges means vertices are not split there; -0.01 applies to singular points. The result can
    // still differ in its vertices from the input, which is why a mapping comes back.
    const HRESULT computed = D3DXComputeTangentFrameEx(
        clone, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TANGENT, 0, D3DDECLUSAGE_BINORMAL, 0,
        D3DDECLUSAGE_NORMAL, 0, 0, adjacency, -1.01f, -0.01f, -1.01f, &result, &mapping);
    if (FAILED(computed) || !result) {
        if (mapping)
            mapping->Release();
        clone->Release();
        return nullptr;
    }
    // The bone weights are stored by vertex number, so a skin passed in is renumbered with the
    // same mapping to follow the new mesh.
    if (skin && mapping)
        skin->Remap(result->GetNumVertices(), static_cast<DWORD*>(mapping->GetBufferPointer()));
    if (mapping)
        mapping->Release();
    clone->Release();
    // The caller's reference passes in only on success: after a failure the
    // caller still holds (and gives back) the mesh it passed.
    mesh->Release();
    return result;
}

// Scans the vertex positions for the container's local box and also grows the box of the object
// being loaded. If there is no mesh, no room for a position or no lock, it returns with both boxes
// as they were.
void ZKObjectX::CalculateBoundingBox(D3DXMESHCONTAINER_DERIVED* container) {
    ID3DXMesh* mesh = container->MeshData.pMesh;
    if (!mesh)
        return;
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    WORD offset = 0;
    if (SUCCEEDED(mesh->GetDeclaration(decl)))
        for (UINT i = 0, n = D3DXGetDeclLength(decl); i < n; ++i)
            if (decl[i].Usage == D3DDECLUSAGE_POSITION) {
                offset = decl[i].Offset;
                break;
            }
    const DWORD stride = mesh->GetNumBytesPerVertex();
    const DWORD count = mesh->GetNumVertices();
    BYTE* vertices = nullptr;
    // The position is read as three floats, 12 bytes from its offset, so a smaller vertex is
    // refused before the buffer is locked.
    if (stride < offset + 12u ||
        FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices))))
        return;
    // Both ends start reversed, so the first vertex sets them. The maximum starts at -FLT_MAX
    // because FLT_MIN is a tiny positive number and would be wrong for a mesh lying wholly at
    // negative coordinates.
    D3DXVECTOR3 minimum(FLT_MAX, FLT_MAX, FLT_MAX), maximum(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (DWORD v = 0; v < count; ++v) {
        D3DXVECTOR3 p;
        std::memcpy(&p, vertices + std::size_t(v) * stride + offset, sizeof p);
        D3DXVec3Minimize(&minimum, &minimum, &p);
        D3DXVec3Maximize(&maximum, &maximum, &p);
    }
    mesh->UnlockVertexBuffer();
    // With no vertices the reversed start values would remain, so the box becomes a point at the
    // origin instead.
    if (count == 0)
        minimum = maximum = D3DXVECTOR3(0, 0, 0);
    SetBox(container->BoundingBox, minimum, maximum);
    if (g_loadingObject)
        g_loadingObject->GrowBox(minimum, maximum);
}

// Builds the indexed blended mesh from pSourceMesh, replacing any earlier result. Because it
// starts from the kept source and first releases the old mesh and bone table, it can be run again
// on the same container.
HRESULT ZKObjectX::GenerateSkinnedMesh(D3DXMESHCONTAINER_DERIVED* container,
                                       const DWORD* adjacency) {
    if (!container->pSkinInfo || !container->pSourceMesh)
        return E_FAIL;
    if (container->MeshData.pMesh) {
        container->MeshData.pMesh->Release();
        container->MeshData.pMesh = nullptr;
    }
    if (container->pBoneCombinations) {
        container->pBoneCombinations->Release();
        container->pBoneCombinations = nullptr;
    }
    const DWORD bones = container->pSkinInfo->GetNumBones();
    // A skin with no more bones than the limit gets a palette of exactly its bone count. A larger
    // one is split by D3DX into several bone combinations, each fitting the palette, and these are
    // listed in pBoneCombinations.
    container->PaletteSize = std::min<std::uint32_t>(bones, ZK_MAX_PALETTE_SIZE);
    DWORD influences = 0, combinations = 0;
    const HRESULT result = container->pSkinInfo->ConvertToIndexedBlendedMesh(
        container->pSourceMesh, D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED, container->PaletteSize,
        adjacency, nullptr, nullptr, nullptr, &influences, &combinations,
        &container->pBoneCombinations, &container->MeshData.pMesh);
    container->MaxVertexInfluences = influences;
    container->NumBoneCombinations = combinations;
    if (FAILED(result))
        return result;
    // One matrix array serves all the object's skins, so it is sized for the largest: skins of 20,
    // 35 and 12 bones leave it at 20, then 35, then 35.
    if (ZKObjectX* object = g_loadingObject; object && object->m_iNumBoneMatrices < bones) {
        object->m_iNumBoneMatrices = bones;
        object->m_pBoneMatrices.assign(bones, D3DXMATRIX());
    }
    return result;
}

void ZKObjectX::ParseMaterialParams(D3DXMESHCONTAINER_DERIVED*, ZKMaterial* material,
                                    const D3DXEFFECTINSTANCE* instance) {
    ZK.SetTextureFormat(16); // 32-bit RGBA8888; stays in force
    if (!instance || !instance->pDefaults)
        return;
    // Stages count the file-like strings, not the position among the defaults. The strings
    // "wood.dds", "gloss" and "wood_n.dds" put the first on stage 0, skip the second and put the
    // third on stage 1. A texture that fails to load still uses up its stage, so later ones keep
    // their places.
    std::int32_t stage = 0;
    for (DWORD i = 0; i < instance->NumDefaults; ++i) {
        const D3DXEFFECTDEFAULT& d = instance->pDefaults[i];
        if (d.Type == D3DXEDT_STRING) {
            const char* value = static_cast<const char*>(d.pValue);
            if (!value || !HasExtension(value))
                continue;
            SetStageTexture(material, stage, value);
            ++stage;
        } else {
            // Anything that is not a string is passed on as raw bytes with its size and type.
            material->AddCustomEffectParam(d.pParamName, d.NumBytes, d.pValue, d.Type);
        }
    }
}

// Stops at the first mesh with an unresolved bone and returns that failure, which makes LoadX
// refuse the file. It runs after the whole hierarchy is read, since a bone's frame may come later
// in the file than the mesh that uses it. A null root counts as success.
HRESULT ZKObjectX::SetupBoneMatrixPointers(D3DXFRAME* frame) {
    HRESULT result = S_OK;
    auto visit = [&](D3DXFRAME* f) {
        if (f->pMeshContainer)
            result = SetupBoneMatrixPointersOnMesh(f->pMeshContainer);
        return SUCCEEDED(result);
    };
    WalkFrames(frame, visit);
    return result;
}

HRESULT ZKObjectX::SetupBoneMatrixPointersOnMesh(D3DXMESHCONTAINER* base) {
    auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(base);
    if (!container->pSkinInfo)
        return S_OK;
    const DWORD bones = container->pSkinInfo->GetNumBones();
    container->ppBoneMatrices.assign(bones, nullptr);
    for (DWORD b = 0; b < bones; ++b) {
        auto* bone = static_cast<D3DXFRAME_DERIVED*>(
            D3DXFrameFind(m_pRootFrame, container->pSkinInfo->GetBoneName(b)));
        if (!bone)
            return E_FAIL;
        // The address of the frame's matrix is stored, not its value, so each UpdateFrameMatrices
        // reaches the skin without copying. The frames are separate heap objects and do not move,
        // but they must live as long as the container's bone table is used.
        container->ppBoneMatrices[b] = &bone->CombinedMatrix;
    }
    return S_OK;
}

// Also walks containers chained behind the first one of a frame. Setting the pointer to null
// matters because DestroyMeshContainer deletes the same field later, and delete[] on null does
// nothing.
void ZKObjectX::ReleaseAttributeTable(D3DXFRAME* frame) {
    auto visit = [](D3DXFRAME* f) {
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(c);
            delete[] container->pAttributeTable;
            container->pAttributeTable = nullptr;
        }
        return true;
    };
    WalkFrames(frame, visit);
}

// ---- The object ---------------------------------------------------------------------------

ZKObjectX::ZKObjectX() {
    // These reserves only save early reallocations; the lists grow past them as needed.
    m_Frames.reserve(16);
    m_Textures.reserve(8);
    m_Materials.reserve(2);
    SetBox(m_BoundingBox, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
}

ZKObjectX::~ZKObjectX() {
    if (g_loadingObject == this)
        g_loadingObject = nullptr;
    // The hierarchy goes first, while the materials its containers point to still exist; the
    // object's own references to materials and textures are given back afterwards.
    // D3DXFrameDestroy returns through the allocator, so each frame and container is freed by the
    // code that matches its creation.
    if (m_pRootFrame) {
        ForgetDeferred();
        ReleaseAttributeTable(m_pRootFrame);
        m_pBoneMatrices.clear();
        BLAllocateHierarchy allocator;
        D3DXFrameDestroy(m_pRootFrame, &allocator);
        m_pRootFrame = nullptr;
    }
    for (ZKMaterial* material : m_Materials) {
        // Every object that lists a material took one reference to it and one to its
        // effect (at load, or when AddFrame brought it from another object).
        if (material->Effect)
            ZK.DeleteResource(material->Effect);
        ZK.DeleteResource(material);
    }
    for (ZKTexture* texture : m_Textures)
        ZK.DeleteResource(texture);
    if (m_pAnimController)
        m_pAnimController->Release();
    for (_tagRenderableMesh* group : m_RenderableMeshes)
        delete group;
}

// Only Min and Max change. Corners and sphere are stale until UpdateBounaries runs, so a series of
// calls must end with it.
void ZKObjectX::GrowBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) {
    D3DXVec3Minimize(&m_BoundingBox.Min, &m_BoundingBox.Min, &minimum);
    D3DXVec3Maximize(&m_BoundingBox.Max, &m_BoundingBox.Max, &maximum);
}

// The clone keeps the original's limits for outputs, sets, tracks and events. It comes with its
// own reference, which the caller must release. Null means there is no animation or the clone
// failed.
ID3DXAnimationController* ZKObjectX::CloneAnimController() {
    if (!m_pAnimController)
        return nullptr;
    ID3DXAnimationController* clone = nullptr;
    if (FAILED(m_pAnimController->CloneAnimationController(
            m_pAnimController->GetMaxNumAnimationOutputs(),
            m_pAnimController->GetMaxNumAnimationSets(), m_pAnimController->GetMaxNumTracks(),
            m_pAnimController->GetMaxNumEvents(), &clone)))
        return nullptr;
    return clone;
}

// Compares only as many characters as the shorter name has, so "Walk" finds a set called "Walk01"
// (4 characters compared) and "Walk01" also finds one called "Walk". The first match in set order
// wins. 0 is returned for no match as well as for the first set.
std::int32_t ZKObjectX::GetAnimIndex(const char* name) {
    if (!m_pAnimController || !name)
        return 0;
    const std::size_t length = std::strlen(name);
    for (UINT i = 0, n = m_pAnimController->GetNumAnimationSets(); i < n; ++i) {
        ID3DXAnimationSet* set = nullptr;
        if (FAILED(m_pAnimController->GetAnimationSet(i, &set)) || !set)
            continue;
        // The name belongs to the set, so it is compared before the reference from GetAnimationSet
        // is released.
        const char* setName = set->GetName();
        const bool match =
            setName && std::strncmp(setName, name, std::min(std::strlen(setName), length)) == 0;
        set->Release();
        if (match)
            return std::int32_t(i);
    }
    return 0;
}

// The index is the frame's place in creation order, with frames from AddFrame at the end. An index
// out of range gives null.
D3DXFRAME_DERIVED* ZKObjectX::GetFrame(std::int32_t index) {
    if (index < 0 || std::size_t(index) >= m_Frames.size())
        return nullptr;
    return m_Frames[std::size_t(index)];
}

D3DXFRAME_DERIVED* ZKObjectX::GetFrameByName(const char* name) {
    if (!name)
        return nullptr;
    for (D3DXFRAME_DERIVED* frame : m_Frames)
        if (frame->Name && std::strcmp(frame->Name, name) == 0)
            return frame;
    return nullptr;
}

// Returns a pointer into the frame itself, so a write through it changes the frame's pose relative
// to its parent and takes effect at the next Transform.
D3DXMATRIX* ZKObjectX::GetFrameMatrixByName(const char* name, D3DXFRAME* start) {
    D3DXFRAME* frame = FindFrameFrom(start, name);
    return frame ? &frame->TransformationMatrix : nullptr;
}

// The combined matrix is rewritten by each Transform: it suits reading a frame's place in the
// world, while values written here last only until then.
D3DXMATRIX* ZKObjectX::GetFrameCombinedMatrixByName(const char* name, D3DXFRAME* start) {
    D3DXFRAME* frame = FindFrameFrom(start, name);
    return frame ? &static_cast<D3DXFRAME_DERIVED*>(frame)->CombinedMatrix : nullptr;
}

bool ZKObjectX::HasSkinnedMesh() {
    for (D3DXFRAME_DERIVED* frame : m_Frames)
        if (frame->pMeshContainer && frame->pMeshContainer->pSkinInfo)
            return true;
    return false;
}

// ---- Frames and bounds --------------------------------------------------------------------

void ZKObjectX::UpdateFrameMatrices(D3DXFRAME* first, const D3DXMATRIX* parent, bool* visible) {
    // Every unit's model is walked each frame: no allocation here. The
    // siblings' matrices come first, then their children (the box only grows,
    // so the order of the walk does not change it).
    for (D3DXFRAME* f = first; f; f = f->pFrameSibling) {
        auto* frame = static_cast<D3DXFRAME_DERIVED*>(f);
        D3DXMATRIX local = frame->TransformationMatrix;
        // With row vectors the left factor acts first. When both switches are on, the result is
        // Post * Local * Transformation * parent. Children inherit all of it, since they receive
        // this CombinedMatrix as their parent matrix.
        if (frame->bUseLocalMatrix)
            local = frame->LocalMatrix * local;
        frame->CombinedMatrix = parent ? local * *parent : local;
        if (frame->bUsePostMatrix)
            frame->CombinedMatrix = frame->PostMatrix * frame->CombinedMatrix;
        // A light follows its frame: row 4 of the matrix is the position and row 3 the z axis,
        // which becomes the direction. It is normalised because a scaled frame would otherwise
        // give a direction of the wrong length.
        if (frame->Lights.GetCount() > 0) {
            const D3DXMATRIX& m = frame->CombinedMatrix;
            for (ZKLight* light : frame->Lights.Lights) {
                light->Position = D3DXVECTOR3(m._41, m._42, m._43);
                D3DXVECTOR3 direction(m._31, m._32, m._33);
                ZK.Math.Normalize(direction);
                light->Direction = direction;
            }
            frame->Lights.Transform();
        }
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
            auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(c);
            ZKBoundingBox& box = container->BoundingBox;
            // The local box is carried through the frame's matrix, and the object's box grows by
            // the eight resulting corners. Using all corners instead of just Min and Max keeps the
            // bounds right under rotation.
            box.Transform(nullptr, 8, frame->CombinedMatrix, 0);
            for (const D3DXVECTOR4& corner : box.TransformedCorners) {
                const D3DXVECTOR3 p(corner.x, corner.y, corner.z);
                GrowBox(p, p);
            }
            // With a result pointer each container is tested against the camera, and without a
            // camera it counts as hidden. The flag is only ever raised, so the caller must set it
            // to false first. With null, containers are simply marked visible.
            if (visible) {
                container->bVisible =
                    ZK.CurrentCamera && ZK.CurrentCamera->Frustum.ContainsBoundingBox(box) != 0;
                if (container->bVisible)
                    *visible = true;
            } else {
                container->bVisible = true;
            }
        }
    }
    // A second pass, because the children need the finished matrix of their parent. The depth of
    // recursion follows the depth of the tree, not the number of siblings.
    for (D3DXFRAME* f = first; f; f = f->pFrameSibling)
        if (f->pFrameFirstChild)
            UpdateFrameMatrices(f->pFrameFirstChild,
                                &static_cast<D3DXFRAME_DERIVED*>(f)->CombinedMatrix, visible);
}

void ZKObjectX::UpdateBounaries() {
    // A hierarchy without meshes has nothing to bound: a point at the origin.
    if (m_BoundingBox.Min.x > m_BoundingBox.Max.x || m_BoundingBox.Min.y > m_BoundingBox.Max.y ||
        m_BoundingBox.Min.z > m_BoundingBox.Max.z)
        m_BoundingBox.Min = m_BoundingBox.Max = D3DXVECTOR3(0, 0, 0);
    // Copied to locals first, since SetBox writes to the same box the values come from.
    const D3DXVECTOR3 minimum = m_BoundingBox.Min, maximum = m_BoundingBox.Max;
    const D3DXVECTOR3 centre = minimum + (maximum - minimum) * 0.5f;
    SetBox(m_BoundingBox, minimum, maximum);
    // Min and Max are already in the space of the last update, so the transformed corners are
    // plain copies with w = 1 and no further matrix applies. The sphere's transformed centre below
    // follows the same rule.
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3& c = m_BoundingBox.Corners[i];
        m_BoundingBox.TransformedCorners[i] = D3DXVECTOR4(c.x, c.y, c.z, 1);
    }
    m_BoundingSphere.Center = centre;
    m_BoundingSphere.Radius = m_BoundingBox.CalculateRadius();
    m_BoundingSphere.TransformedCenter = D3DXVECTOR4(centre.x, centre.y, centre.z, 1);
    const float r = m_BoundingSphere.Radius;
    m_BoundingSphere.TransformedRadius[0] = m_BoundingSphere.TransformedRadius[1] =
        m_BoundingSphere.TransformedRadius[2] = r;
    m_BoundingSphere.TransformedRadius[3] = 1.0f;
}

// Recomputes matrices and bounds for one placement: reset the box, grow it during the walk, then
// derive corners and sphere. The frames, lights and bone pointers hold world values from this call
// until the next one. The return value is a visibility answer only when test is true; otherwise it
// is true.
bool ZKObjectX::Transform(const D3DXMATRIX& world, bool test, bool sphere) {
    // The box starts reversed so that it shrinks as well as grows from call to call. If no
    // container adds a point, it stays reversed, and UpdateBounaries turns that into a point at
    // the origin.
    m_BoundingBox.Min = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_BoundingBox.Max = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (m_pRootFrame)
        UpdateFrameMatrices(m_pRootFrame, &world, nullptr);
    UpdateBounaries();
    if (!test)
        return true;
    if (!ZK.CurrentCamera)
        return true; // nothing to cull against
    const ZKFrustum& frustum = ZK.CurrentCamera->Frustum;
    return sphere ? frustum.ContainsBoundingSphere(m_BoundingSphere) != 0
                  : frustum.ContainsBoundingBox(m_BoundingBox) != 0;
}

// Tests the ray against the mesh triangles of the frames in the renderable groups and reports the
// nearest hit. It uses the combined matrices as they are, so Transform must have run for the
// placement in question. On a miss the distance is left unwritten.
bool ZKObjectX::IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                               float* distance) {
    bool hit = false;
    float nearest = FLT_MAX;
    for (_tagRenderableMesh* group : m_RenderableMeshes)
        for (D3DXFRAME* f : group->Frames) {
            auto* frame = static_cast<D3DXFRAME_DERIVED*>(f);
            if (!frame->pMeshContainer || !frame->pMeshContainer->MeshData.pMesh)
                continue;
            D3DXMATRIX inverse;
            // A matrix without an inverse, such as one with a zero scale, has no mesh space to
            // bring the ray into, so the frame is skipped.
            if (!D3DXMatrixInverse(&inverse, nullptr, &frame->CombinedMatrix))
                continue;
            D3DXVECTOR3 o, d;
            D3DXVec3TransformCoord(&o, &origin, &inverse);
            // The direction is deliberately not normalised again. With a frame scaled by 2, origin
            // and direction are both halved, and the distance stays a multiple of the original
            // direction. That is what makes the distances of differently scaled frames comparable.
            D3DXVec3TransformNormal(&d, &direction, &inverse);
            BOOL crossed = FALSE;
            float at = 0;
            if (SUCCEEDED(D3DXIntersect(frame->pMeshContainer->MeshData.pMesh, &o, &d, &crossed,
                                        nullptr, nullptr, nullptr, &at, nullptr, nullptr)) &&
                crossed) {
                hit = true;
                nearest = std::min(nearest, at);
            }
        }
    if (hit && distance)
        *distance = nearest;
    return hit;
}

// Adds a new frame that shares the source's mesh container instead of copying the mesh. The source
// may belong to another object, but a given parent must be one of this object's frames. False
// means nothing was added.
bool ZKObjectX::AddFrame(D3DXFRAME_DERIVED* source, D3DXFRAME_DERIVED* parent, int copy) {
    if (!source)
        return false;
    if (parent && std::find(m_Frames.begin(), m_Frames.end(), parent) == m_Frames.end())
        return false;
    auto* frame = new D3DXFRAME_DERIVED;
    bool failed = false;
    frame->Name = CopyName(source->Name, &failed);
    if (failed) {
        delete frame;
        return false;
    }
    // A non-zero copy bakes the source's combined matrix in as the new local transform, carrying
    // over what its parents contributed. Zero keeps just the source's transform relative to its
    // own parent.
    frame->TransformationMatrix = copy ? source->CombinedMatrix : source->TransformationMatrix;
    frame->pMeshContainer = source->pMeshContainer;
    frame->CombinedMatrix = source->CombinedMatrix;
    frame->bUseLocalMatrix = source->bUseLocalMatrix;
    frame->bUsePostMatrix = source->bUsePostMatrix;
    frame->LocalMatrix = source->LocalMatrix;
    frame->PostMatrix = source->PostMatrix;
    // The copy starts without links: sharing the source's subtree would make
    // it reachable twice and destroy it twice.
    for (ZKLight* light : source->Lights.Lights)
        *frame->Lights.AddLight() = *light;

    // The address of a link is followed instead of a frame, so an empty list and the end of a
    // longer one are handled alike. The frame goes behind the last child of parent, or of the root
    // when parent is null; with no root yet it becomes the root.
    D3DXFRAME** link = parent ? &parent->pFrameFirstChild
                              : (m_pRootFrame ? &m_pRootFrame->pFrameFirstChild : &m_pRootFrame);
    while (*link)
        link = &(*link)->pFrameSibling;
    *link = frame;
    m_Frames.push_back(frame);

    if (auto* container = static_cast<D3DXMESHCONTAINER_DERIVED*>(frame->pMeshContainer)) {
        // Matches the count-down in DestroyMeshContainer: whichever object is destroyed last frees
        // the shared mesh.
        ++container->RefCount;
        for (ZKMaterial* material : container->Materials) {
            // A material already listed has had its references taken, and a second entry would
            // make the destructor give back one too many.
            if (std::find(m_Materials.begin(), m_Materials.end(), material) != m_Materials.end())
                continue;
            // Each object gives back every material it lists, with its effect and the
            // textures on its stages: a frame of another object must outlive that object.
            material->AddRef();
            if (material->Effect)
                material->Effect->AddRef();
            m_Materials.push_back(material);
            for (ZKTexture* texture : material->StageTextures)
                if (texture &&
                    std::find(m_Textures.begin(), m_Textures.end(), texture) == m_Textures.end()) {
                    texture->AddRef();
                    m_Textures.push_back(texture);
                }
        }
        // The container's untransformed box is used here, so these bounds are provisional until
        // the next Transform measures the frame where it stands.
        GrowBox(container->BoundingBox.Min, container->BoundingBox.Max);
        UpdateBounaries();
    }
    return true;
}

// Removes the texture from this object: its list entries, the stages of its listed materials, then
// the references. The stages are cleared before the release so that none of them is left pointing
// at a freed texture.
void ZKObjectX::DeleteTexture(ZKTexture* texture) {
    if (!texture)
        return;
    // Count first: the last release may free the texture.
    const auto held = std::count(m_Textures.begin(), m_Textures.end(), texture);
    m_Textures.erase(std::remove(m_Textures.begin(), m_Textures.end(), texture), m_Textures.end());
    for (ZKMaterial* material : m_Materials)
        for (ZKTexture*& slot : material->StageTextures)
            if (slot == texture)
                slot = nullptr;
    // One release per list entry that was removed, since each entry stands for one reference.
    for (long i = 0; i < held; ++i)
        ZK.DeleteResource(texture);
}

// ---- Lights named by a frame --------------------------------------------------------------

void ZKObjectX::ParseFrameName(const char* name, D3DXFRAME_DERIVED* frame) {
    // Reads lights from a name split at underscores. "Lamp_Light_Type_2_R_0.5" skips "Lamp", adds
    // a light at "Light", then sets type 2 and red 0.5. Several "Light" tokens give several
    // lights.
    if (!name || !frame)
        return;
    enum class Mode { None, Light, Skip } mode = Mode::None;
    std::string key;
    ZKLight* light = nullptr;
    const char* at = name;
    while (true) {
        const char* end = std::strchr(at, '_');
        const std::size_t length = end ? std::size_t(end - at) : std::strlen(at);
        const std::string token(at, std::min<std::size_t>(length, 255));
        // These words are recognised wherever they stand, even where a value is expected. After
        // "Flare" or "PS" the tokens are ignored until the next "Light".
        if (token == "Light") {
            mode = Mode::Light;
            light = frame->Lights.AddLight();
        } else if (token == "Flare" || token == "PS") {
            mode = Mode::Skip;
            light = nullptr;
        } else if (mode == Mode::Light) {
            static const char* const keys[] = {"Name",     "Active",  "Type",       "Strength",
                                               "R",        "G",       "B",          "MinRange",
                                               "MaxRange", "FallOff", "InnerConor", "OuterConor"};
            // A known key is remembered, and any other token is taken as its value. The comparison
            // is exact, including case and the spelling used here. The key stays in force after
            // its value, so in "R_1_0.5" the 0.5 replaces the 1. "Name" is known as a key but its
            // value is not stored.
            if (std::find_if(std::begin(keys), std::end(keys),
                             [&](const char* k) { return token == k; }) != std::end(keys)) {
                key = token;
            } else if (light && !key.empty()) {
                // atoi and atof yield 0 for text that is not a number, so a malformed value sets 0
                // instead of stopping the parse.
                const char* value = token.c_str();
                if (key == "Active")
                    light->SetActive(std::atoi(value) != 0);
                else if (key == "Type")
                    light->SetType(std::atoi(value));
                else if (key == "Strength")
                    light->SetStrength(float(std::atof(value)));
                else if (key == "R")
                    light->Color.r = float(std::atof(value));
                else if (key == "G")
                    light->Color.g = float(std::atof(value));
                else if (key == "B")
                    light->Color.b = float(std::atof(value));
                else if (key == "MinRange")
                    light->Attenuation.x = float(std::atof(value));
                else if (key == "MaxRange")
                    light->Attenuation.y = float(std::atof(value));
                else if (key == "FallOff")
                    light->SetFalloff(float(std::atof(value)));
                else if (key == "InnerConor")
                    light->ConeInner = float(std::atof(value));
                else if (key == "OuterConor")
                    light->ConeOuter = float(std::atof(value));
            }
        }
        // The last token has no underscore behind it, so it is handled above before the loop ends.
        // Two underscores in a row produce an empty token, which counts as a value when a key is
        // in force.
        if (!end)
            break;
        at = end + 1;
    }
}

} // namespace Zelkor
