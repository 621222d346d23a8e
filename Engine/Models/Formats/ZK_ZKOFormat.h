// The ZKO model file's byte layout: chunk ids, record sizes, a bounded byte
// reader and a growing byte writer, and one reader and one writer function per
// fixed record (vertex, face, key, box). The model reader (ZK_ZKOFileReader)
// and writer (ZK_ZKOFileWriter) build on these; all numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Zelkor {

class ZKBoundingBox;
class ZKBoundingSphere;
class ZKKeyframe;
class ZKPositionKeyframe;
class ZKRotationKeyframe;
class ZKScaleKeyframe;

namespace ZKO {

enum : std::uint16_t {
    CHUNK_MAIN = 0x0303,
    CHUNK_VERSION = 0x0000,
    CHUNK_OBJECTNAME = 0x0100,
    CHUNK_OBJECTFLAGS = 0x0101,
    CHUNK_SEGMENTS = 0x1000,
    CHUNK_SEGMENTNAME = 0x1010,
    CHUNK_SEGMENTFLAGS = 0x1020,
    CHUNK_SEGMENTBBOX = 0x1022,
    CHUNK_VERTICES = 0x1030,
    CHUNK_FACES = 0x1040,
    CHUNK_SEGMENTBUFFER = 0x1050,
    CHUNK_SEGMENTBUFFER2 = 0x1051,
    CHUNK_SEGMENTBUFFER3 = 0x1052,
    CHUNK_SEGMENTLOD = 0x1060,
    CHUNK_SEGMENTPIVOT = 0x1F00,
    CHUNK_SEGMENTMATRIX = 0x1F10,
    CHUNK_ROTATIONKEYS = 0x1F20,
    CHUNK_POSITIONKEYS = 0x1F30,
    CHUNK_SCALEKEYS = 0x1F40,
    CHUNK_SEGMENTLINKS = 0x1F50,
    CHUNK_TEXCOORDS = 0x4000,
    CHUNK_TEXTURELIST = 0x2010,
    CHUNK_TEXTUREALPHA = 0x2011,
    CHUNK_TEXTURESTAGE = 0x2012,
    CHUNK_TEXTUREFORMAT = 0x2013,
    CHUNK_TEXTUREMULTI = 0x2014,
    CHUNK_MATERIALLIST = 0x2100,
    CHUNK_MATERIAL = 0x2101,
    CHUNK_MATERIALMETHOD = 0x2102,
    CHUNK_MATERIALTEXTURE = 0x2103,
    CHUNK_MATERIALIGNORED = 0x2106,
    CHUNK_MATERIALENVMAP = 0x2107,
    CHUNK_MATERIALMIPMAP = 0x2108,
    CHUNK_MATERIALCOLOR = 0x2109,
    CHUNK_MATERIALSTAGES = 0x2110,
    CHUNK_MATERIALTEXTURE2 = 0x2111,
    CHUNK_MATERIALENVMAP2 = 0x2112,
    CHUNK_MATERIALBUMP = 0x2113,
    CHUNK_MATERIALSPECULAR = 0x2114,
    CHUNK_MATERIALTWOSIDED = 0x2115,
    CHUNK_MATERIALVERTEXSHADER = 0x2116,
    CHUNK_MATERIALPIXELSHADER = 0x2117,
    CHUNK_MATERIALNEXT = 0x2118,
    CHUNK_MATERIALEFFECT = 0x2119,
    CHUNK_MATERIALTEXTURE3 = 0x2120,
    CHUNK_MATERIALENVMAP3 = 0x2121,
    CHUNK_MATERIALEND = 0x2199,
    CHUNK_CAMERA = 0x3000,
    CHUNK_OBJECTBBOX = 0x3010,
    CHUNK_VERTEXSHADERS = 0x3100,
    CHUNK_VERTEXSHADERS2 = 0x3101,
    CHUNK_VERTEXSHADERS3 = 0x3102,
    CHUNK_PIXELSHADERS = 0x3200,
    CHUNK_PIXELSHADERS3 = 0x3202,
    CHUNK_PIXELSHADERS4 = 0x3203,
};

constexpr int HeaderSize = 6;
constexpr int VertexRecordSize = 18;
constexpr int FaceRecordSize = 97;      // version 6.1
constexpr int ShortFaceRecordSize = 61; // older versions
constexpr int KeyHeaderSize = 26;
constexpr int RotationKeySize = 122;
constexpr int PositionKeySize = 102;
constexpr int ScaleKeySize = 102;
constexpr int BoxRecordSize = 244;
constexpr int CameraBlockSize = 113;
constexpr int CameraKeySize = 58;
constexpr int ShortConstantSize = 24;
constexpr int ConstantSize = 56;
constexpr int MaxStringBytes = 256; // terminator included
constexpr int MaxTexCoordSets = 15;
constexpr float CurrentVersion = 6.1f; // float bits 0x40C33333
constexpr float NoCornerNormal = 3.4028235e38f;

// Reads from a span that it never leaves: a read past the end gives zeros and
// sets Failed. Callers check Has() before arrays whose count the file gives.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : At(data), Left(size) {}

