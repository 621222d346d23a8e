// The ground and sky files: pictures from small formulas (gradients, value
// noise, rings), the two sky models as text .x files, and per level the
// terrain's height field and masks. Pictures and heights are symmetric under
// swapping x and z, so they read the same whichever axis a reader takes for
// rows.
#include "ContentEnvironment.h"
#include "ContentSnippets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VeltaraContent {

namespace {

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::uint32_t Pack(double r, double g, double b, double a = 1.0) {
    auto byte = [](double v) {
        return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Smooth value noise of one octave on a grid of `cells` per side, wrapping.
double Noise(double x, double y, int cells, std::uint32_t seed) {
    auto corner = [&](int i, int j) {
        std::uint32_t h = std::uint32_t((i % cells + cells) % cells) * 73856093u ^
                          std::uint32_t((j % cells + cells) % cells) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return double(h & 0xFFFF) / 65535.0;
    };
    const double fx = x * cells, fy = y * cells;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * sx;
    const double bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

double Fractal(double x, double y, std::uint32_t seed) {
    return 0.5 * Noise(x, y, 4, seed) + 0.3 * Noise(x, y, 8, seed + 1) +
           0.2 * Noise(x, y, 16, seed + 2);
}

template <typename F> Texels Paint(int width, int height, F colour) {
    Texels t;
    t.Width = width, t.Height = height;
    t.Pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.Pixels.push_back(colour((x + 0.5) / width, (y + 0.5) / height));
    return t;
}

// A ground layer: a base colour roughened by noise; its normal map from the
// same noise's slopes.
Texels Layer(double r, double g, double b, std::uint32_t seed) {
    return Paint(64, 64, [&](double u, double v) {
        const double n = 0.75 + 0.5 * (Fractal(u, v, seed) - 0.5);
        return Pack(r * n, g * n, b * n);
    });
}
Texels LayerNormal(std::uint32_t seed) {
    return Paint(64, 64, [&](double u, double v) {
        const double e = 1.0 / 64;
        const double dx = Fractal(u + e, v, seed) - Fractal(u - e, v, seed);
        const double dy = Fractal(u, v + e, seed) - Fractal(u, v - e, seed);
        const double nx = -dx * 4, ny = -dy * 4, nz = 1.0;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        return Pack(nx / length * 0.5 + 0.5, ny / length * 0.5 + 0.5, nz / length * 0.5 + 0.5);
    });
}

Texels Flat(std::uint32_t texel) {
    return Paint(4, 4, [&](double, double) { return texel; });
}

// The sky: deep blue at the top (v = 0) paling to haze at the rim, with soft
// clouds; it wraps around in u.
Texels SkyPicture() {
    return Paint(128, 64, [](double u, double v) {
        const double haze = v * v;
        const double cloud = std::clamp((Fractal(u, v * 0.5, 11) - 0.55) * 3.0, 0.0, 1.0) * (1 - v);
        const double r = 0.25 + 0.55 * haze, g = 0.45 + 0.4 * haze, b = 0.85 + 0.1 * haze;
        return Pack(r + (0.95 - r) * cloud, g + (0.95 - g) * cloud, b + (0.97 - b) * cloud);
    });
}

// A skyline: opaque below a noisy ridge line, clear above; v = 0 at the top.
Texels Skyline(double r, double g, double b, double height, std::uint32_t seed) {
    return Paint(128, 32, [&](double u, double v) {
        const double ridge = 1.0 - height * (0.55 + 0.45 * Fractal(u, 0.5, seed));
        const double a = v > ridge ? 1.0 : 0.0;
        const double shade = 0.7 + 0.3 * (1 - v);
        return Pack(r * shade, g * shade, b * shade, a);
    });
}

// Wave slopes in red and green around 0.5, tiling.
Texels Waves() {
    return Paint(64, 64, [](double u, double v) {
        const double a = std::sin(2 * Pi * (3 * u + v)) * 0.25 + (Noise(u, v, 8, 21) - 0.5) * 0.5;
        const double b = std::cos(2 * Pi * (u - 2 * v)) * 0.25 + (Noise(u, v, 8, 22) - 0.5) * 0.5;
        return Pack(0.5 + a * 0.5, 0.5 + b * 0.5, 1.0);
    });
}

// A ring: alpha peaks on a circle of radius 0.4, its slope in red and green.
Texels Ring(double radius, double width, double r, double g, double b) {
    return Paint(64, 64, [&](double u, double v) {
        const double dx = u - 0.5, dy = v - 0.5, d = std::sqrt(dx * dx + dy * dy);
        const double a = std::exp(-std::pow((d - radius) / width, 2));
        return Pack(r, g, b, a);
    });
}

Texels Flare(double r, double g, double b, double sharpness) {
    return Paint(32, 32, [&](double u, double v) {
        const double dx = u - 0.5, dy = v - 0.5, d = std::sqrt(dx * dx + dy * dy) * 2;
        const double a = std::pow(std::clamp(1 - d, 0.0, 1.0), sharpness);
        return Pack(r * a, g * a, b * a, a);
    });
}

// A crater: dark scorched centre fading out; a road: a band of gravel.
Texels Crater() {
    return Paint(64, 64, [](double u, double v) {
        const double dx = u - 0.5, dy = v - 0.5, d = std::sqrt(dx * dx + dy * dy) * 2;
        const double n = Fractal(u, v, 31);
        const double a = std::clamp((1 - d) * 1.6 + (n - 0.5), 0.0, 1.0);
        return Pack(0.12 + 0.1 * n, 0.1 + 0.08 * n, 0.08, a);
    });
}
Texels Road() {
    return Paint(64, 64, [](double u, double v) {
        const double n = Fractal(u, v, 41);
        const double a = std::clamp(1.0 - std::abs(u - 0.5) * 3.0 + (n - 0.5) * 0.4, 0.0, 1.0);
        return Pack(0.45 + 0.15 * n, 0.4 + 0.12 * n, 0.32, a);
    });
}

Texels CubeFace(int face) {
    // +y is sky, -y the ground's reflection, the sides a horizon gradient.
    return Paint(16, 16, [face](double, double v) {
        if (face == 2)
            return Pack(0.35, 0.55, 0.9);
        if (face == 3)
            return Pack(0.3, 0.28, 0.22);
        return Pack(0.35 + 0.4 * v, 0.55 + 0.25 * v, 0.9 - 0.2 * v);
    });
}

// A mesh with positions, texture coordinates and triangles, one material with
// its effect instance, in a frame of its own.
std::string ModelText(const std::string& name, const std::vector<double>& positions,
                      const std::vector<double>& uvs, const std::vector<int>& triangles,
                      const std::string& effect, const std::string& textureParam,
                      const std::string& texture) {
    const std::size_t vertices = positions.size() / 3, faces = triangles.size() / 3;
    std::string t = "xof 0302txt 0032\n";
    t += "Frame " + name + " {\nFrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;\n}\n";
    t += "Mesh " + name + "Mesh {\n" + std::to_string(vertices) + ";\n";
    for (std::size_t i = 0; i < vertices; ++i)
        t += FiveDigits(positions[3 * i]) + "," + FiveDigits(positions[3 * i + 1]) + "," +
             FiveDigits(positions[3 * i + 2]) + ";\n";
    t += std::to_string(faces) + ";\n";
    for (std::size_t i = 0; i < faces; ++i)
        t += "3," + std::to_string(triangles[3 * i]) + "," + std::to_string(triangles[3 * i + 1]) +
             "," + std::to_string(triangles[3 * i + 2]) + ";\n";
    t += "MeshTextureCoords {\n" + std::to_string(vertices) + ";\n";
    for (std::size_t i = 0; i < vertices; ++i)
        t += FiveDigits(uvs[2 * i]) + "," + FiveDigits(uvs[2 * i + 1]) + ";\n";
    t += "}\nMeshMaterialList {\n1;\n" + std::to_string(faces) + ";\n";
    for (std::size_t i = 0; i < faces; ++i)
        t += i + 1 < faces ? "0,\n" : "0;\n";
    t += "Material {\n1,1,1,1;\n8;\n1,1,1;\n0,0,0;\nEffectInstance {\n\"" + effect + "\";\n";
    t += "EffectParamString {\n\"" + textureParam + "\";\n\"" + texture + "\";\n}\n}\n}\n}\n}\n}\n";
    return t;
}

std::string ConvertBytes(const Texels& picture, std::string out) {
    for (std::uint32_t texel : picture.Pixels)
        Put32(out, texel); // B, G, R, A in the file
    return out;
}

void PutDDSHeader(std::string& out, int width, int height, bool cube) {
    out += "DDS ";
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000); // caps, height, width, pitch, pixel format
    Put32(out, std::uint32_t(height));
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(width) * 4);
    Put32(out, 0); // depth
    Put32(out, 1); // levels
    for (int i = 0; i < 11; ++i)
        Put32(out, 0);
    Put32(out, 32);   // pixel format size
    Put32(out, 0x41); // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, cube ? 0x1008 : 0x1000); // texture (complex for a cube)
    Put32(out, cube ? 0xFE00 : 0);      // cube map with all six faces
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
}

double Smooth(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Height bytes of a 256-cell level at cell (x, z); symmetric in x and z.
double HeightAt(double x, double z, std::uint32_t seed) {
    const double hills = 14 * (std::sin(x * 0.061) + std::sin(z * 0.061)) +
                         10 * std::sin((x + z) * 0.037) +
                         30 * (Fractal(x / 256, z / 256, seed) + Fractal(z / 256, x / 256, seed));
    const double edge = std::min({x, z, 255 - x, 255 - z});
    const double rim = 70 * (1 - Smooth(0, 24, edge));
    double h = 55 + hills + rim;
    // The valley around the middle holds the water (surface at 300 world
    // units, 25 height steps).
    const double d = std::hypot(x - 128, z - 128);
    h = 8 + (h - 8) * Smooth(18, 40, d);
    return std::clamp(h, 0.0, 255.0);
}

} // namespace

std::string DDSFile(const Texels& picture) {
    std::string out;
    PutDDSHeader(out, picture.Width, picture.Height, false);
    return ConvertBytes(picture, out);
}

std::string DDSCubeFile(const std::vector<Texels>& faces) {
    std::string out;
    PutDDSHeader(out, faces.empty() ? 0 : faces[0].Width, faces.empty() ? 0 : faces[0].Height,
                 true);
    for (const Texels& face : faces)
        out = ConvertBytes(face, out);
    return out;
}

std::string TGAFile(const Texels& picture) {
    std::string out(18, '\0');
    out[2] = 2; // uncompressed true colour
    out[12] = char(picture.Width & 0xFF), out[13] = char(picture.Width >> 8);
    out[14] = char(picture.Height & 0xFF), out[15] = char(picture.Height >> 8);
    out[16] = 32;
    out[17] = 0x08; // 8 alpha bits; rows from the bottom, as every reader expects
    for (int y = picture.Height - 1; y >= 0; --y)
        for (int x = 0; x < picture.Width; ++x)
            Put32(out,
                  picture.Pixels[std::size_t(y) * std::size_t(picture.Width) + std::size_t(x)]);
    return out;
}

std::string SkyDomeModelText() {
    constexpr int Around = 24, Up = 8;
    std::vector<double> positions, uvs;
    std::vector<int> triangles;
    for (int j = 0; j <= Up; ++j) {
        const double elevation = Pi / 2 * j / Up;
        for (int i = 0; i <= Around; ++i) {
            const double azimuth = 2 * Pi * i / Around;
            positions.insert(positions.end(), {100 * std::cos(elevation) * std::cos(azimuth),
                                               100 * std::sin(elevation),
                                               100 * std::cos(elevation) * std::sin(azimuth)});
            uvs.insert(uvs.end(), {double(i) / Around, 1.0 - double(j) / Up});
        }
    }
    for (int j = 0; j < Up; ++j)
        for (int i = 0; i < Around; ++i) {
            const int a = j * (Around + 1) + i, b = a + 1, c = a + Around + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    return ModelText("SkyDome", positions, uvs, triangles, "SkyDome.fx", "g_texSky", "Sky_Day.dds");
}

std::string HorizonModelText() {
    constexpr int Around = 32;
    std::vector<double> positions, uvs;
    std::vector<int> triangles;
    for (int i = 0; i <= Around; ++i) {
        const double azimuth = 2 * Pi * i / Around;
        const double x = 100 * std::cos(azimuth), z = 100 * std::sin(azimuth);
        positions.insert(positions.end(), {x, 12, z, x, 0, z});
        // The picture repeats four times around the ring.
        uvs.insert(uvs.end(), {4.0 * i / Around, 0.0, 4.0 * i / Around, 1.0});
    }
    for (int i = 0; i < Around; ++i) {
        const int top = 2 * i, bottom = top + 1, nextTop = top + 2, nextBottom = top + 3;
        triangles.insert(triangles.end(), {top, nextTop, bottom, bottom, nextTop, nextBottom});
    }
    return ModelText("Horizon", positions, uvs, triangles, "Horizon.fx", "g_texRing",
                     "Horizon_Hills.dds");
}

Texels LevelHeights(const std::string& level) {
    std::uint32_t seed = 5;
    for (unsigned char c : level)
        seed = seed * 31 + c;
    return Paint(256, 256, [seed](double u, double v) {
        const double h = std::round(HeightAt(u * 256 - 0.5, v * 256 - 0.5, seed)) / 255.0;
        return Pack(h, h, h, h);
    });
}

std::vector<EnvironmentFile> EnvironmentFiles(const std::vector<std::string>& levels) {
    std::vector<EnvironmentFile> files;
    auto dds = [&](const std::string& path, const Texels& t) {
        files.push_back({path, DDSFile(t)});
    };

    files.push_back({"ZKO/Sky_Dom/Sky_Dom_01.X", SkyDomeModelText()});
    files.push_back({"ZKO/Sky_Dom/Horizont.X", HorizonModelText()});
    dds("Textures/Sky_Day.dds", SkyPicture());
    dds("Textures/Horizon_Hills.dds", Skyline(0.42, 0.47, 0.5, 0.8, 51));
    dds("Textures/Horizon_Forest.dds", Skyline(0.2, 0.32, 0.18, 0.45, 52));
    dds("Textures/waves2.dds", Waves());
    dds("Textures/WaveRefraction.dds", Ring(0.38, 0.06, 0.5, 0.5, 1.0));
    const double flares[7][4] = {{1, 0.9, 0.7, 2}, {1, 1, 1, 4},       {0.6, 0.8, 1, 1.5},
                                 {1, 0.7, 0.5, 3}, {0.7, 1, 0.7, 2.5}, {0.8, 0.7, 1, 2},
                                 {1, 1, 0.8, 6}};
    for (int i = 0; i < 7; ++i)
        files.push_back({"Textures/Flares/flare" + std::to_string(i + 1) + ".tga",
                         TGAFile(Flare(flares[i][0], flares[i][1], flares[i][2], flares[i][3]))});
    dds("Textures/Terrain/white.dds", Flat(0xFFFFFFFFu));
    dds("Textures/Terrain/flat.dds", Flat(0xFF8080FFu));
    dds("Textures/Terrain/Grass.dds", Layer(0.3, 0.5, 0.18, 61));
    dds("Textures/Terrain/Grass_n.dds", LayerNormal(61));
    dds("Textures/Terrain/Rock.dds", Layer(0.5, 0.47, 0.44, 62));
    dds("Textures/Terrain/Rock_n.dds", LayerNormal(62));
    dds("Textures/Terrain/Sand.dds", Layer(0.76, 0.68, 0.48, 63));
    dds("Textures/Terrain/Sand_n.dds", LayerNormal(63));
    dds("Textures/Terrain/Dirt.dds", Layer(0.42, 0.32, 0.22, 64));
    dds("Textures/Terrain/Dirt_n.dds", LayerNormal(64));
    dds("Textures/Terrain/Clouds.dds", Paint(64, 64, [](double u, double v) {
            const double c = std::clamp((Fractal(u, v, 71) - 0.35) * 2.5, 0.0, 1.0);
            return Pack(c, c, c);
        }));
    std::vector<Texels> faces;
    for (int face = 0; face < 6; ++face)
        faces.push_back(CubeFace(face));
    files.push_back({"Textures/Terrain/Environment.dds", DDSCubeFile(faces)});
    dds("Textures/Decals/Crater.dds", Crater());
    dds("Textures/Decals/Road.dds", Road());
    dds("Textures/Decals/SquadRing.dds", Ring(0.45, 0.03, 0.3, 1.0, 0.3));

    for (const std::string& level : levels) {
        const std::string folder = "Levels/" + level + "/";
        const Texels heights = LevelHeights(level);
        files.push_back({folder + "height.tga", TGAFile(heights)});
        // The layer mask over the whole level: rock on the heights (red), sand
        // by the water (green), worn dirt round the two bases (blue); alpha
        // 255 is open to the sun. Rows and columns follow the height field.
        dds(folder + "LayerMask.dds", Paint(128, 128, [&](double u, double v) {
                const double h = double(
                    heights.Pixels[std::size_t(v * 256) * 256 + std::size_t(u * 256)] & 0xFF);
                const double x = u * 256, z = v * 256;
                const double rock = Smooth(95, 125, h);
                const double sand = 1 - Smooth(30, 48, std::hypot(x - 128, z - 128));
                const double bases = std::max(1 - Smooth(10, 22, std::hypot(x - 58, z - 58)),
                                              1 - Smooth(10, 22, std::hypot(x - 198, z - 198)));
                return Pack(rock, sand, bases, 1.0);
            }));
        dds(folder + "ShadowMapMask.dds", Flat(0xFFFFFFFFu));
    }
    return files;
}

} // namespace VeltaraContent
