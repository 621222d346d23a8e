// Writes .x files for the tests and the benchmark: a small tree of data
// objects (integer lists, float lists, strings, child objects, references)
// written in the text form, the binary token form, or compressed (MSZIP blocks
// of raw deflate, each primed with the previous output), plus the test models.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace XWriter {

// Item holds a vector of Node and Node holds a vector of Item, so one of them must be declared
// ahead. A std::vector member may name the incomplete type as long as Node is complete before the
// vector is used.
struct Node;

// One entry in an object's body. The kind decides which payload field counts and the others stay
// empty; text serves twice, as the content of a String and as the target name of a Reference.
struct Item {
    enum Kind { Ints, Floats, String, Child, Reference } kind;
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    std::string text;
    std::vector<Node> child; // one element for Child
};

// A data object whose items are written strictly in the order they were added, so the order of the
// builder calls is the field order in the file. Each builder appends one item and returns the node
// itself for chaining.
struct Node {
    std::string type, name;
    std::vector<Item> items;

    // Each call makes a list of its own: I({2}).I({6}) comes out in text as "2;" and "6;" on two
    // lines, while I({2, 6}) gives "2,6;". In binary the first form writes two counted lists, the
    // second one list with count 2.
    Node& I(std::vector<uint32_t> v) {
        items.push_back({Item::Ints, std::move(v), {}, {}, {}});
        return *this;
    }
    Node& F(std::vector<float> v) {
        items.push_back({Item::Floats, {}, std::move(v), {}, {}});
        return *this;
    }
    Node& S(std::string s) {
        items.push_back({Item::String, {}, {}, std::move(s), {}});
        return *this;
    }
    // The child is taken by value, so it must be complete when it is added; later changes to the
    // caller's node do not reach the tree. SkinnedModel gets round this by going on with a pointer
    // to the stored copy.
    Node& C(Node n) {
        items.push_back({Item::Child, {}, {}, {}, {std::move(n)}});
        return *this;
    }
    Node& R(std::string name) {
        items.push_back({Item::Reference, {}, {}, std::move(name), {}});
        return *this;
    }
};

inline Node Make(std::string type, std::string name = {}) {
    return Node{std::move(type), std::move(name), {}};
}

// Appends the object in text form and recurses for children, so nested objects stand inside the
// parent's braces. A node without a name writes just its type before the brace.
inline void Text(const Node& n, std::string& out) {
    out += n.type;
    if (!n.name.empty())
        out += " " + n.name;
    out += " {\n";
    char buffer[32];
    for (const Item& item : n.items) {
        switch (item.kind) {
        case Item::Ints:
            // Commas separate the values and a semicolon ends the list, so {0, 1, 2} becomes
            // "0,1,2;". An empty list leaves only the line break.
            for (size_t i = 0; i < item.ints.size(); ++i)
                out += std::to_string(item.ints[i]) + (i + 1 < item.ints.size() ? "," : ";");
            out += "\n";
            break;
        case Item::Floats:
            for (size_t i = 0; i < item.floats.size(); ++i) {
                // Nine significant digits are enough for a float to read back as exactly the same
                // value. Whole numbers lose their point, so 1.0f is written as "1".
                std::snprintf(buffer, sizeof buffer, "%.9g", double(item.floats[i]));
                out += buffer;
                out += i + 1 < item.floats.size() ? "," : ";";
            }
            out += "\n";
            break;
        case Item::String:
            // The text goes out as it is, without escaping: a path held with a single backslash
            // keeps a single backslash in the file. The text must therefore contain no double
            // quote.
            out += "\"" + item.text + "\";\n";
            break;
        case Item::Child:
            Text(item.child[0], out);
            break;
        case Item::Reference:
            out += "{ " + item.text + " }\n";
            break;
        }
    }
    out += "}\n";
}

