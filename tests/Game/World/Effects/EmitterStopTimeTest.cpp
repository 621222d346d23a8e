// Effect emitters (smoke of a blast, a fire, a trail) stand still inside a
// stop-time zone like the level's placed systems, and run on once it is gone.
#include <gtest/gtest.h>

#include "EffectWorld.h"
#include "Models/Particles/ZK_Particle.h"

namespace {

using Zelkor::ZKEmitter;

class EmitterStopTimeTest : public EffectWorld::Fixture {
protected:
    void SetUp() override {
        EffectWorld::Fixture::SetUp();
        Particles.CreateMaterials();
        ASSERT_NE(Particles.m_pParticleSystem, nullptr);
    }
    ZKEmitter* At(const D3DXVECTOR3& position) {
        ZKEmitter* emitter = Particles.CreateEmitterAt(position, 2);
        EXPECT_NE(emitter, Particles.m_pDummyEmitter);
        return emitter;
    }
};

TEST_F(EmitterStopTimeTest, EmittersInsideAZoneFreezeAndThawWhenItGoes) {
    BLStopTime* zone = StartZone(D3DXVECTOR3(1000, 0, 0), 400.0f, 400.0f);
    zone->m_fRadius = 400.0f;
    const struct {
        D3DXVECTOR3 Position;
        bool Skipped;
        int Frozen; // the byte while the zone stands
    } cases[] = {
        {{1000, 0, 0}, false, 1},    // the centre
        {{1399, 5000, 0}, false, 1}, // inside the cylinder at any height
        {{1000, 0, -399}, false, 1}, // the edge, across
        {{1401, 0, 0}, false, 0},    // just outside
        {{-3000, 0, 0}, false, 0},   // far away
        {{1000, 0, 0}, true, 0},     // culled this frame: keeps its byte
    };
    std::vector<ZKEmitter*> emitters;
    for (const auto& c : cases) {
        ZKEmitter* emitter = At(c.Position);
        emitter->SkipUpdate = c.Skipped ? 1 : 0;
        emitters.push_back(emitter);
    }
    Particles.Update(0.1f);
    for (std::size_t i = 0; i < emitters.size(); ++i)
        EXPECT_EQ(emitters[i]->Freeze, cases[i].Frozen) << i;
    EXPECT_EQ(Particles.m_pDummyEmitter->Freeze, 0);

    // Still standing: the next frame answers the same.
    Particles.Update(0.1f);
    for (std::size_t i = 0; i < emitters.size(); ++i)
        EXPECT_EQ(emitters[i]->Freeze, cases[i].Frozen) << i;

    // A culled emitter that was frozen stays so while culled, and thaws once
    // it is shown again after the zone has gone.
    emitters[0]->SkipUpdate = 1;
    delete zone;
    Particles.Update(0.1f);
    EXPECT_EQ(emitters[0]->Freeze, 1);
    for (std::size_t i = 1; i < emitters.size(); ++i)
        EXPECT_EQ(emitters[i]->Freeze, 0) << i;
    emitters[0]->SkipUpdate = 0;
    Particles.Update(0.1f);
    EXPECT_EQ(emitters[0]->Freeze, 0);
    for (ZKEmitter* emitter : emitters)
        Particles.RemoveEmitter(emitter);
}

TEST_F(EmitterStopTimeTest, AnEmitterStartedInsideAZoneFreezesOnItsFirstFrame) {
    ZKEmitter* outside = At(D3DXVECTOR3(0, 0, 0));
    Particles.Update(0.1f);
    EXPECT_EQ(outside->Freeze, 0);
    BLStopTime* zone = StartZone(D3DXVECTOR3(0, 0, 0), 50.0f, 100.0f);
    ZKEmitter* inside = At(D3DXVECTOR3(20, 300, 20));
    Particles.Update(0.1f);
    EXPECT_EQ(outside->Freeze, 1);
    EXPECT_EQ(inside->Freeze, 1);
    // The emitter moves out with what carries it.
    inside->CurrentPosition = D3DXVECTOR3(200, 0, 0);
    Particles.Update(0.1f);
    EXPECT_EQ(inside->Freeze, 0);
    EXPECT_EQ(outside->Freeze, 1);
    delete zone;
    Particles.Update(0.1f);
    EXPECT_EQ(outside->Freeze, 0);
    Particles.RemoveEmitter(outside);
    Particles.RemoveEmitter(inside);
}

} // namespace
