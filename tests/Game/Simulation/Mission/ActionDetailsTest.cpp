// Actions in detail: the far wander of a group bound by a saved game sends
// its unit only where the nine spots around the target are all passable, and
// the developer drawing of each action type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "Support/RecordingEngine.h"
#include "System/Win32.h"

namespace ActionDetailsTestFile {
namespace {

class OrderAI : public BLAI {
public:
    void SendUnitToPoint(BLUnit* unit, const D3DXVECTOR3& target) override {
        Orders.push_back({unit, target});
    }
    struct Order {
        BLUnit* Unit;
        D3DXVECTOR3 Target;
    };
    std::vector<Order> Orders;
};

// The engine's shared random index back at its start (the table's entries
// show where it stands; drawing up to its end brings it round to 0).
void ResetEngineRandom() {
    auto& table = Zelkor::ZK.Math.RandTable;
    std::vector<std::int32_t> saved(std::begin(table), std::end(table));
    for (int i = 0; i < 4096; ++i)
        table[i] = i;
    for (int at = Zelkor::ZK.Math.GetRand(); at != 4095; at = Zelkor::ZK.Math.GetRand()) {
    }
    std::copy(saved.begin(), saved.end(), std::begin(table));
}

class FarWanderTest : public UnitWorld::Fixture {
protected:
    static constexpr int Side = 64; // cells of 100 units

    FarWanderTest() {
        AI = std::make_unique<OrderAI>();
        AI->m_pWalkableMap->CreateOpen(Side);
        AI->m_pWalkableMap->SetTerrainExtent(Side * 100.0f, Side * 100.0f);
        // Every fifth line of cells is closed: a spot may be open while one
        // of its neighbours 150 units off is not.
        for (int i = 0; i < Side; i += 5)
            for (int j = 0; j < Side; ++j)
                AI->m_pWalkableMap->SetGroundPixel(i, j, 0);
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        Group.m_sName = "Bound";
        Unit.SetActiveState(1);
        Unit.SetPosition({3250.0f, 0.0f, 3250.0f});
        Group.m_Units.push_back(&Unit);
    }
    ~FarWanderTest() override {
        Group.m_Units.clear();
        AI.reset();
        Platform::WinSRand(1);
    }

    struct Step {
        bool Worked; // put to work instead of sent
        bool Sent;
        D3DXVECTOR3 Target;
    };
    // Evaluations of a bound wander of the side, from the same random start.
    std::vector<Step> Run(float modelHeight, int side, int evaluations) {
        Platform::WinSRand(7);
        ResetEngineRandom();
        Unit.m_fHeight = modelHeight;
        BLAction action;
        action.m_iType = BLAction::Wander;
        action.m_pGroup = &Group;
        action.m_bStateBoundGroup = true;
        action.m_iCombatSide = side;
        action.m_bActive = true;
        std::vector<Step> steps;
        for (int i = 0; i < evaluations; ++i) {
            Unit.m_iUnitState = BLUnitState::Idle; // Idle, as the far wander asks
            AI->Orders.clear();
            action.Evaluate();
            Step step{Unit.m_iUnitState == BLUnitState::Work, !AI->Orders.empty(), {0, 0, 0}};
            if (step.Sent)
                step.Target = AI->Orders.back().Target;
            steps.push_back(step);
        }
        return steps;
    }
    bool NineOpen(const D3DXVECTOR3& at, float spacing) const {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (!AI->m_pPathFinder->IsPointPassable(
                        at + D3DXVECTOR3(dx * spacing, 0.0f, dz * spacing), 0))
                    return false;
        return true;
    }

