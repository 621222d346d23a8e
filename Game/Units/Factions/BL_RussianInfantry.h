// The Russian rifleman (type 0, "RussianInfantry"): four tracer shots per
// attack animation and a grenade, thrown as the special action at a point
// the player picks (move type 6) or, with the automatic grenade on, at the
// enemy it attacks. The grenade's radius and cooldown period are the same
// for every rifleman and come from the type's template.
#pragma once

#include <string>

#include "Units/Types/BL_HumanUnit.h"

class BLRussianInfantry : public BLHumanUnit {
public:
    static constexpr int NoMotionValue = 14;
    static constexpr int Shots = 4;
    static constexpr int ThrowAction = 34;

    explicit BLRussianInfantry(const std::string& name);

    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    void FillAnimationTable() override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    int GetAnimationIndex(int slot) const override;
    bool HasAnimation(int slot) const override;
    void SetUnitState(BLUnitState state) override;
    void SetHealth(float value) override { BLHumanUnit::SetHealth(value); }
    bool LoadTemplateParams(TXMLNode* element) override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override { return 1.0f; }
    void OnAttackOrder() override;

    // Seconds into the attack animation of each tracer of a volley.
    static constexpr float ShotTimes[Shots] = {1.0f, 1.4f, 1.8f, 2.2f};
    static constexpr float ThrowTime = 1.4f;

    D3DXMATRIX* m_pWeaponFrame = nullptr; // "dummy_weapon", tracer start
    D3DXMATRIX* m_pHandFrame = nullptr;   // "Bip01_L_Hand", grenade start
    bool m_bShotFired[Shots] = {false, false, false, false};
    bool m_bGrenadeThrown = false;
    // Throws at its enemy by itself while attacking (not saved).
    bool m_bAutoGrenade = false;

    // Class-wide: the farthest distance a rifleman throws from, and the
    // seconds between two grenades of one rifleman.
    static inline float s_fGrenadeRadius = 4000.0f;
    static inline float s_fGrenadeCooldown = 10.0f;

    // The throw decision of every frame: sent to throw (move type 6) or
    // throwing by itself while attacking, the squad leader stops within the
    // grenade radius and asks for the special action, turned to the point.
    void UpdateGrenadeDecision();

private:
    void FireVolley();
    void ThrowGrenade();
};
