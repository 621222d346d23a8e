// Test doubles of the network screens: a search client that hands out the
// packets a test queued (and counts what it gives and gets back), an
// environment that records what the screens ask, and the count of the
// search's sleeps, which take no time.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Net/RakPeer.h"
#include "System/Win32.h"
#include "UI/Menus/BL_PregameNetwork.h"

// Stands in for the network library and the game around the screens, so that searching, joining
// and hosting run without sockets or waiting. A test queues packets in the client, which the
// environment holds as a member and lends out for a search; the screen pings, receives packets in
// queue order and gives them back. Counters on both sides let a test match packets handed out with
// packets returned, and clients created with clients destroyed. Sent times come from the real
// clock, so pings vary a little between runs.
class FakeSearchClient final : public RakClientInterface {
public:
    struct Queued {
        std::vector<std::uint8_t> Bytes;
        PlayerID From;
    };
    std::deque<Queued> Waiting;
    // Receives counts calls, including those that find nothing waiting; Handed counts the packets
    // actually given out.
    int Receives = 0, Handed = 0, Released = 0, Pings = 0;
    std::string PingedHost;
    unsigned short PingedPort = 0;

    // A pong from address (dotted) for a name, sent sentAgo ms before now.
    void QueuePong(const std::string& name, const char* address, unsigned int sentAgo = 0) {
        std::vector<std::uint8_t> bytes = {BLLanSearch::PongId};
        const unsigned int sent = RakNet::GetTime() - sentAgo;
        const auto length = static_cast<std::uint32_t>(name.size());
        // Low byte first: a sent time of 1000 (0x3E8) becomes E8 03 00 00. With the id, time,
        // length and five name bytes, a pong for "Alpha" is 14 bytes long.
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(sent >> (8 * b)));
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
        bytes.insert(bytes.end(), name.begin(), name.end());
        Queue(bytes, address);
    }
    void Queue(std::vector<std::uint8_t> bytes, const char* address) {
        in_addr parsed{};
        inet_pton(AF_INET, address, &parsed);
        Waiting.push_back({std::move(bytes), PlayerID{parsed.s_addr, 28000}});
    }

    Packet* Receive() override {
        ++Receives;
        if (Waiting.empty())
            return nullptr;
        auto* packet = new Held;
        packet->Bytes = std::move(Waiting.front().Bytes);
        packet->playerId = Waiting.front().From;
        Waiting.pop_front();
        // data is set after the bytes have moved into the packet, so it points at the buffer the
        // packet owns until DeallocatePacket().
        packet->data = packet->Bytes.data();
        packet->length = static_cast<unsigned int>(packet->Bytes.size());
        packet->bitSize = packet->length * 8;
        ++Handed;
        return packet;
    }
    void DeallocatePacket(Packet* packet) override {
        if (packet)
            ++Released;
        // The packet must be one made by Receive(): it is deleted as the Held it was created as,
        // which also frees its bytes. Null is accepted and not counted.
        delete static_cast<Held*>(packet);
    }
    bool PingServer(const char* host, unsigned short port, unsigned short, bool) override {
        ++Pings;
        PingedHost = host ? host : "";
        PingedPort = port;
        return true;
    }
    bool Connect(const char*, unsigned short, unsigned short, unsigned int, int) override {
        return false;
    }
    bool Send(const BitStream*, PacketPriority, PacketReliability, char) override { return false; }
    void SetTimeoutTime(unsigned int) override {}
    std::uint32_t GetDisconnectReason() const override { return 0; }
    void Disconnect(unsigned int, unsigned char) override {}
    void AttachPlugin(PluginInterface*) override {}
    void DetachPlugin(PluginInterface*) override {}
    std::uint16_t GetPort() const override { return 0; }
    bool IsEverythingAcknowledged() const override { return true; }

private:
    struct Held : Packet {
        std::vector<std::uint8_t> Bytes;
    };
};

class TestNetEnvironment : public BLPregameNetEnvironment {
public:
    // One client serves all searches of a test, so packets left unread by one search are still
    // waiting for the next.
    FakeSearchClient Client;
    int Created = 0, Destroyed = 0;
    bool Connected = false, LobbyWorks = true;
    std::string Hosted = "Alpha";
    std::vector<std::string> Lobby;
    struct LevelRequest {
        std::string Level;
        bool Humans;
    };
    std::vector<LevelRequest> Levels;

    RakClientInterface* CreateSearchClient() override {
        ++Created;
        return &Client;
    }
    void DestroySearchClient(RakClientInterface* client) override {
        EXPECT_EQ(client, &Client);
        ++Destroyed;
    }
    void SearchTarget(std::string& host, unsigned short& port) const override {
        host = "127.0.0.1";
        // Differs from the 28000 that queued packets carry, so a test can tell which port was
        // pinged.
        port = 28123;
    }
    bool HostConnected() const override { return Connected; }
    std::string HostedName() const override { return Hosted; }
    void RequestNetworkLevel(const std::string& level, bool humans) override {
        Levels.push_back({level, humans});
    }
    bool RequestLobbyList(std::vector<std::string>& names) override {
        // The names are filled in even when the request is to fail, so a caller has to go by the
        // returned value.
        names = Lobby;
        return LobbyWorks;
    }
};

// The search's sleeps, counted instead of slept.
struct SleepCount {
    // Static, and so shared by all tests of the program; Reset() starts a new count.
    static inline int Calls = 0;
    static inline unsigned Total = 0;
    static void Hook(DWORD milliseconds) {
        ++Calls;
        Total += milliseconds;
    }
    static void Reset() {
        Calls = 0;
        Total = 0;
    }
};
