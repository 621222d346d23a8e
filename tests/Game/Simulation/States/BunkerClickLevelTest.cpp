// A player's clicks on a bunker's model and on the soldiers around it in
// level01, whose ground cells are 625 units wide: the camera looks down on a
// neutral bunker as the game's camera does, and the frame's own search finds
// the unit under the cursor. A click on the bunker's roof finds the bunker, one
// on a soldier standing before, beside or in it finds the soldier, one on the
// ground beside them finds nothing. Then the right clicks on the roof go the
// player's way: the first takes the empty bunker over for the selected men's
// side and then puts them inside, whole squads in the order they were
// selected, as many as it holds; the rest stand at its door.
#include "Game/Simulation/States/LevelOrders.h"
#include "Support/LookDownCamera.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/State/ZK_Viewport.h"
#include "Simulation/Core/BL_Squad.h"
#include "Units/Types/BL_BunkerUnit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace BunkerClickLevelTestFile {

namespace {

using LevelOrders::Distance;
using LevelOrders::Local;
using Zelkor::ZK;

class BunkerClickLevelTest : public LevelOrders::Fixture {
protected:
    BLUnit* Named(const std::string& name) const {
        for (BLUnit* unit : App.m_Units)
            if (unit->m_sName == name)
                return unit;
        return nullptr;
    }

    // The level's empty bunker, the camera looking down at it (the riflemen
    // made afterwards in squads or each alone).
    BLBunkerUnit* LoadBunker(bool squads = false) {
        if (!Load("level01", squads))
            return nullptr;
        auto* bunker = dynamic_cast<BLBunkerUnit*>(Named("Bunker_04"));
        if (!bunker || !bunker->m_pModel || bunker->GetLoadedCount() != 0)
            return nullptr;
        LookAt(bunker->GetPosition());
        return bunker;
    }

    // The model's size in the world.
    static D3DXVECTOR3 Size(const BLUnit* unit) {
        const D3DXVECTOR3& box = unit->m_pModel->m_vModelExtents;
        const D3DXVECTOR3& scale = unit->m_pModel->m_vScale;
        return {box.x * scale.x, box.y * scale.y, box.z * scale.z};
    }

    // The level's bunker and a rifleman of the other side 2,500 units off,
    // sent by a right click three quarters up the model, over its middle: on
    // its roof, well above the foot of its walls. Fails the test (fatally)
    // when a step cannot be taken.
    struct RoofOrder {
        BLBunkerUnit* Bunker = nullptr;
        BLUnit* Rifleman = nullptr;
        D3DXVECTOR3 At{0.0f, 0.0f, 0.0f}, Roof{0.0f, 0.0f, 0.0f};
    };
    void OrderARiflemanOntoTheRoof(RoofOrder& o) {
        o.Bunker = LoadBunker();
        ASSERT_NE(o.Bunker, nullptr);
        o.At = o.Bunker->GetPosition();
        const float height = Size(o.Bunker).y;
        ASSERT_GT(height, 0.0f);
        o.Roof = o.At + D3DXVECTOR3(0.0f, 0.75f * height, 0.0f);
        o.Rifleman = Make("RussianInfantry", o.At + D3DXVECTOR3(-2500.0f, 0.0f, -2500.0f));
        ASSERT_NE(o.Rifleman, nullptr);
        ASSERT_NE(o.Rifleman->m_iPlayer, o.Bunker->m_iPlayer);
        RightClickAt({o.Rifleman}, o.Roof, o.At.y);
        EXPECT_EQ(o.Rifleman->GetMousePointUnit(), o.Bunker) << "the click went to the ground";
    }

    // A camera above and behind the point (towards -z), looking down at it as
    // the game's camera does.
    void LookAt(const D3DXVECTOR3& at) { Camera.LookAt(at, 3000.0f, 2100.0f); }

    // The cursor on the screen point of that world point, whose ray meets the
    // ground at the given height: the frame looks for the unit under it.
    void PointAt(const D3DXVECTOR3& world, float ground) {
        Camera.PointAt(world, ground);
        App.UpdateFrameSelection();
    }

