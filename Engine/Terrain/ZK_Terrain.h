// The height-field terrain (resource type 14) and its decals (type 18). The
// grid of 16-bit heights (a main map, optionally a second surface above it)
// and the 16-bit colour map come from "height.dat" or a heightfield image and
// a colour-map file (ZK_Terrain.cpp); the grid is cut into patches with static
// vertex buffers, culled through a quadtree and drawn as strips of shared
// index buffers chosen by distance (ZK_TerrainPatches.cpp); decals are grid
// meshes laid on the heights (ZK_TerrainDecal.cpp). The world wraps around:
// row r, column c lies at world x = r * WorldScale, z = c * WorldScale.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Core/Base/ZK_Resource.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Direct3D/D3D9.h"

namespace Zelkor {

class ZKMaterial;
class ZKTerrainDecal;
class ZKVertexBuffer;

// One patch: (P + 1)^2 vertices of its own, drawn with a shared index buffer.
// The x and z ranges reach two samples past the last vertex.
struct ZK_TERRAIN_VBUFFER {
    std::uint8_t Visible;
    std::int16_t Material; // colour-map index of the first sample; -1: never drawn
    IDirect3DVertexBuffer9* VertexBuffer;
    std::uint32_t FVF;    // 0x112 (position, normal, one pair) or 0x12
    std::uint32_t Stride; // 32 or 24
    // Wider than the 16 bits of the record's first form: (P + 1)^2 reaches
    // 65536 at the largest patch size.
    std::int32_t VertexCount;
    float MinX, MaxX;
    float MinY, MaxY;
    float MinZ, MaxZ;
    std::int32_t Rebuild;
};

// A node of the patch quadtree; a leaf (Size 1) is one patch. X1 and Z1 are
// exclusive.
struct ZK_QUADTREE_NODE {
    std::int32_t X0, Z0, X1, Z1;
    ZK_QUADTREE_NODE* Children[4];
    ZKBoundingBox Box;
    std::int32_t Size;
    std::int32_t PatchIndex;
};

class ZKTerrain : public ZKEngineResource {
public:
    struct LOD_Info_t {
        IDirect3DIndexBuffer9* IndexBuffer = nullptr;
        // Wider than 16 bits: a strip of a large patch has more indices.
        std::int32_t IndexCount = 0;
    };
    using HeightCallbackFunction = float (*)(float x, float z);

    static constexpr int NumMaterials = 256;
    static constexpr std::uint16_t ColorMapMagic = 0x230F;

    ZKTerrain() = default;
    ~ZKTerrain() override;
    ZKTerrain(const ZKTerrain&) = delete;
    ZKTerrain& operator=(const ZKTerrain&) = delete;

    // ---- Height field and files (ZK_Terrain.cpp) ----
    void Initialize(int radius, int flags, int worldScale, int heightScale);
    // Either name may be empty: no heightfield keeps the grids held, no colour
    // map loads none. "height.dat" in the current folder wins over the image.
    void LoadTerrain(const char* heightfield, const char* colormap);
    // False, changing nothing, when the file is missing or refused (counts that
    // the file does not hold, sizes outside the limits, a grid that is not square).
    bool LoadHeightmap(const char* name);
    // A missing or refused file changes nothing.
    void LoadColormap(const char* name);
    // The heightmap image, and the full heights as "height.dat" in its folder.
    void SaveHeightmap(const char* name);
    void SaveColormap(const char* name);
    float GetHeight(float wx, float wy);
    std::uint16_t GetHeightmap(int x, int y, int second, int highest) const;
    void PutHeightmap(int x, int y, std::uint16_t value, int which);
    std::uint16_t GetTexture(int x, int y) const;
    void PutTexture(int x, int y, int value);
    void WrapHeightfieldCoordinate(int& row, int& column) const;
    void PointCoordinateFix(D3DXVECTOR3& point) const;
    // Entry Width * y + x (x wrapped by Height, y by Width) of the chosen
    // normals; (0, 1, 0) when they do not exist.
    D3DXVECTOR3& GetNormal(int x, int y, int which);
    void SetNormal(int x, int y, const D3DXVECTOR3& normal, int which);

