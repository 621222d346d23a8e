// ZKObjectX: a mesh hierarchy read from a DirectX .x file through D3DX — a
// tree of frames (D3DXFRAME_DERIVED) with lights and mesh containers
// (D3DXMESHCONTAINER_DERIVED) whose subsets are drawn through their materials'
// effects, skinned meshes as indexed blended meshes with a bone palette, and
// the file's animation controller, which entities (ZK_EntityX.h) clone.
// ZK_ObjectX.cpp loads and updates it, ZK_ObjectXDraw.cpp draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Base/ZK_Resource.h"
#include "Core/Scene/ZK_Light.h"
#include "D3DX/Mesh/D3DX9Anim.h"

namespace Zelkor {

class ZKMaterial;
class ZKMaterialEffect;
class ZKTexture;

// Largest bone palette a skinned subset hands to its effect.
constexpr std::uint32_t ZK_MAX_PALETTE_SIZE = 45;

class D3DXFRAME_DERIVED : public D3DXFRAME {
public:
    D3DXFRAME_DERIVED() : D3DXFRAME{} {}
    D3DXFRAME_DERIVED(const D3DXFRAME_DERIVED&) = delete;
    D3DXFRAME_DERIVED& operator=(const D3DXFRAME_DERIVED&) = delete;

    ZKLightList Lights;        // follow the frame
    D3DXMATRIX CombinedMatrix; // frame to world, written by every Transform
    bool bUseLocalMatrix = false;
    bool bUsePostMatrix = false;
    D3DXMATRIX LocalMatrix; // read only while bUseLocalMatrix is set
    D3DXMATRIX PostMatrix;  // read only while bUsePostMatrix is set
};

struct D3DXMESHCONTAINER_DERIVED : public D3DXMESHCONTAINER {
    D3DXMESHCONTAINER_DERIVED() : D3DXMESHCONTAINER{} {}
    D3DXMESHCONTAINER_DERIVED(const D3DXMESHCONTAINER_DERIVED&) = delete;
    D3DXMESHCONTAINER_DERIVED& operator=(const D3DXMESHCONTAINER_DERIVED&) = delete;

    // One per subset; shared with the object's m_Materials, no reference held.
    std::vector<ZKMaterial*> Materials;
    bool bVisible = false;
    ZKBoundingBox BoundingBox;        // mesh space; transformed corners per update
    ID3DXMesh* pSourceMesh = nullptr; // skinned: the mesh the blended one comes from
    D3DXATTRIBUTERANGE* pAttributeTable = nullptr;
    std::uint32_t NumBoneCombinations = 0;
    std::uint32_t MaxVertexInfluences = 0;
    ID3DXBuffer* pBoneCombinations = nullptr;
    std::vector<D3DXMATRIX*> ppBoneMatrices; // per bone: its frame's CombinedMatrix
    std::vector<D3DXMATRIX> pBoneOffsets;    // per bone: the skin's offset matrix
    std::uint32_t PaletteSize = 0;
    std::int32_t RefCount = 0; // one per frame that holds the container
};

// The allocator D3DX calls while it reads a file; it files what it makes into
// the object being loaded.
class BLAllocateHierarchy : public ID3DXAllocateHierarchy {
public:
    HRESULT CreateFrame(const char* Name, D3DXFRAME** ppNewFrame) override;
    HRESULT CreateMeshContainer(const char* Name, const D3DXMESHDATA* pMeshData,
                                const D3DXMATERIAL* pMaterials,
                                const D3DXEFFECTINSTANCE* pEffectInstances, DWORD NumMaterials,
                                const DWORD* pAdjacency, ID3DXSkinInfo* pSkinInfo,
                                D3DXMESHCONTAINER** ppNewMeshContainer) override;
    HRESULT DestroyFrame(D3DXFRAME* pFrameToFree) override;
    HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* pMeshContainerToFree) override;
};

class ZKObjectX : public ZKEngineResource {
public:
    // One per material: the frames (one entry per subset) drawn with it.
    struct _tagRenderableMesh {
        ZKMaterial* pMaterial = nullptr;
        std::vector<D3DXFRAME*> Frames;
        std::vector<std::uint32_t> Subsets;
    };
    // One collected subset, with its matrices copied.
    struct _tagMeshInfo {
        D3DXMESHCONTAINER_DERIVED* pMeshContainer = nullptr;
        std::uint32_t Subset = 0;
        void* pUserData = nullptr;
        std::vector<D3DXMATRIX> Matrices; // combined matrix, then the palette
    };
    struct _tagMaterialInfo {
        ZKMaterial* pMaterial = nullptr;
        std::vector<_tagMeshInfo> Meshes;
    };
    // One instance of a batch as its vertex shader reads it from stream 1
    // (TEXCOORD4 to 7): the world matrix's first three columns, then the
    // material's diffuse colour and alpha when it was gathered (0 to 1).
    struct _tagInstanceRecord {
        float Columns[12];
        float Color[4];
    };
    // The subsets of one mesh drawn alike: the same subset, material, stage
    // textures (a hurt unit's are swapped in) and technique override.
    struct _tagInstanceBatch {
        D3DXMESHCONTAINER_DERIVED* pMeshContainer = nullptr;
        std::uint32_t Subset = 0;
        ZKMaterial* pMaterial = nullptr;
        std::vector<ZKTexture*> Textures;
        std::string Technique;
        std::vector<_tagInstanceRecord> Instances;
    };
    // Render flag bit 1: Render gathers the subsets of an unskinned hierarchy
    // into the instance batches instead of drawing them.
    static constexpr std::int32_t GatherInstancesFlag = 2;

