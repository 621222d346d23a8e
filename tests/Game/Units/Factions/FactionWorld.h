// A battlefield for the faction classes' tests: the combat world with an
// animator (flashes, lines and beams need one), shooters made from their
// classes with a body whose animation clock the test sets, and a weapon
// frame the test owns. Projectiles, flashes and zones are cleared after each
// test.
#pragma once

#include <memory>
#include <vector>

#include "Game/Simulation/Combat/CombatWorld.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TracerBullet.h"
#include "World/Effects/SE_FireShot.h"
#include "World/Effects/SE_Laser.h"
#include "World/Objects/BL_ChrEntity.h"

namespace FactionWorld {

class Fixture : public CombatWorld::Fixture {
protected:
    Fixture() {
        Animator = std::make_unique<BLAnimator>();
        D3DXMatrixIdentity(&Weapon);
        Weapon._41 = 10.0f;
        Weapon._42 = 120.0f;
        Weapon._43 = 20.0f;
    }
    ~Fixture() override {
        for (BLTracerBullet* shot : App.m_Effects)
            shot->Release();
        App.m_Effects.clear();
        BLTracerBullet::DeleteAll();
        BLTracerRocket::DeleteAll();
        Animator.reset();
        SEFireShot::DeleteAll();
        App.m_StopTimeZones.clear();
    }

    // A live unit of the class for the player at (x, z), with a body.
    template <class T> T* Make(int player, float x, float z) {
        auto* unit = new T("");
        unit->SetActiveState(1);
        unit->m_iPlayer = player;
        unit->m_pPlayer = player >= 0 ? Process.GetPlayer(player) : nullptr;
        unit->enCombatSide = player == 0 || player == 1 ? player : 2;
        unit->m_bPlaced = true;
        unit->m_fMaxHealth = unit->m_fHealth = 1000.0f;
        unit->m_pModel = new BLChrEntity();
        unit->SetPosition({x, 0.0f, z});
        App.m_Units.push_back(unit);
        App.SortUnitsBySide();
        return unit;
    }
    // The shooter attacks the target: its enemy, the point it aims at, and
    // the action playing from its start.
    static void Aim(BLUnit* shooter, BLUnit* target, int action = 10) {
        shooter->SetCurrentEnemy(target);
        shooter->m_vTargetPosition = target->GetPosition();
        shooter->PlayAnimation(action, false, 1.0f);
        shooter->m_iActionMode = 2;
    }
    // One frame of the shooter at that animation time.
    static void Frame(BLUnit* shooter, float seconds, float ticks = 1.0f) {
        shooter->m_pModel->m_fAnimTime = seconds;
        shooter->Render(0, ticks);
    }
    template <class T> std::vector<T*> Running() const {
        std::vector<T*> found;
        for (BLBaseObject* object : Animator->m_Running)
            if (auto* t = dynamic_cast<T*>(object))
                found.push_back(t);
        return found;
    }

    std::unique_ptr<BLAnimator> Animator;
    D3DXMATRIX Weapon;
};

} // namespace FactionWorld
