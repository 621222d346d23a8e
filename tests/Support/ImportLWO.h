// A small writer of LightWave files for the importers' tests and the fuzz
// seeds (tools/zk-make-fixtures): LWO2 objects (big-endian IFF, u32 chunk and
// u16 sub-chunk sizes, odd sizes padded, even-padded strings, 2- or 4-byte
// VX indices) and LWS scene text.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ImportLWO {

using Bytes = std::vector<std::uint8_t>;

class Data {
public:
    Data& U8(std::uint8_t v) {
        B.push_back(v);
        return *this;
    }
    Data& U16(std::uint16_t v) { return U8(std::uint8_t(v >> 8)).U8(std::uint8_t(v)); }
    Data& U32(std::uint32_t v) { return U16(std::uint16_t(v >> 16)).U16(std::uint16_t(v)); }
    Data& F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Data& Id(const char* id) {
        B.insert(B.end(), id, id + 4);
        return *this;
    }
    // Zero-ended, padded to an even length.
    Data& Str(const std::string& s) {
        B.insert(B.end(), s.begin(), s.end());
        U8(0);
        if ((s.size() + 1) & 1)
            U8(0);
        return *this;
    }
    // Two bytes below 0xFF00, else four (0xFF and three bytes); `wide` forces four.
    Data& VX(std::uint32_t index, bool wide = false) {
        if (index < 0xFF00 && !wide)
            return U16(std::uint16_t(index));
        return U32(0xFF000000u | index);
    }
    Data& Raw(const Bytes& bytes) {
        B.insert(B.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes B;
};

// A sub-chunk: id, u16 size, body, pad byte after an odd size.
inline Bytes Sub(const char* id, const Data& body) {
    Data d;
    d.Id(id).U16(std::uint16_t(body.B.size())).Raw(body.B);
    if (body.B.size() & 1)
        d.U8(0);
    return d.B;
}

// A top-level chunk: id, u32 size, body, pad byte after an odd size.
inline Bytes Chunk(const char* id, const Data& body) {
    Data d;
    d.Id(id).U32(std::uint32_t(body.B.size())).Raw(body.B);
    if (body.B.size() & 1)
        d.U8(0);
    return d.B;
}

inline Bytes Form(const std::vector<Bytes>& chunks, const char* type = "LWO2") {
    Data body;
    body.Id(type);
    for (const Bytes& c : chunks)
        body.Raw(c);
    Data d;
    d.Id("FORM").U32(std::uint32_t(body.B.size())).Raw(body.B);
    return d.B;
}

inline Bytes Pnts(const std::vector<std::array<float, 3>>& points) {
    Data d;
    for (const auto& p : points)
        d.F32(p[0]).F32(p[1]).F32(p[2]);
    return Chunk("PNTS", d);
}

inline Bytes Tags(const std::vector<std::string>& names) {
    Data d;
    for (const std::string& n : names)
        d.Str(n);
    return Chunk("TAGS", d);
}

inline Bytes Pols(const std::vector<std::vector<std::uint32_t>>& polygons, bool wide = false,
                  const char* type = "FACE") {
    Data d;
    d.Id(type);
    for (const auto& p : polygons) {
        d.U16(std::uint16_t(p.size()));
        for (std::uint32_t i : p)
            d.VX(i, wide);
    }
    return Chunk("POLS", d);
}

inline Bytes Ptag(const std::vector<std::pair<std::uint32_t, std::uint16_t>>& pairs,
                  bool wide = false) {
    Data d;
    d.Id("SURF");
    for (const auto& [polygon, tag] : pairs)
        d.VX(polygon, wide).U16(tag);
    return Chunk("PTAG", d);
}

struct UV {
    std::uint32_t Point;
    float U, V;
};

inline Bytes Vmap(const std::vector<UV>& entries) {
    Data d;
    d.Id("TXUV").U16(2).Str("uv");
    for (const UV& e : entries)
        d.VX(e.Point).F32(e.U).F32(e.V);
    return Chunk("VMAP", d);
}

inline Bytes Clip(std::uint32_t index, const std::string& still) {
    Data d;
    d.U32(index).Raw(Sub("STIL", Data().Str(still)));
    return Chunk("CLIP", d);
}

inline Data Vec(float x, float y, float z) {
    Data d;
    d.F32(x).F32(y).F32(z);
    return d;
}

inline Bytes Colr(float r, float g, float b) {
    return Sub("COLR", Vec(r, g, b).U16(0));
}

inline Bytes Float(const char* id, float value) {
    return Sub(id, Data().F32(value).U16(0));
}

// An image-map block: the header, projection and axis, a texture map with
// centre and size, then the clip.
inline Bytes Blok(int projection, int axis, std::array<float, 3> centre, std::array<float, 3> size,
                  std::uint32_t clip) {
    Data tmap;
    tmap.Raw(Sub("CNTR", Vec(centre[0], centre[1], centre[2]).U16(0)))
        .Raw(Sub("SIZE", Vec(size[0], size[1], size[2]).U16(0)));
    Data body;
    body.Raw(Sub("IMAP", Data().Str("\x80")))
        .Raw(Sub("TMAP", tmap))
        .Raw(Sub("PROJ", Data().U16(std::uint16_t(projection))))
        .Raw(Sub("AXIS", Data().U16(std::uint16_t(axis))))
        .Raw(Sub("IMAG", Data().VX(clip)));
    return Sub("BLOK", body);
}

inline Bytes Surf(const std::string& name, const std::vector<Bytes>& subs) {
    Data d;
    d.Str(name).Str("");
    for (const Bytes& s : subs)
        d.Raw(s);
    return Chunk("SURF", d);
}

// A unit quad tagged with one textured surface: every chunk kind once.
inline Bytes Sample() {
    return Form({Tags({"Metal"}), Pnts({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}}),
                 Pols({{0, 1, 2, 3}}), Ptag({{0, 0}}),
                 Vmap({{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}}), Clip(1, "Images/metal.bmp"),
                 Surf("Metal", {Colr(0.5f, 0.5f, 0.5f), Float("TRAN", 0.25f), Float("LUMI", 0),
                                Blok(0, 2, {0, 0, 0}, {1, 1, 1}, 1)})});
}

// A scene: the objects' lines given whole, in order, with a key each.
inline std::string Scene(const std::vector<std::string>& blocks, const std::string& camera = "") {
    std::string s = "LWSC\n3\n\nFirstFrame 1\nLastFrame 60\n\n";
    for (const std::string& b : blocks)
        s += b;
    s += camera;
    return s;
}

// One object block: the first line, one key, and the extra lines before ShadowOptions.
inline std::string ObjectBlock(const std::string& first,
                               const std::string& key = "0 0 0 0 0 0 1 1 1",
                               const std::string& keyEnd = "0 0 0 0 0",
                               const std::string& extra = "") {
    return first + "\nObjectMotion\nNumChannels 9\n1\n" + key + "\n" + keyEnd + "\n" + extra +
           "ShadowOptions 7\n\n";
}

} // namespace ImportLWO
