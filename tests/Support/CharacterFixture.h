// The small character of the tests, the host and the data tree: a tube of
// five rings standing on the y axis, skinned to two bones ("Root" at the
// origin, "Tip" one unit up, a child of Root), with two ANB motions ("Walk"
// swings the tip about z, "Bow" bends it about x), weights, "matrices.dat",
// a motion list with sound, emitter and speed events, a particle file and a
// short sound; and a morphing variant (MRP frames 0, 10, 20: frame 10 leans
// the tube along x, frame 20 is frame 0 again, closing the loop). Meshes are written by the engine
// (SaveZKO), the archives with the library-archive writer.
#pragma once

#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../Engine/Models/Characters/MotionDataFiles.h"
#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_LibraryFormat.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace CharacterFixture {

using namespace Zelkor;
using MotionData::Bytes;

constexpr int Rings = 5; // y = 0, 0.5, 1, 1.5, 2
constexpr int Sides = 8;
constexpr float Radius = 0.25f;

inline D3DXVECTOR3 TubeVertex(int ring, int side, float scale = 1) {
    const float a = float(side) * 6.2831853f / float(Sides);
    return D3DXVECTOR3(Radius * std::cos(a), 0.5f * float(ring), Radius * std::sin(a)) * scale;
}

// A segment from positions and corner triples, engine-allocated.
inline void Fill(ZKSegment* segment, const std::vector<D3DXVECTOR3>& positions,
                 const std::vector<std::array<int, 3>>& faces, ZKMaterial* material) {
    const int nv = int(positions.size()), nf = int(faces.size());
    segment->NumVertices = nv;
    segment->NumFaces = nf;
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * std::size_t(nv)));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * std::size_t(nv)));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(nf)));
    for (int i = 0; i < nv; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = positions[std::size_t(i)].x, v.y = positions[std::size_t(i)].y;
        v.z = positions[std::size_t(i)].z;
        v.Data = &segment->VertexData[i];
    }
    for (int k = 0; k < nf; ++k) {
        ZK_FACE& f = segment->Faces[k];
        f.Material = f.Material2 = material;
        for (int c = 0; c < 3; ++c) {
            const int index = faces[std::size_t(k)][std::size_t(c)];
            f.Vertices[c] = &segment->Vertices[index];
            f.Indices[c] = index;
            f.NormalX[c] = f.NormalY[c] = f.NormalZ[c] = FLT_MAX;
            f.Colors[c] = 0xFFFFFF;
            f.u[c] = f.v[c] = 0;
        }
    }
}

inline ZKMaterial* TubeMaterial() {
    if (auto* found = static_cast<ZKMaterial*>(ZK.FindResource("tube", ZK_RESOURCE_MATERIAL)))
        return found;
    auto* m = static_cast<ZKMaterial*>(ZK.CreateResource("tube", ZK_RESOURCE_MATERIAL));
    m->RenderStyle = ZK.DefaultRenderStyle;
    m->SetColor(200, 120, 60);
    m->SetAlpha(255);
    m->NumStages = 1;
    m->Power = 0;
    m->SetRenderMethod(5); // Gouraud-shaded colour
    return m;
}

// One segment "Tube": Rings x Sides vertices, quads between the rings.
inline ZKObject* MakeTube(const char* name, float scale = 1) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    std::vector<D3DXVECTOR3> positions;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Sides; ++s)
            positions.push_back(TubeVertex(r, s, scale));
    std::vector<std::array<int, 3>> faces;
    for (int r = 0; r + 1 < Rings; ++r)
        for (int s = 0; s < Sides; ++s) {
            const int a = r * Sides + s, b = r * Sides + (s + 1) % Sides;
            const int c = a + Sides, d = b + Sides;
            faces.push_back({a, c, d});
            faces.push_back({a, d, b});
        }
    Fill(object->AddSegment("Tube"), positions, faces, TubeMaterial());
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    return object;
}

// "Root" (pivot at the origin) and its child "Tip" (pivot one unit up), each
// a small triangle.
inline ZKObject* MakeBones(const char* name) {
    auto* object = static_cast<ZKObject*>(ZK.CreateResource(name, ZK_RESOURCE_OBJECT));
    ZKSegment* root = object->AddSegment("Root");
    ZKSegment* tip = object->AddSegment("Tip");
    Fill(root, {{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}}, {{{0, 1, 2}}}, TubeMaterial());
    Fill(tip, {{0, 1, 0}, {0.1f, 1, 0}, {0, 1.1f, 0}}, {{{0, 1, 2}}}, TubeMaterial());
    tip->Pivot = D3DXVECTOR3(0, 1, 0);
    root->Child = tip;
    tip->Parent = root;
    tip->Flags |= ZK_SEGMENT_CHILD;
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    return object;
}

