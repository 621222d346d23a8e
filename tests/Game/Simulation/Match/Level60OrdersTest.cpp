// The match on the generated level60 with the input and selection scripted:
// a right click moves the local army in echelons (one path search each), and
// the attack key then a left click sends an attack move.
#include "Game/Foundation/Data/GameLevel.h"

#include <memory>
#include <set>

#include "Simulation/Core/BL_AI.h"
#include "Simulation/Match/BL_GameProcess.h"
#include "Units/Model/BL_Unit.h"
#include "Presentation/Input/BL_Input.h"
#include "World/Objects/BL_ChrEntity.h"
#include "Presentation/Overlay/BL_Selection.h"

namespace {

class Level60OrdersTest : public GameLevel::Fixture {
protected:
    // One frame of the local player's orders: the click's target, then the order.
    static void Frame(BLPlayer& player) {
        ASSERT_NE(g_pBLSelection, nullptr);
        g_pBLSelection->HandClickTo(player);
        player.UpdateSendedUnits();
    }
};

TEST_F(Level60OrdersTest, RightClickMovesTheArmyInEchelonsThenAttackMoves) {
    StartServices();
    StartDevice(); // unit bodies load their models
    // Without squads every soldier leads itself: echelons of single units.
    g_GameSettings.g_UseSquads = 0;
    App.LoadLevelSynch("level60", false);
    ASSERT_NE(g_pBLGameProcess, nullptr);
    ASSERT_NE(g_pBLAI, nullptr);
    BLPlayer& local = *g_pBLGameProcess->m_pLocalPlayer;
    std::vector<BLUnit*> army;
    for (BLUnit* unit : App.m_Units)
        if (unit->m_iPlayer == 0 && unit->m_pModel && unit->m_pModel->m_bMovable &&
            unit->IsSquadLeader())
            army.push_back(unit);
    ASSERT_GE(army.size(), 4u); // infantry and a tank
    std::unique_ptr<BLSelection> ownSelection;
    if (!g_pBLSelection)
        ownSelection = std::make_unique<BLSelection>();
    std::unique_ptr<BLInput> ownInput;
    if (!g_pBLInput)
        ownInput = std::make_unique<BLInput>();
    local.m_SelectedUnits = army;
    local.m_iSelectionKind = 0;
    g_GameSettings.g_UnitsDirectionEnable = 0;
    g_GameSettings.g_AttackPushedMode = 0;

    // Right click on open ground between the bases.
    g_pBLInput->m_vGroundPoint = D3DXVECTOR3(12000, 0, 12000);
    const std::size_t before = g_pBLAI->IncomingRequestCount() + g_pBLAI->ActiveRequestCount();
    g_pBLGameProcess->Input_RMouse_Play(0);
    EXPECT_TRUE(local.m_bOrderPending);
    Frame(local);
    EXPECT_FALSE(local.m_bOrderPending);
    const std::size_t searches =
        g_pBLAI->IncomingRequestCount() + g_pBLAI->ActiveRequestCount() - before;
    // Infantry and vehicles never share an echelon; each echelon searches once.
    std::set<int> kinds;
    for (BLUnit* unit : army) {
        kinds.insert(ToInt(unit->m_iUnitKind));
        EXPECT_EQ(unit->m_iMoveType, 0);
        EXPECT_TRUE(unit->m_bSent);
    }
    EXPECT_GE(searches, kinds.size());
    EXPECT_LT(searches, army.size());
    std::vector<D3DXVECTOR3> destinations;
    for (BLUnit* unit : army)
        destinations.push_back(unit->m_pModel->GetMoveTarget());
    for (std::size_t i = 0; i < destinations.size(); ++i)
        for (std::size_t j = i + 1; j < destinations.size(); ++j)
            EXPECT_FALSE(destinations[i].x == destinations[j].x &&
                         destinations[i].z == destinations[j].z)
                << "units " << i << " and " << j << " share a destination";

    // A, then a left click: an attack move, and the mode is used up.
    g_pBLGameProcess->Input_Key_Attack();
    EXPECT_EQ(local.m_iCommandMode, BLCommandMode::Assault);
    g_pBLInput->m_vGroundPoint = D3DXVECTOR3(14000, 0, 14000);
    g_pBLGameProcess->Input_LMouse_Play(0);
    Frame(local);
    for (BLUnit* unit : army)
        EXPECT_EQ(unit->m_iMoveType, 1);
    EXPECT_EQ(local.m_iCommandMode, BLCommandMode::None);
    EXPECT_TRUE(local.m_bReleaseConsumed);
    local.m_SelectedUnits.clear();
}

} // namespace
