// The host and client endpoints: their connection states and the load
// handshake on library peers the tests drive (event x state -> state, sends),
// the clock and repeat rules, and both endpoints over ENet on 127.0.0.1 with
// every wait bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <thread>

#include "Game/Net/Loopback/UdpProxy.h"
#include "Game/Units/UnitWorld.h"
#include "Net/BL_NetClient.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetServer.h"

namespace NetEndpointsTestFile {

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

const PlayerID Remote = {htonl(0x7F000001u), 40000};
const PlayerID Stranger = {htonl(0x7F000001u), 40001};

struct Sent {
    int id;
    bool reliable;
    bool operator==(const Sent&) const = default;
};

std::vector<int> Ids(const std::vector<Sent>& sent) {
    std::vector<int> ids;
    for (const Sent& s : sent)
        ids.push_back(s.id);
    return ids;
}

// What both fake peers share: packets queued by the test are handed to the
// plug-in inside Receive, as the library does.
template <typename Base> class FakePeer : public Base {
public:
    Packet* Receive() override {
        while (!incoming.empty()) {
            auto [bytes, from] = incoming.front();
            incoming.pop_front();
            Packet packet;
            packet.playerId = from;
            packet.length = static_cast<unsigned int>(bytes.size());
            packet.bitSize = packet.length * 8;
            packet.data = bytes.data();
            if (plugin)
                plugin->OnReceive(this, &packet);
        }
        return nullptr;
    }
    void DeallocatePacket(Packet*) override {}
    void Disconnect(unsigned int, unsigned char) override { ++disconnects; }
    void AttachPlugin(PluginInterface* p) override { plugin = p; }
    void DetachPlugin(PluginInterface*) override { plugin = nullptr; }
    std::uint16_t GetPort() const override { return 0; }
    bool IsEverythingAcknowledged() const override { return true; }

    void Queue(std::vector<std::uint8_t> bytes, PlayerID from = Remote) {
        incoming.push_back({std::move(bytes), from});
    }
    void Record(const BitStream* stream, PacketReliability reliability) {
        const auto& data = stream->GetData();
        sent.push_back({data.empty() ? -1 : data[0], reliability == RELIABLE_ORDERED});
    }

    std::deque<std::pair<std::vector<std::uint8_t>, PlayerID>> incoming;
    std::vector<Sent> sent;
    PluginInterface* plugin = nullptr;
    int disconnects = 0;
};

class FakeServer : public FakePeer<RakServerInterface> {
public:
    bool Start(unsigned short players, int, unsigned short port, const char*) override {
        startedPlayers = players;
        startedPort = port;
        return startResult;
    }
    void SetOfflinePingResponse(const char* data, unsigned int length) override {
        pingResponse.assign(data, data + length);
    }
    bool Send(const BitStream* stream, PacketPriority, PacketReliability reliability, char,
              PlayerID to, bool broadcast) override {
        EXPECT_FALSE(broadcast);
        EXPECT_EQ(to, Remote);
        Record(stream, reliability);
        if (onSend)
            onSend(sent.back().id);
        return true;
    }
    void SetTimeoutTime(unsigned int ms, PlayerID) override { timeoutMs = ms; }
    const char* GetLocalIP(unsigned int) override { return "127.0.0.1"; }

    bool startResult = true;
    int startedPlayers = 0, startedPort = -1;
    unsigned int timeoutMs = 0;
    std::string pingResponse;
    // The other side's answer to a message, arriving while the host is still
    // reading the packets of the same update.
    std::function<void(int)> onSend;
};

class FakeClient : public FakePeer<RakClientInterface> {
public:
    bool Connect(const char*, unsigned short, unsigned short, unsigned int, int) override {
        return connectResult;
    }
    bool Send(const BitStream* stream, PacketPriority, PacketReliability reliability,
              char) override {
        Record(stream, reliability);
        return true;
    }
    void SetTimeoutTime(unsigned int ms) override { timeoutMs = ms; }
    std::uint32_t GetDisconnectReason() const override { return 0; }
    bool PingServer(const char*, unsigned short, unsigned short, bool) override { return false; }

