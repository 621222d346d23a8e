// Particle and emitter types: the constructors' defaults, what each setter
// stores and which flags it adds, and the index guard of SetParticleType.
#include <gtest/gtest.h>

#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Models/Particles/ZK_Particle.h"

namespace {

using namespace Zelkor;

// Checks particle and emitter types as plain objects, without creating a device or running a
// frame: values go in through the setters and are read straight back from the public fields. Flags
// is the state the setters share, and bits gather in it from call to call, so tests that compare
// the whole word begin with a new object. The test of SetParticleType alone reaches outside its
// own objects: the index is looked up in the global engine's active particle system, which has to
// be set before the lookup and cleared afterwards.
TEST(ParticleType, NewTypesStartAsDocumented) {
    const ZKParticle particle;
    EXPECT_EQ(particle.Scale, 1.0f);
    EXPECT_EQ(particle.InitialScale, 1.0f);
    EXPECT_EQ(particle.Alpha, 0.0f);
    EXPECT_EQ(particle.Flags, 0u);
    EXPECT_EQ(particle.Material, nullptr);
    EXPECT_EQ(particle.DrawProc, nullptr);

    const ZKEmitter emitter;
    EXPECT_EQ(emitter.NumParticles, 1);
    EXPECT_EQ(emitter.Delay, 1.0f);
    EXPECT_EQ(emitter.Flags, 0u);
    EXPECT_EQ(emitter.Bone, 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // A byte comparison is stricter than comparing floats: a negative zero in either matrix would
    // fail here, although it equals zero.
    EXPECT_EQ(std::memcmp(&emitter.CurrentRotation, &identity, sizeof identity), 0);
    EXPECT_EQ(std::memcmp(&emitter.StepRotation, &identity, sizeof identity), 0);
}

TEST(ParticleType, TimeLimitBelowTwoIsOneUpdateOrOneBurst) {
    struct Case {
        long frames;
        std::uint32_t particleFlag, emitterFlag;
        std::int16_t stored;
    };
    // The cases sit on both sides of the boundary: 0, 1 and -4 give the single-shot flag and a
    // stored limit of 0, while 2 is the first value kept as a real limit.
    for (const Case& c : {Case{0, ZK_PART_SINGLE_UPDATE, ZK_EMIT_SINGLE_BURST, 0},
                          Case{1, ZK_PART_SINGLE_UPDATE, ZK_EMIT_SINGLE_BURST, 0},
                          Case{-4, ZK_PART_SINGLE_UPDATE, ZK_EMIT_SINGLE_BURST, 0},
                          Case{2, ZK_PART_TIME_LIMIT, ZK_EMIT_TIME_LIMIT, 2},
                          Case{300, ZK_PART_TIME_LIMIT, ZK_EMIT_TIME_LIMIT, 300}}) {
        SCOPED_TRACE(c.frames);
        // Both objects are made anew for each case, because a flag left from the previous one
        // would break the exact comparison below.
        ZKParticle particle;
        particle.SetTimeLimit(c.frames);
        EXPECT_EQ(particle.Flags, c.particleFlag);
        EXPECT_EQ(particle.TimeLimit, c.stored);
        ZKEmitter emitter;
        emitter.SetTimeLimit(c.frames);
        EXPECT_EQ(emitter.Flags, c.emitterFlag);
        EXPECT_EQ(emitter.TimeLimit, c.stored);
        // Life is a float filled from the stored limit, not from the argument: -4 frames gives 0,
        // 300 gives 300.
        EXPECT_EQ(emitter.Life, float(c.stored));
    }
}

TEST(ParticleType, DelayIsAtLeastOneTick) {
    for (const auto& [given, stored] :
         std::initializer_list<std::pair<short, float>>{{0, 1}, {-7, 1}, {1, 1}, {5, 5}}) {
        ZKEmitter emitter;
        emitter.SetDelay(given);
        EXPECT_EQ(emitter.Delay, stored) << given;
    }
}

TEST(ParticleType, ColourKeysOutsideTheEightAreIgnored) {
    ZKParticle particle;
    // Key 7 is the last valid index. The red value 0x1FF does not fit in a byte and is cut to
    // 0xFF, not rejected.
    particle.SetColor(7, 0x1FF, 2, 3, 40.0f);
    EXPECT_EQ(particle.RedKeys[7], 0xFF); // the low byte
    EXPECT_EQ(particle.KeyTimes[7], 40.0f);
    const ZKParticle before = particle;
    // 8 and -1 are the nearest indices outside 0 to 7, so a bounds check that is off by one at
    // either end shows up against the copy.
    particle.SetColor(8, 9, 9, 9, 9.0f);
    particle.SetColor(-1, 9, 9, 9, 9.0f);
    EXPECT_EQ(std::memcmp(particle.RedKeys, before.RedKeys, 8), 0);
    EXPECT_EQ(std::memcmp(particle.KeyTimes, before.KeyTimes, sizeof before.KeyTimes), 0);
    // Setting colour keys turns nothing on by itself; the colour cycle flag comes from
    // SetColorCycle.
    EXPECT_EQ(particle.Flags, 0u);
}

TEST(ParticleType, AnimationDelayKeepsSixteenSignedBits) {
    ZKParticle particle;
    particle.SetAnimation(0, 7, 70000, 1);
    // 70000 - 65536 = 4464: the delay wraps to sixteen bits before it is stored as a float.
    EXPECT_EQ(particle.AnimationDelay, 4464.0f);
    EXPECT_EQ(particle.FirstFrame, 0);
    EXPECT_EQ(particle.LastFrame, 7);
    EXPECT_EQ(particle.Flags, ZK_PART_ANIMATION | ZK_PART_ANIM_LOOP);
    ZKParticle once;
    once.SetAnimation(1, 4, 2, 0);
    EXPECT_EQ(once.Flags, ZK_PART_ANIMATION);
}

TEST(ParticleType, SettersOnlyAddFlags) {
    ZKParticle particle;
    particle.SetMovement(1);
    // Passing 0 does not take the movement flag away again, so the expected word below still holds
    // it.
    particle.SetMovement(0);
    particle.SetGravity(-0.5f);
    particle.SetDrag(0.5f);
    particle.SetRotation(360, 2);
    particle.SetAlpha(200, -1);
    particle.SetScale(2, 0.1f);
    particle.SetColorCycle(3);
    particle.SetCollisionProc([](void*) {});
    EXPECT_EQ(particle.Flags, ZK_PART_MOVEMENT | ZK_PART_GRAVITY | ZK_PART_DRAG | ZK_PART_ROTATION |
                                  ZK_PART_ALPHA | ZK_PART_SCALE | ZK_PART_COLOR_CYCLE |
                                  ZK_PART_COLLISION_PROC);
    EXPECT_EQ(particle.InitialAlpha, 200.0f);
    EXPECT_EQ(particle.InitialScale, 2.0f);
    EXPECT_EQ(particle.NumColors, 3);

    ZKEmitter emitter;
    emitter.SetMovement(true);
    emitter.SetMovement(false);
    emitter.SetRandomDistance(2);
    emitter.SetRandomVelocity(3);
    emitter.SetSpray({0, 0, 0}, 1, 2);
    emitter.SetBounceParameters({0, 1, 0}, 3);
    // The collision action is itself a set of flag bits: 0x30 appears unchanged in Flags beside
    // the others.
    emitter.SetCollisionAction(0x30);
    EXPECT_EQ(emitter.Flags, ZK_EMIT_MOVEMENT | ZK_EMIT_RANDOM_DISTANCE | ZK_EMIT_RANDOM_VELOCITY |
                                 ZK_EMIT_SPRAY | ZK_EMIT_BOUNCE | 0x30u);
    emitter.SetEnabled(0);
    EXPECT_TRUE(emitter.Flags & ZK_EMIT_DISABLED);
    // A value of 2 does not enable the emitter; the disabled flag goes only with the 1 passed
    // below.
    emitter.SetEnabled(2);
    EXPECT_TRUE(emitter.Flags & ZK_EMIT_DISABLED);
    emitter.SetEnabled(1);
    EXPECT_FALSE(emitter.Flags & ZK_EMIT_DISABLED);
}

TEST(ParticleType, RotationMatrixLosesItsTranslation) {
    ZKEmitter emitter;
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, 0.5f);
    // Gives the matrix a translation and a scaled corner, so that the checks can tell a cleaned
    // copy from a plain one: _41 goes from 5 to 0 and _44 from 2 to 1, while the rotation part is
    // kept.
    m._41 = 5, m._42 = 6, m._43 = 7, m._44 = 2;
    emitter.SetRotationMatrix(m);
    EXPECT_EQ(emitter.Orientation._11, m._11);
    EXPECT_EQ(emitter.Orientation._41, 0.0f);
    EXPECT_EQ(emitter.Orientation._44, 1.0f);
}

TEST(ParticleType, ParticleTypeComesFromTheActiveSystemWithinItsList) {
    ZKParticleSystem system;
    ZKParticle* first = system.AllocateParticleType();
    ZKParticle* second = system.AllocateParticleType();
    ZKEmitter emitter;
    emitter.SetParticleType(0); // no active system: nothing changes
    EXPECT_EQ(emitter.ParticleType, nullptr);
    ZK.ParticleEngine.SetActiveParticleSystem(&system);
    emitter.SetParticleType(1);
    EXPECT_EQ(emitter.ParticleType, second);
    // With two types in the list, 2 is the first index past the end. It and -1 leave the earlier
    // choice in place rather than clearing it.
    emitter.SetParticleType(2);
    emitter.SetParticleType(-1);
    EXPECT_EQ(emitter.ParticleType, second);
    emitter.SetParticleType(0);
    EXPECT_EQ(emitter.ParticleType, first);
    // The system is a local of this test while the engine is global, so the pointer must be
    // cleared before it dangles; the check at the start, which expects no active system, also
    // relies on this.
    ZK.ParticleEngine.ActiveSystem = nullptr;
}

} // namespace
