// Two Veltara processes play one match over 127.0.0.1, started with
// VELTARA_NET and each with its own XDG folders: the host reaches its running
// state 12 and the client 10, the host's units reach the client, and both end
// with exit code 0 — directly and through a relay that drops, duplicates,
// reorders and corrupts datagrams. Every wait is bounded.
#include <gtest/gtest.h>

#include <string>

#include "Game/Net/Loopback/UdpProxy.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetQuickStart.h"
#include "Net/BL_NetServer.h"
#include "Support/TempFolder.h"
#include "Support/VeltaraProcess.h"

namespace {

// A player of a match started with VELTARA_NET; frames: how long the match
// runs before the program quits.
struct Player : VeltaraProcess {
    Player(const std::string& root, const std::string& name, const std::string& net,
           int frames = 120)
        : VeltaraProcess(
              root, name,
              {"VELTARA_NET=" + net, "VELTARA_QUIT_AFTER_FRAMES=" + std::to_string(frames)}) {}
};

void ExpectAMatch(Player& host, Player& client) {
    ASSERT_TRUE(WaitBoth(host, client, std::chrono::seconds(300)))
        << host.MainLog() << client.MainLog();
    EXPECT_EQ(host.Code, 0) << host.Errors();
    EXPECT_EQ(client.Code, 0) << client.Errors();
    const std::string hostLog = host.MainLog(), clientLog = client.MainLog();
    EXPECT_NE(hostLog.find("Network quick start: host state 12 "), std::string::npos) << hostLog;
    EXPECT_NE(clientLog.find("Network quick start: client state 10 "), std::string::npos)
        << clientLog;
}

TEST(NetLoopbackTest, TwoProcessesReachTheMatchAndTheHostsUnitsAppearOnTheClient) {
    TempFolder temp;
    const std::uint16_t port = FreeUdpPort();
    Player host(temp.Path, "host", "host:" + std::to_string(port) + ":level60");
    Player client(temp.Path, "client", "join:127.0.0.1:" + std::to_string(port));
    ExpectAMatch(host, client);
    EXPECT_NE(client.NetworkLog().find("Got IDS_CREATE_GAME_UNIT"), std::string::npos)
        << client.NetworkLog();
}

TEST(NetLoopbackTest, AMutatingRelayBetweenThemKeepsTheMatch) {
    TempFolder temp;
    const std::uint16_t port = FreeUdpPort();
    UdpProxy relay(port, {20, 15, 17, 19}, 62);
    // The host stays on long after its match starts: a client whose
    // hand-shake packets the relay harmed may take several retries to join.
    Player host(temp.Path, "host", "host:" + std::to_string(port) + ":level60", 400);
    Player client(temp.Path, "client", "join:127.0.0.1:" + std::to_string(relay.Port()), 150);
    ExpectAMatch(host, client);
    ASSERT_GT(relay.Passed(), 30);
    EXPECT_GT(relay.Dropped(), 0);
    EXPECT_GT(relay.Duplicated(), 0);
    EXPECT_GT(relay.Held(), 0);
    EXPECT_GT(relay.Corrupted(), 0);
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
        {"host:0:level60", false},
        {"host:65536:level60", false},
        {"host:28000:", false},
        {"join::4000", false},
        {"join:127.0.0.1:x", false},
        {"join:a:1:2", false},
        {"serve:1:level60", false},
        {"", false},
        {"host:-1:level60", false},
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
