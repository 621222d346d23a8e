// The generated data tree's medics, technicians, mine layers and mines as the
// game makes them: models with exactly the motions their tables number, a
// burst motion that outlasts every shot, the carriers' gun frames, the
// templates' heal and blast radii, and the particle systems the healers show.
#include <gtest/gtest.h>

#include <vector>

#include "Game/Units/UnitWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Factions/BL_ChineseBMP.h"
#include "Units/Factions/BL_RussianBMP.h"
#include "World/Effects/BL_EffectSupport.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

// Holds the generated unit templates to what their classes expect. The fixture's constructor loads
// the templates, so each test can ask g_pBLAllUnits for units or prototypes at once. The first
// test makes a unit of each listed type and compares its model's animation sets with the motion
// numbers its class gives out. The second makes no units: it reads the prototypes' radius and
// damage and looks for the effect files.
class SupportContentTest : public UnitWorld::Fixture {
protected:
    SupportContentTest() { LoadTemplates(); }
};

TEST_F(SupportContentTest, ModelsMatchTheirClasses) {
    struct Case {
        // NoMotion is both the number of sets the model must hold and the first motion number that
        // is out of range: with 4, motions 0 to 3 pass.
        int Type, NoMotion;
        double LongestShot; // seconds into the attack motion
    };
    const std::vector<Case> cases = {{7, 4, 0.9},   {35, 8, 1.6},  {12, 11, 0.0}, {36, 11, 0.0},
                                     {13, 11, 0.0}, {37, 11, 0.0}, {15, 4, 0.0},  {32, 4, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        BLUnit* unit = g_pBLAllUnits->CreateUnit(c.Type, "", 0, true);
        ASSERT_NE(unit, nullptr);
        // Listed before the remaining checks, because a failing ASSERT leaves the test at once.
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
            // Only slot 10 is timed. A LongestShot of 0.0 then asks just for a period above zero,
            // while type 35 must run longer than 1.6 s.
            if (slot != 10)
                continue;
            ID3DXAnimationSet* set = nullptr;
            ASSERT_EQ(entity->AnimController->GetAnimationSet(UINT(motion), &set), D3D_OK);
            EXPECT_GT(set->GetPeriod(), c.LongestShot);
            // GetAnimationSet hands out a counted reference. EXPECT_GT does not return on failure,
            // so the release is reached either way.
            set->Release();
        }
    }
    // The cast also proves that type 7 is made as this class; any other class gives null.
    auto* russian = dynamic_cast<BLRussianBMP*>(g_pBLAllUnits->CreateUnit(7, "", 0, true));
    ASSERT_NE(russian, nullptr);
    App.m_Units.push_back(russian);
    EXPECT_NE(russian->m_pCannonFrame, nullptr);
    EXPECT_NE(russian->m_pShellFrame, nullptr);
    auto* chinese = dynamic_cast<BLChineseBMP*>(g_pBLAllUnits->CreateUnit(35, "", 0, true));
    ASSERT_NE(chinese, nullptr);
    App.m_Units.push_back(chinese);
    EXPECT_NE(chinese->m_pCannonFrame, nullptr);
    EXPECT_TRUE(UnitWorld::Fatals().empty());
}

TEST_F(SupportContentTest, HealersAndMinesReachAroundThem) {
    for (int type : {12, 13, 36, 37, 15, 32}) {
        SCOPED_TRACE(type);
        const BLUnit* prototype = g_pBLAllUnits->GetPrototype(type);
        ASSERT_NE(prototype, nullptr);
        EXPECT_GT(prototype->m_fSplashRadius, 0.0f);
        EXPECT_GT(prototype->m_fDamage, 0.0f);
    }
    for (const char* file :
         {"Media/ParticleSystems/HEALING.xml", "Media/ParticleSystems/REPARING.xml",
          "Media/Textures/Decals/ExplosionWave.dds"})
        EXPECT_TRUE(BLEffects::RootFileExists(file)) << file;
}

} // namespace
