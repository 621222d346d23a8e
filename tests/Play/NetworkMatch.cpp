// A network match between two programs on 127.0.0.1 and a port of the
// test's own, started through their menus (the host's create screen, the
// join screen's search, the host's OK once the other player has joined) and
// played by a player's input in each: the host plays the demons and marches
// its army away from its base, the joining player plays the humans, has two
// gunships made and sends everything against the demons' buildings. Each
// sees the other's units move; the demons' buildings fall, and both programs
// end on their end screens (the host's defeat, the other's victory) and quit
// with status 0. Each program's level load takes 30 s longer than it does,
// one after the other (a busy machine): the connection holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// A second of game time a drawn frame (one logic step a frame in a network
// game), a look every 20 drawn frames.
constexpr int Ticks = 60, Frames = 20;
// How much longer each side's level load takes, in seconds: as long as the
// connection's timeout stays silent.
constexpr int Stall = 30;

// Progress lines on the error stream while WALKTHROUGH_TRACE is set.
void Trace(const std::string& who, const Report& r, const std::string& note) {
    if (!std::getenv("WALKTHROUGH_TRACE"))
        return;
    int own = 0, theirs = 0;
    for (const Unit& u : r.Units) {
        own += u.Player == 0 && u.Health > 0 && u.Movable() ? 1 : 0;
        theirs += u.Player == 1 && u.Health > 0 && u.Movable() ? 1 : 0;
    }
    std::fprintf(stderr, "%s t=%.0f net=%s result=%d own=%d theirs=%d | %s\n", who.c_str(),
                 GameSeconds(r), Value(r, "net").c_str(), Result(r), own, theirs, note.c_str());
}

const Unit* FirstOf(const Report& r, int player, const std::string& type) {
    for (const Unit& u : r.Units)
        if (u.Player == player && u.Type == type && u.Health > 0)
            return &u;
    return nullptr;
}

// The other player's building nearest to the point (nullptr without one).
const Unit* Nearest(const Report& r, float x, float z) {
    const Unit* best = nullptr;
    for (const Unit& u : r.Units)
        if (u.Player == 1 && u.Kind == 3 && u.Health > 0 &&
            (!best || std::hypot(u.X - x, u.Z - z) < std::hypot(best->X - x, best->Z - z)))
            best = &u;
    return best;
}

// The middle of the player's units that take orders (none: the point stays).
void Middle(const Report& r, float& x, float& z) {
    float sx = 0, sz = 0;
    int n = 0;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0) {
            sx += u.X;
            sz += u.Z;
            ++n;
        }
    if (n) {
        x = sx / float(n);
        z = sz / float(n);
    }
}

// The furthest any unit of the other player has gone from where the first
// look saw it.
struct Watch {
    std::map<int, std::pair<float, float>> First;
    float Furthest = 0;

    void See(const Report& r) {
        for (const Unit& u : r.Units) {
            if (u.Player != 1 || !u.Movable() || u.Health <= 0)
                continue;
            const auto [it, fresh] = First.emplace(u.Id, std::make_pair(u.X, u.Z));
            if (!fresh)
                Furthest =
                    std::max(Furthest, std::hypot(u.X - it->second.first, u.Z - it->second.second));
        }
    }
};

// The end screen: its result line and the statistics' play time are painted.
void ExpectEndScreen(const Report& r, const std::string& result) {
    EXPECT_TRUE(Holds(r, "painted FFFFFFFF " + result)) << r.Text;
    EXPECT_TRUE(Holds(r, "painted FFFFFFFF Время: ")) << r.Text;
}

