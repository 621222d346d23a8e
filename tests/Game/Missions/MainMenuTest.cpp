// The main menu's background battle against the recording doubles: the
// recorded calls of each opening and each wave, written out here from the
// level's script, and long random runs that must never add units to a
// locked group.
#include <gtest/gtest.h>

#include <random>

#include "Game/Missions/MissionWorld.h"
#include "Simulation/Core/BL_Group.h"
#include "Missions/BL_MainMenu.h"
#include "System/Win32.h"

namespace {

using MissionWorld::Append;
using MissionWorld::List;

// Points are kept as the exact text that stands inside a recorded call, since expected and actual
// calls are compared as strings. One changed digit or space is a mismatch. C and A differ only in
// their middle number, 600 against 490, so they are easy to swap by mistake.
const char* const R = "3100 600 42204";
const char* const C = "44000 600 70204";
const char* const A = "44000 490 70204";
const char* const H = "27000 600 28204";
const char* const D1 = "44100 600 73204";
const char* const D2 = "48000 600 66204";

// The script's steps as the doubles record them. Chinese staging groups
// belong to the demons-side player, 1 here.
List Make(const std::string& group) {
    // rfind with position 0 can match only at the very start, so this is a prefix test: "Rus_tank"
    // gets owner 0 and "Chi_inf" gets owner 1.
    const bool russian = group.rfind("Rus", 0) == 0;
    return {"ResetGroupMode(" + group + ")",
            "GetOrCreateGroup(" + group + "," + (russian ? "0" : "1") + ")"};
}
// Units join the group before it is placed, and the order of the two entries is part of what the
// tests check.
List Spawn(const std::string& group, const std::string& units, const std::string& point) {
    return {"AddUnitsToGroup(" + group + "," + units + ")",
            "PlaceGroupToSpawnPoint(" + group + "," + point + ")"};
}
std::string Lock(const std::string& group) {
    return "GetGroup(" + group + ",-1,0)";
}
// The last argument is the only difference between the two orders: 0 here, 1 in AttackMove.
// Move("Chi_inf", C) gives "GroupAttackPoint(Chi_inf,44000 600 70204,0)".
std::string Move(const std::string& group, const char* point) {
    return "GroupAttackPoint(" + group + "," + point + ",0)";
}
std::string AttackMove(const std::string& group, const char* point) {
    return "GroupAttackPoint(" + group + "," + point + ",1)";
}
// The helper takes the source first, but the recorded call names the target first:
// Merge("Chi_tank", "Chi_attack") gives "AddGroupToGroup(Chi_attack,Chi_tank,1)".
std::string Merge(const std::string& source, const std::string& target) {
    return "AddGroupToGroup(" + target + "," + source + ",1)";
}
// The four closing orders shared by several openings and waves. Chi_tank is the only one sent with
// an attack move, and to A rather than C.
List Regroup() {
    return {Move("Rus_tank", R), Move("Chi_inf", C), AttackMove("Chi_tank", A), Move("Rus_inf", R)};
}
// Make, spawn and lock: the usual start of a staging group.
List Stage(const std::string& group, const std::string& units, const std::string& point) {
    List calls = Make(group);
    Append(calls, Spawn(group, units, point));
    calls.push_back(Lock(group));
    return calls;
}

// The fixture registers these names before the menu is made, and the Init test walks the same list
// to put every group's mode back between cases.
const List AllGroups = {"Rus_attack",   "Chi_attack", "Rus_wall", "Chi_wall", "Rus_tank",
                        "Rus_inf",      "Rus_helo",   "Chi_tank", "Chi_inf",  "Chi_dragon_1",
                        "Chi_dragon_2", "Chi_qorr",   "Rus_inf_3"};

// Gives each test a new BLMainMenu over the full set of groups. The player numbers 0 and 1 set
// here must agree with the owners that Make writes into the expected calls.
class MainMenuTest : public MissionWorld::Fixture {
protected:
    MainMenuTest() {
        Process.m_iHumansPlayerNumber = 0;
        Process.m_iDemonsPlayerNumber = 1;
        Groups(AllGroups);
        Menu = new BLMainMenu();
    }
    BLMainMenu* Menu = nullptr;
};

TEST_F(MainMenuTest, InitLocksStartsAndOpensByTheDraw) {
    // These steps come first whatever is drawn. The opening chosen by the draw is appended after
    // them.
    List start = {Lock("Rus_attack"),
                  Lock("Chi_attack"),
                  Lock("Rus_wall"),
                  Lock("Chi_wall"),
                  "GroupHold(Rus_wall)",
                  "StartEventTime(ET_10sec,0)",
                  "StartEventTime(ET_1min,0)",
                  "StartEventTime(ET_2min,0)",
                  "StartEventTime(ET_15sec,0)",
                  "StartEventTime(ET_5sec,0)",
                  "StartEventTime(ET_30sec,0)",
                  "ChangeMinerals(100000,0)",
                  "ChangeMinerals(100000,1)"};
    // Builds the part the three openings share. The regroup flag exists because the dragon opening
    // has more steps to put in before the closing orders.
    const auto tankOpening = [](const std::string& units, bool regroup) {
        List calls = Stage("Chi_tank", units, "SP_chi");
        calls.push_back(AttackMove("Chi_tank", A));
        calls.push_back(Merge("Chi_tank", "Chi_attack"));
        if (regroup)
            Append(calls, Regroup());
        return calls;
    };
    List dragons = tankOpening("ChineseTurtle*2", false);
    // Both dragon groups are made before either is filled, and both are filled before either is
    // locked, so Stage, which does all three steps for one group, cannot be used here.
    Append(dragons, {"ResetGroupMode(Chi_dragon_1)", "GetOrCreateGroup(Chi_dragon_1,1)",
                     "ResetGroupMode(Chi_dragon_2)", "GetOrCreateGroup(Chi_dragon_2,1)"});
    Append(dragons, Spawn("Chi_dragon_1", "ChineseDragon*1", "SP_dragon_1"));
    Append(dragons, Spawn("Chi_dragon_2", "ChineseDragon*1", "SP_dragon_2"));
    Append(dragons, {Lock("Chi_dragon_1"), Lock("Chi_dragon_2"), AttackMove("Chi_dragon_1", D1),
                     AttackMove("Chi_dragon_2", D2)});
    Append(dragons, Regroup());
    // The opening is picked by the draw's remainder by 3, and C++ keeps the sign of the dividend.
    // So 4 gives 1, -3 gives 0 and opens like a draw of 0, while -4 and -32767 both give -1, which
    // matches no opening.
    const struct {
        int Draw;
        List Opening;
    } cases[] = {
        {0, tankOpening("ChineseFlametank*2", true)},
        {4, tankOpening("ChineseBMP*1", true)},
        {32765, dragons}, // 32765 % 3 == 2
        {-3, tankOpening("ChineseFlametank*2", true)},
        {-4, {}}, // a negative remainder opens nothing
        {-32767, {}},
    };
    for (const auto& c : cases) {
        MissionDoubles::Draws() = {c.Draw};
        Menu->Init();
        List expected = start;
        Append(expected, c.Opening);
        EXPECT_EQ(MissionDoubles::Take(), expected) << c.Draw;
        // The same menu and groups serve every case, and Init has just locked several of them, so
        // each group is returned to the Outside mode before the next Init.
        for (const std::string& group : AllGroups)
            MissionDoubles::Groups()[group]->m_iMode = BLOwnership::Outside;
    }
}

TEST_F(MainMenuTest, EachWaveFollowsItsRow) {
    // Both attack groups are killed before the wave is chosen, so these two calls lead every
    // expected list, even when no wave follows.
    const List kill = {"GroupKill(Chi_attack)", "GroupKill(Rus_attack)"};
    // The common form of a wave: stage one group, send it to its point, merge it into its side's
    // attack group. The first letter of the group's name picks that side.
    const auto wave = [](const std::string& group, const std::string& units,
                         const std::string& point, const char* to, bool regroup) {
        List calls = Stage(group, units, point);
        calls.push_back(Move(group, to));
        calls.push_back(Merge(group, group[0] == 'R' ? "Rus_attack" : "Chi_attack"));
        if (regroup)
            Append(calls, Regroup());
        return calls;
    };
    // This wave fills two groups, but Chi_tank is not made again first, and Chi_inf is neither
    // locked nor merged. Its only order comes from the closing regroup.
    List wave2 = Make("Chi_inf");
    Append(wave2, Spawn("Chi_inf", "ChineseFlametank*2", "SP_chi"));
    Append(wave2, Spawn("Chi_tank", "ChineseWhitetiger*1 ChineseType11*1", "SP_chi"));
    Append(wave2, {Lock("Chi_tank"), Move("Chi_tank", C), Merge("Chi_tank", "Chi_attack")});
    Append(wave2, Regroup());
    // The tank part is built without the regroup because the helicopter steps must come before it.
    // The regroup then appears once, at the end.
    List wave4 = wave("Rus_tank", "RussianT690*2", "SP_rus", R, false);
    Append(wave4, Stage("Rus_helo", "RussianHelo*1", "SP_helo"));
    wave4.push_back(AttackMove("Rus_helo", H));
    Append(wave4, Regroup());
    // The position in this array is the wave number, the draw's remainder by 11, so rows must not
    // be reordered.
    const List waves[] = {
        wave("Chi_inf", "ChineseInfantry*8 ChineseGeneralClone*1", "SP_chi", C, true),
        wave("Chi_inf", "ChineseGrenade*6 ChineseInfantry*4", "SP_chi", C, false),
        wave2,
        wave("Rus_tank", "RussianMech*2", "SP_rus", R, true),
        wave4,
        wave("Rus_tank", "RussianShershen*2", "SP_rus", R, true),
        wave("Rus_inf", "RussianInfantry*8 RussianSniper*3", "SP_rus", R, true),
        wave("Rus_inf", "RussianInfantry*4 RussianAngel*2", "SP_rus", R, true),
        wave("Chi_tank", "ChineseWhitetiger*1 ChineseType11*1", "SP_chi", C, true),
        wave("Chi_tank", "ChineseGreatQorr*2 ChineseDragon*1", "SP_chi", C, true),
        wave("Rus_tank", "RussianTOS*2 RussianHelo*1", "SP_rus", R, true),
    };
    // All waves run on one menu with no reset in between, so a wave also meets groups that earlier
    // ones left behind. The added 11 * 977 is 10747, so wave 4 is drawn as 10751.
    for (int number = 0; number < 11; ++number) {
        // A draw of the same remainder well above the wave count.
        MissionDoubles::Draws() = {number + 11 * 977};
        Menu->OnTimer(3);
        List expected = kill;
        Append(expected, waves[number]);
        EXPECT_EQ(MissionDoubles::Take(), expected) << "wave " << number;
    }
    // The remainder of -5 by 11 is -5, which fits no row, yet the two kills are still recorded.
    MissionDoubles::Draws() = {-5};
    Menu->OnTimer(3);
    EXPECT_EQ(MissionDoubles::Take(), kill) << "a negative remainder spawns nothing";
}

TEST_F(MainMenuTest, TimedOrdersMergeAndSendTheQorr) {
    // Functions 1, 4 and 7 are listed with no calls to pin down that the menu ignores those
    // numbers.
    const struct {
        int Function;
        List Calls;
    } cases[] = {
        {2,
         {Merge("Chi_tank", "Chi_attack"), Merge("Chi_inf", "Chi_attack"),
          Merge("Rus_tank", "Rus_attack"), Merge("Rus_inf", "Rus_attack")}},
        {5, {Lock("Chi_qorr"), "GroupAttackGroup(Chi_qorr,Rus_inf_3)", AttackMove("Chi_qorr", A)}},
        {1, {}},
        {4, {}},
        {7, {}},
    };
    for (const auto& c : cases) {
        Menu->OnTimer(c.Function);
        EXPECT_EQ(MissionDoubles::Take(), c.Calls) << c.Function;
    }
    // The merge's group pointers are the last merge's target and source.
    EXPECT_EQ(Menu->m_pGroup1, MissionDoubles::Groups()["Rus_attack"].get());
    EXPECT_EQ(Menu->m_pGroup2, MissionDoubles::Groups()["Rus_inf"].get());
}

// The Windows run-time's sequence from seed 1 starts 41, 18467, 6334, 26500,
// 19169: odd draws strike the Chinese side, even ones the Russian.
TEST_F(MainMenuTest, AirStrikesFollowTheWindowsRandomParity) {
    Platform::WinSRand(1);
    // The last argument is the number of the side being struck, 1 for the Chinese point and 0 for
    // the Russian one.
    const List chinese = {"ApplyAirStrikeToSpawnPoint(SP_boom_chi,1500,6,1)"};
    const List russian = {"ApplyAirStrikeToSpawnPoint(SP_boom_rus,1500,6,0)"};
    for (const List* expected : {&chinese, &chinese, &russian, &russian, &chinese}) {
        Menu->OnTimer(6);
        EXPECT_EQ(MissionDoubles::Take(), *expected);
    }
    // The random sequence is shared state, so the seed is put back to 1 for whatever runs next.
    Platform::WinSRand(1);
}

// Staging groups without an owner (as the level holds them, or emptied by a
// merge) get their side's player, so that their new units have one.
TEST_F(MainMenuTest, StagingGroupsBelongToTheirSide) {
    // Wave 0 stages Chi_inf and wave 3 stages Rus_tank, which gives one group of each side to
    // check.
    for (int wave : {0, 3}) {
        MissionDoubles::Draws() = {wave};
        Menu->OnTimer(3);
    }
    EXPECT_EQ(MissionDoubles::Groups()["Chi_inf"]->m_pOwner, Process.GetPlayer(1));
    EXPECT_EQ(MissionDoubles::Groups()["Rus_tank"]->m_pOwner, Process.GetPlayer(0));
}

TEST_F(MainMenuTest, AThousandWavesNeverFillALockedGroup) {
    // The fixed seed repeats the same run each time with a given standard library. The range
    // reaches below zero so that draws with negative remainders, which spawn nothing, are mixed
    // in.
    std::mt19937 random(61);
    std::uniform_int_distribution<int> draw(-40000, 40000);
    for (int i = 0; i < 4; ++i)
        MissionDoubles::Draws().push_back(draw(random));
    Menu->Init();
    // These are the handlers that record calls. One of them follows every wave, so merges, orders
    // and even a second wave land between two waves in varying order.
    const int handlers[] = {2, 3, 5, 6};
    for (int wave = 0; wave < 1000; ++wave) {
        MissionDoubles::Draws().push_back(draw(random));
        Menu->OnTimer(3);
        Menu->OnTimer(handlers[random() % 4]);
        // The doubles record a forbidden step as a call containing "Fatal" instead of stopping, so
        // the log is searched after each round. The assertion ends the run at the first one and
        // prints its text.
        for (const std::string& call : MissionDoubles::Take())
            ASSERT_EQ(call.find("Fatal"), std::string::npos) << "wave " << wave << ": " << call;
    }
}

} // namespace
