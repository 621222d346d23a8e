// The ZKO records byte for byte: golden bytes of the vertex, face and key
// records, the offsets of the box and camera records, and the bounded reader
// that never leaves its span.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Math/ZK_Keyframe.h"
#include "Core/Scene/ZK_Camera.h"
#include "Models/Formats/ZK_ZKOFileWriter.h"
#include "Models/Formats/ZK_ZKOFormat.h"

namespace {

using namespace Zelkor;
using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out with memcpy because record fields can start at odd offsets, where a float
// pointer could not be used. The value takes the host's byte order, so the expected numbers hold
// on a little-endian machine. There is no bounds check: offset + 4 must fit in the vector.
float FloatAt(const Bytes& b, std::size_t offset) {
    float value;
    std::memcpy(&value, b.data() + offset, 4);
    return value;
}

// Builds the value low byte first whatever the host order; the cast restores the sign, so the
// bytes 00 FC give 0xFC00, which is -1024.
std::int16_t ShortAt(const Bytes& b, std::size_t offset) {
    return std::int16_t(b[offset] | (b[offset + 1] << 8));
}

TEST(ZKOFormat, VertexRecordIsEighteenLittleEndianBytes) {
    ZKO::ByteWriter out;
    // Three floats take 12 bytes and three 16-bit normals 6. The normal -512 is 0xFE00, hence 00
    // FE in the expected bytes.
    ZKO::WriteVertexRecord(out, {1.0f, -2.0f, 0.5f, 1024, -512, 0});
    const Bytes expected = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00,
                            0x00, 0x00, 0x3F, 0x00, 0x04, 0x00, 0xFE, 0x00, 0x00};
    EXPECT_EQ(out.Bytes, expected);
    ZKO::ByteReader in(out.Bytes.data(), out.Bytes.size());
    const ZKO::ZKO_VERTEX_RECORD back = ZKO::ReadVertexRecord(in);
    EXPECT_EQ(back.y, -2.0f);
    EXPECT_EQ(back.ny, -512);
    EXPECT_FALSE(in.Failed);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ZKOFormat, FaceRecordsAre97And61BytesWithTheNormalAt88Or52) {
    // Zeroed first, so the fields the test leaves unset have a known value when they are written.
    ZKO::ZKO_FACE_RECORD face{};
    face.Material = 0x0102;
    face.Material2 = 0x0304;
    face.Vertices[0] = 5, face.Vertices[1] = 6, face.Vertices[2] = 0x01020304;
    face.u[1] = 0.25f;
    face.v[2] = 0.75f;
    face.Values[0] = 0xAABBCCDD;
    face.NormalY[1] = 2.0f;
    face.Normal[0] = -1024, face.Normal[1] = 7, face.Normal[2] = 1;
    face.Flags = 0x44;
    face.Value = 0xBEEF;
    ZKO::ByteWriter out;
    ZKO::WriteFaceRecord(out, face);
    const Bytes& b = out.Bytes;
    // Must be an ASSERT: the iterators and offsets below would run past the vector if the record
    // came out short.
    ASSERT_EQ(b.size(), std::size_t(ZKO::FaceRecordSize));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 16),
              (Bytes{0x02, 0x01, 0x04, 0x03, 5, 0, 0, 0, 6, 0, 0, 0, 0x04, 0x03, 0x02, 0x01}));
    // u fills bytes 16 to 27 and v bytes 28 to 39, so u[1] is at 16 + 4 and v[2] at 28 + 8.
    EXPECT_EQ(FloatAt(b, 20), 0.25f);
    EXPECT_EQ(FloatAt(b, 36), 0.75f);
    EXPECT_EQ(Bytes(b.begin() + 40, b.begin() + 44), (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));
    // The struct keeps the normals in one array per axis, but the record stores x, y, z corner by
    // corner: corner 1 starts at 52 + 12 = 64 and its y is at 68.
    EXPECT_EQ(FloatAt(b, 52 + 4 * 4), 2.0f); // y of corner 1
    EXPECT_EQ(ShortAt(b, 88), -1024);
    EXPECT_EQ(ShortAt(b, 90), 7);
    EXPECT_EQ(b[94], 0x44);
    // The field starts at an odd offset because the record has no padding after the flag byte. The
    // cast is needed since ShortAt returns a signed value, -16657 here.
    EXPECT_EQ(ShortAt(b, 95), std::int16_t(0xBEEF));

    // The short record is the full one without the corner normals.
    Bytes shortRecord(b.begin(), b.begin() + 52);
    // Skips bytes 52 to 87, three corners of three floats, so 97 - 36 = 61 bytes remain.
    shortRecord.insert(shortRecord.end(), b.begin() + 88, b.end());
    ASSERT_EQ(shortRecord.size(), std::size_t(ZKO::ShortFaceRecordSize));
    ZKO::ByteReader in(shortRecord.data(), shortRecord.size());
    const ZKO::ZKO_FACE_RECORD back = ZKO::ReadFaceRecord(in, false);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(back.Normal[0], -1024);
    EXPECT_EQ(back.Value, 0xBEEF);
    EXPECT_EQ(back.Vertices[2], 0x01020304u);
    // A short record has no corner normals to read, so the reader marks them with FLT_MAX instead
    // of leaving them zero.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(back.NormalX[c], FLT_MAX);
}

