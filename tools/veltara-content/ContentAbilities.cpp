/*
 * Builds the ability models and textures in memory and returns them as pairs of path and bytes;
 * nothing is written to disk here. Shape functions fill a mesh that ModelText turns into .x text,
 * while Paint runs a colour function over each pixel and the picture becomes a DDS file.
 * AbilityFiles ties the two together: each model names its texture by a path that leaves out the
 * "Textures/" folder the texture is stored under, so both strings must change together.
 */
#include "ContentAbilities.h"
#include "ContentSnippets.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "ContentFrames.h"
#include "ContentImages.h"
#include "ContentMeshes.h"

namespace VeltaraContent {

namespace {

// Rounding leaves tiny values such as -1e-17 where a zero was meant.
std::string Tidy(double value) {
    return Number(std::abs(value) < 1e-9 ? 0.0 : value);
}

using Mesh = EffectMesh;

// Wraps the mesh in a single frame with an identity matrix, so vertices keep the coordinates they
// were built with. Tidy is handed over as the number formatter.
std::string ModelText(const std::string& name, const Mesh& mesh, const std::string& texture) {
    return "xof 0302txt 0032\nFrame " + name +
           " {\nFrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;;\n}\n" +
           EffectMeshText(name, mesh, texture, "AbilityMesh.fx", Tidy) + "}\n";
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The shield: a dome of radius and height 1000 the shield scales.
Mesh Dome() {
    Mesh mesh;
    const int rings = 8, segments = 24;
    // Both loops include their end, giving 9 rows of 25 vertices. The last column repeats the
    // first one's position with u = 1, so the texture closes without running backwards.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            // Theta runs from 0 at the top, where y is 1000, to a right angle at the base, where y
            // is 0.
            const double theta = 0.5 * Pi * r / rings, phi = 2 * Pi * s / segments;
            mesh.Add(1000 * std::sin(theta) * std::cos(phi), 1000 * std::cos(theta),
                     1000 * std::sin(theta) * std::sin(phi), double(s) / segments,
                     double(r) / rings);
        }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // A row is 25 vertices long, so b lies directly below a: ring 1, segment 2 gives a =
            // 27 and b = 52.
            const int a = r * (segments + 1) + s, b = a + segments + 1;
            mesh.Quad(a, a + 1, b + 1, b);
        }
    return mesh;
}

// A standing disc of the radius facing along z, its texture a round swirl.
Mesh Disc(double radius) {
    Mesh mesh;
    const int segments = 24;
    const int centre = mesh.Add(0, 0, 0, 0.5, 0.5);
    for (int s = 0; s <= segments; ++s) {
        // The v coordinate is flipped because texture rows run downwards: a quarter turn, at the
        // disc's top, gets (0.5, 0).
        const double phi = 2 * Pi * s / segments;
        mesh.Add(radius * std::cos(phi), radius * std::sin(phi), 0, 0.5 + 0.5 * std::cos(phi),
                 0.5 - 0.5 * std::sin(phi));
    }
    // A fan around the centre; the last triangle is 0, 24, 25, which is why the rim has 25
    // vertices.
    for (int s = 0; s < segments; ++s)
        mesh.Triangles.insert(mesh.Triangles.end(), {centre, centre + 1 + s, centre + 2 + s});
    return mesh;
}

// A streak 10 units long along z: two crossed quads of the width.
Mesh Streak(double width) {
    Mesh mesh;
    for (int i = 0; i < 2; ++i) {
        // The first quad lies flat along x and the second stands along y; u runs across the width
        // and v along the length.
        const double dx = i == 0 ? width / 2 : 0, dy = i == 0 ? 0 : width / 2;
        const int a = mesh.Add(-dx, -dy, 0, 0, 1), b = mesh.Add(dx, dy, 0, 1, 1);
        const int c = mesh.Add(dx, dy, 10, 1, 0), d = mesh.Add(-dx, -dy, 10, 0, 0);
        mesh.Quad(a, b, c, d);
    }
    return mesh;
}

// A muzzle flash: three crossed quads around the z axis, 20 long.
Mesh Flash() {
    Mesh mesh;
    for (int i = 0; i < 3; ++i) {
        // Each quad reaches 6 units to both sides of the axis, so turns of 0, 60 and 120 degrees
        // cover the full circle.
        const double angle = Pi * i / 3, x = 6 * std::cos(angle), y = 6 * std::sin(angle);
        const int a = mesh.Add(-x, -y, 0, 0, 1), b = mesh.Add(x, y, 0, 1, 1);
        const int c = mesh.Add(x, y, 20, 1, 0), d = mesh.Add(-x, -y, 20, 0, 0);
        mesh.Quad(a, b, c, d);
    }
    return mesh;
}

// Samples at pixel centres, so a size of 64 starts at u = 0.0078. Channels the function leaves
// alone stay 0, and results are clamped to 0..1 before scaling, so 0.5 becomes 128.
Picture Paint(int size, const std::function<void(double u, double v, double rgba[4])>& pixel) {
    Picture picture;
    picture.Width = picture.Height = size;
    picture.Pixels.resize(std::size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double rgba[4] = {0, 0, 0, 0};
            pixel((x + 0.5) / size, (y + 0.5) / size, rgba);
            for (int c = 0; c < 4; ++c)
                picture.Pixels[(std::size_t(y) * size + x) * 4 + c] = static_cast<std::uint8_t>(
                    std::lround(std::fmin(1.0, std::fmax(0.0, rgba[c])) * 255));
        }
    return picture;
}

// A round glow of the colour, fading out to the edge with the power.
Picture Glow(double r, double g, double b, double power) {
    return Paint(64, [=](double u, double v, double rgba[4]) {
        // The distance is 1 at the middle of each edge and about 1.41 in the corners; the clamp
        // below keeps the power's base from going negative there.
        const double d = std::hypot(u - 0.5, v - 0.5) * 2;
        rgba[0] = r;
        rgba[1] = g;
        rgba[2] = b;
        rgba[3] = std::pow(std::fmax(0.0, 1 - d), power);
    });
}

// A swirl: spiral arms of the colour inside a bright rim.
Picture Swirl(double r, double g, double b) {
    return Paint(64, [=](double u, double v, double rgba[4]) {
        const double dx = u - 0.5, dy = v - 0.5, d = std::hypot(dx, dy) * 2;
        // The whole factor 4 gives four arms and hides the jump of atan2 at half a turn; the
        // distance term twists them.
        const double arms = 0.5 + 0.5 * std::sin(4 * std::atan2(dy, dx) + 10 * d);
        // The rim peaks at 0.9 and is still about 0.24 at distance 1, where the alpha is cut to 0.
        const double rim = std::exp(-std::pow((d - 0.9) * 12, 2));
        rgba[0] = r + rim * (1 - r);
        rgba[1] = g + rim * (1 - g);
        rgba[2] = b + rim * (1 - b);
        rgba[3] = d > 1 ? 0 : std::fmin(1.0, 0.35 * arms * (1 - d) + rim);
    });
}

} // namespace

