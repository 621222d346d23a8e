// The particle engine without a device: pools and their free-slot stacks,
// the emitter phase (emission count, path spreading, bursts, time limits),
// the particle phase (fading, drag, colour keys, animation, freeze and skip
// through linked emitters), the order of the draw batches and which batch
// each neighbouring particle joins.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace ParticleEngineTestFile {

namespace {

using namespace Zelkor;

// Filled by RecordFatal, which SetUp registers as the error handler. SetUp also clears the list,
// so index 0 is the first error raised during the current test.
std::vector<std::string> g_fatal;
void RecordFatal(const char* text, const char* caption) {
    g_fatal.push_back(std::string(text) + "/" + caption);
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// The engine under test is the global ZK.ParticleEngine, which outlives each fixture. SetUp
// therefore builds small pools in it and TearDown takes them down again, along with every pointer
// and counter that could carry over into the next test.
class ParticleEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_fatal.clear();
        ZK.RegisterErrorHandler(RecordFatal);
        texture.Width = 4, texture.Height = 2;
        material.SetTexture(0, &texture);
        material.SetRenderMethod(ZKParticleEngine::MethodAlpha);
        // The first particle type and the first emitter type allocated get number 0, which
        // SetParticleType(0) and CreateEmitter(0, ...) rely on.
        type = system.AllocateParticleType();
        type->SetMaterial(&material);
        emitterType = system.AllocateEmitterType();
        emitterType->SetParticleType(0);
        // Eight particle slots, four quads and four emitter slots. Several tests count on these
        // sizes to fill a pool exactly, so changing them changes the expected numbers further
        // down.
        engine().AllocParticles(8, 4);
        engine().AllocEmitters(4);
        engine().SetActiveParticleSystem(&system);
        emitterType->SetParticleType(0);
    }
    void TearDown() override {
        engine().FreeParticles();
        engine().FreeEmitters();
        // The engine holds a bare pointer to the fixture's own system, which is destroyed with the
        // fixture, so the pointer has to go first.
        engine().ActiveSystem = nullptr;
        engine().LiveEmitters = engine().LiveParticles = 0;
        // The batch tests point this at a camera local to their test body, so it must be null
        // before another test calls Update.
        ZK.CurrentCamera = nullptr;
        ZK.RegisterErrorHandler(nullptr);
    }
    static ZKParticleEngine& engine() { return ZK.ParticleEngine; }
    // Creates a particle straight from the fixture's type, without an emitter and without going
    // through the active system. Gives null when the pool is full or the type has no texture.
    // Position and velocity are parameters of this call, so their addresses are valid only until
    // it returns.
    ZKParticle* Spawn(D3DXVECTOR3 at = {0, 0, 0}, D3DXVECTOR3 velocity = {0, 0, 0}) {
        return engine().CreateParticle(type, &at, &velocity);
    }
    // Starts emitter type 0 of whichever system is active at the time, not necessarily the
    // fixture's. The slot number returned by CreateEmitter is turned into the pooled record, and a
    // refusal (-1) into null.
    ZKEmitter* Start(D3DXVECTOR3 at = {0, 0, 0}) {
        const D3DXVECTOR3 still(0, 0, 0);
        const long slot = engine().CreateEmitter(0, &at, &still, Identity());
        return slot < 0 ? nullptr : engine().EmitterPool[std::size_t(slot)];
    }
    // Lists particles in slot order, not in order of creation. The two agree only while slots are
    // handed out in rising order, as from a fresh pool.
    std::vector<ZKParticle*> Live() const {
        std::vector<ZKParticle*> live;
        for (ZKParticle* p : engine().ParticlePool)
            if (p->Active)
                live.push_back(p);
        return live;
    }
    // What Render leaves behind: every batch emptied.
    static void Drawn() {
        // Tests that look at Queued after several updates call it in between, so that the sum
        // covers the latest Update alone.
        for (ZK_PARTICLE_BATCH* b : engine().Batches)
            b->Particles.clear();
    }
    int Queued() const {
        int n = 0;
        for (const ZK_PARTICLE_BATCH* b : engine().Batches)
            n += int(b->Particles.size());
        return n;
    }

