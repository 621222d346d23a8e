// The ZKO records, field by field: the bounded reader, the writer with its
// chunk lengths, and the vertex, face, key and box records.
#include "Models/Formats/ZK_ZKOFormat.h"

#include <cstring>

#include "Core/Files/ZK_ByteOrder.h"
#include "Core/Math/ZK_BoundingBox.h"
#include "Core/Math/ZK_Keyframe.h"

namespace Zelkor::ZKO {

// ---- Reading ----------------------------------------------------------------------

void ByteReader::Block(void* destination, std::size_t bytes) {
    // A block that doesn't fit is refused whole: with 3 bytes left, a Dword reads as 0, never as a
    // partial value. The remaining bytes are used up too, so later reads also fail, and a caller
    // can read an entire record and test Failed once at the end.
    if (bytes > Left) {
        std::memset(destination, 0, bytes);
        Failed = true;
        At += Left;
        Left = 0;
        return;
    }
    std::memcpy(destination, At, bytes);
    At += bytes;
    Left -= bytes;
}

void ByteReader::Skip(std::uint64_t bytes) {
    // The comparison is done in 64 bits, before any narrowing, so a huge length from a file is
    // caught here. After the clamp the value is at most Left, which makes the cast below lossless.
    if (bytes > Left) {
        Failed = true;
        bytes = Left;
    }
    At += bytes;
    Left -= static_cast<std::size_t>(bytes);
}

std::uint8_t ByteReader::Byte() {
    std::uint8_t value;
    Block(&value, 1);
    return value;
}

std::uint16_t ByteReader::Word() {
    std::uint8_t bytes[2];
    // Block fills the bytes with zero when the data runs out, so they are always set and the
    // result is then 0.
    Block(bytes, 2);
    return ByteOrder::Get16(bytes);
}

std::uint32_t ByteReader::Dword() {
    std::uint8_t bytes[4];
    Block(bytes, 4);
    return ByteOrder::Get32(bytes);
}

float ByteReader::Float() {
    // The bits are copied rather than converted, so the float comes back exactly as stored. A
    // failed read gives 0.0f.
    const std::uint32_t bits = Dword();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool ByteReader::String(char (&out)[MaxStringBytes]) {
    // The search for the terminator stops at the end of the data or of the caller's array,
    // whichever comes first. A terminator found within this limit guarantees that the copy below
    // fits.
    const std::size_t limit = Left < std::size_t(MaxStringBytes) ? Left : MaxStringBytes;
    const void* end = std::memchr(At, 0, limit);
    if (!end) {
        // Unlike Block, a failure here leaves At and Left alone, so the next read starts at the
        // same byte. The output is still a valid empty string.
        out[0] = 0;
        Failed = true;
        return false;
    }
    const std::size_t length = static_cast<const std::uint8_t*>(end) - At;
    // The terminator is copied and consumed with the text: "abc" takes 4 bytes.
    std::memcpy(out, At, length + 1);
    At += length + 1;
    Left -= length + 1;
    return true;
}

// ---- Writing ----------------------------------------------------------------------

void ByteWriter::Word(std::uint16_t value) {
    // Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
    Byte(static_cast<std::uint8_t>(value));
    Byte(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::Dword(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        Byte(static_cast<std::uint8_t>(value >> shift));
}

void ByteWriter::Float(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    Dword(bits);
}

void ByteWriter::Block(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + bytes);
}

void ByteWriter::String(const char* text) {
    // A null text is stored like an empty one, as a single zero byte.
    if (text)
        Block(text, std::strlen(text));
    Byte(0);
}

// Writes the chunk's id and a zero length that EndChunk fills in later. The mark is an offset, not
// a pointer, because Bytes may move in memory as it grows.
std::size_t ByteWriter::BeginChunk(std::uint16_t id) {
    const std::size_t mark = Bytes.size();
    Word(id);
    Dword(0);
    return mark;
}

void ByteWriter::EndChunk(std::size_t mark) {
    // The length counts the 6 header bytes as well, so an empty chunk stores 6 and one with a
    // 10-byte payload stores 16. Inner chunks must be ended before the outer one, since each
    // length runs to the current end of Bytes.
    const auto length = static_cast<std::uint32_t>(Bytes.size() - mark);
    for (int i = 0; i < 4; ++i)
        Bytes[mark + 2 + std::size_t(i)] = static_cast<std::uint8_t>(length >> (8 * i));
}

// ---- Vertices and faces -----------------------------------------------------------

void WriteVertexRecord(ByteWriter& out, const ZKO_VERTEX_RECORD& record) {
    // 18 bytes: three floats, then the normal as three 16-bit values. The casts keep the bit
    // pattern, so -1 goes out as 0xFFFF and ReadVertexRecord turns it back into -1.
    out.Float(record.x);
    out.Float(record.y);
    out.Float(record.z);
    out.Word(static_cast<std::uint16_t>(record.nx));
    out.Word(static_cast<std::uint16_t>(record.ny));
    out.Word(static_cast<std::uint16_t>(record.nz));
}

ZKO_VERTEX_RECORD ReadVertexRecord(ByteReader& in) {
    ZKO_VERTEX_RECORD record;
    record.x = in.Float();
    record.y = in.Float();
    record.z = in.Float();
    record.nx = static_cast<std::int16_t>(in.Word());
    record.ny = static_cast<std::int16_t>(in.Word());
    record.nz = static_cast<std::int16_t>(in.Word());
    return record;
}

void WriteFaceRecord(ByteWriter& out, const ZKO_FACE_RECORD& record) {
    // The loops take their counts from the arrays in ZKO_FACE_RECORD, so resizing one of them
    // changes the file layout. The nine axis floats, 36 bytes, are always written, so these
    // records must be read back with full set to true.
    out.Word(record.Material);
    out.Word(record.Material2);
    for (std::uint32_t vertex : record.Vertices)
        out.Dword(vertex);
    for (float u : record.u)
        out.Float(u);
    for (float v : record.v)
        out.Float(v);
    for (std::uint32_t value : record.Values)
        out.Dword(value);
    for (const float* axis : {record.NormalX, record.NormalY, record.NormalZ})
        for (int c = 0; c < 3; ++c)
            out.Float(axis[c]);
    for (std::int16_t n : record.Normal)
        out.Word(static_cast<std::uint16_t>(n));
    out.Byte(record.Flags);
    out.Word(record.Value);
}

ZKO_FACE_RECORD ReadFaceRecord(ByteReader& in, bool full) {
    ZKO_FACE_RECORD record;
    record.Material = in.Word();
    record.Material2 = in.Word();
    for (std::uint32_t& vertex : record.Vertices)
        vertex = in.Dword();
    for (float& u : record.u)
        u = in.Float();
    for (float& v : record.v)
        v = in.Float();
    for (std::uint32_t& value : record.Values)
        value = in.Dword();
    // The short form of the record has no such floats. Nothing is consumed for them then, and each
    // gets the NoCornerNormal marker instead, so Normal is read from the right place.
    for (float* axis : {record.NormalX, record.NormalY, record.NormalZ})
        for (int c = 0; c < 3; ++c)
            axis[c] = full ? in.Float() : NoCornerNormal;
    for (std::int16_t& n : record.Normal)
        n = static_cast<std::int16_t>(in.Word());
    record.Flags = in.Byte();
    record.Value = in.Word();
    return record;
}

// ---- Keys -------------------------------------------------------------------------

namespace {

void WriteKeyHeader(ByteWriter& out, const ZKKeyframe& key) {
    out.Int(key.Frame);
    // Only the low 16 bits of the flags are stored. ReadKeyHeader must follow this field order
    // exactly, as nothing in the data marks the fields.
    out.Word(static_cast<std::uint16_t>(key.Flags));
    out.Float(key.Tension);
    out.Float(key.Continuity);
    out.Float(key.Bias);
    out.Float(key.EaseTo);
    out.Float(key.EaseFrom);
}

void ReadKeyHeader(ByteReader& in, ZKKeyframe* key) {
    key->Frame = in.Int();
    key->Flags = in.Word();
    key->Tension = in.Float();
    key->Continuity = in.Float();
    key->Bias = in.Float();
    key->EaseTo = in.Float();
    key->EaseFrom = in.Float();
}

void WriteQuaternion(ByteWriter& out, const ZKQuaternion& q) {
    out.Float(q.x);
    out.Float(q.y);
    out.Float(q.z);
    out.Float(q.w);
}

void ReadQuaternion(ByteReader& in, ZKQuaternion* q) {
    q->x = in.Float();
    q->y = in.Float();
    q->z = in.Float();
    q->w = in.Float();
}

void WriteVector(ByteWriter& out, const D3DXVECTOR3& v) {
    out.Float(v.x);
    out.Float(v.y);
    out.Float(v.z);
}

void ReadVector(ByteReader& in, D3DXVECTOR3* v) {
    v->x = in.Float();
    v->y = in.Float();
    v->z = in.Float();
}

} // namespace

// Rotation2 comes before the unused block and Rotation after it. Swapping them would still give a
// record of the same size, but with the two rotations exchanged.
void WriteRotationKey(ByteWriter& out, const ZKRotationKeyframe& key) {
    WriteKeyHeader(out, key);
    WriteQuaternion(out, key.Rotation2);
    out.Block(key.Unused, sizeof key.Unused);
    WriteQuaternion(out, key.Rotation);
}

void WritePositionKey(ByteWriter& out, const ZKPositionKeyframe& key) {
    WriteKeyHeader(out, key);
    WriteVector(out, key.Position);
    // ReadPositionKey skips a fixed 64 bytes here, so the size of Unused must stay 64 or every
    // later field shifts.
    out.Block(key.Unused, sizeof key.Unused);
}

void WriteScaleKey(ByteWriter& out, const ZKScaleKeyframe& key) {
    WriteKeyHeader(out, key);
    WriteVector(out, key.Scale);
    out.Block(key.Unused, sizeof key.Unused);
}

void ReadRotationKey(ByteReader& in, ZKRotationKeyframe* key) {
    ReadKeyHeader(in, key);
    ReadQuaternion(in, &key->Rotation2);
    // The unused bytes are passed over, and key->Unused keeps whatever it held. If the data ends
    // inside them, Skip sets Failed and the rotation below reads as zeros.
    in.Skip(64);
    ReadQuaternion(in, &key->Rotation);
}

void ReadPositionKey(ByteReader& in, ZKPositionKeyframe* key) {
    ReadKeyHeader(in, key);
    ReadVector(in, &key->Position);
    in.Skip(64);
}

void ReadScaleKey(ByteReader& in, ZKScaleKeyframe* key) {
    ReadKeyHeader(in, key);
    ReadVector(in, &key->Scale);
    in.Skip(64);
}

// ---- Boxes ------------------------------------------------------------------------

void WriteBoxRecord(ByteWriter& out, const ZKBoundingBox& box, const ZKBoundingSphere& sphere) {
    // Max comes before Min on each axis, interleaved rather than as two vectors.
    out.Float(box.Max.x);
    out.Float(box.Min.x);
    out.Float(box.Max.y);
    out.Float(box.Min.y);
    out.Float(box.Max.z);
    out.Float(box.Min.z);
    for (const D3DXVECTOR3& corner : box.Corners)
        WriteVector(out, corner);
    for (float c : box.Unused) // the object-space centre
        out.Float(c);
    // Only x, y and z of each transformed corner are stored.
    for (const D3DXVECTOR4& corner : box.TransformedCorners)
        WriteVector(out, {corner.x, corner.y, corner.z});
    WriteVector(
        out, {sphere.TransformedCenter.x, sphere.TransformedCenter.y, sphere.TransformedCenter.z});
    out.Float(sphere.Radius);
}

void ReadBoxRecord(ByteReader& in, ZKBoundingBox* box, ZKBoundingSphere* sphere) {
    box->Max.x = in.Float();
    box->Min.x = in.Float();
    box->Max.y = in.Float();
    box->Min.y = in.Float();
    box->Max.z = in.Float();
    box->Min.z = in.Float();
    for (D3DXVECTOR3& corner : box->Corners)
        ReadVector(in, &corner);
    for (float& c : box->Unused)
        c = in.Float();
    for (D3DXVECTOR4& corner : box->TransformedCorners) {
        corner.x = in.Float();
        corner.y = in.Float();
        // The record holds no w, so the one already in the caller's box is left as it was.
        corner.z = in.Float();
    }
    sphere->TransformedCenter.x = in.Float();
    sphere->TransformedCenter.y = in.Float();
    sphere->TransformedCenter.z = in.Float();
    // The single stored radius also fills both unused floats of the sphere.
    sphere->Radius = sphere->Unused[0] = sphere->Unused[1] = in.Float();
}

} // namespace Zelkor::ZKO
