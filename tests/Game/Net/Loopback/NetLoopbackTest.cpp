// Two Veltara processes play one match over 127.0.0.1, started with
// VELTARA_NET and each with its own XDG folders: the host reaches its running
// state 12 and the client 10, the host's units reach the client, the client's
// clock follows the host's, both see the same units after orders, one side
// standing still for longer than the connection timeout keeps the match, a
// unit's death frees its id on both ends and the side that loses its
// buildings loses while the other wins; through a relay that drops,
// duplicates, reorders and corrupts datagrams, at a few frames a second, both
// keep their running states and still see the same units. The two wait for
// each other through files (VELTARA_SCRIPT steps); every wait is bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Net/Loopback/UdpProxy.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetQuickStart.h"
#include "Net/BL_NetServer.h"
#include "Support/TempFolder.h"
#include "Support/VeltaraProcess.h"

namespace NetLoopbackTestFile {

namespace {

// A player whose script says what it does and when it quits: one step a
// line, "@" standing for the test's folder, where the two leave each other
// files. The script is written beside the player's folders.
struct Player : VeltaraProcess {
    Player(const std::string& root, const std::string& name, const std::string& net,
           std::initializer_list<std::string> steps)
        : VeltaraProcess(root, name,
                         {"VELTARA_NET=" + net, "VELTARA_SCRIPT=" + Write(root, name, steps)}) {}

    static std::string Write(const std::string& root, const std::string& name,
                             std::initializer_list<std::string> steps) {
        // Twenty frames a second at most: the claims are the match's, and
        // the two mostly wait for each other.
        std::string text = "pace 50\n";
        for (std::string step : steps) {
            for (std::size_t at = step.find('@'); at != std::string::npos;
                 at = step.find('@', at + root.size() + 1))
                step.replace(at, 1, root + "/");
            text += step + "\n";
        }
        const std::string path = root + "/" + name + "-script.txt";
        TempFolder::Write(path, text);
        // The claim is the match over the network, not the picture.
        TempFolder::Write(root + "/" + name + "/config/veltara/default.cfg",
                          SettingsWith(CheapSettings()));
        return path;
    }
};

// The texts behind each occurrence of prefix, up to the end of its line.
std::vector<std::string> Values(const std::string& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (std::size_t at = log.find(prefix); at != std::string::npos;
         at = log.find(prefix, at + 1)) {
        const std::size_t start = at + prefix.size();
        found.push_back(log.substr(start, log.find_first_of("\r\n", start) - start));
    }
    return found;
}

bool Has(const std::string& log, const std::string& text) {
    return log.find(text) != std::string::npos;
}

// The quick start's lines ("host state 13 ...") after the first line with
// from and before the first later line with to.
std::vector<std::string> StatesBetween(const std::string& log, const std::string& from,
                                       const std::string& to) {
    const std::size_t start = log.find(from);
    const std::size_t end = start == std::string::npos ? start : log.find(to, start);
    if (end == std::string::npos)
        return {"(no such stretch)"};
    return Values(log.substr(start + from.size(), end - start - from.size()),
                  "Network quick start: ");
}

// The lines of the unit-list comparisons, in order.
std::vector<std::string> Comparisons(const std::string& log) {
    std::vector<std::string> found;
    for (const std::string& agree : Values(log, "Net test: the unit lists "))
        found.push_back(agree.substr(0, agree.find(" (")));
    return found;
}

void ExpectBothEnded(Player& host, Player& client) {
    ASSERT_TRUE(WaitBoth(host, client, std::chrono::seconds(300)))
        << host.MainLog() << client.MainLog();
    EXPECT_EQ(host.Code, 0) << host.Errors();
    EXPECT_EQ(client.Code, 0) << client.Errors();
}

TEST(NetLoopbackTest, AMatchRunsToItsEndOnBothMachines) {
    TempFolder temp;
    const std::string port = std::to_string(FreeUdpPort());
    // Both order their units about, wait until nothing moves and compare
    // their unit lists. The client then stands still for longer than the
    // connection's timeout; meanwhile the host kills one of its units. Both
    // wait until both ends freed its id and compare again; then the host
    // loses all its buildings; each quits once its match is over, the host
    // after the client saw the end.
    Player host(
        temp.Path, "host", "host:" + port + ":level60",
        {"netrunning", "waitfile @client-running", "order -1000 -1000", "touch @host-ordered",
         "waitfile @client-ordered", "settled 90", "units @host-1", "sameunits @host-1 @client-1",
         "kill @killed", "gone @killed", "waitfile @client-freed", "settled 90", "units @host-2",
         "sameunits @host-2 @client-2", "raze", "matchover", "waitfile @client-over", "quit"});
    Player client(temp.Path, "client", "join:127.0.0.1:" + port,
                  {"netrunning", "touch @client-running", "order 1000 1000",
                   "touch @client-ordered", "waitfile @host-ordered", "settled 90",
                   "units @client-1", "sameunits @client-1 @host-1", "stall 35", "gone @killed",
                   "touch @client-freed", "settled 90", "units @client-2",
                   "sameunits @client-2 @host-2", "matchover", "touch @client-over", "quit"});
    ExpectBothEnded(host, client);
    const std::string hostLog = host.MainLog(), clientLog = client.MainLog();
    const std::string hostNet = host.NetworkLog(), clientNet = client.NetworkLog();
    EXPECT_TRUE(Has(hostLog, "Network quick start: host state 12 ")) << hostLog;
    EXPECT_TRUE(Has(clientLog, "Network quick start: client state 10 ")) << clientLog;
    // Neither left its running state until the match was over, the client's
    // stall past the timeout included.
    EXPECT_TRUE(Has(clientLog, "Net test: stalled 35 s")) << clientLog;
    EXPECT_EQ(StatesBetween(hostLog, "Network quick start: host state 12 ", "Match over: "),
              std::vector<std::string>{})
        << hostLog;
    EXPECT_EQ(StatesBetween(clientLog, "Network quick start: client state 10 ", "Match over: "),
              std::vector<std::string>{})
        << clientLog;
    // Both saw the same units after the orders and after the death; a
    // difference is named in the log.
    const std::vector<std::string> agree = {"agree", "agree"};
    EXPECT_EQ(Comparisons(hostLog), agree) << hostLog;
    EXPECT_EQ(Comparisons(clientLog), agree) << clientLog;
    // Whatever map is played, a network match runs the network mission.
    for (const std::string* log : {&hostLog, &clientLog})
        EXPECT_TRUE(Has(*log, "Net test: the match runs the mission \"level99\"")) << *log;

    // The level's units, made by the host, appear on the client.
    EXPECT_TRUE(Has(clientNet, "Got IDS_CREATE_GAME_UNIT")) << clientNet;

    // The client's clock is set to each time the host sends, in order; the
    // match lasts long enough for the five-second repetition.
    const std::vector<std::string> sent = Values(hostNet, "Sent IDS_GAME_TIME, time : ");
    const std::vector<std::string> got = Values(clientNet, "Got IDS_GAME_TIME, time : ");
    ASSERT_GE(got.size(), 2u) << clientNet;
    ASSERT_LE(got.size(), sent.size()) << hostNet;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], sent[i]) << i;
    EXPECT_GE(std::stof(got[1]) - std::stof(got[0]), 5.0f);

