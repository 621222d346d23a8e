// A watched unit under the fog of war: it becomes invisible where the terrain's
// fog hides it, fades out at the fog rate while staying drawn until its alpha
// is gone, and fades back in once the fog lifts; an own unit is never hidden.
#include <gtest/gtest.h>

#include "App/Support/BL_Timer.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Units/Model/BL_Unit.h"

namespace {

class FogVisibilityTest : public TerrainWorld::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        Make(32, 100);
        Timer.m_fScaledFrameSeconds = 0.1f;
        Unit.SetPosition(D3DXVECTOR3(1600, 0, 1600));
    }
    void Fog(std::uint8_t value) { Terrain->m_FogCells.assign(Terrain->m_FogCells.size(), value); }
    BLTimer Timer;
    BLUnit Unit;
};

TEST_F(FogVisibilityTest, AnEnemyFadesOutUnderTheFogAndBackInWhenItLifts) {
    Unit.SetActiveState(3); // another player's unit
    Fog(BLTerrain::CellHidden);
    Unit.UpdateVisibility();
    // Still drawn while it fades.
    EXPECT_FALSE(Unit.m_bInvisible);
    EXPECT_FLOAT_EQ(Unit.m_fAlpha, 0.64f);
    Unit.UpdateVisibility();
    EXPECT_NEAR(Unit.m_fAlpha, 0.28f, 1e-6f);
    EXPECT_FALSE(Unit.m_bInvisible);
    Unit.UpdateVisibility();
    EXPECT_EQ(Unit.m_fAlpha, 0.0f);
    EXPECT_TRUE(Unit.m_bInvisible);
    // Half seen is still hidden; fully seen shows it again.
    Fog(BLTerrain::CellNear);
    Unit.UpdateVisibility();
    EXPECT_TRUE(Unit.m_bInvisible);
    Fog(BLTerrain::CellSeen);
    Unit.UpdateVisibility();
    EXPECT_FALSE(Unit.m_bInvisible);
    EXPECT_FLOAT_EQ(Unit.m_fAlpha, 0.36f);
}

TEST_F(FogVisibilityTest, AnOwnUnitIsNeverHiddenByTheFog) {
    Unit.SetActiveState(1);
    Unit.m_fAlpha = 0.2f;
    Fog(BLTerrain::CellHidden);
    Unit.UpdateVisibility();
    EXPECT_FALSE(Unit.m_bInvisible);
    EXPECT_EQ(Unit.m_fAlpha, 1.0f);
    // Dying, it is watched like an enemy.
    Unit.m_iUnitState = US_Die;
    Unit.UpdateVisibility();
    EXPECT_FLOAT_EQ(Unit.m_fAlpha, 0.64f);
}

} // namespace
