// The protection shield: a dome that fades in for 2 seconds, stands for its
// time and fades out over 3. While it stands, its owner's units inside are
// fully protected and enemy projectiles that enter it are destroyed with a
// small burst and a flash of the dome; allied projectiles pass.
#pragma once

#include <vector>

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Effects/BL_EffectSupport.h"

namespace Zelkor {
class ZKEmitter;
class ZKEntityX;
class ZKMaterial;
class ZKObjectX;
class ZKTexture;
} // namespace Zelkor

class BLUnit;

class BLProtectionShield : public BLBaseObject {
public:
    enum State { FadingIn = 0, Standing = 1, FadingOut = 2 };
    static constexpr float FadeInSeconds = 2.0f;
    static constexpr float FadeOutSeconds = 3.0f;
    static constexpr float SizeUnit = 1000.0f; // size x is the radius in thousands
    static constexpr int CheckEveryFrames = 2;
    static constexpr float FullProtection = 100.0f;
    static constexpr int SceneTargetStage = 2, SceneCopyStage = 3;

    BLProtectionShield();
    ~BLProtectionShield() override;
    BLProtectionShield(const BLProtectionShield&) = delete;
    BLProtectionShield& operator=(const BLProtectionShield&) = delete;

    void Start(float seconds);
    bool Update(float frameTime) override;
    void Render() override;
    float GetAlphaFade() const;

    // The protection the unit has now: full inside a shield of its player,
    // else normal. Whether any shield covers it is what decides.
    static float ProtectionFor(const BLUnit& unit, float normal);
    static bool Covers(const BLUnit& unit);
    // Whether the point lies in the dome of any shield, whoever owns it: an
    // ellipsoid of the shield's radius and height, each less 150.
    static bool AnyContains(const D3DXVECTOR3& point);
    // Writes the unit's protection: full inside a shield of its player, else
    // its normal protection. Until the first shield is made units keep theirs.
    static void UpdateUnitProtection(BLUnit& unit);

    std::int32_t m_iState = FadingIn;
    std::int32_t m_iPlayer = -1;
    float m_fTimeLeft = 0.0f;
    float m_fPhaseStart = 0.0f;
    float m_fHitFlash = 0.0f;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};
    Zelkor::ZKEmitter* m_pEmitter = nullptr;
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    std::int32_t m_iCheckCountdown = 0;

    static inline std::vector<BLProtectionShield*> s_Shields;
    static inline bool s_bAnyMade = false;
    static inline BLEffects::SceneTextureShare s_SceneTexture;
    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline int s_iShieldTemplate = -1, s_iRefractionTemplate = -1, s_iKillTemplate = -1;

private:
    void CheckProjectiles();
    static Zelkor::ZKMaterial* FirstMaterial();
};