    bool connectResult = true;
    unsigned int timeoutMs = 0;
};

class TestServer : public BLNetServer {
public:
    FakeServer* fake = new FakeServer; // released by the endpoint
protected:
    RakServerInterface* CreatePeer() override { return fake; }
};

class TestClient : public BLNetClient {
public:
    FakeClient* fake = new FakeClient;

protected:
    RakClientInterface* CreatePeer() override { return fake; }
};

// Connection events and messages an endpoint is told.
enum Event { Accepted, Failed, Incoming, StaticData, Lost, Closed, Message, Update };

struct Case {
    int from;
    Event event;
    int message; // for Message
    int to;
    std::vector<int> sends;
};

class NetEndpointsTest : public UnitWorld::Fixture {
protected:
    // A host listening on its fake peer, with the client stored for the
    // states after the static data.
    TestServer& Host(int state) {
        auto* server = new TestServer;
        EXPECT_TRUE(server->Start(BLNetServer::GamePort, 1, "host"));
        if (state >= 5) {
            server->m_RemotePeer = Remote;
            server->m_iRemotePeerId = 0;
        }
        server->m_iState = state;
        return *server;
    }
    TestClient& Client(int state) {
        auto* client = new TestClient;
        EXPECT_TRUE(client->Connect("127.0.0.1", BLNetClient::GamePort));
        if (state >= 4) {
            client->m_RemotePeer = Remote;
            client->m_iRemotePeerId = 0;
        }
        client->m_iState = state;
        return *client;
    }
    template <typename Endpoint, typename Fake>
    void Tell(Endpoint& endpoint, Fake& fake, Event event, int message) {
        switch (event) {
        case Accepted:
            fake.Queue({ID_CONNECTION_REQUEST_ACCEPTED});
            break;
        case Failed:
            fake.Queue({ID_CONNECTION_ATTEMPT_FAILED});
            break;
        case Incoming:
            fake.Queue({ID_NEW_INCOMING_CONNECTION});
            break;
        case StaticData:
            fake.Queue({ID_RECEIVED_STATIC_DATA});
            break;
        case Lost:
            fake.Queue({ID_CONNECTION_LOST});
            break;
        case Closed:
            endpoint.OnCloseConnection(&fake, Remote);
            return;
        case Message:
            fake.Queue({static_cast<std::uint8_t>(message)});
            break;
        case Update:
            break;
        }
        endpoint.Update();
    }
};

TEST_F(NetEndpointsTest, HostStatesFollowTheEventsOfTheirStateOnly) {
    const std::vector<Case> cases = {
        {3, Incoming, 0, 4, {}},
        {5, Incoming, 0, 6, {82}},       // the update's own step still runs
        {4, StaticData, 0, 6, {82, 82}}, // 82 on the data and again on the update
        {3, StaticData, 0, 3, {}},
        {12, Lost, 0, 3, {}}, // lost, then listening again on the same update
        {6, Message, 143, 7, {}},
        {5, Message, 143, 7, {}}, // answered before the second 82 went out
        {7, Message, 143, 7, {}},
        {9, Message, 144, 10, {84}},
        {8, Message, 144, 8, {}},
        {10, Message, 144, 10, {}},
        {10, Message, 145, 12, {85, 93}},
        {9, Message, 145, 9, {}},
        {12, Message, 145, 12, {}},
        {7, Update, 0, 7, {}},
        {14, Update, 0, 3, {}},
        {13, Update, 0, 3, {}},
        {12, Closed, 0, 13, {}},
        {4, Closed, 0, 13, {}}, // left before its static data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << c.from << " event " << c.event << " message " << c.message);
        TestServer& server = Host(c.from);
        FakeServer& fake = *server.fake;
        Tell(server, fake, c.event, c.message);
        EXPECT_EQ(server.GetState(), c.to);
        EXPECT_EQ(Ids(fake.sent), c.sends);
        for (const Sent& s : fake.sent)
            EXPECT_TRUE(s.reliable) << s.id;
        delete g_pBLNetServer;
    }
}

TEST_F(NetEndpointsTest, ClientStatesFollowTheEventsOfTheirStateOnly) {
    const std::vector<Case> cases = {
        {2, Accepted, 0, 3, {}},    {3, Accepted, 0, 3, {}},   {2, Failed, 0, 1, {}},
        {10, Lost, 0, 14, {}},      {3, StaticData, 0, 4, {}}, {4, StaticData, 0, 4, {}},
        {4, Message, 82, 6, {143}}, {6, Message, 82, 6, {}}, // the host's second hello
        {8, Message, 84, 9, {145}}, {9, Message, 84, 9, {}}, // repeated by the host
        {7, Message, 84, 7, {}},    {9, Message, 85, 10, {}},  {8, Message, 85, 8, {}},
        {10, Message, 85, 10, {}},  {13, Update, 0, 2, {}},    {10, Closed, 0, 13, {}},
        {6, Update, 0, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "state " << c.from << " event " << c.event << " message " << c.message);
        TestClient& client = Client(c.from);
        FakeClient& fake = *client.fake;
        Tell(client, fake, c.event, c.message);
        EXPECT_EQ(client.GetState(), c.to);
        EXPECT_EQ(Ids(fake.sent), c.sends);
        delete g_pBLNetClient;
    }
}

// The library's service thread sends the first 82 at once, so under load the
// client's 143 can be read in the very update that took the static data,
// before the host has entered 6: it must still complete the handshake.
TEST_F(NetEndpointsTest, AClientAnswerReadInTheUpdateOfTheFirstHelloIsKept) {
    TestServer& server = Host(4);
    FakeServer& fake = *server.fake;
    fake.onSend = [&fake](int id) {
        if (id == 82 && fake.sent.size() == 1)
            fake.Queue({143});
    };
    fake.Queue({ID_RECEIVED_STATIC_DATA});
    server.Update();
    EXPECT_EQ(server.GetState(), 7);
    server.Update();
    EXPECT_EQ(server.GetState(), 7);
    EXPECT_EQ(Ids(fake.sent), std::vector<int>{82});
    delete g_pBLNetServer;
}

TEST_F(NetEndpointsTest, TheHostStoresTheClientAndSetsItsTimeout) {
    TestServer& server = Host(3);
    FakeServer& fake = *server.fake;
    EXPECT_EQ(fake.startedPort, 28000);
    EXPECT_EQ(fake.startedPlayers, 1);
    // The description as a 32-bit length and the characters.
    EXPECT_EQ(fake.pingResponse, std::string("\x04\0\0\0host", 8));
    EXPECT_FALSE(server.HasRemotePeer());
    fake.Queue({ID_NEW_INCOMING_CONNECTION});
    fake.Queue({ID_RECEIVED_STATIC_DATA});
    server.Update();
    EXPECT_EQ(fake.timeoutMs, 30000u);
    EXPECT_TRUE(server.HasRemotePeer());
    EXPECT_TRUE(server.IsPeerAssigned());
    EXPECT_EQ(server.m_RemotePeer, Remote);
    EXPECT_EQ(server.m_iPrevState, 5);
    EXPECT_EQ(server.GetState(), 6);
}

TEST_F(NetEndpointsTest, TheHostRepeats84EveryFourthUpdateUntilTheClientIsReady) {
    TestServer& server = Host(9);
    FakeServer& fake = *server.fake;
    fake.Queue({144});
    server.Update(); // 84 on the message; this update counts as the first
    std::vector<int> repeatsAt;
    for (int update = 2; update <= 9; ++update) {
        const std::size_t before = fake.sent.size();
        server.Update();
        if (fake.sent.size() > before)
            repeatsAt.push_back(update);
    }
    EXPECT_EQ(repeatsAt, (std::vector<int>{4, 8}));
    for (const Sent& s : fake.sent)
        EXPECT_EQ(s, (Sent{84, true}));
    fake.Queue({145});
    fake.sent.clear();
    for (int update = 0; update < 8; ++update)
        server.Update();
    EXPECT_EQ(Ids(fake.sent), (std::vector<int>{85, 93}));
}

TEST_F(NetEndpointsTest, TheClockGoesOnEntering12AndEveryFiveSecondsOfGameTime) {
    TestServer& server = Host(10);
    FakeServer& fake = *server.fake;
    Timer.m_fGameTime = 1.0f;
    fake.Queue({145});
    server.Update();
    ASSERT_EQ(server.GetState(), 12);
    struct Step {
        float time;
        bool clock;
    };
    for (const Step& step : {Step{4.0f, false}, Step{5.9f, false}, Step{6.0f, true},
                             Step{10.5f, false}, Step{11.0f, true}, Step{30.0f, true}}) {
        SCOPED_TRACE(step.time);
        fake.sent.clear();
        Timer.m_fGameTime = step.time;
        server.Update();
        EXPECT_EQ(Ids(fake.sent), step.clock ? std::vector<int>{93} : std::vector<int>{});
    }
}

TEST_F(NetEndpointsTest, TheClientTakesTheHostsClockAndDropsAnUnusableOne) {
    TestClient& client = Client(10);
    FakeClient& fake = *client.fake;
    auto clock = [](float time) {
        BitStream stream;
        stream.Write(static_cast<std::uint8_t>(93));
        stream.Write(time);
        return stream.GetData();
    };
    fake.Queue(clock(42.5f));
    client.Update();
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 42.5f);
    fake.Queue(clock(std::numeric_limits<float>::quiet_NaN()));
    fake.Queue(clock(std::numeric_limits<float>::infinity()));
    fake.Queue({93, 0x00}); // too short
    fake.Queue(clock(7.0f), Stranger);
    client.Update();
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 42.5f);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetEndpointsTest, TheLevelMessageLoadsTheNamedLevelOnTheOtherSide) {
    struct LevelCase {
        std::string level, side;
        bool pending, localHumans;
    };
    const std::vector<LevelCase> cases = {
        {"level60", "human", true, false}, {"level60", "demon", true, true},
        {"level60", "Human", true, true},  {"level60", "", true, false},
        {"../etc", "human", false, false}, {"nosuchlevel", "human", false, false},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level + "/" + c.side);
        App.m_bLevelLoadPending = false;
        App.m_bHostSideHumans = !c.localHumans;
        TestClient& client = Client(6);
        BitStream stream;
        stream.Write(static_cast<std::uint8_t>(83));
        BLNetWriteString(stream, c.level);
        BLNetWriteString(stream, c.side);
        client.fake->Queue(stream.GetData());
        client.Update();
        EXPECT_EQ(App.m_bLevelLoadPending, c.pending);
        if (c.pending) {
            EXPECT_EQ(App.m_strPendingLevel, c.level);
            EXPECT_EQ(App.m_bHostSideHumans, c.localHumans);
        }
        delete g_pBLNetClient;
    }
    App.m_bLevelLoadPending = false;
    App.m_bWorldActive = true;
    EXPECT_TRUE(Fatals().empty());

    // Outside state 6 nothing loads; an empty name is the host's fault.
    for (int state : {4, 7, 10}) {
        TestClient& client = Client(state);
        BitStream stream;
        stream.Write(static_cast<std::uint8_t>(83));
        BLNetWriteString(stream, "level60");
        BLNetWriteString(stream, "human");
        client.fake->Queue(stream.GetData());
        client.Update();
        EXPECT_FALSE(App.m_bLevelLoadPending) << state;
        delete g_pBLNetClient;
    }
    TestClient& client = Client(6);
    client.fake->Queue({83, 0, 0});
    client.Update();
    EXPECT_EQ(Fatals(),
              (std::vector<Fatal>{{"NetClient: received empty level name to load", "Error"}}));
    EXPECT_FALSE(App.m_bLevelLoadPending);
}

