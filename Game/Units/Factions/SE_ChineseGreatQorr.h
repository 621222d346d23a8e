// The Chinese giant walker (type 41, "ChineseGreatQorr"), a cost unit and a
// transport: every attack animation fires two volleys of plasma shells from
// its twin cannons, at 2.0 s and 2.2 s; while it is alive and drawn, dust
// rises at its four feet.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/SE_CostUnit.h"

namespace Zelkor {
class ZKEmitter;
}

class SEChineseGreatQorr : public BLFactionAnimated<SEChineseGreatQorr, BLBigUnit>,
                           public SECostUnit {
public:
    static constexpr int NoMotionValue = 10;
    static constexpr int DustPoints = 4;
    static constexpr float VolleyTimes[2] = {2.0f, 2.2f};
    static constexpr BLMotionEntry Motions[] = {{0, 3}, {1, 4},  {2, 5},  {5, 0},  {6, 2},
                                                {7, 1}, {10, 6}, {14, 7}, {15, 8}, {16, 9}};

    explicit SEChineseGreatQorr(const std::string& name);
    ~SEChineseGreatQorr() override;
    SEChineseGreatQorr(const SEChineseGreatQorr&) = delete;
    SEChineseGreatQorr& operator=(const SEChineseGreatQorr&) = delete;

    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    // Turns the hull itself, as a plain unit does.
    void UpdateAttackTurn(float ticks) override { BLUnit::UpdateTurn(ticks); }
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    bool LoadTemplateParams(TXMLNode* element) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 2.0f; }

    D3DXMATRIX* m_pCannonFrameL = nullptr;       // "dummy_cannon_L"
    D3DXMATRIX* m_pCannonFrameR = nullptr;       // "dummy_cannon_R"
    bool m_abBurstFired[2] = {false, false};     // one per volley of the current attack
    D3DXMATRIX* m_apDustFrames[DustPoints] = {}; // "dummy_dust_01".."_04"
    Zelkor::ZKEmitter* m_apDustEmitters[DustPoints] = {};

private:
    void FireVolley();
    void UpdateDust();
    void RemoveDust();
};
