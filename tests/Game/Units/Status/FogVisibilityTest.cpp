// A watched unit under the fog of war: it becomes invisible where the terrain's
// fog hides it, fades out at the fog rate while staying drawn until its alpha
// is gone, and fades back in once the fog lifts; an own unit is never hidden.
// Beyond the view's fog it fades alike, and the match is the same.
#include <gtest/gtest.h>

#include "Foundation/Support/BL_Timer.h"
#include "Game/World/Environment/TerrainWorld.h"
#include "Models/Formats/ZK_EntityX.h"
#include "Simulation/Core/BL_MatchEvents.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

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
    Unit.m_iUnitState = BLUnitState::Die;
    Unit.UpdateVisibility();
    EXPECT_FLOAT_EQ(Unit.m_fAlpha, 0.64f);
}

// The model's box is kept in world space: the unit is hidden or shown by the
// cells under that box alone (cells of 100 units; the box 1550..1650 covers
// cells 15 and 16), never by a seen cell elsewhere on the map.
TEST_F(FogVisibilityTest, AModelIsSeenThroughTheCellsUnderItsWorldBox) {
    struct Case {
        int cx, cz;
        bool hidden;
    };
    const Case cases[] = {
        {0, 0, true},    {14, 16, true},  {17, 16, true},  {16, 17, true},  {31, 31, true},
        {15, 15, false}, {16, 16, false}, {15, 16, false}, {16, 15, false},
    };
    Zelkor::ZKEntityX body;
    body.BoundingBox.Min = D3DXVECTOR3(1550, 0, 1550);
    body.BoundingBox.Max = D3DXVECTOR3(1650, 80, 1650);
    Unit.m_pModel = new BLChrEntity();
    Unit.m_pModel->m_pEntity = &body;
    Unit.SetActiveState(3);
    for (const Case& c : cases) {
        Fog(BLTerrain::CellHidden);
        Terrain->m_FogCells[std::size_t(c.cx) * 32 + std::size_t(c.cz)] = BLTerrain::CellSeen;
        Unit.m_fAlpha = 0.0f;
        Unit.UpdateVisibility();
        EXPECT_EQ(Unit.m_bInvisible, c.hidden) << c.cx << "," << c.cz;
    }
    Unit.m_pModel->m_pEntity = nullptr;
}

// Beyond the view's fog (presentation measures it from the camera) a watched
// unit fades like one under the fog of war, but the match goes on alike: a
// unit fading out to its death dies on the same update, and the events the
// updates record are the same, wherever the view stands.
TEST_F(FogVisibilityTest, TheViewsFogChangesOnlyTheDrawnFade) {
    struct Case {
        const char* Name;
        int FadeMode;
        bool Shown; // drawn at the end when the view is near
    };
    const Case cases[] = {
        {"no fade", BLUnit::FadeNone, true},
        {"fading out", BLUnit::FadeOut, true},
        {"fading in", BLUnit::FadeIn, true},
        {"fading out to its death", BLUnit::FadeOutAndDie, false},
    };
    struct Step {
        bool Expired, Targetable;
        float Health;
        std::size_t Events;
        bool operator==(const Step&) const = default;
    };
    Fog(BLTerrain::CellSeen);
    for (const Case& c : cases) {
        std::vector<Step> played[2];
        float alpha[2] = {};
        bool invisible[2] = {};
        for (bool beyond : {false, true}) {
            BLUnit unit;
            unit.SetPosition(D3DXVECTOR3(1600, 0, 1600));
            unit.SetActiveState(3); // another player's unit
            unit.m_fHealth = unit.m_fMaxHealth = 100.0f;
            unit.m_fMinAlpha = 0.5f;
            unit.SetFadeSpeed(2.0f);
            unit.SetFadeMode(c.FadeMode);
            unit.m_bBeyondViewFog = beyond;
            BLMatchEvents::Clear();
            for (int i = 0; i < 8; ++i) {
                unit.UpdateVisibility();
                played[beyond].push_back({unit.m_bExpired, unit.IsTargetable(), unit.m_fHealth,
                                          BLMatchEvents::Take().size()});
            }
            alpha[beyond] = unit.m_fAlpha;
            invisible[beyond] = unit.m_bInvisible;
        }
        EXPECT_EQ(played[0], played[1]) << c.Name;
        EXPECT_EQ(played[0].back().Expired, !c.Shown) << c.Name;
        if (c.Shown) {
            EXPECT_GT(alpha[0], 0.0f) << c.Name;
            EXPECT_FALSE(invisible[0]) << c.Name;
        }
        if (c.FadeMode == BLUnit::FadeNone) {
            EXPECT_EQ(alpha[1], 0.0f) << c.Name;
            EXPECT_TRUE(invisible[1]) << c.Name;
        }
    }
    BLMatchEvents::Clear();
}

} // namespace
