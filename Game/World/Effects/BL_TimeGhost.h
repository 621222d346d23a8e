// The time ghost: a glowing portal that lets a small troop of units step out
// one after another for a player; the units live for a limited time and walk
// off in the portal's direction. Kind 4 opens high in the sky behind its
// target instead and hurls ten burning kamikaze strikes at it. Only the
// machine that spawned the portal creates units or strikes that do damage.
#pragma once

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "Foundation/Base/BL_AbilityTable.h"
#include "D3DX/Math/D3DX9Math.h"
#include "World/Effects/BL_EffectSupport.h"

namespace Zelkor {
class ZKEmitter;
class ZKEntityX;
class ZKObjectX;
} // namespace Zelkor

class BLGroup;
class BLStaticTerrainDecal;
class BLUnit;
class BLUpgrade;

class BLTimeGhost : public BLBaseObject {
public:
    enum State { Opening = 0, Growing = 1, Releasing = 2, Closing = 3 };
    // One kind per summoning ability; the ability's upgrade prices it.
    static constexpr int Kinds = NumPortalKinds;
    static constexpr int KamikazeKind = SpecialAbilityRow(BLSpecialAbility::TGKamikadze).PortalKind;
    struct KindRow {
        int UnitType;
        int Count;
        float Lifetime; // seconds, 0 for strikes
        float Interval; // seconds between units
    };
    static const KindRow KindTable[Kinds];

    static constexpr float OpeningSeconds = 0.2f;
    static constexpr float RingGrowthPerSecond = 300.0f;
    static constexpr float RingRadius = 700.0f;
    static constexpr float ClosingPerSecond = 2.0f;
    static constexpr float VisualLift = 400.0f;
    static constexpr float EndDistance = 1500.0f;
    static constexpr float KamikazeBack = 3500.0f;
    static constexpr float KamikazeUp = 2275.0f;
    static constexpr float KamikazeSpeed = 3500.0f;
    static constexpr float DestinationReach = 2500.0f;
    static constexpr int KamikazeAttacker = 39;
    static constexpr int HarmlessAttacker = 54;
    static constexpr int ExplosionDamage = 3;
    static constexpr int SoundKind = 2;          // "timeghost"
    static constexpr int KamikazeSoundKind = 16; // "kamikadze"

    explicit BLTimeGhost(bool authoritative) : m_bAuthoritative(authoritative) {
        s_SceneTexture.Acquire();
    }
    ~BLTimeGhost() override;
    BLTimeGhost(const BLTimeGhost&) = delete;
    BLTimeGhost& operator=(const BLTimeGhost&) = delete;

    static void LoadResources();
    // The upgrade that prices a portal of the kind; null for other kinds or
    // an upgrade not loaded.
    static const BLUpgrade* GetUpgradeForKind(int kind);

    void Start();
    bool Update(float frameTime) override;
    void Render() override;
    void BornUnit();
    void Finish();
    void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }
    bool IsClosing() const { return m_iState == Closing; }
    const KindRow& Row() const;
    // The burst of a unit stepping out.
    void Flash();

    // The group "TimeGhostGenericGroup" of a ghost handed to the computer player.
    static constexpr const char* ComputerGroupName = "TimeGhostGenericGroup";

    std::int32_t m_iState = Opening;
    bool m_bAuthoritative = true;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fDirection = 0.0f; // radians
    float m_fSpread = 0.0f;
    std::int32_t m_iKind = 0;
    float m_fTimer = 0.0f;
    std::int32_t m_iReleased = 0;
    D3DXVECTOR3 m_vEndPoint{0.0f, 0.0f, 0.0f};
    std::int32_t m_iPlayer = 0;
    BLGroup* m_pTargetGroup = nullptr;
    bool m_bGiveToComputer = false;
    Zelkor::ZKEmitter* m_pEmitters[3] = {nullptr, nullptr, nullptr};
    Zelkor::ZKEmitter* m_pRefraction = nullptr;
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    BLStaticTerrainDecal* m_pLightDecal = nullptr;
    // The ring's radius, kept here so the portal opens and closes without
    // its emitters.
    float m_fRingRadius = 0.0f;
    int m_iFlashes = 0;
    // Where the last unit was sent.
    D3DXVECTOR3 m_vLastDestination{0.0f, 0.0f, 0.0f};

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pMesh;
    // The portals' texture object that lends them the frame's scene copy.
    static inline BLEffects::SceneTextureShare s_SceneTexture;
    static constexpr int SceneCopyStage = 1;
    static inline int s_iPortalTemplate = -1, s_iRefractTemplate = -1, s_iBornTemplate = -1,
                      s_iSmokeTemplate = -1, s_iFireTemplate = -1;

private:
    void ReleaseUnit();
    void ScaleEntity(float scale);
    void RemovePortalEmitters();
};