// The host's units come right behind its level message, often in the same
// receive: applied before the load they would be swept away with the menu's
// world. They wait, in order, until the level is loaded.
TEST_F(NetEndpointsTest, MessagesBehindTheLevelMessageWaitForTheLoad) {
    auto clock = [](float time) {
        BitStream stream;
        stream.Write(static_cast<std::uint8_t>(93));
        stream.Write(time);
        return stream.GetData();
    };
    App.m_bLevelLoadPending = false;
    Timer.m_fGameTime = 0.0f;
    TestClient& client = Client(6);
    FakeClient& fake = *client.fake;
    BitStream level;
    level.Write(static_cast<std::uint8_t>(83));
    BLNetWriteString(level, "level60");
    BLNetWriteString(level, "human");
    fake.Queue(level.GetData());
    fake.Queue(clock(1.0f));
    client.Update();
    ASSERT_TRUE(App.m_bLevelLoadPending);
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 0.0f);
    fake.Queue(clock(2.0f)); // still before the load
    client.Update();
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 0.0f);

    App.m_bLevelLoadPending = false; // loaded
    App.m_bWorldActive = true;
    client.Update();
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 2.0f); // 1, then 2
    fake.Queue(clock(3.0f));
    client.Update();
    EXPECT_FLOAT_EQ(Timer.m_fGameTime, 3.0f);
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(NetEndpointsTest, HostileAndForeignPacketsChangeNothing) {
    TestServer& server = Host(6);
    FakeServer& fake = *server.fake;
    fake.Queue({143}, Stranger);                 // not the stored client
    fake.Queue({ID_TIMESTAMP, 0, 0, 0, 0, 143}); // behind a time stamp
    fake.Queue({});                              // empty
    fake.Queue({200});                           // past the game's ids
    fake.Queue({ID_NEW_INCOMING_CONNECTION}, Stranger);
    server.Update();
    EXPECT_EQ(server.GetState(), 6);
    // A second client turned away by the library does not end the match.
    server.OnCloseConnection(&fake, Stranger);
    EXPECT_EQ(server.GetState(), 6);
    EXPECT_TRUE(server.HasRemotePeer());
    EXPECT_TRUE(Fatals().empty());

    // Packets without their peer are an intrusion.
    Packet packet;
    std::uint8_t byte = 143;
    packet.data = &byte;
    packet.length = 1;
    server.OnReceive(nullptr, &packet);
    TestClient& client = Client(4);
    client.OnReceive(nullptr, &packet);
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{
                            {"Possible network intrusion on Server! Game halted.", "Error"},
                            {"Possible network intrusion on Client! Game halted.", "Error"}}));
}

