// The generated data tree's aircraft and cost walkers as the game makes them:
// their models have exactly the motions their tables number, attacks that
// outlast every shot, and every frame their classes look up; the templates
// give the walkers their price and the fliers their height, so that a flier
// a mission makes appears at that height at once.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Factions/BL_ChineseDragon.h"
#include "Units/Factions/BL_RussianHelo.h"
#include "Units/Factions/BL_RussianMech.h"
#include "Units/Factions/BL_RussianSu.h"
#include "Units/Factions/SE_ChineseGreatQorr.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class AirCostContentTest : public UnitWorld::Fixture {
protected:
    AirCostContentTest() { LoadTemplates(); }

    BLUnit* Create(int type) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(type, "", 0, true);
        if (unit)
            App.m_Units.push_back(unit);
        return unit;
    }
};

TEST_F(AirCostContentTest, ModelsMatchTheirClasses) {
    struct Case {
        int Type, NoMotion;
        double LongestShot; // seconds into the attack motions
    };
    const std::vector<Case> cases = {
        {31, 3, 0.6},  {11, 7, 0.9},  {14, 2, 0.1},  {39, 2, 0.1},
        {50, 12, 0.0}, {16, 10, 3.9}, {41, 10, 2.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        BLUnit* unit = Create(c.Type);
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit->m_pModel, nullptr);
        Zelkor::ZKEntityX* entity = unit->m_pModel->m_pEntity;
        ASSERT_NE(entity, nullptr);
        ASSERT_NE(entity->AnimController, nullptr);
        EXPECT_EQ(int(entity->AnimController->GetNumAnimationSets()), c.NoMotion);
        for (int slot = 0; slot < BLUnit::AnimationSlotCount; ++slot) {
            if (!unit->HasAnimation(slot))
                continue;
            const int motion = unit->GetAnimationIndex(slot);
            ASSERT_GE(motion, 0);
            ASSERT_LT(motion, c.NoMotion);
            if ((slot < 10 || slot > 13) && slot != BLRussianHelo::GunAction)
                continue;
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(entity->AnimController->GetAnimationSet(UINT(motion), &set), D3D_OK);
            EXPECT_GT(set->GetPeriod(), c.LongestShot) << slot;
            set->Release();
        }
    }
    auto* dragon = dynamic_cast<BLChineseDragon*>(Create(31));
    ASSERT_NE(dragon, nullptr);
    EXPECT_NE(dragon->m_pSmokeFrameL, nullptr);
    EXPECT_NE(dragon->m_pCannonFrameR, nullptr);
    auto* bomber = dynamic_cast<BLRussianSu*>(Create(14));
    ASSERT_NE(bomber, nullptr);
    EXPECT_NE(bomber->m_pExplodeFrame, nullptr);
    EXPECT_NE(bomber->m_pSmokeFrameR, nullptr);
    auto* mech = dynamic_cast<BLRussianMech*>(Create(16));
    ASSERT_NE(mech, nullptr);
    EXPECT_NE(mech->m_pCannonFrameL, nullptr);
    EXPECT_NE(mech->m_pExplodeFrame, nullptr);
    auto* qorr = dynamic_cast<SEChineseGreatQorr*>(Create(41));
    ASSERT_NE(qorr, nullptr);
    EXPECT_NE(qorr->m_pCannonFrameR, nullptr);
    for (D3DXMATRIX* dust : qorr->m_apDustFrames)
        EXPECT_NE(dust, nullptr);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(AirCostContentTest, TheWalkersCostAndTheFliersHeightComeFromTheTemplates) {
    auto* mech = dynamic_cast<BLRussianMech*>(Create(16));
    auto* qorr = dynamic_cast<SEChineseGreatQorr*>(Create(41));
    ASSERT_NE(mech, nullptr);
    ASSERT_NE(qorr, nullptr);
    EXPECT_EQ(mech->m_fPricePerSecond, 2.5f);
    EXPECT_LT(mech->m_fManaRegenSpeed, 0.0f);
    EXPECT_EQ(mech->GetCostPerSecond(), 2.5f);
    EXPECT_EQ(qorr->m_fPricePerSecond, 4.0f);
    EXPECT_EQ(qorr->GetCostPerSecond(), 4.0f);
    // A flier made by a mission stands at its height before any frame.
    for (int type : {11, 31, 50}) {
        SCOPED_TRACE(type);
        BLUnit* flier = Create(type);
        ASSERT_NE(flier, nullptr);
        EXPECT_EQ(flier->m_fFlyingHeightConst, 600.0f);
        EXPECT_TRUE(flier->m_bWalkAnywhere); // flies over the map; the brain counts it as aircraft
        flier->SetPosition({500.0f, 0.0f, 500.0f});
        EXPECT_FLOAT_EQ(flier->GetPosition().y, 600.0f);
        EXPECT_FLOAT_EQ(flier->m_pModel->m_vPosition.y, 600.0f);
    }
}

} // namespace
