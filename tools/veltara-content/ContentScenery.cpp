// The scenery models: text .x files written from a few numbers, and the ZKO
// house built as an engine mesh and saved through the engine's writer.
#include "ContentScenery.h"
#include "ContentSnippets.h"
#include "ContentTriggerMarker.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Meshes/ZK_Object.h"
#include "Rendering/Materials/ZK_Material.h"

namespace VeltaraContent {

namespace {

// A rotation key about z (degrees) as .x quaternion keys hold it (w, x, y, z).
std::string TurnKey(int tick, double degrees) {
    // A unit quaternion holds half the turn's angle, so degrees become radians and are halved in
    // one step: pi / 360 instead of pi / 180. For the tree's last fall key of 88 degrees, h is
    // about 0.768 and the key reads w = 0.719, z = 0.695. The 4 written before them is the count
    // of values in the key.
    const double h = degrees * 3.14159265358979 / 360.0;
    return std::to_string(tick) + ";\n4;\n" + Number(std::cos(h)) + ",0,0," + Number(std::sin(h)) +
           ";\n";
}

// Keys are pairs of seconds and degrees, in rising time. The set names the frame "Trunk" by
// reference, so it only fits a model that defines a frame of that name. Key type 0 marks rotation
// keys in the .x format.
std::string TurnSet(const char* name, const std::vector<std::pair<double, double>>& keys) {
    std::string t = "AnimationSet " + std::string(name) + " {\nAnimation {\n{ Trunk }\n";
    t += "AnimationKey {\n0;\n" + std::to_string(keys.size()) + ";\n";
    // Seconds become whole ticks and a fraction is cut off: the sway's middle key at 1.5 s lands
    // on tick 150.
    for (std::size_t i = 0; i < keys.size(); ++i)
        t += TurnKey(int(keys[i].first * TicksPerSecond), keys[i].second);
    return t + "}\n}\n}\n";
}

} // namespace

// The order of the two sets matters, as they are known by index: the sway has to stay first and
// the fall second.
std::string TreeModelText() {
    std::string t = "xof 0303txt 0032\n";
    t += "AnimTicksPerSecond {\n" + std::to_string(TicksPerSecond) + ";\n}\n";
    // The trunk frame turns about its foot: the sway and the fall.
    t += "Frame Tree {\n" + Identity() + "Frame Trunk {\n" + Identity();
    t += BoxMesh("Bark", -25, 0, -25, 25, 320, 25, 0.45, 0.3, 0.15);
    // The crown is nested inside the trunk's frame, so it follows the trunk's turn without keys of
    // its own.
    t += "Frame Crown {\n" + Identity();
    t += BoxMesh("Leaves", -140, 220, -140, 140, 620, 140, 0.2, 0.55, 0.15);
    t += "}\n}\n}\n";
    const double sway = TreeSwaySeconds;
    // The first and last keys are both -2 degrees, so the looped set has no jump where it starts
    // again.
    t += TurnSet("Sway", {{0, -2}, {sway / 2, 2}, {sway, -2}});
    // The fall covers 70 degrees in the first 70 percent of its time and the last 18 in the rest,
    // ending 2 degrees short of lying flat.
    t += TurnSet("Fall", {{0, 0}, {TreeFallSeconds * 0.7, 70}, {TreeFallSeconds, 88}});
    return t;
}

// The post tops at 240 fix the walking height: 240 - 220 = 20, which is the deck's upper face.
// Raising the posts or adding anything taller would move the walkable level off the deck.
std::string BridgeModelText() {
    // Units walk 220 below the model's top: the deck's surface at 20 above the
    // foot, with gate posts rising to 240 at both ends and piers below.
    std::string t = "xof 0303txt 0032\n";
    t += "Frame Bridge {\n" + Identity();
    t += BoxMesh("Deck", -900, -20, -180, 900, 20, 180, 0.5, 0.4, 0.3);
    t += "Frame Posts {\n" + Identity();
    t += BoxMesh("WestPost", -900, 20, -180, -840, 240, 180, 0.4, 0.32, 0.24);
    t += "}\nFrame EastGate {\n" + Identity();
    t += BoxMesh("EastPost", 840, 20, -180, 900, 240, 180, 0.4, 0.32, 0.24);
    // The piers' top at -20 meets the underside of the deck. The leading brace closes the gate
    // before it, so posts, gate and piers are siblings below the bridge frame.
    t += "}\nFrame Piers {\n" + Identity();
    t += BoxMesh("Pier", -300, -320, -120, 300, -20, 120, 0.4, 0.4, 0.42);
    t += "}\n}\n";
    return t;
}

// Takes over the object: it is deleted on every path, so a caller must not touch it afterwards.
// The name becomes part of a file name and so must not hold a slash.
std::string ZkoBytesOf(Zelkor::ZKObject* object, const char* name) {
    using namespace Zelkor;
    object->InitializeFaceNormals();
    object->InitializeVertexNormals();
    object->CalculateBoundingBox();
    std::string path = std::string("/tmp/veltara-") + name + "-XXXXXX";
    // mkstemp replaces the six X in place, which is why it gets the string's own writable buffer.
    // Only the unique path is needed, so the descriptor is closed before the writer opens the file
    // by name.
    const int fd = mkstemp(path.data());
    std::string bytes;
    if (fd >= 0) {
        close(fd);
        if (ZK.SaveZKO(path.c_str(), object, 4) == 1) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Runs whether or not the writer succeeded, so that no scratch file stays behind.
        std::remove(path.c_str());
    }
    ZK.DeleteResource(object);
    return bytes;
}

// Needs a running engine, since the object and both materials are engine resources.
std::string HouseModelBytes() {
    using namespace Zelkor;
    auto* object = static_cast<ZKObject*>(ZK.CreateResource("house01", ZK_RESOURCE_OBJECT));
    auto* walls = static_cast<ZKMaterial*>(ZK.CreateResource("house_walls", ZK_RESOURCE_MATERIAL));
    auto* roof = static_cast<ZKMaterial*>(ZK.CreateResource("house_roof", ZK_RESOURCE_MATERIAL));
    if (!object || !walls || !roof)
        return {};
    for (auto [material, r, g, b] :
         {std::tuple{walls, 200, 180, 140}, std::tuple{roof, 150, 50, 40}}) {
        material->RenderStyle = ZK.DefaultRenderStyle;
        material->SetColor(r, g, b);
        material->SetAlpha(255);
        material->NumStages = 1;
        material->SetRenderMethod(5); // Gouraud-shaded colour
    }
    // Walls 400 x 300 x 300, a ridge roof 200 high along x.
    const std::vector<D3DXVECTOR3> positions = {
        {-200, 0, -150},  {200, 0, -150},  {200, 0, 150},    {-200, 0, 150}, {-200, 300, -150},
        {200, 300, -150}, {200, 300, 150}, {-200, 300, 150}, {-200, 500, 0}, {200, 500, 0}};
    // Three corners a face: 8 wall triangles, then 6 for the roof, of which 4 form the slopes and
    // 2 the gables. The house has no floor. The material list below follows this order, faces 0 to
    // 7 walls and 8 to 13 roof.
    const std::vector<int> corners = {0, 4, 5, 0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3,
                                      3, 7, 4, 3, 4, 0, // walls
                                      4, 8, 9, 4, 9, 5, 6, 9, 8, 6, 8, 7, 7, 8, 4, 5, 9, 6};
    std::vector<ZKMaterial*> materials(8, walls);
    materials.resize(14, roof);
    AddPlainSegment(object, "House", positions, corners, materials);
    // The faces point at the two materials, so the object is written and deleted before the
    // materials go.
    const std::string bytes = ZkoBytesOf(object, "house");
    ZK.DeleteResource(walls);
    ZK.DeleteResource(roof);
    return bytes;
}

// Each index in corners must lie within positions, and materials must hold at least one entry once
// there is a face. Corners beyond the last full three are ignored.
void AddPlainSegment(Zelkor::ZKObject* object, const char* name,
                     const std::vector<D3DXVECTOR3>& positions, const std::vector<int>& corners,
                     const std::vector<Zelkor::ZKMaterial*>& materials) {
    using namespace Zelkor;
    ZKSegment* segment = object->AddSegment(name);
    const int nv = int(positions.size()), nf = int(corners.size() / 3);
    segment->NumVertices = nv;
    segment->NumFaces = nf;
    // The segment's arrays come from the engine's allocator, not from new, because the segment
    // belongs to an engine object.
    segment->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX) * std::size_t(nv)));
    segment->VertexData =
        static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA) * std::size_t(nv)));
    segment->Faces = static_cast<ZK_FACE*>(ZK.malloc(sizeof(ZK_FACE) * std::size_t(nf)));
    for (int i = 0; i < nv; ++i) {
        ZK_VERTEX& v = segment->Vertices[i];
        v.x = positions[std::size_t(i)].x, v.y = positions[std::size_t(i)].y,
        v.z = positions[std::size_t(i)].z;
        // Vertex i and its data record share the same index in two parallel arrays.
        v.Data = &segment->VertexData[i];
    }
    for (int k = 0; k < nf; ++k) {
        ZK_FACE& f = segment->Faces[k];
        f.Material = f.Material2 =
            materials.size() > std::size_t(k) ? materials[std::size_t(k)] : materials.front();
        for (int c = 0; c < 3; ++c) {
            const int index = corners[std::size_t(k) * 3 + std::size_t(c)];
            f.Vertices[c] = &segment->Vertices[index];
            f.Indices[c] = index;
            // FLT_MAX is no real direction; ZkoBytesOf has the engine set up the normals before it
            // saves.
            f.NormalX[c] = f.NormalY[c] = f.NormalZ[c] = FLT_MAX;
            f.Colors[c] = 0xFFFFFF;
            f.u[c] = f.v[c] = 0;
        }
    }
}

// Builds each model anew on every call, so the engine must be running. A model the engine could
// not write keeps its entry, with empty bytes.
std::vector<EnvironmentFile> SceneryFiles() {
    return {{"ZKO/obj.trees/tree01.X", TreeModelText()},
            {"ZKO/obj.bridge/bridge01.X", BridgeModelText()},
            {"ZKO/obj.house/house01.zko", HouseModelBytes()},
            {"ZKO/Trigger/Trigger.zko", TriggerMarkerModelBytes()},
            {"ZKO/SpawnPoint/SpawnPoint.zko", SpawnPointMarkerModelBytes()}};
}

} // namespace VeltaraContent