TEST_F(NetEndpointsTest, AHostThatLostItsClientMidMatchTakesNoNewOne) {
    TestServer& server = Host(12);
    FakeServer& fake = *server.fake;
    server.OnCloseConnection(&fake, Remote);
    EXPECT_FALSE(server.HasRemotePeer());
    EXPECT_FALSE(server.IsPeerAssigned());
    server.Update();
    EXPECT_EQ(server.GetState(), 3);
    fake.Queue({ID_NEW_INCOMING_CONNECTION}, Stranger);
    fake.Queue({ID_RECEIVED_STATIC_DATA}, Stranger);
    server.Update();
    EXPECT_EQ(server.GetState(), 4);
    EXPECT_FALSE(server.HasRemotePeer());
    EXPECT_TRUE(fake.sent.empty());
}

TEST_F(NetEndpointsTest, StartAndConnectFailuresAreReported) {
    auto* server = new TestServer;
    server->fake->startResult = false;
    EXPECT_FALSE(server->Start(28000, 1, ""));
    EXPECT_EQ(server->GetState(), 1);
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"Can't start Server on port 28000", "Error"}}));
    delete server;

    auto* client = new TestClient;
    client->fake->connectResult = false;
    EXPECT_FALSE(client->Connect("127.0.0.1", 28000));
    EXPECT_EQ(client->GetState(), 0);
    delete client;
}

