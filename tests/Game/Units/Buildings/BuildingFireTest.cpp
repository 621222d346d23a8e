// A generated barracks with the engine's particle system running: its four
// damage points each get a fire and a smoke emitter, hidden until a draw
// shows them; as health falls more points smoke and then burn where the
// building stands, a building coming up raises only dust, and a deleted
// building takes its emitters with it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_ProcessWorker.h"
#include "Models/Particles/ZK_Particle.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Types/BL_BuildingUnit.h"
#include "World/Effects/BL_ParticleSystemManager.h"

namespace BuildingFireTestFile {

namespace {

using Zelkor::ZK;
using Zelkor::ZKEmitter;
using Zelkor::ZKParticle;

constexpr int Barracks = 19;

class BuildingFireTest : public UnitWorld::Fixture {
protected:
    BuildingFireTest() {
        BLBuildingUnit::ForgetSharedResources();
        // The device first: starting it restarts the engine and its pools.
        StartDevice();
        Particles.CreateMaterials();
        LoadTemplates();
        Worker = std::make_unique<BLProcessWorker>(false);
        Process.m_pWorker = Worker.get();
        AI = std::make_unique<BLAI>();
    }
    ~BuildingFireTest() override {
        // The units give their emitters back while the manager still stands.
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        AI.reset();
        Process.m_pWorker = nullptr;
        BLBuildingUnit::ForgetSharedResources();
    }
    BLBuildingUnit* MakeBarracks() {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(Barracks, "", 0, true);
        auto* building = dynamic_cast<BLBuildingUnit*>(unit);
        EXPECT_NE(building, nullptr);
        if (!building)
            return nullptr;
        App.m_Units.push_back(unit);
        building->SetOwnership(BLOwnership::LocalCounted, 1);
        building->m_iUnitState = BLUnitState::Idle;
        building->SetPosition(D3DXVECTOR3(5000.0f, 0.0f, 5000.0f));
        return building;
    }
    std::string DescriptorOf(ZKEmitter* emitter) const {
        const auto found = Particles.m_EmitterTemplates.find(emitter);
        return found == Particles.m_EmitterTemplates.end()
                   ? std::string()
                   : Particles.GetDescriptorName(found->second);
    }
    BLParticleSystemManager Particles;
    std::unique_ptr<BLProcessWorker> Worker;
    std::unique_ptr<BLAI> AI;
};

TEST_F(BuildingFireTest, EveryDamagePointGetsAHiddenFireAndSmokeEmitter) {
    const int before = ZK.ParticleEngine.GetNumLiveEmitters();
    BLBuildingUnit* building = MakeBarracks();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(building->m_DamagePoints.size(), 4u);
    ASSERT_EQ(building->m_DamageEmitters.size(), 8u);
    for (std::size_t i = 0; i < building->m_DamageEmitters.size(); ++i) {
        SCOPED_TRACE(i);
        ZKEmitter* emitter = building->m_DamageEmitters[i];
        ASSERT_NE(emitter, nullptr);
        EXPECT_NE(emitter, Particles.m_pDummyEmitter);
        const std::string descriptor = DescriptorOf(emitter);
        EXPECT_NE(descriptor.find(i % 2 == 0 ? "LVL3TANKFIRE" : "LVL3BLOWSMOKE1"),
                  std::string::npos)
            << descriptor;
        EXPECT_EQ(emitter->SkipUpdate, 1);
    }
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), before + 8);
    App.m_Units.clear();
    delete building;
    EXPECT_EQ(ZK.ParticleEngine.GetNumLiveEmitters(), before);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(BuildingFireTest, ParticlesRiseFromMorePointsAsHealthFalls) {
    struct Case {
        float Share;     // of the maximum health
        int SmokePoints; // the first points that smoke
        bool Fire;       // whether they burn too
    };
    const Case cases[] = {
        {0.8f, 0, false}, {0.7f, 1, false}, {0.4f, 2, true},
        {0.2f, 4, true},  {0.8f, 0, false}, // repaired: the emitters stop again
    };
    BLBuildingUnit* building = MakeBarracks();
    ASSERT_NE(building, nullptr);
    ASSERT_EQ(building->m_DamageEmitters.size(), 8u);
    const D3DXVECTOR3 home = building->GetPosition();
    const Zelkor::ZKMaterial* fireLook = building->m_DamageEmitters[0]->ParticleType->Material;
    const Zelkor::ZKMaterial* smokeLook = building->m_DamageEmitters[1]->ParticleType->Material;
    ASSERT_NE(fireLook, smokeLook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Share);
        ZK.ParticleEngine.FreeActiveParticles();
        building->m_fHealth = c.Share * building->m_fMaxHealth;
        // Drawn frames as the frame loop runs them, the engine's particle
        // update after each.
        for (int frame = 0; frame < 30; ++frame) {
            Clock(1.0f, 0.1f * static_cast<float>(frame));
            building->Update(1.0f);
            building->Render(0, 1.0f);
            ASSERT_TRUE(building->m_bDrawn);
            ZK.ParticleEngine.Update(1.0f);
        }
        for (std::size_t point = 0; point < 4; ++point) {
            SCOPED_TRACE(point);
            const bool smokes = static_cast<int>(point) < c.SmokePoints;
            const ZKEmitter* fire = building->m_DamageEmitters[2 * point];
            const ZKEmitter* smoke = building->m_DamageEmitters[2 * point + 1];
            // An emitter the update skipped is marked to restart.
            EXPECT_EQ((smoke->Flags & Zelkor::ZK_EMIT_RESTART) == 0, smokes);
            EXPECT_EQ((fire->Flags & Zelkor::ZK_EMIT_RESTART) == 0, smokes && c.Fire);
            if (smokes) {
                // At the point on the roof where the building stands.
                const D3DXMATRIX* at = building->m_DamagePoints[point];
                const D3DXVECTOR3 world(at->_41, at->_42, at->_43);
                EXPECT_EQ(smoke->CurrentPosition, world);
                EXPECT_LT(std::hypot(world.x - home.x, world.z - home.z), 100.0f);
                EXPECT_GT(world.y, home.y);
            }
        }
        int fireParticles = 0, smokeParticles = 0;
        for (const ZKParticle* particle : ZK.ParticleEngine.GetParticlePool()) {
            if (!particle || !particle->Active)
                continue;
            fireParticles += particle->Material == fireLook;
            smokeParticles += particle->Material == smokeLook;
            // They rise from the building, not from the model's origin.
            EXPECT_LT(std::hypot(particle->Position.x - home.x, particle->Position.z - home.z),
                      300.0f);
        }
        EXPECT_EQ(smokeParticles > 0, c.SmokePoints > 0);
        EXPECT_EQ(fireParticles > 0, c.Fire);
    }
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(BuildingFireTest, ABuildingComingUpNeitherSmokesNorBurns) {
    BLBuildingUnit* building = MakeBarracks();
    ASSERT_NE(building, nullptr);
    building->m_fHealth = 0.2f * building->m_fMaxHealth;
    building->m_iUnitState = BLUnitState::BAppear;
    ZK.ParticleEngine.FreeActiveParticles();
    for (int frame = 0; frame < 30; ++frame) {
        Clock(1.0f, 0.1f * static_cast<float>(frame));
        building->Render(0, 1.0f);
        ZK.ParticleEngine.Update(1.0f);
    }
    for (const ZKEmitter* own : building->m_DamageEmitters)
        EXPECT_NE(own->Flags & Zelkor::ZK_EMIT_RESTART, 0u);
    // Only its dust rises.
    const Zelkor::ZKMaterial* fireLook = building->m_DamageEmitters[0]->ParticleType->Material;
    const Zelkor::ZKMaterial* smokeLook = building->m_DamageEmitters[1]->ParticleType->Material;
    int dust = 0;
    for (const ZKParticle* particle : ZK.ParticleEngine.GetParticlePool())
        if (particle && particle->Active) {
            EXPECT_NE(particle->Material, fireLook);
            EXPECT_NE(particle->Material, smokeLook);
            ++dust;
        }
    EXPECT_GT(dust, 0);
}

} // namespace

} // namespace BuildingFireTestFile
