// The building states: where a building may be placed, its construction
// (health from the appear animation, price and food), its work phases with
// and without a start animation, the siege switch and the placing messages.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Game/Units/Buildings/BuildingWorld.h"
#include "Simulation/Core/BL_SpawnPoint.h"
#include "Simulation/States/BL_BuildingStates.h"
#include "Net/BL_NetPacketPools.h"
#include "Units/Types/BL_Train.h"
#include "Units/Factions/SE_RussianTurret.h"
#include "Presentation/Input/BL_Input.h"

namespace {

using BuildingWorld::At;
using BuildingWorld::Cell;

class BuildingStatesTest : public BuildingWorld::Fixture {
protected:
    // T must be the class of the state registered under that name, because the result of the cast
    // is dereferenced at once. The reference points into the unit's own state machine, so it is
    // good only as long as the unit lives.
    template <class T> T& StateOf(BLUnit* unit, const std::string& name) {
        for (IEStateNode* node : unit->m_pStateMachine->m_States)
            if (node->Name == name)
                return *dynamic_cast<T*>(node->State);
        // An unknown name marks the test as failed but lets it run on, so a static object stands
        // in to give the caller a valid reference. It has no owner set here and is shared by later
        // failed lookups of the same T.
        ADD_FAILURE() << name;
        static T none;
        return none;
    }
};

// A building with a model whose animations answer the test.
class AnimatedBuilding : public BLBuildingUnit {
public:
    // Made with new instead of by the factory, so the model, the type and the state machine are
    // set up here. The tests need both pointers: they write the animation time into m_pModel, and
    // StateOf searches m_pStateMachine.
    AnimatedBuilding() {
        m_pModel = new BLChrEntity();
        m_iUnitType = 19;
        CreateStateMachine();
    }
    // Every slot counts as present except 19, the start animation of the work state, which follows
    // HasStart. A test must set HasStart before it starts BWork, since the first phase is chosen
    // there.
    bool HasAnimation(int slot) const override { return slot != 19 || HasStart; }
    bool HasStart = false;
};

TEST_F(BuildingStatesTest, ABuilderPlacesTheBuildingOnlyNearItsOwnBuildingsOnFreeGround) {
    struct Case {
        const char* Name;
        float NeighbourDistance; // along x from the snapped point; 0: none
        int NeighbourKind;       // 0 building, 1 turret, 2 train
        bool Blocked;            // one closed cell inside the square
        bool Overlapped;         // a standing unit next to it
        bool Allowed;
    };
    // The first two rows bracket the reach of an own building: 6999 units is near enough, 7001 is
    // not. The other rows stay at 3000, well inside that reach, so only the one thing they vary
    // can refuse the place.
    const Case cases[] = {
        {"own building at 6999", 6999.0f, 0, false, false, true},
        {"own building at 7001", 7001.0f, 0, false, false, false},
        {"only a turret near", 3000.0f, 1, false, false, false},
        {"only the train near", 3000.0f, 2, false, false, false},
        {"one closed cell", 3000.0f, 0, true, false, false},
        {"an overlapping unit", 3000.0f, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const D3DXVECTOR3 centre = At(8, 8);
        BLUnit* neighbour = nullptr;
        if (c.NeighbourKind == 0)
            neighbour = Building(0, centre + D3DXVECTOR3(c.NeighbourDistance, 0.0f, 0.0f));
        else {
            // Both get the kind Building below, so the refusal expected for a turret or a train
            // has to come from something other than m_iUnitKind. The casts give the two branches a
            // common pointer type.
            neighbour = c.NeighbourKind == 1 ? static_cast<BLUnit*>(new SETurret())
                                             : static_cast<BLUnit*>(new BLTrain(""));
            neighbour->m_iUnitKind = BLUnitKind::Building;
            neighbour->SetPlayer(0);
            neighbour->SetPosition(centre + D3DXVECTOR3(c.NeighbourDistance, 0.0f, 0.0f));
            App.m_Units.push_back(neighbour);
        }
        neighbour->m_iFootprintRadius = -1;
        // With a footprint radius of 1 around cell (8, 8) the building needs columns and rows 7 to
        // 9, so (7, 9) is a corner of its square. One closed corner must be enough to refuse the
        // place.
        if (c.Blocked)
            Close(7, 9);
        BLUnit* standing = nullptr;
        // The unit stands on cell (9, 8), inside the square of the new building. It belongs to
        // player 1, so it blocks the ground without being an own building nearby.
        if (c.Overlapped) {
            standing = new BLUnit();
            standing->SetPlayer(1);
            standing->m_bPlaced = true;
            standing->m_iFootprintRadius = 0;
            standing->SetPosition(At(9, 8));
            App.m_Units.push_back(standing);
        }
        App.SortUnitsBySide();

        BLBuildingUnit* building = Building(0, centre);
        building->m_iFootprintRadius = 1;
        BLSpawnPoint builder;
        // The builder stands off the middle of its cell: (8500 + 300, 8500 - 200) is (8800, 8300),
        // still in cell (8, 8). Snapping must bring the building back to (8500, 8500).
        builder.m_Entity.SetPosition(centre + D3DXVECTOR3(300.0f, 0.0f, -200.0f));
        building->SetBuilder(&builder);
        // The flag starts as the opposite of the expected answer, so the check after update cannot
        // pass on a value left over from before.
        building->SetBuildingFlag(!c.Allowed);
        Player(0)->m_pPlacedBuilding = building;
        Player(0)->m_bPlacingBuilding = true;
        // Exactly the price and no more: an allowed place must go on to BAppear with 400 minerals,
        // and a refusal can't be put down to a lack of them.
        Player(0)->m_iMinerals = 400; // its price
        BLStates::Placing& placing = StateOf<BLStates::Placing>(building, "Placing");
        placing.start();
        EXPECT_FLOAT_EQ(building->m_fHealth, 0.1f);
        EXPECT_TRUE(building->m_bNotEnemy);
        placing.update();
        EXPECT_EQ(building->GetBuildingFlag(), c.Allowed);
        // Snapped to the centre of the builder's cell.
        EXPECT_FLOAT_EQ(building->GetPosition().x, centre.x);
        EXPECT_FLOAT_EQ(building->GetPosition().z, centre.z);
        // With a builder no click is needed: the same update that accepts the place moves the
        // building on to BAppear and lets go of the player's m_pPlacedBuilding. A refused building
        // stays in Placing and stays the player's placed one.
        EXPECT_EQ(building->m_iUnitState, c.Allowed ? BLUnitState::BAppear : BLUnitState::Placing);
        EXPECT_EQ(Player(0)->m_pPlacedBuilding, c.Allowed ? nullptr : building);
        // The not-enemy mark set by start must go in finish whether the place was accepted or
        // refused.
        placing.finish();
        EXPECT_FALSE(building->m_bNotEnemy);

        // Units of one case would be neighbours or obstacles in the next, so each case clears the
        // ground. This comes after finish, because the state belongs to the building, and while
        // the builder on the stack still exists.
        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
        // After a refused case the player still points at the building that was just deleted.
        Player(0)->m_pPlacedBuilding = nullptr;
        // Opening the map is not enough on its own: the path finder's grids are built from it and
        // have to be built again.
        if (c.Blocked) {
            AI->m_pWalkableMap->CreateOpen(BuildingWorld::Side);
            Rebuild();
        }
    }
}

TEST_F(BuildingStatesTest, ABuildingFollowsTheGroundUnderTheCursorAndStaysWhenThereIsNone) {
    // The input object is not handed to the state, which finds it by itself, so it has to exist
    // before the first update and outlive the last one.
    BLInput input;
    // The start is off the cell's middle, at (3620, 3540) instead of (3500, 3500), so a snap made
    // without any ground point would show as a change of position.
    BLBuildingUnit* building = Building(0, At(3, 3) + D3DXVECTOR3(120.0f, 0.0f, 40.0f));
    Building(0, At(6, 3));
    const D3DXVECTOR3 before = building->GetPosition();
    BLStates::Placing& placing = StateOf<BLStates::Placing>(building, "Placing");
    placing.start();
    building->SetBuildingFlag(true);
    // FLT_MAX in x stands for a cursor with no ground under it. Position and flag must both stay
    // as they were, which is why the flag is set to true first.
    input.m_vGroundPoint = D3DXVECTOR3(FLT_MAX, 0.0f, 0.0f);
    placing.update();
    EXPECT_EQ(building->GetPosition(), before);
    EXPECT_TRUE(building->GetBuildingFlag());
    // The point (2800, 4800) lies in cell (2, 4), whose centre is (2500, 4500).
    input.m_vGroundPoint = At(2, 4) + D3DXVECTOR3(300.0f, 0.0f, 300.0f);
    placing.update();
    EXPECT_FLOAT_EQ(building->GetPosition().x, At(2, 4).x);
    EXPECT_FLOAT_EQ(building->GetPosition().z, At(2, 4).z);
    // Without a builder the building waits for the click.
    EXPECT_EQ(building->m_iUnitState, BLUnitState::Placing);
}

// The flag a click accepts is for the spot the building now shows at: a cursor
// that jumps between two updates is judged where it landed, not where it was.
TEST_F(BuildingStatesTest, APlacedBuildingIsJudgedWhereTheCursorLandedInThatUpdate) {
    struct Case {
        const char* Name;
        int FromColumn, ToColumn; // the standing building holds column 8
        bool Allowed;
    };
    // With radius 1 the standing building holds columns 7 to 9, and a building at column 3 holds 2
    // to 4, so they don't touch. The 5000 units between them are within reach of an own building,
    // so column 3 is a good place.
    const Case cases[] = {
        {"free ground onto the standing building", 3, 8, false},
        {"off the standing building onto free ground", 8, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BLInput input;
        BLBuildingUnit* standing = Building(0, At(8, 8));
        standing->m_bPlaced = true;
        standing->m_iFootprintRadius = 1;
        App.SortUnitsBySide();
        BLBuildingUnit* building = Building(0, At(c.FromColumn, 8));
        building->m_iFootprintRadius = 1;
        BLStates::Placing& placing = StateOf<BLStates::Placing>(building, "Placing");
        placing.start();
        input.m_vGroundPoint = At(c.FromColumn, 8);
        placing.update();
        // The first spot gives the opposite answer to the second. A flag worked out before the
        // building is moved would therefore lag one update behind and fail the check after the
        // jump.
        EXPECT_EQ(building->GetBuildingFlag(), !c.Allowed);
        input.m_vGroundPoint = At(c.ToColumn, 8);
        placing.update();
        EXPECT_FLOAT_EQ(building->GetPosition().x, At(c.ToColumn, 8).x);
        EXPECT_EQ(building->GetBuildingFlag(), c.Allowed);
        placing.finish();

        for (BLUnit* unit : App.m_Units)
            delete unit;
        App.m_Units.clear();
        App.SortUnitsBySide();
    }
}

TEST_F(BuildingStatesTest, PlacingTellsThePeerTheBuildingIsNoEnemyAndThenIsOne) {
    ConnectPeer(1);
    BLBuildingUnit* building = Building(0, At(3, 3));
    // Making the building may already have queued messages; they are dropped so that only those of
    // the placing state are compared.
    BLNetPacketPools::Host().Clear();
    BLStates::Placing& placing = StateOf<BLStates::Placing>(building, "Placing");
    placing.start();
    const std::string id = "00 00 00 08";
    std::vector<std::string> flags;
    // Only the messages starting with "c2" are picked out after start, as start may send others
    // too. After finish the whole list is compared, so finish must send this one message and
    // nothing else.
    for (const std::string& message : HostMessages())
        if (message.rfind("c2 ", 0) == 0)
            flags.push_back(message);
    EXPECT_EQ(flags, std::vector<std::string>{"c2 " + id + " 03 00 00 00 80"});
    BLNetPacketPools::Host().Clear();
    placing.finish();
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"c2 " + id + " 03 00 00 00 00"});
    App.BLNetMode = 0;
}

TEST_F(BuildingStatesTest, ConstructionHealthFollowsTheAppearAnimationAndPaysOnce) {
    struct Case {
        int Player;
        bool Network;
        int Food;
    };
    // The building gives 10 food, so player 1 gets 2 * 10 = 20 outside a network game and 10 in
    // one, while player 0 gets 10. The trace number is the player times ten plus the network flag:
    // 10, 11 and 0.
    for (const Case c : {Case{1, false, 20}, Case{1, true, 10}, Case{0, false, 10}}) {
        SCOPED_TRACE(c.Player * 10 + c.Network);
        Prototype<BLBuildingUnit>(19, 400);
        auto* building = new AnimatedBuilding();
        building->SetPlayer(c.Player);
        building->SetActiveState(1);
        building->m_fMaxHealth = 1000.0f;
        building->m_iFoodProduced = 10;
        building->SetPosition(At(6, 6));
        App.m_Units.push_back(building);
        BLPlayer* player = Player(c.Player);
        player->m_iMinerals = 1000;
        player->m_iFood = 0;
        BLStates::BAppear& appear = StateOf<BLStates::BAppear>(building, "BAppear");
        // Player 1's buildings give double food in single player only.
        App.BLNetMode = c.Network ? 1 : 0;
        // The price is taken here, in start: 1000 - 400 leaves 600. The later checks for 600 make
        // sure that no update takes it again.
        appear.start();
        EXPECT_EQ(building->m_iUnitState, BLUnitState::BAppear);
        EXPECT_EQ(player->m_iMinerals, 600);
        EXPECT_FLOAT_EQ(building->m_fHealth, 0.1f);
        building->m_pModel->m_fAnimLength = 4.0f;
        // Health is the played share of the animation times the maximum, with 0.1 as its floor: 0
        // of 4 seconds gives 0.1, 1 gives 250 and 3 gives 750.
        for (const float played : {0.0f, 1.0f, 3.0f}) {
            building->m_pModel->m_fAnimTime = played;
            appear.update();
            EXPECT_FLOAT_EQ(building->m_fHealth, std::max(1000.0f * played / 4.0f, 0.1f));
        }
        EXPECT_EQ(player->m_iMinerals, 600);
        building->m_pModel->m_fAnimTime = 4.0f;
        // The second update after the end of the animation must change nothing: food handed out
        // twice would show as double the expected amount.
        appear.update();
        appear.update();
        EXPECT_FLOAT_EQ(building->m_fHealth, 1000.0f);
        EXPECT_EQ(building->m_iUnitState, BLUnitState::Idle);
        EXPECT_TRUE(building->m_bBuilt);
        EXPECT_EQ(player->m_iFood, c.Food);
        EXPECT_EQ(player->m_iMinerals, 600);
        App.BLNetMode = 0;
    }
}

// A building comes up only when its price can be paid: minerals spent since
// the order make it wait, and never put the player into debt.
TEST_F(BuildingStatesTest, ABuildingWaitsToComeUpUntilItsPriceCanBePaid) {
    Prototype<BLBuildingUnit>(19, 400);
    BLPlayer* player = Player(0);

    // Ordered at a point: the appear request waits for the price.
    auto* ordered = new AnimatedBuilding();
    ordered->SetPlayer(0);
    ordered->m_bPlacedByOrder = true;
    App.m_Units.push_back(ordered);
    BLStates::Need_BAppear need;
    need.set_owner(ordered);
    // One mineral short of the price refuses the request, and the exact price lets it through.
    player->m_iMinerals = 399;
    EXPECT_FALSE(need.update());
    player->m_iMinerals = 400;
    EXPECT_TRUE(need.update());

    // Put down by a builder on a good place: it stays in placing.
    BLBuildingUnit* neighbour = Building(0, At(8, 8) + D3DXVECTOR3(3000.0f, 0.0f, 0.0f));
    neighbour->m_iFootprintRadius = -1;
    App.SortUnitsBySide();
    auto* built = new AnimatedBuilding();
    built->SetPlayer(0);
    built->SetPosition(At(8, 8));
    built->m_iFootprintRadius = 1;
    App.m_Units.push_back(built);
    BLSpawnPoint builder;
    builder.m_Entity.SetPosition(At(8, 8));
    built->SetBuilder(&builder);
    BLStates::Placing& placing = StateOf<BLStates::Placing>(built, "Placing");
    placing.start();
    player->m_iMinerals = 399;
    placing.update();
    // The flag speaks for the place alone. It is already true while the player is one mineral
    // short; the price is a separate condition for leaving Placing.
    EXPECT_TRUE(built->GetBuildingFlag());
    EXPECT_EQ(built->m_iUnitState, BLUnitState::Placing);
    player->m_iMinerals = 400;
    placing.update();
    EXPECT_EQ(built->m_iUnitState, BLUnitState::BAppear);
    placing.finish();

    // Come up by any other way while short: the minerals stop at 0.
    player->m_iMinerals = 150;
    // Taking the full 400 from 150 would give -250, so the payment has to stop at 0.
    StateOf<BLStates::BAppear>(ordered, "BAppear").start();
    EXPECT_EQ(player->m_iMinerals, 0);
}

TEST_F(BuildingStatesTest, WorkPhasesWithAndWithoutAStartAnimation) {
    Prototype(0, 100, 1);
    for (const bool start : {false, true}) {
        SCOPED_TRACE(start);
        auto* building = new AnimatedBuilding();
        building->HasStart = start;
        building->SetPlayer(0);
        building->SetActiveState(1);
        App.m_Units.push_back(building);
        BLStates::BWork& work = StateOf<BLStates::BWork>(building, "BWork");
        work.start();
        EXPECT_EQ(building->m_iUnitState, BLUnitState::BWork);
        // Without a start animation the work begins at once in phase 3. With one it begins in
        // phase 0, loops slot 23 and reaches phase 3 only by way of the start animation.
        EXPECT_EQ(work.m_iPhase, start ? 0 : 3);
        EXPECT_EQ(building->m_iCurrentSlot, 23); // A_Work_1
        EXPECT_EQ(building->m_pModel->m_bLoop, start);
        if (start) {
            // The born mark moves the looping work on: the first update goes to phase 1, the
            // second plays slot 19 and clears the mark. Once that animation has ended, the next
            // update plays slot 20 in phase 3, where both variants meet.
            building->m_bUnitBorn = true;
            work.update();
            EXPECT_EQ(work.m_iPhase, 1);
            work.update();
            EXPECT_EQ(building->m_iCurrentSlot, 19);
            EXPECT_FALSE(building->m_bUnitBorn);
            building->m_pModel->m_fAnimTime = building->m_pModel->m_fAnimLength;
            work.update();
            EXPECT_EQ(building->m_iCurrentSlot, 20);
            EXPECT_EQ(work.m_iPhase, 3);
        }
        // An empty queue ends the work once the animation is over.
        building->m_pModel->m_fAnimTime = start ? 0.0f : building->m_pModel->m_fAnimTime;
        work.update();
        EXPECT_EQ(building->m_iUnitState, start ? BLUnitState::BWork : BLUnitState::Idle);
        if (start) {
            building->m_pModel->m_fAnimTime = building->m_pModel->m_fAnimLength;
            work.update();
            EXPECT_EQ(building->m_iUnitState, BLUnitState::Idle);
        }
    }
}

// A medic vehicle's siege switch.
class SiegeUnit : public BLUnit {
public:
    // The model starts out movable, so the test can see the siege state take that away and give it
    // back.
    SiegeUnit() {
        m_pModel = new BLChrEntity();
        m_pModel->m_bMovable = true;
    }
    // The overrides keep the two modes as plain flags, so the test can make the request by setting
    // Special and read the outcome from Sieged.
    void SetSpecialMode(bool value) override { Special = value; }
    bool IsSpecialMode() const override { return Special; }
    void SetSiegeMode(bool value) override { Sieged = value; }
    bool IsSiegeMode() const override { return Sieged; }
    bool Special = false, Sieged = false;
};

TEST_F(BuildingStatesTest, TheSiegeSwitchAskedTwiceEntersAndLeavesSiegeMode) {
    SiegeUnit unit;
    BLStates::Siege siege;
    siege.set_owner(&unit);
    BLStates::NeedSiege need;
    need.set_owner(&unit);
    // Both passes use the same unit: the second begins with the siege mode the first one left on,
    // and that alone turns the same request into leaving. Entering plays slot 32, leaving slot 33.
    for (const bool entering : {true, false}) {
        unit.Special = true;
        EXPECT_TRUE(need.update());
        siege.start();
        EXPECT_FALSE(unit.Special);
        EXPECT_EQ(unit.m_iCurrentSlot, entering ? 32 : 33);
        EXPECT_EQ(unit.m_iUnitState, BLUnitState::Siege);
        // The unit may not move while either animation plays. The mode itself changes only in the
        // update that finds the animation over, and the unit can move again only after leaving.
        EXPECT_FALSE(unit.m_pModel->m_bMovable);
        unit.m_pModel->m_fAnimTime = unit.m_pModel->m_fAnimLength;
        siege.update();
        EXPECT_EQ(unit.Sieged, entering);
        EXPECT_EQ(unit.m_pModel->m_bMovable, !entering);
        EXPECT_EQ(unit.m_iUnitState, BLUnitState::Idle);
    }
}

TEST_F(BuildingStatesTest, BuildingConditionsOnOtherUnitsAreFalseAndReportedOnce) {
    BLUnit unit;
    BLStates::Need_Placing placing;
    placing.set_owner(&unit);
    BLStates::Need_BAppear appear;
    appear.set_owner(&unit);
    EXPECT_FALSE(placing.update());
    EXPECT_FALSE(appear.update());
    // Asked a second time on purpose, so that a report written on each call would show up twice in
    // the log.
    EXPECT_FALSE(placing.update());
    const std::string log = MainLog();
    // Counts the places where the text occurs, starting each new search one character after the
    // last match.
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    };
    // The check is an upper bound: repeated calls must not add a second report.
    EXPECT_LE(count("ID105706062008: Need_Placing::update"), 1u);
    EXPECT_LE(count("ID114206062008: Need_BAppear::update"), 1u);
}

TEST_F(BuildingStatesTest, TheTimeReturnPlaysItsAnimationAndClearsTheRequest) {
    // The state and its two conditions are tied together only by the unit they all own as their
    // target, so the end of the animation has to reach EndTimeReturn through that unit.
    SiegeUnit unit;
    BLStates::TimeReturn state;
    state.set_owner(&unit);
    BLStates::NeedTimeReturn need;
    need.set_owner(&unit);
    BLStates::EndTimeReturn end;
    end.set_owner(&unit);
    unit.m_bTimeReturnRequest = true;
    EXPECT_TRUE(need.update());
    state.start();
    EXPECT_EQ(unit.m_iCurrentSlot, 3);
    EXPECT_EQ(unit.m_iUnitState, BLUnitState::TimeReturn);
    state.update();
    EXPECT_FALSE(end.update()); // still playing
    // With the animation at its full length, one more update of the state is made before the end
    // condition is asked again.
    unit.m_pModel->m_fAnimTime = unit.m_pModel->m_fAnimLength;
    state.update();
    EXPECT_TRUE(end.update());
}

} // namespace
