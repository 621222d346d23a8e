// A small world for the effect tests: the application (its zone and unit
// lists), a game clock the test steps by hand, the animator and the particle
// manager (no engine particle system), and spies for what the effects hand
// to the game rules.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "Core/Engine/ZK_Engine.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ParticleSystemManager.h"
#include "World/Effects/BL_StopTime.h"

namespace EffectWorld {

struct DamageCall {
    int AttackerClass = 0, DamageKind = 0;
    BLUnit* Target = nullptr;
    float Damage = 0.0f;
};
struct SplashCall {
    int AttackerType = 0, DamageKind = 0;
    D3DXVECTOR3 Point{0.0f, 0.0f, 0.0f};
};
inline std::vector<DamageCall> g_damage;
inline std::vector<SplashCall> g_splash;
inline std::vector<std::string> g_fatal;

class Fixture : public testing::Test {
protected:
    void SetUp() override {
        g_damage.clear();
        g_splash.clear();
        g_fatal.clear();
        Zelkor::ZK.RegisterErrorHandler(
            [](const char* text, const char*) { g_fatal.push_back(text ? text : ""); });
        BLEffectDamage::ApplyDamage = [](BLUnit*, int attackerClass, int kind, BLUnit* target,
                                         float damage, int) {
            g_damage.push_back({attackerClass, kind, target, damage});
        };
        BLEffectDamage::ApplySplashDamage = [](int type, int kind, const D3DXVECTOR3& point) {
            g_splash.push_back({type, kind, point});
        };
        BLExplosion::ClearHistory();
    }
    void TearDown() override {
        Animator.Clear();
        BLEffectDamage::ApplyDamage = nullptr;
        BLEffectDamage::ApplySplashDamage = nullptr;
        BLExplosion::ClearHistory();
        Zelkor::ZK.RegisterErrorHandler(nullptr);
    }

    // One frame of the given game seconds: the clock, then the animator.
    void Step(float seconds) {
        Timer.m_fScaledFrameSeconds = seconds;
        Timer.m_fScaledFrameTicks = seconds * 60.0f;
        Timer.m_fGameTime += seconds;
        Animator.Update(seconds * 60.0f);
        Animator.ClearDrawLists();
    }
    // A zone at the point, started into the application's list.
    BLStopTime* StartZone(const D3DXVECTOR3& at, float radius, float height) {
        auto* zone = new BLStopTime;
        zone->SetPosition(at);
        zone->m_fMaxRadius = radius;
        zone->m_fHeight = height;
        zone->Start(&App.m_StopTimeZones);
        return zone;
    }
    bool IsRunning(const BLBaseObject* object) const {
        for (const BLBaseObject* running : Animator.m_Running)
            if (running == object)
                return true;
        return false;
    }

    // Destroyed in reverse: the animator's objects go before the lists they name.
    BLGameApplication App;
    BLParticleSystemManager Particles;
    BLTimer Timer;
    BLAnimator Animator;
};

} // namespace EffectWorld
