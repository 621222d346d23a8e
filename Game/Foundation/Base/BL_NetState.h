// The network game as the floors under the application object see it: the
// mode (0 single player, 1 server, 2 client), the server's data and whether
// the peer is there. The application object implements it.
#pragma once

#include <string>

class BLNetState {
public:
    virtual bool IsNetGame() const = 0;
    virtual bool IsServer() const = 0;
    virtual bool IsRemotePlayerConnected() const = 0;
    virtual bool IsLocalSideZero() const = 0;

    int BLNetMode = 0;
    std::string m_strServerData;

protected:
    BLNetState() = default;
    ~BLNetState() = default;
};

// Set while the application object lives.
extern BLNetState* g_pNetState;

class BitStream;

// A message on the endpoint of the current network mode (the host's with
// mode 1, the client's with mode 2); null outside network games. The network
// endpoints carry them out.
BitStream* BLNetBeginMessage(int messageId, int sendMode);
void BLNetFlushImmediate();