// The bytes SaveZKO writes for the object (software geometry); the object
// is deleted afterwards.
inline Bytes ZKOBytes(ZKObject* object) {
    char path[] = "/tmp/orvane-character-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    Bytes bytes;
    if (fd >= 0 && ZK.SaveZKO(path, object, 4) == 1) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(path);
    ZK.DeleteResource(object);
    return bytes;
}

// A quarter of a turn (degrees) about one axis as ANB rotation keys use it.
inline MotionData::RotationKey Turn(std::int32_t frame, char axis, float degrees) {
    const float h = degrees * 3.14159265f / 360.0f, s = std::sin(h), c = std::cos(h);
    return {frame, axis == 'x' ? s : 0, axis == 'y' ? s : 0, axis == 'z' ? s : 0, c};
}

inline Bytes Motions() {
    using namespace MotionData;
    const Track still{{Turn(0, 'z', 0)}, {}, {}};
    const Motion walk{
        "Walk", 40, {still, {{Turn(0, 'z', -30), Turn(20, 'z', 30), Turn(40, 'z', -30)}, {}, {}}}};
    const Motion bow{"Bow", 30, {still, {{Turn(0, 'x', 0), Turn(30, 'x', 90)}, {}, {}}}};
    return Keyframes("ANB", {walk, bow});
}

// Rings at or below 0.5 follow Root, the middle ring both, the rest Tip;
// positions in bone space are the rest positions (the bones' rest matrices
// are identities).
inline Bytes TubeWeights() {
    std::vector<std::vector<MotionData::Influence>> vertices;
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Sides; ++s) {
            const D3DXVECTOR3 p = TubeVertex(r, s);
            if (r < 2)
                vertices.push_back({{0, p.x, p.y, p.z, 1}});
            else if (r == 2)
                vertices.push_back({{0, p.x, p.y, p.z, 0.5f}, {1, p.x, p.y, p.z, 0.5f}});
            else
                vertices.push_back({{1, p.x, p.y, p.z, 1}});
        }
    return MotionData::Weights({vertices});
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// 8-bit mono PCM at 8000 Hz, a short beep.
inline Bytes StepSound() {
    MotionData::Out o;
    const int samples = 400;
    o.Raw("RIFF").I32(36 + samples).Raw("WAVE").Raw("fmt ").I32(16);
    o.I16(1).I16(1).I32(8000).I32(8000).I16(1).I16(8);
    o.Raw("data").I32(samples);
    for (int i = 0; i < samples; ++i)
        o.b.push_back(std::uint8_t(128 + 60 * std::sin(float(i) * 0.5f)));
    return o.b;
}

inline const char* TubeScript() {
    return "NUM_LAYERS 1\n"
           "MESH_LAYER 0\n"
           "LAYER_ACTIVE 1\n"
           "ANIMATION_TYPE ANB\n"
           "MESH_FILE tube.zko\n"
           "BONES_FILE bones.zko\n"
           "ANIM_FILE tube.anb\n"
           "WEIGHT_FILE tube.wgt\n"
           "MOT_FILE tube.mot\n"
           "PART_FILE tube.par\n"
           "\n";
}

inline const char* TubeMotionList() {
    return "NUM_MOTIONS 2\n"
           "MOTION 0\n"
           "MOTION_NAME Walk\n"
           "MOTION_FRAMES 0 40\n"
           "NUM_EVENTS 3\n"
           "EVENT_NUMBER 0\n"
           "EVENT_FRAME 0\n"
           "EVENT_TYPE SOUND\n"
           "SOUND_NAME step.wav\n"
           "SOUND_DISTANCE 1 100\n"
           "EVENT_NUMBER 1\n"
           "EVENT_FRAME 10\n"
           "EVENT_TYPE EMITTER\n"
           "EMITTER_NUMBER 0\n"
           "EMITTER_LOCATION 0 0 0\n"
           "EMITTER_BONE Tip\n"
           "EVENT_NUMBER 2\n"
           "EVENT_FRAME 20\n"
           "EVENT_TYPE SPEED\n"
           "EVENT_SPEED 0 0 2\n"
           "MOTION 1\n"
           "MOTION_NAME Bow\n"
           "MOTION_FRAMES 0 30\n"
           "\n";
}

