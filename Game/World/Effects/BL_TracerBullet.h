// The projectiles of the battlefield: the tracer bullet (a streak flying
// straight at, or homing on, its target), the rocket (a tracer with a smoke
// trail, a fire torch and a glowing spot on the ground) and the artillery
// shell on its ballistic arc. Tracers and rockets are recycled through two
// free pools; the application keeps the flying ones in its projectile list,
// advances them each frame and releases them once they hit. Inside a
// stop-time zone a projectile stops in the air, and when the zone is gone it
// drops to the ground without exploding.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
}

class BLEntity;
class BLExplosion;
class BLStaticTerrainDecal;
class BLUnit;

class BLTracerBullet {
public:
    static constexpr int NoAttackerType = 54;
    static constexpr std::size_t PoolReserve = 64;
    static constexpr float FallSpeed = 1000.0f; // units a second out of a zone
    static constexpr float AlertDistance = 700.0f;

    BLTracerBullet();
    virtual ~BLTracerBullet();
    BLTracerBullet(const BLTracerBullet&) = delete;
    BLTracerBullet& operator=(const BLTracerBullet&) = delete;

    virtual void Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speed, bool scatter);
    virtual void Update();
    virtual void UpdateVisibility();
    // Back to the pool, reset.
    virtual void Release();

    // The last pooled bullet, or a new one.
    static BLTracerBullet* Allocate();
    static void DeleteAll();
    // The shots in flight back to their pools, the list emptied, and every
    // shot pool (bullets, rockets, flame shots) freed: a level's end.
    static void ReleaseFlying(std::list<BLTracerBullet*>& flying);

    // Deletes the explosion held and keeps the new one (owned).
    void SetExplosion(BLExplosion* explosion);
    void AddEmitter(Zelkor::ZKEmitter* emitter);
    void SetOwner(BLUnit* unit);
    // The streak starts again: it grows to its length times the scale.
    void Reset();

    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vTarget{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vDirection{0.0f, 0.0f, 0.0f};
    bool m_bHit = false;
    float m_fSpeed = 0.0f;
    BLUnit* m_pShooter = nullptr;
    BLUnit* m_pTargetUnit = nullptr;
    int m_iAttackerType = NoAttackerType;
    bool m_bAlertPending = false;
    bool m_bExplodeOnGround = false;
    float m_fAlertCountdown = 0.0f;
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f}; // degrees
    BLEntity* m_pEntity = nullptr;             // shared, not owned
    BLExplosion* m_pExplosion = nullptr;       // owned
    bool m_bStoppable = true;
    bool m_bFrozen = false;
    bool m_bFalling = false;
    int m_iDamageKind = 0;
    float m_fStreakLength = 0.0f;
    float m_fStreakTargetLength = 0.0f;
    float m_fStreakCurrentLength = 0.0f;
    std::vector<Zelkor::ZKEmitter*> m_TrailEmitters;
    float m_fDistance = 0.0f;
    // Whether the last UpdateVisibility showed it.
    bool m_bVisible = false;

    static inline std::vector<BLTracerBullet*> s_Pool;

protected:
    // The stop-time step that opens every update; true when the update ends
    // there (held in a zone, or falling out of one).
    bool UpdateStopTime();
    // The tracer's flight after the stop-time step.
    void UpdateFlight();
    // Its rarer steps: turning towards a target unit, the growing streak,
    // and the ground, alert, hit and trail at the end of the step.
    void Home(float dt);
    void GrowStreak(float stepLength);
    void EndFlightStep(float dt);
    // The arrival at the point: the explosion, the shake, the splash damage.
    void HitSequence(const D3DXVECTOR3& at);
    void RemoveTrail();
    void MoveTrail();
    // Back to the state of a new projectile, keeping the trail's room.
    void Clear();
};

class BLTracerRocket : public BLTracerBullet {
public:
    static constexpr float BurstDistance = 10000.0f;

    ~BLTracerRocket() override;
    void Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float speed, bool scatter) override;
    void Update() override;
    void Release() override;

    static BLTracerRocket* Allocate();
    static void DeleteAll();

    BLStaticTerrainDecal* m_pLightSpot = nullptr; // owned, kept across reuse

    static inline std::vector<BLTracerRocket*> s_Pool;
    static inline int s_iTrailTemplate = -1, s_iFireTemplate = -1;
};

class BLArtilleryShell : public BLTracerBullet {
public:
    static constexpr float TargetLift = 99.0f;
    static constexpr float HitLift = 20.0f;

    // Gravity g pulls down; the rise ratio k is the slope of the start. An
    // arc that cannot be flown (no horizontal distance, or a target at or
    // above the line of slope k) explodes at its target at the first update.
    void Launch(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float gravity, float rise,
                bool trail);
    using BLTracerBullet::Launch;
    void Update() override;
    // A finished shell is deleted, not pooled.
    void Release() override { delete this; }

    float m_fElapsed = 0.0f;
    D3DXVECTOR3 m_vStartVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vAcceleration{0.0f, 0.0f, 0.0f};
    bool m_bUnreachable = false;

    static inline int s_iTrailTemplate = -1, s_iFireTemplate = -1;
};
