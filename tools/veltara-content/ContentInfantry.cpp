/*
 * Draws two ground stains in memory and returns them as DDS files with their paths. InfantryFiles
 * calls BloodStain once per decal with its own lobe count and phase, then DDSFileOf encodes the
 * result. No state is kept between calls.
 */
#include "ContentInfantry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ContentFrames.h"
#include "ContentImages.h"

namespace VeltaraContent {

namespace {

// A dark red splash: a soft blot whose rim is pushed out by a few lobes,
// with darker drops around it. Lobes and phase tell the two stains apart.
Picture BloodStain(int lobes, double phase) {
    constexpr int Size = 64;
    Picture picture;
    picture.Width = picture.Height = Size;
    picture.Pixels.resize(std::size_t(Size) * Size * 4);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const double dx = (x + 0.5) / Size - 0.5, dy = (y + 0.5) / Size - 0.5;
            // Doubled so that 1 is the middle of an edge; corners reach about 1.39.
            const double d = std::hypot(dx, dy) * 2;
            const double angle = std::atan2(dy, dx);
            const double rim = 0.55 + 0.15 * std::sin(lobes * angle + phase) +
                               0.08 * std::sin(3 * lobes * angle - 2 * phase);
            // The rim fades over 0.125, four pixels: with rim 0.55 and d 0.5, alpha is 0.4 * 0.85
            // = 0.34.
            double alpha = std::clamp((rim - d) * 8, 0.0, 1.0) * 0.85;
            // Drops thrown past the rim.
            for (int k = 0; k < lobes; ++k) {
                const double a = phase + 2 * std::numbers::pi * (k + 0.5) / lobes;
                // Drops sit at 0.70 to 0.86 with radius 0.07, so none is cut off by the picture's
                // edge.
                const double r = 0.78 + 0.08 * std::sin(k * 1.7 + phase);
                const double drop = std::hypot(d * std::cos(angle) - r * std::cos(a),
                                               d * std::sin(angle) - r * std::sin(a));
                // The maximum keeps overlapping drops from adding up.
                alpha = std::max(alpha, std::clamp((0.07 - drop) * 20, 0.0, 1.0) * 0.8);
            }
            std::uint8_t* p = &picture.Pixels[(std::size_t(y) * Size + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(255 * (0.35 + 0.15 * (1 - d))));
            p[1] = 10;
            p[2] = 12;
            p[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
        }
    return picture;
}

} // namespace

std::vector<InfantryFile> InfantryFiles() {
    return {
        {"Textures/Decals/Blow_blood.dds", DDSFileOf(BloodStain(5, 0.3))},
        {"Textures/Decals/Blow_blood2.dds", DDSFileOf(BloodStain(7, 1.9))},
    };
}

} // namespace VeltaraContent