    ZKTexture texture;
    ZKMaterial material;
    ZKParticleSystem system;
    // Both records are handed out by the system and are not deleted by the fixture.
    ZKParticle* type = nullptr;
    ZKEmitter* emitterType = nullptr;
};

TEST_F(ParticleEngineTest, FullPoolsRefuseWithoutCountingAndSlotsComeBackLastInFirstOut) {
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(Spawn(), nullptr);
    // A fresh pool hands out its slots from 0 upwards.
    EXPECT_EQ(engine().ParticlePool[0]->SlotNumber, 0);
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(engine().GetNumLiveParticles(), 8);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(engine().CreateEmitter(0, nullptr, nullptr, Identity()), i);
    // The fifth request finds no free slot. A refusal must leave the live count at 4, just as the
    // refused ninth particle left it at 8.
    EXPECT_EQ(engine().CreateEmitter(0, nullptr, nullptr, Identity()), -1);
    EXPECT_EQ(engine().GetNumLiveEmitters(), 4);

    // After these removals the free stack holds 1 and then 3, so the next emitters get 3 and then
    // 1. Were slot 1 pushed twice, the stack would hold three entries and two live emitters could
    // end up sharing one record.
    engine().RemoveEmitter(1);
    engine().RemoveEmitter(1); // pushed once only
    engine().RemoveEmitter(3);
    EXPECT_EQ(engine().FreeEmitterSlots.size(), 2u);
    EXPECT_EQ(engine().GetNumLiveEmitters(), 2);
    EXPECT_EQ(engine().CreateEmitter(0, nullptr, nullptr, Identity()), 3);
    EXPECT_EQ(engine().CreateEmitter(0, nullptr, nullptr, Identity()), 1);

    // The same stack order for particles: 2 is freed before 5, so 5 is reused first.
    engine().RemoveParticle(2);
    engine().RemoveParticle(5);
    EXPECT_EQ(Spawn()->SlotNumber, 5);
    EXPECT_EQ(Spawn()->SlotNumber, 2);
}

TEST_F(ParticleEngineTest, CreateEmitterRefusesATypeNumberOutsideTheActiveSystem) {
    // The system has one emitter type, so 0 is the only valid number; 1 and -1 lie just outside on
    // either side.
    EXPECT_EQ(engine().CreateEmitter(1, nullptr, nullptr, Identity()), -1);
    EXPECT_EQ(engine().CreateEmitter(-1, nullptr, nullptr, Identity()), -1);
    engine().ActiveSystem = nullptr;
    EXPECT_EQ(engine().CreateEmitter(0, nullptr, nullptr, Identity()), -1);
    EXPECT_EQ(engine().GetNumLiveEmitters(), 0);
    // The checks have to come before a slot is taken, or each refused call would cost the pool a
    // slot for good.
    EXPECT_EQ(engine().FreeEmitterSlots.size(), 4u);
}

TEST_F(ParticleEngineTest, NullSystemIsAFatalErrorAndATypeWithoutTextureNeverSpawns) {
    engine().SetActiveParticleSystem(nullptr);
    ASSERT_EQ(g_fatal.size(), 1u);
    // RecordFatal joins text and caption with a slash, so the part after the slash is the caption,
    // a single space.
    EXPECT_EQ(g_fatal[0], "Particle System not initialized in SetActiveParticleSystem/ ");
    // Two ways to be without a texture: a material whose first texture is null, and no material at
    // all. Both must be refused without raising the live count.
    material.SetTexture(0, nullptr);
    EXPECT_EQ(Spawn(), nullptr);
    type->SetMaterial(nullptr);
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(engine().GetNumLiveParticles(), 0);
}

TEST_F(ParticleEngineTest, StartedEmitterTakesItsPlaceAndTheActiveSystem) {
    // Set before the emitter is created, because starting it is what takes the limit over as its
    // Life.
    emitterType->SetTimeLimit(30);
    const D3DXVECTOR3 at(1, 2, 3), velocity(0, 1, 0);
    const long slot = engine().CreateEmitter(0, &at, &velocity, Identity());
    ZKEmitter* e = engine().EmitterPool[std::size_t(slot)];
    EXPECT_EQ(e->EmitterType, emitterType);
    EXPECT_EQ(e->Origin, at);
    // The previous position starts equal to the origin, so the path along which spawns are spread
    // has no length at first.
    EXPECT_EQ(e->PreviousPosition, at);
    EXPECT_EQ(e->Velocity, velocity);
    EXPECT_EQ(e->Bone, -1);
    EXPECT_EQ(e->Life, 30.0f);
    EXPECT_EQ(e->ParticleSystem, &system);
    EXPECT_TRUE(e->Flags & ZK_EMIT_RESTART);
    EXPECT_EQ(e->Active, 1);
}

