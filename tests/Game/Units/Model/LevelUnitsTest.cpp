// A level's units come from the factory: each is of its file's type, runs the
// default graph from Idle and carries its type's template values.
#include <gtest/gtest.h>

#include "Game/Foundation/Data/GameLevel.h"
#include "Units/Model/BL_AllUnits.h"
#include "Units/Model/BL_Unit.h"

namespace {

class LevelUnitsTest : public GameLevel::Fixture {};

TEST_F(LevelUnitsTest, TheLevelsUnitsAreMadeByTheFactory) {
    StartDevice();
    StartServices();
    App.LoadLevelSynch("level60", false);
    ASSERT_TRUE(App.m_bLevelLoaded);
    ASSERT_EQ(App.m_Units.size(), 17u); // with four neutral bunkers, a cover and two helipads
    for (BLUnit* unit : App.m_Units) {
        SCOPED_TRACE(unit->m_sType);
        EXPECT_EQ(unit->m_iUnitType, BLAllUnits::GetTypeId(unit->m_sType));
        ASSERT_NE(unit->m_pStateMachine, nullptr);
        EXPECT_EQ(unit->GetCurrentStateName(), "Idle");
        EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle);
        EXPECT_FALSE(unit->m_bPrototype);
        EXPECT_NE(unit->m_pModel, nullptr);
        EXPECT_EQ(unit->m_fMaxHealth, g_pBLAllUnits->GetPrototype(unit->m_iUnitType)->m_fMaxHealth);
    }
    EXPECT_TRUE(GameLevel::FatalTexts().empty());
    const std::string log = MainLog();
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
}

} // namespace
