// The time return: a portal opens at a point, swirls, and one hero of the
// caster's side steps out of it about 3 seconds later, fading in. Only the
// machine that started it creates the hero; a copy from the network peer
// shows the portal and the flash only.
#pragma once

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEmitter;
class ZKEntityX;
class ZKObjectX;
} // namespace Zelkor

class BLGroup;
class BLUnit;

class BLTimeReturn : public BLBaseObject {
public:
    enum State { Opening = 0, Growing = 1, Waiting = 2, Closing = 3 };
    static constexpr float OpeningSeconds = 0.5f;
    static constexpr float WaitingSeconds = 1.0f;
    static constexpr float ClosingSeconds = 0.4f;
    static constexpr float RingGrowthPerSecond = 300.0f;
    static constexpr float RingRadius = 450.0f;
    static constexpr float EntityScalePerRadius = 0.08f;
    static constexpr float PortalLift = 150.0f;
    static constexpr int SoundKind = 4; // "timereturn"

    explicit BLTimeReturn(bool authoritative) : m_bAuthoritative(authoritative) {}
    ~BLTimeReturn() override;
    BLTimeReturn(const BLTimeReturn&) = delete;
    BLTimeReturn& operator=(const BLTimeReturn&) = delete;

    static void LoadResources();

    void Start();
    bool Update(float frameTime) override;
    void Render() override;
    void CreateUnits();
    // Closes the portal at once (an explosion wave).
    void Finish();

    bool m_bAuthoritative = true;
    std::int32_t m_iState = Opening;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fDirection = 0.0f; // radians
    std::int32_t m_iUnitType = 1;
    float m_fTimer = 0.0f;
    std::int32_t m_iPlayer = 0;
    Zelkor::ZKEmitter* m_pEmitters[3] = {nullptr, nullptr, nullptr};
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    // The swirl's radius, kept here so the portal runs without its emitters.
    float m_fRingRadius = 0.0f;
    // The hero let out (not owned), null before or without one.
    BLUnit* m_pHero = nullptr;
    int m_iFlashes = 0;

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pMesh;
    static inline int s_iPortalTemplate = -1, s_iBornTemplate = -1;

private:
    void ScaleEntity(float scale);
};
