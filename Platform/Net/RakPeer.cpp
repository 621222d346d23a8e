#include "Net/RakPeer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint32_t ProtocolWord = 0x31544C56; // "VLT1"
constexpr std::size_t ChannelCount = 2;
constexpr std::uint8_t ReliableChannel = 0;
constexpr std::uint8_t UnreliableChannel = 1;
// The shortest datagram ENet itself sends (header, checksum, one command).
constexpr std::size_t ShortestEnetDatagram = 12;

// The longest answer to an unconnected ping that is handed up; a host's
// record is far shorter, anything longer is dropped unread.
constexpr std::size_t LongestPong = 2048;
// Answers read per Receive at most: a flood cannot hold the caller there.
constexpr int PongsPerReceive = 64;
// The service thread waits at most this long for a datagram between two
// services, so that acknowledgements, resends and keep-alives go out on time
// whatever the caller's frames do.
constexpr enet_uint32 ServiceWaitMs = 5;
// Events the service thread takes in one pass before it lets the caller have
// the lock again.
constexpr int EventsPerPass = 1024;

// host as an IPv4 address: dotted text or a name.
bool ResolveIPv4(const char* host, in_addr& address) {
    if (inet_pton(AF_INET, host, &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// What a connection has got to, kept in the ENet peer's user data.
enum Stage : std::uintptr_t {
    NoConnection = 0,
    Connected = 1, // waiting for the other side's hello
    Greeted = 2,   // hello received: data may flow
    Refused = 3,   // being disconnected; nothing it sends counts
};

Stage StageOf(const ENetPeer* peer) {
    return static_cast<Stage>(reinterpret_cast<std::uintptr_t>(peer->data));
}
void SetStage(ENetPeer* peer, Stage stage) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(stage));
}

PlayerID IdOf(const ENetAddress& address) {
    return {address.host, address.port};
}

std::mutex g_InitLock;
int g_nUsers = 0;

bool AcquireEnet() {
    std::lock_guard<std::mutex> lock(g_InitLock);
    if (g_nUsers == 0 && enet_initialize() != 0)
        return false;
    ++g_nUsers;
    return true;
}

void ReleaseEnet() {
    std::lock_guard<std::mutex> lock(g_InitLock);
    if (g_nUsers > 0 && --g_nUsers == 0)
        enet_deinitialize();
}

// The "static data" hello: the library id and the protocol word.
std::vector<std::uint8_t> HelloBytes() {
    return {ID_RECEIVED_STATIC_DATA, ProtocolWord & 0xFF, (ProtocolWord >> 8) & 0xFF,
            (ProtocolWord >> 16) & 0xFF, ProtocolWord >> 24};
}

bool IsHello(const ENetPacket* packet) {
    const std::vector<std::uint8_t> hello = HelloBytes();
    return packet->dataLength == hello.size() &&
           std::memcmp(packet->data, hello.data(), hello.size()) == 0;
}

bool SendHello(ENetPeer* peer) {
    const std::vector<std::uint8_t> hello = HelloBytes();
    ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
    if (!packet)
        return false;
    if (enet_peer_send(peer, ReliableChannel, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

struct QueuedPacket : Packet {
    QueuedPacket() = default;
    QueuedPacket(const QueuedPacket&) = delete;
    QueuedPacket& operator=(const QueuedPacket&) = delete;
    ~QueuedPacket() { Clear(); }
    void Clear() {
        if (wire)
            enet_packet_destroy(wire);
        wire = nullptr;
        bytes.clear();
        data = nullptr;
        length = bitSize = 0;
        closeNotice = false;
    }
    std::vector<unsigned char> bytes; // the library's own events
    ENetPacket* wire = nullptr;       // data from the peer, not copied
    bool closeNotice = false;         // not a packet: OnCloseConnection for playerId
};

// The servers alive, so that the raw-datagram hook finds its ping answer.
std::mutex g_ServersLock;
std::map<const ENetHost*, std::vector<std::uint8_t>> g_PingResponses;

int ENET_CALLBACK InterceptDatagram(ENetHost* host, ENetEvent* /*event*/) {
    if (host->receivedDataLength == sizeof Platform::Net::OfflinePingRequest &&
        std::memcmp(host->receivedData, Platform::Net::OfflinePingRequest,
                    sizeof Platform::Net::OfflinePingRequest) == 0) {
        std::vector<std::uint8_t> response;
        {
            std::lock_guard<std::mutex> lock(g_ServersLock);
            auto it = g_PingResponses.find(host);
            if (it != g_PingResponses.end())
                response = it->second;
        }
        ENetBuffer buffer;
        buffer.data = response.data();
        buffer.dataLength = response.size();
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    // Nothing this short is ENet's: swallow it rather than let ENet parse it.
    return host->receivedDataLength < ShortestEnetDatagram ? 1 : 0;
}

// What the server and the client share: the ENet host, the queue of packets
// raised by its events and the plug-ins that see them.
//
// ENet does nothing unless it is serviced: a caller that stops asking (a
// level that loads for half a minute, a slow frame) would neither acknowledge
// nor keep the connection alive, and the other side would drop it. So a
// thread of the peer's own services the host from the moment it runs and
// queues the events; Receive hands them to the plug-ins on the caller's
// thread, so that packets still reach the game only where it asks for them.
// One lock guards the host, the connection stages and the queue; plug-ins
// are called without it (they may send).
class EnetPeer {
public:
    explicit EnetPeer(RakPeerInterface* self) : m_pSelf(self) {}
    // The derived peers close the host first: the service thread calls them.
    virtual ~EnetPeer() { CloseHost(false, 0); }

    Packet* NextPacket() {
        // Events are handed out one at a time, as they are asked for: a
        // frame's packets are released as they are read instead of all being
        // held at once.
        for (;;) {
            std::unique_ptr<QueuedPacket> packet;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                if (m_Queue.empty())
                    ServiceLocked(true);
                if (m_Queue.empty())
                    return nullptr;
                packet = std::move(m_Queue.front());
                m_Queue.pop_front();
            }
            const std::vector<PluginInterface*> plugins = m_Plugins;
            if (packet->closeNotice) {
                {
                    std::lock_guard<std::mutex> lock(m_Lock);
                    const auto it = std::find(m_Ending.begin(), m_Ending.end(), packet->playerId);
                    if (it != m_Ending.end())
                        m_Ending.erase(it);
                }
                for (PluginInterface* plugin : plugins)
                    plugin->OnCloseConnection(m_pSelf, packet->playerId);
                Recycle(std::move(packet));
                continue;
            }
            bool kept = false;
            for (PluginInterface* plugin : plugins) {
                if (plugin->OnReceive(m_pSelf, packet.get()) == RR_STOP_PROCESSING_AND_DEALLOCATE) {
                    kept = true;
                    break;
                }
            }
            if (!kept)
                return packet.release();
            Recycle(std::move(packet));
        }
    }

    void Release(Packet* packet) {
        if (packet)
            Recycle(std::unique_ptr<QueuedPacket>(static_cast<QueuedPacket*>(packet)));
    }

    void Attach(PluginInterface* plugin) {
        if (plugin && std::find(m_Plugins.begin(), m_Plugins.end(), plugin) == m_Plugins.end())
            m_Plugins.push_back(plugin);
    }
    void Detach(PluginInterface* plugin) {
        m_Plugins.erase(std::remove(m_Plugins.begin(), m_Plugins.end(), plugin), m_Plugins.end());
    }

    // Asked each time: a client's socket is bound by its first datagram.
    std::uint16_t Port() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        ENetAddress bound;
        if (!m_pHost || enet_socket_get_address(m_pHost->socket, &bound) != 0)
            return 0;
        return bound.port;
    }

    bool Acknowledged() const {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (std::size_t i = 0; m_pHost && i < m_pHost->peerCount; ++i) {
            const ENetPeer& peer = m_pHost->peers[i];
            if (peer.state == ENET_PEER_STATE_CONNECTED &&
                (!enet_list_empty(&peer.outgoingCommands) ||
                 !enet_list_empty(&peer.sentReliableCommands)))
                return false;
        }
        return true;
    }

    // Stops the service thread, says goodbye to every peer (waiting up to
    // blockMs for the answers) when graceful, then closes the socket.
    void CloseHost(bool graceful, unsigned int blockMs) {
        StopService();
        if (!m_pHost)
            return;
        if (graceful) {
            for (std::size_t i = 0; i < m_pHost->peerCount; ++i) {
                ENetPeer* peer = &m_pHost->peers[i];
                if (peer->state != ENET_PEER_STATE_DISCONNECTED)
                    enet_peer_disconnect(peer, ReasonClosed);
            }
            enet_host_flush(m_pHost);
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(blockMs);
            ENetEvent event;
            while (ConnectedPeers() > 0 && std::chrono::steady_clock::now() < until) {
                if (enet_host_service(m_pHost, &event, 10) > 0 &&
                    event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
            }
        }
        {
            std::lock_guard<std::mutex> lock(g_ServersLock);
            g_PingResponses.erase(m_pHost);
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        enet_host_destroy(m_pHost);
        m_pHost = nullptr;
        m_Queue.clear();
        m_Ending.clear();
        ReleaseEnet();
    }

protected:
    // Called with the lock held, on the service thread or inside Receive.
    virtual void OnConnect(ENetEvent& event) = 0;
    // True when the packet was queued (and is owned by the queue now).
    virtual bool OnData(ENetPeer* peer, ENetPacket* packet) = 0;
    virtual void OnDisconnect(ENetEvent& event) = 0;

    bool OpenHost(const ENetAddress* address, std::size_t peers) {
        if (m_pHost || !AcquireEnet())
            return false;
        m_pHost = enet_host_create(address, peers, ChannelCount, 0, 0);
        if (!m_pHost) {
            ReleaseEnet();
            return false;
        }
        m_pHost->checksum = enet_crc32;
        m_pHost->intercept = InterceptDatagram;
        return true;
    }

    // From here on the host is serviced without the caller.
    void StartService() {
        if (!m_pHost || m_Service.joinable())
            return;
        m_bStopService = false;
        m_Service = std::thread([this] { ServiceLoop(); });
    }
    void StopService() {
        m_bStopService = true;
        if (m_Service.joinable())
            m_Service.join();
    }

    // Turns the host's events into queued packets: all of them that one pass
    // allows, or (untilQueued) until one packet is queued, since the library
    // hands out what it already holds before it reads the socket again.
    void ServiceLocked(bool untilQueued) {
        ENetEvent event;
        for (int n = 0; m_pHost && n < EventsPerPass && !(untilQueued && !m_Queue.empty()); ++n) {
            if (enet_host_service(m_pHost, &event, 0) <= 0)
                return;
            switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                OnConnect(event);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (!OnData(event.peer, event.packet))
                    enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                OnDisconnect(event);
                break;
            default:
                break;
            }
        }
    }

    void QueueEvent(std::uint8_t id, PlayerID from) {
        const std::uint8_t byte = id;
        QueueData(&byte, 1, from);
    }
    void QueueData(const std::uint8_t* data, std::size_t size, PlayerID from) {
        std::unique_ptr<QueuedPacket> packet = Take();
        packet->bytes.assign(data, data + size);
        packet->playerId = from;
        packet->data = packet->bytes.data();
        packet->length = static_cast<unsigned int>(size);
        packet->bitSize = static_cast<unsigned int>(size * 8);
        m_Queue.push_back(std::move(packet));
    }
    void QueueCloseNotice(PlayerID from) {
        m_Ending.push_back(from);
        std::unique_ptr<QueuedPacket> packet = Take();
        packet->playerId = from;
        packet->closeNotice = true;
        m_Queue.push_back(std::move(packet));
    }
    // Data from a greeted peer; the library's own ids cannot be sent by one.
    bool QueueUserData(ENetPeer* peer, ENetPacket* packet) {
        if (packet->dataLength == 0)
            return false;
        const std::uint8_t id = packet->data[0];
        if (id < ID_USER_PACKET_ENUM && id != ID_TIMESTAMP)
            return false;
        std::unique_ptr<QueuedPacket> queued = Take();
        queued->wire = packet;
        queued->playerId = IdOf(peer->address);
        queued->data = packet->data;
        queued->length = static_cast<unsigned int>(packet->dataLength);
        queued->bitSize = queued->length * 8;
        m_Queue.push_back(std::move(queued));
        return true;
    }
    // The end of a connection that was greeted: lost on a timeout (no
    // reason), closed otherwise; both tell the plug-ins after the packet.
    void QueueConnectionEnd(const ENetEvent& event) {
        const PlayerID from = IdOf(event.peer->address);
        QueueEvent(event.data == 0 ? ID_CONNECTION_LOST : ID_DISCONNECTION_NOTIFICATION, from);
        QueueCloseNotice(from);
    }

    static bool SendTo(ENetPeer* peer, const BitStream* stream, PacketReliability reliability) {
        if (!stream || stream->GetNumberOfBytesUsed() == 0)
            return false;
        const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED ||
                              reliability == RELIABLE_SEQUENCED;
        const enet_uint32 flags = reliable                    ? ENET_PACKET_FLAG_RELIABLE
                                  : reliability == UNRELIABLE ? ENET_PACKET_FLAG_UNSEQUENCED
                                                              : 0;
        ENetPacket* packet =
            enet_packet_create(stream->Data(), stream->GetNumberOfBytesUsed(), flags);
        if (!packet)
            return false;
        if (enet_peer_send(peer, reliable ? ReliableChannel : UnreliableChannel, packet) != 0) {
            enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    static void ApplyTimeout(ENetPeer* peer, unsigned int timeMs) {
        if (timeMs > 0)
            enet_peer_timeout(peer, 0, timeMs, timeMs);
    }

    std::size_t ConnectedPeers() const {
        std::size_t count = 0;
        for (std::size_t i = 0; m_pHost && i < m_pHost->peerCount; ++i)
            if (m_pHost->peers[i].state != ENET_PEER_STATE_DISCONNECTED)
                ++count;
        return count;
    }

    // A connection the service thread saw end while the caller has not been
    // told yet: what the caller sends to it meanwhile is dropped, as it would
    // have been a moment later, instead of being refused.
    bool EndingUntold(PlayerID id) const {
        return std::find(m_Ending.begin(), m_Ending.end(), id) != m_Ending.end();
    }

    ENetHost* m_pHost = nullptr;
    mutable std::mutex m_Lock;

private:
    void ServiceLoop() {
        // The socket stays while the thread runs: the host is destroyed only
        // after it has ended.
        const ENetSocket socket = m_pHost->socket;
        while (!m_bStopService) {
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            enet_socket_wait(socket, &condition, ServiceWaitMs);
            std::lock_guard<std::mutex> lock(m_Lock);
            ServiceLocked(false);
        }
    }

    RakPeerInterface* m_pSelf;
    // Packets are reused: a frame of thousands of messages allocates nothing.
    // Called with the lock held.
    std::unique_ptr<QueuedPacket> Take() {
        if (m_Free.empty())
            return std::make_unique<QueuedPacket>();
        std::unique_ptr<QueuedPacket> packet = std::move(m_Free.back());
        m_Free.pop_back();
        return packet;
    }
    void Recycle(std::unique_ptr<QueuedPacket> packet) {
        std::lock_guard<std::mutex> lock(m_Lock);
        packet->Clear();
        m_Free.push_back(std::move(packet));
    }

    std::deque<std::unique_ptr<QueuedPacket>> m_Queue;
    std::vector<std::unique_ptr<QueuedPacket>> m_Free;
    std::vector<PluginInterface*> m_Plugins;
    std::vector<PlayerID> m_Ending; // close notices queued, not yet handed out
    std::thread m_Service;
    std::atomic<bool> m_bStopService{false};
};

class EnetServer final : public RakServerInterface, private EnetPeer {
public:
    EnetServer() : EnetPeer(this) {}
    ~EnetServer() override { CloseHost(false, 0); }

    bool Start(unsigned short allowedPlayers, int /*threadSleepTimer*/, unsigned short port,
               const char* forceHostAddress) override {
        ENetAddress address;
        address.host = ENET_HOST_ANY;
        address.port = port;
        if (forceHostAddress && *forceHostAddress &&
            enet_address_set_host_ip(&address, forceHostAddress) != 0)
            return false;
        // Spare slots: a client past the limit is accepted by ENet and then
        // turned away with a reason, instead of waiting out its attempt.
        if (!OpenHost(&address, static_cast<std::size_t>(allowedPlayers) + 2))
            return false;
        m_nAllowed = allowedPlayers;
        {
            std::lock_guard<std::mutex> lock(g_ServersLock);
            g_PingResponses[m_pHost] = m_PingResponse;
        }
        StartService();
        return true;
    }

    void SetOfflinePingResponse(const char* data, unsigned int length) override {
        m_PingResponse.assign(data, data + length);
        std::lock_guard<std::mutex> lock(g_ServersLock);
        if (m_pHost)
            g_PingResponses[m_pHost] = m_PingResponse;
    }

    bool Send(const BitStream* stream, PacketPriority /*priority*/, PacketReliability reliability,
              char /*orderingChannel*/, PlayerID playerId, bool broadcast) override {
        std::lock_guard<std::mutex> lock(m_Lock);
        bool sent = false;
        for (std::size_t i = 0; m_pHost && i < m_pHost->peerCount; ++i) {
            ENetPeer* peer = &m_pHost->peers[i];
            if (StageOf(peer) != Greeted || peer->state != ENET_PEER_STATE_CONNECTED)
                continue;
            const bool match = IdOf(peer->address) == playerId;
            if (broadcast ? match : !match)
                continue;
            if (!SendTo(peer, stream, reliability))
                return false;
            sent = true;
        }
        return sent || (!broadcast && stream && stream->GetNumberOfBytesUsed() > 0 &&
                        EndingUntold(playerId));
    }

    void SetTimeoutTime(unsigned int timeMs, PlayerID playerId) override {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (std::size_t i = 0; m_pHost && i < m_pHost->peerCount; ++i) {
            ENetPeer* peer = &m_pHost->peers[i];
            if (StageOf(peer) != NoConnection && StageOf(peer) != Refused &&
                IdOf(peer->address) == playerId)
                ApplyTimeout(peer, timeMs);
        }
    }

    const char* GetLocalIP(unsigned int index) override {
        m_LocalIPs.clear();
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (ifaddrs* it = list; it; it = it->ifa_next) {
                if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
                    continue;
                char text[INET_ADDRSTRLEN] = {};
                const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
                if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) &&
                    std::strcmp(text, "127.0.0.1") != 0)
                    m_LocalIPs.emplace_back(text);
            }
            freeifaddrs(list);
        }
        if (m_LocalIPs.empty())
            m_LocalIPs.emplace_back("127.0.0.1");
        return index < m_LocalIPs.size() ? m_LocalIPs[index].c_str() : nullptr;
    }

    Packet* Receive() override { return NextPacket(); }
    void DeallocatePacket(Packet* packet) override { Release(packet); }
    void Disconnect(unsigned int blockMs, unsigned char /*orderingChannel*/) override {
        CloseHost(true, blockMs);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_nPlayers = 0;
    }
    void AttachPlugin(PluginInterface* plugin) override { Attach(plugin); }
    void DetachPlugin(PluginInterface* plugin) override { Detach(plugin); }
    std::uint16_t GetPort() const override { return Port(); }
    bool IsEverythingAcknowledged() const override { return Acknowledged(); }

private:
    void OnConnect(ENetEvent& event) override {
        ENetPeer* peer = event.peer;
        std::uint32_t reason = 0; // none: the peer is taken
        if (event.data != ProtocolWord)
            reason = ReasonWrongProtocol;
        else if (m_nPlayers >= m_nAllowed)
            reason = ReasonServerFull;
        if (reason != 0) {
            SetStage(peer, Refused);
            enet_peer_disconnect(peer, reason);
            return;
        }
        SetStage(peer, Connected);
        ++m_nPlayers;
        QueueEvent(ID_NEW_INCOMING_CONNECTION, IdOf(peer->address));
        SendHello(peer);
    }

    bool OnData(ENetPeer* peer, ENetPacket* packet) override {
        switch (StageOf(peer)) {
        case Connected:
            if (IsHello(packet)) {
                SetStage(peer, Greeted);
                QueueEvent(ID_RECEIVED_STATIC_DATA, IdOf(peer->address));
            }
            return false;
        case Greeted:
            return QueueUserData(peer, packet);
        default:
            return false;
        }
    }

    void OnDisconnect(ENetEvent& event) override {
        const Stage stage = StageOf(event.peer);
        SetStage(event.peer, NoConnection);
        if (stage != Connected && stage != Greeted)
            return;
        if (m_nPlayers > 0)
            --m_nPlayers;
        QueueConnectionEnd(event);
    }

    unsigned short m_nAllowed = 0;
    unsigned short m_nPlayers = 0;
    std::vector<std::uint8_t> m_PingResponse;
    std::vector<std::string> m_LocalIPs;
};

class EnetClient final : public RakClientInterface, private EnetPeer {
public:
    EnetClient() : EnetPeer(this) {}
    ~EnetClient() override {
        CloseHost(false, 0);
        if (m_nPingSocket >= 0)
            close(m_nPingSocket);
    }

    // The ping goes out on a plain socket of its own: ENet's host exists only
    // while connecting, and the answers are not ENet datagrams.
    bool PingServer(const char* host, unsigned short serverPort, unsigned short clientPort,
                    bool /*onlyReplyOnAcceptingConnections*/) override {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(serverPort);
        if (!host || !ResolveIPv4(host, to.sin_addr))
            return false;
        if (m_nPingSocket < 0) {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            const int on = 1;
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(clientPort);
            local.sin_addr.s_addr = htonl(INADDR_ANY);
            if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
                bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                close(fd);
                return false;
            }
            m_nPingSocket = fd;
        }
        m_nPingSentTime = RakNet::GetTime();
        return sendto(m_nPingSocket, Platform::Net::OfflinePingRequest,
                      sizeof Platform::Net::OfflinePingRequest, 0,
                      reinterpret_cast<const sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(sizeof Platform::Net::OfflinePingRequest);
    }

    bool Connect(const char* host, unsigned short serverPort, unsigned short clientPort,
                 unsigned int /*depreciated*/, int /*threadSleepTimer*/) override {
        if (!host || m_pHost)
            return false;
        ENetAddress local;
        local.host = ENET_HOST_ANY;
        local.port = clientPort;
        if (!OpenHost(clientPort != 0 ? &local : nullptr, 1))
            return false;
        ENetAddress server;
        server.port = serverPort;
        if (enet_address_set_host(&server, host) != 0) {
            CloseHost(false, 0);
            return false;
        }
        m_pPeer = enet_host_connect(m_pHost, &server, ChannelCount, ProtocolWord);
        if (!m_pPeer) {
            CloseHost(false, 0);
            return false;
        }
        SetStage(m_pPeer, NoConnection);
        ApplyTimeout(m_pPeer, m_nTimeoutMs);
        m_nReason = 0;
        StartService();
        return true;
    }

    bool Send(const BitStream* stream, PacketPriority /*priority*/, PacketReliability reliability,
              char /*orderingChannel*/) override {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_pPeer || StageOf(m_pPeer) != Greeted || m_pPeer->state != ENET_PEER_STATE_CONNECTED)
            return m_pPeer && stream && stream->GetNumberOfBytesUsed() > 0 &&
                   EndingUntold(IdOf(m_pPeer->address));
        return SendTo(m_pPeer, stream, reliability);
    }

    void SetTimeoutTime(unsigned int timeMs) override {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_nTimeoutMs = timeMs;
        if (m_pPeer)
            ApplyTimeout(m_pPeer, timeMs);
    }

    std::uint32_t GetDisconnectReason() const override {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_nReason;
    }

    Packet* Receive() override {
        ReadPongs();
        return NextPacket();
    }
    void DeallocatePacket(Packet* packet) override { Release(packet); }
    void Disconnect(unsigned int blockMs, unsigned char /*orderingChannel*/) override {
        CloseHost(true, blockMs);
        std::lock_guard<std::mutex> lock(m_Lock);
        m_pPeer = nullptr;
    }
    void AttachPlugin(PluginInterface* plugin) override { Attach(plugin); }
    void DetachPlugin(PluginInterface* plugin) override { Detach(plugin); }
    std::uint16_t GetPort() const override { return Port(); }
    bool IsEverythingAcknowledged() const override { return Acknowledged(); }

private:
    void OnConnect(ENetEvent& event) override {
        if (event.peer != m_pPeer)
            return;
        SetStage(m_pPeer, Connected);
        SendHello(m_pPeer);
    }

    bool OnData(ENetPeer* peer, ENetPacket* packet) override {
        if (peer != m_pPeer)
            return false;
        if (StageOf(peer) == Greeted)
            return QueueUserData(peer, packet);
        if (StageOf(peer) == Connected && IsHello(packet)) {
            SetStage(peer, Greeted);
            QueueEvent(ID_CONNECTION_REQUEST_ACCEPTED, IdOf(peer->address));
            QueueEvent(ID_RECEIVED_STATIC_DATA, IdOf(peer->address));
        }
        return false;
    }

    void OnDisconnect(ENetEvent& event) override {
        if (event.peer != m_pPeer)
            return;
        m_nReason = event.data;
        const Stage stage = StageOf(m_pPeer);
        SetStage(m_pPeer, NoConnection);
        // Never greeted by the server: the attempt failed (refused, full or
        // nobody listening).
        if (stage != Greeted)
            QueueEvent(ID_CONNECTION_ATTEMPT_FAILED, IdOf(event.peer->address));
        else
            QueueConnectionEnd(event);
    }

    // Each answer becomes ID_PONG, the time of the ping (little-endian) and
    // the answer's bytes, from its sender.
    void ReadPongs() {
        for (int i = 0; m_nPingSocket >= 0 && i < PongsPerReceive; ++i) {
            std::uint8_t buffer[5 + LongestPong];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = recvfrom(m_nPingSocket, buffer + 5, LongestPong, MSG_TRUNC,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0)
                return;
            if (static_cast<std::size_t>(got) > LongestPong || from.sin_family != AF_INET)
                continue;
            buffer[0] = ID_PONG;
            for (int b = 0; b < 4; ++b)
                buffer[1 + b] = static_cast<std::uint8_t>(m_nPingSentTime >> (8 * b));
            std::lock_guard<std::mutex> lock(m_Lock);
            QueueData(buffer, 5 + static_cast<std::size_t>(got),
                      PlayerID{from.sin_addr.s_addr, ntohs(from.sin_port)});
        }
    }

    ENetPeer* m_pPeer = nullptr;
    unsigned int m_nTimeoutMs = 0;
    std::uint32_t m_nReason = 0;
    int m_nPingSocket = -1;
    unsigned int m_nPingSentTime = 0;
};

} // namespace

RakServerInterface* RakNetworkFactory::GetRakServerInterface() {
    return new EnetServer();
}
RakClientInterface* RakNetworkFactory::GetRakClientInterface() {
    return new EnetClient();
}
void RakNetworkFactory::DestroyRakServerInterface(RakServerInterface* server) {
    delete server;
}
void RakNetworkFactory::DestroyRakClientInterface(RakClientInterface* client) {
    delete client;
}

unsigned int RakNet::GetTime() {
    using namespace std::chrono;
    return static_cast<unsigned int>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const char* PlayerIDToDottedIP(PlayerID playerId) {
    static thread_local char text[INET_ADDRSTRLEN];
    in_addr address{};
    address.s_addr = playerId.binaryAddress;
    if (!inet_ntop(AF_INET, &address, text, sizeof text))
        text[0] = '\0';
    return text;
}

namespace Platform::Net {

bool QueryOfflinePing(const char* host, std::uint16_t port, int timeoutMs,
                      std::vector<std::uint8_t>& reply) {
    reply.clear();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (!host || inet_pton(AF_INET, host, &to.sin_addr) != 1)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (sendto(fd, OfflinePingRequest, sizeof OfflinePingRequest, 0,
               reinterpret_cast<const sockaddr*>(&to),
               sizeof to) == static_cast<ssize_t>(sizeof OfflinePingRequest)) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, timeoutMs) > 0) {
            std::uint8_t buffer[2048];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got >= 0) {
                reply.assign(buffer, buffer + got);
                answered = true;
            }
        }
    }
    close(fd);
    return answered;
}

} // namespace Platform::Net
