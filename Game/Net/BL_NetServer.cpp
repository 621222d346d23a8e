/*
 * Runs the host's end of a two-machine match as a numbered state machine. Packets arrive through
 * the OnReceive plugin callback, which follows connection events itself and passes the stored
 * client's game messages to HandleMessage; Update pumps the peer, performs the steps that wait for
 * a frame, and sends the queued messages last. A normal start goes from listening (3) through
 * connection (4), hello (5 to 7), level loaded (9, 10) and ready (11, 12). A lost client leads
 * through 13 or 14 back to 3.
 */
#include "Net/BL_NetServer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Match/BL_MatchNet.h"
#include "Net/BL_NetEndpoint.h"
#include "Net/BL_NetMessages.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"

namespace {

constexpr int UIStateConnectionLost = 22;
constexpr int UIStateLeaving = 31;

float GameTime() {
    return g_pBLTimer ? g_pBLTimer->m_fGameTime : 0.0f;
}

} // namespace

BLNetServer::BLNetServer() {
    // The shared instance pointer and the settings lock last as long as this object; the
    // destructor undoes both.
    Attach(s_pInstance, this);
    g_GameSettings.LockForNetworkGame();
}

BLNetServer::~BLNetServer() {
    g_GameSettings.UnlockAfterNetworkGame();
    if (m_pPeer) {
        SetState(15);
        m_pPeer->Disconnect(500, 0);
        // The plugin is detached before the interface is destroyed, so the library holds no
        // pointer to this object while it shuts down.
        m_pPeer->DetachPlugin(this);
        RakNetworkFactory::DestroyRakServerInterface(m_pPeer);
        m_pPeer = nullptr;
        SetState(16);
    }
    Detach(s_pInstance, this);
}

RakServerInterface* BLNetServer::CreatePeer() {
    return RakNetworkFactory::GetRakServerInterface();
}

bool BLNetServer::Start(int port, int players, const std::string& data) {
    if (m_pPeer)
        return false;
    m_pPeer = CreatePeer();
    if (!m_pPeer)
        return false;
    // Attached before the peer starts, so that the first connection events already reach
    // OnReceive.
    m_pPeer->AttachPlugin(this);
    SetState(2);
    // The range is tested before the cast to 16 bits, which would turn port 70000 into 4464.
    if (port < 0 || port > 0xFFFF || players < 1 ||
        !m_pPeer->Start(static_cast<unsigned short>(players), 0, static_cast<unsigned short>(port),
                        nullptr)) {
        SetState(1);
        BLNetEndpoint::ReportFatal("Can't start Server on port " + std::to_string(port));
        return false;
    }
    m_sDescription = data;
    // The description as a 32-bit length and the characters, no terminator.
    std::vector<char> response(4 + data.size());
    // The length is copied in this machine's byte order. The description "Veltara" gives 11 bytes:
    // 4 for the length and 7 characters.
    const std::uint32_t length = static_cast<std::uint32_t>(data.size());
    std::memcpy(response.data(), &length, 4);
    std::memcpy(response.data() + 4, data.data(), data.size());
    m_pPeer->SetOfflinePingResponse(response.data(), static_cast<unsigned int>(response.size()));
    SetState(3);
    return true;
}

bool BLNetServer::SendPacket(const BitStream& stream, bool reliable) {
    if (!m_pPeer)
        return BLNetPacketPools::SendPacket(stream, reliable);
    // Reliable messages arrive in sending order; of the unreliable ones, those overtaken by a
    // newer one are discarded by the receiver. The packet goes to the stored client alone, not to
    // every connection.
    return m_pPeer->Send(&stream, HIGH_PRIORITY, reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED,
                         0, m_RemotePeer, false);
}

void BLNetServer::SendGameTime() {
    const float now = GameTime();
    if (BitStream* stream = BeginMessage(93, ImmediateReliable)) {
        stream->Write(now);
        FlushImmediate();
        BLNetMessages::LogMessage("Sent IDS_GAME_TIME, time : " + std::to_string(now));
    }
    // Noted even when no stream was available, so the next try waits a full ClockInterval instead
    // of coming with each update.
    m_fLastClockTime = now;
}

void BLNetServer::ResetPeer() {
    // A client lost during a match leaves the level to this machine alone.
    const bool running = m_iState == RunningState || m_iState == 11;
    // A lost connection may already have moved the state to 14 before the close is reported, so
    // the previous state is tested as well. This must happen before SetState(13) below. Once
    // m_bMatchLost is set, OnReceive accepts no new client's static data.
    if (running || (m_iState == 14 && m_iPrevState == RunningState))
        m_bMatchLost = true;
    BLNetPacketPools::ResetPeer();
    m_iRemotePeerId = UnassignedId;
    SetState(13);
}

void BLNetServer::OnCloseConnection(RakPeerInterface* /*peer*/, PlayerID playerId) {
    // Only the stored client's leaving ends the match (or a client that left
    // before its static data came); a turned-away second client changes
    // nothing.
    if (playerId == m_RemotePeer || (!HasRemotePeer() && m_iState == 4))
        ResetPeer();
}