TEST(ZKOFormat, KeyRecordsAre122And102BytesAfterTheTCBHeader) {
    ZKRotationKeyframe rotation;
    rotation.Frame = 0x01020304;
    rotation.Flags = 0x80;
    rotation.Tension = 1, rotation.Continuity = 2, rotation.Bias = 3;
    rotation.EaseTo = 4, rotation.EaseFrom = 5;
    rotation.Rotation2 = ZKQuaternion(8, 5, 6, 7);   // w, x, y, z
    rotation.Rotation = ZKQuaternion(12, 9, 10, 11); // stored x, y, z, w
    ZKO::ByteWriter out;
    ZKO::WriteRotationKey(out, rotation);
    const Bytes& b = out.Bytes;
    ASSERT_EQ(b.size(), std::size_t(ZKO::RotationKeySize));
    // The header is a 4-byte frame, 2-byte flags and five floats, 26 bytes in all, so the key's
    // own values start at 26.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), (Bytes{4, 3, 2, 1, 0x80, 0}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FloatAt(b, 6 + 4 * std::size_t(i)), float(i + 1));
    // The quaternion constructor takes w first but the record puts it last: (8, 5, 6, 7) must
    // appear as 5, 6, 7, 8.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FloatAt(b, 26 + 4 * std::size_t(i)), float(5 + i));
        EXPECT_EQ(FloatAt(b, 106 + 4 * std::size_t(i)), float(9 + i));
    }
    ZKO::ByteReader in(b.data(), b.size());
    ZKRotationKeyframe back;
    ZKO::ReadRotationKey(in, &back);
    EXPECT_EQ(back.Frame, rotation.Frame);
    EXPECT_EQ(back.Rotation.w, 12.0f);
    EXPECT_EQ(back.Rotation2.x, 5.0f);
    EXPECT_EQ(back.EaseFrom, 5.0f);

    ZKPositionKeyframe position;
    position.Frame = 9;
    position.Position = {1, 2, 3};
    ZKScaleKeyframe scale;
    scale.Scale = {4, 5, 6};
    // Both keys share one writer, so the scale key starts at 102 and its x is at 102 + 26. They
    // must be read back in the same order.
    ZKO::ByteWriter keys;
    ZKO::WritePositionKey(keys, position);
    ZKO::WriteScaleKey(keys, scale);
    ASSERT_EQ(keys.Bytes.size(), std::size_t(2 * ZKO::PositionKeySize));
    EXPECT_EQ(FloatAt(keys.Bytes, 26 + 8), 3.0f);
    EXPECT_EQ(FloatAt(keys.Bytes, 102 + 26), 4.0f);
    ZKO::ByteReader keyIn(keys.Bytes.data(), keys.Bytes.size());
    ZKPositionKeyframe p;
    ZKScaleKeyframe s;
    ZKO::ReadPositionKey(keyIn, &p);
    ZKO::ReadScaleKey(keyIn, &s);
    EXPECT_EQ(p.Position.z, 3.0f);
    EXPECT_EQ(s.Scale.y, 5.0f);
    EXPECT_EQ(keyIn.Remaining(), 0u);
}

