// The network library over ENet on 127.0.0.1: connection events, the hello
// exchange, both reliability kinds, the player limit, the protocol word,
// unconnected pings, lost and closed connections. Every server listens on a
// port of its own (port 0: the system picks a free one); every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "Net/RakPeer.h"

namespace {

// A copy of one packet's bytes and its sender. It outlives the packet, which is released as soon
// as the plug-in has returned.
struct Seen {
    std::vector<std::uint8_t> bytes;
    PlayerID from;
};

// A plug-in that keeps what it is told and checks the thread it is told on.
class Recorder : public PluginInterface {
public:
    // The return value takes the packet out of the normal path: Receive does not hand it to its
    // caller. Tests therefore look at the recorder and not at what Receive returns. The bytes must
    // be copied before returning, because the packet is deallocated afterwards.
    PluginReceiveResult OnReceive(RakPeerInterface*, Packet* packet) override {
        EXPECT_EQ(std::this_thread::get_id(), m_Thread);
        packets.push_back({std::vector<std::uint8_t>(packet->data, packet->data + packet->length),
                           packet->playerId});
        // Received lengths are whole bytes: a packet of 6 bytes has a bitSize of 48, even if its
        // sender wrote only 41 bits.
        EXPECT_EQ(packet->bitSize, packet->length * 8);
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    }
    void OnCloseConnection(RakPeerInterface*, PlayerID playerId) override {
        EXPECT_EQ(std::this_thread::get_id(), m_Thread);
        closed.push_back(playerId);
    }
    // The first byte of each packet in order of arrival. An empty packet counts as 0 and is not
    // left out, so positions here match those in packets.
    std::vector<std::uint8_t> Ids() const {
        std::vector<std::uint8_t> ids;
        for (const Seen& s : packets)
            ids.push_back(s.bytes.empty() ? 0 : s.bytes[0]);
        return ids;
    }
    std::vector<Seen> packets;
    std::vector<PlayerID> closed;

private:
    // Taken when the recorder is constructed, so a recorder has to be made on the same thread that
    // later calls Receive on its peer.
    std::thread::id m_Thread = std::this_thread::get_id();
};

// Pumps both peers until done() holds; false after the guard (against a hang
// only: a busy machine may take long).
bool PumpUntil(const std::vector<RakPeerInterface*>& peers, const std::function<bool()>& done,
               int guardMs = 120000) {
    // A steady clock, so that a change of the system time neither shortens nor prolongs the guard.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    // The condition is tested before the first Receive: if it already holds, nothing is pumped.
    // Clear the recorders first when waiting for something new.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Null peers are skipped. A packet that does come back is released unread, so done() has
        // to judge by the recorders.
        for (RakPeerInterface* peer : peers)
            if (peer)
                while (Packet* packet = peer->Receive())
                    peer->DeallocatePacket(packet);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The list holds bytes, so each value takes exactly 8 bits in the stream, and the first one
// becomes the message id.
BitStream Message(std::initializer_list<std::uint8_t> bytes) {
    BitStream stream;
    for (std::uint8_t b : bytes)
        stream.Write(b);
    return stream;
}

class RakPeerTest : public testing::Test {
protected:
    void SetUp() override {
        server = RakNetworkFactory::GetRakServerInterface();
        server->AttachPlugin(&serverSeen);
        // Room for one player only: the tests of a refused second client and of a slot becoming
        // free again rest on this. If an ASSERT fails here, the test body is left out but TearDown
        // still runs.
        ASSERT_TRUE(server->Start(1, 0, 0, "127.0.0.1"));
        port = server->GetPort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        // Destroys what is still in the list. A test that destroys a client itself must also take
        // it out of clients, or it would be destroyed twice.
        for (RakClientInterface* c : clients)
            RakNetworkFactory::DestroyRakClientInterface(c);
        RakNetworkFactory::DestroyRakServerInterface(server);
    }
    RakClientInterface* NewClient(Recorder& seen) {
        RakClientInterface* c = RakNetworkFactory::GetRakClientInterface();
        // Listed at once, before any connection, so that TearDown releases the client even if the
        // test stops early, and All() includes it.
        clients.push_back(c);
        c->AttachPlugin(&seen);
        return c;
    }
    // A client connected and greeted both ways.
    RakClientInterface* Connected(Recorder& seen) {
        RakClientInterface* c = NewClient(seen);
        EXPECT_TRUE(c->Connect("127.0.0.1", port, 0, 0, 0));
        // Two packets per side: the connection event and the static data. The counts include older
        // packets, so serverSeen has to be empty before the call; otherwise the server's half
        // holds at once and packets[1] may belong to an earlier client.
        EXPECT_TRUE(PumpUntil({server, c}, [&] {
            return seen.packets.size() >= 2 && serverSeen.packets.size() >= 2;
        }));
        return c;
    }
    // A snapshot of the current peers. It has to be taken again after a client is added or
    // destroyed, which the tests do by calling it at each wait.
    std::vector<RakPeerInterface*> All() {
        std::vector<RakPeerInterface*> all{server};
        all.insert(all.end(), clients.begin(), clients.end());
        return all;
    }

    RakServerInterface* server = nullptr;
    std::vector<RakClientInterface*> clients;
    Recorder serverSeen;
    std::uint16_t port = 0;
};

TEST_F(RakPeerTest, ConnectingRaisesTheConnectionAndStaticDataEventsOnBothSides) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    EXPECT_EQ(serverSeen.Ids(),
              (std::vector<std::uint8_t>{ID_NEW_INCOMING_CONNECTION, ID_RECEIVED_STATIC_DATA}));
    EXPECT_EQ(seen.Ids(),
              (std::vector<std::uint8_t>{ID_CONNECTION_REQUEST_ACCEPTED, ID_RECEIVED_STATIC_DATA}));
    // The server knows the client by its address and port.
    EXPECT_EQ(serverSeen.packets[1].from.binaryAddress, htonl(INADDR_LOOPBACK));
    // The address is kept in network byte order, hence htonl above, while the port compares
    // directly with the number GetPort returns.
    EXPECT_EQ(serverSeen.packets[1].from.port, client->GetPort());
    EXPECT_EQ(seen.packets[1].from.port, port);
}

TEST_F(RakPeerTest, BothReliabilityKindsCarryTheBytesWithTheIdFirst) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    const PlayerID clientId = serverSeen.packets[1].from;
    serverSeen.packets.clear();
    seen.packets.clear();
    struct Case {
        PacketReliability reliability;
        int count;
        // Whether all messages must arrive. The sequenced kind may lose some, so for it only the
        // order and content of those that arrived are checked.
        bool ordered;
    };
    for (const Case& c :
         {Case{RELIABLE_ORDERED, 300, true}, Case{UNRELIABLE_SEQUENCED, 100, false}}) {
        SCOPED_TRACE(c.reliability);
        // The wait below compares the counts with ==, so packets left from the previous case would
        // keep it from ever holding.
        serverSeen.packets.clear();
        seen.packets.clear();
        // Both directions are loaded in the same loop without a Receive in between. The ids 90 and
        // 196 tell the directions apart.
        for (int i = 0; i < c.count; ++i) {
            BitStream toServer = Message({90});
            toServer.Write(static_cast<std::int32_t>(i));
            toServer.Write(true); // a final odd bit still goes out as a whole byte
            ASSERT_TRUE(client->Send(&toServer, HIGH_PRIORITY, c.reliability, 0));
            BitStream toClient = Message({196});
            toClient.Write(static_cast<std::int32_t>(i));
            ASSERT_TRUE(server->Send(&toClient, HIGH_PRIORITY, c.reliability, 0, clientId, false));
        }
        // In the unordered case a lost message means this waits for the whole guard time and
        // returns false, which is no failure there; the checks below then run on what did arrive.
        const bool all = PumpUntil(All(), [&] {
            return static_cast<int>(serverSeen.packets.size()) == c.count &&
                   static_cast<int>(seen.packets.size()) == c.count;
        });
        if (c.ordered) {
            ASSERT_TRUE(all);
        }
        // Reads past the id to the counter. It serves both directions, because the extra bit sent
        // to the server lies behind the counter.
        const auto index = [](const Seen& s) {
            BitStream in(s.bytes.data(), s.bytes.size());
            std::uint8_t id = 0;
            std::int32_t i = -1;
            in.Read(id);
            in.Read(i);
            return i;
        };
        int last = -1;
        for (const Seen& s : serverSeen.packets) {
            // One byte of id, four of counter and a single bit make 41 bits, which go out as 6
            // bytes. The bit lands at the top of the last byte and the rest is filled with zeros,
            // hence 0x80 below.
            ASSERT_EQ(s.bytes.size(), 6u);
            EXPECT_EQ(s.bytes[0], 90);
            // Strictly greater, so a repeated message fails as well as a late one; gaps are
            // allowed here.
            EXPECT_GT(index(s), last); // never older than what came before
            EXPECT_EQ(s.bytes[5], 0x80);
            last = index(s);
        }
        // Starts again below zero, because the counter 0 is valid and must pass the first
        // comparison.
        last = -1;
        for (const Seen& s : seen.packets) {
            ASSERT_EQ(s.bytes.size(), 5u);
            EXPECT_EQ(s.bytes[0], 196);
            EXPECT_GT(index(s), last);
            last = index(s);
        }
        if (c.ordered) {
            // Closes the gap check for the client's side: 300 strictly rising counters from 0
            // upwards that end at 299 can only be 0 to 299 without a hole.
            EXPECT_EQ(last, c.count - 1);
        }
    }
}

