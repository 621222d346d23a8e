// The base buildings' and turrets' frames and looping descriptors.
#include "ContentBaseFrames.h"
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

std::string BaseFramesText(const std::string& character, double width, double height,
                           double depth) {
    const double x = width / 4, z = depth / 4;
    if (character == "rus_powerplant" || character == "chi_generator")
        // Two chimneys steam, two poles spark, on the roof's corners.
        return FrameText("dummy_steam01", -x, height, -z) +
               FrameText("dummy_steam02", x, height, -z) +
               FrameText("dummy_lightning01", -x, height, z) +
               FrameText("dummy_lightning02", x, height, z);
    if (character == "rus_lab")
        return FrameText("dummy_lightning01", 0, height, 0);
    if (character == "rus_bastion" || character == "chi_tower")
        // The rocket on top, the guns either side, all facing forwards.
        return FrameText("dummy_rocket", 0, height * 1.1, depth / 2) +
               FrameText("dummy_cannon_L", -x, height * 0.9, depth / 2) +
               FrameText("dummy_cannon_R", x, height * 0.9, depth / 2);
    return "";
}

std::vector<EffectFile> BaseEffectFiles() {
    return {
        {"ParticleSystems/HotAirBig.xml",
         Bytes(LoopingDescriptor(BuildingSpread, "HotAirBig", "fx_smoke.dds", 1, -0.03, 90, 2, 0.8,
                                 140, -1.5, 3.0, 0.04))},
        {"ParticleSystems/LIGHTNING_01.xml",
         Bytes(LoopingDescriptor(BuildingSpread, "LIGHTNING_01", "fx_flash.dds", 0, 0, 6, 1, 0.5,
                                 255, -40, 2.0, 0.0))},
    };
}

} // namespace VeltaraContent