// Copies the value's bytes in the host's order, so the output is little-endian on a little-endian
// machine.
inline void Put16(std::string& out, uint16_t v) {
    out.append(reinterpret_cast<const char*>(&v), 2);
}
inline void Put32(std::string& out, uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}
// A name is token 1, a 32-bit length and the characters without a terminator: "x" takes 2 + 4 + 1
// = 7 bytes.
inline void PutName(std::string& out, const std::string& name) {
    Put16(out, 1);
    Put32(out, uint32_t(name.size()));
    out += name;
}

// Writes the same tree as Text, as 16-bit tokens: 10 and 11 stand for the braces, and lists and
// strings carry a count in front instead of separators. An unnamed Header with the integers 1, 0,
// 1 takes 12 bytes for its name, 2 for the opening brace, 18 for the list and 2 for the closing
// brace, 34 in all.
inline void Binary(const Node& n, std::string& out) {
    PutName(out, n.type);
    if (!n.name.empty())
        PutName(out, n.name);
    Put16(out, 10);
    for (const Item& item : n.items) {
        switch (item.kind) {
        case Item::Ints:
            Put16(out, 6);
            Put32(out, uint32_t(item.ints.size()));
            for (uint32_t v : item.ints)
                Put32(out, v);
            break;
        case Item::Floats:
            Put16(out, 7);
            Put32(out, uint32_t(item.floats.size()));
            for (float f : item.floats)
                out.append(reinterpret_cast<const char*>(&f), 4);
            break;
        case Item::String:
            Put16(out, 2);
            Put32(out, uint32_t(item.text.size()));
            out += item.text;
            Put16(out, 20); // the string's terminator token
            break;
        case Item::Child:
            Binary(item.child[0], out);
            break;
        case Item::Reference:
            // A reference is a bare name between its own pair of braces, with no type name before
            // the opening one; that is what tells it from a child object.
            Put16(out, 10);
            PutName(out, item.text);
            Put16(out, 11);
            break;
        }
    }
    Put16(out, 11);
}

enum class Form { Text, Binary, TextZip, BinaryZip };

// The body in MSZIP blocks: a 32-bit total (header included), then per block
// the plain size, the packed size (with "CK"), "CK" and raw deflate.
inline std::string Compress(const std::string& body) {
    std::string out;
    // The 16 added bytes are the length of the plain header that Write puts in front, so a body of
    // 100 bytes gives a total of 116.
    Put32(out, uint32_t(body.size() + 16));
    // Blocks hold 32768 plain bytes except perhaps the last: a body of 70000 bytes splits into
    // 32768, 32768 and 4464.
    for (size_t at = 0; at < body.size(); at += 32768) {
        const size_t plain = std::min<size_t>(32768, body.size() - at);
        z_stream z{};
        // Negative window bits ask zlib for raw deflate without its own header and checksum. Each
        // block gets a fresh stream, so it is finished on its own and depends on earlier blocks
        // only through the dictionary.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        // The first block has nothing before it and gets no dictionary; each later one is primed
        // with the 32768 plain bytes just ahead of it. The dictionary must be set before deflate
        // is called, and a reader has to supply the same bytes to unpack the block.
        const size_t window = std::min<size_t>(at, 32768);
        if (window)
            deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(body.data() + at - window),
                                 uInt(window));
        // deflateBound needs the initialised stream and gives an upper limit for packing the input
        // in one pass, so the single Z_FINISH call below has room to end the stream. The string is
        // then cut to the bytes really produced.
        std::string packed(deflateBound(&z, uLong(plain)) + 16, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        z.avail_in = uInt(plain);
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        // Both sizes fit 16 bits, since a block has at most 32768 plain bytes. The packed size
        // counts the two letters "CK" as well, hence the 2 added below.
        Put16(out, uint16_t(plain));
        Put16(out, uint16_t(packed.size() + 2));
        out += "CK";
        out += packed;
    }
    return out;
}