// A sender told that everything it sent is acknowledged knows the other end
// holds it: one drain of the other end's Receive, without waiting, hands out
// every message (a test that holds two programs to compare them relies on
// it). The burst is far larger than the connection's window: it takes many
// round trips, so an answer given too early leaves messages on the way.
TEST_F(RakPeerTest, EverythingAcknowledgedMeansTheOtherEndHoldsEveryMessage) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    serverSeen.packets.clear();
    // Each message has 1 + 250 * 4 = 1001 bytes, so the burst is about 400 kB.
    constexpr int Count = 400;
    for (int i = 0; i < Count; ++i) {
        BitStream stream = Message({90});
        for (int word = 0; word < 250; ++word)
            stream.Write(static_cast<std::int32_t>(i));
        ASSERT_TRUE(client->Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    }
    // Only the sender is asked: the other end's own thread acknowledges.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // PumpUntil would not do here: it would keep draining the server while waiting and so hide an
    // answer given too early.
    while (!client->IsEverythingAcknowledged()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The recorder keeps each packet, so this loop ends at the first null. No sleep or second
    // attempt may be added, since the point is that everything is already there.
    while (Packet* packet = server->Receive())
        server->DeallocatePacket(packet);
    EXPECT_EQ(serverSeen.packets.size(), static_cast<std::size_t>(Count));
}

TEST_F(RakPeerTest, OneReceiveHandsEveryWaitingPacketToThePlugins) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    serverSeen.packets.clear();
    for (int i = 0; i < 50; ++i) {
        BitStream message = Message({100, static_cast<std::uint8_t>(i)});
        ASSERT_TRUE(client->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    }
    client->Receive(); // the datagrams leave
    // The plug-in keeps each packet, so Receive has none to give back; it
    // still reads on until the library holds nothing more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2); // hang guard
    // The loop stops after the first Receive that delivered anything. A Receive that handed over
    // just one packet would therefore leave the count at 1 and fail the check for 50. The sleep
    // comes first to let the whole burst arrive.
    while (serverSeen.packets.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(server->Receive(), nullptr);
    }
    EXPECT_EQ(serverSeen.packets.size(), 50u);
}

TEST_F(RakPeerTest, APeerCannotSendTheLibrarysOwnEvents) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    serverSeen.packets.clear();
    // The messages travel in order and the two that may pass come last. Once both are there, the
    // four before them have been dealt with, and one let through by mistake would show up in the
    // list of ids.
    const std::vector<BitStream> sent = {
        Message({ID_CONNECTION_LOST}),
        Message({ID_RECEIVED_STATIC_DATA, 0x56, 0x4C, 0x54, 0x31}),
        Message({ID_NEW_INCOMING_CONNECTION}),
        Message({0}),
        Message({ID_TIMESTAMP, 1, 2, 3, 4, 90}), // passed on for the game to judge
        Message({81, 7}),
    };
    for (const BitStream& s : sent)
        ASSERT_TRUE(client->Send(&s, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    BitStream empty;
    // An empty stream has not even an id byte, so Send refuses it and nothing goes out.
    EXPECT_FALSE(client->Send(&empty, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    ASSERT_TRUE(PumpUntil(All(), [&] { return serverSeen.packets.size() >= 2; }));
    EXPECT_EQ(serverSeen.Ids(), (std::vector<std::uint8_t>{ID_TIMESTAMP, 81}));
}

TEST_F(RakPeerTest, ASecondClientIsTurnedAwayAtOnceWithAReason) {
    Recorder first, second;
    RakClientInterface* one = Connected(first);
    // Not Connected(), which would wait for a greeting that a refused client never gets.
    RakClientInterface* two = NewClient(second);
    ASSERT_TRUE(two->Connect("127.0.0.1", port, 0, 0, 0));
    ASSERT_TRUE(PumpUntil(All(), [&] { return !second.packets.empty(); }));
    EXPECT_EQ(second.Ids(), (std::vector<std::uint8_t>{ID_CONNECTION_ATTEMPT_FAILED}));
    EXPECT_EQ(two->GetDisconnectReason(), ReasonServerFull);
    // The first client is untouched and the server saw nothing of the second.
    BitStream hello = Message({100});
    ASSERT_TRUE(one->Send(&hello, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    // Three packets: two from the first client's greeting and the new message. That message is
    // sent after the refusal, so an event about the second client would stand before it in the
    // list.
    ASSERT_TRUE(PumpUntil(All(), [&] { return serverSeen.packets.size() >= 3; }));
    EXPECT_EQ(serverSeen.Ids(), (std::vector<std::uint8_t>{ID_NEW_INCOMING_CONNECTION,
                                                           ID_RECEIVED_STATIC_DATA, 100}));
    EXPECT_TRUE(serverSeen.closed.empty());
}

TEST_F(RakPeerTest, APeerWithoutOurProtocolWordIsRefused) {
    ASSERT_EQ(enet_initialize(), 0);
    // A bare ENet host plays a foreign program, so the connection request can carry a word that
    // the library itself would not send.
    ENetHost* stranger = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(stranger, nullptr);
    // ENet drops datagrams whose checksum does not match. Without the same checksum on both ends
    // the request would be lost before its protocol word was looked at.
    stranger->checksum = enet_crc32;
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // The last argument travels with ENet's connection request and reaches the other side as the
    // data of its connect event.
    ENetPeer* peer = enet_host_connect(stranger, &address, 2, 0x12345678);
    ASSERT_NE(peer, nullptr);
    bool refused = false;
    std::uint32_t reason = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2); // hang guard
    while (!refused && std::chrono::steady_clock::now() < until) {
        while (Packet* p = server->Receive())
            server->DeallocatePacket(p);
        ENetEvent event;
        // Waits up to 5 ms, so the loop needs no sleep. A connect event may come before the
        // disconnect and is passed over; the data of the disconnect carries the reason given by
        // the server.
        if (enet_host_service(stranger, &event, 5) > 0 &&
            event.type == ENET_EVENT_TYPE_DISCONNECT) {
            refused = true;
            reason = event.data;
        }
    }
    enet_host_destroy(stranger);
    enet_deinitialize();
    EXPECT_TRUE(refused);
    EXPECT_EQ(reason, ReasonWrongProtocol);
    // The refused peer must not surface as a connection: the plug-in is told nothing, neither its
    // arrival nor its leaving.
    EXPECT_TRUE(serverSeen.packets.empty());
}

TEST_F(RakPeerTest, AClosedConnectionAndALostOneAreToldApart) {
    struct Case {
        const char* name;
        bool graceful;
        std::uint8_t event;
    };
    // Both cases use the server's single slot in turn, so the second can connect only if the first
    // has given it back.
    for (const Case& c : {Case{"closed", true, ID_DISCONNECTION_NOTIFICATION},
                          Case{"lost", false, ID_CONNECTION_LOST}}) {
        SCOPED_TRACE(c.name);
        // Connected() counts the packets in serverSeen, and packets[1] below must be the static
        // data of this pass.
        serverSeen.packets.clear();
        serverSeen.closed.clear();
        Recorder seen;
        RakClientInterface* client = Connected(seen);
        const PlayerID clientId = serverSeen.packets[1].from;
        // Shortens the wait in the lost case, where silence is the only sign that the client is
        // gone.
        server->SetTimeoutTime(800, clientId);
        if (c.graceful)
            client->Disconnect(300, 0);
        RakNetworkFactory::DestroyRakClientInterface(client); // no goodbye when not closed
        // The pointer is dead now. Left in the list, it would be pumped by All() and destroyed
        // again in TearDown.
        clients.pop_back();
        ASSERT_TRUE(PumpUntil(All(), [&] { return !serverSeen.closed.empty(); }));
        // The event has to be the last packet and consist of its id alone. The close callback must
        // name the same player exactly once.
        EXPECT_EQ(serverSeen.packets.back().bytes, std::vector<std::uint8_t>{c.event});
        EXPECT_EQ(serverSeen.closed, std::vector<PlayerID>{clientId});
        BitStream late = Message({90});
        // The server has been told of the end by now, so the old id no longer leads anywhere and
        // the send is refused.
        EXPECT_FALSE(server->Send(&late, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientId, false));
    }
    // The slot is free again.
    serverSeen.packets.clear();
    Recorder again;
    Connected(again);
    EXPECT_EQ(again.Ids(),
              (std::vector<std::uint8_t>{ID_CONNECTION_REQUEST_ACCEPTED, ID_RECEIVED_STATIC_DATA}));
}

TEST_F(RakPeerTest, PeersNotAskedForLongerThanTheTimeoutStayConnected) {
    // A caller busy for one and a half timeouts (a long level load) on both
    // sides. The timeout is 4 s, not the game's 30 s, so that the wait stays
    // short: only a process left without a time slice for 4 s could miss it.
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    const PlayerID clientId = serverSeen.packets[1].from;
    server->SetTimeoutTime(4000, clientId);
    client->SetTimeoutTime(4000);
    serverSeen.packets.clear();
    seen.packets.clear();
    // Neither side calls Receive during these 6 s, so the connection can be kept alive only by
    // work done outside the caller's thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    BitStream up = Message({100}), down = Message({101});
    ASSERT_TRUE(client->Send(&up, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    ASSERT_TRUE(server->Send(&down, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientId, false));
    ASSERT_TRUE(
        PumpUntil(All(), [&] { return !serverSeen.packets.empty() && !seen.packets.empty(); }));
    // Exactly one packet on each side: a connection lost and made anew would have left further
    // events here.
    EXPECT_EQ(serverSeen.Ids(), std::vector<std::uint8_t>{100});
    EXPECT_EQ(seen.Ids(), std::vector<std::uint8_t>{101});
    EXPECT_TRUE(serverSeen.closed.empty());
    EXPECT_TRUE(seen.closed.empty());
}

TEST_F(RakPeerTest, ASendToAConnectionThatEndedBeforeTheCallerWasToldIsDroppedNotRefused) {
    // The game sends its frame's messages before it reads the close notice;
    // only a send after the notice is refused.
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    const PlayerID clientId = serverSeen.packets[1].from;
    server->SetTimeoutTime(500, clientId);
    RakNetworkFactory::DestroyRakClientInterface(client); // gone without a goodbye
    clients.pop_back();
    // Five times the timeout of 500 ms, so the connection has ended before the send. Receive is
    // not called meanwhile, so the caller has not yet been told.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    BitStream late = Message({90});
    // The return value tells whether the caller may still use this id, not whether the message
    // arrives: here it is true although nobody is left to get it.
    EXPECT_TRUE(server->Send(&late, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientId, false));
    ASSERT_TRUE(PumpUntil(All(), [&] { return !serverSeen.closed.empty(); }));
    EXPECT_FALSE(server->Send(&late, HIGH_PRIORITY, RELIABLE_ORDERED, 0, clientId, false));
}

TEST_F(RakPeerTest, TheServerClosingTellsTheClient) {
    Recorder seen;
    Connected(seen);
    server->Disconnect(300, 0);
    // The server is closed but not destroyed, so it may still be pumped along with the client.
    ASSERT_TRUE(PumpUntil(All(), [&] { return !seen.closed.empty(); }));
    EXPECT_EQ(seen.packets.back().bytes, std::vector<std::uint8_t>{ID_DISCONNECTION_NOTIFICATION});
    EXPECT_EQ(clients[0]->GetDisconnectReason(), ReasonClosed);
}

TEST_F(RakPeerTest, NobodyListeningFailsTheAttempt) {
    // A port that is bound but never answers.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    socklen_t size = sizeof local;
    // bind was given port 0, so the number the system picked has to be read back. It comes in
    // network byte order, hence ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size);
    Recorder seen;
    RakClientInterface* client = NewClient(seen);
    // Set before Connect and without a player, so that it applies to the attempt itself.
    client->SetTimeoutTime(500);
    ASSERT_TRUE(client->Connect("127.0.0.1", ntohs(local.sin_port), 0, 0, 0));
    EXPECT_TRUE(PumpUntil(All(), [&] { return !seen.packets.empty(); }));
    close(fd);
    EXPECT_EQ(seen.Ids(), (std::vector<std::uint8_t>{ID_CONNECTION_ATTEMPT_FAILED}));
    BitStream message = Message({90});
    EXPECT_FALSE(client->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
}

TEST_F(RakPeerTest, AnUnconnectedPingGetsTheHostDescription) {
    // The text holds zero bytes and no terminator, so its length has to be passed along; 8 bytes
    // in all.
    const char description[] = {4, 0, 0, 0, 'H', 'o', 's', 't'};
    server->SetOfflinePingResponse(description, sizeof description);
    std::vector<std::uint8_t> reply;
    bool answered = false;
    // The query blocks for up to 60 s, while the server answers only as this test goes on pumping
    // it. Hence the second thread.
    std::thread asker(
        [&] { answered = Platform::Net::QueryOfflinePing("127.0.0.1", port, 60000, reply); });
    // One second longer than the query's own limit, so that without an answer the query gives up
    // first and the join below does not wait long.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(61); // hang guard
    while (std::chrono::steady_clock::now() < until && reply.empty()) {
        while (Packet* p = server->Receive())
            server->DeallocatePacket(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    asker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply, std::vector<std::uint8_t>(description, description + sizeof description));
    EXPECT_TRUE(serverSeen.packets.empty());
}

TEST_F(RakPeerTest, APingsAnswerComesOutOfTheClientAsAPong) {
    const char description[] = {4, 0, 0, 0, 'H', 'o', 's', 't'};
    server->SetOfflinePingResponse(description, sizeof description);
    Recorder seen;
    RakClientInterface* client = NewClient(seen);
    // The times before and after the ping enclose the time stamp that comes back in the pong.
    const unsigned int before = RakNet::GetTime();
    ASSERT_TRUE(client->PingServer("127.0.0.1", port, 0, true));
    ASSERT_TRUE(PumpUntil(All(), [&] { return !seen.packets.empty(); }));
    const unsigned int after = RakNet::GetTime();
    ASSERT_EQ(seen.packets.size(), 1u);
    const std::vector<std::uint8_t>& pong = seen.packets[0].bytes;
    // One byte of id, four of time and the 8 bytes of the description: 13 in all.
    ASSERT_EQ(pong.size(), 5 + sizeof description);
    EXPECT_EQ(pong[0], ID_PONG);
    // The time comes lowest byte first. The top byte is made unsigned before the shift, because a
    // value of 128 or more moved up by 24 bits does not fit in an int.
    const unsigned int sent = pong[1] | pong[2] << 8 | pong[3] << 16 | unsigned(pong[4]) << 24;
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, after);
    EXPECT_EQ(std::vector<std::uint8_t>(pong.begin() + 5, pong.end()),
              std::vector<std::uint8_t>(description, description + sizeof description));
    // The pong names the server as its sender, although the client has no connection to it.
    EXPECT_STREQ(PlayerIDToDottedIP(seen.packets[0].from), "127.0.0.1");
    EXPECT_EQ(seen.packets[0].from.port, port);
    EXPECT_TRUE(serverSeen.packets.empty()) << "a ping is no connection";
    EXPECT_FALSE(client->PingServer(nullptr, port, 0, true));
}

TEST_F(RakPeerTest, StrayDatagramsChangeNothing) {
    Recorder seen;
    RakClientInterface* client = Connected(seen);
    serverSeen.packets.clear();
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<std::uint8_t> junk(64);
    // From an empty datagram up to 64 bytes, so that both cut-off and complete headers are tried.
    // The content is a fixed pattern and the same in each run: with length 12, byte 0 is 12 and
    // byte 7 is 7 * 37 + 12 = 271, cut to 15.
    for (std::size_t length : {0u, 1u, 7u, 8u, 12u, 40u, 64u}) {
        for (std::size_t i = 0; i < junk.size(); ++i)
            junk[i] = static_cast<std::uint8_t>(i * 37 + length);
        sendto(fd, junk.data(), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
    // A real message on the living connection marks the end. It must be the first and only packet
    // the server reports, so the junk raised no event and did not disturb the client.
    BitStream after = Message({120});
    ASSERT_TRUE(client->Send(&after, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    ASSERT_TRUE(PumpUntil(All(), [&] { return !serverSeen.packets.empty(); }));
    EXPECT_EQ(serverSeen.Ids(), std::vector<std::uint8_t>{120});
    EXPECT_TRUE(serverSeen.closed.empty());
}

// Without the fixture, because the test needs peers that have not been started.
TEST(RakPeer, LocalAddressesAndRefusedStarts) {
    RakServerInterface* server = RakNetworkFactory::GetRakServerInterface();
    const char* ip = server->GetLocalIP(0);
    ASSERT_NE(ip, nullptr);
    in_addr parsed{};
    // inet_pton returns 1 only for a well-formed address, so this checks the text and not merely
    // that there is one.
    EXPECT_EQ(inet_pton(AF_INET, ip, &parsed), 1) << ip;
    // An index past the last address gives null, which lets a caller count up until the list ends.
    EXPECT_EQ(server->GetLocalIP(1000), nullptr);
    ASSERT_TRUE(server->Start(1, 0, 0, "127.0.0.1"));
    // The same port twice cannot be had.
    RakServerInterface* other = RakNetworkFactory::GetRakServerInterface();
    // The first server has to stay alive up to here, since it is what keeps the port taken.
    EXPECT_FALSE(other->Start(1, 0, server->GetPort(), "127.0.0.1"));
    // Port 0 would always find a free port, so the failure can only come from the address.
    EXPECT_FALSE(other->Start(1, 0, 0, "not an address"));
    RakNetworkFactory::DestroyRakServerInterface(other);
    RakNetworkFactory::DestroyRakServerInterface(server);
    RakClientInterface* client = RakNetworkFactory::GetRakClientInterface();
    EXPECT_FALSE(client->Connect(nullptr, 1, 0, 0, 0));
    // A client that never connected still has to be destroyed by its owner.
    RakNetworkFactory::DestroyRakClientInterface(client);
}

} // namespace
