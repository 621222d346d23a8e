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
// After every look both programs stand still (no logic step) until the
// messages between them have arrived, and each writes its match digest
// (every living unit's place, health and state): the two must agree, and
// the first look and unit where they part end the test. Once, one side's
// building is nudged there only, and the comparison must catch it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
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

// A match digest's units by net id ("sync NET SIDE X Z HEALTH STATE").
std::map<std::string, std::string> SyncLines(const std::string& digest) {
    std::map<std::string, std::string> units;
    std::istringstream lines(digest);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string head, net;
        if (in >> head >> net && head == "sync")
            units[net] = line;
    }
    return units;
}

// Where two digests part: the first unit (by net id) that one side lacks or
// sees otherwise ("" when they agree).
std::string FirstDifference(const std::string& host, const std::string& joined) {
    const auto a = SyncLines(host), b = SyncLines(joined);
    if (a.empty() || b.empty())
        return "no units in a digest";
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first))
            return "unit " + i->first + ": host " + i->second + ", joined has none";
        if (i == a.end() || j->first < i->first)
            return "unit " + j->first + ": joined " + j->second + ", host has none";
        if (i->second != j->second)
            return "unit " + i->first + ": host " + i->second + ", joined " + j->second;
        ++i;
        ++j;
    }
    return {};
}

// Both programs, right after a look, stand still until what each sent the
// other has arrived, then write their digests; the extra steps run on the
// joining side just before and after its digest. The text of where they
// part ("" when they agree).
std::string CompareDigests(Walkthrough& host, Walkthrough& joined, int round,
                           const std::string& before = "", const std::string& after = "") {
    const std::string name = std::to_string(round);
    for (Walkthrough* side : {&host, &joined})
        if (!WaitUntil([&] { return fs::exists(side->Game.Dir + "/held" + name); },
                       std::chrono::seconds(120)))
            return "no hold in round " + name;
    WriteWhole(host.Game.Dir + "/sync" + name + ".txt",
               "wait 5\ndigest " + host.Game.Dir + "/digest" + name + ".txt\nsteps " +
                   host.Game.Dir + "/go" + name + ".txt\n");
    WriteWhole(joined.Game.Dir + "/sync" + name + ".txt",
               "wait 5\n" + before + "digest " + joined.Game.Dir + "/digest" + name + ".txt\n" +
                   after + "steps " + joined.Game.Dir + "/go" + name + ".txt\n");
    std::string digests[2];
    for (int k = 0; k < 2; ++k) {
        Walkthrough& side = k == 0 ? host : joined;
        const std::string path = side.Game.Dir + "/digest" + name + ".txt";
        if (!WaitUntil([&] { return fs::exists(path); }, std::chrono::seconds(120)))
            return "no digest in round " + name;
        digests[k] = ReadWholeFile(path);
    }
    // Both wrote theirs while standing still: now they go on.
    for (Walkthrough* side : {&host, &joined})
        WriteWhole(side->Game.Dir + "/go" + name + ".txt", "release\n");
    const std::string difference = FirstDifference(digests[0], digests[1]);
    if (!difference.empty()) // for a diff of the whole digests
        for (int k = 0; k < 2; ++k)
            WriteWhole(std::string(ORVANE_BINARY_DIR) + "/network-digest" + name +
                           (k == 0 ? "-host.txt" : "-joined.txt"),
                       digests[k]);
    return difference;
}

// The steps that open a look's orders: stand still, wait until the other
// program holds everything this one sent, say so, and wait for the digest's
// steps (by then each has the other's messages in hand).
std::string HoldForDigest(const Walkthrough& side, int round) {
    const std::string name = std::to_string(round);
    return "hold\ndelivered\ntouch " + side.Game.Dir + "/held" + name + "\nsteps " + side.Game.Dir +
           "/sync" + name + ".txt\n";
}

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
    // The round whose digest a nudged building must part, and what it found.
    constexpr int NudgeRound = 3;
    std::string nudged, caught;
    int rounds = 0;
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
        const bool running = Result(h) == 0 && Result(j) == 0;
        host->Order((running ? HoldForDigest(*host, i) : "") + hostSteps);
        joined->Order((running ? HoldForDigest(*joined, i) : "") + joinedSteps);
        if (running) {
            // The joining side's own building, nudged there only for one
            // digest and put back after it.
            std::string before, after;
            if (i == NudgeRound)
                for (const Unit& u : j.Units)
                    if (u.Player == 0 && u.Kind == 3 && u.Health > 0) {
                        const std::string id = std::to_string(u.Id);
                        before = "nudge " + id + " 300 0\n";
                        after = "nudge " + id + " -300 0\n";
                        nudged = u.Type;
                        break;
                    }
            const std::string difference = CompareDigests(*host, *joined, i, before, after);
            ++rounds;
            if (i == NudgeRound && !before.empty()) {
                caught = difference;
            } else {
                ASSERT_EQ(difference, "")
                    << "the two programs' matches parted at the look of game second "
                    << GameSeconds(h) << " (host) / " << GameSeconds(j)
                    << " (joined): " << difference;
            }
        }
        const bool hostLooked = host->Look(), joinedLooked = joined->Look();
        ASSERT_TRUE(hostLooked && joinedLooked) << host->Game.Logs() << joined->Game.Logs();
        Trace(host->Now, "host net=" + Value(host->Now, "net") + " " + hostNote);
        Trace(joined->Now, "joined net=" + Value(joined->Now, "net") + " " + joinedNote);
        if (hostLeft.empty() && Value(host->Now, "net") != "1 12")
            hostLeft = host->Now.Text;
        if (joinedLeft.empty() && Value(joined->Now, "net") != "2 10")
            joinedLeft = joined->Now.Text;
    }
    ASSERT_EQ(Result(host->Now), 2) << host->Now.Text << host->Game.Logs();
    ASSERT_EQ(Result(joined->Now), 1) << joined->Now.Text << joined->Game.Logs();
    // The digests agreed at every look but the nudged one, which the
    // comparison caught: the joining side's building stood 300 away.
    EXPECT_GT(rounds, NudgeRound + 2);
    ASSERT_NE(nudged, "") << "no building of the joining player to nudge";
    EXPECT_NE(caught, "") << "the nudged " << nudged << " went unnoticed";
    EXPECT_NE(caught.find(", joined sync"), std::string::npos) << caught;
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
