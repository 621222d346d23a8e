/*
 * Checks when an explosion may be set off, what the kinds do once running, and how a 16-byte
 * network body turns into one. Explosions go through BLExplosion::ExplodeAt, which returns true
 * and leaves the object to the animator, or returns false and leaves it to the caller. That
 * decision rests on the static list BLExplosion::s_History and on the fixture's game clock, so the
 * table of cases resets both for each row. The message tests make their bytes with Body and pass
 * them to the reader, or to the handler that also sets the explosion off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <typeinfo>

#include "EffectWorld.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ParticleGroup.h"
#include "Models/Particles/ZK_Particle.h"
#include "World/Environment/BL_Water.h"

namespace ExplosionTestFile {

namespace {

using EffectWorld::Fixture;

class ExplosionTest : public Fixture {
protected:
    // A set-off explosion belongs to the animator; a suppressed one is deleted here.
    bool Fire(BLExplosion* explosion, const D3DXVECTOR3& at) {
        const bool shown = BLExplosion::ExplodeAt(explosion, at);
        if (!shown)
            delete explosion;
        // Only the flag goes back, because after a refusal the pointer is dangling. Tests that
        // look at the object afterwards call ExplodeAt themselves.
        return shown;
    }
};

enum Kind { Tank, Artillery, Water };

// Gives a new object on each call, owned by the caller until ExplodeAt accepts it. Water has no
// case of its own and comes from the default branch.
BLExplosion* Make(Kind kind) {
    switch (kind) {
    case Tank:
        return new BLExplosionTankShell;
    case Artillery:
        return new BLExplosionArtilleryWithTrails;
    default:
        return new SEExplosionWater;
    }
}

// Distance is measured along x from the first explosion, and Seconds is the game time between the
// two. The first one is expected to show in each row.
struct SuppressCase {
    const char* Name;
    Kind First, Second;
    float Distance, Seconds;
    bool SecondShown;
};

TEST_F(ExplosionTest, OneOfAClassWithinTwoHundredTenUnitsAndASecond) {
    // The two limits close differently: a distance of exactly 210 is already far enough to show,
    // while an age of exactly 1.0 s still suppresses. The mixed row shows that only explosions of
    // the same class suppress each other.
    const SuppressCase cases[] = {
        {"two tank shells 200 apart within 0.5 s", Tank, Tank, 200.0f, 0.5f, false},
        {"tank shell and artillery at one spot", Tank, Artillery, 0.0f, 0.0f, true},
        {"a tank shell 1.2 s later at the spot", Tank, Tank, 0.0f, 1.2f, true},
        {"exactly 210 away", Tank, Tank, 210.0f, 0.0f, true},
        {"a record exactly 1.0 s old", Artillery, Artillery, 0.0f, 1.0f, false},
        {"water beside water", Water, Water, 100.0f, 0.25f, false},
    };
    for (const SuppressCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A tank shell's record left at this point and time would make the first shot of the next
        // tank row fail.
        BLExplosion::ClearHistory();
        // 100 and 101 are exact in a float, as are 1000 and 1210, so the rows on the limits really
        // test the limits and not a rounding error.
        Timer.m_fGameTime = 100.0f;
        const D3DXVECTOR3 at(1000.0f, 20.0f, 1000.0f);
        EXPECT_TRUE(Fire(Make(c.First), at));
        Timer.m_fGameTime += c.Seconds;
        EXPECT_EQ(Fire(Make(c.Second), at + D3DXVECTOR3(c.Distance, 0, 0)), c.SecondShown);
        // Removes what this row set off before the next row turns the clock back to 100.
        Animator.Clear();
    }
}

TEST_F(ExplosionTest, SuppressedExplosionReadsItsTypeAndLeavesNothing) {
    const D3DXVECTOR3 at(0, 0, 0);
    EXPECT_TRUE(BLExplosion::ExplodeAt(new BLExplosionTankShell, at));
    auto* second = new BLExplosionTankShell;
    EXPECT_FALSE(BLExplosion::ExplodeAt(second, at));
    // ExplodeAt must not delete what it refuses, since the caller still asks the object for its
    // type.
    EXPECT_EQ(second->GetNetworkType(), 1);
    EXPECT_FALSE(IsRunning(second));
    // The single record is the first shell's; a refused explosion adds none.
    EXPECT_EQ(BLExplosion::s_History.size(), 1u);
    delete second;
    // Both shells have the same class and place, yet deleting the refused one must not take the
    // record of the one that is shown.
    EXPECT_EQ(BLExplosion::s_History.size(), 1u);
}

TEST_F(ExplosionTest, DeletedExplosionTakesItsRecord) {
    const D3DXVECTOR3 at(50, 0, 50);
    auto* first = new BLExplosionArtilleryWithTrails;
    EXPECT_TRUE(BLExplosion::ExplodeAt(first, at));
    EXPECT_EQ(BLExplosion::s_History.size(), 1u);
    delete first;
    EXPECT_TRUE(BLExplosion::s_History.empty());
    // The clock has not moved, so a remaining record would be 0 s old and suppress this one. It
    // shows only because the delete removed the record.
    EXPECT_TRUE(Fire(new BLExplosionArtilleryWithTrails, at));
}

TEST_F(ExplosionTest, OldRecordsArePrunedOnTheNextExplosion) {
    Timer.m_fGameTime = 10.0f;
    // The shell lives 125 ticks, about 2.08 s at 60 ticks a second. It is still running after 1.5
    // s, so its record goes because of its age and not because the shell was deleted.
    EXPECT_TRUE(Fire(new BLExplosionTankShell, D3DXVECTOR3(0, 0, 0)));
    Step(1.5f); // the shell's lifetime of 125 ticks is not over yet
    EXPECT_TRUE(Fire(new BLExplosionTankShell, D3DXVECTOR3(5000, 0, 0)));
    ASSERT_EQ(BLExplosion::s_History.size(), 1u);
    EXPECT_EQ(BLExplosion::s_History.front().Point, D3DXVECTOR3(5000, 0, 0));
}

TEST_F(ExplosionTest, CreateByTypeMakesTheThreeNetworkKinds) {
    EXPECT_EQ(BLExplosion::CreateByType(0), nullptr);
    EXPECT_EQ(BLExplosion::CreateByType(4), nullptr);
    EXPECT_EQ(BLExplosion::CreateByType(-1), nullptr);
    const struct {
        int Type;
        const std::type_info& Class;
    } cases[] = {{1, typeid(BLExplosionTankShell)},
                 {2, typeid(SEExplosionWater)},
                 {3, typeid(BLExplosionArtilleryWithTrails)}};
    for (const auto& c : cases) {
        // The caller owns what CreateByType returns; these objects are never set off, so the
        // pointer deletes them here.
        std::unique_ptr<BLExplosion> explosion(BLExplosion::CreateByType(c.Type));
        ASSERT_NE(explosion, nullptr);
        EXPECT_EQ(typeid(*explosion), c.Class);
        EXPECT_EQ(explosion->GetNetworkType(), c.Type);
    }
    // The air kinds report type 0, for which CreateByType gives null, so they cannot be made from
    // a network type.
    EXPECT_EQ(BLExplosionAir().GetNetworkType(), 0);
    EXPECT_EQ(BLExplosionAirBig().GetNetworkType(), 0);
}

TEST_F(ExplosionTest, LifetimesFollowTheirSpeeds) {
    auto* shell = new BLExplosionTankShell;
    // The speed is the share of the life used up per tick: 1 / 0.008 gives 125 ticks, and 0.05
    // gives 20.
    EXPECT_FLOAT_EQ(shell->m_fAnimationSpeed, 0.008f);
    delete shell;
    auto* water = new SEExplosionWater;
    EXPECT_FLOAT_EQ(water->m_fAnimationSpeed, 0.05f);
    delete water;
    auto* air = new BLExplosionAir;
    EXPECT_TRUE(BLExplosion::ExplodeAt(air, D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(IsRunning(air));
    Step(1.0f / 60.0f); // ends at its first update
    EXPECT_FALSE(IsRunning(air));
}

TEST_F(ExplosionTest, WaterOutsideEveryPlaneSitsAtHeightZero) {
    auto* group = new BLParticleGroup;
    Particles.m_Groups.push_back(group);
    // Must be set before the splash is made, because the splash already has its own copy of the
    // group when its constructor returns.
    SEExplosionWater::s_pGroupTemplate = group;
    BLWater water; // no planes
    App.m_pWater = &water;
    auto* splash = new SEExplosionWater;
    ASSERT_NE(splash->m_pGroup, nullptr);
    EXPECT_TRUE(BLExplosion::ExplodeAt(splash, D3DXVECTOR3(500, 300, -200)));
    // With no plane under the point the height 300 is replaced by 0, while x and z stay.
    EXPECT_EQ(splash->m_vSurfacePoint, D3DXVECTOR3(500, 0, -200));
    EXPECT_FLOAT_EQ(splash->m_pGroup->m_Transform._42, 0.0f);
    EXPECT_FLOAT_EQ(splash->m_pGroup->m_Transform._41, 500.0f);
    EXPECT_TRUE(splash->m_pGroup->m_bRunning);
    EXPECT_EQ(splash->m_nDrawList, 1);
    // The splash goes first, then the pointers to the local water and to the template, which would
    // otherwise outlast this test.
    Animator.Clear();
    App.m_pWater = nullptr;
    SEExplosionWater::s_pGroupTemplate = nullptr;
    EXPECT_EQ(Particles.m_Groups.size(), 1u); // the copy went with its explosion
}

TEST_F(ExplosionTest, AirStrikePuffsFollowTheDummies) {
    // A frame can be too short for a puff: 0.005 s gives none, while 0.02 s gives two.
    EXPECT_EQ(BLExplosionAirStrike::PuffCount(0.005f), 0);
    EXPECT_EQ(BLExplosionAirStrike::PuffCount(0.02f), 2);
    EXPECT_EQ(BLExplosionAirStrike::PuffCount(0.0f), 0);
    const D3DXVECTOR3 q(0, 0, 0), c(10, 20, 0);
    EXPECT_TRUE(BLExplosionAirStrike::PuffPoints(q, c, 0).empty());
    const auto one = BLExplosionAirStrike::PuffPoints(q, c, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], c);
    // A single puff sits at the current position c, but two start at the previous position q and
    // divide the way: q + (c - q) / 2 = (5, 10, 0). The point c itself then gets none.
    const auto two = BLExplosionAirStrike::PuffPoints(q, c, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], q); // the first at the previous position
    EXPECT_EQ(two[1], D3DXVECTOR3(5, 10, 0));

    // A short frame moves the dummies and records them without a puff.
    BLExplosionAirStrike strike;
    D3DXMATRIX dust, smoke;
    D3DXMatrixTranslation(&dust, 1, 2, 3);
    D3DXMatrixTranslation(&smoke, 4, 5, 6);
    strike.m_DustFrames = {&dust};
    strike.m_DustPositions = {D3DXVECTOR3(0, 0, 0)};
    strike.m_SmokeFrames = {&smoke};
    strike.m_SmokePositions = {D3DXVECTOR3(0, 0, 0)};
    Zelkor::ZKEmitter fire;
    strike.m_Fires = {&fire};
    strike.StepDummies(0.005f);
    EXPECT_EQ(strike.m_DustPositions[0], D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(strike.m_SmokePositions[0], D3DXVECTOR3(4, 5, 6));
    // The fire takes the position of the smoke dummy, not of the dust; the two translations differ
    // so that a mix-up shows.
    EXPECT_EQ(fire.CurrentPosition, D3DXVECTOR3(4, 5, 6));
    // The fire is declared after the strike and so is destroyed first; a pointer left in the list
    // would dangle when the strike's destructor runs.
    strike.m_Fires.clear();
}

TEST_F(ExplosionTest, AirStrikeWithoutItsMeshEndsAfterItsWave) {
    auto* strike = new BLExplosionAirStrike;
    EXPECT_TRUE(BLExplosion::ExplodeAt(strike, D3DXVECTOR3(0, 0, 0)));
    // The centre lies 100 above the point that was given.
    EXPECT_EQ(strike->m_vCentre, D3DXVECTOR3(0, 100, 0));
    Step(0.05f);
    EXPECT_TRUE(IsRunning(strike));
    EXPECT_FALSE(strike->m_bWaveStarted);
    Step(0.05f);
    EXPECT_FALSE(IsRunning(strike));
}

// ---- Message 91 ---------------------------------------------------------------------------

std::vector<std::uint8_t> Body(std::int32_t type, float x, float y, float z) {
    // The writer also takes types and points that the reader refuses, so the refusal cases can use
    // full-size bodies with one bad field.
    BLNetExplosion message;
    message.Type = type;
    message.Point = D3DXVECTOR3(x, y, z);
    std::uint8_t bytes[BLNetExplosion::Size];
    BLWriteNetExplosion(message, bytes);
    return {bytes, bytes + sizeof bytes};
}

TEST(NetExplosionTest, BodyIsTypeThenPointLittleEndian) {
    // Fixed bytes are needed besides the round trip: a writer and a reader sharing the same wrong
    // order would still agree with each other.
    const std::vector<std::uint8_t> golden = {0x03, 0, 0, 0,    0, 0, 0x80, 0x3F,
                                              0,    0, 0, 0xC0, 0, 0, 0x80, 0x44};
    EXPECT_EQ(Body(3, 1.0f, -2.0f, 1024.0f), golden);
    BLNetExplosion read;
    ASSERT_TRUE(BLReadNetExplosion(golden.data(), golden.size(), read));
    EXPECT_EQ(read.Type, 3);
    EXPECT_EQ(read.Point, D3DXVECTOR3(1.0f, -2.0f, 1024.0f));
}

TEST(NetExplosionTest, OnlyTypesOneToThreeWithFinitePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        bool Accepted;
    } cases[] = {
        {"tank shell", Body(1, 0, 0, 0), true},
        {"water", Body(2, -5, 6, 7), true},
        {"artillery", Body(3, 1e6f, 0, -1e6f), true},
        {"type 0", Body(0, 0, 0, 0), false},
        {"type 4", Body(4, 0, 0, 0), false},
        {"negative type", Body(-1, 0, 0, 0), false},
        {"NaN point", Body(1, nan, 0, 0), false},
        {"infinite point", Body(2, 0, 0, -inf), false},
        {"short body", std::vector<std::uint8_t>(15, 0), false},
        {"long body", std::vector<std::uint8_t>(17, 0), false},
        {"empty body", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        BLNetExplosion read;
        // For the empty body data() may be null, so the length has to be judged before any byte is
        // read.
        EXPECT_EQ(BLReadNetExplosion(c.Bytes.data(), c.Bytes.size(), read), c.Accepted);
    }
}

TEST_F(ExplosionTest, MessageSetsTheExplosionOffOnce) {
    const auto body = Body(1, 10, 0, 10);
    EXPECT_TRUE(BLHandleNetExplosion(body.data(), body.size()));
    EXPECT_EQ(Animator.m_Running.size(), 1u);
    // True means that the body was accepted, not that an explosion appeared: the count of running
    // objects stays at 1.
    EXPECT_TRUE(BLHandleNetExplosion(body.data(), body.size())); // suppressed, deleted
    EXPECT_EQ(Animator.m_Running.size(), 1u);
    const auto bad = Body(9, 10, 0, 10);
    EXPECT_FALSE(BLHandleNetExplosion(bad.data(), bad.size()));
    EXPECT_EQ(Animator.m_Running.size(), 1u);
}

} // namespace

} // namespace ExplosionTestFile
