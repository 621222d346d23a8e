// The message pools: sending modes, limits, order of sending, the immediate
// packet and the missing peer, on a transport that records what it is given.
#include <gtest/gtest.h>

#include "Game/Units/UnitWorld.h"
#include "Net/BL_BitStream.h"
#include "Net/BL_NetPacketPools.h"

namespace NetPacketPoolsTestFile {

namespace {

using UnitWorld::Fatal;
using UnitWorld::Fatals;

// Checks how messages are packed into bit streams and held in pools until a flush hands them to a
// transport. BeginMessage picks the pool from the mode and returns the stream to write into;
// FlushPools then sends the two frame pools and FlushImmediate the pending immediate message.
// FakeTransport stands in for the network and keeps what it is given in order, so most tests read
// their result from its list, and errors from Fatals(). The hex texts compared throughout depend
// on the bit and byte order fixed by the first test.
TEST(BitStream, BitsFillEachByteFromTheTopAndNumbersGoLowByteFirst) {
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteBits(0x1, 2); // 0, 1
    // The bits 1, 0, 1 fill the byte from the top, 1010 0000, and the unused low bits read as
    // zero.
    EXPECT_EQ(UnitWorld::Hex(stream.GetData()), "a0");
    stream.Write(static_cast<std::int32_t>(0x01020304));
    // 3 bits and 32 bits make 35, with no padding before the int, so the data takes five bytes and
    // the int is shifted: 04 becomes 80 in the second byte, 03 becomes 60 in the third.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 35u);
    // The int's bytes 04 03 02 01 follow the three bits.
    EXPECT_EQ(UnitWorld::Hex(stream.GetData()), "a0 80 60 40 20");
    BitStream aligned;
    aligned.Write(static_cast<std::uint8_t>(0x57));
    aligned.Write(-1.5f);
    // After a whole byte the float stays aligned: -1.5f is 0xBFC00000, written low byte first.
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
    // Only the immediate message has left; the two frame messages wait for FlushPools.
    EXPECT_EQ(client.m_Flushed.size(), 1u);
    App.BLNetMode = 0;
}

TEST_F(NetPacketPoolsTest, AFullPoolRefusesTheNextMessage) {
    App.BLNetMode = 1;
    for (int i = 0; i < BLNetPacketPools::MaxMessages; ++i)
        ASSERT_NE(BLNetBeginMessage(1, 0x1003), nullptr);
    EXPECT_EQ(BLNetBeginMessage(1, 0x1003), nullptr);
    // The unreliable pool has its own count, so it still takes a full load after the reliable one
    // has refused.
    for (int i = 0; i < BLNetPacketPools::MaxMessages; ++i)
        ASSERT_NE(BLNetBeginMessage(1, 4), nullptr);
    EXPECT_EQ(BLNetBeginMessage(1, 4), nullptr);
    EXPECT_EQ(Fatals(),
              (std::vector<Fatal>{{"m_nNextFramePacketsUsed_REL<BL_MAX_NET_PACKETS", "Error"},
                                  {"m_nNextFramePacketsUsed_UNREL<BL_MAX_NET_PACKETS", "Error"}}));
    App.BLNetMode = 0;
}

// Pools whose transport keeps each message's bytes and reliability.
class FakeTransport : public BLNetPacketPools {
public:
    // A peer must be set, because without one the pools throw messages away and nothing would
    // reach SendPacket.
    FakeTransport() { m_RemotePeer = PlayerID{0x0100007F, 28000}; }
    struct Sent {
        std::string bytes;
        bool reliable;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    bool refuse = false;

protected:
    // Returning false counts as a failed send, which the pools report as a fatal; a refused
    // message is not recorded.
    bool SendPacket(const BitStream& stream, bool reliable) override {
        if (refuse)
            return false;
        sent.push_back({UnitWorld::Hex(stream.GetData()), reliable});
        return true;
    }
};

TEST_F(NetPacketPoolsTest, OnlyTheFourModesBeginAMessage) {
    struct Case {
        int mode;
        BLNetPacketPools::Pool pool; // PoolCount: no message
    };
    // The whole mode value has to match. 5 is 0x1005 without its 0x1000 bit and 0x1006 is 6 with
    // it, and both are refused; 4100 is 0x1004 written in decimal.
    const Case cases[] = {
        {4, BLNetPacketPools::UnreliableFrame}, {0x1003, BLNetPacketPools::ReliableFrame},
        {6, BLNetPacketPools::ImmediatePacket}, {0x1005, BLNetPacketPools::ImmediatePacket},
        {5, BLNetPacketPools::PoolCount},       {4100, BLNetPacketPools::PoolCount},
        {3, BLNetPacketPools::PoolCount},       {0x1006, BLNetPacketPools::PoolCount},
        {0x1004, BLNetPacketPools::PoolCount},  {0, BLNetPacketPools::PoolCount},
        {-1, BLNetPacketPools::PoolCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FakeTransport pools;
        BitStream* stream = pools.BeginMessage(150, c.mode);
        if (c.pool == BLNetPacketPools::PoolCount) {
            EXPECT_EQ(stream, nullptr);
            continue;
        }
        ASSERT_NE(stream, nullptr);
        stream->Write(true);
        // The id is the first byte (150), and a bool takes a single bit, so true gives 0x80.
        EXPECT_EQ(pools.Messages(c.pool), (std::vector<std::vector<std::uint8_t>>{{150, 0x80}}));
        // Both flushes run because the case may have used either kind of pool; one recorded send
        // shows the message left exactly once.
        pools.FlushPools();
        pools.FlushImmediate();
        ASSERT_EQ(pools.sent.size(), 1u);
        EXPECT_EQ(pools.sent[0].reliable, (c.mode & 0x1000) != 0);
    }
}

TEST_F(NetPacketPoolsTest, The8000thPooledMessageIsAcceptedAndThe8001stReported) {
    struct Case {
        int mode;
        const char* text;
    };
    for (const Case& c : {Case{0x1003, "m_nNextFramePacketsUsed_REL<BL_MAX_NET_PACKETS"},
                          Case{4, "m_nNextFramePacketsUsed_UNREL<BL_MAX_NET_PACKETS"}}) {
        SCOPED_TRACE(c.text);
        // The case before leaves its own report behind, which would fail the check for an empty
        // list below.
        Fatals().clear();
        FakeTransport pools;
        for (int i = 0; i < 8000; ++i)
            ASSERT_NE(pools.BeginMessage(100, c.mode), nullptr) << i;
        EXPECT_TRUE(Fatals().empty());
        EXPECT_EQ(pools.BeginMessage(100, c.mode), nullptr);
        EXPECT_EQ(Fatals(), (std::vector<Fatal>{{c.text, "Error"}}));
        EXPECT_EQ(pools.BeginMessage(100, c.mode), nullptr); // still full, never past the pool
        // Flushing sends the 8000 accepted messages and empties the pool, which is what lets the
        // next message begin.
        pools.FlushPools();
        EXPECT_EQ(pools.sent.size(), 8000u);
        EXPECT_NE(pools.BeginMessage(100, c.mode), nullptr); // a new frame
    }
    Fatals().clear();
}

TEST_F(NetPacketPoolsTest, ReliableMessagesLeaveFirstAndEachPoolInBeginOrder) {
    FakeTransport pools;
    const std::pair<int, int> begun[] = {
        {101, 4}, {102, 0x1003}, {103, 4}, {104, 0x1003}, {105, 4}};
    for (auto [id, mode] : begun)
        ASSERT_NE(pools.BeginMessage(id, mode), nullptr);
    pools.FlushPools();
    // A message without a body is just its id in hex: 102 and 104 are 66 and 68, and they overtake
    // 101, begun before them.
    EXPECT_EQ(pools.sent,
              (std::vector<FakeTransport::Sent>{
                  {"66", true}, {"68", true}, {"65", false}, {"67", false}, {"69", false}}));
    pools.sent.clear();
    pools.FlushPools();
    EXPECT_TRUE(pools.sent.empty());
    // The streams are reused frame after frame.
    BitStream* first = pools.BeginMessage(110, 4);
    pools.FlushPools();
    // The same pointer comes back, so a stream kept past the flush would write into another
    // message.
    EXPECT_EQ(pools.BeginMessage(111, 4), first);
}

TEST_F(NetPacketPoolsTest, APendingImmediatePacketLeavesBeforeTheNextBegins) {
    FakeTransport pools;
    BitStream* one = pools.BeginMessage(82, 0x1005);
    ASSERT_NE(one, nullptr);
    one->Write(static_cast<std::int32_t>(7));
    ASSERT_NE(pools.BeginMessage(93, 6), nullptr);
    // Only one immediate message can be pending: beginning 93 sends 82 (hex 52) as it stands, so
    // its fields must be written before that.
    EXPECT_EQ(pools.sent, (std::vector<FakeTransport::Sent>{{"52 07 00 00 00", true}}));
    pools.FlushImmediate();
    EXPECT_EQ(pools.sent.back(), (FakeTransport::Sent{"5d", false}));
    pools.FlushImmediate(); // nothing pending
    EXPECT_EQ(pools.sent.size(), 2u);
}

TEST_F(NetPacketPoolsTest, WithoutAPeerNothingIsSent) {
    FakeTransport pools;
    ASSERT_NE(pools.BeginMessage(120, 0x1003), nullptr);
    // Message 120 was begun while the peer was still set; the reset drops it, or the flush below
    // would send it.
    pools.ResetPeer(); // the connection closed: this frame's messages go too
    EXPECT_FALSE(pools.HasRemotePeer());
    for (int mode : {4, 0x1003, 6, 0x1005}) {
        BitStream* stream = pools.BeginMessage(121, mode);
        ASSERT_NE(stream, nullptr) << mode; // the caller may write; it is thrown away
        stream->Write(static_cast<std::int32_t>(1));
    }
    pools.FlushImmediate();
    pools.FlushPools();
    EXPECT_TRUE(pools.sent.empty());
    EXPECT_TRUE(pools.Messages(BLNetPacketPools::ImmediatePacket).empty());
}

TEST_F(NetPacketPoolsTest, ARefusedSendIsReported) {
    FakeTransport pools;
    pools.refuse = true;
    ASSERT_NE(pools.BeginMessage(130, 0x1005), nullptr);
    pools.FlushImmediate();
    // One refused send gives one report, made at the flush and not when the message began.
    EXPECT_EQ(Fatals(), (std::vector<Fatal>{{"bRes", "Error"}}));
    Fatals().clear();
}

} // namespace

} // namespace NetPacketPoolsTestFile
