// Breaking in a played level: a tank driven through level60's tree line
// breaks the tree in its way (the units' move reaches the entities' grid
// through the level's own set-up), and a shell bursting on a tree breaks it
// while trees beyond the blast stand.
#include "Game/Simulation/Mission/CampaignRun.h"

#include "Foundation/Support/BL_Util.h"
#include "World/Objects/BL_Entity.h"

namespace {

class BreakableLevelTest : public CampaignRun::Fixture {};

TEST_F(BreakableLevelTest, ATankDrivenThroughTheTreeLineBreaksATree) {
    ASSERT_TRUE(Start("level60", 1));
    const D3DXVECTOR3 line(10000.0f, 0.0f, 4200.0f);
    std::vector<BLEntity*> trees;
    for (BLEntity* entity : BLEntity::FindEntitiesNear(line, 2000.0f))
        if (entity->m_bBreakable && !entity->m_bBroken)
            trees.push_back(entity);
    ASSERT_FALSE(trees.empty());
    BLUnit* tank = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_sName == "Rus_tank_1")
            tank = unit;
    ASSERT_NE(tank, nullptr);
    tank->SetPosition(line + D3DXVECTOR3(0.0f, 0.0f, -600.0f));
    g_pBLAI->SendUnitToPoint(tank, line + D3DXVECTOR3(0.0f, 0.0f, 700.0f));
    const auto broken = [&trees] {
        for (const BLEntity* tree : trees)
            if (tree->m_bBroken)
                return true;
        return false;
    };
    EXPECT_TRUE(RunUntil(broken, 400, 0.1f));
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

TEST_F(BreakableLevelTest, AShellBurstingOnATreeBreaksItAndSparesTheFarOnes) {
    ASSERT_TRUE(Start("level60", 1));
    const D3DXVECTOR3 line(10000.0f, 0.0f, 4200.0f);
    std::vector<BLEntity*> trees;
    for (BLEntity* entity : BLEntity::FindEntitiesNear(line, 2000.0f))
        if (entity->m_bBreakable && !entity->m_bBroken)
            trees.push_back(entity);
    ASSERT_FALSE(trees.empty());
    BLUnit* tank = nullptr;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_sName == "Rus_tank_1")
            tank = unit;
    ASSERT_NE(tank, nullptr);
    BLEntity* hit = trees.front();
    const D3DXVECTOR3 at = hit->GetPosition();
    std::vector<BLEntity*> far;
    for (BLEntity* tree : trees)
        if (BL_Util::DistanceXZ(tree->GetPosition(), at) > 1500.0f)
            far.push_back(tree);
    ASSERT_FALSE(far.empty());
    // The tank's shell, as its projectile reports the burst.
    g_pBLAI->ApplySplashDamage(tank, tank->m_iUnitType, tank->m_iDamageKind, at);
    EXPECT_TRUE(hit->m_bBroken);
    for (const BLEntity* tree : far)
        EXPECT_FALSE(tree->m_bBroken);
    EXPECT_EQ(Reported(), std::vector<std::string>{});
}

} // namespace
