// The generated data tree's tanks, launchers and artillery as the game makes
// them: their models have exactly the motions their tables number, attack
// motions that outlast every shot, and every weapon frame their classes look
// up, so that a unit set up from the templates reports nothing.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Factions/BL_RussianKatusha.h"
#include "Units/Factions/BL_RussianShershen.h"
#include "Units/Factions/BL_RussianTOS.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

class VehicleContentTest : public UnitWorld::Fixture {
protected:
    VehicleContentTest() { LoadTemplates(); }
};

TEST_F(VehicleContentTest, ModelsMatchTheirClasses) {
    struct Case {
        int Type, NoMotion;
        double LongestShot; // seconds into the attack motions
    };
    const std::vector<Case> cases = {
        {6, 4, 0.2},  {8, 6, 0.2},  {28, 8, 0.8}, {34, 8, 1.8},  {33, 9, 0.8},
        {29, 9, 0.1}, {9, 8, 1.69}, {5, 9, 2.6},  {30, 8, 1.35}, {10, 9, 1.2},
        {24, 7, 0.7}, {49, 7, 0.7}, // the turrets: three gun pairs, one rocket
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
        for (int slot = 0; slot < BLUnit::AnimationSlotCount; ++slot) {
            if (!unit->HasAnimation(slot))
                continue;
            const int motion = unit->GetAnimationIndex(slot);
            ASSERT_GE(motion, 0);
            ASSERT_LT(motion, c.NoMotion);
            if (slot < 10 || slot > 13)
                continue;
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(entity->AnimController->GetAnimationSet(UINT(motion), &set), D3D_OK);
            EXPECT_GT(set->GetPeriod(), c.LongestShot) << slot;
            set->Release();
        }
    }
    auto* katusha = dynamic_cast<BLRussianKatusha*>(g_pBLAllUnits->CreateUnit(5, "", 0, true));
    ASSERT_NE(katusha, nullptr);
    App.m_Units.push_back(katusha);
    for (D3DXMATRIX* rail : katusha->m_apRailFrames)
        EXPECT_NE(rail, nullptr);
    auto* shershen = dynamic_cast<BLRussianShershen*>(g_pBLAllUnits->CreateUnit(10, "", 0, true));
    ASSERT_NE(shershen, nullptr);
    App.m_Units.push_back(shershen);
    EXPECT_NE(shershen->m_pRocketFrameL, nullptr);
    EXPECT_NE(shershen->m_pGunFrameR, nullptr);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

// The TOS entry of the templates names its volley: values other than the
// class's before loading show that the entry, not the default, set them.
class TosTemplateTest : public UnitWorld::Fixture {
protected:
    TosTemplateTest() {
        BLRussianTOS::s_iVolleySize = 5;
        BLRussianTOS::s_fDeviationZone = 10.0f;
        BLRussianTOS::s_fVolleyPeriod = 1.0f;
        LoadTemplates();
    }
    ~TosTemplateTest() override {
        BLRussianTOS::s_iVolleySize = Size;
        BLRussianTOS::s_fDeviationZone = Zone;
        BLRussianTOS::s_fVolleyPeriod = Period;
    }
    int Size = BLRussianTOS::s_iVolleySize;
    float Zone = BLRussianTOS::s_fDeviationZone, Period = BLRussianTOS::s_fVolleyPeriod;
};

TEST_F(TosTemplateTest, TheTemplateEntryGivesTheVolley) {
    EXPECT_EQ(BLRussianTOS::s_iVolleySize, 3);
    EXPECT_FLOAT_EQ(BLRussianTOS::s_fDeviationZone, 1024.0f);
    EXPECT_FLOAT_EQ(BLRussianTOS::s_fVolleyPeriod, 4.0f);
    auto* tos = dynamic_cast<BLRussianTOS*>(g_pBLAllUnits->CreateUnit(9, "", 0, true));
    ASSERT_NE(tos, nullptr);
    App.m_Units.push_back(tos);
    EXPECT_EQ(tos->m_VolleyFired.size(), 3u);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

} // namespace
