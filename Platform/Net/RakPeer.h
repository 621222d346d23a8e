// The network library the game's endpoints talk to: a server for a fixed
// number of players and a client, exchanging packets whose byte 0 is the
// message id, over ENet. Connection events become packets of the library's
// own ids; every event and every plug-in notification is raised inside
// Receive, on the caller's thread. A thread of each peer services the
// connection meanwhile (acknowledgements, resends, keep-alives), so that a
// caller busy for longer than the timeout (a long level load) keeps it.
//
// What ENet lacks is made here: the player limit (a client past it is
// accepted and at once disconnected with ReasonServerFull), the "static data"
// step (a hello each way after the connection), a protocol word in the
// connect data (a peer without it is disconnected), answers to unconnected
// pings on the game port, and the lost/closed distinction (a timeout arrives
// without a reason, a closing peer always sends one). Datagrams carry ENet's
// CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Net/BitStream.h"

// Ids of the library's own packets. A peer cannot send these: data packets
// whose byte 0 is below ID_USER_PACKET_ENUM (other than ID_TIMESTAMP) are
// dropped on arrival.
enum : std::uint8_t {
    ID_CONNECTION_REQUEST_ACCEPTED = 16,
    ID_CONNECTION_ATTEMPT_FAILED = 17,
    ID_NEW_INCOMING_CONNECTION = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 21,
    ID_TIMESTAMP = 26,
    ID_PONG = 27, // the answer to PingServer, raised by the client itself
    ID_RECEIVED_STATIC_DATA = 28,
    ID_USER_PACKET_ENUM = 81,
};

enum PacketPriority { SYSTEM_PRIORITY, HIGH_PRIORITY, MEDIUM_PRIORITY, LOW_PRIORITY };
// Reliable kinds travel on channel 0, unreliable ones on channel 1: ENet drops
// an unreliable packet that is older than a reliable one of its channel.
enum PacketReliability {
    UNRELIABLE,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED
};

struct PlayerID {
    std::uint32_t binaryAddress; // IPv4 address, network byte order
    std::uint16_t port;          // host byte order
    bool operator==(const PlayerID& other) const {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const PlayerID& other) const { return !(*this == other); }
};
inline constexpr PlayerID UNASSIGNED_PLAYER_ID = {0xFFFFFFFFu, 0xFFFFu};

struct Packet {
    PlayerID playerId = UNASSIGNED_PLAYER_ID;
    unsigned int length = 0;  // bytes
    unsigned int bitSize = 0; // length * 8
    unsigned char* data = nullptr;
};

class RakPeerInterface;

enum PluginReceiveResult {
    RR_STOP_PROCESSING_AND_DEALLOCATE, // the plug-in is done with the packet: release it
    RR_CONTINUE_PROCESSING,            // hand it on (to the next plug-in, then the caller)
};

// Notifications of a peer, raised inside its Receive.
class PluginInterface {
public:
    virtual ~PluginInterface() = default;
    virtual PluginReceiveResult OnReceive(RakPeerInterface* /*peer*/, Packet* /*packet*/) {
        return RR_CONTINUE_PROCESSING;
    }
    // A connection ended: closed by the other side or silent past the timeout.
    virtual void OnCloseConnection(RakPeerInterface* /*peer*/, PlayerID /*playerId*/) {}
};

// Disconnect reasons in ENet's disconnect data (never 0: a timeout has none).
enum : std::uint32_t {
    ReasonClosed = 1,
    ReasonServerFull = 2,
    ReasonWrongProtocol = 3,
};

// What both peers share.
class RakPeerInterface {
public:
    virtual ~RakPeerInterface() = default;
    // The next packet no plug-in kept, or null; services the network first.
    // Packets the service thread took in meanwhile wait here, in order.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    // Closes every connection, waiting up to blockMs for the goodbyes.
    virtual void Disconnect(unsigned int blockMs, unsigned char orderingChannel = 0) = 0;
    virtual void AttachPlugin(PluginInterface* plugin) = 0;
    virtual void DetachPlugin(PluginInterface* plugin) = 0;
    // The port the socket is bound to (0 before it is).
    virtual std::uint16_t GetPort() const = 0;
    // True when the other end has acknowledged every reliable message sent so
    // far and nothing waits to leave: all of it is in the other end's hands,
    // and its next Receive hands it out.
    virtual bool IsEverythingAcknowledged() const = 0;
};

class RakServerInterface : public RakPeerInterface {
public:
    // Listens on port (0: any free port) for at most allowedPlayers clients;
    // forceHostAddress binds one local address (null or "": all).
    virtual bool Start(unsigned short allowedPlayers, int threadSleepTimer, unsigned short port,
                       const char* forceHostAddress = nullptr) = 0;
    // The bytes an unconnected ping gets back.
    virtual void SetOfflinePingResponse(const char* data, unsigned int length) = 0;
    virtual bool Send(const BitStream* stream, PacketPriority priority,
                      PacketReliability reliability, char orderingChannel, PlayerID playerId,
                      bool broadcast) = 0;
    // A connection silent this long is dropped.
    virtual void SetTimeoutTime(unsigned int timeMs, PlayerID playerId) = 0;
    // The local IPv4 addresses as dotted text ("127.0.0.1" when there is no other).
    virtual const char* GetLocalIP(unsigned int index) = 0;
};

class RakClientInterface : public RakPeerInterface {
public:
    // Starts connecting; false when the address cannot be resolved or no
    // socket can be made.
    virtual bool Connect(const char* host, unsigned short serverPort, unsigned short clientPort,
                         unsigned int depreciated, int threadSleepTimer) = 0;
    virtual bool Send(const BitStream* stream, PacketPriority priority,
                      PacketReliability reliability, char orderingChannel) = 0;
    virtual void SetTimeoutTime(unsigned int timeMs) = 0;
    // The reason the last connection ended with (0: a timeout or none yet).
    virtual std::uint32_t GetDisconnectReason() const = 0;
    // Sends one unconnected ping datagram to host:serverPort (a name, a
    // dotted address or the broadcast address) from clientPort (0: any).
    // Every answer comes out of Receive as a packet: ID_PONG, the 4-byte
    // RakNet::GetTime of the sending, then the host's ping response. Our
    // hosts answer whether or not they take connections, so the last
    // argument changes nothing. False when nothing could be sent.
    virtual bool PingServer(const char* host, unsigned short serverPort, unsigned short clientPort,
                            bool onlyReplyOnAcceptingConnections) = 0;
};

class RakNetworkFactory {
public:
    static RakServerInterface* GetRakServerInterface();
    static RakClientInterface* GetRakClientInterface();
    static void DestroyRakServerInterface(RakServerInterface* server);
    static void DestroyRakClientInterface(RakClientInterface* client);
};

namespace RakNet {
// Milliseconds of a steady clock (wraps after 49 days).
unsigned int GetTime();
} // namespace RakNet

// The address of a player as dotted text, in a buffer that the next call
// on the same thread overwrites.
const char* PlayerIDToDottedIP(PlayerID playerId);

namespace Platform::Net {

// The datagram an unconnected ping sends (shorter than any ENet datagram).
inline constexpr char OfflinePingRequest[8] = {'\xFE', 'V', 'P', 'I', 'N', 'G', '\x01', '\0'};

// Sends an unconnected ping to host:port and waits up to timeoutMs for the
// answer; false when none came.
bool QueryOfflinePing(const char* host, std::uint16_t port, int timeoutMs,
                      std::vector<std::uint8_t>& reply);

} // namespace Platform::Net
