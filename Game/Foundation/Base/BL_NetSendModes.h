// The sending modes BLNetBeginMessage takes: a frame pool or the immediate
// packet, reliable (the 0x1000 bit) or not. The endpoints' pools name them
// too (Net/BL_NetPacketPools.h).
#pragma once

namespace BLNetSendModes {

constexpr int Reliable = 0x1000;
constexpr int PoolUnreliable = 4;
constexpr int PoolReliable = 0x1003;
constexpr int ImmediateUnreliable = 6;
constexpr int ImmediateReliable = 0x1005;

} // namespace BLNetSendModes
