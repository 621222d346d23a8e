// The helicopter (type 11, "RussianHelo"): a rocket per attack from its right
// or left launcher, a machine gun against infantry; it leans forward while it
// flies and raises ripples on the water under it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionAnimation.h"

namespace Zelkor {
class ZKEmitter;
}

class BLRussianHelo : public BLFactionAnimated<BLRussianHelo, BLLeaningAircraft> {
public:
    static constexpr int NoMotionValue = 7;
    static constexpr int GunAction = 34;
    static constexpr float TiltRate = 1.2f; // degrees a tick
    // The machine gun fires between these animation times.
    static constexpr float GunStart = 5.0f / 12.0f;
    static constexpr float GunEnd = 1.0f;
    static constexpr BLMotionEntry Motions[] = {{0, 6},  {5, 6},  {6, 5},         {7, 4},
                                                {10, 2}, {11, 1}, {GunAction, 3}, {14, 0}};

    explicit BLRussianHelo(const std::string& name);
    ~BLRussianHelo() override;
    BLRussianHelo(const BLRussianHelo&) = delete;
    BLRussianHelo& operator=(const BLRussianHelo&) = delete;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int ChooseFarAttackSlot() override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.5f; }

    bool m_bExplodePending = true;
    bool m_bShotFired = false;
    float m_fGunTimer = 0.0f; // seconds
    Zelkor::ZKEmitter* m_pDamageEmitter = nullptr;
    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pExplodeFrame = nullptr; // "dummy_explode"

private:
    void FireRocket(const D3DXMATRIX& launcher);
    void FireGun(float ticks);
};