TEST_F(ParticleEngineTest, DelayFiveOverTwelveTicksEmitsTwiceAndKeepsTwo) {
    emitterType->SetDelay(5);
    ZKEmitter* e = Start();
    engine().Update(12);
    // Emissions fall due at ticks 5 and 10, one particle each. The remaining 2 ticks stay in
    // EmissionTime and count towards the next emission.
    EXPECT_EQ(engine().GetNumLiveParticles(), 2);
    EXPECT_FLOAT_EQ(e->EmissionTime, 2.0f);
}

TEST_F(ParticleEngineTest, SpawnsSpreadEvenlyAlongTheEmittersPath) {
    emitterType->SetDelay(1);
    emitterType->SetMovement(true);
    ZKEmitter* e = Start({0, 0, 0});
    engine().Update(1); // the restart puts the previous position where it starts
    // Removes the particle emitted during the restart step, so only the four from the moving step
    // are measured.
    engine().FreeActiveParticles();
    e->Velocity = {8, 0, 0};
    // Four ticks at a delay of 1 give four emissions. The velocity is applied once for the whole
    // step, so the path runs from 0 to 8; multiplied by the ticks it would run to 32 and the
    // spawns would land at 8, 16, 24 and 32.
    engine().Update(4);
    std::vector<float> xs;
    for (ZKParticle* p : Live())
        xs.push_back(p->Position.x);
    EXPECT_EQ(xs, (std::vector<float>{2, 4, 6, 8})); // a quarter, a half, ... of 0 to 8
}

TEST_F(ParticleEngineTest, SingleBurstWithAndWithoutKeep) {
    // A limit of 1 means one burst: all particles come out in a single update and the emitter is
    // finished. Two emitters with three particles each make 6, which still fits the pool of 8.
    emitterType->SetTimeLimit(1);
    emitterType->SetNumParticles(3);
    ZKEmitter* kept = Start();
    kept->Flags |= ZK_EMIT_KEEP;
    ZKEmitter* gone = Start();
    engine().Update(1);
    EXPECT_EQ(engine().GetNumLiveParticles(), 6);
    EXPECT_TRUE(kept->Active);
    // With the keep flag the finished emitter holds on to its slot and is only disabled; without
    // it the slot is released.
    EXPECT_TRUE(kept->Flags & ZK_EMIT_DISABLED);
    EXPECT_FALSE(gone->Active);
    EXPECT_EQ(engine().GetNumLiveEmitters(), 1);
    engine().Update(5); // disabled: emits no more
    EXPECT_EQ(engine().GetNumLiveParticles(), 6);
}

TEST_F(ParticleEngineTest, TimeLimitedEmitterEndsWhenItsLifeRunsOut) {
    emitterType->SetTimeLimit(3);
    ZKEmitter* e = Start();
    engine().Update(2);
    EXPECT_TRUE(e->Active);
    // Life goes from 3 to 1 and then to 0. Reaching exactly zero already ends the emitter.
    engine().Update(1);
    EXPECT_FALSE(e->Active);
}

TEST_F(ParticleEngineTest, AlphaIsCappedAndAFadedParticleIsRemoved) {
    // 250 + 10 would be 260 after one tick, so the cap at 255 applies. The capped value is also
    // found in the material's colour after the update.
    type->SetAlpha(250, 10);
    ZKParticle* up = Spawn();
    engine().Update(1);
    EXPECT_EQ(up->Alpha, 255.0f);
    EXPECT_EQ(material.Color.a, 255.0f);
    engine().FreeActiveParticles();
    // The change is per tick: two ticks take 250 down to 50, which is still visible, and the third
    // takes it to -50, which removes the particle.
    type->AlphaDelta = -100;
    ZKParticle* down = Spawn();
    engine().Update(2);
    EXPECT_TRUE(down->Active);
    engine().Update(1);
    EXPECT_FALSE(down->Active);
}

