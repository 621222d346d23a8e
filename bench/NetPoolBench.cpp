// One frame of 8000 pooled unit-position messages (id 95: net id and raw
// position) sent over loopback through the message pools and the network
// library, beside raw ENet sends of the same bytes. The receiving side is
// drained after each frame so that neither run piles up.
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Net/BL_NetPacketPools.h"
#include "Net/RakPeer.h"

namespace {

// Both benchmarks build the same messages with WriteBody and differ in what carries them. The
// first writes into pools whose SendPacket hands filled streams to a connected client; the second
// makes one ENet packet per message. Each sets up a server and a client in this process, waits for
// the connection outside the timed loop, then queues a frame, services the client so that it
// sends, and empties the server.
constexpr int MessagesPerFrame = 8000;

void WriteBody(BitStream& stream, int i) {
    // The index stays below 8000 and so never touches the high bits: i = 5 gives 0x04400005. With
    // the three floats the body is four 4-byte values.
    stream.Write(static_cast<std::int32_t>(0x04400000 | i));
    stream.Write(static_cast<float>(i));
    stream.Write(1.5f);
    stream.Write(-7.25f);
}

// Pools that send through a connected client peer.
class ClientPools : public BLNetPacketPools {
public:
    explicit ClientPools(RakClientInterface* client) : m_pClient(client) {
        m_RemotePeer = PlayerID{0x0100007F, 0};
    }

protected:
    // The pools' way out: the reliable flag picks ordered delivery or sequenced delivery without
    // resends, and the client's result goes back to the pools.
    bool SendPacket(const BitStream& stream, bool reliable) override {
        return m_pClient->Send(&stream, HIGH_PRIORITY,
                               reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED, 0);
    }

private:
    RakClientInterface* m_pClient;
};

void Drain(RakPeerInterface* peer) {
    // Receive is called until it returns null, and each packet goes back to the peer that handed
    // it out.
    while (Packet* packet = peer->Receive())
        peer->DeallocatePacket(packet);
}

void BM_PooledMessagesThroughTheLibrary(benchmark::State& state) {
    RakServerInterface* server = RakNetworkFactory::GetRakServerInterface();
    RakClientInterface* client = RakNetworkFactory::GetRakClientInterface();
    // The server must start first, since the client connects to the port it reports; if Start
    // fails, Connect is not tried.
    if (!server->Start(1, 0, 0, "127.0.0.1") ||
        !client->Connect("127.0.0.1", server->GetPort(), 0, 0, 0)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    BitStream probe;
    probe.Write(static_cast<std::uint8_t>(95));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A send that succeeds is the sign that the connection is up. Until then both ends are
    // drained, which services their sockets and lets the handshake advance.
    while (!client->Send(&probe, HIGH_PRIORITY, RELIABLE_ORDERED, 0) &&
           std::chrono::steady_clock::now() < until) {
        Drain(server);
        Drain(client);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ClientPools pools(client);
    for (auto _ : state) {
        // When BeginMessage returns null the message is skipped.
        for (int i = 0; i < MessagesPerFrame; ++i)
            if (BitStream* stream = pools.BeginMessage(95, BLNetPacketPools::PoolUnreliable))
                WriteBody(*stream, i);
        // Flushing comes before the drains, so that messages still waiting in the pools leave in
        // this frame.
        pools.FlushPools();
        Drain(client); // services the socket: the datagrams leave
        Drain(server);
    }
    state.SetItemsProcessed(state.iterations() * MessagesPerFrame);
    client->Disconnect(100, 0);
    server->Disconnect(100, 0);
    RakNetworkFactory::DestroyRakClientInterface(client);
    RakNetworkFactory::DestroyRakServerInterface(server);
}
BENCHMARK(BM_PooledMessagesThroughTheLibrary)->Unit(benchmark::kMillisecond);

void BM_RawEnetSendsOfTheSameBytes(benchmark::State& state) {
    enet_initialize();
    ENetAddress address;
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 lets the system choose a free port, which is read back from the socket below for the
    // client to connect to.
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 1, 2, 0, 0);
    ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!server || !client) {
        state.SkipWithError("no ENet hosts");
        return;
    }
    // Both hosts need the same checksum function before they connect, as ENet drops datagrams
    // whose checksum does not match.
    server->checksum = enet_crc32;
    client->checksum = enet_crc32;
    ENetAddress bound;
    enet_socket_get_address(server->socket, &bound);
    bound.host = address.host;
    ENetPeer* peer = enet_host_connect(client, &bound, 2, 0);
    ENetEvent event;
    bool connected = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!connected && std::chrono::steady_clock::now() < until) {
        // The server is serviced too, or it would never answer the client's request. Each call
        // waits at most 1 ms.
        enet_host_service(server, &event, 1);
        if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT)
            connected = true;
    }
    BitStream stream;
    for (auto _ : state) {
        for (int i = 0; i < MessagesPerFrame; ++i) {
            stream.Reset();
            stream.Write(static_cast<std::uint8_t>(95));
            WriteBody(stream, i);
            // Flags of 0 send unreliable but sequenced. ENet copies the bytes into the packet, so
            // the stream can be reset for the next message.
            enet_peer_send(peer, 1,
                           enet_packet_create(stream.Data(), stream.GetNumberOfBytesUsed(), 0));
        }
        // Servicing the client sends what was queued, and a timeout of 0 returns as soon as
        // nothing is left. A received packet belongs to the caller, who must destroy it.
        while (enet_host_service(client, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        while (enet_host_service(server, &event, 0) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
    }
    state.SetItemsProcessed(state.iterations() * MessagesPerFrame);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
}
BENCHMARK(BM_RawEnetSendsOfTheSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
