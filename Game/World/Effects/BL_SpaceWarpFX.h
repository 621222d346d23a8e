// The space warp: a distortion model drawn over the copied scene that plays a
// 16-step shader animation once ("g_fTime" 0 to 15) and then finishes. The
// application keeps the live warps in its list, the animator advances them
// and the frame rendering draws them and deletes the finished ones. All warps
// share one model, freed with the last of them.
#pragma once

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEntity;
class ZKMaterial;
class ZKMaterialEffect;
class ZKObject;
class ZKTexture;
} // namespace Zelkor

class BLSpaceWarpFX : public BLBaseObject {
public:
    static constexpr float Speed = 0.023f; // progress per frame tick
    static constexpr int Steps = 16;
    // The rank of the warp's material among those drawn late in the frame.
    static constexpr int RenderOrder = 2;
    static constexpr int RenderSubOrder = 0;

    BLSpaceWarpFX() = default;
    ~BLSpaceWarpFX() override;
    BLSpaceWarpFX(const BLSpaceWarpFX&) = delete;
    BLSpaceWarpFX& operator=(const BLSpaceWarpFX&) = delete;

    // The shared model (loaded once) and this warp's entity; false without
    // them (the warp then only times out).
    bool LoadResources();
    void SetTransform(const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                      const D3DXVECTOR3& scale);
    bool Update(float frameTime) override { return BLBaseObject::Update(frameTime); }
    virtual void RenderWarp(float frameTicks);
    bool IsFinished() const { return m_bFinished; }
    // The animation step drawn now, 0 to 15.
    int CurrentStep() const;

    Zelkor::ZKEntity* m_pEntity = nullptr;
    bool m_bFinished = false;
    Zelkor::ZKMaterialEffect* m_pEffect = nullptr;
    Zelkor::ZKMaterial* m_pMaterial = nullptr;
    const char* m_hTime = nullptr;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vRotation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};

    static inline BLResourceRef<Zelkor::ZKObject> s_pModel;
    static inline int s_iLive = 0;
    // The shared material's stage that receives the frame's scene copy.
    static inline Zelkor::ZKTexture** s_ppSceneSlot = nullptr;

private:
    void DrawWithEffect();
    bool m_bCounted = false;
};
