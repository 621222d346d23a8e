// A stop-time zone: a sphere-like region where time stands still for a
// while. It opens with a flash (1 s), grows at 2300 units a second to its
// radius with two shock-wave rings, holds for its lifetime while lightning
// crackles inside, and fades (2.5 s). The animator runs it; the application's
// zone list refers to it, and everything that advances itself asks
// BLGameApplication::IsInsideStopTime, which asks each zone's Contains.
#pragma once

#include <vector>

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Effects/SE_PositionedObject.h"

namespace Zelkor {
class ZKEmitter;
class ZKEntityX;
class ZKObjectX;
} // namespace Zelkor

class BLStaticTerrainDecal;
class BLUnitSound;

class BLStopTime : public BLBaseObject, public SEPositionedObject {
public:
    enum State { Opening = 0, Growing = 1, Holding = 2, Closing = 3 };
    static constexpr float MinRadius = 50.0f;
    static constexpr float OpeningTime = 1.0f;
    static constexpr float ClosingTime = 2.5f;
    static constexpr float GrowthPerSecond = 2300.0f;
    static constexpr float LightningStep = 0.06f;
    // The ellipsoid test shrinks both semi-axes by this much.
    static constexpr float EllipsoidInset = 150.0f;

    BLStopTime();
    ~BLStopTime() override;
    BLStopTime(const BLStopTime&) = delete;
    BLStopTime& operator=(const BLStopTime&) = delete;

    // The sphere mesh, loaded once for all zones.
    static void LoadResources();

    // Starts the zone and enters it into the list (may be null).
    void Start(std::vector<BLStopTime*>* zones);
    bool Update(float frameTime) override;
    void Render() override;
    // Every moving thing asks this each frame: no square root.
    bool Contains(const D3DXVECTOR3& point, bool ellipsoid, float extraRadius) const;
    // Whether any of the zones holds the point in its ellipsoid: the query
    // of BLGameApplication::IsInsideStopTime that every flying shot asks
    // each frame, inline for them.
    static bool AnyHolds(const std::vector<BLStopTime*>& zones, const D3DXVECTOR3& point);
    // Ends the hold at once and starts closing.
    void Finish();
    // The "g_fAlphaFade" the sphere draws with now.
    float GetAlphaFade() const;

    // SEPositionedObject.
    void SetPosition(const D3DXVECTOR3& position) override { m_vPosition = position; }
    D3DXVECTOR3 GetPosition() const override { return m_vPosition; }
    bool IsSoundSuppressed() const override { return false; }
    Zelkor::ZKBoundingBox* GetBoundingBox() override;
    int GetActiveState() const override { return 1; }

    float m_fMaxRadius = 0.0f;
    float m_fHeight = 0.0f;
    float m_fLifeTime = 10.0f;
    float m_fPhaseStart = 0.0f;
    float m_fLightningCountdown = LightningStep;
    std::int32_t m_iState = Opening;
    float m_fRadius = MinRadius;
    std::vector<BLStopTime*>* m_pZoneList = nullptr;
    BLStaticTerrainDecal* m_pShockWave[2] = {nullptr, nullptr};
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    Zelkor::ZKEmitter* m_pFlash = nullptr;
    BLUnitSound* m_pLoopSound = nullptr; // owned: the hum while the zone lives

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline int s_iFlashTemplate = -1;

private:
    void StartShockWaves();
    // Lets the rings fade out (the terrain deletes them) and forgets them.
    void ReleaseShockWaves();
    void SpawnLightning();
    void SetSphereScale();
};

// Without the ellipsoid flag a vertical cylinder of the radius plus the
// extra; with it an ellipsoid whose semi-axes are shrunk by 150 (the extra
// is not used). The differences are squared signed, so below 150 the
// semi-axis is 150 - R (or 150 - H).
inline bool BLStopTime::Contains(const D3DXVECTOR3& point, bool ellipsoid,
                                 float extraRadius) const {
    const float dx = point.x - m_vPosition.x, dz = point.z - m_vPosition.z;
    if (!ellipsoid) {
        const float r = m_fRadius + extraRadius;
        return dx * dx + dz * dz <= r * r;
    }
    const float b = (m_fRadius - EllipsoidInset) * (m_fRadius - EllipsoidInset);
    const float horizontal = dx * dx + dz * dz;
    // Most points are far off to the side: beyond the horizontal semi-axis a
    // point is outside at any height (the vertical term only adds). This also
    // keeps a zone of no height (H = 150) from holding every point at its
    // centre's height, however far.
    if (horizontal > b)
        return false;
    const float height = m_fHeight - EllipsoidInset;
    const float a = height * height;
    const float dy = point.y - m_vPosition.y;
    return horizontal * a + dy * dy * b <= a * b;
}

inline bool BLStopTime::AnyHolds(const std::vector<BLStopTime*>& zones, const D3DXVECTOR3& point) {
    for (const BLStopTime* zone : zones)
        if (zone->Contains(point, true, 0.0f))
            return true;
    return false;
}
