// The minimap's pictures, computed from a few numbers (see ContentMiniMap.h).
#include "ContentMiniMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VeltaraContent {

namespace {

// White with the given coverage (0..1) as alpha.
std::uint32_t White(float coverage) {
    const auto alpha = std::uint32_t(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
    return alpha << 24 | 0xFFFFFFu;
}

template <typename Shape> Texels Draw(int size, Shape shape) {
    Texels picture;
    picture.Width = picture.Height = size;
    picture.Pixels.resize(std::size_t(size) * std::size_t(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Texel centres, -1..1 across the picture.
            const float u = (float(x) + 0.5f) / float(size) * 2.0f - 1.0f;
            const float v = (float(y) + 0.5f) / float(size) * 2.0f - 1.0f;
            picture.Pixels[std::size_t(y) * std::size_t(size) + std::size_t(x)] =
                White(shape(u, v));
        }
    return picture;
}

// A ring of the given radius and half width, with a one-texel soft edge.
Texels Ring(int size, float radius, float halfWidth) {
    const float texel = 2.0f / float(size);
    return Draw(size, [=](float u, float v) {
        const float d = std::fabs(std::sqrt(u * u + v * v) - radius);
        return (halfWidth - d) / texel + 0.5f;
    });
}

// A four-pointed star: |u|^0.5 + |v|^0.5 below 1, a soft one-texel rim.
Texels Star(int size) {
    const float texel = 2.0f / float(size);
    return Draw(size, [=](float u, float v) {
        const float r = std::sqrt(std::fabs(u)) + std::sqrt(std::fabs(v));
        return (1.0f - r) / (2.0f * texel) + 0.5f;
    });
}

// A filled disc, soft at its rim.
Texels Disc(int size) {
    const float texel = 2.0f / float(size);
    return Draw(size,
                [=](float u, float v) { return (0.9f - std::sqrt(u * u + v * v)) / texel + 0.5f; });
}

} // namespace

Texels MiniMapAlphaMask() {
    constexpr int Size = 256;
    constexpr float Corner = 24.0f, Fade = 8.0f; // texels
    Texels mask;
    mask.Width = mask.Height = Size;
    mask.Pixels.resize(std::size_t(Size) * Size);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Distance inside the rounded square's edge, in texels.
            const float px = std::fabs(float(x) + 0.5f - Size / 2.0f);
            const float py = std::fabs(float(y) + 0.5f - Size / 2.0f);
            const float inner = Size / 2.0f - Corner;
            const float dx = std::max(px - inner, 0.0f), dy = std::max(py - inner, 0.0f);
            const float inside = Corner - std::sqrt(dx * dx + dy * dy);
            mask.Pixels[std::size_t(y) * Size + std::size_t(x)] = White(inside / Fade);
        }
    return mask;
}

std::vector<EnvironmentFile> MiniMapFiles() {
    const std::string folder = "Textures/Interface/HUD/Minimap/";
    return {
        {"Textures/MapAlphaMask.DDS", DDSFile(MiniMapAlphaMask())},
        {folder + "MiniMap_Marker.dds", DDSFile(Ring(64, 0.8f, 0.12f))},
        {folder + "Objectives_Marker.dds", DDSFile(Star(32))},
        {folder + "chrmarker.tga", TGAFile(Disc(16))},
    };
}

} // namespace VeltaraContent
