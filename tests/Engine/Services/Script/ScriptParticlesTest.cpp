// The particle classes from a script: the emitter's matrix form of
// "SetRotation" lands where the C++ call with the matrices' angles does,
// points and matrices given by value arrive intact, script integers reach the
// setters' narrower and wider parameters with the C++ results, and the
// particle engine's pools, emitters and particles run from a script.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Services/Script/ScriptFamilyFixture.h"
#include "Models/Particles/ZK_Particle.h"
#include "Rendering/Materials/ZK_Material.h"
#include "Rendering/Textures/ZK_Texture.h"

namespace {

using namespace Zelkor;
using namespace AngelScript;

// A function registered with asCALL_CDECL carries no object of its own, so the fixture's objects
// reach the script through these globals. SetUp fills them and TearDown clears them; the
// SetParticleType case below also compares against gType.
ZKEmitter* gEmitter = nullptr;
ZKParticle* gType = nullptr;
ZKParticleSystem* gSystem = nullptr;
ZKEmitter* TheEmitter() {
    return gEmitter;
}
ZKParticle* TheType() {
    return gType;
}
ZKParticleSystem* TheSystem() {
    return gSystem;
}

// Holds an emitter and a particle system by value and shows them to the script as references.
// Tests reset these objects by assigning into them, which keeps their addresses, so the pointers
// handed out in SetUp stay good for the whole test.
class ScriptParticlesTest : public ScriptFixture::ScriptFamilyTest {
protected:
    ScriptParticlesTest() : ScriptFamilyTest(false) {}
    void SetUp() override {
        ScriptFamilyTest::SetUp();
        gEmitter = &Emitter;
        gType = System.AllocateParticleType();
        gSystem = &System;
        // The texture gets its size by hand; nothing is loaded from disk.
        Texture.Width = Texture.Height = 8;
        Material.SetTexture(0, &Texture);
        gType->SetMaterial(&Material);
        // This emitter type is what CreateEmitter(0, ...) finds in the last test. No other is
        // added, so type 7 there is unknown.
        System.AllocateEmitterType()->ParticleType = gType;
        // The script declaration returns a reference while the C++ function returns a pointer.
        // AngelScript passes a native reference as an address, so the two agree.
        ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKEmitter &TheEmitter()",
                                                asFUNCTION(TheEmitter), asCALL_CDECL);
        ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKParticle &TheType()",
                                                asFUNCTION(TheType), asCALL_CDECL);
        ZKScriptAdapter::RegisterGlobalFunction(ZK.Script.Engine, "ZKParticleSystem &TheSystem()",
                                                asFUNCTION(TheSystem), asCALL_CDECL);
    }
    void TearDown() override {
        // The engine belongs to the global ZK and outlives this fixture, so pools, live counts and
        // the active system are all reset here. ActiveSystem would otherwise point at a System
        // member that is gone once the test ends.
        ZK.ParticleEngine.FreeParticles();
        ZK.ParticleEngine.FreeEmitters();
        ZK.ParticleEngine.LiveParticles = ZK.ParticleEngine.LiveEmitters = 0;
        ZK.ParticleEngine.ActiveSystem = nullptr;
        gEmitter = nullptr;
        gType = nullptr;
        gSystem = nullptr;
        ScriptFamilyTest::TearDown();
    }
    // Builds script source that declares a ZKPoint3 and sets its fields, so a name may be used
    // once per script. std::to_string writes six decimals: 1.5 becomes "1.500000f". Values that
    // need more digits would not arrive exactly, and some tests compare points with EXPECT_EQ.
    static std::string Point(const char* name, const D3DXVECTOR3& v) {
        return "ZKPoint3 " + std::string(name) + "; " + name + ".x = " + std::to_string(v.x) +
               "f; " + name + ".y = " + std::to_string(v.y) + "f; " + name +
               ".z = " + std::to_string(v.z) + "f;\n";
    }

    ZKEmitter Emitter;
    ZKParticleSystem System;
    ZKTexture Texture;
    ZKMaterial Material;
};

::testing::AssertionResult Near(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // Index i walks the matrix row by row: i = 14 is m[3][2], the z translation in D3DX's
    // row-vector layout. The first element off by more than 1e-4 is the one reported.
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i / 4][i % 4] - b.m[i / 4][i % 4]) > 1e-4f)
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i / 4][i % 4] << " vs " << b.m[i / 4][i % 4];
    return ::testing::AssertionSuccess();
}

