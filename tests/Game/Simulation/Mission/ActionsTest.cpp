// Actions moving their groups, with a logic core that records the orders
// instead of finding paths, on an open walkable map and a clock the test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Game/Simulation/Mission/MissionDouble.h"
#include "Game/Units/UnitWorld.h"
#include "Simulation/Core/BL_Action.h"
#include "Simulation/Core/BL_AI.h"
#include "Simulation/Core/BL_Group.h"
#include "Simulation/Map/BL_PathFinder.h"
#include "Simulation/Map/BL_WalkableMap.h"
#include "System/Win32.h"

namespace ActionsTestFile {

namespace {

// Switches mission actions on, ticks them, and saves and loads them, then checks the orders they
// give. The fixture's logic core stores each order in a list and moves nobody, so a unit "arrives"
// when a test sets its m_bActionArrived flag, and time passes when a test writes
// Timer.m_fGameTime. A typical test adds units to the shared group, fills in an action, calls
// SetActive and then Evaluate, and reads the list back. Random choices come from
// Platform::WinRand, so a fixed seed makes them repeatable.
struct Order {
    BLUnit* Unit; // null: a group order
    D3DXVECTOR3 Target;
};

// None of the overrides calls the base class, so an order has no effect beyond its entry here.
// Single-unit orders and path requests are stored alike, and a test cannot tell which of the two
// calls the action made.
class RecordingAI : public BLAI {
public:
    // One entry for the whole group, with a null unit, so TargetsOf does not return it for any
    // unit.
    void SendUnits(int, const std::vector<BLUnit*>& units, const D3DXVECTOR3& target,
                   const D3DXVECTOR3&, bool) override {
        Orders.push_back({nullptr, target});
        GroupSizes.push_back(units.size());
    }
    void SendUnitToPoint(BLUnit* unit, const D3DXVECTOR3& target) override {
        Orders.push_back({unit, target});
    }
    // The request is recorded as an order and gets no path in answer.
    void RequestPath(const D3DXVECTOR3& target, BLUnit* unit) override {
        Orders.push_back({unit, target});
    }
    std::vector<Order> Orders;
    // Grows with group orders only, and the tests that clear Orders leave it alone. Its indexes
    // therefore do not match those of Orders; read the newest with back().
    std::vector<std::size_t> GroupSizes;
};

class ActionsTest : public UnitWorld::Fixture {
protected:
    // The map is 64 * 100 = 6400 units on a side, so a unit at the default 3200, 3200 stands in
    // the middle, and a wander order of about 1000 units from there stays on the map.
    static constexpr int Side = 64; // cells of 100 units