TEST_F(NetEndpointsTest, TheDestructorsCloseTheirPeers) {
    auto* server = new TestServer;
    ASSERT_TRUE(server->Start(28000, 1, ""));
    delete server;
    EXPECT_EQ(g_pBLNetServer, nullptr);
    auto* client = new TestClient;
    ASSERT_TRUE(client->Connect("127.0.0.1", 28000));
    delete client;
    EXPECT_EQ(g_pBLNetClient, nullptr);
}

// Runs both endpoints' updates until done() holds; false after two minutes,
// a guard against a hang only (the callers say what they waited for).
bool PumpUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (g_pBLNetServer)
            g_pBLNetServer->Update();
        if (g_pBLNetClient)
            g_pBLNetClient->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// From the connection to the running match, with the level loaders' steps
// done by hand: the host's level name and side, its level loaded, the
// client's level loaded.
void ReachTheMatch(BLNetServer& server, BLNetClient& client, BLGameApplication& app,
                   BLTimer& timer) {
    ASSERT_TRUE(PumpUntil([&] { return server.GetState() == 7 && client.GetState() == 6; }))
        << server.GetState() << " " << client.GetState();
    BitStream* load = server.BeginMessage(83, BLNetPacketPools::ImmediateReliable);
    ASSERT_NE(load, nullptr);
    BLNetWriteString(*load, "level60");
    BLNetWriteString(*load, "human");
    server.FlushImmediate();
    server.SetState(9);
    ASSERT_TRUE(PumpUntil([&] { return app.m_bLevelLoadPending; }));
    EXPECT_EQ(app.m_strPendingLevel, "level60");
    app.m_bLevelLoadPending = false;
    app.m_bWorldActive = true;
    client.SetState(8);
    ASSERT_NE(client.BeginMessage(144, BLNetPacketPools::ImmediateReliable), nullptr);
    client.FlushImmediate();
    timer.m_fGameTime = 0.0f;
    ASSERT_TRUE(PumpUntil([&] {
        return server.GetState() == BLNetServer::RunningState &&
               client.GetState() == BLNetClient::RunningState;
    })) << server.GetState()
        << " " << client.GetState();
}

