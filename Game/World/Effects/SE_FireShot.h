// The weapon flashes: a pooled mesh flash either stretched from a weapon to
// its target (the sniper's streak) or placed on a frame of the firing unit's
// model (muzzle fire). It fades over its duration through the mesh's
// "g_fAlphaFade"; a stoppable flash holds still inside a stop-time zone.
#pragma once

#include <map>
#include <vector>

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEntityX;
class ZKObjectX;
} // namespace Zelkor

// Where a streak mesh 10 units long along z goes to span two points.
struct SEStreakPlacement {
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 Scale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 Rotation{0.0f, 0.0f, 0.0f};
};
SEStreakPlacement SEPlaceStreak(const D3DXVECTOR3& from, const D3DXVECTOR3& to, float width);

class SEFireShot : public BLBaseObject {
public:
    enum MeshKind { FrameFlash = 0, Streak = 1 };
    static constexpr std::size_t PoolReserve = 16;

    SEFireShot() = default;
    ~SEFireShot() override;
    SEFireShot(const SEFireShot&) = delete;
    SEFireShot& operator=(const SEFireShot&) = delete;

    // The first pooled flash (its old entity released), or a new one.
    static SEFireShot* Allocate();
    static void StartBetween(SEFireShot* flash, const D3DXVECTOR3& origin,
                             const D3DXVECTOR3& target, float duration, float width);
    static void StartAtFrame(SEFireShot* flash, const D3DXMATRIX& frame, float duration,
                             float scale, bool stoppable);
    // Frees the pooled flashes; at clean-up.
    static void DeleteAll();
    static void LoadMeshes();

    bool Update(float frameTime) override;
    void Render() override;
    // Back to the pool instead of being deleted.
    void Kill() override { Release(); }
    void Release();
    float GetAlphaFade() const;
    // The translation of the entity's world matrix (the origin without one).
    D3DXVECTOR3 GetPosition() const;

    bool m_bStoppable = true;
    float m_fDuration = 0.0f;
    float m_fElapsed = 0.0f;
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f}; // kept for a flash without entity

    static inline std::vector<SEFireShot*> s_Pool;
    static inline std::map<int, BLResourceRef<Zelkor::ZKObjectX>> s_Meshes;

private:
    static void Begin(SEFireShot* flash, int meshKind);
    void ReleaseEntity();
};
