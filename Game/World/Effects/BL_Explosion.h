// Every detonation on the battlefield: ground blasts of artillery and tank
// shells (a mesh, a particle group and a crater), the splash on water, the
// air burst, the big air burst with burning debris, and the bomber's air
// strike whose animated mesh carries dust and smoke columns. Explosions only
// show: damage is the weapon's business. Two explosions of one class within
// 210 units and one second are shown once (ExplodeAt). Air explosions live in
// BL_ExplosionAir.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
class ZKEntityX;
class ZKObjectX;
class ZKParticle;
class ZKTexture;
} // namespace Zelkor

class BLParticleGroup;
class BLStaticTerrainDecal;

class BLExplosion : public BLBaseObject {
public:
    static constexpr float SuppressDistanceSq = 44100.0f; // 210 units
    static constexpr float SuppressSeconds = 1.0f;
    // A crater's fade a tick of decal frame time: gone in 1,275 ticks, some
    // 21 seconds at normal speed.
    static constexpr float CraterFadeSpeed = -0.2f;

    // One detonation of the history: the explosion (not owned), when and where.
    struct Record {
        BLExplosion* Explosion = nullptr;
        float Time = 0.0f;
        D3DXVECTOR3 Point{0.0f, 0.0f, 0.0f};
    };

    ~BLExplosion() override;

    virtual void Explode(const D3DXVECTOR3&) {}
    virtual std::int32_t GetNetworkType() const { return 0; }

    // Sets the explosion off unless one of its class went off within 210
    // units in the last second. True when it went off (the animator owns it
    // now); false when suppressed: it stays the caller's, who may read its
    // network type and must delete it.
    static bool ExplodeAt(BLExplosion* explosion, const D3DXVECTOR3& point);
    // 1 tank shell, 2 water, 3 artillery; null for anything else.
    static BLExplosion* CreateByType(int type);
    // A peer's explosion of that type at the point; nothing for an unknown
    // type or without an animator, and a suppressed one is deleted at once.
    static void ShowByType(int type, const D3DXVECTOR3& point);
    // A pooled decal set up with one of the four crater textures.
    static BLStaticTerrainDecal* CreateCrater(float width, float height);
    // Places a crater (or another ground decal) at the point, alpha 255, with
    // its fade speed and a random engine rotation, and hands it to the terrain.
    static void PlaceCrater(BLStaticTerrainDecal* crater, const D3DXVECTOR3& point,
                            float fadeSpeed);
    static void ClearHistory() { s_History.clear(); }

    static inline std::vector<Record> s_History;
};

// Network message 91, the body of an explosion seen by a peer: the type
// number (int32) and the point (three float32), little-endian, 16 bytes.
struct BLNetExplosion {
    static constexpr std::size_t Size = 16;
    std::int32_t Type = 0;
    D3DXVECTOR3 Point{0.0f, 0.0f, 0.0f};
};
// Reads the body; false unless it is exactly 16 bytes, a type 1 to 3 and a
// finite point.
bool BLReadNetExplosion(const std::uint8_t* data, std::size_t size, BLNetExplosion& out);
void BLWriteNetExplosion(const BLNetExplosion& message, std::uint8_t (&out)[BLNetExplosion::Size]);
// The receiving side: a valid body creates the explosion and sets it off
// (a suppressed one is deleted). False when the body was refused.
bool BLHandleNetExplosion(const std::uint8_t* data, std::size_t size);

class BLExplosionAir : public BLExplosion {
public:
    void Explode(const D3DXVECTOR3& point) override;

    static inline std::vector<BLResourceRef<Zelkor::ZKTexture>> s_Frames;
    static inline int s_iExplosionTemplate = -1, s_iSmokeTemplate = -1;
};

class BLExplosionAirBig : public BLExplosion {
public:
    bool Update(float frameTime) override;
    void Explode(const D3DXVECTOR3& point) override;

    std::vector<Zelkor::ZKParticle*> m_Debris;
    std::vector<Zelkor::ZKEmitter*> m_SmokeTrails;
    std::vector<Zelkor::ZKEmitter*> m_Fires;

