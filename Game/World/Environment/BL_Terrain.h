// The game's ground: the engine height field with its layered material, the
// scene's "Terrain" element, height and surface queries for everything that
// stands on it, the baked sun-shadow mask (editor) and the fog of war with its
// revealed areas (BL_TerrainFogOfWar.cpp). One instance per loaded level,
// reached through g_pBLTerrain.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_TerrainHeights.h"
#include "Foundation/Base/BL_Singleton.h"
#include "Foundation/Data/TXMLDoc.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {
class ZKMaterial;
class ZKTerrain;
class ZKTexture;
} // namespace Zelkor

class BLEntity;
class BLObject;
class BLStaticTerrainDecal;
struct IDirect3DCubeTexture9;
struct HWND__;

// One texture layer: layer 0 is the base, layers 1 to 3 are painted by the
// red, green and blue bytes of the layer mask.
struct BLTerrainLayer {
    Zelkor::ZKTexture* pDiffuse = nullptr;
    Zelkor::ZKTexture* pNormal = nullptr;
    D3DXVECTOR4 vUVWrap{1.0f, 1.0f, 1.0f, 1.0f}; // x, y diffuse tiling; z, w normal map
    int iDustParticleSystem = -1;
};

// A flat walkable polygon of a bridge, wall or sign: inside its corners the
// ground is at its height.
struct BLGroundPolygon {
    float fMinX = 0.0f, fMaxX = 0.0f, fMinZ = 0.0f, fMaxZ = 0.0f;
    D3DXVECTOR3 vCorners[4]{};
    float fHeight = 0.0f;
    BLEntity* pEntity = nullptr; // the entity that made it
};

// A circle that stays visible through the fog of war for a while.
struct BLRevealedArea {
    float x = 0.0f, z = 0.0f, fRadius = 0.0f;
    float fTime = 0.0f; // seconds left; negative never expires
};

// A circle a viewer sees: its centre and sight range.
struct BLFogViewer {
    float x = 0.0f, z = 0.0f, fSight = 0.0f;
};

class BLTerrain : public BLBaseObject, public BLSingleton, public BLTerrainHeights {
public:
    static constexpr int FogOfWarSize = 128;
    static constexpr int LayerCount = 4;
    // Cell values of the fog of war.
    static constexpr std::uint8_t CellHidden = 64, CellNear = 128, CellSeen = 255;

    BLTerrain();
    ~BLTerrain() override;
    BLTerrain(const BLTerrain&) = delete;
    BLTerrain& operator=(const BLTerrain&) = delete;

    // The element only: the level's height map and layer mask are its files,
    // which SaveLevelFiles writes.
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    // Writes "LayerMask.dds" and "height.tga" (with "height.dat") into the
    // folder (ended by a separator) of the scene file being saved: the editor's
    // level save does, a saved game never (its slot keeps what changes).
    void SaveLevelFiles(const std::string& folder);

    float GetHeight(float x, float z);
    float GetSurfaceHeight(float x, float z);
    float TerrainHeight(float x, float z) override { return GetHeight(x, z); }
    float TerrainSurfaceHeight(float x, float z) override { return GetSurfaceHeight(x, z); }
    // The texture layer (0..3) that dominates under the point; 0 outside.
    int GetSurfaceTypeAt(const D3DXVECTOR3& point);
    // The share (0..1) of one layer at a point (channel 0 base, 1..3 red, green,
    // blue, 4 the shadow); 0 outside the terrain and where a higher layer wins.
    float GetMaskValueAt(const D3DXVECTOR3& point, int channel);
    void Render(int pass, float frameTime, int update);
    void UpdateDecals(int force);
    // Takes a decal with its engine decal for drawing until it fades out; a
    // decal without one is refused (false) and stays the caller's.
    bool AddDynamicDecal(BLStaticTerrainDecal* decal);
    void RenderDecals(float dt, bool staticDecals, bool dynamicDecals, bool unfoggedDecals);
    // The ground height for the dynamic decals' meshes.
    static float GetDecalHeight(float x, float z);
    void SetLayerDiffuse(Zelkor::ZKTexture* texture, int layer);
    void SetLayerNormalMap(Zelkor::ZKTexture* texture, int layer);
    Zelkor::ZKTexture* GetLayerNormalMap(int layer) const;
    // Bakes the sun's shadow into the layer mask's alpha; `progress` is a
    // progress bar (or null) that receives PBM_SETPOS.
    void ComputeShadowMask(HWND__* progress);

    // ---- The editor's decal selection ----
    void DrawSelectedDecalBounds();
    void DeselectAllDecals();
    void DeselectDecal(BLStaticTerrainDecal* decal);
    void OffsetSelectedDecals(const D3DXVECTOR3& offset);
    void ScaleSelectedDecals(const D3DXVECTOR3& scale);
    void RotateSelectedDecals(float degrees);
    void ChangeSelectedDecalsParallax(float amount);
    void DeleteSelectedDecals();