// Builds the body in one of the two encodings, then puts a 16-character header in front of it.
// Compression works on the finished body only; the header stays readable so that a reader can pick
// the form from it.
inline std::string Write(const std::vector<Node>& top, Form form) {
    std::string body;
    const bool binary = form == Form::Binary || form == Form::BinaryZip;
    if (binary) {
        // A template declaration, which readers skip.
        Put16(body, 31);
        PutName(body, "Dummy");
        // The tokens mirror the text declaration in the other branch: brace, a 16-byte id, then a
        // DWORD member named x with its semicolon, and the closing brace.
        Put16(body, 10);
        Put16(body, 5);
        body.append(16, '\x11');
        Put16(body, 41);
        PutName(body, "x");
        Put16(body, 20);
        Put16(body, 11);
        for (const Node& n : top)
            Binary(n, body);
    } else {
        body =
            "// written by the tests\ntemplate Dummy {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n"
            " DWORD x;\n}\n";
        for (const Node& n : top)
            Text(n, body);
    }
    switch (form) {
    case Form::Text:
        return "xof 0302txt 0032" + body;
    case Form::Binary:
        return "xof 0302bin 0032" + body;
    case Form::TextZip:
        return "xof 0302tzip0032" + Compress(body);
    case Form::BinaryZip:
        return "xof 0302bzip0032" + Compress(body);
    }
    return {};
}