    // ---- Patches, quadtree, levels of detail (ZK_TerrainPatches.cpp) ----
    void SetMaterial(int index, ZKMaterial* material);
    void InitializeMaterials() {}
    void AddLOD(float distance);
    float GetLODDistance(int i) const;
    int GetLODsCount() const { return int(LODs.size()); }
    void Update();
    void Transform(int mode);
    // What Transform sets up for the visible patches (the world transform,
    // the material's render method, its effect's technique, parameters and
    // passes), around draw instead of the patches: a screen quad that shades
    // the ground the patches left in a picture. Nothing without visible
    // patches.
    void RenderWithMaterial(const std::function<void()>& draw);
    void UpdateQuadTreeHeights() { UpdateQuadTreeHeights(QuadTree); }
    void UpdateQuadTreeHeights(ZK_QUADTREE_NODE* node);
    int GetNodeIndexByPos2D(ZK_QUADTREE_NODE* node, const D3DXVECTOR3& position) const;
    bool IsVisibleNode(int i) const;
    void SetUsedFlag(int flag);
    void SetUsedFlagByIndex(int i, int flag);
    void SetUsedFlagByCoord(int x, int y, int flag);
    int GetTerrainVBIndex(int x, int y) const;
    ZK_TERRAIN_VBUFFER* GetVBufferList() { return Patches; }
    int GetPatchWidth() const { return PatchesPerSide; }
    // Whether the grids and patches are there to draw and edit (a refused or
    // missing heightfield leaves the terrain without them).
    bool IsLoaded() const { return Patches != nullptr; }

    // ---- Decals (ZK_TerrainDecal.cpp) ----
    ZKTerrainDecal* AddDecal(const char* name, ZKMaterial* material, float bias);
    void UpdateDecals(float time);
    void RenderDecals();
    std::int16_t GetNumDecalsInGroup(int group) const;

    // ---- Members of the height field ----
    std::uint16_t* ColorMap = nullptr;
    std::int32_t ColorMapHeight = 0;
    std::int32_t ColorMapWidth = 0;
    std::int32_t ClampPatches = 0;
    std::int32_t NoPointWrap = 0;
    std::int32_t Flags = 0;
    std::int32_t Height = 0;
    std::uint16_t* HeightMap = nullptr;
    std::uint16_t* SecondHeightMap = nullptr;
    float HeightScale = 0.0f;
    float ExtentX = 0.0f;
    float ExtentZ = 0.0f;
    float* Normals = nullptr; // 3 floats per sample
    float* SecondNormals = nullptr;
    std::int32_t Width = 0;
    std::int32_t WorldScale = 0;
    float NormalSteepness = 16.0f;
    std::int32_t HeightsDirty = 0;
    std::int32_t SecondHeightsDirty = 0;
    std::int32_t RebuildAll = 0;

    // ---- Members of the patches ----
    std::int32_t TextureRepeat = 8;
    std::int32_t PatchesDrawn = 0;
    std::int32_t TexCoordSets = 1;
    std::int32_t PatchSize = 8;
    float TexCoordScale = 0.125f;
    float TexCoordOffset = 0.0f;
    std::int32_t TextureSize = 2048;
    ZKMaterial* Materials[NumMaterials] = {};
    std::vector<ZK_QUADTREE_NODE*> VisibleNodes;
    std::int32_t Radius = 0;
    std::int32_t PatchesPerSide = 0;
    float OriginX = 0.0f, OriginZ = 0.0f;
    ZK_QUADTREE_NODE* QuadTree = nullptr;
    std::uint16_t* IndexScratch = nullptr;
    ZK_TERRAIN_VBUFFER* Patches = nullptr;
    std::map<float, LOD_Info_t> LODs;
    std::int32_t UseSecondBuffers = 0;
    IDirect3DVertexBuffer9** SecondBuffers = nullptr;

private:
    // Heightfield grids outside these are refused.
    bool GridAllowed(long long width, long long height) const;
    float SampleHeight(int row, int column) const; // world height, the higher map
    void CalculateNormals(int which);
    void CalculateNormal(int x, int y);
    void FreeGrids();
    void SaveHeightDat(const char* imageName) const;

    void BuildPatches();
    void InitializeVertexBuffers();
    void ConvertPatch(int index, float zStart, float xStart, int c0, int r0, int c1, int r1);
    void ConvertDublicateVB(int index, float zStart, float xStart, int c0, int r0, int c1, int r1);
    void ConvertPatchAt(int i, int j, bool main, bool second);
    LOD_Info_t CreateLOD(int k);
    const LOD_Info_t* FindLOD(const ZK_TERRAIN_VBUFFER& record) const;
    void BuildQuadTree();
    ZK_QUADTREE_NODE* AllocQuadTreeNode(int x0, int z0, int x1, int z1);
    void SubDivideNode(ZK_QUADTREE_NODE* node);
    void RecurseQuadTree(ZK_QUADTREE_NODE* node);
    void RecurseDeleteQuadTree(ZK_QUADTREE_NODE* node);
    void FreeQuadTree();
    void FreePatches();
    void RenderTnLTerrain();
    void DrawPatch(int index);