    bool Has(std::uint64_t bytes) const { return bytes <= Left; }
    std::size_t Remaining() const { return Left; }
    std::uint8_t Byte();
    std::uint16_t Word();
    std::uint32_t Dword();
    std::int32_t Int() { return static_cast<std::int32_t>(Dword()); }
    float Float();
    void Block(void* destination, std::size_t bytes);
    void Skip(std::uint64_t bytes);
    // A zero-ended string of at most MaxStringBytes bytes that ends inside the
    // span, else false (and Failed).
    bool String(char (&out)[MaxStringBytes]);

    const std::uint8_t* At;
    std::size_t Left;
    bool Failed = false;
};

// Appends little-endian values; chunks are opened and closed around their
// payload, and closing writes the length the chunk really has.
class ByteWriter {
public:
    void Byte(std::uint8_t value) { Bytes.push_back(value); }
    void Word(std::uint16_t value);
    void Dword(std::uint32_t value);
    void Int(std::int32_t value) { Dword(static_cast<std::uint32_t>(value)); }
    void Float(float value);
    void Block(const void* data, std::size_t bytes);
    void Zeros(std::size_t bytes) { Bytes.insert(Bytes.end(), bytes, 0); }
    // The text with its terminator (an empty or null text is one zero byte).
    void String(const char* text);
    std::size_t BeginChunk(std::uint16_t id);
    void EndChunk(std::size_t mark);

    std::vector<std::uint8_t> Bytes;
};

// Vertex record (18 bytes): f32 x, y, z; i16 normal x, y, z (component x 1024).
struct ZKO_VERTEX_RECORD {
    float x, y, z;
    std::int16_t nx, ny, nz;
};
void WriteVertexRecord(ByteWriter& out, const ZKO_VERTEX_RECORD& record);
ZKO_VERTEX_RECORD ReadVertexRecord(ByteReader& in);

// Face record (97 bytes in 6.1, 61 before): u16 material, u16 second material,
// 3 u32 vertex numbers, 3 f32 u, 3 f32 v, 3 x 32-bit corner values, (6.1 only:
// 9 f32 corner normals x0 x1 x2 y0 y1 y2 z0 z1 z2), 3 i16 face normal, u8 flags,
// u16 attribute word.
struct ZKO_FACE_RECORD {
    std::uint16_t Material, Material2;
    std::uint32_t Vertices[3];
    float u[3], v[3];
    std::uint32_t Values[3];
    float NormalX[3], NormalY[3], NormalZ[3];
    std::int16_t Normal[3];
    std::uint8_t Flags;
    std::uint16_t Value;
};
void WriteFaceRecord(ByteWriter& out, const ZKO_FACE_RECORD& record);
// Short records leave the corner normals at NoCornerNormal.
ZKO_FACE_RECORD ReadFaceRecord(ByteReader& in, bool full);

// Key header (26 bytes): i32 frame, u16 spline flags, f32 tension, continuity,
// bias, ease-to, ease-from. Rotation key (122): header, the second quaternion
// x y z w, 64 bytes, the rotation x y z w. Position and scale keys (102):
// header, x y z, 64 bytes.
void WriteRotationKey(ByteWriter& out, const ZKRotationKeyframe& key);
void WritePositionKey(ByteWriter& out, const ZKPositionKeyframe& key);
void WriteScaleKey(ByteWriter& out, const ZKScaleKeyframe& key);
// The 64-byte blocks are not kept.
void ReadRotationKey(ByteReader& in, ZKRotationKeyframe* key);
void ReadPositionKey(ByteReader& in, ZKPositionKeyframe* key);
void ReadScaleKey(ByteReader& in, ZKScaleKeyframe* key);

// Box record (244 bytes): max x, min x, max y, min y, max z, min z; 8 corners
// (x, y, z); the centre; 8 transformed corners; the transformed centre; the
// sphere's radius.
void WriteBoxRecord(ByteWriter& out, const ZKBoundingBox& box, const ZKBoundingSphere& sphere);
// The radius goes into the sphere's three radius values.
void ReadBoxRecord(ByteReader& in, ZKBoundingBox* box, ZKBoundingSphere* sphere);

} // namespace ZKO
} // namespace Zelkor