TEST_F(ScriptParticlesTest, EmitterRotationFromMatricesEqualsTheCallWithTheirAngles) {
    struct Case {
        D3DXVECTOR3 Base, Angular;
        bool AnglesBack; // away from +-90 degrees of pitch the angles come back as given
    };
    // The angles in the rows marked true also stay within 180 degrees either way, since a matrix
    // cannot tell 190 from -170.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{10, 20, 30}, {0, 90, 0}, true},
        {{-45, 170, -90}, {5, -5, 120}, true},
        {{30, -135, 15}, {-60, 45, 179}, true},
        // Pitch straight up or down: roll and yaw turn about one axis.
        {{90, 30, 0}, {-90, 0, 45}, false},
    };
    const D3DXVECTOR3 distance(1.5f, -2, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Base.x << " " << c.Base.y << " " << c.Base.z << " / "
                                        << c.Angular.x << " " << c.Angular.y << " " << c.Angular.z);
        // A fresh emitter for each case lets the Flags check below demand equality, so a flag left
        // by an earlier case cannot hide.
        Emitter = ZKEmitter();
        ASSERT_EQ(Run(Point("b", c.Base) + Point("a", c.Angular) + Point("d", distance) +
                      "ZKMatrix mb; ZK.MatrixRotate(mb, b);\n"
                      "ZKMatrix ma; ZK.MatrixRotate(ma, a);\n"
                      "TheEmitter().SetRotation(mb, ma, d);"),
                  0);
        ZKEmitter expected;
        expected.SetRotation(c.Base, c.Angular, distance);
        EXPECT_TRUE(Near(Emitter.CurrentRotation, expected.CurrentRotation));
        EXPECT_TRUE(Near(Emitter.StepRotation, expected.StepRotation));
        EXPECT_EQ(Emitter.RotationDistance, distance);
        EXPECT_EQ(Emitter.Flags, std::uint32_t(ZK_EMIT_ROTATION));
        if (c.AnglesBack) {
            for (int k = 0; k < 3; ++k) {
                // The tolerance is in degrees and looser than the one for matrices, because these
                // angles have been through a matrix and back.
                EXPECT_NEAR(Emitter.BaseRotation[k], c.Base[k], 1e-2f) << k;
                EXPECT_NEAR(Emitter.AngularRotation[k], c.Angular[k], 1e-2f) << k;
            }
        }
    }
}

