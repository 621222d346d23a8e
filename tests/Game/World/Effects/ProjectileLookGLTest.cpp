// The projectiles' looks on the OpenGL back end headless, from the generated
// data tree: each spawner hands its projectile the entity of its preloaded
// model (the kamikaze strike too), and the visibility pass draws that shared
// entity at every projectile in turn, stretched along the flight as the
// tracer's streak grows. Golden frame: a rocket in flight.
#include <algorithm>
#include <vector>

#include "GoldenRound.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_ProjectileLook.h"
#include "World/Objects/BL_Entity.h"
#include "World/Objects/BL_Object.h"

namespace ProjectileLookGLTestFile {

namespace {

constexpr const char* Models[BLProjectileLook::Count] = {
    "Tracers/TracerBullet.X", "Tracers/TracerRocket.X", "Tracers/TracerRocketBig02.X",
    "Tracers/grenade.X", "FX/Kamikadze.X"};

class ProjectileLookGLTest : public GoldenRound::Fixture {
protected:
    void SetUp() override {
        GoldenRound::Fixture::SetUp();
        if (!Window)
            return;
        for (const char* model : Models) {
            auto* object = new BLObject();
            ASSERT_TRUE(BLProjectileLook::Load(*object, model)) << model;
            App.m_ProjectileObjects.push_back(object);
        }
    }
    void TearDown() override {
        // The models go before the engine that holds them.
        for (BLObject* object : App.m_ProjectileObjects)
            delete object;
        App.m_ProjectileObjects.clear();
        GoldenRound::Fixture::TearDown();
        BLExplosion::ClearHistory();
    }
    void PlayRound(float, float) override {}
    // Advances every projectile as the frame update does.
    void Fly(float seconds) {
        Step(seconds);
        for (BLTracerBullet* projectile : App.m_Effects)
            projectile->Update();
    }
    std::vector<std::uint32_t> Drawn() {
        return Frame([&] {
            for (BLTracerBullet* projectile : App.m_Effects)
                projectile->UpdateVisibility();
        });
    }
    // The box of the pixels that differ from the plain backdrop.
    struct Box {
        int Left = GoldenRound::Width, Top = GoldenRound::Height, Right = -1, Bottom = -1;
        int Count = 0;
        int Width() const { return Right - Left + 1; }
        int Height() const { return Bottom - Top + 1; }
    };
    static Box Changed(const std::vector<std::uint32_t>& frame,
                       const std::vector<std::uint32_t>& plain) {
        Box box;
        for (int y = 0; y < GoldenRound::Height; ++y)
            for (int x = 0; x < GoldenRound::Width; ++x) {
                const std::size_t i = std::size_t(y) * GoldenRound::Width + std::size_t(x);
                if ((frame[i] & 0xFFFFFF) == (plain[i] & 0xFFFFFF))
                    continue;
                box.Left = std::min(box.Left, x), box.Right = std::max(box.Right, x);
                box.Top = std::min(box.Top, y), box.Bottom = std::max(box.Bottom, y);
                ++box.Count;
            }
        return box;
    }
};

TEST_F(ProjectileLookGLTest, EachSpawnerGivesItsLook) {
    const D3DXVECTOR3 from(0, 100, 0), to(2000, 0, 0);
    using namespace BLProjectileLook;
    EXPECT_EQ(App.FireTracerBullet(from, to, 1000)->m_pEntity, Get(&App, Tracer));
    EXPECT_EQ(App.FireTankShell(from, to, 1000, false)->m_pEntity, Get(&App, TankShell));
    EXPECT_EQ(App.FireArtilleryShell(from, to, 2000, 1)->m_pEntity, Get(&App, Artillery));
    EXPECT_EQ(App.FireArtilleryShellAt(from, to, 2000, 1)->m_pEntity, Get(&App, Grenade));
    for (int kind = 0; kind < Count; ++kind) {
        ASSERT_NE(Get(&App, kind), nullptr) << kind;
        EXPECT_NE(Get(&App, kind)->m_pEntity, nullptr) << kind;
    }
    EXPECT_EQ(Get(&App, Count), nullptr);
    EXPECT_EQ(Get(&App, -1), nullptr);
    EXPECT_EQ(Get(nullptr, Tracer), nullptr);
    // A released tracer forgets its look; the next launch gets it again.
    BLTracerBullet* tracer = App.m_Effects.front();
    App.m_Effects.pop_front();
    tracer->Release();
    EXPECT_EQ(tracer->m_pEntity, nullptr);
    EXPECT_EQ(App.FireTracerBullet(from, to, 1000), tracer);
    EXPECT_EQ(tracer->m_pEntity, Get(&App, Tracer));
}

TEST_F(ProjectileLookGLTest, KamikazeStrikesWearTheirLook) {
    BLTimeGhost* portal =
        App.SpawnTimeGhost(BLTimeGhost::KamikazeKind, 0, D3DXVECTOR3(0, 0, 0), 0, 100, true, false);
    ASSERT_NE(portal, nullptr);
    for (int i = 0; i < 600 && App.m_Effects.empty(); ++i)
        Step(1.0f / 60.0f);
    ASSERT_FALSE(App.m_Effects.empty());
    BLTracerBullet* strike = App.m_Effects.back();
    EXPECT_EQ(strike->m_pEntity, BLProjectileLook::Get(&App, BLProjectileLook::Kamikaze));
    EXPECT_TRUE(strike->m_bExplodeOnGround);
}

TEST_F(ProjectileLookGLTest, TheStreakLiesAlongTheFlightAndGrows) {
    Look(D3DXVECTOR3(0, 0, -600), D3DXVECTOR3(0, 0, 0));
    const std::vector<std::uint32_t> plain = Frame([] {});
    // Across the view, left to right.
    BLTracerBullet* tracer =
        App.FireTracerBullet(D3DXVECTOR3(-300, 0, 0), D3DXVECTOR3(3000, 0, 0), 2000);
    EXPECT_EQ(tracer->m_vScale.x, 0.0f);
    EXPECT_EQ(Drawn(), plain); // no streak yet
    Fly(0.05f);                // 100 of its 200 units
    const Box half = Changed(Drawn(), plain);
    Fly(0.1f);
    const Box full = Changed(Drawn(), plain);
    ASSERT_GT(half.Count, 0);
    EXPECT_GT(full.Width(), half.Width() + 5);
    EXPECT_GT(full.Width(), 4 * full.Height());
    // The head leads and the tail follows: the whole streak moved on.
    EXPECT_GT(full.Right, half.Right + 5);
    EXPECT_GT(full.Left, half.Left + 5);

    // Straight up, the same streak stands upright.
    App.m_Effects.clear();
    tracer->Release();
    BLTracerBullet* rising =
        App.FireTracerBullet(D3DXVECTOR3(0, -300, 0), D3DXVECTOR3(0, 3000, 1), 2000);
    Fly(0.1f);
    const Box upright = Changed(Drawn(), plain);
    ASSERT_GT(upright.Count, 0);
    EXPECT_GT(upright.Height(), 4 * upright.Width());
    App.m_Effects.clear();
    rising->Release();
}

TEST_F(ProjectileLookGLTest, OneSharedLookDrawsEveryProjectile) {
    Look(D3DXVECTOR3(0, 200, -800), D3DXVECTOR3(0, 0, 0));
    const std::vector<std::uint32_t> plain = Frame([] {});
    App.FireTankShell(D3DXVECTOR3(-200, 0, 0), D3DXVECTOR3(3000, 0, 0), 1000, false);
    const Box one = Changed(Drawn(), plain);
    App.FireTankShell(D3DXVECTOR3(200, 100, 0), D3DXVECTOR3(3000, 100, 0), 1000, false);
    const Box two = Changed(Drawn(), plain);
    ASSERT_GT(one.Count, 0);
    EXPECT_GT(two.Count, one.Count + one.Count / 2);
    // A projectile that has hit, or one the player may not see, is not drawn.
    for (BLTracerBullet* projectile : App.m_Effects)
        projectile->m_bHit = true;
    EXPECT_EQ(Drawn(), plain);
}

TEST_F(ProjectileLookGLTest, RocketInFlight) {
    BLTracerRocket* rocket =
        App.FireTankShell(D3DXVECTOR3(-800, 150, 0), D3DXVECTOR3(800, 50, 300), 1500, false);
    Fly(0.4f);
    EXPECT_FALSE(rocket->m_bHit);
    Look(rocket->m_vPosition + D3DXVECTOR3(0, 100, -400), rocket->m_vPosition);
    ExpectGolden(Drawn(), "ProjectileRocket");
}

} // namespace

} // namespace ProjectileLookGLTestFile
