// The outgoing side of a network endpoint: one frame's messages in two fixed
// pools (reliable and unreliable, 8000 streams each, reused by index) and one
// immediate packet. A message is begun with its id and a sending mode; the
// pools leave together at the end of the endpoint's update, the immediate
// packet when its sender flushes it. The host and client endpoints derive
// from this class and send through their peer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Foundation/Base/BL_NetSendModes.h"
#include "Foundation/Base/BL_NetState.h"
#include "Net/BL_BitStream.h"
#include "Net/RakPeer.h"

class BLNetPacketPools {
public:
    static constexpr int MaxMessages = 8000;                  // a pool's messages a frame
    static constexpr int Reliable = BLNetSendModes::Reliable; // the reliable bit of a sending mode
    // The four sending modes; any other begins nothing.
    static constexpr int PoolUnreliable = BLNetSendModes::PoolUnreliable;
    static constexpr int PoolReliable = BLNetSendModes::PoolReliable;
    static constexpr int ImmediateUnreliable = BLNetSendModes::ImmediateUnreliable;
    static constexpr int ImmediateReliable = BLNetSendModes::ImmediateReliable;
    enum Pool { ReliableFrame, UnreliableFrame, ImmediatePacket, PoolCount };

    BLNetPacketPools();
    virtual ~BLNetPacketPools();
    BLNetPacketPools(const BLNetPacketPools&) = delete;
    BLNetPacketPools& operator=(const BLNetPacketPools&) = delete;

    virtual void Update() {}
    virtual void HandleMessage(Packet* /*packet*/) {}
    // Sends both pools, the reliable one first, each in begin order.
    virtual void FlushPools();
    // The stream to write the body into (its id already written), or null for
    // an unknown mode or a full pool. Without a remote peer the stream is a
    // scratch one whose contents are never sent.
    virtual BitStream* BeginMessage(int messageId, int sendMode);
    // Sends the pending immediate packet, if any.
    virtual void FlushImmediate();
    virtual bool HasRemotePeer() const { return m_RemotePeer != UNASSIGNED_PLAYER_ID; }
    // The connection closed: this frame's messages and the peer are forgotten.
    virtual void ResetPeer();
    // The messages both ends handle; other ids return at once without reading.
    virtual void HandleCommonMessage(BitStream& reader, int messageId);

    // Messages of a pool not yet sent, as bytes, oldest first (the immediate
    // pool holds the pending packet).
    std::vector<std::vector<std::uint8_t>> Messages(Pool pool) const;
    int UsedCount(Pool pool) const;
    // Empties both pools, the pending packet and the sent record.
    void Clear();

    // The pools messages go to on the host and the client while their
    // endpoint runs no library peer; they keep every message (a peer is
    // always assumed) and record what they send.
    static BLNetPacketPools& Host();
    static BLNetPacketPools& Client();

    PlayerID m_RemotePeer = UNASSIGNED_PLAYER_ID;
    // What was sent through the recording transport, and the flush calls.
    std::deque<BitStream> m_Flushed;
    int m_nFlushes = 0;

protected:
    // Hands one message to the transport; false when it was refused. This
    // one records it.
    virtual bool SendPacket(const BitStream& stream, bool reliable);

private:
    void SendOrReport(const BitStream& stream, bool reliable);

    std::unique_ptr<BitStream[]> m_ReliablePool;
    int m_nNextFramePacketsUsed_REL = 0;
    std::unique_ptr<BitStream[]> m_UnreliablePool;
    int m_nNextFramePacketsUsed_UNREL = 0;
    BitStream m_Immediate;
    bool m_bImmediatePending = false;
    bool m_bImmediateReliable = false;
};
