// Stand-in: the outgoing message pools of the host's and the client's network
// objects. Nothing is sent until network play exists: every message opened
// is kept as bytes in its pool, in order, for the tests to read.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "Net/BL_BitStream.h"

class BLNetPacketPools {
public:
    static constexpr int MaxMessages = 8000; // a pool's messages a frame
    static constexpr int Reliable = 0x1000;
    static constexpr int PerFrame = 4;
    static constexpr int Immediate = 6;
    enum Pool { ReliableFrame, UnreliableFrame, ImmediatePacket, PoolCount };

    // Opens a message whose first byte is its id; null when the pool is full
    // (after the fatal error).
    BitStream* BeginMessage(int messageId, int sendMode);
    // The immediate packet goes out: here its messages move to the sent list.
    void FlushImmediate();
    // Messages of a pool as bytes, oldest first.
    std::vector<std::vector<std::uint8_t>> Messages(Pool pool) const;
    void Clear();

    // The host's and the client's pools.
    static BLNetPacketPools& Host();
    static BLNetPacketPools& Client();

    std::deque<BitStream> m_Pools[PoolCount];
    std::deque<BitStream> m_Flushed;
    int m_nFlushes = 0;
};

// A message on the network object of the current network mode (the host's
// with mode 1, the client's with mode 2); null outside network games.
BitStream* BLNetBeginMessage(int messageId, int sendMode);
void BLNetFlushImmediate();
