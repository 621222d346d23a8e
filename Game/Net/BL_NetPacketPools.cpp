/*
 * Queues outgoing messages and hands them to a transport, which in this base class only records
 * them. Senders call BLNetBeginMessage, which picks the pools by network mode, write the body into
 * the returned stream, and for an immediate mode call BLNetFlushImmediate; pooled messages wait
 * for FlushPools. Both paths end in the virtual SendPacket, which an endpoint overrides to reach
 * its peer. A returned stream belongs to the pools and is reused, so it must be filled before the
 * next flush and not kept.
 */
#include "Net/BL_NetPacketPools.h"

#include "Foundation/Base/BL_NetState.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"
#include "Net/BL_NetClient.h"
#include "Net/BL_NetServer.h"

namespace {

void ReportFatal(const char* text) {
    BL_Util::GetMainLog().Error("%s", text);
    Zelkor::ZK.FatalError(text, "Error");
}

} // namespace

BLNetPacketPools::BLNetPacketPools()
    : m_ReliablePool(new BitStream[MaxMessages]), m_UnreliablePool(new BitStream[MaxMessages]) {}

BLNetPacketPools::~BLNetPacketPools() = default;

BitStream* BLNetPacketPools::BeginMessage(int messageId, int sendMode) {
    // With no peer the caller still gets a stream, so it needs no special path. Pending is
    // cleared, so a following FlushImmediate sends nothing, and no message id is written.
    if (!HasRemotePeer()) {
        m_Immediate.Reset();
        m_bImmediatePending = false;
        return &m_Immediate;
    }
    switch (sendMode) {
    case PoolUnreliable:
    case PoolReliable: {
        const bool reliable = (sendMode & Reliable) != 0;
        int& used = reliable ? m_nNextFramePacketsUsed_REL : m_nNextFramePacketsUsed_UNREL;
        if (used >= MaxMessages) {
            // The pool never grows: the message is lost, and the caller gets
            // nothing to write into.
            ReportFatal(reliable ? "m_nNextFramePacketsUsed_REL<BL_MAX_NET_PACKETS"
                                 : "m_nNextFramePacketsUsed_UNREL<BL_MAX_NET_PACKETS");
            return nullptr;
        }
        // The count is raised through the reference, and its old value is the slot: the first
        // message of a frame takes stream 0 and leaves the count at 1.
        BitStream& stream = (reliable ? m_ReliablePool : m_UnreliablePool)[used++];
        stream.Reset();
        stream.Write(static_cast<std::uint8_t>(messageId));
        return &stream;
    }
    case ImmediateUnreliable:
    case ImmediateReliable:
        // There is only one immediate stream, so an earlier packet that its sender has not flushed
        // goes out now; the Reset below would otherwise erase it.
        if (m_bImmediatePending)
            FlushImmediate();
        m_Immediate.Reset();
        m_Immediate.Write(static_cast<std::uint8_t>(messageId));
        m_bImmediatePending = true;
        m_bImmediateReliable = (sendMode & Reliable) != 0;
        return &m_Immediate;
    default:
        return nullptr;
    }
}

void BLNetPacketPools::FlushImmediate() {
    // Counts the calls, including those that find nothing pending.
    ++m_nFlushes;
    if (!m_bImmediatePending)
        return;
    // Cleared before sending, so a refused packet is reported once and not tried again by the next
    // flush.
    m_bImmediatePending = false;
    SendOrReport(m_Immediate, m_bImmediateReliable);
}

// A refused message is reported and then discarded like the others. The counts return to zero
// while the streams stay allocated for the next frame.
void BLNetPacketPools::FlushPools() {
    for (int i = 0; i < m_nNextFramePacketsUsed_REL; ++i) {
        SendOrReport(m_ReliablePool[i], true);
        m_ReliablePool[i].Reset();
    }
    m_nNextFramePacketsUsed_REL = 0;
    for (int i = 0; i < m_nNextFramePacketsUsed_UNREL; ++i) {
        SendOrReport(m_UnreliablePool[i], false);
        m_UnreliablePool[i].Reset();
    }
    m_nNextFramePacketsUsed_UNREL = 0;
}