    // ---- Fog of war (BL_TerrainFogOfWar.cpp) ----
    void UpdateFogOfWar();
    // Marks the viewers' circles and the revealed areas into fresh cells and
    // redraws the texture's inner texels from them.
    void MarkFogOfWar(const std::vector<BLFogViewer>& viewers);
    std::uint8_t IsPointVisible(const D3DXVECTOR3& point);
    bool IsPointRevealed(const D3DXVECTOR3& point, bool strict);
    std::uint8_t IsObjectVisible(const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax);
    void LoadFogOfWarMask(const std::string& file);
    void SaveVisibleAreas(TXMLNode* root);
    void LoadVisibleAreas(TXMLNode* root);
    // Whether the fog is switched off (editor, settings, main menu).
    static bool IsFogOfWarOff();

    // Grid size in cells and world units per cell of the engine terrain.
    int GridWidth() const;
    int GridHeight() const;
    int WorldScale() const;

    Zelkor::ZKTerrain* m_pTerrain = nullptr;
    static constexpr float DefaultSpecularPower = 64.0f;
    float m_fSpecularPower = DefaultSpecularPower;
    Zelkor::ZKMaterial* m_pMaterial = nullptr;
    Zelkor::ZKMaterialEffect* m_pEffect = nullptr;
    Zelkor::ZKEffectHandle m_hTechniqueNormal = nullptr, m_hTechniqueReflection = nullptr,
                           m_hTechniqueRefraction = nullptr;
    // Deferred shading of the ground: its first step's technique and
    // picture, the second step's technique.
    Zelkor::ZKEffectHandle m_hTechniqueGroundCoords = nullptr, m_hTechniqueDeferred = nullptr,
                           m_hGroundCoords = nullptr, m_hGroundTag = nullptr;
    int m_iGroundTag = 0; // the last frame's; 0: the picture is cleared next
    const IDirect3DTexture9* m_pGroundTagged = nullptr; // the picture the tags are in
    Zelkor::ZKTexture* m_pGroundCoords = nullptr;
    // The application's full-screen quad (clip-space position, texture
    // coordinates with the half-texel shift), which the second step draws.
    static inline IDirect3DVertexBuffer9* s_pScreenQuad = nullptr;
    static inline IDirect3DVertexDeclaration9* s_pScreenQuadDecl = nullptr;
    Zelkor::ZKEffectHandle m_hTerrainSize = nullptr, m_hSpecularPow = nullptr, m_hUVWrap = nullptr,
                           m_hUVWrapNorm = nullptr;
    Zelkor::ZKTexture* m_pShadowMapMask = nullptr;
    Zelkor::ZKTexture* m_pLayerMask = nullptr;
    IDirect3DCubeTexture9* m_pEnvironmentMap = nullptr;
    std::string m_strEnvironmentMapFile;
    std::vector<BLTerrainLayer> m_Layers;
    std::vector<BLStaticTerrainDecal*> m_SelectedDecals; // editor, not owned
    std::vector<BLStaticTerrainDecal*> m_StaticDecals;   // owned
    std::list<BLStaticTerrainDecal*> m_DynamicDecals;    // owned
    int m_iDynamicDecalCount = 0;
    std::vector<BLStaticTerrainDecal*> m_UnfoggedDecals; // queued for one draw, not owned

    // Fog of war.
    Zelkor::ZKTexture* m_pFogOfWarTexture = nullptr;
    std::vector<std::uint8_t> m_FogCells; // x cell * grid height + z cell
    float m_fFogTimer = 0.0f;
    std::vector<BLRevealedArea> m_RevealedAreas;
    static inline std::uint8_t s_bFogTextureDirty = 0;

    float m_fHighestPoint = 0.0f;
    BLObject* m_pHeightPlane = nullptr;
    std::vector<BLGroundPolygon> m_GroundPolygons;

    static inline BLTerrain* s_pInstance = nullptr;

private:
    // The dynamic decals of one frame drawn together, each list of one key
    // (RenderDecals).
    void AddToDecalBatch(BLStaticTerrainDecal* decal);
    void DrawDecalBatches();
    std::vector<std::vector<BLStaticTerrainDecal*>> m_DecalBatches;
    std::size_t m_iDecalBatchesUsed = 0;

    void CreateEngineTerrain();
    void CreateMaterial();
    void CreateFogOfWar();
    void GetEffectHandles();
    void ReleaseLayers();
    // The frame's ground drawn by deferred shading (the setting on, the
    // shaders low): false where it cannot be, which leaves it to the
    // ordinary technique.
    bool RenderDeferred();
    // The layer-mask texel under a point (locked and read); false outside.
    bool ReadMaskTexel(const D3DXVECTOR3& point, std::uint32_t* texel);
    // The first placed height plane under the point: its height there.
    bool HeightPlaneHit(float x, float z, float* height);
    // The cell of a world point; false outside the grid.
    bool CellOf(float x, float z, int* cx, int* cz) const;
    void MarkCircle(float x, float z, float radius, float reach);
    void DrawFogTexture();

    bool m_bLoaded = false; // a Terrain element was read
};

inline BLTerrain*& g_pBLTerrain = BLTerrain::s_pInstance;