    // ---- Batched drawing (ZK_TerrainBatches.cpp) ----
    // A visible patch as the batches see it: its level of detail and the
    // state it is drawn with (the vertex declaration an effect's patch sets,
    // or the material a fixed-function patch calls its render method with).
    struct BatchPatch {
        int Index = 0;
        const LOD_Info_t* Level = nullptr;
        const void* State = nullptr;
        bool Fixed = false;
        bool operator==(const BatchPatch&) const = default;
    };
    // One call: consecutive patches of one state, their strips joined.
    struct BatchRun {
        UINT Start = 0, Count = 0, MinVertex = 0, NumVertices = 0;
        const void* State = nullptr;
        bool Fixed = false;
    };
    struct BatchList {
        std::vector<BatchPatch> Key;
        IDirect3DIndexBuffer9* Indices = nullptr;
        std::size_t Capacity = 0;
        std::vector<BatchRun> Runs;
        std::uint64_t LastUse = 0;
    };
    void CreateBatchVertices();
    void WriteBatchVertices(int index);
    void KeepLODStrip(const LOD_Info_t& level, std::size_t count);
    void FreeBatches();
    void DrawVisiblePatches();
    BatchList* FindBatchList(const std::vector<BatchPatch>& key);
    // Every patch whose widened ranges hold the world point (x, z).
    void ForPatchesAt(float x, float z, const std::function<void(int)>& visit) const;

    // The vertex declaration every terrain shares, and how many hold it.
    static IDirect3DVertexDeclaration9* SharedDeclaration;
    static int SharedDeclarationUsers;
    bool HoldsDeclaration = false;

    // Every patch's vertices once more in one buffer (patch i from vertex
    // i * (P + 1)^2), each level's strip on the processor side, and the
    // joined index lists of the last few visible sets (the reflection, the
    // scene and the depth pass each see their own).
    IDirect3DVertexBuffer9* BatchVertices = nullptr;
    std::map<const IDirect3DIndexBuffer9*, std::vector<std::uint16_t>> LODStrips;
    std::vector<BatchList> BatchLists;
    std::vector<BatchPatch> BatchScratch;
    std::vector<std::uint32_t> BatchIndexScratch;
    std::uint64_t BatchUses = 0;
};

class ZKTerrainDecal : public ZKEngineResource {
public:
    using HeightCallbackFunction = float (*)(float x, float z);

    static constexpr std::uint32_t VertexFormat = 0x152; // position, normal, diffuse, one pair
    static constexpr int VertexStride = 36;

    ZKTerrainDecal() = default;
    ~ZKTerrainDecal() override;
    ZKTerrainDecal(const ZKTerrainDecal&) = delete;
    ZKTerrainDecal& operator=(const ZKTerrainDecal&) = delete;

    // Makes the mesh for that size; call it before SetPosition.
    void Initialize(float width, float height);
    void SetPosition(const D3DXVECTOR3& position);
    void SetRotation(float degrees);
    void SetBias(float bias) { Bias = bias; }
    void SetAlpha(float alpha) { Alpha = alpha; }
    void SetAlphaFade(float fade) { AlphaFade = fade; }
    void SetGroup(int group) { Group = group; }
    void SetGetHeightCallBack(HeightCallbackFunction function) { HeightCallback = function; }
    void SetRequiresUpdate(int flag) { RequiresUpdate = flag; }
    ZKBoundingBox* GetBoundingBox() { return &BoundingBox; }
    ZKBoundingSphere* GetBoundingSphere() { return &BoundingSphere; }
    void Update(float time);
    void Render();
    // Draws decals of one material's picture in one call (the effect's
    // "RenderDecalBatch" technique), each vertex placed where its decal's own
    // draw would put it and carrying its decal's alpha; the material of the
    // first is used for all. Without that technique, or under a technique
    // override, each decal draws itself.
    static void RenderBatch(ZKTerrainDecal* const* decals, std::size_t count);
    void UpdateHeights();
    void UpdateBoundingBox();
    void UpdateBoundingSphere();

    ZKMaterial* Material = nullptr;
    float Bias = 20.0f;
    std::int32_t Group = 0;
    ZKTerrain* Terrain = nullptr;
    std::int32_t Visible = 0;
    float Alpha = 255.0f;
    float AlphaFade = 0.0f;
    HeightCallbackFunction HeightCallback = nullptr;
    ZKVertexBuffer* Mesh = nullptr;
    float SizeX = 0.0f, SizeZ = 0.0f;
    float HalfSizeX = 0.0f, HalfSizeZ = 0.0f;
    std::int32_t GridX = 0, GridZ = 0;
    ZKBoundingBox BoundingBox;
    ZKBoundingSphere BoundingSphere;
    D3DXVECTOR3 Position{0, 0, 0};
    float MinX = 0.0f, MinZ = 0.0f, MaxX = 0.0f, MaxZ = 0.0f;
    float Rotation = 0.0f;
    // Set from the start, so the first Update samples the mesh.
    std::int32_t RequiresUpdate = 1;
};

} // namespace Zelkor