    // A right click there with these units selected: the press gives the
    // order, the frame's end takes its target.
    void RightClickAt(const std::vector<BLUnit*>& selected, const D3DXVECTOR3& world,
                      float ground) {
        Local().m_SelectedUnits = selected;
        Local().m_iSelectionKind = 0;
        PointAt(world, ground);
        g_pBLGameProcess->Input_RMouse_Play(0);
        App.OnFrameEnd();
    }

    LookDownCamera Camera;
};

TEST_F(BunkerClickLevelTest, TheUnitUnderTheCursorIsTheOneDrawnThere) {
    BLBunkerUnit* bunker = LoadBunker();
    ASSERT_NE(bunker, nullptr);
    const D3DXVECTOR3 at = bunker->GetPosition();
    const D3DXVECTOR3 size = Size(bunker);
    ASSERT_GT(size.y, 0.0f);
    // Two riflemen by its walls, closer than the walkable map's cells would
    // place them: one before it as the camera sees it, the other beside it
    // and a little behind, where the bunker's sphere (its centre nearer the
    // camera than his) holds him on the screen.
    BLUnit* before = Make("RussianInfantry", at + D3DXVECTOR3(0.0f, 0.0f, -2000.0f));
    BLUnit* beside = Make("RussianInfantry", at + D3DXVECTOR3(2000.0f, 0.0f, 0.0f));
    ASSERT_NE(before, nullptr);
    ASSERT_NE(beside, nullptr);
    const D3DXVECTOR3 soldier = Size(before);
    ASSERT_GT(soldier.y, 0.0f);
    before->SetPosition(at + D3DXVECTOR3(0.0f, 0.0f, -0.5f * (size.z + soldier.z) - 5.0f));
    beside->SetPosition(at + D3DXVECTOR3(0.5f * (size.x + soldier.x) + 3.0f, 0.0f, 60.0f));
    // A third where one taking the bunker over may stand: at its place, in
    // its model; in play only for his own case.
    BLUnit* inside = Make("RussianInfantry", at + D3DXVECTOR3(-2000.0f, 0.0f, 0.0f));
    ASSERT_NE(inside, nullptr);
    inside->SetPosition(at + D3DXVECTOR3(17.0f, 0.0f, 3.0f));
    inside->m_bInTransport = true;
    // On the top of each, at his edge nearest the bunker.
    const D3DXVECTOR3 beforeTop =
        before->GetPosition() + D3DXVECTOR3(0.0f, 0.95f * soldier.y, 0.5f * soldier.z - 5.0f);
    const D3DXVECTOR3 besideTop =
        beside->GetPosition() + D3DXVECTOR3(-0.5f * soldier.x + 4.0f, 0.95f * soldier.y, -20.0f);

    struct Case {
        const char* what;
        D3DXVECTOR3 point;
        BLUnit* away; // taken out of play for the case, or null
        BLUnit* expected;
        BLUnit* back = nullptr; // put into play for the case, or null
    };
    const Case cases[] = {
        {"the bunker's roof", at + D3DXVECTOR3(0.0f, 0.75f * size.y, 0.0f), nullptr, bunker},
        {"the bunker's wall, low", at + D3DXVECTOR3(-0.35f * size.x, 0.2f * size.y, -0.5f * size.z),
         nullptr, bunker},
        {"the soldier before it, on top", beforeTop, nullptr, before},
        {"the soldier before it, his foot", before->GetPosition(), nullptr, before},
        {"the soldier beside it, on top", besideTop, nullptr, beside},
        {"the soldier beside it, his foot", beside->GetPosition(), nullptr, beside},
        // The same points hold the bunker when the soldiers are not there:
        // they stand over it on the screen.
        {"where the soldier before it stood", beforeTop, before, bunker},
        {"where the soldier beside it stood", besideTop, beside, bunker},
        {"the soldier at its place, his foot", inside->GetPosition(), nullptr, inside, inside},
        {"the ground beside both", at + D3DXVECTOR3(-1.5f * D3DXVec3Length(&size), 0.0f, 0.0f),
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        if (c.away)
            c.away->m_bInTransport = true;
        if (c.back)
            c.back->m_bInTransport = false;
        PointAt(c.point, at.y);
        if (c.away)
            c.away->m_bInTransport = false;
        if (c.back)
            c.back->m_bInTransport = true;
        const BLUnit* found = g_pBLSelection->m_pUnitUnderCursor;
        const auto name = [&](const BLUnit* unit) {
            return unit == bunker   ? "the bunker"
                   : unit == before ? "the soldier before it"
                   : unit == beside ? "the soldier beside it"
                   : unit == inside ? "the soldier at its place"
                   : unit           ? "another unit"
                                    : "nothing";
        };
        EXPECT_EQ(found, c.expected) << c.what << ": found " << name(found);
    }
}

TEST_F(BunkerClickLevelTest, ARightClickOnTheRoofTakesTheBunkerAndTheNextOnePutsTheRiflemanIn) {
    RoofOrder order;
    OrderARiflemanOntoTheRoof(order);
    if (HasFatalFailure())
        return;
    BLBunkerUnit* bunker = order.Bunker;
    BLUnit* rifleman = order.Rifleman;
    const D3DXVECTOR3 at = order.At, roof = order.Roof;
    EXPECT_TRUE(Play(60 * 40, [&] { return bunker->m_iPlayer == rifleman->m_iPlayer; }))
        << "the bunker was never taken over";

    // Off to the side, then on the roof again (the same click again at once:
    // the next test).
    RightClickAt({rifleman}, at + D3DXVECTOR3(-3000.0f, 0.0f, 0.0f), at.y);
    Play(60);
    RightClickAt({rifleman}, roof, at.y);
    EXPECT_TRUE(Play(60 * 40, [&] { return rifleman->m_pBunker == bunker; }))
        << "the rifleman never went in";
    EXPECT_EQ(bunker->GetLoadedCount(), 1);
    Local().m_SelectedUnits.clear();
}

// The order that takes the bunker over puts the rifleman in once it is his
// side's; the same order given again at once keeps him there.
TEST_F(BunkerClickLevelTest, TheRightClickThatTakesTheBunkerPutsTheRiflemanIn) {
    RoofOrder order;
    OrderARiflemanOntoTheRoof(order);
    if (HasFatalFailure())
        return;
    BLBunkerUnit* bunker = order.Bunker;
    BLUnit* rifleman = order.Rifleman;
    const D3DXVECTOR3 at = order.At, roof = order.Roof;
    ASSERT_TRUE(Play(60 * 40, [&] { return bunker->m_iPlayer == rifleman->m_iPlayer; }))
        << "the bunker was never taken over";
    EXPECT_TRUE(Play(60 * 10, [&] { return rifleman->m_pBunker == bunker; }))
        << "the capturer stayed outside";

    RightClickAt({rifleman}, roof, at.y);
    Play(60 * 5);
    EXPECT_EQ(rifleman->m_pBunker, bunker);
    EXPECT_EQ(bunker->GetLoadedCount(), 1);
    Local().m_SelectedUnits.clear();
}

// Riflemen each in no squad framed together and sent onto the empty bunker by
// one right click on its roof, every man reaching it while the first one there
// takes it over: once it is theirs the men go in as long as it has room (a man
// in no squad counts as one of the squads it holds); the others are sent to it
// and stand by it. The same click once more, all still selected, lets no one
// else in.
TEST_F(BunkerClickLevelTest, EveryManOfASquadOrderedOntoTheBunkerGoesInWhileItHasRoom) {
    BLBunkerUnit* bunker = LoadBunker();
    ASSERT_NE(bunker, nullptr);
    const D3DXVECTOR3 at = bunker->GetPosition();
    const float height = Size(bunker).y;
    ASSERT_GT(height, 0.0f);
    const D3DXVECTOR3 roof = at + D3DXVECTOR3(0.0f, 0.75f * height, 0.0f);

    // Side by side across the way to it: all reach it within the capture.
    std::vector<BLUnit*> squad;
    for (int i = 0; i < 5; ++i) {
        BLUnit* man = Make("RussianInfantry", at + D3DXVECTOR3(-2800.0f + 200.0f * float(i), 0.0f,
                                                               -2000.0f - 200.0f * float(i)));
        ASSERT_NE(man, nullptr);
        squad.push_back(man);
    }
    ASSERT_NE(squad.front()->m_iPlayer, bunker->m_iPlayer);
    ASSERT_GE(bunker->m_iSquadCount, 2);
    ASSERT_LT(bunker->m_iSquadCount, int(squad.size())) << "the case needs men left over";
    const auto inside = [&] {
        int count = 0;
        for (const BLUnit* man : squad)
            count += man->m_pBunker == bunker ? 1 : 0;
        return count;
    };
    const auto report = [&] {
        std::string text;
        for (const BLUnit* man : squad)
            text += " [" + std::string(man->m_pBunker == bunker ? "in" : "out") + ", move type " +
                    std::to_string(man->m_iMoveType) + ", " +
                    std::to_string(int(Distance(man, bunker))) + " away]";
        return text;
    };

    RightClickAt(squad, roof, at.y);
    ASSERT_EQ(squad.front()->GetMousePointUnit(), bunker) << "the click went to the ground";
    ASSERT_TRUE(Play(60 * 40, [&] { return bunker->m_iPlayer == squad.front()->m_iPlayer; }))
        << "the bunker was never taken over";
    EXPECT_TRUE(Play(60 * 20, [&] { return inside() == bunker->m_iSquadCount; }))
        << inside() << " of " << bunker->m_iSquadCount << " went in:" << report();
    // The others' walk to its door ends.
    Play(60 * 30, [&] {
        return std::all_of(squad.begin(), squad.end(), [](const BLUnit* man) {
            return man->m_pBunker || man->m_iUnitState == BLUnitState::Idle;
        });
    });
    Play(60 * 5);
    EXPECT_EQ(inside(), bunker->m_iSquadCount) << report();
    EXPECT_EQ(bunker->GetLoadedCount(), inside());
    for (const BLUnit* man : squad) {
        if (!man->m_pBunker) {
            EXPECT_EQ(man->m_iUnitState, BLUnitState::Idle) << "a man left out walks:" << report();
        }
    }

    RightClickAt(squad, roof, at.y);
    Play(60 * 20);
    EXPECT_EQ(inside(), bunker->m_iSquadCount) << "after the same click again:" << report();
    EXPECT_EQ(bunker->GetLoadedCount(), inside());
    Local().m_SelectedUnits.clear();
}

// The squad's number key pressed while its men walk onto the bunker only
// selects them, as any frame does: it gives no order, so it does not take them
// off the order that puts them in once the bunker is theirs.
TEST_F(BunkerClickLevelTest, SelectingTheSquadOnItsWayKeepsItGoingIn) {
    BLBunkerUnit* bunker = LoadBunker();
    ASSERT_NE(bunker, nullptr);
    const D3DXVECTOR3 at = bunker->GetPosition();
    const D3DXVECTOR3 roof = at + D3DXVECTOR3(0.0f, 0.75f * Size(bunker).y, 0.0f);
    ASSERT_GE(bunker->m_iSquadCount, 2);
    std::vector<BLUnit*> squad;
    for (int i = 0; i < 2; ++i) {
        BLUnit* man =
            Make("RussianInfantry", at + D3DXVECTOR3(-2800.0f + 300.0f * float(i), 0.0f, -2000.0f));
        ASSERT_NE(man, nullptr);
        squad.push_back(man);
    }
    Local().m_SelectedUnits = squad;
    Local().AssignHotkeyGroup(1);

    RightClickAt(squad, roof, at.y);
    ASSERT_EQ(squad.front()->GetMousePointUnit(), bunker) << "the click went to the ground";
    Play(60);
    ASSERT_NE(bunker->m_iPlayer, squad.front()->m_iPlayer) << "taken over before the key";
    Local().m_SelectedUnits.clear();
    g_pBLInput->SelectQuickSquad(1);
    App.OnFrameEnd();
    Play(1);
    EXPECT_EQ(Local().m_SelectedUnits.size(), squad.size()) << "the key did not select the squad";

    ASSERT_TRUE(Play(60 * 40, [&] { return bunker->m_iPlayer == squad.front()->m_iPlayer; }))
        << "the bunker was never taken over";
    EXPECT_TRUE(Play(
        60 * 20, [&] { return squad[0]->m_pBunker == bunker && squad[1]->m_pBunker == bunker; }))
        << "in: " << (squad[0]->m_pBunker == bunker) << ", " << (squad[1]->m_pBunker == bunker);
    Local().m_SelectedUnits.clear();
}

// One right click on a bunker with squads selected in squad mode: whole
// squads go in in the order they were selected (not the nearest), as many as
// it holds (squads and places); every selected squad it has no room for is
// sent to its door and stands there. Ivan, in no squad, is one of the squads
// it holds.
struct Selection {
    const char* Name;
    bool Ivan;               // Ivan selected first
    std::vector<int> Squads; // the riflemen of each squad selected, in order
    int Nearest;             // the squad put down nearest the bunker, -1 none
    int Held;                // riflemen of a squad of ours already inside
    bool IvanIn;             // whether Ivan goes in
    std::vector<bool> In;    // whether each squad goes in
};

void PrintTo(const Selection& s, std::ostream* out) {
    *out << s.Name;
}

const Selection Selections[] = {
    {"OneSquad", false, {4}, -1, 0, false, {true}},
    {"IvanAndASquad", true, {4}, -1, 0, true, {true}},
    {"ThreeSquadsTheLastNearest", false, {3, 3, 3}, 2, 0, false, {true, true, false}},
    {"IvanAndTwoSquads", true, {3, 3}, 1, 0, true, {true, false}},
    {"AnOwnedBunkerWithASquadIn", false, {3, 3}, 1, 2, false, {true, false}},
    // Three places left: the squad of four does not fit, the next one does.
    {"AnOwnedBunkerWithPlacesForTheSecondSquadOnly", false, {4, 2}, -1, 3, false, {false, true}},
};

class BunkerSelectionTest : public BunkerClickLevelTest,
                            public testing::WithParamInterface<Selection> {
protected:
    // Riflemen of the player side by side about a point, made a squad.
    std::vector<BLUnit*> MakeSquad(int count, const D3DXVECTOR3& at) {
        std::vector<BLUnit*> men;
        auto squad = std::make_unique<BLSquad>(g_pBLAI->m_nSquadCount++);
        for (int i = 0; i < count; ++i) {
            BLUnit* man = Make("RussianInfantry",
                               at + D3DXVECTOR3(150.0f * float(i), 0.0f, -150.0f * float(i)));
            if (!man)
                return {};
            squad->AddUnit(man, true);
            men.push_back(man);
        }
        squad->m_iSize = count;
        g_pBLAI->AddSquad(std::move(squad));
        return men;
    }
};

TEST_P(BunkerSelectionTest, WholeSquadsGoInInTheirOrderAndTheRestStandAtTheDoor) {
    const Selection& c = GetParam();
    BLBunkerUnit* bunker = LoadBunker(true);
    ASSERT_NE(bunker, nullptr);
    ASSERT_EQ(bunker->m_iSquadCount, 2);
    ASSERT_EQ(bunker->m_iPlaces, 6);
    const D3DXVECTOR3 at = bunker->GetPosition();
    const D3DXVECTOR3 roof = at + D3DXVECTOR3(0.0f, 0.75f * Size(bunker).y, 0.0f);
    if (c.Held > 0) {
        const std::vector<BLUnit*> held = MakeSquad(c.Held, at + D3DXVECTOR3(0.0f, 0.0f, 2500.0f));
        ASSERT_EQ(held.size(), std::size_t(c.Held));
        ASSERT_TRUE(bunker->TryLoadUnit(held.front()));
        ASSERT_EQ(bunker->GetLoadedCount(), c.Held);
        ASSERT_EQ(bunker->m_iPlayer, held.front()->m_iPlayer);
    }

    // South-west of it, each squad farther than the one before, but the
    // one put nearest.
    std::vector<BLUnit*> selected;
    BLUnit* ivan = nullptr;
    if (c.Ivan) {
        ivan = Make("RussianIvan", at + D3DXVECTOR3(-2200.0f, 0.0f, -2800.0f));
        ASSERT_NE(ivan, nullptr);
        selected.push_back(ivan);
    }
    std::vector<std::vector<BLUnit*>> squads;
    for (std::size_t i = 0; i < c.Squads.size(); ++i) {
        const float away = int(i) == c.Nearest ? 2800.0f : 3600.0f + 500.0f * float(i);
        squads.push_back(MakeSquad(c.Squads[i], at + D3DXVECTOR3(-away, 0.0f, -away)));
        ASSERT_EQ(squads.back().size(), std::size_t(c.Squads[i]));
        selected.insert(selected.end(), squads.back().begin(), squads.back().end());
    }
    std::vector<float> from;
    for (const BLUnit* unit : selected)
        from.push_back(Distance(unit, bunker));
    const auto report = [&] {
        std::string text;
        for (std::size_t i = 0; i < selected.size(); ++i)
            text += " [" + std::string(selected[i] == ivan ? "Ivan" : "rifleman") + " " +
                    (selected[i]->m_pBunker == bunker ? "in" : "out") + ", from " +
                    std::to_string(int(from[i])) + " to " +
                    std::to_string(int(Distance(selected[i], bunker))) + "]";
        return text;
    };
    int expected = c.Held + (c.IvanIn ? 1 : 0);
    for (std::size_t i = 0; i < c.Squads.size(); ++i)
        expected += c.In[i] ? c.Squads[i] : 0;

    RightClickAt(selected, roof, at.y);
    ASSERT_TRUE(std::any_of(selected.begin(), selected.end(), [bunker](BLUnit* unit) {
        return unit->GetMousePointUnit() == bunker;
    })) << "the click went to the ground";
    EXPECT_TRUE(Play(60 * 60, [&] { return bunker->GetLoadedCount() == expected; }))
        << bunker->GetLoadedCount() << " inside, " << expected << " expected:" << report();
    Play(60 * 8);
    EXPECT_EQ(bunker->GetLoadedCount(), expected) << report();
    if (ivan) {
        EXPECT_EQ(ivan->m_pBunker == bunker, c.IvanIn) << report();
    }
    for (std::size_t i = 0; i < squads.size(); ++i)
        for (const BLUnit* man : squads[i])
            EXPECT_EQ(man->m_pBunker == bunker, c.In[i]) << "squad " << i << ":" << report();
    // Every one left outside was sent: he came to the bunker and stands.
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const BLUnit* unit = selected[i];
        if (unit->m_pBunker)
            continue;
        EXPECT_LT(Distance(unit, bunker), from[i] - 300.0f) << "never sent:" << report();
        EXPECT_LT(Distance(unit, bunker), 3200.0f) << "short of the door:" << report();
        EXPECT_EQ(unit->m_iUnitState, BLUnitState::Idle) << "still walking:" << report();
    }
    Local().m_SelectedUnits.clear();
}

INSTANTIATE_TEST_SUITE_P(Selections, BunkerSelectionTest, testing::ValuesIn(Selections),
                         [](const testing::TestParamInfo<Selection>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace

} // namespace BunkerClickLevelTestFile
