// The joining player's endpoint of a two-player game: a library client
// connected to the host, its connection events, the client half of the load
// handshake and one frame's messages per update.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Base/BL_Singleton.h"
#include "Net/BL_NetSession.h"

class BLNetClient : public BLNetSession, public BLSingleton {
public:
    static constexpr int GamePort = 28000;
    // The port StartClient connects to (tests move it off the game port).
    static inline int s_iPort = GamePort;
    static constexpr int RunningState = 10;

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

    // The library client runs: messages go to the network.
    bool IsLive() const { return m_pPeer != nullptr; }

    RakClientInterface* m_pPeer = nullptr;
    int m_iSide = 0; // the local player's side value: 0 plays the humans

    static inline BLNetClient* s_pInstance = nullptr;

protected:
    // The library client; tests hand in their own.
    virtual RakClientInterface* CreatePeer();
    bool SendPacket(const BitStream& stream, bool reliable) override;

private:
    // At most this many messages wait for a level load; more is a flood.
    static constexpr std::size_t MaxHeldMessages = 2 * MaxMessages;

    // The host's messages that came behind the level to load wait until it
    // is loaded: the load would sweep away the units they create.
    void HoldMessage(const Packet& packet);
    void HandleHeldMessages();
    std::vector<std::vector<std::uint8_t>> m_HeldMessages;
    // The host's messages past the handshake; false for ids not in the table.
    bool HandleHostMessage(BitStream& reader, int messageId);
};

inline BLNetClient*& g_pBLNetClient = BLNetClient::s_pInstance;