TEST_F(NetEndpointsTest, BothEndpointsReachTheMatchOverLoopback) {
    auto* server = new BLNetServer;
    ASSERT_TRUE(server->Start(0, 1, "loopback game"));
    const std::uint16_t port = server->m_pPeer->GetPort();
    ASSERT_NE(port, 0);
    // An unconnected ping gets the description; the host answers it inside
    // its update.
    std::vector<std::uint8_t> reply;
    auto ping = std::async(std::launch::async, [&] {
        return Platform::Net::QueryOfflinePing("127.0.0.1", port, 60000, reply); // a hang guard
    });
    while (ping.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
        server->Update();
    ASSERT_TRUE(ping.get());
    EXPECT_EQ(std::string(reply.begin(), reply.end()), std::string("\x0d\0\0\0loopback game", 17));

    auto* client = new BLNetClient;
    ASSERT_TRUE(client->Connect("127.0.0.1", port));
    ASSERT_NO_FATAL_FAILURE(ReachTheMatch(*server, *client, App, Timer));

    // The clock follows the host's 93: the client's copy of the time is set
    // from the message (both share this process's timer).
    Timer.m_fGameTime = 6.0f;
    server->Update();
    Timer.m_fGameTime = 0.0f;
    ASSERT_TRUE(PumpUntil([&] { return Timer.m_fGameTime == 6.0f; }));

    // The client leaves: the host learns it and listens again.
    delete client;
    ASSERT_TRUE(PumpUntil([&] { return server->GetState() == 3; })) << server->GetState();
    EXPECT_FALSE(server->HasRemotePeer());
    EXPECT_TRUE(Fatals().empty());
}

// The connection timeout for one test, the default again afterwards.
struct ShortTimeout {
    explicit ShortTimeout(unsigned int ms) { BLNetSession::s_nTimeoutMs = ms; }
    ~ShortTimeout() { BLNetSession::s_nTimeoutMs = BLNetSession::DefaultTimeoutMs; }
    ShortTimeout(const ShortTimeout&) = delete;
    ShortTimeout& operator=(const ShortTimeout&) = delete;
};

TEST_F(NetEndpointsTest, ASideThatStopsUpdatingLongerThanTheTimeoutKeepsTheConnection) {
    // A level that loads for a long time, or one very slow frame: that side
    // calls no update for one and a half timeouts while the other goes on.
    // The stall has to outlast the timeout, so this test cannot keep the
    // game's 30 s; it shortens it to 4 s, which only a process left without
    // a time slice for 4 s could miss (the peers' connections run on the
    // machine's clock, which a test cannot drive).
    const ShortTimeout timeout(4000);
    for (const bool hostStalls : {false, true}) {
        SCOPED_TRACE(hostStalls ? "the host stalls" : "the client stalls");
        auto* server = new BLNetServer;
        ASSERT_TRUE(server->Start(0, 1, "stall"));
        auto* client = new BLNetClient;
        ASSERT_TRUE(client->Connect("127.0.0.1", server->m_pPeer->GetPort()));
        ASSERT_NO_FATAL_FAILURE(ReachTheMatch(*server, *client, App, Timer));

        // The host's clock messages of the stretch wait for a stalled client
        // and reach it in order.
        float last = 100.0f;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(6000);
        while (std::chrono::steady_clock::now() < until) {
            if (hostStalls) {
                client->Update();
            } else {
                Timer.m_fGameTime = last += 1.0f;
                server->SendGameTime();
                server->Update();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (hostStalls) {
            Timer.m_fGameTime = last;
            server->SendGameTime();
        }
        Timer.m_fGameTime = 0.0f;
        EXPECT_TRUE(PumpUntil([&] { return Timer.m_fGameTime == last; }))
            << "the last clock message; the clock is at " << Timer.m_fGameTime;
        EXPECT_EQ(server->GetState(), BLNetServer::RunningState);
        EXPECT_EQ(client->GetState(), BLNetClient::RunningState);
        EXPECT_TRUE(server->HasRemotePeer());
        EXPECT_TRUE(client->HasRemotePeer());
        delete client;
        delete server;
    }
    EXPECT_TRUE(Fatals().empty());
}

// Sees the numbered 143s that reach a peer (the endpoints do nothing with
// them past the handshake) before the endpoint does.
class NumberTap : public PluginInterface {
public:
    PluginReceiveResult OnReceive(RakPeerInterface*, Packet* packet) override {
        std::int32_t number = -1;
        if (packet->length == 5 && packet->data[0] == 143) {
            std::memcpy(&number, packet->data + 1, 4);
            Numbers.push_back(number);
        }
        return RR_CONTINUE_PROCESSING;
    }
    // Ahead of the endpoint's own plug-in.
    void TapInto(RakPeerInterface* peer, PluginInterface* endpoint) {
        peer->DetachPlugin(endpoint);
        peer->AttachPlugin(this);
        peer->AttachPlugin(endpoint);
    }
    std::vector<std::int32_t> Numbers;
};

TEST_F(NetEndpointsTest, SlowFramesThroughAHarmfulRelayKeepEveryReliableMessageInOrder) {
    // Frames of 200 ms; a tenth of the datagrams lost, others duplicated,
    // reordered or corrupted, both ways. The connections keep the game's own
    // timeout: a shorter one could run out while a busy machine holds this
    // process back, which a player's game with its timeout would not (the
    // stall test above shows a side keeping its connection past a timeout).
    auto* server = new BLNetServer;
    ASSERT_TRUE(server->Start(0, 1, "relay"));
    UdpProxy relay(server->m_pPeer->GetPort(), {10, 5, 5, 5}, 2026, {100000, 600});
    auto* client = new BLNetClient;
    ASSERT_TRUE(client->Connect("127.0.0.1", relay.Port()));
    ASSERT_NO_FATAL_FAILURE(ReachTheMatch(*server, *client, App, Timer));
    NumberTap atHost, atClient;
    atHost.TapInto(server->m_pPeer, server);
    atClient.TapInto(client->m_pPeer, client);

    constexpr int Frames = 25, PerFrame = 40;
    std::int32_t next = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        for (int i = 0; i < PerFrame; ++i, ++next) {
            for (BLNetPacketPools* end :
                 {static_cast<BLNetPacketPools*>(server), static_cast<BLNetPacketPools*>(client)}) {
                BitStream* stream = end->BeginMessage(143, BLNetPacketPools::PoolReliable);
                ASSERT_NE(stream, nullptr);
                stream->Write(next);
            }
        }
        server->Update();
        client->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(PumpUntil([&] {
        return static_cast<int>(atHost.Numbers.size()) >= next &&
               static_cast<int>(atClient.Numbers.size()) >= next;
    })) << "every numbered message at both ends: "
        << atHost.Numbers.size() << " and " << atClient.Numbers.size() << " of " << next;
    std::vector<std::int32_t> all(static_cast<std::size_t>(next));
    for (std::int32_t i = 0; i < next; ++i)
        all[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(atHost.Numbers, all);
    EXPECT_EQ(atClient.Numbers, all);
    EXPECT_EQ(server->GetState(), BLNetServer::RunningState);
    EXPECT_EQ(client->GetState(), BLNetClient::RunningState);
    EXPECT_FALSE(relay.Exhausted());
    EXPECT_GT(relay.Dropped(), 0);
    EXPECT_GT(relay.Duplicated(), 0);
    EXPECT_GT(relay.Held(), 0);
    EXPECT_GT(relay.Corrupted(), 0);
    delete client;
    delete server;
    EXPECT_TRUE(Fatals().empty());
}

} // namespace

} // namespace NetEndpointsTestFile
