// A small writer of 3DS files for the importer's tests and the fuzz seeds
// (tools/zk-make-fixtures): the chunk tree of materials, named objects with a
// triangle mesh or a camera, and the keyframer's header, nodes and tracks.
// 3DS chunks share the ZKO chunk header (u16 id, u32 length with the header).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ZKOChunks.h"

namespace Import3DS {

using ZKOTesting::Chunk;
using Vec3 = std::array<float, 3>;

struct Face {
    std::uint16_t a, b, c, flags = 0;
};

struct Mesh {
    std::vector<Vec3> Vertices;
    std::vector<Face> Faces;
    std::vector<std::array<float, 2>> TexCoords;
    std::vector<std::pair<std::string, std::vector<std::uint16_t>>> MaterialGroups;
    std::vector<float> Matrix; // 12 floats (four rows of three), or none
};

inline Chunk Vector(Chunk c, const Vec3& v) {
    return c.F32(v[0]).F32(v[1]).F32(v[2]);
}

// 0xAFFF: name, a 24-bit diffuse colour, and a map (0xA200) or reflection map (0xA220).
inline Chunk Material(const std::string& name, std::array<std::uint8_t, 3> rgb = {255, 255, 255},
                      const std::string& map = "", bool reflection = false) {
    Chunk entry(0xAFFF);
    entry.Add(Chunk(0xA000).Str(name));
    entry.Add(Chunk(0xA020).Add(Chunk(0x0011).U8(rgb[0]).U8(rgb[1]).U8(rgb[2])));
    if (!map.empty())
        entry.Add(Chunk(reflection ? 0xA220 : 0xA200)
                      .Add(Chunk(0xA300).Str(map))
                      .Add(Chunk(0xA351).U16(0)));
    return entry;
}

inline Chunk TriMesh(const Mesh& mesh) {
    Chunk trimesh(0x4100);
    Chunk vertices(0x4110);
    vertices.U16(std::uint16_t(mesh.Vertices.size()));
    for (const Vec3& v : mesh.Vertices)
        vertices.F32(v[0]).F32(v[1]).F32(v[2]);
    trimesh.Add(vertices);
    if (!mesh.TexCoords.empty()) {
        Chunk uv(0x4140);
        uv.U16(std::uint16_t(mesh.TexCoords.size()));
        for (const auto& t : mesh.TexCoords)
            uv.F32(t[0]).F32(t[1]);
        trimesh.Add(uv);
    }
    Chunk faces(0x4120);
    faces.U16(std::uint16_t(mesh.Faces.size()));
    for (const Face& f : mesh.Faces)
        faces.U16(f.a).U16(f.b).U16(f.c).U16(f.flags);
    for (const auto& [name, list] : mesh.MaterialGroups) {
        Chunk group(0x4130);
        group.Str(name).U16(std::uint16_t(list.size()));
        for (std::uint16_t face : list)
            group.U16(face);
        faces.Add(group);
    }
    trimesh.Add(faces);
    if (!mesh.Matrix.empty()) {
        Chunk matrix(0x4160);
        for (float value : mesh.Matrix)
            matrix.F32(value);
        trimesh.Add(matrix);
    }
    return trimesh;
}

inline Chunk Object(const std::string& name, const Chunk& content) {
    return Chunk(0x4000).Str(name).Add(content);
}

inline Chunk Camera(const Vec3& position, const Vec3& target) {
    return Vector(Vector(Chunk(0x4700), position), target).F32(0).F32(35);
}

// A key: frame and values (after a spline-flag word of 0).
struct Key {
    std::int32_t Frame;
    std::vector<float> Values;
    std::uint16_t SplineFlags = 0;
    std::vector<float> Spline = {}; // one float per set flag bit
};

inline Chunk Track(std::uint16_t id, const std::vector<Key>& keys) {
    Chunk track(id);
    track.U16(0).U32(0).U32(0).U32(std::uint32_t(keys.size()));
    for (const Key& k : keys) {
        track.I32(k.Frame).U16(k.SplineFlags);
        for (float s : k.Spline)
            track.F32(s);
        for (float v : k.Values)
            track.F32(v);
    }
    return track;
}

// 0xB002: node id, header (name, flags, parent), an optional pivot, tracks.
inline Chunk ObjectNode(std::int16_t id, const std::string& name, std::int16_t parent,
                        const std::vector<float>& pivot = {},
                        const std::vector<Chunk>& tracks = {}) {
    Chunk node(0xB002);
    node.Add(Chunk(0xB030).U16(std::uint16_t(id)));
    node.Add(Chunk(0xB010).Str(name).U16(0).U16(0).U16(std::uint16_t(parent)));
    if (pivot.size() == 3)
        node.Add(Chunk(0xB013).F32(pivot[0]).F32(pivot[1]).F32(pivot[2]));
    for (const Chunk& t : tracks)
        node.Add(t);
    return node;
}

inline Chunk KeyframerHeader() {
    return Chunk(0xB00A).U16(5).Str("scene").U32(100);
}

// The main chunk: mesh data with these children, and a keyframer (its header
// first, unless withHeader is false) with these nodes when any are given.
inline std::vector<std::uint8_t> File(const std::vector<Chunk>& meshData,
                                      const std::vector<Chunk>& nodes = {},
                                      bool withHeader = true) {
    Chunk main(0x4D4D);
    Chunk mesh(0x3D3D);
    for (const Chunk& c : meshData)
        mesh.Add(c);
    main.Add(mesh);
    if (!nodes.empty()) {
        Chunk keyframer(0xB000);
        if (withHeader)
            keyframer.Add(KeyframerHeader());
        for (const Chunk& n : nodes)
            keyframer.Add(n);
        main.Add(keyframer);
    }
    return main.Bytes();
}

// One triangle object of that name.
inline Mesh Triangle() {
    Mesh m;
    m.Vertices = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    m.Faces = {{0, 1, 2, 0x7}};
    m.TexCoords = {{{0, 0}}, {{1, 0}}, {{0, 1}}};
    return m;
}

// A seed that reaches every parser: a textured material, a reflective one,
// two meshes with materials and a matrix, a camera, and a keyframer with a
// dummy, a hierarchy, pivots, every track and the camera's tracks.
inline std::vector<std::uint8_t> Sample() {
    Mesh a = Triangle();
    a.MaterialGroups = {{"Red", {0}}};
    a.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Mesh b = Triangle();
    b.MaterialGroups = {{"Chrome", {0}}};
    std::vector<Chunk> meshData = {Material("Red", {255, 0, 0}, "red.bmp"),
                                   Material("Chrome", {200, 200, 200}, "sky.bmp", true),
                                   Object("base", TriMesh(a)), Object("arm", TriMesh(b)),
                                   Object("cam", Camera({0, -10, 5}, {0, 0, 0}))};
    const std::vector<Key> positions = {{0, {0, 0, 0}}, {10, {1, 2, 3}, 0x1F, {1, 2, 3, 4, 5}}};
    const std::vector<Key> rotations = {{0, {0, 0, 0, 1}}, {10, {1, 0, 0, 1}}};
    const std::vector<Key> scales = {{0, {1, 1, 1}}};
    Chunk camera(0xB003);
    camera.Add(Track(0xB020, positions));
    camera.Add(Track(0xB023, {{0, {45}}, {10, {60}}}));
    camera.Add(Track(0xB024, {{0, {0}}, {10, {5}}}));
    Chunk target(0xB004);
    target.Add(Track(0xB020, positions));
    std::vector<Chunk> nodes = {
        ObjectNode(0, "base", -1, {1, 2, 3},
                   {Track(0xB020, positions), Track(0xB021, rotations), Track(0xB022, scales)}),
        ObjectNode(1, "___dummy", 0, {0, 0, 0}),
        ObjectNode(2, "arm", 1, {0, 1, 0}, {Track(0xB020, positions)}), camera, target};
    return File(meshData, nodes);
}

} // namespace Import3DS