TEST_F(ParticleEngineTest, DragDampsOnlyTheHorizontalVelocity) {
    type->SetDrag(0.5f);
    ZKParticle* p = Spawn({0, 0, 0}, {4, 4, -8});
    // Drag is applied once per update whatever its length: x goes from 4 to 2 and z from -8 to -4
    // despite the five ticks. Applied per tick, x would be down to 0.125.
    engine().Update(5);
    EXPECT_FLOAT_EQ(p->Velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(p->Velocity.y, 4.0f);
    EXPECT_FLOAT_EQ(p->Velocity.z, -4.0f);
}

TEST_F(ParticleEngineTest, ColourKeysFollowTheRemainingLife) {
    // Keys are ordered by falling remaining life: red at 60, green at 30, blue at 0. Life 45 lies
    // halfway between the first two and gives 127.5 of each, 15 does the same for green and blue,
    // and 70 lies above the first key and takes plain red. Life 0 is expected to give black, not
    // the last key's blue.
    type->SetColorCycle(3);
    type->SetColor(0, 255, 0, 0, 60);
    type->SetColor(1, 0, 255, 0, 30);
    type->SetColor(2, 0, 0, 255, 0);
    struct Case {
        float life;
        float r, g, b;
    };
    for (const Case& c : {Case{45, 127.5f, 127.5f, 0}, Case{70, 255, 0, 0}, Case{0, 0, 0, 0},
                          Case{15, 0, 127.5f, 127.5f}}) {
        SCOPED_TRACE(c.life);
        ZKParticle* p = Spawn();
        p->Life = c.life;
        // A step of zero ticks evaluates the colour without using up any of the Life just set.
        engine().Update(0);
        EXPECT_FLOAT_EQ(p->Red, c.r);
        EXPECT_FLOAT_EQ(p->Green, c.g);
        EXPECT_FLOAT_EQ(p->Blue, c.b);
        engine().FreeActiveParticles();
    }
    // Every key in use at or above the remaining life: the search stops at
    // the colour count and the last key holds.
    type->SetColor(1, 0, 255, 0, 50);
    type->SetColor(2, 0, 0, 255, 40);
    // Key 3 lies beyond the colour count of 3. Its time 0 is below the life of 20, so a search
    // ignoring the count would settle on it and blend blue halfway towards 9, leaving red at 4.5
    // instead of 0.
    type->SetColor(3, 9, 9, 9, 0);
    ZKParticle* p = Spawn();
    p->Life = 20;
    engine().Update(0);
    EXPECT_EQ(p->Blue, 255.0f);
    EXPECT_EQ(p->Red, 0.0f);
}

TEST_F(ParticleEngineTest, WithoutColourCycleTheColourIsWhite) {
    ZKParticle* p = Spawn();
    engine().Update(1);
    EXPECT_EQ(p->Red, 255.0f);
    EXPECT_EQ(p->Green, 255.0f);
    EXPECT_EQ(p->Blue, 255.0f);
}

TEST_F(ParticleEngineTest, NonLoopingAnimationEndsWhenItWouldPassTheLastFrame) {
    // Frames 1 to 4 at two ticks each, without looping. Three updates of two ticks reach frame 4,
    // and the fourth would need frame 5, so the particle ends.
    type->SetAnimation(1, 4, 2, 0);
    ZKParticle* p = Spawn();
    EXPECT_EQ(p->Frame, 1);
    EXPECT_EQ(p->ParticleSystem, &system);
    for (int frame = 2; frame <= 4; ++frame) {
        engine().Update(2);
        ASSERT_TRUE(p->Active);
        EXPECT_EQ(p->Frame, frame);
    }
    engine().Update(2);
    EXPECT_FALSE(p->Active);
    type->Flags |= ZK_PART_ANIM_LOOP;
    ZKParticle* loop = Spawn();
    // Eight ticks are four frame steps, exactly one round of the four frames, so the loop is back
    // on frame 1.
    engine().Update(8);
    EXPECT_TRUE(loop->Active);
    EXPECT_EQ(loop->Frame, 1);
}

TEST_F(ParticleEngineTest, SingleUpdateAndTimeLimitAgeParticles) {
    // With a limit of 1 the particle is queued for drawing and removed within the same Update, so
    // it is inactive afterwards and yet shows once.
    type->SetTimeLimit(1);
    ZKParticle* once = Spawn();
    engine().Update(1);
    EXPECT_FALSE(once->Active);
    EXPECT_EQ(Queued(), 1); // drawn in its one update
    type->Flags = 0;
    type->SetTimeLimit(3);
    ZKParticle* p = Spawn();
    engine().Update(2);
    EXPECT_TRUE(p->Active);
    engine().Update(1);
    EXPECT_FALSE(p->Active);
}

TEST_F(ParticleEngineTest, NullDrawProcedureIsSkippedAndASetOneRunsBeforeQueueing) {
    // The lambda captures nothing, so its counter has to be static. It is reset because a static
    // keeps its value when the test is run repeatedly in one process.
    static int calls = 0;
    calls = 0;
    Spawn();
    engine().Update(1);
    EXPECT_EQ(Queued(), 1);
    engine().FreeActiveParticles();
    type->SetDrawProc([](void* p) {
        ++calls;
        static_cast<ZKParticle*>(p)->Alpha = 77;
    });
    ZKParticle* p = Spawn();
    engine().Update(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p->Alpha, 77.0f);
}

TEST_F(ParticleEngineTest, FreezeHoldsAndSkipHidesLinkedParticlesAlsoAfterSlotReuse) {
    type->SetMovement(1);
    type->SetTimeLimit(100);
    emitterType->SetDelay(1);
    ZKEmitter* e = Start();
    e->Flags |= ZK_EMIT_LINK_PARTICLES;
    e->Velocity = {0, 0, 0};
    engine().Update(1);
    ASSERT_EQ(Live().size(), 1u);
    ZKParticle* linked = Live()[0];
    EXPECT_EQ(linked->Emitter, e);
    linked->Velocity = {1, 0, 0};
    // The unlinked particle is the control: it must go on moving while the linked one is held.
    ZKParticle* free = Spawn({0, 0, 0}, {1, 0, 0});
    const float life = linked->Life;

    // Freezing stops movement and ageing of linked particles and also the emission itself, which
    // is why the live count stays at 2 even though a delay of 1 would be due.
    e->SetFreeze(true);
    Drawn();
    engine().Update(1);
    EXPECT_EQ(linked->Position.x, 0.0f);
    EXPECT_EQ(linked->Life, life);
    EXPECT_EQ(free->Position.x, 1.0f);
    EXPECT_EQ(Queued(), 2); // frozen particles are still drawn
    EXPECT_EQ(engine().GetNumLiveParticles(), 2);

    e->SetFreeze(false);
    // Unlike a freeze, a skip also keeps linked particles out of the batches, leaving only the
    // free one queued.
    e->SetSkipUpdate(true);
    Drawn();
    engine().Update(1);
    EXPECT_EQ(linked->Position.x, 0.0f);
    EXPECT_EQ(free->Position.x, 2.0f);
    EXPECT_EQ(Queued(), 1); // neither changed nor drawn

    // The slot passes to a new emitter: its bytes now govern the particle.
    engine().RemoveEmitter(std::uint16_t(e->SlotNumber));
    ZKEmitter* next = Start();
    // The freed slot is on top of the stack, so the new emitter gets the same record. The
    // particle's link is a pointer to that record and still refers to it after the change of
    // owner.
    ASSERT_EQ(next, e);
    // Keeps the new emitter from spawning. The particle then moves from 0 to 1, which shows that
    // the skip set on the previous emitter did not survive the reuse.
    next->SetEnabled(0);
    engine().Update(1);
    EXPECT_EQ(linked->Position.x, 1.0f);
    next->SetFreeze(true);
    engine().Update(1);
    EXPECT_EQ(linked->Position.x, 1.0f);
}

TEST_F(ParticleEngineTest, ActiveSystemAfterAnUpdateIsTheLastEmittingOne) {
    ZKParticleSystem other;
    ZKParticle* otherType = other.AllocateParticleType();
    otherType->SetMaterial(&material);
    ZKEmitter* otherEmitter = other.AllocateEmitterType();
    Start();
    // Must come before the second Start, which takes type 0 from the active system.
    engine().SetActiveParticleSystem(&other);
    otherEmitter->SetParticleType(0);
    Start();
    engine().SetActiveParticleSystem(&system);
    engine().Update(1);
    // Updating an emitter makes its own system the active one. The emitter of the other system has
    // the later slot, so its system remains active, although the fixture's was set just before the
    // update.
    EXPECT_EQ(engine().ActiveSystem, &other);
    // The emitter and its particles belong to a system local to this body, so they are released
    // before it is destroyed.
    engine().FreeActiveEmitters();
    engine().FreeActiveParticles();
}

TEST_F(ParticleEngineTest, UpdateEmitterTypeCopiesTheChangedSettings) {
    ZKEmitter* e = Start();
    // Differs from the type's limit, so the 40 expected below can only come from the copy.
    e->Life = 1;
    emitterType->SetNumParticles(3);
    emitterType->SetTimeLimit(40);
    emitterType->SetDelay(4);
    emitterType->SetRandomVelocity(2);
    e->Flags |= ZK_EMIT_SPRAY; // the type has none: switched off
    // Set on the live emitter only. Unlike the spray flag, gravity is left alone by the copy and
    // is still on afterwards, although the type never had it.
    e->SetGravity(-1);
    engine().UpdateEmitterType(emitterType);
    EXPECT_EQ(e->NumParticles, 3);
    EXPECT_EQ(e->Life, 40.0f);
    EXPECT_EQ(e->Delay, 4.0f);
    EXPECT_EQ(e->RandomVelocity, 2.0f);
    EXPECT_TRUE(e->Flags & ZK_EMIT_RANDOM_VELOCITY);
    EXPECT_TRUE(e->Flags & ZK_EMIT_TIME_LIMIT);
    EXPECT_FALSE(e->Flags & ZK_EMIT_SPRAY);
    EXPECT_FALSE(e->Flags & ZK_EMIT_ROTATION);
    EXPECT_TRUE(e->Flags & ZK_EMIT_GRAVITY);
}

// Batch order: refraction batches lead (newest first), the others follow by
// falling cell, and within a cell alpha batches come before additive ones.
TEST_F(ParticleEngineTest, BatchesFollowMethodAndFallingCell) {
    // The camera stands at the origin and looks along +z, so a particle's z is its depth. With
    // cells of 100, depth 50 falls in cell 0, 150 and 160 in cell 1, 250 in cell 2 and 350 in cell
    // 3.
    ZKCamera camera;
    camera.SetPosition({0, 0, 0});
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1, 1, 100000);
    camera.CalculatePlanes(1, &view, &projection);
    ZK.CurrentCamera = &camera;
    engine().SetSortingCellSize(100);

    ZKTexture other;
    other.Width = other.Height = 2;
    struct Particle {
        int method;
        float z;
        ZKTexture* texture;
    };
    const std::vector<Particle> particles = {
        {40, 150, &texture}, {134, 150, &texture}, {134, 350, &texture}, {106, 150, &texture},
        {40, 150, &other},   {40, 250, &texture},  {106, 50, &texture},  {40, 160, &texture}};
    // Held by unique_ptr so that the addresses handed to SetMaterial stay valid while the vector
    // grows. Each particle gets a material of its own, yet the ones at 150 and 160 share a batch:
    // texture, method and cell decide, not the material.
    std::vector<std::unique_ptr<ZKMaterial>> materials;
    for (const Particle& s : particles) {
        materials.push_back(std::make_unique<ZKMaterial>());
        materials.back()->SetTexture(0, s.texture);
        materials.back()->SetRenderMethod(s.method);
        type->SetMaterial(materials.back().get());
        Spawn({0, 0, s.z});
    }
    engine().Update(1);
    std::vector<std::string> order;
    // Each label reads method@cell, an "o" for the other texture, then x and the number of
    // particles.
    for (const ZK_PARTICLE_BATCH* b : engine().GetBatches())
        order.push_back(std::to_string(b->RenderMethod) + "@" + std::to_string(b->Cell) +
                        (b->Texture == &other ? "o" : "") + "x" +
                        std::to_string(b->Particles.size()));
    // Both 106 batches lead, with the one made later first, although it has the lower cell. The
    // rest fall from cell 3 to 1. Inside cell 1 the method 40 batches precede 134, and of those
    // two the later one, with the other texture, comes first.
    EXPECT_EQ(order, (std::vector<std::string>{"106@0x1", "106@1x1", "134@3x1", "40@2x1", "40@1ox1",
                                               "40@1x2", "134@1x1"}));
    EXPECT_TRUE(engine().BatchesReady);

    // Behind the camera nothing is queued.
    engine().FreeActiveParticles();
    // Empties the batches of the first part, so a count of 0 proves that the new particle was not
    // queued.
    Drawn();
    Spawn({0, 0, -500});
    engine().Update(1);
    EXPECT_EQ(Queued(), 0);
    EXPECT_FALSE(engine().BatchesReady);
}