// Only the counts are cleared here; BeginMessage resets each stream when it is used again. The
// sent record stays, unlike in Clear().
void BLNetPacketPools::ResetPeer() {
    m_nNextFramePacketsUsed_REL = 0;
    m_nNextFramePacketsUsed_UNREL = 0;
    m_bImmediatePending = false;
    m_RemotePeer = UNASSIGNED_PLAYER_ID;
}

bool BLNetPacketPools::SendPacket(const BitStream& stream, bool /*reliable*/) {
    // This stores a copy, which is needed because FlushPools resets the original stream right
    // after sending.
    m_Flushed.push_back(stream);
    return true;
}

void BLNetPacketPools::SendOrReport(const BitStream& stream, bool reliable) {
    if (!SendPacket(stream, reliable))
        ReportFatal("bRes");
}

std::vector<std::vector<std::uint8_t>> BLNetPacketPools::Messages(Pool pool) const {
    std::vector<std::vector<std::uint8_t>> messages;
    if (pool == ImmediatePacket) {
        if (m_bImmediatePending)
            messages.push_back(m_Immediate.GetData());
        return messages;
    }
    const BitStream* streams =
        pool == ReliableFrame ? m_ReliablePool.get() : m_UnreliablePool.get();
    for (int i = 0; i < UsedCount(pool); ++i)
        messages.push_back(streams[i].GetData());
    return messages;
}

int BLNetPacketPools::UsedCount(Pool pool) const {
    switch (pool) {
    case ReliableFrame:
        return m_nNextFramePacketsUsed_REL;
    case UnreliableFrame:
        return m_nNextFramePacketsUsed_UNREL;
    case ImmediatePacket:
        return m_bImmediatePending ? 1 : 0;
    default:
        return 0;
    }
}

// The remote peer is kept, unlike in ResetPeer(), so recording pools go on accepting messages
// afterwards.
void BLNetPacketPools::Clear() {
    m_nNextFramePacketsUsed_REL = 0;
    m_nNextFramePacketsUsed_UNREL = 0;
    m_bImmediatePending = false;
    m_Flushed.clear();
    m_nFlushes = 0;
}

namespace {
// Pools for messages begun while no endpoint runs a library peer (tools and
// tests drive the senders without a network): a peer is assumed and every
// message is recorded.
BLNetPacketPools& RecordingPools(BLNetPacketPools& pools) {
    // Without an assumed peer, BeginMessage would hand out the scratch stream and nothing would be
    // recorded.
    pools.m_RemotePeer = PlayerID{0, 0};
    return pools;
}
} // namespace

BLNetPacketPools& BLNetPacketPools::Host() {
    static BLNetPacketPools pools;
    // A local static is initialised once, so the peer is assigned on the first call only and later
    // calls do not restore it.
    static BLNetPacketPools& recording = RecordingPools(pools);
    return recording;
}

BLNetPacketPools& BLNetPacketPools::Client() {
    static BLNetPacketPools pools;
    static BLNetPacketPools& recording = RecordingPools(pools);
    return recording;
}

namespace {
BLNetPacketPools* CurrentPools() {
    // Mode 1 is the host and higher modes are the client. At zero or below there are no pools:
    // beginning a message gives null, which senders must test for, and flushing does nothing.
    if (!g_pNetState || g_pNetState->BLNetMode <= 0)
        return nullptr;
    if (g_pNetState->BLNetMode == 1)
        return g_pBLNetServer && g_pBLNetServer->IsLive()
                   ? static_cast<BLNetPacketPools*>(g_pBLNetServer)
                   : &BLNetPacketPools::Host();
    return g_pBLNetClient && g_pBLNetClient->IsLive()
               ? static_cast<BLNetPacketPools*>(g_pBLNetClient)
               : &BLNetPacketPools::Client();
}
} // namespace

BitStream* BLNetBeginMessage(int messageId, int sendMode) {
    BLNetPacketPools* pools = CurrentPools();
    return pools ? pools->BeginMessage(messageId, sendMode) : nullptr;
}

void BLNetFlushImmediate() {
    if (BLNetPacketPools* pools = CurrentPools())
        pools->FlushImmediate();
}
