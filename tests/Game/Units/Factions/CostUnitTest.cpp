// The units that cost their owner minerals while they exist, on a clock the
// test steps: the running cost through the economy step (truncated charge,
// exact payment, a player running out in the middle of a step, no charge
// without negative regeneration, a free unit), the cross-cast between unit
// and cost part, the walker's choice and use of its guns and flamethrower,
// its idle sounds, and the great walker's plasma volleys.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Game/Units/Factions/FactionWorld.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Factions/BL_RussianMech.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/HUD/BL_HUDInterface.h"
#include "Units/Factions/BL_RussianT34.h"
#include "Units/Factions/SE_ChineseGreatQorr.h"
#include "World/Effects/BL_Explosion.h"
#include "World/Effects/BL_Napalm.h"

namespace {

using Spy = CombatWorld::Spy;

// Gives player 0 the role of the local player and sets up a HUD, so the charges of its units
// appear as floating texts that the tests can read.
class CostUnitTest : public FactionWorld::Fixture {
protected:
    CostUnitTest() {
        // Floating numbers show on a level's HUD.
        UI.m_pHUD = std::make_unique<BLHUDInterface>();
        Process.m_pLocalPlayer = Process.GetPlayer(0);
    }
    ~CostUnitTest() override { Process.m_pLocalPlayer = nullptr; }

    BLGameUI UI;