    // The killed unit was on both ends (the client's kill message found it)
    // and its id is free on both.
    std::string id = ReadWholeFile(temp.Path + "/killed");
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty()) << hostLog;
    EXPECT_TRUE(Has(hostLog, "network id: " + id + ") takes a deadly hit")) << hostLog;
    EXPECT_TRUE(Has(clientNet, "Got IDS_UNIT_KILL, network id: " + id + "\n")) << clientNet;
    EXPECT_TRUE(Has(hostNet, "Got IDS_UNIT_KILL_REMOVED, network id: " + id + "\n")) << hostNet;
    EXPECT_TRUE(Has(hostLog, "Net test: network id " + id + " is free here")) << hostLog;
    EXPECT_TRUE(Has(clientLog, "Net test: network id " + id + " is free here")) << clientLog;

    // The host lost its buildings: defeat there, victory through its message
    // on the client.
    EXPECT_EQ(Values(hostLog, "Match over: "), std::vector<std::string>{"defeat"}) << hostLog;
    EXPECT_EQ(Values(clientLog, "Match over: "), std::vector<std::string>{"victory"}) << clientLog;
    EXPECT_TRUE(Has(clientNet, "Got IDS_PLAYER_LOST")) << clientNet;
}

TEST(NetLoopbackTest, AMutatingRelayBetweenThemKeepsTheMatchAtAFewFramesASecond) {
    TempFolder temp;
    const std::uint16_t port = FreeUdpPort();
    // A tenth of the datagrams lost, a few in a hundred duplicated, reordered
    // or corrupted, each way.
    UdpProxy relay(port, {10, 3, 3, 3}, 62, {2000000, 280});
    // Once both run, both play 300 frames of a quarter of a second through
    // the relay, with orders on both sides; neither may leave its running
    // state meanwhile, and both see the same units once nothing moves. The
    // client stays until the host has seen the stretch end.
    Player host(temp.Path, "host", "host:" + std::to_string(port) + ":level60",
                {"netrunning", "order -1000 -1000", "slow 300 250", "log flood over",
                 "touch @host-slow", "waitfile @client-slow", "settled 90", "units @host-units",
                 "sameunits @host-units @client-units", "waitfile @client-done", "touch @host-done",
                 "quit"});
    Player client(temp.Path, "client", "join:127.0.0.1:" + std::to_string(relay.Port()),
                  {"netrunning", "order 1000 1000", "slow 300 250", "log flood over",
                   "touch @client-slow", "waitfile @host-slow", "settled 90", "units @client-units",
                   "sameunits @client-units @host-units", "touch @client-done",
                   "waitfile @host-done", "quit"});
    ExpectBothEnded(host, client);
    const std::string hostLog = host.MainLog(), clientLog = client.MainLog();
    EXPECT_EQ(
        StatesBetween(hostLog, "Network quick start: host state 12 ", "Net test: the unit lists "),
        std::vector<std::string>{})
        << hostLog;
    EXPECT_EQ(StatesBetween(clientLog, "Network quick start: client state 10 ",
                            "Net test: the unit lists "),
              std::vector<std::string>{})
        << clientLog;
    EXPECT_EQ(Comparisons(hostLog), std::vector<std::string>{"agree"}) << hostLog;
    EXPECT_EQ(Comparisons(clientLog), std::vector<std::string>{"agree"}) << clientLog;
    // The relay harmed the match's own traffic in every way, to the end.
    EXPECT_FALSE(relay.Exhausted());
    ASSERT_GT(relay.Passed(), 30);
    EXPECT_GT(relay.Dropped(), 0);
    EXPECT_GT(relay.Duplicated(), 0);
    EXPECT_GT(relay.Held(), 0);
    EXPECT_GT(relay.Corrupted(), 0);
    EXPECT_TRUE(Has(client.NetworkLog(), "Got IDS_CREATE_GAME_UNIT")) << client.NetworkLog();
}

