// An animated lightning bolt with a flash: the stop-time zone, the time ghost
// and the time return (and some units) strike with it. It waits out its
// delay, flashes for its time while its frames flip every 0.06 s, then fades
// over 0.2 s. The animator runs it (draw list 2) and deletes it.
#pragma once

#include <vector>

#include "World/Environment/BL_EnvironmentResource.h"
#include "Foundation/Base/BL_BaseObject.h"
#include "D3DX/Math/D3DX9Math.h"

namespace Zelkor {
class ZKEntityX;
class ZKObjectX;
class ZKParticle;
class ZKTexture;
} // namespace Zelkor

class BLLightning : public BLBaseObject {
public:
    enum State { Waiting = 0, Flashing = 1, Fading = 2 };
    static constexpr float FrameStep = 0.06f;
    static constexpr float FadeTime = 0.2f;

    BLLightning(float time, const D3DXVECTOR3& position, const D3DXVECTOR3& scale,
                const D3DXVECTOR3& rotation, float delay);
    ~BLLightning() override;
    BLLightning(const BLLightning&) = delete;
    BLLightning& operator=(const BLLightning&) = delete;

    // The shared model and frame textures, each loaded when missing.
    static void LoadResources();

    // The k-th bolt of a ring round a centre whose bolts stand step radians
    // apart, each rising inwards from (lowRadius, lowHeight) to (highRadius,
    // highHeight): where it starts, its length and the angles it stands at.
    struct RingBolt {
        D3DXVECTOR3 From;
        float Length;
        D3DXVECTOR3 Angles;
    };
    static RingBolt Ring(const D3DXVECTOR3& centre, int k, float step, float lowRadius,
                         float lowHeight, float highRadius, float highHeight);

    bool Update(float frameTime) override;
    void Render() override;
    void StartFlash();
    // The "g_fAlphaFade" the bolt draws with now.
    float GetAlphaFade() const;

    float m_fDelay = 0.0f;
    std::int32_t m_iState = Waiting;
    float m_fTimeLeft = 0.0f;
    float m_fFrameTimer = FrameStep;
    std::int32_t m_iFrame = 0;
    Zelkor::ZKEntityX* m_pEntity = nullptr;
    Zelkor::ZKParticle* m_pFlash = nullptr;
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vScale{1.0f, 1.0f, 1.0f};

    static inline BLResourceRef<Zelkor::ZKObjectX> s_pModel;
    static inline std::vector<BLResourceRef<Zelkor::ZKTexture>> s_Frames;
    static inline int s_iFlashTemplate = -1;

private:
    // Gives the flash back to the engine, which removes it at its next update.
    void EndFlash();
};
