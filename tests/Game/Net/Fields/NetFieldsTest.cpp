// The wire encodings of message fields, bit for bit, and their readers on
// short or hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Net/BL_BitStream.h"
#include "Foundation/Base/BL_NetFields.h"

namespace NetFieldsTestFile {

namespace {

// Checks the message field encodings in two ways: a shared table of golden cases, each pairing a
// writer with its exact bytes, bit count and reader, and separate tests for input the table cannot
// express. The table is walked twice, once over whole encodings that must read back and once with
// the last byte removed, where the reads must fail. The remaining tests cover failed reads, vector
// precision, unusable lengths, over-long or truncated strings, and writing to a stream built from
// received bytes. Several place another field behind the one tested, because a wrong size shows up
// as a misread neighbour.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t b : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02x", b);
        // The separator goes in front of each byte but the first, so there is no trailing space
        // and an empty stream gives an empty text.
        text += (text.empty() ? "" : " ") + std::string(part);
    }
    return text;
}

// The bit count is kept beside the hex because the bytes hide padding: a bool followed by an int32
// uses 33 bits but fills five bytes, the same as 40 bits would.
struct GoldenCase {
    const char* name;
    std::function<void(BitStream&)> write;
    const char* hex;
    std::size_t bits;
    // Reads the field back; false when the read fails or the value differs.
    std::function<bool(BitStream&)> readBack;
};

const std::vector<GoldenCase>& GoldenCases() {
    static const std::vector<GoldenCase> cases = {
        {"bool", [](BitStream& s) { s.Write(true); }, "80", 1,
         [](BitStream& s) {
             // Starts as the opposite of the expected value, so a read that reports success
             // without storing anything still fails the case.
             bool b = false;
             return s.Read(b) && b;
         }},
        {"int32", [](BitStream& s) { s.Write(static_cast<std::int32_t>(-2)); }, "fe ff ff ff", 32,
         [](BitStream& s) {
             std::int32_t v = 0;
             return s.Read(v) && v == -2;
         }},
        {"bool then int32 (no re-alignment)",
         [](BitStream& s) {
             // The bool takes the top bit of the first byte and the integer follows directly: 1,
             // then 00000001, then zeros, which packs to 80 80 00 00 00.
             s.Write(true);
             s.Write(static_cast<std::int32_t>(1));
         },
         "80 80 00 00 00", 33,
         [](BitStream& s) {
             bool b = false;
             std::int32_t v = 0;
             return s.Read(b) && b && s.Read(v) && v == 1;
         }},
        {"net id of no object", [](BitStream& s) { s.Write(BLNetNoObject); }, "ff ff ff 7f", 32,
         [](BitStream& s) {
             std::int32_t v = 0;
             return s.Read(v) && v == 2147483647;
         }},
        {"empty string", [](BitStream& s) { BLNetWriteString(s, ""); }, "00", 8,
         [](BitStream& s) {
             std::string t = "x";
             return BLNetReadString(s, t) && t.empty();
         }},
        {"string abc", [](BitStream& s) { BLNetWriteString(s, "abc"); }, "03 61 62 63", 32,
         [](BitStream& s) {
             std::string t;
             return BLNetReadString(s, t) && t == "abc";
         }},
        {"packed zero vector", [](BitStream& s) { BLNetWriteVector(s, D3DXVECTOR3(0, 0, 0)); },
         "00 00 00 00", 32,
         [](BitStream& s) {
             // Only the zero length is on the wire, so the reader must set all three components
             // itself; starting from ones proves that it does.
             D3DXVECTOR3 v(1, 1, 1);
             return BLNetReadVector(s, v) && v.x == 0 && v.y == 0 && v.z == 0;
         }},
        // Length 5; components 0.6, 0, 0.8 become 52428, 32767, 58981.
        {"packed vector", [](BitStream& s) { BLNetWriteVector(s, D3DXVECTOR3(3, 0, 4)); },
         "00 00 a0 40 cc cc ff 7f 65 e6", 80,
         [](BitStream& s) {
             D3DXVECTOR3 v;
             // A component c of the direction is sent as (c + 1) * 32767.5 with the fraction cut:
             // 0.6 gives 52428, and 0 gives 32767 rather than 32767.5. The error is therefore up
             // to one step, scaled by the length 5.
             return BLNetReadVector(s, v) && std::fabs(v.x - 3) <= 5 / 32767.5f &&
                    std::fabs(v.y) <= 5 / 32767.5f && std::fabs(v.z - 4) <= 5 / 32767.5f;
         }},
    };
    return cases;
}

TEST(NetFields, EachFieldHasItsExactBitsAndReadsBack) {
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        BitStream out;
        c.write(out);
        EXPECT_EQ(Hex(out.GetData()), c.hex);
        EXPECT_EQ(out.GetNumberOfBitsUsed(), c.bits);
        const std::vector<std::uint8_t> bytes = out.GetData();
        BitStream in(bytes.data(), bytes.size());
        EXPECT_TRUE(c.readBack(in));
    }
}

TEST(NetFields, EveryFieldCutShortFailsToRead) {
    for (const GoldenCase& c : GoldenCases()) {
        SCOPED_TRACE(c.name);
        BitStream out;
        c.write(out);
        std::vector<std::uint8_t> bytes = out.GetData();
        // One byte less is enough for every case: the 33-bit one keeps 32 bits, which leaves 31
        // for its integer after the bool.
        bytes.pop_back();
        BitStream in(bytes.data(), bytes.size());
        EXPECT_FALSE(c.readBack(in));
    }
}

