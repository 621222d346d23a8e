// The short-lived effects as the floors under the application object start
// them: shots, shells, fires, time zones, shields and waves, with the flying
// shots and the live stop-time zones. The application object implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class BLArtilleryShell;
class BLNapalm;
class BLObject;
class BLStopTime;
class BLTimeGhost;
class BLTracerBullet;
class BLTracerRocket;
class BLUnit;

class BLEffectSpawner {
public:
    // Replicate is true for effects made here, false for the peer's copies.
    virtual BLTracerBullet* FireTracerBullet(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                             float speed) = 0;
    virtual BLTracerRocket* FireTankShell(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                          float speed, bool scatter) = 0;
    virtual BLArtilleryShell* FireArtilleryShell(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                 float gravity, float rise) = 0;
    virtual BLArtilleryShell* FireArtilleryShellAt(const D3DXVECTOR3& from, const D3DXVECTOR3& to,
                                                   float gravity, float rise) = 0;
    // The fire when it burns until told (duration 0 or less), else null.
    virtual BLNapalm* SpawnNapalm(const D3DXVECTOR3& point, float radius, float duration) = 0;
    virtual void SpawnStopTime(const D3DXVECTOR3& point, float radius, float height,
                               bool replicate = true) = 0;
    // Null when the player cannot pay for the portal.
    virtual BLTimeGhost* SpawnTimeGhost(int kind, int player, const D3DXVECTOR3& point,
                                        float direction, float spread, bool free,
                                        bool replicate = true) = 0;
    virtual void SpawnTimeReturn(int player, const D3DXVECTOR3& point, bool replicate = true) = 0;
    virtual void SpawnTimeReturn(int player, BLUnit* centre) = 0;
    virtual void SpawnProtectionShield(const D3DXVECTOR3& point, float width, float height,
                                       float duration, int player, bool replicate = true) = 0;
    virtual void SpawnSpaceWarp(const D3DXVECTOR3& point, const D3DXVECTOR3& rotation,
                                const D3DXVECTOR3& scale, bool replicate = true) = 0;
    virtual void SpawnExplosionWave(const D3DXVECTOR3& point, float radius,
                                    bool replicate = true) = 0;
    // A peer's effect message: checked, then its spawner runs without
    // replicating. False (and logged) when the message was dropped.
    virtual bool HandleEffectMessage(const std::uint8_t* data, std::size_t size) = 0;
    // Whether a live stop-time zone holds the point.
    virtual bool IsInsideStopTime(const D3DXVECTOR3& point, bool ellipsoid,
                                  float extraRadius) const = 0;

    std::list<BLTracerBullet*> m_Effects;
    std::vector<BLStopTime*> m_StopTimeZones; // not owned: the zones leave it as they go
    // The projectiles' models, one per look (World/Effects/BL_ProjectileLook.h).
    std::vector<BLObject*> m_ProjectileObjects;

protected:
    BLEffectSpawner() = default;
    ~BLEffectSpawner() = default;
};

// Set while the application object lives.
extern BLEffectSpawner* g_pEffectSpawner;