// Particles queued one after another join the batch of their own key even
// where a neighbour's batch differs only in texture, method or cell.
TEST_F(ParticleEngineTest, NeighboursJoinOnlyTheBatchOfTheirOwnKey) {
    ZKCamera camera;
    camera.SetPosition({0, 0, 0});
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1, 1, 100000);
    camera.CalculatePlanes(1, &view, &projection);
    ZK.CurrentCamera = &camera;
    engine().SetSortingCellSize(100);
    ZKTexture other;
    other.Width = other.Height = 2;
    struct Kind {
        int Method;
        float Z;
        ZKTexture* Texture;
    };
    // Each of the other kinds differs from the first in exactly one part of the key: texture,
    // method, or cell (250 falls in cell 2 instead of 1).
    const Kind a{40, 150, &texture}, otherTexture{40, 150, &other}, add{134, 150, &texture},
        far{40, 250, &texture};
    // Alternating kinds break any shortcut that simply reuses the previous particle's batch. The
    // last sequence mixes runs, where reuse is right, with a return to an earlier batch.
    const std::vector<std::vector<Kind>> sequences = {
        {a, otherTexture, a, otherTexture},
        {a, add, a, add},
        {a, far, a, far},
        {a, a, otherTexture, otherTexture, a},
    };
    for (const std::vector<Kind>& sequence : sequences) {
        SCOPED_TRACE(sequence.size());
        engine().FreeActiveParticles();
        // Fresh pools for each sequence, so that the batches found and the total counted below
        // belong to this sequence only.
        engine().FreeParticles();
        engine().AllocParticles(8, 4);
        std::vector<std::unique_ptr<ZKMaterial>> materials;
        std::vector<ZKParticle*> spawned;
        for (const Kind& k : sequence) {
            materials.push_back(std::make_unique<ZKMaterial>());
            materials.back()->SetTexture(0, k.Texture);
            materials.back()->SetRenderMethod(k.Method);
            type->SetMaterial(materials.back().get());
            spawned.push_back(Spawn({0, 0, k.Z}));
        }
        engine().Update(1);
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const ZK_PARTICLE_BATCH* home = nullptr;
            for (const ZK_PARTICLE_BATCH* b : engine().GetBatches())
                if (std::count(b->Particles.begin(), b->Particles.end(), spawned[i]))
                    home = b;
            ASSERT_NE(home, nullptr) << i;
            EXPECT_EQ(home->Texture, sequence[i].Texture) << i;
            EXPECT_EQ(home->RenderMethod, sequence[i].Method) << i;
            EXPECT_EQ(home->Cell, int(sequence[i].Z / 100)) << i;
        }
        // Each particle was found in some batch above. With the total equal to the number spawned,
        // none can be queued twice.
        EXPECT_EQ(Queued(), int(sequence.size()));
        // The materials of this round are destroyed at the end of the loop body while the type
        // lives on, so it goes back to the fixture's material first.
        type->SetMaterial(&material);
    }
}

