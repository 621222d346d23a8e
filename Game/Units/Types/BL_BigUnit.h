// The vehicle base: a turret that aims on its own and returns to rest, a hull
// that pitches with the ground, track decals, damage smoke and wreck fire at
// the model's explosion points, the destruction blast and the hit sparks.
#pragma once

#include <string>

#include "Units/Types/BL_TransportUnit.h"

namespace Zelkor {
class ZKEmitter;
}

class BLBigUnit : public BLTransportUnit {
public:
    static constexpr int MessageTurret = 129;
    static constexpr int ExplodePoints = 6;
    // Degrees within which the turret counts as on target, and as back at rest.
    static constexpr float AimTolerance = 5.0f;
    // The turret slows down over its last degrees to the target.
    static constexpr float SlowDownAngle = 10.0f;
    // Updates in the same state before an idle turret goes back to rest.
    static constexpr float RestDelay = 10.0f;
    // A share of MaxHealth at or below which a vehicle smokes.
    static constexpr float SmokeShare = 0.3333f;

    BLBigUnit();
    ~BLBigUnit() override;

    // ---- The turret ----
    virtual float GetTurretSpeed() const { return 3.0f; }
    virtual float GetTurretRestAngle() const { return 0.0f; }
    // Adds delta degrees to the turret angle and turns the model's tower; the
    // network receiver of message 129 calls it with the received delta.
    virtual void RotateTurret(float delta);
    // One turning step; only the sign of direction counts.
    virtual void TurnTurretTowards(float ticks, float speed, float direction);
    virtual void UpdateTurretRest(float ticks);
    virtual bool HasTurret() const { return true; }
    // Leaving the frame loop (0) removes the smoke and fire.
    virtual void SetOwnershipState(BLOwnership value);
    // The hull's yaw minus the yaw towards the point, within -180..180.
    float GetTurretAngleTo(const D3DXVECTOR3& point) const;
    void AimTurretAt(BLUnit* target, float ticks);
    // The frame's turret step: aim at a visible target, else go back to rest.
    void UpdateTurret(float ticks);
    // The firing test of a turreted vehicle: a visible target within 5
    // degrees of the turret (a moving target is led).
    virtual bool IsTurretAimed() const;

    // ---- Hull, tracks ----
    void AlignToTerrain();
    void LayTrack();

    // ---- Effects ----
    // Explosion, smoke and fire at the explosion points for a drawn (or not
    // drawn) unit; Render runs it after drawing.
    void UpdateDamageEffects();
    // The destruction effects of units that are not vehicles (helicopter,
    // dragon, walker, attack plane) at their own point with their own flag
    // and emitter.
    static void SpawnDestructionEffects(BLUnit* unit, const D3DXMATRIX* matrix, bool& pending,
                                        Zelkor::ZKEmitter** emitter, bool withBlastDecal);

    // ---- Replaced unit operations ----
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    void UpdateMovement(float ticks) override;
    void PlayHitEffect() override;
    void LoadState(TXMLNode* node) override;
    void ResolveReferences(TXMLNode* node) override;
    void SetRotation(const D3DXVECTOR3& angles) override;
    void Rotate(const D3DXVECTOR3& delta) override;
    void Move(const D3DXVECTOR3& offset) override;
    void SetPosition(const D3DXVECTOR3& position) override;
    void UpdateTimers(float seconds) override;
    void BroadcastEvent(int value, bool send) override;
    void OnKilled() override;

    // ---- Fields ----
    float m_fTurretAngle = 0.0f; // degrees relative to the hull, -180..180
    bool m_bTurretAtRest = true;
    D3DXVECTOR3 m_vLastTrackPoint{0.0f, 0.0f, 0.0f}; // (0, 0, 0): none yet
    float m_fTrackDecalSize = 740.0f;
    float m_fTrackDistance = 0.0f;
    float m_fLastTrackYaw = 0.0f;
    std::string m_strTrackTexture; // empty: no tracks
    float m_fTrackSpacing = 0.2f;  // of the decal size
    float m_fTurretSpeed = 3.0f;   // degrees per tick
    bool m_bExplosionPending = true;
    unsigned m_nExplodeDummies = 0;
    D3DXMATRIX* m_apExplodeDummies[ExplodePoints] = {};
    Zelkor::ZKEmitter* m_apSmokeEmitters[ExplodePoints] = {};
    Zelkor::ZKEmitter* m_apFireEmitters[ExplodePoints] = {};
    float m_fRestFrames = 0.0f;
    // 22 is no state, so the first rest step counts from 0.
    BLUnitState m_nLastUnitState = static_cast<BLUnitState>(22);
    bool m_bRestoringState = false; // a saved state is read: its pitch is kept

    // The particle descriptors, loaded once per process (-1 until then).
    static inline int s_iSparksTemplate = -1;
    static inline int s_iRefractionTemplate = -1;
    static inline int s_iBurnSmokeTemplate = -1;
    static inline int s_iBurnFireTemplate = -1;
    // The particle manager's built-in templates used here.
    static constexpr int DamageSmokeTemplate = 2;
    static constexpr int ExplosionTemplate = 3;

private:
    void RemoveEffects();
};
