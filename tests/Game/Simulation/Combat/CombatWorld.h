// A small battlefield for the damage and combat tests: the unit world with a
// logic core, plain units placed by the test, prototypes carrying only their
// Damage and SplashRadius, and a unit that records the hits it takes.
#pragma once

#include <memory>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Simulation/Core/BL_DamageIcon.h"
#include "Simulation/Match/BL_Player.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "Units/Types/BL_HumanUnit.h"
#include "Units/Types/BL_SquareAttackTarget.h"

namespace CombatWorld {

struct Hit {
    BLUnit* Attacker;
    float Amount;
    int Flags;
};

// Records every hit before taking it as any unit does.
template <class Base> class Recording : public Base {
public:
    void TakeDamage(BLUnit* attacker, float amount, int flags) override {
        Hits.push_back({attacker, amount, flags});
        Base::TakeDamage(attacker, amount, flags);
    }
    std::vector<Hit> Hits;
};
using Spy = Recording<BLUnit>;
using SpyBunker = Recording<BLBunkerUnit>;

class Fixture : public UnitWorld::Fixture {
protected:
    Fixture() {
        // No worker thread: path requests stay queued where tests count them,
        // and nothing reads a unit after its test deletes it.
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
        new BLAllUnits();
        std::copy(&BLAI::DamageTable[0][0],
                  &BLAI::DamageTable[0][0] + sizeof SavedTable / sizeof(int), &SavedTable[0][0]);
    }
    ~Fixture() override {
        std::copy(&SavedTable[0][0], &SavedTable[0][0] + sizeof SavedTable / sizeof(int),
                  &BLAI::DamageTable[0][0]);
        AI.reset();
        Process.m_pWorker = Process.m_OwnWorker.get();
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
        // The application owns the area targets a test made through it.
        for (BLSquareAttackTarget* target : App.m_SquareTargets)
            delete target;
        App.m_SquareTargets.clear();
    }

    // A prototype of the type with the given Damage and SplashRadius.
    BLUnit* Prototype(int type, float damage, float splash = 0.0f) {
        BLUnit*& prototype = g_pBLAllUnits->m_Prototypes[type];
        if (!prototype)
            prototype = type == 0 ? new BLHumanUnit() : new BLUnit();
        prototype->m_iUnitType = type;
        prototype->m_fDamage = damage;
        prototype->m_fSplashRadius = splash;
        return prototype;
    }
    // A live placed unit of the player at (x, z) in the unit list.
    template <class T = Spy> T* Place(int player, float x, float z, int species = 0) {
        auto* unit = new T();
        unit->SetActiveState(1);
        unit->m_iPlayer = player;
        unit->m_pPlayer = player >= 0 ? Process.GetPlayer(player) : nullptr;
        // The unit list is kept by side: here side and player number agree.
        unit->enCombatSide = player == 0 || player == 1 ? player : 2;
        unit->m_iSpeciesState = species;
        unit->m_bPlaced = true;
        unit->m_fMaxHealth = unit->m_fHealth = 1000.0f;
        unit->SetPosition({x, 0.0f, z});
        App.m_Units.push_back(unit);
        App.SortUnitsBySide();
        return unit;
    }
    std::vector<std::string> IconTexts() const {
        std::vector<std::string> texts;
        for (const BLDamageIcon* icon : AI->m_DamageIcons)
            texts.push_back(icon->m_sText);
        return texts;
    }

    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
    std::int32_t SavedTable[BLAI::ArmourClasses][BLAI::DamageKinds] = {};
};

} // namespace CombatWorld