    ZKObjectX();
    ~ZKObjectX() override;
    ZKObjectX(const ZKObjectX&) = delete;
    ZKObjectX& operator=(const ZKObjectX&) = delete;
    // Every mesh lives in the managed pool.
    void OnLostDevice() override {}
    void OnResetDevice() override {}

    D3DXFRAME* GetRootFrame() { return m_pRootFrame; }
    ID3DXAnimationController* GetAnimController() { return m_pAnimController; }
    ID3DXAnimationController* CloneAnimController();
    std::int32_t GetAnimIndex(const char* name);
    std::int32_t GetFramesCount() const { return std::int32_t(m_Frames.size()); }
    // Null for an index outside the frame list.
    D3DXFRAME_DERIVED* GetFrame(std::int32_t index);
    D3DXFRAME_DERIVED* GetFrameByName(const char* name);
    D3DXMATRIX* GetFrameMatrixByName(const char* name, D3DXFRAME* start);
    D3DXMATRIX* GetFrameCombinedMatrixByName(const char* name, D3DXFRAME* start);
    bool HasSkinnedMesh();
    bool Transform(const D3DXMATRIX& world, bool test, bool sphere);
    bool IsRayIntersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, float* distance);
    bool AddFrame(D3DXFRAME_DERIVED* source, D3DXFRAME_DERIVED* parent, int copy);
    void DeleteTexture(ZKTexture* texture);

    static void ParseFrameName(const char* name, D3DXFRAME_DERIVED* frame);
    // A copy with a tangent frame behind the last element; on success the
    // given mesh's reference is released, on failure (null) it stays the caller's.
    static ID3DXMesh* CalculateTangent(ID3DXMesh* mesh, const DWORD* adjacency,
                                       ID3DXSkinInfo* skin);
    static void CalculateBoundingBox(D3DXMESHCONTAINER_DERIVED* container);
    static HRESULT GenerateSkinnedMesh(D3DXMESHCONTAINER_DERIVED* container,
                                       const DWORD* adjacency);
    static void ParseMaterialParams(D3DXMESHCONTAINER_DERIVED* container, ZKMaterial* material,
                                    const D3DXEFFECTINSTANCE* instance);

    // ---- Drawing (ZK_ObjectXDraw.cpp) ----
    void Render();
    static void DeferredRender();
    static std::int32_t GetRenderFlags() { return m_iRenderFlags; }
    static void SetRenderFlags(std::int32_t flags) { m_iRenderFlags = flags; }
    // Draws the gathered batches, each with one instanced call per pass
    // through its technique's "Instanced" variant, and empties them. A batch
    // whose effect has no such variant, or whose mesh cannot take the
    // instance stream, is drawn one instance at a time.
    static void RenderInstanced();
    static void SetUserData(void* data) { m_pUserData = data; }
    static void* GetUserData() { return m_pUserData; }
    void DrawBoundingBoxes(D3DXFRAME* frame);

    D3DXFRAME* m_pRootFrame = nullptr;
    ID3DXAnimationController* m_pAnimController = nullptr;
    std::vector<D3DXMATRIX> m_pBoneMatrices; // the palette work buffer
    std::uint32_t m_iNumBoneMatrices = 0;
    std::vector<D3DXFRAME_DERIVED*> m_Frames; // creation order, not owned
    std::vector<ZKTexture*> m_Textures;       // one reference each
    std::vector<_tagRenderableMesh*> m_RenderableMeshes;
    ZKBoundingBox m_BoundingBox;
    ZKBoundingSphere m_BoundingSphere;
    std::vector<ZKMaterial*> m_Materials; // distinct, one reference each

    static std::vector<_tagMaterialInfo> m_DeferredRenderMeshes;
    static std::vector<_tagInstanceBatch> m_InstanceBatches;
    static std::int32_t m_iRenderFlags; // bit 0: Render collects instead of drawing; bit 1: gathers
    static void* m_pUserData;

private:
    friend class BLAllocateHierarchy;
    friend class ZKEngine;

    void UpdateFrameMatrices(D3DXFRAME* frame, const D3DXMATRIX* parent, bool* visible);
    void UpdateBounaries();
    HRESULT SetupBoneMatrixPointers(D3DXFRAME* frame);
    HRESULT SetupBoneMatrixPointersOnMesh(D3DXMESHCONTAINER* container);
    void ReleaseAttributeTable(D3DXFRAME* frame);
    void GrowBox(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum);

    void GenerateRenderableMeshesList();
    void AddRenderableMesh(ZKMaterial* material, D3DXFRAME* frame, std::uint32_t subset);
    // Fills m_pBoneMatrices with the palette of one bone combination; false
    // when the combination does not exist.
    bool BuildBonePalette(D3DXMESHCONTAINER_DERIVED* container, std::uint32_t combination);
    void DrawFrame(D3DXFRAME* frame);
    void DrawMeshContainer(D3DXMESHCONTAINER_DERIVED* container, D3DXFRAME_DERIVED* frame);
    // Takes this object's containers out of the deferred list and the batches.
    void ForgetDeferred();
    // False (nothing gathered) for a hierarchy that must be drawn at once: a
    // skinned one, one under a numbered technique override, or one whose
    // materials carry their own effect values.
    bool GatherInstances();
};

} // namespace Zelkor