PluginReceiveResult BLNetServer::OnReceive(RakPeerInterface* peer, Packet* packet) {
    // Each path ends with the same result: the packet is consumed here and the library frees it,
    // so no handler may keep a pointer into its data.
    if (!IsReadable(peer, packet, "Possible network intrusion on Server! Game halted."))
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    const int id = packet->data[0];
    switch (id) {
    case ID_NEW_INCOMING_CONNECTION:
        // Only a listening host moves on; a further connection during a match gets its timeout but
        // leaves the state alone.
        if (m_iState == 3)
            SetState(4);
        if (m_pPeer)
            m_pPeer->SetTimeoutTime(s_nTimeoutMs, packet->playerId);
        break;
    case ID_CONNECTION_LOST:
        if (packet->playerId == m_RemotePeer || !HasRemotePeer())
            SetState(14);
        break;
    case ID_RECEIVED_STATIC_DATA:
        // The peer is stored before the hello is sent, because a message begun without a remote
        // peer goes into the scratch stream and never leaves.
        if (m_iState == 4 && !m_bMatchLost) {
            SetState(5);
            m_RemotePeer = packet->playerId;
            m_iRemotePeerId = 0;
            SendImmediate(82);
        }
        break;
    case ID_TIMESTAMP:
        BLNetEndpoint::LogDropped("NetServer", id, "timestamped packets are not used");
        break;
    default:
        // Ids that are not game messages are ignored without a log line; game messages from anyone
        // but the stored client are logged and dropped.
        if (BLNetEndpoint::GameMessageId(*packet) < 0)
            break;
        if (!HasRemotePeer() || packet->playerId != m_RemotePeer)
            BLNetEndpoint::LogDropped("NetServer", id, "not from the connected client");
        else
            HandleMessage(packet);
        break;
    }
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void BLNetServer::HandleMessage(Packet* packet) {
    if (!packet || !packet->data || packet->length == 0)
        return;
    const int id = packet->data[0];
    // The reader starts behind the id byte and points to the message body only; a packet of one
    // byte gives an empty reader.
    BitStream reader(packet->data + 1, packet->length - 1);
    HandleCommonMessage(reader, id);
    switch (id) {
    case 143: // the client answered the hello
        // The answer may come before this update has sent the second 82:
        // the first one is already out while the packets of the same update
        // are still being read. Ignored then, it would never come again.
        if (m_iState == 5 || m_iState == 6)
            SetState(7);
        break;
    case 144: // the client's level is loaded
        // Accepted in state 9 only, so a repeated answer does not restart the exchange.
        if (m_iState == 9) {
            SendImmediate(84);
            m_nLoadedUpdates = 0;
            SetState(10);
        }
        break;
    case 145: // the client is ready
        // The state leaves 10 at once, so a second 145 cannot start the match twice. The client
        // gets the start message first and the game time after it.
        if (m_iState == 10) {
            SetState(11);
            SendImmediate(85);
            SetState(12);
            SendGameTime();
            BLNetEndpoint::SetWorldReady();
        }
        break;
    default:
        HandleClientMessage(reader, id);
        break;
    }
}

void BLNetServer::Update() {
    if (m_iState == RunningState && GameTime() - m_fLastClockTime >= ClockInterval)
        SendGameTime();
    // Receive() drives the OnReceive callback, where the packets are handled; whatever it still
    // returns is only freed. This runs before the state switch, so a change caused by a packet is
    // acted on in the same update.
    if (m_pPeer)
        while (Packet* packet = m_pPeer->Receive())
            m_pPeer->DeallocatePacket(packet);
    switch (m_iState) {
    case 14:
        SetState(3);
        break;
    case 13: {
        SetState(3);
        // The connection-lost box is left out in the main menu and when the player is already
        // leaving.
        if (!g_GameSettings.IsMainMenu && g_pBLGameUI &&
            g_pBLGameUI->GetState() != UIStateLeaving) {
            g_pBLGameUI->SetState(UIStateConnectionLost);
            if (const BLUITemplate* box =
                    g_pBLGameUI->FindUITemplate("HUDTxtMsgBoxConnectionLost", false))
                g_pBLGameUI->ShowMessageBox(box->Text, 0);
        }
        break;
    }
    case 5:
        SendImmediate(82);
        SetState(6);
        break;
    case 10:
        // 84 repeats every 4th update until the client answers.
        if (++m_nLoadedUpdates > 3) {
            SendImmediate(84);
            m_nLoadedUpdates = 0;
        }
        break;
    default:
        break;
    }
    // Sent last, so messages queued by this update's handlers leave in the same update.
    FlushPools();
}

int BLNetServerSide(int fallback) {
    return g_pBLNetServer ? g_pBLNetServer->m_iSide : fallback;
}

bool BLNetServerHasPeer() {
    // The id is 0 from the client's static data until ResetPeer, so a client that has merely
    // connected does not count yet.
    return g_pBLNetServer && g_pBLNetServer->m_iRemotePeerId >= 0;
}
