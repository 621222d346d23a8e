// The recording message pools and the bit stream they keep messages in.
#include <gtest/gtest.h>

#include "Game/Units/UnitWorld.h"
#include "Net/BL_BitStream.h"
#include "Net/BL_NetPacketPools.h"

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

TEST(BitStream, BitsFillEachByteFromTheTopAndNumbersGoLowByteFirst) {
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteBits(0x1, 2); // 0, 1
    EXPECT_EQ(UnitWorld::Hex(stream.GetData()), "a0");
    stream.Write(static_cast<std::int32_t>(0x01020304));
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 35u);
    // The int's bytes 04 03 02 01 follow the three bits.
    EXPECT_EQ(UnitWorld::Hex(stream.GetData()), "a0 80 60 40 20");
    BitStream aligned;
    aligned.Write(static_cast<std::uint8_t>(0x57));
    aligned.Write(-1.5f);
    EXPECT_EQ(UnitWorld::Hex(aligned.GetData()), "57 00 00 c0 bf");
}

class NetPacketPoolsTest : public UnitWorld::Fixture {};

TEST_F(NetPacketPoolsTest, MessagesGoToThePoolOfTheNetworkMode) {
    EXPECT_EQ(BLNetBeginMessage(132, 0x1003), nullptr); // no network game
    App.BLNetMode = 2;
    ASSERT_NE(BLNetBeginMessage(132, 0x1003), nullptr);
    ASSERT_NE(BLNetBeginMessage(5, 4), nullptr);
    ASSERT_NE(BLNetBeginMessage(6, 6), nullptr);
    const BLNetPacketPools& client = BLNetPacketPools::Client();
    EXPECT_EQ(client.Messages(BLNetPacketPools::ReliableFrame).size(), 1u);
    EXPECT_EQ(client.Messages(BLNetPacketPools::UnreliableFrame).size(), 1u);
    EXPECT_EQ(client.Messages(BLNetPacketPools::ImmediatePacket).size(), 1u);
    EXPECT_TRUE(BLNetPacketPools::Host().Messages(BLNetPacketPools::ReliableFrame).empty());
    BLNetFlushImmediate();
    EXPECT_TRUE(client.Messages(BLNetPacketPools::ImmediatePacket).empty());
    EXPECT_EQ(client.m_Flushed.size(), 1u);
    App.BLNetMode = 0;
}

TEST_F(NetPacketPoolsTest, AFullPoolRefusesTheNextMessage) {
    App.BLNetMode = 1;
    for (int i = 0; i < BLNetPacketPools::MaxMessages; ++i)
        ASSERT_NE(BLNetBeginMessage(1, 0x1003), nullptr);
    EXPECT_EQ(BLNetBeginMessage(1, 0x1003), nullptr);
    for (int i = 0; i < BLNetPacketPools::MaxMessages; ++i)
        ASSERT_NE(BLNetBeginMessage(1, 4), nullptr);
    EXPECT_EQ(BLNetBeginMessage(1, 4), nullptr);
    EXPECT_EQ(Fatals(),
              (std::vector<Fatal>{{"m_nNextFramePacketsUsed_REL<BL_MAX_NET_PACKETS", "Error"},
                                  {"m_nNextFramePacketsUsed_UNREL<BL_MAX_NET_PACKETS", "Error"}}));
    App.BLNetMode = 0;
}

} // namespace