// Pools are sized by what a 16-bit slot number can name, and allocating
// again replaces the earlier pool instead of adding to it.
TEST_F(ParticleEngineTest, PoolSizesAreBoundedAndAllocatingAgainReplaces) {
    struct Case {
        long Asked, Quads;
        int Slots, QuadCapacity;
    };
    // Negative requests become empty pools and anything above 65536 is cut to it, since 16 bits
    // can name slots 0 to 65535. The quad capacity is bounded separately in the same way: 70000
    // becomes 65536, while 2048 stays.
    const Case cases[] = {
        {8, 4, 8, 4},
        {-5, -1, 0, 0},
        {65536, 70000, 65536, 65536},
        {1L << 40, 2048, 65536, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked);
        engine().AllocParticles(c.Asked, c.Quads);
        engine().AllocEmitters(c.Asked);
        EXPECT_EQ(engine().ParticlePoolSize, c.Slots);
        EXPECT_EQ(engine().GetParticlePool().size(), std::size_t(c.Slots));
        EXPECT_EQ(engine().FreeParticleSlots.size(), std::size_t(c.Slots));
        EXPECT_EQ(engine().QuadCapacity, c.QuadCapacity);
        EXPECT_EQ(engine().EmitterPool.size(), std::size_t(c.Slots));
        EXPECT_EQ(engine().FreeEmitterSlots.size(), std::size_t(c.Slots));
    }
    // Every slot of the replacing pool is a live record of its own.
    engine().AllocParticles(3, 3);
    engine().AllocEmitters(2);
    int spawned = 0;
    // Spawns until the pool refuses. If the new pool were added to the previous one, far more than
    // 3 would succeed.
    while (Spawn())
        ++spawned;
    EXPECT_EQ(spawned, 3);
    for (std::size_t i = 0; i < engine().GetParticlePool().size(); ++i)
        EXPECT_EQ(engine().GetParticlePool()[i]->SlotNumber, i);
    EXPECT_NE(Start(), nullptr);
    EXPECT_NE(Start(), nullptr);
    EXPECT_EQ(Start(), nullptr);
}

