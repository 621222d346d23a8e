// The brain's care of its base: damaged buildings switched to repair below
// four fifths of their health, and the reaction registry pruned of units that
// are gone, are no units or no longer react.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AI/BL_Brain.h"
#include "Game/Logic/Script/ScriptWorld.h"
#include "Logic/Core/BL_Group.h"
#include "Logic/Match/BL_Player.h"
#include "Units/Types/BL_BuildingUnit.h"

namespace {

// A building that remembers the loop sounds it was asked to start.
class SoundingBuilding : public BLBuildingUnit {
public:
    void StartLoopSound(int key) override { Started.push_back(key); }
    std::vector<int> Started;
};

class BrainDefenceTest : public ScriptWorld::Fixture {
protected:
    BrainDefenceTest() {
        Computer = Process.GetPlayer(1);
        SavedBrain = std::move(Computer->m_pBrain);
        Computer->m_pBrain = std::make_unique<BLBrain>();
        Brain = Computer->m_pBrain.get();
        Brain->SetPlayer(Computer);
    }
    ~BrainDefenceTest() override { Computer->m_pBrain = std::move(SavedBrain); }

    BLPlayer* Computer = nullptr;
    BLBrain* Brain = nullptr;
    std::unique_ptr<BLBrain> SavedBrain;
};

TEST_F(BrainDefenceTest, BuildingsBelowFourFifthsOfTheirHealthAreRepaired) {
    const struct {
        float health;
        bool repaired;
    } cases[] = {
        {80.0f, false}, {79.99f, true}, {10.0f, true}, {100.0f, false}, {0.0f, true},
    };
    std::vector<SoundingBuilding*> buildings;
    for (const auto& c : cases) {
        auto* building = Place<SoundingBuilding>(1, 3);
        building->m_fHealth = c.health;
        Brain->m_Buildings.push_back(building);
        buildings.push_back(building);
    }
    Brain->Update_RepairBuildings();
    for (std::size_t i = 0; i < buildings.size(); ++i) {
        EXPECT_EQ(buildings[i]->m_bRepair, cases[i].repaired) << cases[i].health;
        EXPECT_EQ(buildings[i]->Started,
                  cases[i].repaired ? std::vector<int>{20} : std::vector<int>{})
            << cases[i].health;
    }
    // Set again on the next run while still damaged.
    buildings[1]->m_bRepair = false;
    Brain->Update_RepairBuildings();
    EXPECT_TRUE(buildings[1]->m_bRepair);
    EXPECT_EQ(buildings[1]->Started.size(), 2u);
    Brain->m_Buildings.clear();
}

TEST_F(BrainDefenceTest, PruningDropsGoneStillAndStrangeIdsAndEmptyEntries) {
    BLUnit* reacting = Place(1, 1);
    reacting->m_bReacting = true;
    BLUnit* calm = Place(1, 1);
    BLUnit* dead = Place(1, 1);
    dead->m_bReacting = true;
    dead->m_bAlive = false;
    BLGroup* group = BLScript::GetOrCreateGroup("NotAUnit", 1);
    ASSERT_NE(group, nullptr);
    BLUnit* target = Place(0, 1);
    Brain->m_Reactions = {
        {target->m_nLoadId,
         {calm->m_nLoadId, reacting->m_nLoadId, dead->m_nLoadId, group->m_nLoadId, -5, 2000000000}},
        {target->m_nLoadId + 1000, {calm->m_nLoadId, dead->m_nLoadId}},
        {target->m_nLoadId + 2000, {}},
    };
    Brain->PruneReactions();
    ASSERT_EQ(Brain->m_Reactions.size(), 1u);
    EXPECT_EQ(Brain->m_Reactions[0].TargetLoadId, target->m_nLoadId);
    EXPECT_EQ(Brain->m_Reactions[0].UnitLoadIds, std::vector<int>{reacting->m_nLoadId});

    // The task prunes after the units' turns: a unit that stops reacting leaves.
    reacting->m_bReacting = false;
    Brain->Update_UnitReactions();
    EXPECT_TRUE(Brain->m_Reactions.empty());
}

} // namespace
