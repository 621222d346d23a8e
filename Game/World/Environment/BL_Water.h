// The water of a level: horizontal planes from the scene's "Water" element,
// the planes in view each frame with one pooled reflection per distinct
// water height, ripples where something hits the water, and the under-water
// and surface-height queries. The planes are drawn by the frame rendering.
#pragma once

#include <list>
#include <vector>

#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"
#include "Rendering/Materials/ZK_MaterialEffect.h"

namespace Zelkor {
class ZKRenderTarget;
class ZKTexture;
} // namespace Zelkor

struct IDirect3DVertexBuffer9;
struct IDirect3DVertexDeclaration9;

struct BLWaterPlane {
    float fMinX = 0.0f, fMinZ = 0.0f;
    float fMaxX = 0.0f, fMaxZ = 0.0f;
    float fHeight = 0.0f;
    D3DXVECTOR4 vColor{0.0f, 0.0f, 0.0f, 0.0f};
    float fColorIntensity = 0.5f; // 1 or more: no reflection
    float fSpecularIntensity = 0.5f;
    float fDepthScale = 0.0f;
    Zelkor::ZKRenderTarget* pReflection = nullptr; // this frame's, not owned

    // Whether (x, z) lies strictly inside the rectangle.
    bool Holds(float x, float z) const { return fMinX < x && x < fMaxX && fMinZ < z && z < fMaxZ; }
    // The shader's plane parameters; the depth scale stays below 200 so that
    // 1 / (200 - depth scale) stays finite and positive.
    D3DXVECTOR4 PlaneParams() const;
};

struct BLWaterRipple {
    D3DXVECTOR3 vPosition{0.0f, 0.0f, 0.0f};
    float fRadius = 0.0f;
    float fGrowth = 0.0f; // radius units per second
    float fAlpha = 1.0f;
};

class BLWater : public BLBaseObject {
public:
    static constexpr float ShareReflectionWithin = 50.0f;
    static constexpr int ReflectionSize = 256;

    BLWater() = default;
    ~BLWater() override;
    BLWater(const BLWater&) = delete;
    BLWater& operator=(const BLWater&) = delete;

    // The effect "Water.fx", the waves and ripple textures, the quad and its
    // declaration; false without the effect, the waves texture or the
    // position, size and colour parameters.
    bool CreateResources();
    void ReleaseResources();
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Clear();
    void AddPlane(float minX, float minZ, float maxX, float maxZ, const D3DXVECTOR4& color,
                  float height, float colorIntensity);
    void UpdateVisiblePlanes();
    void MakeAllPlanesVisible();
    // Grows and fades the ripples by dt seconds; faded ones go.
    void UpdateRipples(float dt);
    // The mirrored scene of each reflection in use, before the frame's scene.
    void RenderReflection();
    // The visible planes over the frame drawn so far, then the ripples.
    void RenderWaves();
    // The visible planes into the application's depth texture.
    void RenderDepth();
    bool Splash(const D3DXVECTOR3& point, float strength, float growth);
    bool GetWaterHeight(const D3DXVECTOR3& point, float* height) const;

    Zelkor::ZKMaterialEffect* m_pEffect = nullptr;
    Zelkor::ZKTexture* m_pWavesTexture = nullptr;
    Zelkor::ZKTexture* m_pRippleTexture = nullptr;
    IDirect3DVertexBuffer9* m_pQuad = nullptr; // 4 x (x, y, z, u, v)
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    Zelkor::ZKEffectHandle m_hPosition = nullptr;
    Zelkor::ZKEffectHandle m_hSize = nullptr;
    Zelkor::ZKEffectHandle m_hColor = nullptr;
    Zelkor::ZKEffectHandle m_hPlaneParams = nullptr;
    std::vector<BLWaterPlane*> m_VisiblePlanes;
    // A list: the visible planes point into it while planes are added.
    std::list<BLWaterPlane> m_Planes;
    std::list<BLWaterRipple> m_Ripples;
    int m_iReflectionCount = 0;
    std::vector<Zelkor::ZKRenderTarget*> m_ReflectionTargets; // owned, pooled
    std::vector<float> m_ReflectionHeights;

private:
    void SetQuad();
    // "g_vPosition" and "g_vSize" of a quad centred there.
    void SetPlacement(const D3DXVECTOR3& centre, float halfX, float halfZ);
};
