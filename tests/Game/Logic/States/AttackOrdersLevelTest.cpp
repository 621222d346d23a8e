// Attack orders on a campaign level loaded as the game loads it and played
// through the frame's own logic step: a tank right-clicked onto an enemy
// vehicle out of its weapon's reach closes in and fires.
#include "Game/Logic/Mission/CampaignRun.h"

#include <cmath>
#include <memory>

#include "Logic/Map/BL_PathFinder.h"
#include "Units/Model/BL_AllUnits.h"
#include "World/Input/BL_Input.h"
#include "World/Overlay/BL_Selection.h"

namespace {

class AttackOrdersLevelTest : public CampaignRun::Fixture {
protected:
    ~AttackOrdersLevelTest() override {
        if (g_pBLGameProcess)
            g_pBLGameProcess->m_pLocalPlayer->m_SelectedUnits.clear();
    }

    bool Load(const char* level, int accessible) {
        if (!Start(level, accessible))
            return false;
        // The right click gives its order at once, not on the button's release.
        g_GameSettings.g_UnitsDirectionEnable = 0;
        if (!g_pBLSelection)
            OwnSelection = std::make_unique<BLSelection>();
        if (!g_pBLInput)
            OwnInput = std::make_unique<BLInput>();
        return true;
    }

    static BLPlayer& Local() { return *g_pBLGameProcess->m_pLocalPlayer; }

    BLUnit* OfType(const char* type, int player) const {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_iPlayer == player && unit->m_iUnitType == BLAllUnits::GetTypeId(type) &&
                unit->IsTargetable())
                return unit;
        return nullptr;
    }

    // A new unit of the local player on a free walkable spot near the point.
    BLUnit* Make(const char* type, const D3DXVECTOR3& near) {
        BLUnit* unit = g_pBLAllUnits->CreateUnit(BLAllUnits::GetTypeId(type), "", 0, true);
        if (!unit)
            return nullptr;
        unit->SetOwnership(BLOwnership::LocalCounted, 1);
        unit->SetPosition(g_pBLAI->GetWalkablePointWithColl(unit, near));
        unit->m_bPlaced = true;
        App.AddUnit(unit);
        unit->PlaceOnWalkableMap(false, false);
        return unit;
    }

    static float Distance(const BLUnit* a, const BLUnit* b) {
        const D3DXVECTOR3 d = a->GetPosition() - b->GetPosition();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    // The player's right click on a unit with these units selected.
    void RightClick(const std::vector<BLUnit*>& selected, BLUnit* target) {
        Local().m_SelectedUnits = selected;
        Local().m_iSelectionKind = 0;
        g_pBLInput->m_vGroundPoint = target->GetPosition();
        g_pBLSelection->m_pUnitUnderCursor = target;
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
    }

    std::unique_ptr<BLSelection> OwnSelection;
    std::unique_ptr<BLInput> OwnInput;
};

// Level12's whitetiger and a tank of the player's 2600 to its west, on open
// ground: the tank right-clicked onto it drives up to it, stops where the
// tiger's footprint keeps it (two cells from its centre, beyond the tank's
// 1100 of reach measured centre to centre) and opens fire there, rather than
// standing idle. (Shots leave the barrel as the unit is drawn; the logic's
// part is the attack it starts.)
TEST_F(AttackOrdersLevelTest, ATankOrderedAtAnEnemyVehicleOutOfReachClosesInAndFires) {
    ASSERT_TRUE(Load("level12", 12));
    BLUnit* tiger = OfType("ChineseWhitetiger", 1);
    ASSERT_NE(tiger, nullptr);
    BLUnit* tank = Make("RussianT34", tiger->GetPosition() + D3DXVECTOR3(-2600.0f, 0.0f, 0.0f));
    ASSERT_NE(tank, nullptr);
    ASSERT_GT(Distance(tank, tiger), tank->GetAttackRange() + 1000.0f);
    // The level opens on talk that waits for the player; he commands after it.
    g_pBLSelection->m_bEnabled = true;
    RightClick({tank}, tiger);
    const auto firing = [&] {
        return tank->m_iUnitState == BLUnitState::Attack && tank->GetCurrentEnemy() == tiger;
    };
    EXPECT_TRUE(RunUntil(firing, 60 * 30, 1.0f / 60.0f))
        << "stopped " << Distance(tank, tiger) << " from it";
    EXPECT_LT(Distance(tank, tiger), 2000.0f);
    // It keeps at it.
    RunUntil([] { return false; }, 60 * 5, 1.0f / 60.0f);
    EXPECT_EQ(tank->GetCurrentEnemy(), tiger);
}

} // namespace
