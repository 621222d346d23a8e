// The flying dragon (type 31, "ChineseDragon"): two rockets per attack, from
// its right and then its left cannon; it leans forward while it flies, trails
// blue fire and smoke, and raises ripples on the water under it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAircraft.h"
#include "Units/Factions/BL_FactionAnimation.h"

namespace Zelkor {
class ZKEmitter;
}

class BLChineseDragon : public BLFactionAnimated<BLChineseDragon, BLLeaningAircraft> {
public:
    static constexpr int NoMotionValue = 3;
    static constexpr float TiltRate = 1.5f; // degrees a tick

    explicit BLChineseDragon(const std::string& name);
    static constexpr BLMotionEntry Motions[] = {{0, 2}, {5, 2}, {6, 2}, {7, 2}, {10, 1}, {14, 0}};
    ~BLChineseDragon() override;
    BLChineseDragon(const BLChineseDragon&) = delete;
    BLChineseDragon& operator=(const BLChineseDragon&) = delete;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 0.4f; }

    bool m_bExplodePending = true;
    Zelkor::ZKEmitter* m_pTorchL = nullptr;
    Zelkor::ZKEmitter* m_pTorchR = nullptr;
    Zelkor::ZKEmitter* m_pRefractionL = nullptr;
    Zelkor::ZKEmitter* m_pRefractionR = nullptr;
    Zelkor::ZKEmitter* m_pSmokeL = nullptr;
    Zelkor::ZKEmitter* m_pSmokeR = nullptr;
    Zelkor::ZKEmitter* m_pDamageEmitter = nullptr;
    D3DXMATRIX* m_pCannonFrameL = nullptr;   // "dummy_cannon_prim_L"
    D3DXMATRIX* m_pCannonFrameR = nullptr;   // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pExplodeFrame = nullptr;   // "dummy_explode"
    D3DXMATRIX* m_pSmokeFrameL = nullptr;    // "dummy_smoke_L"
    D3DXMATRIX* m_pSmokeFrameR = nullptr;    // "dummy_smoke_R"
    bool m_abBurstFired[2] = {false, false}; // the right and the left rocket
};
