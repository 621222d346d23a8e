// What the host's and the joining player's endpoints both keep of their one
// connection: its state and the one before, the remote peer's id, and the
// checks every received packet passes first.
#pragma once

#include "Net/BL_NetPacketPools.h"

class BLNetSession : public BLNetPacketPools, public PluginInterface {
public:
    static constexpr int UnassignedId = -1;
    static constexpr unsigned int DefaultTimeoutMs = 30000;
    // A connection silent this long is dropped (tests shorten it).
    static inline unsigned int s_nTimeoutMs = DefaultTimeoutMs;

    int GetState() const { return m_iState; }
    int GetRemotePeerId() const { return m_iRemotePeerId; }
    // A remote peer is connected.
    bool IsPeerAssigned() const { return m_iRemotePeerId != UnassignedId; }
    void SetState(int state) {
        m_iPrevState = m_iState;
        m_iState = state;
    }

    int m_iPrevState = 0;
    int m_iState = 0;
    // 0 while the peer is stored in m_RemotePeer, UnassignedId otherwise.
    int m_iRemotePeerId = UnassignedId;

protected:
    // The message, sent reliably without waiting for the frame's flush.
    void SendImmediate(int messageId);
    // False when the packet holds nothing to read; a packet without a peer
    // cannot come from the library and is reported as fatal with the text.
    static bool IsReadable(const RakPeerInterface* peer, const Packet* packet,
                           const char* intrusion);
};
