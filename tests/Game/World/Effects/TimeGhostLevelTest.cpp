// The time portals in a played level: a portal the player orders in level07
// is paid for and releases its units into the player's main group, and a time
// return brings its hero into that group, through the level's own set-up.
#include "Game/Simulation/Mission/CampaignRun.h"

#include <memory>

#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_TimeGhost.h"
#include "World/Effects/BL_TimeReturn.h"
#include "World/Environment/BL_Terrain.h"

namespace {

class TimeGhostLevelTest : public CampaignRun::Fixture {
protected:
    // The animator's frames of 1/16 s for the seconds.
    static void Animate(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.0625f) {
            g_pBLTimer->m_fScaledFrameSeconds = 0.0625f;
            g_pBLTimer->m_fScaledFrameTicks = 3.75f;
            g_pBLTimer->m_fGameTime += 0.0625f;
            g_pBLAnimator->Update(3.75f);
            g_pBLAnimator->ClearDrawLists();
        }
    }
    static std::size_t TypeCount(const BLGroup* group, int type) {
        std::size_t count = 0;
        for (const BLUnit* unit : group->m_Units)
            count += unit->m_iUnitType == type ? 1 : 0;
        return count;
    }
    // The program's start makes the animator; the level's fixture does not start it.
    void NeedAnimator() {
        if (!g_pBLAnimator)
            OwnAnimator = std::make_unique<BLAnimator>();
    }
    std::unique_ptr<BLAnimator> OwnAnimator;
};

TEST_F(TimeGhostLevelTest, ThePlayersPortalReleasesUnitsIntoItsMainGroup) {
    ASSERT_TRUE(Start("level07", 7));
    NeedAnimator();
    BLPlayer* player = g_pBLGameProcess->GetPlayer(0);
    BLGroup* main = player->m_pMainGroup;
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main, g_pBLAI->FindGroup("MainRussian"));
    const int type = BLTimeGhost::KindTable[0].UnitType;
    const std::size_t before = TypeCount(main, type);
    const BLUpgrade* price = BLTimeGhost::GetUpgradeForKind(0);
    ASSERT_NE(price, nullptr);
    player->SetMinerals(price->Cost + 1000);
    // The order of the HUD's first portal button at a point of the force,
    // seen through the fog as the frame's terrain update sees it.
    RunUntil([] { return false; }, 8);
    g_pBLTerrain->UpdateFogOfWar();
    player->m_iCommandMode = BLCommandMode::Portal0;
    player->m_vOrderPoint = Members("MainRussian").front()->GetPosition();
    player->m_bOrderPending = true;
    player->m_bOrdersChanged = true;
    player->UpdateSendedUnits();
    EXPECT_EQ(player->GetMinerals(), 1000);
    Animate(20.0f);
    EXPECT_GT(TypeCount(main, type), before);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(TimeGhostLevelTest, ATimeReturnBringsItsHeroIntoTheMainGroup) {
    ASSERT_TRUE(Start("level07", 7));
    NeedAnimator();
    BLGroup* main = g_pBLGameProcess->GetPlayer(0)->m_pMainGroup;
    ASSERT_NE(main, nullptr);
    const std::size_t before = main->m_Units.size();
    g_pGameApp->SpawnTimeReturn(0, Members("MainRussian").front()->GetPosition());
    Animate(10.0f);
    ASSERT_EQ(main->m_Units.size(), before + 1);
    EXPECT_EQ(main->m_Units.back()->m_iUnitType, 4); // the Russian hero
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