// A step too large to count down tick by tick still ends: emitters emit a
// bounded number of times and keep less than one delay, one-shot animations
// end and loops land on a frame of their loop.
TEST_F(ParticleEngineTest, HugeStepsEnd) {
    // At 1e9 neighbouring floats are 64 apart, so taking off a two-tick frame rounds back to the
    // same value, and infinity never shrinks at all. A loop counting down in such steps would not
    // end.
    const float steps[] = {1e9f, 1e30f, std::numeric_limits<float>::infinity()};
    for (const float dt : steps) {
        SCOPED_TRACE(dt);
        engine().FreeActiveParticles();
        engine().FreeActiveEmitters();
        ZKParticle looping, oneShot;
        for (ZKParticle* t : {&looping, &oneShot}) {
            t->SetMaterial(&material);
            // The last argument is true only for the looping one, so the two differ in nothing but
            // that. Both show frames 3 to 6 at two ticks each.
            t->SetAnimation(3, 6, 2, t == &looping);
        }
        ZKParticle* loop = engine().CreateParticle(&looping, nullptr, nullptr);
        ZKParticle* once = engine().CreateParticle(&oneShot, nullptr, nullptr);
        ASSERT_TRUE(loop && once);
        emitterType->SetNumParticles(3);
        ZKEmitter* e = Start();
        ASSERT_NE(e, nullptr);
        engine().Update(dt);
        EXPECT_TRUE(loop->Active);
        EXPECT_GE(loop->Frame, 3);
        EXPECT_LE(loop->Frame, 6);
        EXPECT_LT(loop->FrameTime, 2.0f);
        EXPECT_FALSE(once->Active);
        EXPECT_GE(e->EmissionTime, 0.0f);
        EXPECT_LT(e->EmissionTime, e->Delay);
        // The pool filled up; the one-shot particle then ended.
        EXPECT_EQ(engine().GetNumLiveParticles(), 7);
    }
}

// Many frames at once on a loop land where stepping one by one would.
TEST_F(ParticleEngineTest, LoopAnimationSkipsWholeLoopsAtOnce) {
    type->SetAnimation(3, 6, 2, 1);
    ZKParticle* p = Spawn();
    ASSERT_NE(p, nullptr);
    // 2 * 65536 + 9 ticks: 65540 frame steps (a multiple of the four-frame
    // loop, so back on frame 3) with 1 tick left over.
    engine().Update(2.0f * 65536 + 9);
    EXPECT_EQ(p->Frame, 3);
    // The step of 131081 ticks is small enough for a float to hold exactly, so the leftover tick
    // can be compared for equality.
    EXPECT_EQ(p->FrameTime, 1.0f);
}

} // namespace

} // namespace ParticleEngineTestFile