TEST(NetLoopbackTest, QuickStartTextsAreTakenOnlyInTheirTwoForms) {
    const struct {
        const char* Text;
        bool Taken, Host;
        const char* Address;
        int Port;
        const char* Level;
    } cases[] = {
        {"host:28000:level60", true, true, "", 28000, "level60"},
        {"join:127.0.0.1:4000", true, false, "127.0.0.1", 4000, ""},
        {"host:0:level60", false, false, "", 0, ""},
        {"host:65536:level60", false, false, "", 0, ""},
        {"host:28000:", false, false, "", 0, ""},
        {"join::4000", false, false, "", 0, ""},
        {"join:127.0.0.1:x", false, false, "", 0, ""},
        {"join:a:1:2", false, false, "", 0, ""},
        {"serve:1:level60", false, false, "", 0, ""},
        {"", false, false, "", 0, ""},
        {"host:-1:level60", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        BLNetQuickStart::Request request;
        EXPECT_EQ(BLNetQuickStart::Parse(c.Text, request), c.Taken) << c.Text;
        if (!c.Taken)
            continue;
        EXPECT_EQ(request.Host, c.Host);
        EXPECT_EQ(request.Address, c.Address);
        EXPECT_EQ(request.Port, c.Port);
        EXPECT_EQ(request.Level, c.Level);
    }
}

TEST(NetLoopbackTest, TheMenusGamePortIsTakenOnlyAsAPort) {
    const struct {
        const char* Text;
        int Port; // 0: refused, the port stays
    } cases[] = {
        {"4000", 4000}, {"1", 1}, {"65535", 65535}, {"0", 0},     {"65536", 0},
        {"-1", 0},      {"", 0},  {"40x", 0},       {" 4000", 0}, {"123456", 0},
    };
    for (const auto& c : cases) {
        BLNetServer::s_iPort = BLNetClient::s_iPort = 28000;
        EXPECT_EQ(BLNetQuickStart::SetMenuPort(c.Text), c.Port != 0) << c.Text;
        EXPECT_EQ(BLNetServer::s_iPort, c.Port ? c.Port : 28000) << c.Text;
        EXPECT_EQ(BLNetClient::s_iPort, c.Port ? c.Port : 28000) << c.Text;
    }
    BLNetServer::s_iPort = BLNetServer::GamePort;
    BLNetClient::s_iPort = BLNetClient::GamePort;
}

} // namespace

} // namespace NetLoopbackTestFile
