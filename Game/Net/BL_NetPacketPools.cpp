// Stand-in: the recording message pools (see the header).
#include "Net/BL_NetPacketPools.h"

#include "App/Shell/BL_GameApplication.h"
#include "App/Support/BL_Util.h"
#include "App/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

BitStream* BLNetPacketPools::BeginMessage(int messageId, int sendMode) {
    const int kind = sendMode & 0xFF;
    const bool reliable = (sendMode & Reliable) != 0;
    Pool pool = kind == Immediate ? ImmediatePacket : reliable ? ReliableFrame : UnreliableFrame;
    if (pool != ImmediatePacket && static_cast<int>(m_Pools[pool].size()) >= MaxMessages) {
        const char* text = reliable ? "m_nNextFramePacketsUsed_REL<BL_MAX_NET_PACKETS"
                                    : "m_nNextFramePacketsUsed_UNREL<BL_MAX_NET_PACKETS";
        BL_Util::GetMainLog().Error("%s", text);
        Zelkor::ZK.FatalError(text, "Error");
        return nullptr;
    }
    BitStream& stream = m_Pools[pool].emplace_back();
    stream.Write(static_cast<std::uint8_t>(messageId));
    return &stream;
}

void BLNetPacketPools::FlushImmediate() {
    for (BitStream& stream : m_Pools[ImmediatePacket])
        m_Flushed.push_back(stream);
    m_Pools[ImmediatePacket].clear();
    ++m_nFlushes;
}

std::vector<std::vector<std::uint8_t>> BLNetPacketPools::Messages(Pool pool) const {
    std::vector<std::vector<std::uint8_t>> messages;
    for (const BitStream& stream : m_Pools[pool])
        messages.push_back(stream.GetData());
    return messages;
}

void BLNetPacketPools::Clear() {
    for (auto& pool : m_Pools)
        pool.clear();
    m_Flushed.clear();
    m_nFlushes = 0;
}

BLNetPacketPools& BLNetPacketPools::Host() {
    static BLNetPacketPools pools;
    return pools;
}

BLNetPacketPools& BLNetPacketPools::Client() {
    static BLNetPacketPools pools;
    return pools;
}

namespace {
BLNetPacketPools* CurrentPools() {
    if (!g_pGameApp)
        return nullptr;
    if (g_pGameApp->BLNetMode == 1)
        return &BLNetPacketPools::Host();
    if (g_pGameApp->BLNetMode == 2)
        return &BLNetPacketPools::Client();
    return nullptr;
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