    static inline std::vector<BLResourceRef<Zelkor::ZKTexture>> s_Frames;
    static inline int s_iExplosionTemplate = -1, s_iSmokeTemplate = -1, s_iLightTemplate = -1,
                      s_iTrailTemplate = -1, s_iFlareTemplate = -1, s_iFireTemplate = -1;
};

class BLExplosionAirStrike : public BLExplosion {
public:
    static constexpr float WaveDelay = 0.08f;
    static constexpr float PuffStep = 0.008f;

    BLExplosionAirStrike();
    ~BLExplosionAirStrike() override;
    static void LoadResources();
    bool Update(float frameTime) override;
    void Explode(const D3DXVECTOR3& point) override;

    // The puffs of one dummy this frame: k of them from its previous point q
    // to its point now c (one puff at c when k is 1; none when k is 0).
    static std::vector<D3DXVECTOR3> PuffPoints(const D3DXVECTOR3& previous,
                                               const D3DXVECTOR3& current, int count);
    // The puffs per dummy for a frame time: t / 0.008, truncated.
    static int PuffCount(float frameSeconds);
    // Moves the dummies by their frames, with puffs (the mesh-less part of Update).
    void StepDummies(float frameSeconds);

    bool m_bWaveStarted = false;
    float m_fElapsed = 0.0f;
    D3DXVECTOR3 m_vCentre{0.0f, 0.0f, 0.0f};
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    std::vector<Zelkor::ZKEmitter*> m_Fires;
    std::vector<Zelkor::ZKParticle*> m_DustParticles;
    std::vector<Zelkor::ZKParticle*> m_SmokeParticles;
    std::vector<const D3DXMATRIX*> m_DustFrames;
    std::vector<const D3DXMATRIX*> m_SmokeFrames;
    std::vector<D3DXVECTOR3> m_DustPositions;
    std::vector<D3DXVECTOR3> m_SmokePositions;

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline std::vector<BLResourceRef<Zelkor::ZKTexture>> s_Frames;
    static inline int s_iFireTemplate = -1, s_iLightTemplate = -1, s_iDirtTemplate = -1,
                      s_iKernelTemplate = -1, s_iWaveTemplate = -1, s_iDustTemplate = -1,
                      s_iSmokeTemplate = -1;
    static inline Zelkor::ZKParticle* s_pDustType = nullptr;
    static inline Zelkor::ZKParticle* s_pSmokeType = nullptr;
    static inline float s_fSmokeAngle = 0.0f;
};

// The two ground blasts share their look: a crater, an animated blast mesh
// that fades with progress and a cloned particle group.
class BLExplosionArtilleryWithTrails : public BLExplosion {
public:
    BLExplosionArtilleryWithTrails();
    ~BLExplosionArtilleryWithTrails() override;
    static void LoadResources();
    void Render() override;
    void Explode(const D3DXVECTOR3& point) override;
    std::int32_t GetNetworkType() const override { return 3; }

    Zelkor::ZKEntityX* m_pEntity = nullptr;
    BLParticleGroup* m_pGroup = nullptr;

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline BLParticleGroup* s_pGroupTemplate = nullptr;
};

class BLExplosionTankShell : public BLExplosion {
public:
    BLExplosionTankShell();
    ~BLExplosionTankShell() override;
    static void LoadResources();
    void Render() override;
    void Explode(const D3DXVECTOR3& point) override;
    std::int32_t GetNetworkType() const override { return 1; }

    Zelkor::ZKEntityX* m_pEntity = nullptr;
    BLParticleGroup* m_pGroup = nullptr;

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline BLParticleGroup* s_pGroupTemplate = nullptr;
};

class SEExplosionWater : public BLExplosion {
public:
    SEExplosionWater();
    ~SEExplosionWater() override;
    static void LoadResources();
    void Explode(const D3DXVECTOR3& point) override;
    std::int32_t GetNetworkType() const override { return 2; }

    BLParticleGroup* m_pGroup = nullptr;
    // Where the group was placed (the water's surface or height 0).
    D3DXVECTOR3 m_vSurfacePoint{0.0f, 0.0f, 0.0f};

    static inline BLParticleGroup* s_pGroupTemplate = nullptr;
};
