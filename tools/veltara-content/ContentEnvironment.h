// The battlefield's ground and sky in the data tree: the sky dome and horizon
// models, the sky, water, flare, terrain-layer, cloud and decal pictures, a
// small environment cube, and per level the height field, layer mask and
// shadow mask. Everything is computed from a few numbers, so a run always
// writes the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltaraContent {

// One file of the tree: its path below "Media" and its bytes.
struct EnvironmentFile {
    std::string Path;
    std::string Bytes;
};

// A picture of 0xAARRGGBB texels, row after row from the top.
struct Texels {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// A DDS file of one A8R8G8B8 level (six faces in the order +x, -x, +y, -y,
// +z, -z for a cube).
std::string DDSFile(const Texels& picture);
std::string DDSCubeFile(const std::vector<Texels>& faces);
// An uncompressed 32-bit TGA, top row first.
std::string TGAFile(const Texels& picture);

// The dome: a hemisphere of radius 100 around the origin, its texture
// wrapping once around; the horizon ring: an open cylinder of radius 100 and
// height 12 standing on y = 0.
std::string SkyDomeModelText();
std::string HorizonModelText();

// The level's height field (256 x 256: hills around a valley that holds the
// water, rising to the map's edges) as the terrain reads it (the red byte).
Texels LevelHeights(const std::string& level);

// Every file of the ground and sky for the given levels.
std::vector<EnvironmentFile> EnvironmentFiles(const std::vector<std::string>& levels);

} // namespace VeltaraContent