TEST_F(ScriptParticlesTest, SettersReceiveTheScriptsValues) {
    struct Case {
        const char* Call;
        // Lambdas without captures convert to this plain function pointer. Each gets both objects
        // and leaves unnamed the one it does not check.
        bool (*Holds)(const ZKEmitter&, const ZKParticle&);
    };
    const Case cases[] = {
        {"TheEmitter().SetDelay(-3);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.Delay == 1.0f; }},
        {"TheEmitter().SetDelay(7);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.Delay == 7.0f; }},
        {"TheEmitter().SetNumParticles(12);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.NumParticles == 12; }},
        {"TheEmitter().SetTimeLimit(1);",
         [](const ZKEmitter& e, const ZKParticle&) {
             // A limit of 1 becomes the single-burst flag and leaves TimeLimit at 0, unlike the
             // 300 of the next case, which is stored.
             return (e.Flags & ZK_EMIT_SINGLE_BURST) != 0 && e.TimeLimit == 0;
         }},
        {"TheEmitter().SetTimeLimit(300);",
         [](const ZKEmitter& e, const ZKParticle&) {
             // 300 does not fit in a byte, so this also shows that the limit is not cut to eight
             // bits; it would arrive as 44.
             return e.TimeLimit == 300 && e.Life == 300.0f && (e.Flags & ZK_EMIT_TIME_LIMIT);
         }},
        {"TheEmitter().SetCollisionAction(48);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.Flags == 0x30u; }},
        {"TheEmitter().SetMovement(false); TheEmitter().SetGravity(-0.5f);",
         [](const ZKEmitter& e, const ZKParticle&) {
             // Equality on Flags shows that SetMovement(false) adds no flag of its own.
             return e.Flags == std::uint32_t(ZK_EMIT_GRAVITY) && e.Gravity == -0.5f;
         }},
        {"TheEmitter().SetRandomDistance(3); TheEmitter().SetRandomVelocity(0.25f);",
         [](const ZKEmitter& e, const ZKParticle&) {
             return e.RandomDistance == 3.0f && e.RandomVelocity == 0.25f;
         }},
        {"ZKPoint3 v; v.x = 2; v.y = 0.5f; v.z = -1; TheEmitter().SetBounceParameters(v, 4);",
         [](const ZKEmitter& e, const ZKParticle&) {
             return e.BounceVector == D3DXVECTOR3(2, 0.5f, -1) && e.MaxBounces == 4;
         }},
        {"ZKPoint3 v; v.x = 1; v.y = -2; v.z = 3.5f; TheEmitter().SetSpray(v, 0.75f, 9);",
         [](const ZKEmitter& e, const ZKParticle&) {
             return e.SprayAngle == D3DXVECTOR3(1, -2, 3.5f) && e.SpraySpread == 0.75f &&
                    e.SprayVelocity == 9.0f;
         }},
        {"TheEmitter().SetParticleType(0);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.ParticleType == gType; }},
        {"TheEmitter().SetParticleType(1);",
         [](const ZKEmitter& e, const ZKParticle&) { return e.ParticleType == nullptr; }},
        {"TheType().SetAnimation(0, 7, 70000, 1);",
         [](const ZKEmitter&, const ZKParticle& p) {
             // The delay is cut to 16 bits on its way in: 70000 - 65536 = 4464.
             return p.AnimationDelay == 4464.0f && p.LastFrame == 7 &&
                    (p.Flags & ZK_PART_ANIM_LOOP);
         }},
        {"TheType().SetColor(8, 1, 2, 3, 4); TheType().SetColor(7, 258, 2, 3, 4);",
         [](const ZKEmitter&, const ZKParticle& p) {
             // Red is cut to a byte, 258 - 256 = 2. The call with index 8 must not wrap round to
             // key 0, where it would have left a red of 1.
             return p.RedKeys[7] == 2 && p.GreenKeys[7] == 2 && p.KeyTimes[7] == 4.0f &&
                    p.RedKeys[0] == 0;
         }},
        {"TheType().SetAlpha(250, 10); TheType().SetScale(2, -0.5f);",
         [](const ZKEmitter&, const ZKParticle& p) {
             return p.InitialAlpha == 250.0f && p.AlphaDelta == 10.0f && p.InitialScale == 2.0f &&
                    p.ScaleDelta == -0.5f;
         }},
        {"TheType().SetTimeLimit(2); TheType().SetColorCycle(3); TheType().SetDrag(0.5f);",
         [](const ZKEmitter&, const ZKParticle& p) {
             return p.TimeLimit == 2 && p.NumColors == 3 && p.Drag == 0.5f &&
                    (p.Flags & ZK_PART_TIME_LIMIT) && !(p.Flags & ZK_PART_SINGLE_UPDATE);
         }},
        {"TheType().SetMovement(0); TheType().SetGravity(0.25f);",
         [](const ZKEmitter&, const ZKParticle& p) {
             // This equality also relies on the pristine type, material included, carrying no
             // flags.
             return p.Flags == std::uint32_t(ZK_PART_GRAVITY) && p.Gravity == 0.25f;
         }},
    };
    // Copied after SetUp, so restoring it brings back the material as well, which a default
    // ZKParticle would lose.
    const ZKParticle pristine = *gType;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Call);
        Emitter = ZKEmitter();
        *gType = pristine;
        // SetParticleType is given just an index, so 0 can lead to gType only through the active
        // system. Index 1 is past the single type allocated in SetUp and gives null.
        ZK.ParticleEngine.SetActiveParticleSystem(&System);
        // Without this, a compile failure logged by one case would also fail the check in later
        // ones.
        Lines.clear();
        ASSERT_EQ(Run(c.Call), 0);
        EXPECT_FALSE(Logged("Failed to compile script"));
        EXPECT_TRUE(c.Holds(Emitter, *gType));
    }
}

TEST_F(ScriptParticlesTest, TheEngineRunsEmittersAndParticlesFromAScript) {
    const D3DXVECTOR3 at(4, 5, -6), velocity(0, 1, 0);
    // The rotation comes first in the product, so with row vectors the translation row of r stays
    // (4, 5, -6) instead of being turned by the 90 degrees. Emitter 1 and, in the second script,
    // particle 0 are removed twice to show that a repeated removal does nothing.
    ASSERT_EQ(Run("ZK.ParticleEngine.AllocParticles(3);\n"
                  "ZK.ParticleEngine.AllocEmitters(2);\n"
                  "ZK.ParticleEngine.SetActiveParticleSystem(TheSystem());\n" +
                  Point("p", at) + Point("v", velocity) +
                  "ZKPoint3 turn; turn.x = 0; turn.y = 90; turn.z = 0;\n"
                  "ZKMatrix m; ZK.MatrixRotate(m, turn); ZKMatrix t; ZK.MatrixIdentity(t);\n"
                  "ZK.MatrixTranslate(t, p); ZKMatrix r; ZK.MatrixMultiply(m, t, r);\n"
                  "Record(ZK.ParticleEngine.CreateEmitter(0, p, v, r));\n"
                  "Record(ZK.ParticleEngine.CreateEmitter(7, p, v, r));\n"
                  "Record(ZK.ParticleEngine.CreateEmitter(0, p, v, r));\n"
                  "Record(ZK.ParticleEngine.CreateEmitter(0, p, v, r));\n"
                  "ZK.ParticleEngine.RemoveEmitter(1); ZK.ParticleEngine.RemoveEmitter(1);\n"
                  "ZK.ParticleEngine.CreateParticle(TheType(), p, v);\n"),
              0);
    // Slots 0 and 1, then an unknown type and a full pool give -1.
    EXPECT_EQ(Recorded, (std::vector<float>{0, -1, 1, -1}));
    // A reference, not a copy, so the checks after the later scripts see the engine's current
    // state.
    ZKParticleEngine& engine = ZK.ParticleEngine;
    EXPECT_EQ(engine.ParticlePoolSize, 3);
    EXPECT_EQ(engine.EmitterPoolSize, 2);
    // Two emitters were created and one removed; the two failed creations do not count.
    EXPECT_EQ(engine.GetNumLiveEmitters(), 1);
    // Slot 1 is listed once although it was removed twice. A duplicate would let two later
    // emitters be given the same slot.
    EXPECT_EQ(engine.FreeEmitterSlots, (std::vector<std::int32_t>{1}));
    // The matrix given by value arrives whole, translation included.
    D3DXMATRIX turned, moved, expected;
    // The same product built from C++, to compare with what the script passed.
    ZK.MatrixRotate(&turned, {0, 90, 0});
    D3DXMatrixTranslation(&moved, at.x, at.y, at.z);
    ZK.MatrixMultiply(&turned, &moved, &expected);
    EXPECT_TRUE(Near(engine.EmitterPool[0]->Orientation, expected));
    EXPECT_EQ(engine.EmitterPool[0]->Origin, at);
    EXPECT_EQ(engine.EmitterPool[0]->Velocity, velocity);
    ASSERT_EQ(engine.GetNumLiveParticles(), 1);
    // Exact comparison works because these coordinates survive the six-decimal text unchanged.
    EXPECT_EQ(engine.ParticlePool[0]->Position, at);
    EXPECT_EQ(engine.ParticlePool[0]->Velocity, velocity);

    // One tick: the emitter (delay 1, one particle) spawns a second particle.
    Recorded.clear();
    ASSERT_EQ(Run("ZK.ParticleEngine.Update(1);\n"
                  "ZK.ParticleEngine.RemoveParticle(0); ZK.ParticleEngine.RemoveParticle(0);\n"),
              0);
    // One particle from the script plus one spawned makes two; the two removals of slot 0 take
    // away just one.
    EXPECT_EQ(engine.GetNumLiveParticles(), 1);
    // TearDown frees both pools again, so these calls must also cope with pools that are already
    // empty.
    ASSERT_EQ(Run("ZK.ParticleEngine.FreeParticles(); ZK.ParticleEngine.FreeEmitters();"), 0);
    EXPECT_TRUE(engine.ParticlePool.empty());
    EXPECT_TRUE(engine.EmitterPool.empty());
}

} // namespace
