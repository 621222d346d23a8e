// A picture laid on the ground: a level's static decal ("StaticDecal") or a
// short-lived one of an effect (craters, rings, portals) that fades, grows
// and spins per tick and may flip through animation frames. Decals come from
// a process-wide pool of blocks; the terrain owns and draws them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKMaterial;
class ZKMaterialEffect;
class ZKTerrainDecal;
class ZKTexture;
struct ZK_TERRAIN_VBUFFER;
} // namespace Zelkor

class BLStaticTerrainDecal : public BLBaseObject {
public:
    static constexpr std::size_t PoolReserve = 2048;

    BLStaticTerrainDecal() { m_bAnimAutoKill = true; }
    ~BLStaticTerrainDecal() override;
    BLStaticTerrainDecal(const BLStaticTerrainDecal&) = delete;
    BLStaticTerrainDecal& operator=(const BLStaticTerrainDecal&) = delete;

    // The pool replaces the class's memory operations.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);
    static void DeleteAll();
    static std::size_t PooledBlocks();

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Setup(const std::string& texture, const std::string& normalMap,
               const std::string& parallaxMap, float width, float height, float parallaxScale);
    bool CreateDecal();
    void SetPosition(const D3DXVECTOR3& position);
    void SetScale(const D3DXVECTOR3& scale);
    void AddScale(const D3DXVECTOR3& scale);
    void Rotate(float degrees);
    void SetParallaxHeightScale(float value);
    void DisableLighting();
    void EnableLighting();
    void SetAdditiveBlend();
    void UseTerrainLighting();
    void AddAnimationFrame(const std::string& name);
    // What the owner of a dynamic decal sets: the engine decal's alpha (0 to
    // 255), the material's colour (0 to 255 a channel), and the alpha change,
    // spin (degrees) and texture-frame time per unit of the draw's frame time.
    void SetAlpha(float alpha);
    void SetColor(float r, float g, float b);
    void SetAlphaChange(float change) { m_fFadeSpeed = change; }
    void SetSpin(float degrees) { m_fSpinSpeed = degrees; }
    void SetFrameTime(float seconds) { m_fFrameTime = seconds; }
    void Render(float dt);
    // Render's two halves: what ages and culls (false: nothing to draw this
    // frame), and the draw itself.
    bool Advance(float dt);
    void Draw();
    // Drawn in one call with the others of the same key (the terrain's
    // dynamic decals): the shared decal effect with its plain parameters,
    // one picture, no normal or parallax map, no light, no animation.
    bool Batchable() const;
    struct BatchKey {
        const Zelkor::ZKTexture* Texture;
        float Red, Green, Blue;
        std::int32_t Lighting, DestBlend;
        bool operator==(const BatchKey&) const = default;
    };
    BatchKey GetBatchKey() const;
    // The decal's rectangle on screen (editor selection) from its corners.
    void UpdateScreenRect();

    // The application's preloaded effects ("Decal.fx", "DecalLighting.fx").
    static inline Zelkor::ZKMaterialEffect* s_pDecalEffect = nullptr;
    static inline Zelkor::ZKMaterialEffect* s_pDecalLightingEffect = nullptr;
    // The decal being drawn (the renderer takes its bounding box).
    static inline BLStaticTerrainDecal* s_pCurrentDecal = nullptr;

    bool m_bAlive = false;
    bool m_bLightSource = false;
    Zelkor::ZKTerrainDecal* m_pDecal = nullptr;
    Zelkor::ZKTexture* m_pTexture = nullptr;
    Zelkor::ZKMaterial* m_pMaterial = nullptr;
    std::int32_t m_ScreenRect[4] = {};
    D3DXVECTOR3 m_vPosition{1000.0f, 1000.0f, 1000.0f};
    float m_fRotation = 0.0f;
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    std::string m_strTextureFile, m_strNormalMapFile, m_strParallaxMapFile, m_strEffectFile;
    std::int32_t m_iColor = -1; // AARRGGBB
    float m_fWidth = 0.0f, m_fHeight = 0.0f;
    float m_fBaseWidth = 400.0f, m_fBaseHeight = 400.0f;
    float m_fParallaxHeightScale = 0.0f;
    float m_fFadeSpeed = 0.0f;   // alpha per tick
    float m_fGrowthSpeed = 0.0f; // scale per tick
    float m_fSpinSpeed = 0.0f;   // degrees per tick
    bool m_bSelected = false;
    // The editor's pick colour; all four 0 until the pick image first draws it.
    float m_vPickColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Zelkor::ZKTexture*> m_AnimationFrames; // frame 0 is m_pTexture
    float m_fFrameTime = 0.0f;                         // seconds per frame
    float m_fFrameTimer = 0.0f;
    int m_iFrameIndex = 0;
    bool m_bPatchCulled = false;
    bool m_bPatchListDirty = false;
    std::vector<Zelkor::ZK_TERRAIN_VBUFFER*> m_CoveredPatches;
    // The material's "g_bLighting" and "g_iDestBlend" as last set.
    std::int32_t m_iLighting = 1;
    std::int32_t m_iDestBlend = 6;

private:
    bool LoadResources();
    bool CreateEngineDecal();
    void SetParam(const char* name, std::int32_t value);
    void SetParam(const char* name, float value);
    // Gives back the engine decal, material, texture and frames, once.
    void ReleaseResources();
};
