// A small builder of ZKO chunk trees for the model tests and the fuzz seeds:
// little-endian values and zero-ended strings appended in order, child chunks
// nested, and a length that can be forced to lie.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace ZKOTesting {

class Chunk {
public:
    explicit Chunk(std::uint16_t id) : Id(id) {}

    Chunk& U8(std::uint8_t value) {
        Body.push_back(value);
        return *this;
    }
    Chunk& U16(std::uint16_t value) {
        U8(std::uint8_t(value));
        return U8(std::uint8_t(value >> 8));
    }
    Chunk& U32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            U8(std::uint8_t(value >> shift));
        return *this;
    }
    Chunk& I32(std::int32_t value) { return U32(std::uint32_t(value)); }
    Chunk& F32(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    Chunk& Str(const std::string& text) {
        Body.insert(Body.end(), text.begin(), text.end());
        return U8(0);
    }
    Chunk& Zeros(std::size_t count) {
        Body.insert(Body.end(), count, 0);
        return *this;
    }
    Chunk& Raw(const std::vector<std::uint8_t>& bytes) {
        Body.insert(Body.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Chunk& Add(const Chunk& child) { return Raw(child.Bytes()); }
    // The stored length, whatever the chunk holds.
    Chunk& Length(std::uint32_t length) {
        ForcedLength = length;
        return *this;
    }

    std::vector<std::uint8_t> Bytes() const {
        const std::uint32_t length = ForcedLength.value_or(std::uint32_t(Body.size() + 6));
        std::vector<std::uint8_t> out = {std::uint8_t(Id), std::uint8_t(Id >> 8)};
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(std::uint8_t(length >> shift));
        out.insert(out.end(), Body.begin(), Body.end());
        return out;
    }

    std::uint16_t Id;
    std::vector<std::uint8_t> Body;
    std::optional<std::uint32_t> ForcedLength;
};

inline Chunk Version(float version) {
    return Chunk(0x0000).F32(version);
}

// A vertex record: position and normal values (x 1024).
inline void Vertex(Chunk& c, float x, float y, float z, std::int16_t nx = 0, std::int16_t ny = 1024,
                   std::int16_t nz = 0) {
    c.F32(x).F32(y).F32(z).U16(std::uint16_t(nx)).U16(std::uint16_t(ny)).U16(std::uint16_t(nz));
}

// A face record of 97 bytes (full) or 61: materials, corners, u, v, the rest zero
// but for a face normal of (0, 1024, 0) and flag byte 4.
inline void Face(Chunk& c, std::uint16_t material, std::uint16_t material2, std::uint32_t a,
                 std::uint32_t b, std::uint32_t d, bool full = true, float u = 0.5f,
                 float v = 0.25f) {
    c.U16(material).U16(material2).U32(a).U32(b).U32(d);
    for (int i = 0; i < 3; ++i)
        c.F32(u);
    for (int i = 0; i < 3; ++i)
        c.F32(v);
    c.Zeros(12);
    if (full)
        for (int i = 0; i < 9; ++i)
            c.F32(3.4028235e38f);
    c.U16(0).U16(1024).U16(0).U8(4).U16(7);
}

// One segment's chunks: name, a triangle's three vertices and one face.
inline Chunk TriangleSegment(const std::string& name, std::uint16_t material = 0,
                             bool full = true) {
    Chunk segment(0x1010);
    segment.Str(name);
    Chunk vertices(0x1030);
    vertices.U32(3);
    Vertex(vertices, 0, 0, 0);
    Vertex(vertices, 1, 0, 0);
    Vertex(vertices, 0, 0, 1);
    Chunk faces(0x1040);
    faces.U32(1);
    Face(faces, material, material, 0, 1, 2, full);
    Chunk out(0); // a carrier: only its body is used
    out.Add(segment).Add(vertices).Add(faces);
    return out;
}

// A material: start, the given property chunks, end.
inline std::vector<std::uint8_t> Material(const std::string& name,
                                          const std::vector<Chunk>& properties = {}) {
    std::vector<std::uint8_t> out = Chunk(0x2101).Str(name).Bytes();
    for (const Chunk& p : properties) {
        const std::vector<std::uint8_t> bytes = p.Bytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    const std::vector<std::uint8_t> end = Chunk(0x2199).Bytes();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// The whole file: an outer 0x0303 chunk around the given top-level chunks.
inline std::vector<std::uint8_t> File(const std::vector<Chunk>& chunks) {
    Chunk outer(0x0303);
    for (const Chunk& c : chunks)
        outer.Add(c);
    return outer.Bytes();
}

} // namespace ZKOTesting
