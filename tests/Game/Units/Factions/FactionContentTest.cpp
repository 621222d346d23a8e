// The generated data tree's foot soldiers, heroes and civilians as the game
// makes them: their models have exactly the motions their tables number,
// attack motions that outlast every shot, and the frames their weapons
// start from, so that a unit set up from the templates reports nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Factions/BL_ChineseGrenade.h"
#include "Units/Factions/BL_FactionShot.h"
#include "Units/Factions/BL_RussianInfantry.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Loads the templates when the fixture is built, then has the factory create every listed type and
// reads the motions and frames of the finished model. Each unit goes into App.m_Units before its
// model is looked at. The list of fatal reports is read last, so it covers the loading and all
// units made before it.
class FactionContentTest : public UnitWorld::Fixture {
protected:
    FactionContentTest() { LoadTemplates(); }
};

TEST_F(FactionContentTest, ModelsMatchTheirClasses) {
    struct Case {
        // NoMotion serves twice: it is the number of motions in the model and the table's value
        // for an empty slot. Type 0 has 14, so its real motions are 0 to 13.
        int Type, NoMotion;
        double LongestShot; // seconds into the attack motions
        bool Armed;
    };
    const std::vector<Case> cases = {
        {0, 14, 2.2, true},  {1, 11, 4.9, true},  {2, 16, 1.05, true}, {3, 8, 0.0, false},
        {4, 16, 1.05, true}, {17, 8, 0.0, false}, {25, 13, 0.2, true}, {26, 14, 0.5, true},
        {27, 9, 0.1, true},  {38, 14, 1.4, true}, {40, 13, 0.2, true}, {42, 14, 1.4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        BLUnit* unit = g_pBLAllUnits->CreateUnit(c.Type, "", 0, true);
        ASSERT_NE(unit, nullptr);
        App.m_Units.push_back(unit);
        ASSERT_NE(unit->m_pModel, nullptr);
        Zelkor::ZKEntityX* entity = unit->m_pModel->m_pEntity;
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(entity->AnimController, nullptr);
        EXPECT_EQ(int(entity->AnimController->GetNumAnimationSets()), c.NoMotion);
        // The slot count lies one past the last slot, so it has to read as no motion.
        EXPECT_FALSE(unit->HasAnimation(BLUnit::AnimationSlotCount));
        for (int slot = 0; slot < BLUnit::AnimationSlotCount; ++slot) {
            if (!unit->HasAnimation(slot))
                continue;
            const int motion = unit->GetAnimationIndex(slot);
            ASSERT_GE(motion, 0);
            ASSERT_LT(motion, c.NoMotion);
            // Only slots 10 to 13 are held against LongestShot. A motion shorter than that would
            // end its cycle before the last shot came due.
            if (slot < 10 || slot > 13)
                continue;
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(entity->AnimController->GetAnimationSet(UINT(motion), &set), D3D_OK);
            EXPECT_GT(set->GetPeriod(), c.LongestShot) << slot;
            // GetAnimationSet hands out a counted reference, so each set taken is released here.
            set->Release();
        }
        if (c.Armed) {
            EXPECT_NE(BLFactionShot::FindFrame(*unit, "dummy_weapon"), nullptr);
        }
    }
    auto* rifleman = dynamic_cast<BLRussianInfantry*>(g_pBLAllUnits->CreateUnit(0, "", 0, true));
    ASSERT_NE(rifleman, nullptr);
    App.m_Units.push_back(rifleman);
    EXPECT_NE(rifleman->m_pWeaponFrame, nullptr);
    EXPECT_NE(rifleman->m_pHandFrame, nullptr);
    ID3DXAnimationSet* throwing = nullptr;
    ASSERT_EQ(rifleman->m_pModel->m_pEntity->AnimController->GetAnimationSet(
                  UINT(rifleman->GetAnimationIndex(BLRussianInfantry::ThrowAction)), &throwing),
              D3D_OK);
    // The throw follows the same rule as the shots: its motion must run longer than ThrowTime.
    EXPECT_GT(throwing->GetPeriod(), BLRussianInfantry::ThrowTime);
    throwing->Release();
    auto* grenadier = dynamic_cast<BLChineseGrenade*>(g_pBLAllUnits->CreateUnit(27, "", 0, true));
    ASSERT_NE(grenadier, nullptr);
    App.m_Units.push_back(grenadier);
    EXPECT_NE(grenadier->m_pSmokeFrame, nullptr);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

} // namespace