inline const char* TubeParticles() {
    return "MAX_PARTICLE_TYPES 1\n"
           "MAX_EMITTER_TYPES 1\n"
           "PARTICLE_NUMBER 0\n"
           "PARTICLE_TIME_LIMIT 20\n"
           "EMITTER_NUMBER 0\n"
           "EMITTER_MOVEMENT 1\n"
           "EMITTER_PARTICLE_TYPE 0\n"
           "EMITTER_TIME_LIMIT 30\n"
           "\n";
}

// Deletes the tube material at the end of a scope that made it: members are
// bytes, and no object refers to the material once they are written.
class TubeMaterialScope {
public:
    TubeMaterialScope() : Existed(ZK.FindResource("tube", ZK_RESOURCE_MATERIAL) != nullptr) {}
    ~TubeMaterialScope() {
        if (Existed)
            return;
        if (ZKEngineResource* material = ZK.FindResource("tube", ZK_RESOURCE_MATERIAL))
            ZK.DeleteResource(material);
    }
    TubeMaterialScope(const TubeMaterialScope&) = delete;
    TubeMaterialScope& operator=(const TubeMaterialScope&) = delete;

private:
    bool Existed;
};

// The members of "Tube.chr" (a script other than TubeScript() may be given).
inline std::vector<ZKLibraryMember> TubeMembers(const std::string& script = TubeScript()) {
    using namespace MotionData;
    TubeMaterialScope material;
    Out identities;
    identities.I32(-2);
    for (int m = 0; m < 2; ++m)
        for (int e = 0; e < 16; ++e)
            identities.F32(e % 5 == 0 ? 1.0f : 0.0f);
    return {{"Tube.scr", Text(script)},
            {"tube.zko", ZKOBytes(MakeTube("tube"))},
            {"bones.zko", ZKOBytes(MakeBones("bones"))},
            {"tube.anb", Motions()},
            {"tube.wgt", TubeWeights()},
            {"matrices.dat", identities.b},
            {"tube.mot", Text(TubeMotionList())},
            {"tube.par", Text(TubeParticles())},
            {"step.wav", StepSound()}};
}

// The morphing variant: the tube a hundred times larger (morph positions are
// whole numbers) at scale 0.01; frame 10 moves each vertex along x by its
// height, frames 0 and 20 are the rest pose.
inline std::vector<ZKLibraryMember> MorphMembers() {
    TubeMaterialScope material;
    std::vector<std::vector<MotionData::MorphVertex>> frames;
    for (int f = 0; f < 3; ++f) {
        std::vector<MotionData::MorphVertex> vertices;
        for (int r = 0; r < Rings; ++r)
            for (int s = 0; s < Sides; ++s) {
                const D3DXVECTOR3 p = TubeVertex(r, s, 100);
                vertices.push_back({std::int16_t(p.x + (f == 1 ? p.y : 0.0f)), std::int16_t(p.y),
                                    std::int16_t(p.z), 0, 127, 0});
            }
        frames.push_back(vertices);
    }
    MotionData::Out mrp;
    mrp.Raw("MRP").I32(3).I32(Rings * Sides);
    for (int f = 0; f < 3; ++f) {
        mrp.I32(f * 10);
        for (const auto& v : frames[std::size_t(f)])
            mrp.I16(v.x).I16(v.y).I16(v.z).I8(v.nx).I8(v.ny).I8(v.nz);
    }
    return {
        {"TubeMorph.scr", Text("SCALE 0.01 0.01 0.01\n"
                               "NUM_LAYERS 1\n"
                               "MESH_LAYER 0\n"
                               "LAYER_ACTIVE 1\n"
                               "ANIMATION_TYPE MRP\n"
                               "MESH_FILE morph.zko\n"
                               "ANIM_FILE tube.mrp\n"
                               "MOT_FILE morph.mot\n"
                               "\n")},
        {"morph.zko", ZKOBytes(MakeTube("morph", 100))},
        {"tube.mrp", mrp.b},
        {"morph.mot", Text("NUM_MOTIONS 1\nMOTION 0\nMOTION_NAME Sway\nMOTION_FRAMES 0 20\n\n")}};
}

// Writes an archive; false when it cannot be written.
inline bool WriteArchive(const std::string& path, const std::vector<ZKLibraryMember>& members) {
    Bytes bytes;
    if (!ZKLibraryPack(members, true, 0x5EED1234u, "", bytes))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace CharacterFixture
