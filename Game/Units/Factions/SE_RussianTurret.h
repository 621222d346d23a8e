// The defence turrets: SETurret, a building and a vehicle at once over one
// shared unit part, and the Russian turret (type 24, "RussianTurret") with
// twin guns against infantry and buildings and a rocket against vehicles and
// aircraft. The building side places, builds, saves and draws it; the vehicle
// side aims its tower, moves it and destroys it.
#pragma once

#include <string>

#include "Units/Factions/BL_FactionAnimation.h"
#include "Units/Types/BL_BigUnit.h"
#include "Units/Types/BL_BuildingUnit.h"

class SETurret : public BLFactionAnimated<SETurret, BLBuildingUnit>, public BLBigUnit {
public:
    static constexpr int NoMotionValue = 7;
    static constexpr BLMotionEntry Motions[] = {{0, 1},  {1, 2},  {2, 3}, {10, 4},
                                                {11, 5}, {14, 6}, {21, 0}};

    SETurret();

    // Every unit operation both bases replace names the body it runs.
    TXMLNode* SaveState(TXMLNode* parent) override { return BLBuildingUnit::SaveState(parent); }
    void LoadState(TXMLNode* node) override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override { BLBuildingUnit::Render(pass, ticks); }
    bool InitFromPrototype(BLUnit* prototype, BLOwnership ownership) override;
    // A turret idles like a unit, not like a building.
    int ChooseIdleSlot() override { return BLUnit::ChooseIdleSlot(); }
    bool IsInIdleAnimation() const override { return BLUnit::IsInIdleAnimation(); }
    bool LoadTemplateParams(TXMLNode* element) override {
        return BLBuildingUnit::LoadTemplateParams(element);
    }
    // The vehicle rule: hit and hurt events go out as one.
    void BroadcastEvent(int value, bool send) override { BLBigUnit::BroadcastEvent(value, send); }
    bool HasFreePlaces() const override { return false; }
    bool IsTurret() const override { return true; }
    void CreateStateMachine() override;

    D3DXMATRIX* m_pRocketFrame = nullptr; // "dummy_rocket"
    D3DXMATRIX* m_pGunFrameR = nullptr;   // "dummy_cannon_R"
    D3DXMATRIX* m_pGunFrameL = nullptr;   // "dummy_cannon_L"

    static int s_iShotSmoke; // "SHOT_SMOKE_BIG.xml", -1 until loaded
};

class SERussianTurret : public SETurret {
public:
    static constexpr float GunStart = 1.0f / 12.0f; // seconds into action 10
    static constexpr float GunPeriod = 0.3f;
    static constexpr float RocketTime = 0.25f; // seconds into action 11
    static constexpr float GunSpeed = 10000.0f;
    static constexpr float RocketSpeed = 4000.0f;
    static constexpr float FastRocketSpeed = 8000.0f; // against the Qorr-3 (type 39)

    explicit SERussianTurret(const std::string& name);

    void PlayAnimation(int slot, bool loop, float speed) override;
    bool Update(float ticks) override;
    void Render(int pass, float ticks) override;
    int ChooseFarAttackSlot() override;
    bool EndSpecialAttack() override;
    float GetHitTime() const override;

    void FireGuns(float frameSeconds);
    void FireRocket();

    bool m_bRocketFired = false;
    float m_fGunTimer = 0.0f; // seconds to the next gun pair
    bool m_bIdleSoundPlayed = false;
};