    // The cost runs only while the regeneration is negative, so the default of -1 makes a charging
    // walker. A price of 0 makes a free one.
    BLRussianMech* Mech(int player, float price, float regeneration = -1.0f) {
        auto* mech = Make<BLRussianMech>(player, 0.0f, 0.0f);
        mech->m_fPricePerSecond = price;
        mech->m_fManaRegenSpeed = regeneration;
        return mech;
    }
    // One economy step of 5 s.
    void Step() {
        // The clock is set to 300 frames at 60 a second, so one economy step covers 5 s. It then
        // goes back to single frames, so that later steps do not run at that length.
        Clock(5.0f * 60.0f, 0.0f);
        Process.UpdateEconomy();
        Clock(1.0f, 0.0f);
    }
    // A unit that expires fades out first and is not deleted at once, so the tests can still read
    // it after the step.
    static bool Expiring(const BLUnit* unit) { return unit->m_iFadeMode == BLUnit::FadeOutAndDie; }
};

TEST_F(CostUnitTest, TheRunningCostIsChargedEveryStep) {
    struct Case {
        const char* Name;
        float Price, Regeneration;
        int Minerals, Left;
        bool Expires;
        std::string Shown;
    };
    // The charge is the price times 5, cut to whole minerals: 2.5 gives 12.5, so 12 are taken from
    // 100 and 88 remain. Having exactly the 10 needed is enough, while with 9 the player drops to
    // 0 and the walker expires, though the text still shows the full -10. At 0.15 the 0.75 is cut
    // to 0.
    const Case cases[] = {
        {"2.5 a second, truncated", 2.5f, -1.0f, 100, 88, false, "-12"},
        {"exactly the minerals", 2.0f, -1.0f, 10, 0, false, "-10"},
        {"short of minerals", 2.0f, -1.0f, 9, 0, true, "-10"},
        {"no negative regeneration", 10.0f, 0.0f, 100, 100, false, "0"},
        {"positive regeneration", 10.0f, 2.0f, 100, 100, false, "0"},
        {"free", 0.0f, -1.0f, 0, 0, false, "0"},
        {"under 0.2 a second waits for a whole mineral", 0.15f, -1.0f, 100, 100, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Only the walker of the current row may be charged. The list is cleared straight
        // afterwards, because it still holds pointers to the deleted units.
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        BLRussianMech* mech = Mech(0, c.Price, c.Regeneration);
        const float mana = mech->m_fCurrentMana;
        Process.GetPlayer(0)->SetMinerals(c.Minerals);
        Step();
        EXPECT_EQ(Process.GetPlayer(0)->GetMinerals(), c.Left);
        EXPECT_EQ(Expiring(mech), c.Expires);
        ASSERT_FALSE(IconTexts().empty());
        EXPECT_EQ(IconTexts().back(), c.Shown);
        if (!c.Expires) {
            EXPECT_EQ(mech->m_fCurrentMana, mana) << "cost units keep their mana";
        }
    }
}

// Each step charges whole minerals and carries the fraction, so over time a
// cost unit costs its price a second, however small.
TEST_F(CostUnitTest, TheFractionOfAMineralIsCarriedToTheNextStep) {
    // At 0.15 each step adds 0.75: the sums 0.75, 1.5, 1.25 and 1.0 charge 0, 1, 1 and 1, and the
    // rest is carried. At 2.5 the charges alternate between 12 and 13. Cutting the fraction each
    // time would leave 100 and 52 after four steps instead of 97 and 50.
    const struct {
        const char* name;
        float price;
        std::vector<int> left; // after each step, from 100
    } cases[] = {
        {"0.15 a second", 0.15f, {100, 99, 98, 97}},
        {"2.5 a second", 2.5f, {88, 75, 63, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        BLRussianMech* mech = Mech(0, c.price);
        Process.GetPlayer(0)->SetMinerals(100);
        for (std::size_t step = 0; step < c.left.size(); ++step) {
            Step();
            EXPECT_EQ(Process.GetPlayer(0)->GetMinerals(), c.left[step]) << step;
        }
        EXPECT_FALSE(Expiring(mech));
    }
}

TEST_F(CostUnitTest, APlayerRunningOutExpiresEveryCostUnitChargedAfter) {
    BLPlayer* computer = Process.GetPlayer(1);
    // The order of creation matters, as the units are charged one after another from the same 30
    // minerals. The first pays 20 and leaves 10, the second needs 20 and empties the account, and
    // the third cannot pay its 5.
    BLRussianMech* first = Mech(1, 4.0f); // 20 a step
    BLRussianMech* second = Mech(1, 4.0f);
    BLRussianMech* third = Mech(1, 1.0f);
    BLRussianMech* free = Mech(1, 0.0f);
    BLRussianMech* other = Mech(0, 4.0f);
    computer->SetMinerals(30);
    Process.GetPlayer(0)->SetMinerals(30);
    Step();
    EXPECT_EQ(computer->GetMinerals(), 0);
    EXPECT_FALSE(Expiring(first));
    EXPECT_TRUE(Expiring(second));
    EXPECT_TRUE(Expiring(third));
    // The free walker comes after the money has run out and still lives, because a charge of
    // nothing can always be paid.
    EXPECT_FALSE(Expiring(free));
    EXPECT_FALSE(Expiring(other));
    // The other player pays for its own walker only: 30 - 20 = 10.
    EXPECT_EQ(Process.GetPlayer(0)->GetMinerals(), 10);
    // Expired, they are charged no more.
    Step();
    EXPECT_EQ(computer->GetMinerals(), 0);
    EXPECT_TRUE(Expiring(first)) << "the minerals are 0, so it expires only now";
}

TEST_F(CostUnitTest, OnlyCostUnitsHaveACostPartAndTheWaveExpiresThem) {
    // The wave's space warp loads its model: on a device, whose shutdown
    // frees what the engine loaded.
    StartDevice();
    BLUnit* tank = Make<BLRussianT34>(0, 0.0f, 0.0f);
    // Made directly instead of through Mech, so it keeps the regeneration it was built with; the
    // wave must not depend on that.
    BLUnit* mech = Make<BLRussianMech>(0, 0.0f, 50.0f);
    BLUnit* qorr = Make<SEChineseGreatQorr>(0, 50.0f, 0.0f);
    EXPECT_EQ(dynamic_cast<SECostUnit*>(tank), nullptr);
    for (BLUnit* unit : {mech, qorr}) {
        auto* cost = dynamic_cast<SECostUnit*>(unit);
        ASSERT_NE(cost, nullptr);
        // Casting from the cost part back to the unit must give the same object, so code that
        // holds either one can reach the other.
        EXPECT_EQ(dynamic_cast<BLUnit*>(cost), unit);
    }
    // All three stand within 50 of the centre, well inside the radius of 100. The tank survives
    // because it has no cost part, not because it was missed.
    App.SpawnExplosionWave(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 100.0f);
    EXPECT_FALSE(Expiring(tank));
    EXPECT_TRUE(Expiring(mech)) << "whatever its regeneration";
    EXPECT_TRUE(Expiring(qorr));
}

TEST_F(CostUnitTest, TheWalkerBurnsInfantryAndStructuresCloseByAndShootsTheRest) {
    struct Case {
        const char* Name;
        int Armour;
        float Distance;
        int Slot;
    };
    const Case cases[] = {
        {"infantry close", 1, 200.0f, 11}, {"structure close", 5, 249.0f, 11},
        {"infantry far", 1, 300.0f, 10},   {"structure far", 5, 1000.0f, 10},
        {"vehicle close", 2, 100.0f, 10},  {"tank close", 3, 100.0f, 10},
        {"aircraft close", 4, 100.0f, 10},
    };
    BLRussianMech* mech = Mech(0, 0.0f);
    mech->m_fAttackRadiusNear = 250.0f;
    EXPECT_EQ(mech->ChooseFarAttackSlot(), 10) << "no enemy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The factors 0.6 and 0.8 put the enemy off both axes at exactly the given distance: 200
        // becomes (120, 160). A choice that looked at one axis only would fail for the row at 300,
        // whose parts are 180 and 240, both under the near radius of 250.
        Spy* enemy = Place(1, c.Distance * 0.6f, c.Distance * 0.8f, c.Armour);
        mech->SetCurrentEnemy(enemy);
        EXPECT_EQ(mech->ChooseFarAttackSlot(), c.Slot);
    }
}

TEST_F(CostUnitTest, TheWalkersGunsFireInPairsFrom15To4Seconds) {
    BLRussianMech* mech = Mech(0, 0.0f);
    D3DXMATRIX left = Weapon, right = Weapon;
    left._41 = -30.0f;
    right._41 = 30.0f;
    mech->m_pCannonFrameL = &left;
    mech->m_pCannonFrameR = &right;
    Spy* tank = Place(1, 0.0f, 1500.0f, 3);
    Aim(mech, tank, BLRussianMech::GunAction);
    EXPECT_EQ(mech->GetHitTime(), 10000.0f) << "each burst plays its own sound";
    std::vector<int> frames;
    // Runs to 4.5 s, half a second past the end of the firing window, so that late shots would be
    // seen.
    for (int i = 0; i <= 270; ++i) {
        const std::size_t before = App.m_Effects.size();
        Frame(mech, float(i) / 60.0f);
        const std::size_t fired = App.m_Effects.size() - before;
        ASSERT_TRUE(fired == 0 || fired == 2) << i;
        if (fired)
            frames.push_back(i);
    }
    // The window from frame 90 to 240 holds nine bursts at 18 frames apart, or eight when rounding
    // makes each gap 19.
    ASSERT_GE(frames.size(), 8u);
    EXPECT_EQ(frames.front(), 90);
    EXPECT_LT(frames.back(), 240);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE(frames[i] - frames[i - 1], 18);
    const BLTracerBullet* first = App.m_Effects.front();
    const BLTracerBullet* second = *std::next(App.m_Effects.begin());
    EXPECT_EQ(first->m_vPosition.x, -30.0f);
    EXPECT_EQ(second->m_vPosition.x, 30.0f);
    // The streak grows to 1.8 times its length.
    EXPECT_FLOAT_EQ(first->m_fStreakLength > 0.0f
                        ? first->m_fStreakTargetLength / first->m_fStreakLength
                        : first->m_vScale.x,
                    1.8f);
    EXPECT_EQ(first->m_vScale.y, 1.0f);
    EXPECT_EQ(first->m_iDamageKind, 1);
    // The barrels are 60 apart and so are the targets, so the two shots fly side by side and do
    // not meet at the tank.
    EXPECT_EQ(second->m_vTarget.x - first->m_vTarget.x, 60.0f) << "side by side";

    // A shorter animation, or one held in stasis, fires nothing.
    for (BLTracerBullet* shot : App.m_Effects)
        shot->Release();
    // The first attack's shots are released and the list emptied, so that any shot found at the
    // end must come from the second attack.
    App.m_Effects.clear();
    Aim(mech, tank, BLRussianMech::GunAction);
    for (int i = 0; i < 89; ++i)
        Frame(mech, float(i) / 60.0f);
    // Held from frame 89, one frame before the first burst is due, until 3.3 s. The whole stretch
    // lies before or inside the window, so it is the stasis that keeps the guns silent.
    mech->m_iStasisState = BLUnit::StasisHeld;
    for (int i = 89; i < 200; ++i)
        Frame(mech, float(i) / 60.0f);
    EXPECT_TRUE(App.m_Effects.empty());
    mech->m_iStasisState = 0;
    mech->PlayAnimation(BLRussianMech::FlameAction, false, 1.0f);
    EXPECT_FLOAT_EQ(mech->GetHitTime(), 0.6f);
}

TEST_F(CostUnitTest, TheWalkersNapalmLivesOnlyInTheFlamePhase) {
    struct Case {
        const char* Name;
        void (*Stop)(BLRussianMech&);
    };
    // Three different ways out of the flame phase. Each must remove the fire at the next frame,
    // since the napalm has no duration of its own and would otherwise burn on.
    const Case cases[] = {
        {"attack over", [](BLRussianMech& mech) { mech.PlayAnimation(0, true, 1.0f); }},
        {"stasis", [](BLRussianMech& mech) { mech.m_iStasisState = BLUnit::StasisHeld; }},
        {"guns", [](BLRussianMech& mech) { mech.PlayAnimation(10, false, 1.0f); }},
    };
    Spy* soldier = Place(1, 0.0f, 200.0f, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLRussianMech* mech = Mech(0, 0.0f);
        mech->m_fSplashRadius = 180.0f;
        Aim(mech, soldier, BLRussianMech::FlameAction);
        Frame(mech, 0.7f);
        EXPECT_EQ(mech->m_pNapalm, nullptr) << "not before 0.8 s";
        Frame(mech, 0.81f);
        // Kept to compare with later: the same pointer after the next frame shows that the fire
        // was moved and not made anew.
        BLNapalm* napalm = mech->m_pNapalm;
        ASSERT_NE(napalm, nullptr);
        EXPECT_EQ(napalm->m_fRadius, 180.0f);
        EXPECT_FALSE(napalm->m_bHasDuration);
        soldier->SetPosition({50.0f, 0.0f, 150.0f});
        // The soldier is moved by hand, so the stored target position has to be moved with it
        // before the next frame can shift the fire.
        mech->m_vTargetPosition = soldier->GetPosition();
        Frame(mech, 0.9f);
        EXPECT_EQ(mech->m_pNapalm, napalm) << "made once, then moved";
        EXPECT_EQ(napalm->m_vPosition.x, 50.0f);
        EXPECT_EQ(mech->m_pFlameEmitterL, nullptr) << "unseen: no flames";
        c.Stop(*mech);
        Frame(mech, 1.0f);
        EXPECT_EQ(mech->m_pNapalm, nullptr);
        // Puts the shared soldier back, so each row starts from the same distance.
        soldier->SetPosition({0.0f, 0.0f, 200.0f});
    }
    // A dying walker stops at its next update, drawn or not; a destroyed one
    // takes its fire along (a leak would show under the sanitizer).
    BLRussianMech* dying = Mech(0, 0.0f);
    Aim(dying, soldier, BLRussianMech::FlameAction);
    Frame(dying, 0.9f);
    ASSERT_NE(dying->m_pNapalm, nullptr);
    dying->m_iDeadState = 1;
    // Only Update is called here, with no further Frame: the fire must end with the walker even
    // when nobody sees it.
    dying->Update(1.0f);
    EXPECT_EQ(dying->m_pNapalm, nullptr);
    // Created with new and not with Make, so that the test can delete it itself. It therefore
    // needs its model and its active state set by hand.
    auto* destroyed = new BLRussianMech("");
    destroyed->m_pModel = new BLChrEntity();
    destroyed->SetActiveState(1);
    Aim(destroyed, soldier, BLRussianMech::FlameAction);
    Frame(destroyed, 0.9f);
    ASSERT_NE(destroyed->m_pNapalm, nullptr);
    delete destroyed;
}

TEST_F(CostUnitTest, EachIdleAnimationPlaysItsSoundsOnce) {
    // The rows run in order on one walker, and each depends on the count left by the one before.
    // In slot 0 the count rises once by 0.8 s and again by 2.4 s, and staying later in the
    // animation adds nothing. Slot 2 leaves the count at 2, while slot 1 and a moving walker show
    // 0.
    struct Step {
        int Slot; // -1: keep the animation
        float Time;
        BLUnitState UnitState;
        int Expected;
    };
    const Step steps[] = {
        {0, 0.5f, BLUnitState::Idle, 0},  {-1, 0.8f, BLUnitState::Idle, 1},
        {-1, 2.0f, BLUnitState::Idle, 1}, {-1, 2.4f, BLUnitState::Idle, 2},
        {-1, 2.9f, BLUnitState::Idle, 2}, {2, 0.0f, BLUnitState::Idle, 2},
        {1, 0.0f, BLUnitState::Idle, 0},  {-1, 1.0f, BLUnitState::Move, 0},
        {0, 0.9f, BLUnitState::Idle, 1},
    };
    BLRussianMech* mech = Mech(0, 0.0f);
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        if (s.Slot >= 0)
            mech->PlayAnimation(s.Slot, true, 1.0f);
        mech->m_pModel->m_fAnimTime = s.Time;
        mech->m_iUnitState = s.UnitState;
        mech->UpdateIdleSounds();
        EXPECT_EQ(mech->m_iIdleSoundStep, s.Expected);
    }
    // The count stands at 1 from the last row, so reaching 0 shows that the menu resets it and
    // does not merely stop new sounds.
    g_GameSettings.IsMainMenu = 1;
    mech->UpdateIdleSounds();
    EXPECT_EQ(mech->m_iIdleSoundStep, 0) << "silent on the main menu";
    g_GameSettings.IsMainMenu = 0;
}

TEST_F(CostUnitTest, TheGreatWalkerFiresAVolleyAt2AndAnotherAt22Seconds) {
    auto* qorr = Make<SEChineseGreatQorr>(0, 0.0f, 0.0f);
    D3DXMATRIX left = Weapon, right = Weapon;
    left._41 = -70.0f;
    right._41 = 70.0f;
    qorr->m_pCannonFrameL = &left;
    qorr->m_pCannonFrameR = &right;
    Spy* tank = Place(1, 0.0f, 3000.0f, 3);
    // An animation ending between 2.0 and 2.2 s: only the first volley.
    Aim(qorr, tank);
    qorr->m_pModel->m_fAnimLength = 2.1f;
    // Frame 126 is 2.1 s, the length just set. The first volley at frame 120 fits in and the
    // second, due at frame 132, does not.
    for (int i = 0; i <= 126; ++i)
        Frame(qorr, float(i) / 60.0f);
    ASSERT_EQ(App.m_Effects.size(), 2u);
    for (BLTracerBullet* shell : App.m_Effects) {
        EXPECT_EQ(shell->m_pEntity, nullptr) << "it shows only as plasma";
        EXPECT_NE(dynamic_cast<BLExplosionTankShell*>(shell->m_pExplosion), nullptr);
        EXPECT_EQ(shell->m_iAttackerType, 41);
        EXPECT_EQ(shell->m_pShooter, qorr);
        const float dx = shell->m_vTarget.x - tank->GetPosition().x;
        const float dz = shell->m_vTarget.z - tank->GetPosition().z;
        // The shells scatter up to 500 around the tank in the ground plane. The squares are
        // compared, and the 1 added allows for rounding.
        EXPECT_LE(dx * dx + dz * dz, 500.0f * 500.0f + 1.0f);
    }
    EXPECT_EQ(std::fabs(App.m_Effects.front()->m_vPosition.x), 70.0f);
    EXPECT_TRUE(qorr->EndSpecialAttack());
    // The next attack runs on: both volleys, 0.2 s apart.
    Aim(qorr, tank);
    // At 2.25 s, frame 135, the animation now outlasts both volleys. The shells of the first
    // attack are still in the list, so each frame is compared with the count before it.
    qorr->m_pModel->m_fAnimLength = 2.25f;
    std::vector<int> frames;
    for (int i = 0; i <= 135; ++i) {
        const std::size_t before = App.m_Effects.size();
        Frame(qorr, float(i) / 60.0f);
        if (App.m_Effects.size() > before) {
            EXPECT_EQ(App.m_Effects.size(), before + 2);
            frames.push_back(i);
        }
    }
    // Frames 120 and 132 are 2.0 s and 2.2 s. That the first volley comes again also shows that
    // ending the last attack made the walker ready to fire once more.
    EXPECT_EQ(frames, (std::vector<int>{120, 132}));
    EXPECT_EQ(qorr->GetHitTime(), 2.0f);
}

} // namespace
