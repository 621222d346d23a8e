// The Russian rifleman (type 0, "RussianInfantry"): four tracer shots per
// attack animation and a grenade, thrown as the special action at a point
// the player picks (move type 6) or, with the automatic grenade on, at the
// enemy it attacks. The grenade's radius and cooldown period are the same
// for every rifleman and come from the type's template.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_HumanUnit.h"

class BLRussianInfantry : public BLFactionAnimated<BLRussianInfantry, BLHumanUnit> {
public:
    static constexpr int NoMotionValue = 14;
    static constexpr int Shots = 4;
    static constexpr int ThrowAction = 34;
    static constexpr BLMotionEntry Motions[] = {
        {0, 8},  {1, 7},  {2, 6},   {3, 12}, {4, 11}, {5, 13}, {6, 8},  {7, 8},
        {10, 5}, {11, 4}, {12, 10}, {13, 9}, {14, 3}, {15, 2}, {16, 1}, {ThrowAction, 0}};

    explicit BLRussianInfantry(const std::string& name);

    TXMLNode* SaveState(TXMLNode* parent) override;
    void LoadState(TXMLNode* node) override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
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