TEST(NetFields, AFailedReadKeepsTheValueAndThePosition) {
    const std::uint8_t bytes[] = {0x12, 0x34, 0x56};
    BitStream in(bytes, sizeof bytes);
    std::int32_t value = 77;
    float real = 1.5f;
    EXPECT_FALSE(in.Read(value));
    EXPECT_FALSE(in.Read(real));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(real, 1.5f);
    // The offset must still be 0, or the 16-bit read below would not start at 0x12 and give
    // 0x3412, low byte first.
    EXPECT_EQ(in.GetReadOffset(), 0u);
    std::uint16_t half = 0;
    ASSERT_TRUE(in.Read(half));
    EXPECT_EQ(half, 0x3412);
    std::uint32_t bits = 0;
    // Eight bits remain, so both requests are refused without using them up, and the next read
    // still gets 0x56.
    EXPECT_FALSE(in.ReadBits(bits, 9));
    EXPECT_FALSE(in.ReadBits(bits, 33));
    ASSERT_TRUE(in.ReadBits(bits, 8));
    EXPECT_EQ(bits, 0x56u);
    EXPECT_EQ(in.GetNumberOfUnreadBits(), 0u);
}

TEST(NetFields, PackedVectorsComeBackWithinOneStepOfTheirLength) {
    // The last one's squares overflow a float: it must not come back as zero.
    const D3DXVECTOR3 cases[] = {
        {3, 0, 4},           {-1.0e4f, 2, 0.5f},    {0, 0, -7}, {1.0e-3f, 0, 0}, {-1, -1, -1},
        {250, -3000, 12000}, {1.0e30f, 0, -1.0e30f}};
    for (const D3DXVECTOR3& v : cases) {
        BitStream out;
        BLNetWriteVector(out, v);
        EXPECT_EQ(out.GetNumberOfBitsUsed(), 80u);
        const std::vector<std::uint8_t> bytes = out.GetData();
        BitStream in(bytes.data(), bytes.size());
        D3DXVECTOR3 back;
        ASSERT_TRUE(BLNetReadVector(in, back));
        // The expected length is worked out in double, since 1.0e30 squared is far beyond the
        // float range. The factor 1.001 leaves room for float rounding on top of one step.
        const double x = v.x, y = v.y, z = v.z;
        const float step = static_cast<float>(std::sqrt(x * x + y * y + z * z) / 32767.5 * 1.001);
        EXPECT_NEAR(back.x, v.x, step);
        EXPECT_NEAR(back.y, v.y, step);
        EXPECT_NEAR(back.z, v.z, step);
    }
}

TEST(NetFields, HostileVectorLengthsAreRefused) {
    const float lengths[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -2.0f};
    for (float length : lengths) {
        BitStream out;
        out.Write(length);
        // The three components are present, so the refusal can only come from the length and not
        // from a short message.
        for (int i = 0; i < 3; ++i)
            out.Write(static_cast<std::uint16_t>(40000));
        const std::vector<std::uint8_t> bytes = out.GetData();
        BitStream in(bytes.data(), bytes.size());
        D3DXVECTOR3 v;
        EXPECT_FALSE(BLNetReadVector(in, v)) << length;
    }
    // A vector that is not a number goes out as the zero vector, so the
    // reader stays in step with what follows.
    BitStream out;
    BLNetWriteVector(out, D3DXVECTOR3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    out.Write(static_cast<std::int32_t>(9));
    const std::vector<std::uint8_t> bytes = out.GetData();
    BitStream in(bytes.data(), bytes.size());
    D3DXVECTOR3 v(1, 1, 1);
    std::int32_t next = 0;
    ASSERT_TRUE(BLNetReadVector(in, v));
    EXPECT_EQ(v.x, 0.0f);
    // The zero vector takes 32 bits instead of 80; reading 9 here shows that writer and reader
    // agree on that.
    ASSERT_TRUE(in.Read(next));
    EXPECT_EQ(next, 9);
}

TEST(NetFields, LongTextsAreCutSoTheLengthMatchesTheBytes) {
    BitStream out;
    BLNetWriteString(out, std::string(300, 'x'));
    out.Write(static_cast<std::int32_t>(5));
    // The length is a single byte, so 300 characters are cut to 255. An uncut text whose length
    // wrapped to 44 would leave the reader in the middle of it.
    EXPECT_EQ(out.GetNumberOfBitsUsed(), 8u * (1 + 255 + 4));
    const std::vector<std::uint8_t> bytes = out.GetData();
    BitStream in(bytes.data(), bytes.size());
    std::string text;
    std::int32_t next = 0;
    ASSERT_TRUE(BLNetReadString(in, text));
    EXPECT_EQ(text, std::string(255, 'x'));
    ASSERT_TRUE(in.Read(next));
    EXPECT_EQ(next, 5);
}

TEST(NetFields, AStringLongerThanItsMessageReadsAsEmpty) {
    const std::uint8_t bytes[] = {0x05, 'a', 'b'};
    BitStream in(bytes, sizeof bytes);
    std::string text = "old";
    // The prefix promises five characters but two follow. Unlike a failed number read, this one
    // clears the old value.
    EXPECT_FALSE(BLNetReadString(in, text));
    EXPECT_TRUE(text.empty());
}

TEST(NetFields, AReaderThatIsWrittenToKeepsItsBytes) {
    const std::uint8_t bytes[] = {0xAB};
    BitStream stream(bytes, sizeof bytes);
    // Writing continues behind the bytes the stream was built from, so AB stays in front of CD.
    stream.Write(static_cast<std::uint8_t>(0xCD));
    EXPECT_EQ(Hex(stream.GetData()), "ab cd");
    stream.Reset();
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    std::uint8_t b = 0;
    EXPECT_FALSE(stream.Read(b));
}

} // namespace

} // namespace NetFieldsTestFile
