// The host's endpoint of a two-player game: a library server for one remote
// player, its connection events, the host half of the load handshake, the
// client's game clock and one frame's messages per update.
#pragma once

#include <string>

#include "Foundation/Base/BL_Singleton.h"
#include "Net/BL_NetSession.h"

class BLNetServer : public BLNetSession, public BLSingleton {
public:
    static constexpr int GamePort = 28000;
    // The port StartServer listens on (tests move it off the game port).
    static inline int s_iPort = GamePort;
    static constexpr int RunningState = 12;
    static constexpr float ClockInterval = 5.0f; // seconds of game time between 93s

    BLNetServer();
    ~BLNetServer() override;

    // Listens on port for players clients; unconnected pings get data as a
    // 32-bit length and the characters. False (state 1, reported) when the
    // library cannot start.
    virtual bool Start(int port, int players, const std::string& data);
    // Once per frame before the world update: the clock, the received
    // packets, the state's own step, then the frame's messages.
    void Update() override;
    void HandleMessage(Packet* packet) override;
    void ResetPeer() override;
    // Message 93: the game time, sent at once.
    void SendGameTime();

    PluginReceiveResult OnReceive(RakPeerInterface* peer, Packet* packet) override;
    void OnCloseConnection(RakPeerInterface* peer, PlayerID playerId) override;

    // The library server runs: messages go to the network.
    bool IsLive() const { return m_pPeer != nullptr; }

    RakServerInterface* m_pPeer = nullptr;
    int m_iSide = 1;               // the local player's side value: 0 plays the humans
    float m_fLastClockTime = 0.0f; // game time of the last 93
    int m_nLoadedUpdates = 0;      // updates in state 10 since the last 84
    // Once a client was lost during a match, no other takes its place.
    bool m_bMatchLost = false;
    // The host description unconnected pings and message 163 get.
    std::string m_sDescription;

    static inline BLNetServer* s_pInstance = nullptr;

protected:
    // The library server; tests hand in their own.
    virtual RakServerInterface* CreatePeer();
    bool SendPacket(const BitStream& stream, bool reliable) override;

private:
    // The client's messages past the handshake; false for ids not in the table.
    bool HandleClientMessage(BitStream& reader, int messageId);
};

inline BLNetServer*& g_pBLNetServer = BLNetServer::s_pInstance;
