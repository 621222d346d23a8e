/*
 * Runs the client's end of a network match, from connecting to the host to applying its messages.
 * Update drives it: it replays held messages, then pumps RakNet, whose Receive calls OnReceive,
 * and flushes the outgoing pools last. m_iState guards the handshake, so a message that comes at
 * the wrong step or twice is ignored: 2 while connecting, 3 once accepted, 4 when the host is
 * known, 6 after its hello, 9 when the loaded level is confirmed and 10 in play. Game messages
 * that arrive during a level load wait in m_HeldMessages, so their order is kept.
 */
#include "Net/BL_NetClient.h"

#include <cmath>
#include <string>

#include "Foundation/Base/BL_AppShell.h"
#include "Foundation/Base/BL_GameState.h"
#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Timer.h"
#include "Simulation/Match/BL_MatchNet.h"
#include "Net/BL_NetEndpoint.h"
#include "Foundation/Base/BL_NetFields.h"
#include "Net/BL_NetMessages.h"
#include "UI/Frame/BL_GameUI.h"
#include "UI/Frame/BL_UITemplate.h"

namespace {

// These are states of g_pBLGameUI, numbered apart from m_iState.
constexpr int UIStateConnectionLost = 22;
constexpr int UIStateLeaving = 31;

// Without a game state no load counts as pending, and messages are handled at once.
bool LevelLoadPending() {
    return g_pGameState && g_pGameState->LevelLoadPending();
}

} // namespace

BLNetClient::BLNetClient() {
    Attach(s_pInstance, this);
    // The settings stay locked for the life of this object, not of the connection; the destructor
    // unlocks them.
    g_GameSettings.LockForNetworkGame();
}

BLNetClient::~BLNetClient() {
    g_GameSettings.UnlockAfterNetworkGame();
    if (m_pPeer) {
        // Disconnect may block for up to 300 ms so that the host can be told. The plugin is
        // detached before the interface is destroyed, because RakNet holds a plain pointer to this
        // object.
        m_pPeer->Disconnect(300, 0);
        m_pPeer->DetachPlugin(this);
        RakNetworkFactory::DestroyRakClientInterface(m_pPeer);
        m_pPeer = nullptr;
    }
    Detach(s_pInstance, this);
}

RakClientInterface* BLNetClient::CreatePeer() {
    return RakNetworkFactory::GetRakClientInterface();
}

bool BLNetClient::Connect(const std::string& host, int port) {
    if (!m_pPeer)
        m_pPeer = CreatePeer();
    // The range is checked before the cast, which would turn 65536 into port 0. A true result
    // means only that the attempt has started; OnReceive learns whether the host accepted it.
    if (!m_pPeer || port <= 0 || port > 0xFFFF ||
        !m_pPeer->Connect(host.c_str(), static_cast<unsigned short>(port), 0, 0, 0))
        return false;
    m_pPeer->AttachPlugin(this);
    SetState(2);
    return true;
}

bool BLNetClient::SendPacket(const BitStream& stream, bool reliable) {
    if (!m_pPeer)
        return BLNetPacketPools::SendPacket(stream, reliable);
    // Reliable packets arrive in order; unreliable sequenced ones may be lost, and late ones are
    // discarded.
    return m_pPeer->Send(&stream, HIGH_PRIORITY, reliable ? RELIABLE_ORDERED : UNRELIABLE_SEQUENCED,
                         0);
}

void BLNetClient::ResetPeer() {
    BLNetPacketPools::ResetPeer();
    // Messages held from the old host must not be replayed after the connection is gone. State 13
    // leaves the player's notice to the next Update.
    m_HeldMessages.clear();
    m_iRemotePeerId = UnassignedId;
    SetState(13);
}

void BLNetClient::OnCloseConnection(RakPeerInterface* /*peer*/, PlayerID /*playerId*/) {
    ResetPeer();
}

PluginReceiveResult BLNetClient::OnReceive(RakPeerInterface* peer, Packet* packet) {
    if (!IsReadable(peer, packet, "Possible network intrusion on Client! Game halted."))
        return RR_STOP_PROCESSING_AND_DEALLOCATE;
    const int id = packet->data[0];
    switch (id) {
    case ID_CONNECTION_REQUEST_ACCEPTED:
        if (m_iState == 2)
            SetState(3);
        if (m_pPeer)
            m_pPeer->SetTimeoutTime(s_nTimeoutMs);
        break;
    case ID_CONNECTION_ATTEMPT_FAILED:
        SetState(1);
        break;
    case ID_CONNECTION_LOST:
        SetState(14);
        break;
    case ID_RECEIVED_STATIC_DATA:
        // Static data counts only in state 3, so the first sender becomes the host and a later
        // packet cannot replace it.
        if (m_iState == 3) {
            SetState(4);
            m_RemotePeer = packet->playerId;
            m_iRemotePeerId = 0;
        }
        break;
    case ID_TIMESTAMP:
        BLNetEndpoint::LogDropped("NetClient", id, "timestamped packets are not used");
        break;
    default:
        if (BLNetEndpoint::GameMessageId(*packet) < 0)
            break;
        // Messages also queue while older ones are still held, even if the load is over; otherwise
        // a new message would overtake them.
        if (!HasRemotePeer() || packet->playerId != m_RemotePeer)
            BLNetEndpoint::LogDropped("NetClient", id, "not from the host");
        else if (LevelLoadPending() || !m_HeldMessages.empty())
            HoldMessage(*packet);
        else
            HandleMessage(packet);
        break;
    }
    return RR_STOP_PROCESSING_AND_DEALLOCATE;
}

