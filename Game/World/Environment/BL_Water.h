// The water of a level: horizontal planes from the scene's "Water" element,
// the planes in view each frame with one pooled reflection per distinct
// water height, ripples where something hits the water, and the under-water
// and surface-height queries. The planes are drawn by the frame rendering.
#pragma once

#include <list>
#include <vector>

#include "App/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKRenderTarget;
} // namespace Zelkor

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

    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void Clear();
    void AddPlane(float minX, float minZ, float maxX, float maxZ, const D3DXVECTOR4& color,
                  float height, float colorIntensity);
    void UpdateVisiblePlanes();
    void MakeAllPlanesVisible();
    // Grows and fades the ripples by dt seconds; faded ones go.
    void UpdateRipples(float dt);
    bool Splash(const D3DXVECTOR3& point, float strength, float growth);
    bool GetWaterHeight(const D3DXVECTOR3& point, float* height) const;

    std::vector<BLWaterPlane*> m_VisiblePlanes;
    // A list: the visible planes point into it while planes are added.
    std::list<BLWaterPlane> m_Planes;
    std::list<BLWaterRipple> m_Ripples;
    int m_iReflectionCount = 0;
    std::vector<Zelkor::ZKRenderTarget*> m_ReflectionTargets; // owned, pooled
    std::vector<float> m_ReflectionHeights;
};
