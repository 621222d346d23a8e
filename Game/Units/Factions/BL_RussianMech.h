// The Russian walker (type 16, "RussianMech"), a cost unit: twin machine guns
// against vehicles and whatever stands far off, a flamethrower whose napalm
// burns at the aim point against infantry, buildings and turrets close by,
// and two idle sounds.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Model/BL_Unit.h"
#include "Units/Types/SE_CostUnit.h"

class BLNapalm;
namespace Zelkor {
class ZKEmitter;
}

class BLRussianMech : public BLFactionAnimated<BLRussianMech, BLUnit>, public SECostUnit {
public:
    static constexpr int NoMotionValue = 10;
    static constexpr int GunAction = 10;
    static constexpr int FlameAction = 11;
    // The guns fire between these animation times, a pair each GunPeriod.
    static constexpr float GunStart = 1.5f;
    static constexpr float GunEnd = 4.0f;
    static constexpr float GunPeriod = 0.3f;
    // The flame burns from this animation time on.
    static constexpr float FlameStart = 0.8f;
    static constexpr BLMotionEntry Motions[] = {{0, 8},  {1, 7},  {2, 6},         {5, 9},
                                                {6, 9},  {7, 9},  {GunAction, 5}, {FlameAction, 3},
                                                {14, 2}, {15, 1}, {16, 0}};

    explicit BLRussianMech(const std::string& name);
    ~BLRussianMech() override;
    BLRussianMech(const BLRussianMech&) = delete;
    BLRussianMech& operator=(const BLRussianMech&) = delete;

    void PlayAnimation(int slot, bool loop, float speed) override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    int ChooseFarAttackSlot() override;
    bool LoadTemplateParams(TXMLNode* element) override;
    bool EndSpecialAttack() override;
    // Each machine-gun burst plays its own sound, so the attack's hit sound
    // never comes during one.
    float GetHitTime() const override { return m_iCurrentSlot == GunAction ? 10000.0f : 0.6f; }

    D3DXMATRIX* m_pCannonFrameL = nullptr; // "dummy_cannon_prim_L", also a flame nozzle
    D3DXMATRIX* m_pCannonFrameR = nullptr; // "dummy_cannon_prim_R"
    D3DXMATRIX* m_pExplodeFrame = nullptr; // "dummy_explode"
    Zelkor::ZKEmitter* m_pDamageEmitter = nullptr;
    bool m_bExplodePending = true;
    float m_fGunTimer = 0.0f;      // seconds
    BLNapalm* m_pNapalm = nullptr; // owned
    Zelkor::ZKEmitter* m_pFlameEmitterL = nullptr;
    Zelkor::ZKEmitter* m_pFlameEmitterR = nullptr;
    // 0 none of the current idle animation's sounds played, 1 the first, 2 the second.
    int m_iIdleSoundStep = 0;

    // One frame of the idle sounds (after the unit's update).
    void UpdateIdleSounds();

private:
    void FireBurst();
    void Burn();
    void StopFlame();
    void RemoveFlameEmitters();
};