    std::unique_ptr<OrderAI> AI;
    BLGroup Group;
    BLUnit Unit;
};

TEST_F(FarWanderTest, TheUnitGoesOnlyWhereAllNineSpotsAroundTheTargetArePassable) {
    constexpr int Evaluations = 400;
    // A unit without height tests the target alone; one 300 high tests the
    // target and the eight spots 150 units around it. The draws are the same.
    const std::vector<Step> alone = Run(0.0f, 1, Evaluations);
    const std::vector<Step> nine = Run(300.0f, 1, Evaluations);
    int worked = 0, sentAlone = 0, sentNine = 0, refusedForANeighbour = 0;
    for (int i = 0; i < Evaluations; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(alone[i].Worked, nine[i].Worked);
        worked += alone[i].Worked;
        if (alone[i].Worked) {
            EXPECT_FALSE(alone[i].Sent); // four times in five: to work, nothing else
            continue;
        }
        if (alone[i].Sent) {
            ++sentAlone;
            const D3DXVECTOR3 d = alone[i].Target - Unit.GetPosition();
            const float distance = std::sqrt(d.x * d.x + d.z * d.z);
            EXPECT_GE(distance, 1999.0f);
            EXPECT_LE(distance, 3001.0f);
            EXPECT_TRUE(AI->m_pPathFinder->IsPointPassable(alone[i].Target, 0));
        }
        if (nine[i].Sent) {
            ++sentNine;
            ASSERT_TRUE(alone[i].Sent);
            EXPECT_EQ(nine[i].Target, alone[i].Target);
            EXPECT_TRUE(NineOpen(nine[i].Target, 150.0f));
        } else if (alone[i].Sent) {
            ++refusedForANeighbour;
            EXPECT_FALSE(NineOpen(alone[i].Target, 150.0f));
        }
    }
    // About four in five go to work; both kinds of spot were met.
    EXPECT_GT(worked, Evaluations * 7 / 10);
    EXPECT_LT(worked, Evaluations * 9 / 10);
    EXPECT_GT(sentNine, 0);
    EXPECT_GT(refusedForANeighbour, 0);
    EXPECT_GT(sentAlone, sentNine);
}

TEST_F(FarWanderTest, OnlyTheHumanSideWandersFar) {
    for (int side : {2, 3}) {
        SCOPED_TRACE(side);
        for (const Step& step : Run(0.0f, side, 50)) {
            EXPECT_FALSE(step.Worked);
            EXPECT_FALSE(step.Sent);
        }
    }
    // Only an idle unit is moved.
    BLAction action;
    action.m_iType = BLAction::Wander;
    action.m_pGroup = &Group;
    action.m_bStateBoundGroup = true;
    action.m_iCombatSide = 1;
    action.m_bActive = true;
    for (int i = 0; i < 50; ++i) {
        Unit.m_iUnitState = BLUnitState::Move;
        action.Evaluate();
        EXPECT_EQ(Unit.m_iUnitState, BLUnitState::Move);
    }
    EXPECT_TRUE(AI->Orders.empty());
}

// ---- Developer drawing ----

class ActionDrawingTest : public testing::Test {
protected:
    ActionDrawingTest() { Window = RecordingEngine::Start(64, 64); }
    ~ActionDrawingTest() override {
        Platform::D3D9::EnableRecorder(false);
        Platform::D3D9::ClearRecorder();
        if (Window)
            RecordingEngine::Stop(Window);
    }
    // The single lines (line strips of one segment) drawn by the action.
    int Lines(BLAction& action) {
        // Drawing counts only inside a scene.
        const bool began = SUCCEEDED(Zelkor::ZK.Device->BeginScene());
        Platform::D3D9::ClearRecorder();
        Platform::D3D9::EnableRecorder(true);
        action.DebugDraw();
        Platform::D3D9::EnableRecorder(false);
        if (began)
            Zelkor::ZK.Device->EndScene();
        int lines = 0;
        for (const auto& call : Platform::D3D9::RecordedCalls())
            if (call.name == "DrawPrimitiveUP") {
                EXPECT_EQ(call.arguments.rfind("3,1,", 0), 0u) << call.arguments;
                ++lines;
            }
        return lines;
    }
    HWND Window = nullptr;
};

TEST_F(ActionDrawingTest, EachTypeDrawsItsAreaOrItsPathInItsColour) {
    ASSERT_NE(Window, nullptr);
    const std::vector<D3DXVECTOR3> four = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
    struct Case {
        const char* Name;
        int Type;
        bool Attack;
        std::vector<D3DXVECTOR3> Points;
        int Lines;
    };
    const Case cases[] = {
        {"nothing", BLAction::None, false, {}, 0},
        {"go to the area", BLAction::GoToArea, false, {}, 4},
        {"patrol", BLAction::Patrol, true, four, 3},
        {"patrol of one point", BLAction::Patrol, false, {{5, 0, 5}}, 0},
        {"wander", BLAction::Wander, false, four, 0},
        {"wander in the area", BLAction::WanderInArea, true, {}, 4},
        {"follow points", BLAction::FollowPoints, false, {{0, 0, 0}, {9, 0, 9}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLAction action;
        action.m_iType = c.Type;
        action.m_bUseAttack = c.Attack;
        action.m_Points = c.Points;
        action.m_vCorner1 = {0, 0, 500};
        action.m_vCorner2 = {500, 0, 0};
        EXPECT_EQ(Lines(action), c.Lines);
        EXPECT_EQ(Zelkor::ZK.Graphics.Color, c.Attack
                                                 ? Zelkor::ZKGraphics::MakeColor(255, 125, 125)
                                                 : Zelkor::ZKGraphics::MakeColor(200, 200, 200));
    }
}

} // namespace
} // namespace ActionDetailsTestFile