TEST(NetworkMatch, PlayedThroughTheMenusToItsEnd) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    const std::vector<std::string> port = {"VELTARA_NET_PORT=" + std::to_string(FreeUdpPort())};
    const std::map<std::string, std::string> values = {{"SYNC", folder.Path},
                                                       {"STALL", std::to_string(Stall)}};
    // Both start at once: each waits on the other through the menus.
    std::unique_ptr<Walkthrough> host, joined;
    std::thread startHost([&] {
        host = std::make_unique<Walkthrough>(folder.Path + "/host", "mainmenu",
                                             "net-host-start.txt", values, Ticks, 1, Frames, port);
    });
    std::thread startJoined([&] {
        joined =
            std::make_unique<Walkthrough>(folder.Path + "/joined", "mainmenu", "net-join-start.txt",
                                          values, Ticks, 1, Frames, port);
    });
    startHost.join();
    startJoined.join();
    ASSERT_FALSE(host->Now.Text.empty()) << host->Game.Logs() << joined->Game.Logs();
    ASSERT_FALSE(joined->Now.Text.empty()) << joined->Game.Logs() << host->Game.Logs();
    ASSERT_TRUE(Holds(host->Now, "side 0")) << "demons: " << host->Now.Text;
    ASSERT_TRUE(Holds(joined->Now, "side 1")) << "humans: " << joined->Now.Text;

    // Where the demons' command centre stands, as both see it.
    const Unit* centre = FirstOf(joined->Now, 1, "ChineseCC");
    ASSERT_NE(centre, nullptr) << joined->Now.Text;
    const float centreX = centre->X, centreZ = centre->Z;
    float joinedX = 0, joinedZ = 0;

    Watch hostSaw, joinedSaw;
    // The first look of each that left the running state ("" while none did).
    std::string hostLeft, joinedLeft;
    bool marched = false, attacked = false, produced = false;
    int ordered = -1; // the building the joining player's army was last sent at
    for (int i = 0; i < 200 && (Result(host->Now) == 0 || Result(joined->Now) == 0); ++i) {
        const Report& h = host->Now;
        const Report& j = joined->Now;
        hostSaw.See(h);
        joinedSaw.See(j);
        // The host: from its second look, everything it has marches to the
        // far side of its base, away from the humans' road.
        std::string hostSteps = CloseBoxes(h), hostNote;
        if (Result(h) == 0 && i >= 1 && !marched) {
            hostSteps +=
                "key ctrl+a\nwait 2\n" + OnMap("rclick", h, centreX + 1500.0f, centreZ - 14000.0f);
            marched = true;
            hostNote = "march";
        }
        // The joining player: the whole army against the demons' building
        // nearest to it (their command centre and their helipad), sent over
        // the minimap while it is far; once a unit is near, the camera over
        // the building and a right click on it. Each order is given again now
        // and then, for the units that stopped on the way.
        std::string joinedSteps = CloseBoxes(j), joinedNote;
        Middle(j, joinedX, joinedZ);
        // First two gunships from the humans' helipad (the food the command
        // centre gives allows two): the camera over it, a click on it and
        // the gunship's hot key twice.
        if (const Unit* pad = FirstOf(j, 0, "RussianHelipad"); pad && !produced) {
            if (pad->OnScreen() && InPlayArea(float(pad->Sx), float(pad->Sy))) {
                joinedSteps += Step("click", float(pad->Sx), float(pad->Sy)) +
                               "wait 2\nkey s\nwait 2\nkey s\nwait 2\n";
                produced = true;
                joinedNote = "gunships; ";
            } else {
                joinedSteps += OnMap("click", j, pad->X, pad->Z) + "wait 2\n";
            }
        }
        if (const Unit* target = Nearest(j, joinedX, joinedZ); target && Result(j) == 0) {
            const bool shown =
                target->OnScreen() && InPlayArea(float(target->Sx), float(target->Sy));
            bool near = false;
            for (const Unit& u : j.Units)
                near = near || (u.Commanded(0) && u.Health > 0 &&
                                std::hypot(u.X - target->X, u.Z - target->Z) < 4000.0f);
            const bool again = target->Id != ordered || i % 4 == 0;
            if (shown && (again || !attacked)) {
                joinedSteps +=
                    "key ctrl+a\nwait 2\n" + Step("rclick", float(target->Sx), float(target->Sy));
                joinedNote += "at the " + target->Type;
                attacked = true;
            } else if (!near && again) {
                joinedSteps += "key ctrl+a\nwait 2\n" + OnMap("rclick", j, target->X, target->Z);
                joinedNote += "to the " + target->Type;
                attacked = false;
            } else if (near && !shown) {
                joinedSteps += OnMap("click", j, target->X, target->Z);
            }
            if (target->Id != ordered && !shown && near)
                attacked = false;
            ordered = target->Id;
        }
        host->Order(hostSteps);
        joined->Order(joinedSteps);
        const bool hostLooked = host->Look(), joinedLooked = joined->Look();
        ASSERT_TRUE(hostLooked && joinedLooked) << host->Game.Logs() << joined->Game.Logs();
        Trace("host", host->Now, hostNote);
        Trace("joined", joined->Now, joinedNote);
        if (hostLeft.empty() && Value(host->Now, "net") != "1 12")
            hostLeft = host->Now.Text;
        if (joinedLeft.empty() && Value(joined->Now, "net") != "2 10")
            joinedLeft = joined->Now.Text;
    }
    ASSERT_EQ(Result(host->Now), 2) << host->Now.Text << host->Game.Logs();
    ASSERT_EQ(Result(joined->Now), 1) << joined->Now.Text << joined->Game.Logs();
    // Each saw the other's army on the move.
    EXPECT_GT(hostSaw.Furthest, 1000.0f);
    EXPECT_GT(joinedSaw.Furthest, 1000.0f);

    host->Order(Shot("network-defeat"), 2);
    joined->Order(Shot("network-victory"), 2);
    ASSERT_TRUE(host->Look() && joined->Look());
    ExpectEndScreen(host->Now, "Поражение!");
    ExpectEndScreen(joined->Now, "Победа!");
    // Neither program's connection dropped on the way, the slow loads
    // included: both stayed in their running states from the first look to
    // the end, and each waited out the other's slow load.
    EXPECT_EQ(hostLeft, "") << host->Game.Process->NetworkLog();
    EXPECT_EQ(joinedLeft, "") << joined->Game.Process->NetworkLog();
    for (const Walkthrough* side : {host.get(), joined.get()}) {
        const std::string log = side->Game.Process->MainLog();
        EXPECT_NE(log.find("Net test: stalled " + std::to_string(Stall) + " s"), std::string::npos)
            << log;
    }
    if (std::getenv("WALKTHROUGH_TRACE"))
        std::fprintf(stderr, "host's last report:\n%s\njoined's last report:\n%s\n",
                     host->Now.Text.c_str(), joined->Now.Text.c_str());
    EXPECT_TRUE(host->Quit()) << host->Game.Logs();
    EXPECT_TRUE(joined->Quit()) << joined->Game.Logs();
}

} // namespace
