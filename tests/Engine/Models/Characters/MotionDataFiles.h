// Writers of the character motion data formats for tests and fuzz seeds:
// MRP and MR2 morph frames, ANM and ANB keyframe tracks, weights files and
// "matrices.dat", little-endian as the readers expect.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace MotionData {

using Bytes = std::vector<std::uint8_t>;

struct Out {
    Bytes b;
    Out& Raw(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Out& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
        return *this;
    }
    Out& I16(std::int16_t v) {
        b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(std::uint16_t(v) >> 8));
        return *this;
    }
    Out& I8(std::int8_t v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    Out& F32(float f) {
        std::int32_t v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    Out& Name(const std::string& name) { // 25 bytes, zero-padded
        std::string padded = name.substr(0, 24);
        padded.resize(25, '\0');
        return Raw(padded);
    }
};

struct MorphVertex {
    std::int16_t x, y, z;
    std::int8_t nx, ny, nz;
};

// One set from its frame count on: each frame is numbered by its index.
inline void MorphSet(Out& o, const std::vector<std::vector<MorphVertex>>& frames) {
    o.I32(std::int32_t(frames.size())).I32(frames.empty() ? 0 : std::int32_t(frames[0].size()));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        o.I32(std::int32_t(f));
        for (const MorphVertex& v : frames[f])
            o.I16(v.x).I16(v.y).I16(v.z).I8(v.nx).I8(v.ny).I8(v.nz);
    }
}

inline Bytes MRP(const std::vector<std::vector<MorphVertex>>& frames) {
    Out o;
    o.Raw("MRP");
    MorphSet(o, frames);
    return o.b;
}

inline Bytes MR2(const std::vector<std::vector<std::vector<MorphVertex>>>& sets) {
    Out o;
    o.Raw("MR2").I32(std::int32_t(sets.size()));
    for (const auto& frames : sets)
        MorphSet(o, frames);
    return o.b;
}

// A quaternion x, y, z, w with its key frame.
struct RotationKey {
    std::int32_t frame;
    float x, y, z, w;
};
struct VectorKey {
    std::int32_t frame;
    float x, y, z;
};
struct Track {
    std::vector<RotationKey> rotations;
    std::vector<VectorKey> positions, scales;
};
struct Motion {
    std::string name;
    std::int32_t frames;
    std::vector<Track> tracks;
};

// ANM keys carry spline parameters (flags 0, tension 0.5 and zeros); ANB keys none.
inline Bytes Keyframes(const char* magic, const std::vector<Motion>& motions) {
    const bool splines = std::string(magic) == "ANM";
    Out o;
    o.Raw(magic).I32(std::int32_t(motions.size()));
    const auto head = [&](std::int32_t frame) {
        o.I32(frame);
        if (splines)
            o.I16(0).F32(0.5f).F32(0).F32(0).F32(0).F32(0);
    };
    for (const Motion& m : motions) {
        o.Name(m.name).I32(std::int32_t(m.tracks.size())).I32(m.frames);
        for (const Track& t : m.tracks) {
            o.I32(std::int32_t(t.rotations.size()));
            for (const RotationKey& k : t.rotations)
                head(k.frame), o.F32(k.x).F32(k.y).F32(k.z).F32(k.w);
            o.I32(std::int32_t(t.positions.size()));
            for (const VectorKey& k : t.positions)
                head(k.frame), o.F32(k.x).F32(k.y).F32(k.z);
            o.I32(std::int32_t(t.scales.size()));
            for (const VectorKey& k : t.scales)
                head(k.frame), o.F32(k.x).F32(k.y).F32(k.z);
        }
    }
    return o.b;
}

struct Influence {
    std::int32_t bone;
    float x, y, z, weight;
};

// Segments of vertices of influences.
inline Bytes Weights(const std::vector<std::vector<std::vector<Influence>>>& segments) {
    Out o;
    o.I32(std::int32_t(segments.size()));
    for (const auto& vertices : segments) {
        o.I32(std::int32_t(vertices.size()));
        for (const auto& influences : vertices) {
            o.I32(std::int32_t(influences.size()));
            for (const Influence& i : influences)
                o.I32(i.bone).F32(i.x).F32(i.y).F32(i.z).F32(i.weight);
        }
    }
    return o.b;
}

// `stored` is the count written; `count` matrices follow, matrix i holding
// i + the element number (row by row).
inline Bytes Matrices(std::int32_t stored, int count) {
    Out o;
    o.I32(stored);
    for (int i = 0; i < count; ++i)
        for (int e = 0; e < 16; ++e)
            o.F32(float(i * 100 + e));
    return o.b;
}

} // namespace MotionData