std::vector<AbilityFile> AbilityFiles() {
    std::vector<AbilityFile> files;
    auto add = [&](const std::string& path, std::vector<std::uint8_t> bytes) {
        files.push_back({path, std::move(bytes)});
    };
    // Six whole waves around u make the pattern meet at the dome's seam. Alpha rises from 0.2 at
    // the top to 0.6 at the base.
    add("Textures/FX/fx_shield.dds", DDSFileOf(Paint(64, [](double u, double v, double rgba[4]) {
            rgba[0] = 0.35;
            rgba[1] = 0.75;
            rgba[2] = 1.0;
            rgba[3] = 0.2 + 0.2 * std::pow(std::sin(u * 2 * Pi * 6) * std::sin(v * Pi * 4), 2) +
                      0.4 * v * v;
        })));
    add("Textures/FX/fx_portal.dds", DDSFileOf(Swirl(0.3, 0.8, 0.5)));
    add("Textures/FX/fx_timereturn.dds", DDSFileOf(Swirl(0.9, 0.7, 0.3)));
    add("Textures/FX/fx_fireshot.dds", DDSFileOf(Glow(1.0, 0.8, 0.4, 1.2)));
    // Only u matters, which runs across the streak: alpha falls to about 0.0001 at the sides, so
    // the quad's edges don't show.
    add("Textures/FX/fx_laser.dds", DDSFileOf(Paint(32, [](double u, double, double rgba[4]) {
            const double core = std::exp(-std::pow((u - 0.5) * 6, 2));
            rgba[0] = 1.0;
            rgba[1] = 0.3 + 0.7 * core;
            rgba[2] = 0.3 + 0.7 * core;
            rgba[3] = core;
        })));
    add("Textures/Decals/Portal_Light.dds", DDSFileOf(Glow(0.5, 1.0, 0.7, 1.5)));

    add("ZKO/FX/ProtectionShield.x",
        Bytes(ModelText("ProtectionShield", Dome(), "FX/fx_shield.dds")));
    // The portals scale their meshes with their ring: by the radius itself
    // (up to 700) and by 0.08 of it.
    add("ZKO/FX/Portal.x", Bytes(ModelText("Portal", Disc(1.0), "FX/fx_portal.dds")));
    add("ZKO/FX/TimeReturn.x", Bytes(ModelText("TimeReturn", Disc(10.0), "FX/fx_timereturn.dds")));
    add("ZKO/FX/FireShot.x", Bytes(ModelText("FireShot", Flash(), "FX/fx_fireshot.dds")));
    add("ZKO/FX/SniperShot.x", Bytes(ModelText("SniperShot", Streak(4.0), "FX/fx_fireshot.dds")));
    add("ZKO/FX/Laser.x", Bytes(ModelText("Laser", Streak(8.0), "FX/fx_laser.dds")));
    // The rally-point marker a selected building shows.
    add("ZKO/FX/SpawnPoint.x", Bytes(ModelText("SpawnPoint", Disc(60.0), "FX/fx_portal.dds")));
    return files;
}

} // namespace VeltaraContent