TEST(ZKOFormat, BoxRecordIs244BytesInItsOrder) {
    ZKBoundingBox box;
    ZKBoundingSphere sphere;
    box.Max = {1, 2, 3};
    box.Min = {-1, -2, -3};
    box.Corners[7] = {7, 8, 9};
    box.Unused[0] = 0.5f;
    box.TransformedCorners[0] = {10, 11, 12, 13};
    sphere.TransformedCenter = {20, 21, 22, 1};
    sphere.Radius = 42;
    ZKO::ByteWriter out;
    ZKO::WriteBoxRecord(out, box, sphere);
    const Bytes& b = out.Bytes;
    ASSERT_EQ(b.size(), std::size_t(ZKO::BoxRecordSize));
    // The extents alternate maximum and minimum for each axis, rather than storing one whole
    // corner after the other.
    const float head[6] = {1, -1, 2, -2, 3, -3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(FloatAt(b, 4 * std::size_t(i)), head[i]);
    EXPECT_EQ(FloatAt(b, 24 + 7 * 12 + 8), 9.0f);
    EXPECT_EQ(FloatAt(b, 120), 0.5f);
    EXPECT_EQ(FloatAt(b, 132 + 8), 12.0f);
    // The centre is stored without its w: x, y and z fill bytes 228 to 239 and the radius follows
    // directly at 240.
    EXPECT_EQ(FloatAt(b, 228), 20.0f);
    EXPECT_EQ(FloatAt(b, 240), 42.0f);
    ZKBoundingBox backBox;
    ZKBoundingSphere backSphere;
    ZKO::ByteReader in(b.data(), b.size());
    ZKO::ReadBoxRecord(in, &backBox, &backSphere);
    EXPECT_EQ(backBox.Min.z, -3.0f);
    EXPECT_EQ(backSphere.Radius, 42.0f);
    // The record holds the radius once, at its end; the reader also puts it into both of these
    // fields.
    EXPECT_EQ(backSphere.Unused[0], 42.0f);
    EXPECT_EQ(backSphere.Unused[1], 42.0f);
}

TEST(ZKOFormat, CameraRecordIs113BytesAndA58ByteKeyMadeFromTheCamera) {
    ZKCamera camera;
    camera.Position = {1, 2, 3};
    camera.Target = {4, 5, 6};
    camera.FieldOfView = 0.75f;
    ZKO::ByteWriter out;
    // The test adds no key of its own, so the position, target and field of view found in the key
    // below come from the camera's current values.
    WriteCameraRecord(out, camera);
    const Bytes& b = out.Bytes;
    ASSERT_EQ(b.size(), std::size_t(ZKO::CameraBlockSize + ZKO::CameraKeySize));
    EXPECT_EQ(FloatAt(b, 4), 1.0f);
    EXPECT_EQ(FloatAt(b, 16), 4.0f);
    EXPECT_EQ(FloatAt(b, 73 + 8), 0.75f); // the third of the eight values
    EXPECT_EQ(b[105], 1);                 // the key count, twice
    EXPECT_EQ(b[109], 1);
    // Key offsets count from the end of the 113-byte block. After the 26-byte header come the
    // position, the target at 38 and the field of view at 50.
    const std::size_t key = ZKO::CameraBlockSize;
    EXPECT_EQ(FloatAt(b, key + 26), 1.0f);
    EXPECT_EQ(FloatAt(b, key + 38 + 8), 6.0f);
    EXPECT_EQ(FloatAt(b, key + 50), 0.75f);
    EXPECT_EQ(camera.Keyframes.GetNumKeys(), 1);
}

TEST(ZKOFormat, TheReaderNeverLeavesItsSpan) {
    const Bytes data = {'a', 'b', 0, 'c', 'd'};
    ZKO::ByteReader in(data.data(), data.size());
    char text[ZKO::MaxStringBytes];
    ASSERT_TRUE(in.String(text));
    EXPECT_STREQ(text, "ab");
    // The first string used three bytes with its terminator. This failed read consumes nothing, so
    // "cd" still remains, too short for the four bytes Dword needs.
    EXPECT_FALSE(in.String(text)); // no terminator before the end
    EXPECT_TRUE(in.Failed);
    EXPECT_EQ(in.Remaining(), 2u);
    EXPECT_EQ(in.Dword(), 0u); // past the end: zero, and the span is used up
    EXPECT_EQ(in.Remaining(), 0u);

    // This text does have a terminator, so the read fails on length alone: 301 bytes do not fit
    // the MaxStringBytes limit.
    Bytes long_(300, 'x');
    long_.push_back(0);
    ZKO::ByteReader tooLong(long_.data(), long_.size());
    EXPECT_FALSE(tooLong.String(text));

    ZKO::ByteWriter out;
    out.String("");
    // A null pointer is written like an empty string, as a single terminator byte.
    out.String(nullptr);
    EXPECT_EQ(out.Bytes, (Bytes{0, 0}));
}

} // namespace