void BLNetClient::HandleMessage(Packet* packet) {
    if (!packet || !packet->data || packet->length == 0)
        return;
    const int id = packet->data[0];
    // The reader starts after the id byte, so a message of one byte gives an empty stream.
    BitStream reader(packet->data + 1, packet->length - 1);
    HandleCommonMessage(reader, id);
    switch (id) {
    case 82: // the host's hello; it comes twice, the first one counts
        if (m_iState == 4) {
            SetState(5);
            SendImmediate(143);
            SetState(6);
        }
        break;
    case 83: { // the level to load and the side the host plays
        if (m_iState != 6)
            break;
        std::string level, side;
        if (!BLNetReadString(reader, level) || !BLNetReadString(reader, side)) {
            BLNetEndpoint::LogDropped("NetClient", id, "truncated");
            break;
        }
        if (level.empty()) {
            BLNetEndpoint::ReportFatal("NetClient: received empty level name to load");
            break;
        }
        // The client takes the side the host does not play.
        const bool localHumans = !side.empty() && side != "human";
        // An empty side is treated like "human": localHumans is false for both and true for any
        // other text.
        if (g_pAppShell)
            g_pAppShell->RequestLoadLevel(level, false, localHumans);
        break;
    }
    case 84: // the host's level is loaded; repeated until answered
        if (m_iState == 8) {
            SendImmediate(145);
            SetState(9);
        }
        break;
    case 85: // the match starts
        if (m_iState == 9) {
            SetState(10);
            BLNetEndpoint::SetWorldReady();
        }
        break;
    case 93: { // the host's game clock
        float time = 0.0f;
        // The clock is overwritten only by a finite value, so NaN or infinity leaves the old time
        // in place.
        if (!reader.Read(time) || !std::isfinite(time)) {
            BLNetEndpoint::LogDropped("NetClient", id, "no finite game time");
            break;
        }
        if (g_pBLTimer)
            g_pBLTimer->m_fGameTime = time;
        BLNetMessages::LogMessage("Got IDS_GAME_TIME, time : " + std::to_string(time));
        break;
    }
    default:
        HandleHostMessage(reader, id);
        break;
    }
}

void BLNetClient::HoldMessage(const Packet& packet) {
    // When the queue is full the newest message is dropped, and those already waiting keep their
    // order.
    if (m_HeldMessages.size() >= MaxHeldMessages) {
        BLNetEndpoint::LogDropped("NetClient", packet.data[0], "too many messages during a load");
        return;
    }
    // The bytes are copied because RakNet frees the packet once OnReceive returns.
    m_HeldMessages.emplace_back(packet.data, packet.data + packet.length);
}

void BLNetClient::HandleHeldMessages() {
    std::size_t next = 0;
    // A held message may ask for another load: the rest waits again.
    for (; next < m_HeldMessages.size() && !LevelLoadPending(); ++next) {
        // The packet built below points into this vector's bytes, so a handler must not add to or
        // clear m_HeldMessages during the replay.
        std::vector<std::uint8_t>& bytes = m_HeldMessages[next];
        Packet packet;
        packet.playerId = m_RemotePeer;
        packet.data = bytes.data();
        packet.length = static_cast<unsigned int>(bytes.size());
        packet.bitSize = packet.length * 8;
        HandleMessage(&packet);
    }
    // Only handled messages go. With three held and the second asking for a load, next stops at 2
    // and the third stays.
    m_HeldMessages.erase(m_HeldMessages.begin(),
                         m_HeldMessages.begin() + static_cast<std::ptrdiff_t>(next));
}

void BLNetClient::Update() {
    HandleHeldMessages();
    if (m_pPeer)
        while (Packet* packet = m_pPeer->Receive())
            m_pPeer->DeallocatePacket(packet);
    // Going back to state 2 makes the notice appear once per reset. A player who is already
    // leaving does not see it.
    if (m_iState == 13) {
        SetState(2);
        if (g_pBLGameUI && g_pBLGameUI->GetState() != UIStateLeaving) {
            g_pBLGameUI->SetState(UIStateConnectionLost);
            if (const BLUITemplate* box =
                    g_pBLGameUI->FindUITemplate("HUDTxtMsgBoxConnectionLost", false))
                g_pBLGameUI->ShowMessageBox(box->Text, 0);
        }
    }
    FlushPools();
}

int BLNetClientSide(int fallback) {
    // The caller's fallback is the answer whenever no client object exists.
    return g_pBLNetClient ? g_pBLNetClient->m_iSide : fallback;
}
