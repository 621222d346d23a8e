// The joining player's endpoint of a two-player game: a library client
// connected to the host, its connection events, the client half of the load
// handshake and one frame's messages per update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "App/Base/BL_Singleton.h"
#include "Net/BL_NetPacketPools.h"

class BLNetClient : public BLNetPacketPools, public PluginInterface, public BLSingleton {
public:
    static constexpr int GamePort = 28000;
    // The port StartClient connects to (tests move it off the game port).
    static inline int s_iPort = GamePort;
    static constexpr int RunningState = 10;
    static constexpr int UnassignedId = -1;

    BLNetClient();
    ~BLNetClient() override;

    // Starts connecting to host:port; false when the library refuses (the
    // state stays as it was).
    virtual bool Connect(const std::string& host, int port);
    void Update() override;
    void HandleMessage(Packet* packet) override;
    void ResetPeer() override;

    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;
    void OnCloseConnection(RakPeerInterface* peer, PlayerID playerId) override;

    int GetState() const { return m_iState; }
    int GetRemotePeerId() const { return m_iRemotePeerId; }
    // A remote peer is connected.
    bool IsPeerAssigned() const { return m_iRemotePeerId != UnassignedId; }
    // The library client runs: messages go to the network.
    bool IsLive() const { return m_pPeer != nullptr; }
    void SetState(int state);

    RakClientInterface* m_pPeer = nullptr;
    int m_iPrevState = 0;
    int m_iState = 0;
    // 0 while the host is stored in m_RemotePeer, UnassignedId otherwise.
    int m_iRemotePeerId = UnassignedId;
    int m_iSide = 0; // the local player's side value: 0 plays the humans

    static inline BLNetClient* s_pInstance = nullptr;

protected:
    // The library client; tests hand in their own.
    virtual RakClientInterface* CreatePeer();
    bool SendPacket(const BitStream& stream, bool reliable) override;

private:
    // At most this many messages wait for a level load; more is a flood.
    static constexpr std::size_t MaxHeldMessages = 2 * MaxMessages;

    void SendImmediate(int messageId);
    // The host's messages that came behind the level to load wait until it
    // is loaded: the load would sweep away the units they create.
    void HoldMessage(const Packet& packet);
    void HandleHeldMessages();
    std::vector<std::vector<std::uint8_t>> m_HeldMessages;
    // The host's messages past the handshake; false for ids not in the table.
    bool HandleHostMessage(BitStream& reader, int messageId);
};

inline BLNetClient*& g_pBLNetClient = BLNetClient::s_pInstance;