    ActionsTest() {
        Platform::WinSRand(1);
        AI = std::make_unique<RecordingAI>();
        AI->m_pWalkableMap->CreateOpen(Side);
        AI->m_pWalkableMap->SetTerrainExtent(Side * 100.0f, Side * 100.0f);
        // The map must have its size and be attached before BuildGrids, which works from the
        // attached map.
        AI->m_pPathFinder->AttachMap(AI->m_pWalkableMap.get());
        AI->m_pPathFinder->BuildGrids();
        Group = new BLGroup();
        Group->m_sName = "G";
        // The actions under test reach this group by pointer, or by its name "G" when they are
        // loaded from XML.
        AI->m_Groups.push_back(Group);
        Clock(6.0f, 0.0f);
    }
    ~ActionsTest() override {
        // The logic core goes first, while the units that its group points to still exist.
        AI.reset();
        for (BLUnit* unit : Units)
            delete unit;
        // Leaves the generator as the constructor set it, so the draws made here do not carry over
        // into a later test in the same process.
        Platform::WinSRand(1);
    }
    // The unit goes into two lists: Units, from which the fixture deletes it, and the group's own
    // list. A test that replaces its units must delete them through Units and then clear both
    // lists, or the group keeps dangling pointers.
    BLUnit* Unit(float x = 3200.0f, float z = 3200.0f) {
        auto* unit = new BLUnit();
        unit->SetActiveState(1);
        unit->SetPosition({x, 0.0f, z});
        Group->m_Units.push_back(unit);
        Units.push_back(unit);
        return unit;
    }
    // Keeps the order in which the targets were given, so the result reads as the unit's route.
    std::vector<D3DXVECTOR3> TargetsOf(const BLUnit* unit) const {
        std::vector<D3DXVECTOR3> targets;
        for (const Order& order : AI->Orders)
            if (order.Unit == unit)
                targets.push_back(order.Target);
        return targets;
    }
    // Arrives where it was sent and lets the action take a step.
    void Arrive(BLAction& action) {
        // Only the flag changes; the unit's position stays where it was, so distances measured
        // later still start from there.
        for (BLUnit* unit : Group->m_Units)
            unit->m_bActionArrived = true;
        action.Evaluate();
    }
    // Exact comparison is enough because the action passes its points on unchanged. A target that
    // is none of the points gives -1, which then fails the comparison with the expected route.
    int PointIndex(const D3DXVECTOR3& target, const std::vector<D3DXVECTOR3>& points) const {
        for (std::size_t i = 0; i < points.size(); ++i)
            if (points[i] == target)
                return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<RecordingAI> AI;
    BLGroup* Group = nullptr;
    std::vector<BLUnit*> Units;
    MissionDouble Mission;
};

TEST_F(ActionsTest, GoToAreaSendsAtOnceToAPointInsideTheArea) {
    Unit();
    Unit();
    // The target is drawn at random, so many trials are needed to give a target outside the bounds
    // a chance to show.
    for (int trial = 0; trial < 200; ++trial) {
        AI->Orders.clear();
        BLAction action;
        action.m_iType = BLAction::GoToArea;
        action.m_pGroup = Group;
        action.m_vCorner1 = {1000.0f, 0.0f, 4000.0f}; // smaller x, larger z
        action.m_vCorner2 = {1500.0f, 0.0f, 3000.0f};
        // No Evaluate follows: switching on both sends the group and turns the action off again.
        action.SetActive(true, true);
        EXPECT_FALSE(action.m_bActive);
        ASSERT_EQ(AI->Orders.size(), 1u);
        const D3DXVECTOR3& target = AI->Orders[0].Target;
        EXPECT_GE(target.x, 1000.0f);
        EXPECT_LE(target.x, 1500.0f);
        EXPECT_GE(target.z, 3000.0f);
        EXPECT_LE(target.z, 4000.0f);
        // GroupSizes is not cleared between trials, hence the last entry: one order for both
        // units.
        EXPECT_EQ(AI->GroupSizes.back(), 2u);
    }
}

TEST_F(ActionsTest, FollowPointsOnceCycledAndRestarted) {
    BLUnit* unit = Unit();
    const std::vector<D3DXVECTOR3> points = {{100, 0, 100}, {200, 0, 200}, {300, 0, 300}};
    for (bool cycled : {false, true}) {
        AI->Orders.clear();
        BLAction action;
        action.m_iType = BLAction::FollowPoints;
        action.m_pGroup = Group;
        action.m_Points = points;
        action.m_bCycled = cycled;
        action.SetActive(true, true);
        // Switching on sends point 0 and each arrival asks for the next. Five arrivals give a
        // cycled route 1 + 5 = 6 orders, 0 1 2 0 1 2; a single pass stops after 0 1 2, and the
        // last arrivals add nothing.
        for (int step = 0; step < 5; ++step)
            Arrive(action);
        std::vector<int> visited;
        for (const D3DXVECTOR3& target : TargetsOf(unit))
            visited.push_back(PointIndex(target, points));
        const std::vector<int> expected =
            cycled ? std::vector<int>{0, 1, 2, 0, 1, 2} : std::vector<int>{0, 1, 2};
        EXPECT_EQ(visited, expected) << cycled;
        if (!cycled) {
            EXPECT_TRUE(unit->m_bActionArrived); // left at the last point
            // Switched on again, it starts from the first point.
            AI->Orders.clear();
            // A finished action must reset the unit's step too, or the unit would stay at the last
            // point and get no order.
            action.SetActive(true, true);
            EXPECT_EQ(TargetsOf(unit), std::vector<D3DXVECTOR3>{points[0]});
            EXPECT_EQ(unit->m_iIterPointNumber, 0);
        }
    }
}

TEST_F(ActionsTest, SavedFollowActionReplaysTheUnitsStep) {
    BLUnit* unit = Unit();
    BLAction action;
    action.m_sName = "Route";
    action.m_bHasGroup = true;
    action.m_iType = BLAction::FollowPoints;
    action.m_pGroup = Group;
    action.m_Points = {{100, 0, 100}, {200, 0, 200}, {300, 0, 300}};
    action.SetActive(true, false);
    // Moves the unit from step 0 to step 1, so the saved step differs from the value a fresh start
    // would give.
    Arrive(action);
    EXPECT_EQ(unit->m_iIterPointNumber, 1);

    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Actions"));
    TXMLNode* saved = action.SaveState(doc->GetRoot("Actions"));
    // Wiped so that the values checked after the load can come only from the saved node.
    unit->m_iActionPoint = 0;
    unit->m_pActionPoints = nullptr;
    AI->Orders.clear();
    BLAction loaded;
    loaded.LoadState(saved);
    EXPECT_TRUE(loaded.m_bActive);
    EXPECT_FALSE(loaded.m_bSelTest);
    // The unit points into the loaded action's own vector, not at a copy, so that action must
    // outlive the unit's use of its points.
    EXPECT_EQ(unit->m_pActionPoints, &loaded.m_Points);
    EXPECT_EQ(unit->m_iActionPoint, 1);
    Arrive(loaded);
    // Step 1 was restored, so the next arrival leads to index 2. A route begun afresh would have
    // gone to index 1.
    EXPECT_EQ(TargetsOf(unit), std::vector<D3DXVECTOR3>{loaded.m_Points[2]});
}

TEST_F(ActionsTest, PatrolDirectionFollowsTheRandomParityAndSometimesSkips) {
    const std::vector<D3DXVECTOR3> points = {{100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Each seed needs a unit that has not started, so the old one is deleted and both lists
        // are emptied before Unit() fills them again.
        for (BLUnit* unit : Units)
            delete unit;
        Units.clear();
        Group->m_Units.clear();
        BLUnit* unit = Unit();
        unit->SetActiveState(0); // not started yet
        AI->Orders.clear();
        BLAction action;
        action.m_iType = BLAction::Patrol;
        action.m_pGroup = Group;
        action.m_Points = points;
        action.SetActive(true, true);
        // The Evaluate that starts the unit must not also count as an arrival, or the route would
        // be one step ahead of the expected one.
        unit->m_bActionArrived = false;
        // What the action will draw: the parity, then a skip draw per step.
        Platform::WinSRand(seed);
        // An even draw patrols backward from the last point, index 3; an odd one goes forward from
        // index 0.
        const bool backward = Platform::WinRand() % 2 == 0;
        std::vector<bool> skips;
        for (int step = 0; step < 6; ++step)
            skips.push_back(Platform::WinRand() % 4 == 0);
        // The same seed again, so the action draws the numbers just read. This holds only while
        // the action draws in this order and nothing else draws in between; an extra WinRand call
        // in the patrol code would break the test.
        Platform::WinSRand(seed);
        action.Evaluate(); // starts the unit
        for (int step = 0; step < 6; ++step)
            Arrive(action);
        std::vector<int> visited;
        for (const D3DXVECTOR3& target : TargetsOf(unit))
            visited.push_back(PointIndex(target, points));
        std::vector<int> expected = {backward ? 3 : 0};
        for (bool skip : skips) {
            const int step = backward ? -1 : 1;
            // A skip moves two points instead of one. The second % is needed because C++ keeps the
            // sign of a negative remainder: backward from 0 with a skip gives -2 % 4 = -2, then +
            // 4 = 2. Forward from 3 with a skip gives 5 % 4 = 1, then 5 % 4 = 1 again.
            expected.push_back(((expected.back() + step * (skip ? 2 : 1)) % 4 + 4) % 4);
        }
        EXPECT_EQ(visited, expected) << seed;
        EXPECT_EQ(unit->GetOwnership(),
                  BLOwnership::OtherCounted); // another player's unit, SelTest set
    }
}

TEST_F(ActionsTest, PatrolWithoutPointsDoesNotStart) {
    BLUnit* unit = Unit();
    unit->SetActiveState(0);
    BLAction action;
    action.m_iType = BLAction::Patrol;
    action.m_pGroup = Group;
    action.SetActive(true, true);
    action.Evaluate();
    // A second tick shows that the failed start is not made good later: there is still no order,
    // and the unit keeps the Outside ownership that a started patrol changes.
    action.Evaluate();
    EXPECT_TRUE(AI->Orders.empty());
    EXPECT_EQ(unit->GetOwnership(), BLOwnership::Outside);
    EXPECT_NE(MainLog().find("BLAction::UpdateUsePoints empty points list iterator decrement"),
              std::string::npos);
}

TEST_F(ActionsTest, WanderPacesItsOrdersAndRetriesImpassableSpots) {
    // The pause between orders shrinks with the size of the group: it lies between 10 / (2n) and
    // 10 / n seconds, so 5 to 10 for one unit and 1 to 2 for five.
    for (int n : {1, 2, 5}) {
        for (BLUnit* unit : Units)
            delete unit;
        Units.clear();
        Group->m_Units.clear();
        for (int i = 0; i < n; ++i)
            Unit();
        AI->Orders.clear();
        BLAction action;
        action.m_iType = BLAction::Wander;
        action.m_pGroup = Group;
        float now = 0.0f;
        Timer.m_fGameTime = now;
        action.SetActive(true, true);
        // The first pause is drawn from the whole range of 0 to 10 seconds, whatever the group's
        // size.
        EXPECT_GE(action.m_fOrderDelay, 0.0f);
        EXPECT_LE(action.m_fOrderDelay, 10.0f);
        for (int order = 0; order < 30; ++order) {
            // Just past the due time, so that this tick gives an order and the second Evaluate
            // below, at the same time, does not.
            now = action.m_fLastOrderTime + action.m_fOrderDelay + 0.01f;
            Timer.m_fGameTime = now;
            const std::size_t before = AI->Orders.size();
            action.Evaluate();
            ASSERT_EQ(AI->Orders.size(), before + 1) << n;
            const BLUnit* unit = AI->Orders.back().Unit;
            // The unit has not moved since the order was recorded, so this is the very offset the
            // action chose: 500 to 1000 units on the ground, with one unit of slack for rounding.
            const D3DXVECTOR3 d = AI->Orders.back().Target - unit->GetPosition();
            const float distance = std::sqrt(d.x * d.x + d.z * d.z);
            EXPECT_GE(distance, 499.0f);
            EXPECT_LE(distance, 1001.0f);
            EXPECT_GE(action.m_fOrderDelay, 10.0f / (2 * n) - 1e-4f) << n;
            EXPECT_LE(action.m_fOrderDelay, 10.0f / n + 1e-4f) << n;
            // Not before the delay has passed.
            action.Evaluate();
            EXPECT_EQ(AI->Orders.size(), before + 1);
        }
    }
    // A spot on a blocked map: no order, and the next try comes next tick.
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            AI->m_pWalkableMap->SetGroundPixel(i, j, 0);
    // The path finder works from grids built earlier, so it would not see the blocked cells
    // without a rebuild.
    AI->m_pPathFinder->BuildGrids();
    BLAction action;
    action.m_iType = BLAction::Wander;
    action.m_pGroup = Group;
    action.SetActive(true, true);
    // Well past the first pause: the loop above ends at about 68 seconds at the latest for five
    // units, and a first pause adds at most 10.
    Timer.m_fGameTime = 100.0f;
    AI->Orders.clear();
    action.Evaluate();
    EXPECT_TRUE(AI->Orders.empty());
    // A failed try still stamps the time but sets no pause, so the attempt a hundredth of a second
    // later goes through and moves the stamp again.
    EXPECT_EQ(action.m_fOrderDelay, 0.0f);
    EXPECT_EQ(action.m_fLastOrderTime, 100.0f);
    Timer.m_fGameTime = 100.01f;
    action.Evaluate();
    EXPECT_EQ(action.m_fLastOrderTime, 100.01f);
}

TEST_F(ActionsTest, ActionGoesOffWhenItsGroupIsEmptied) {
    BLAction action;
    action.m_iType = BLAction::WanderInArea;
    action.m_pGroup = Group;
    // The group has no units here, so the first tick switches the action off. That also sets
    // m_bSelTest, although the action was switched on with false.
    action.SetActive(true, false);
    action.Evaluate();
    EXPECT_FALSE(action.m_bActive);
    EXPECT_TRUE(action.m_bSelTest);

    BLAction bound;
    bound.m_iType = BLAction::WanderInArea;
    bound.m_pGroup = Group;
    bound.m_bStateBoundGroup = true; // waits for units
    bound.SetActive(true, false);
    bound.Evaluate();
    EXPECT_TRUE(bound.m_bActive);

    BLAction without; // no group: does nothing
    without.m_iType = BLAction::GoToArea;
    without.SetActive(true, true);
    without.Evaluate();
    EXPECT_TRUE(AI->Orders.empty());
}

// The action's attack flag reaches the unit's order: on an attack move (move
// type 1) it fights what it meets, on a plain one it walks past.
TEST_F(ActionsTest, EveryOrderOfAnActionCarriesItsAttackFlag) {
    const int types[] = {BLAction::Patrol, BLAction::Wander, BLAction::WanderInArea,
                         BLAction::FollowPoints};
    for (int type : types)
        for (bool attack : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " attack " << attack);
            for (BLUnit* unit : Units)
                delete unit;
            Units.clear();
            Group->m_Units.clear();
            BLUnit* unit = Unit();
            // Starts from the opposite of the expected value, so the check passes only if the
            // action's order wrote the move type.
            unit->m_iMoveType = attack ? 0 : 1; // left from an earlier order
            AI->Orders.clear();
            Timer.m_fGameTime = 0.0f;
            BLAction action;
            action.m_iType = type;
            action.m_pGroup = Group;
            action.m_bUseAttack = attack;
            // Without cycling, a followed route could run out of points before the second check.
            action.m_bCycled = true;
            // Every type gets the same data and takes what it needs: the points serve the routes,
            // the corners (the whole map) the wandering within an area.
            action.m_Points = {{2000.0f, 0.0f, 2000.0f}, {4000.0f, 0.0f, 4000.0f}};
            action.m_vCorner1 = {0.0f, 0.0f, Side * 100.0f};
            action.m_vCorner2 = {Side * 100.0f, 0.0f, 0.0f};
            action.SetActive(true, true);
            // A type that already gave its order when switched on skips this loop. The others tick
            // from 11 seconds, past the longest first pause of a wander, and the many tries allow
            // for ticks without an order.
            for (int tick = 0; tick < 200 && AI->Orders.empty(); ++tick) {
                Timer.m_fGameTime = 11.0f + tick;
                Arrive(action);
            }
            ASSERT_FALSE(AI->Orders.empty());
            EXPECT_EQ(unit->m_iMoveType, attack ? 1 : 0);
            // The next step too.
            AI->Orders.clear();
            unit->m_iMoveType = attack ? 0 : 1;
            for (int tick = 0; tick < 200 && AI->Orders.empty(); ++tick) {
                // Later than any time in the first loop, which ends at 11 + 199 = 210, so a pause
                // set there has run out.
                Timer.m_fGameTime = 300.0f + tick;
                Arrive(action);
            }
            ASSERT_FALSE(AI->Orders.empty());
            EXPECT_EQ(unit->m_iMoveType, attack ? 1 : 0);
        }
}

TEST_F(ActionsTest, ElementsLoadAndRoundTrip) {
    const std::string texts[] = {
        "<Action Name=\"A1\"><Active x=\"0\"/><Group Name=\"G\"/><UseAttack x=\"1\"/>"
        "<ActionType x=\"1\"/><Corner1 x=\"1\" y=\"2\" z=\"3\"/><Corner2 x=\"4\" y=\"5\" "
        "z=\"-6\"/></Action>",
        "<Action Name=\"A2\"><Active x=\"0\"/><Group Name=\"G\"/><UseAttack x=\"0\"/>"
        "<ActionType x=\"2\"/><Points><Point x=\"1\" y=\"0\" z=\"1\"/><Oops/>"
        "<Point x=\"2\" y=\"0\" z=\"2\"/></Points></Action>",
        "<Action Name=\"A3\"><Active x=\"0\"/><Group Name=\"\"/><UseAttack x=\"0\"/>"
        "<ActionType x=\"3\"/><side CombatSide=\"humans\"/><KillAll x=\"1\"/></Action>",
        "<Action Name=\"A5\"><Active x=\"0\"/><Group Name=\"G\"/><UseAttack x=\"0\"/>"
        "<ActionType x=\"5\"/><Points><Point x=\"7\" y=\"0\" z=\"7\"/></Points>"
        "<Cycled x=\"1\"/></Action>",
    };
    const std::string path = Folders.Temp.Path + "/action.xml";
    // Saves under an "Actions" root and returns the bytes written. The file is the one the input
    // was read from, so a document must be loaded before this overwrites it.
    auto write = [&](BLAction& action) {
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        doc->SetRoot(doc->CreateNode("Actions"));
        action.Save(doc->GetRoot("Actions"));
        doc->Save(path);
        return UnitWorld::ReadFile(path);
    };
    for (const std::string& text : texts) {
        {
            FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::CreateFromFile(path));
        BLAction first;
        // In the input the action is the root itself; in a saved file it is a child of the root,
        // hence the FindChild for the second load.
        first.Load(doc->GetRoot(""));
        const std::string once = write(first);
        std::unique_ptr<TXMLDoc> again(TXMLDoc::CreateFromFile(path));
        BLAction second;
        second.Load(again->GetRoot("")->FindChild("Action"));
        // Compares two saves, not a save with the input, so differences in layout and the unknown
        // tag do not matter; what the first save wrote must survive another load.
        EXPECT_EQ(write(second), once) << text;
    }
    // This covers the action with an empty group name too: that loads without a report, unlike the
    // unknown name below.
    EXPECT_TRUE(UnitWorld::Fatals().empty());
    EXPECT_NE(MainLog().find("Alien tag Oops found in Points segment"), std::string::npos);

    UnitWorld::Fatals().clear();
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    doc->SetRoot(doc->CreateNode("Action"));
    TXMLNode* bad = doc->GetRoot("Action");
    bad->SetAttribute("Name", "Lost");
    bad->AddChild("Group")->SetAttribute("Name", "Nowhere");
    BLAction lost;
    lost.Load(bad);
    const std::vector<UnitWorld::Fatal> expected = {
        {"Action <Lost> load failed! Group <Nowhere> not found!", "Error"}};
    EXPECT_EQ(UnitWorld::Fatals(), expected);
    // The load reports the error and returns, leaving the action without a group.
    EXPECT_EQ(lost.m_pGroup, nullptr);
}

} // namespace

} // namespace ActionsTestFile