inline std::vector<float> Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}
// Row-major for row vectors: the offsets sit in the last row, at elements 12 to 14.
inline std::vector<float> Translation(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

// Builds a material with the fixed fields first (colour, power, specular, emissive) and an effect
// instance as a child. The texture name appears both as the plain file name and as the effect's
// Texture0, and red goes into both the colour and the second Shine value, so two materials can be
// told apart by either route.
inline Node EffectMaterial(float red, const std::string& texture) {
    Node m = Make("Material");
    m.F({red, 0.5f, 0.25f, 1}).F({8}).F({1, 1, 1}).F({0, 0, 0});
    m.C(Make("TextureFilename").S(texture));
    Node e = Make("EffectInstance");
    e.S("shaders\\unit.fx");
    e.C(Make("EffectParamString").S("Texture0").S(texture));
    e.C(Make("EffectParamFloats").S("Shine").I({2}).F({0.5f, red}));
    e.C(Make("EffectParamDWord").S("Mode").I({7}));
    m.C(e);
    return m;
}

// A unit box of six quads with a normal per side, texture coordinates, vertex
// colours, and two materials (sides 0-2 and 3-5).
inline Node BoxMesh(const std::string& name) {
    const float p[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                           {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    // Row i belongs to normal i below: the corners are wound so that the cross product of the
    // first two edges points along that normal. For side 0, (0,1,0) x (1,0,0) gives (0,0,-1).
    // Reordering one table without the other breaks this.
    const uint32_t q[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                              {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    Node mesh = Make("Mesh", name);
    mesh.I({8});
    for (auto& v : p)
        mesh.F({v[0], v[1], v[2]});
    mesh.I({6});
    for (auto& f : q)
        mesh.I({4, f[0], f[1], f[2], f[3]});
    Node normals = Make("MeshNormals");
    normals.I({6});
    for (auto& v : n)
        normals.F({v[0], v[1], v[2]});
    // Normals have their own face list, in which all four corners of side f use normal f. Each of
    // the 8 positions is thus met with three different normals, so a reader that keeps one normal
    // per vertex has to split it.
    normals.I({6});
    for (uint32_t f = 0; f < 6; ++f)
        normals.I({4, f, f, f, f});
    mesh.C(normals);
    Node uv = Make("MeshTextureCoords");
    uv.I({8});
    for (auto& v : p)
        uv.F({v[0], v[1]});
    mesh.C(uv);
    Node colours = Make("MeshVertexColors");
    // Colours come as index and value pairs, here for vertices 0 and 6 only; the other six
    // vertices have no entry.
    colours.I({2}).I({0}).F({1, 0, 0, 1}).I({6}).F({0, 0, 1, 0.5f});
    mesh.C(colours);
    Node list = Make("MeshMaterialList");
    // Two materials, six faces, then one material index per face. The first material is nested
    // here and the second is a reference, so a file with this mesh also needs a material named
    // "Shared", as StaticModel provides.
    list.I({2}).I({6}).I({0, 0, 0, 1, 1, 1});
    list.C(EffectMaterial(1.0f, "textures\\wall.png"));
    list.R("Shared");
    mesh.C(list);
    return mesh;
}

inline std::vector<Node> StaticModel() {
    // Stands at the top level ahead of the frames, so the object is already in the file when the
    // box's material list refers to it by name.
    Node shared = EffectMaterial(0.25f, "textures\\roof.png");
    shared.name = "Shared";
    Node body = Make("Frame", "Body");
    body.C(Make("FrameTransformMatrix").F(Translation(0, 2, 0)));
    body.C(BoxMesh("BoxMesh"));
    Node root = Make("Frame", "Root");
    root.C(Make("FrameTransformMatrix").F(Identity()));
    root.C(body);
    return {Make("Header").I({1, 0, 1}), shared, root};
}

// A strip of `segments` boxes along y, skinned to a chain of bones Bone0..,
// each box's upper four corners pulled half by the next bone.
inline std::vector<Node> SkinnedModel(uint32_t segments = 2, uint32_t keys = 2) {
    Node mesh = Make("Mesh", "Skin");
    // Counts the bones too, one per ring. The defaults give 3 rings, 12 vertices and 16 triangles.
    const uint32_t rings = segments + 1;
    mesh.I({rings * 4});
    // Ring r holds vertices 4r to 4r + 3 at height r, walking round the square in x and z: (0,0),
    // (1,0), (1,1), (0,1).
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t k = 0; k < 4; ++k)
            mesh.F({float(k == 1 || k == 2), float(r), float(k >= 2)});
    mesh.I({segments * 4 * 2});
    for (uint32_t s = 0; s < segments; ++s)
        for (uint32_t k = 0; k < 4; ++k) {
            // The remainder closes the ring: for s = 0 and k = 3, a is 3 and b is 0, giving
            // triangles 3, 7, 4 and 3, 4, 0.
            const uint32_t a = s * 4 + k, b = s * 4 + (k + 1) % 4;
            mesh.I({3, a, a + 4, b + 4});
            mesh.I({3, a, b + 4, b});
        }
    Node normals = Make("MeshNormals");
    normals.I({1}).F({0, 0, -1}).I({segments * 8});
    for (uint32_t f = 0; f < segments * 8; ++f)
        normals.I({3, 0, 0, 0});
    mesh.C(normals);
    Node uv = Make("MeshTextureCoords");
    uv.I({rings * 4});
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t k = 0; k < 4; ++k)
            uv.F({float(k) / 4, float(r) / float(segments)});
    mesh.C(uv);
    Node list = Make("MeshMaterialList");
    // One material and a list of a single face index, although the mesh has 16 faces with the
    // default arguments.
    list.I({1}).I({1}).I({0});
    list.C(EffectMaterial(1.0f, "textures\\skin.png"));
    mesh.C(list);
    mesh.C(Make("XSkinMeshHeader").I({2, 6, rings}));
    // Ring 0 follows Bone0; every later ring r is shared half and half by
    // bones r - 1 and r.
    for (uint32_t b = 0; b < rings; ++b) {
        std::vector<uint32_t> vertices;
        std::vector<float> w;
        for (uint32_t k = 0; k < 4; ++k) {
            vertices.push_back(b * 4 + k);
            w.push_back(b == 0 ? 1.0f : 0.5f);
        }
        // The last bone has no ring above it. With three rings, Bone0 holds ring 0 fully and ring
        // 1 by half, Bone1 halves of rings 1 and 2, and Bone2 half of ring 2, so the weights of
        // each vertex add up to 1.
        if (b + 1 < rings)
            for (uint32_t k = 0; k < 4; ++k) {
                vertices.push_back((b + 1) * 4 + k);
                w.push_back(0.5f);
            }
        Node weights = Make("SkinWeights");
        weights.S("Bone" + std::to_string(b)).I({uint32_t(vertices.size())}).I(vertices).F(w);
        // Takes mesh space to bone space. Each bone after the first sits 1 above its parent, so
        // bone b rests at height b and the offset of -b cancels that.
        weights.F(Translation(0, -float(b), 0));
        mesh.C(weights);
    }
    Node root = Make("Frame", "Root");
    root.C(Make("FrameTransformMatrix").F(Identity()));
    root.C(mesh);
    Node* parent = &root;
    for (uint32_t b = 0; b < rings; ++b) {
        Node bone = Make("Frame", "Bone" + std::to_string(b));
        bone.C(Make("FrameTransformMatrix").F(Translation(0, b ? 1.0f : 0.0f, 0)));
        parent->C(bone);
        // C stored a copy, so the chain must go on from the copy inside the tree. The pointer
        // stays good because each later step appends only to the node it points at, never to a
        // list that holds that node.
        parent = &parent->items.back().child[0];
    }
    // One set: the last bone turns a quarter about y over `keys` keys; the
    // first bone moves by matrix keys.
    Node set = Make("AnimationSet", "Walk");
    Node turn = Make("Animation", "Turn");
    turn.R("Bone" + std::to_string(segments));
    Node rotation = Make("AnimationKey");
    // Key type 0 is rotation. There must be at least two keys, because the angle and the time are
    // both divided by keys - 1.
    rotation.I({0}).I({keys});
    for (uint32_t k = 0; k < keys; ++k) {
        const float angle = 1.5707964f * float(k) / float(keys - 1);
        // Times run from 0 to 100 and are rounded down: four keys fall at 0, 33, 66 and 100. The
        // quaternion is written with w first, from half the angle.
        rotation.I({k * 100 / (keys - 1)})
            .I({4})
            .F({std::cos(angle / 2), 0, std::sin(angle / 2), 0});
    }
    turn.C(rotation);
    Node position = Make("AnimationKey");
    // Two equal position keys hold the bone at the offset its frame has, so it turns in place.
    position.I({2}).I({2}).I({0}).I({3}).F({0, 1, 0}).I({100}).I({3}).F({0, 1, 0});
    turn.C(position);
    set.C(turn);
    Node lift = Make("Animation", "Lift");
    lift.R("Bone0");
    Node matrix = Make("AnimationKey");
    // Key type 4 carries whole matrices of 16 values; Bone0 rises by 2 between ticks 0 and 100,
    // which is one second at the tick rate written below.
    matrix.I({4})
        .I({2})
        .I({0})
        .I({16})
        .F(Translation(0, 0, 0))
        .I({100})
        .I({16})
        .F(Translation(0, 2, 0));
    lift.C(matrix);
    set.C(lift);
    return {Make("Header").I({1, 0, 1}), Make("AnimTicksPerSecond").I({100}), root, set};
}

// A flat grid of quadsX x quadsY quads (two triangles each) skinned to `bones`
// sibling bones in bands along x, each vertex shared by its two nearest bands,
// with normals, texture coordinates and one animation set turning every bone.
inline std::vector<Node> GridModel(uint32_t quadsX, uint32_t quadsY, uint32_t bones) {
    // The quad counts and bones must be at least 1: the texture coordinates divide by the former,
    // and bones - 1 is unsigned.
    const uint32_t columns = quadsX + 1, rows = quadsY + 1;
    Node mesh = Make("Mesh", "Grid");
    std::vector<float> positions, uv;
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x) {
            positions.insert(positions.end(), {float(x), 0, float(y)});
            uv.insert(uv.end(), {float(x) / float(quadsX), float(y) / float(quadsY)});
        }
    // Unlike the other models, all positions go into one long list, so a big grid needs one item
    // here instead of one per vertex.
    mesh.I({columns * rows}).F(positions);
    std::vector<uint32_t> faces;
    for (uint32_t y = 0; y < quadsY; ++y)
        for (uint32_t x = 0; x < quadsX; ++x) {
            // With quadsX = 4 there are 5 columns, so the quad at x = 1, y = 1 starts at a = 6 and
            // gives triangles 6, 11, 12 and 6, 12, 7.
            const uint32_t a = y * columns + x;
            faces.insert(faces.end(),
                         {3, a, a + columns, a + columns + 1, 3, a, a + columns + 1, a + 1});
        }
    mesh.I({quadsX * quadsY * 2}).I(faces);
    Node normals = Make("MeshNormals");
    std::vector<uint32_t> normalFaces;
    for (uint32_t f = 0; f < quadsX * quadsY * 2; ++f)
        normalFaces.insert(normalFaces.end(), {3, 0, 0, 0});
    normals.I({1}).F({0, 1, 0}).I({quadsX * quadsY * 2}).I(normalFaces);
    mesh.C(normals);
    mesh.C(Make("MeshTextureCoords").I({columns * rows}).F(uv));
    Node list = Make("MeshMaterialList");
    list.I({1}).I({1}).I({0});
    list.C(EffectMaterial(1.0f, "textures\\grid.png"));
    mesh.C(list);
    for (uint32_t b = 0; b < bones; ++b) {
        std::vector<uint32_t> vertices;
        std::vector<float> weights;
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < columns; ++x) {
                // The whole part picks the lower bone and the fraction is the upper bone's share.
                // With 5 columns and 2 bones, x = 1 gives 0.4, so Bone0 gets 0.6 and Bone1 0.4; x
                // = 3 gives 1.2, where both clamp to Bone1 and it gets the full weight. At x = 0
                // the upper bone is still listed, with weight 0.
                const float band = float(x) * float(bones) / float(columns);
                const uint32_t lower = std::min(uint32_t(band), bones - 1);
                const uint32_t upper = std::min(lower + 1, bones - 1);
                const float t = lower == upper ? 0.0f : band - float(lower);
                if (b == lower || b == upper) {
                    vertices.push_back(y * columns + x);
                    weights.push_back(lower == upper ? 1.0f : (b == lower ? 1.0f - t : t));
                }
            }
        Node w = Make("SkinWeights");
        w.S("Bone" + std::to_string(b)).I({uint32_t(vertices.size())}).I(vertices).F(weights);
        // The bones' own frames are identity as well, so the mesh keeps its shape at rest.
        w.F(Identity());
        mesh.C(w);
    }
    Node root = Make("Frame", "Root");
    root.C(Make("FrameTransformMatrix").F(Identity()));
    root.C(mesh);
    Node set = Make("AnimationSet", "Wave");
    for (uint32_t b = 0; b < bones; ++b) {
        root.C(Make("Frame", "Bone" + std::to_string(b))
                   .C(Make("FrameTransformMatrix").F(Identity())));
        Node a = Make("Animation");
        a.R("Bone" + std::to_string(b));
        Node key = Make("AnimationKey");
        // Two rotation keys, from no turn at tick 0 to a quarter turn about x at tick 4800. This
        // model writes no tick rate, which leaves the speed to the reader.
        key.I({0})
            .I({2})
            .I({0})
            .I({4})
            .F({1, 0, 0, 0})
            .I({4800})
            .I({4})
            .F({0.70710677f, 0.70710677f, 0, 0});
        a.C(key);
        set.C(a);
    }
    return {Make("Header").I({1, 0, 1}), root, set};
}

} // namespace XWriter
