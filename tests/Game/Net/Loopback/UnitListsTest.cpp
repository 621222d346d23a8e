// The unit-list comparison of the two-process network tests: two lists as the
// "units" step writes them agree, or the first difference by network id is
// named, each machine seeing its own player as player 0.
#include <gtest/gtest.h>

#include <string>

#include "App/Shell/BL_NetTestSteps.h"

namespace UnitListsTestFile {

namespace {

// Host's view: id, type, player, x, y, z, health, state.
const std::string Host = "1 26 0 100.0 5.0 200.0 122.0 Idle\n"
                         "2 28 0 300.0 5.0 400.0 1050.0 Idle\n"
                         "67108865 0 1 900.0 5.0 800.0 120.0 Idle\n"
                         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n";

// Runs the comparison over a table of client lists, each set against the one Host list. Units are
// matched by id, not by line order, and the client's player column is read with 0 and 1 swapped
// while -1 stays as it is. Each row changes one thing about the client's list, except the row that
// also holds a later state change to show that only the lowest differing id is named. The rows
// also pin the tolerances: positions may drift a little, health may not drift by 1.
TEST(UnitListsTest, TheFirstDifferenceIsNamedOrNoneWhenTheListsAgree) {
    const struct {
        const char* Name;
        // One line per unit in Host's column order. Coordinates 0.9 apart still agree (299.1
        // against 300.0), while 2.0 apart (202.0 against 200.0) is a position difference.
        std::string Client;
        // The exact text expected. It quotes both lines as their own machine wrote them, so the
        // player numbers in it are not mapped: unit 1 reads player 0 here and player 1 there even
        // when only its position differs. A unit found in one list only is quoted once.
        std::string Difference;
    } cases[] = {
        {"the same units, the players seen from the other side",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1050.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         ""},
        {"within a unit of each other, in another order",
         "134217728 51 -1 50.4 0.0 60.0 2000.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.9 120.0 Idle\n"
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 299.1 5.0 400.0 1050.0 Idle\n",
         ""},
        {"a position apart, and a state apart later on",
         "1 26 1 100.0 5.0 202.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1050.0 Move\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 1 position: here 1 26 0 100.0 5.0 200.0 122.0 Idle, there 1 26 1 100.0 5.0 "
         "202.0 122.0 Idle"},
        {"health",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1049.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 2 health: here 2 28 0 300.0 5.0 400.0 1050.0 Idle, there 2 28 1 300.0 5.0 400.0 "
         "1049.0 Idle"},
        {"state",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1050.0 Attack\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 2 state: here 2 28 0 300.0 5.0 400.0 1050.0 Idle, there 2 28 1 300.0 5.0 400.0 "
         "1050.0 Attack"},
        {"the owner, unmapped",
         "1 26 0 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1050.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 1 player: here 1 26 0 100.0 5.0 200.0 122.0 Idle, there 1 26 0 100.0 5.0 200.0 "
         "122.0 Idle"},
        {"a unit gone there",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 2 only here: 2 28 0 300.0 5.0 400.0 1050.0 Idle"},
        {"a unit only there",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 5.0 400.0 1050.0 Idle\n"
         "3 28 1 300.0 5.0 400.0 1050.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 3 only there: 3 28 1 300.0 5.0 400.0 1050.0 Idle"},
        {"nothing there at all", "", "unit 1 only here: 1 26 0 100.0 5.0 200.0 122.0 Idle"},
        {"a line that cannot be read counts for nothing",
         "1 26 1 100.0 5.0 200.0 122.0 Idle\n"
         "2 28 1 300.0 x 400.0 1050.0 Idle\n"
         "67108865 0 0 900.0 5.0 800.0 120.0 Idle\n"
         "134217728 51 -1 50.0 0.0 60.0 2000.0 Idle\n",
         "unit 2 only here: 2 28 0 300.0 5.0 400.0 1050.0 Idle"},
    };
    // Host is the first argument throughout, so "here" means the host's line and "there" the
    // client's; swapping the arguments would turn the texts round.
    for (const auto& c : cases)
        EXPECT_EQ(BLNetTestSteps::CompareUnitLists(Host, c.Client), c.Difference) << c.Name;
}

} // namespace

} // namespace UnitListsTestFile
