// The base buildings' and turrets' frames and looping descriptors.
#include "ContentBaseFrames.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

std::string FrameText(const char* name, double x, double y, double z) {
    char text[192];
    std::snprintf(text, sizeof text,
                  "Frame %s {\nFrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,%g,%g,%g,1;\n}\n}\n",
                  name, x, y, z);
    return text;
}

// A descriptor whose emitter runs until the building removes it.
std::string LoopingDescriptor(const char* name, const char* texture, int style, double gravity,
                              int particleTime, int particles, double velocity, double alpha,
                              double alphaDelta, double scale, double scaleDelta) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "<FX>\n  <ParticleSystem Name=\"%s\" Texture=\"%s\" RenderStyle=\"%d\" "
                  "Movement=\"1\" Gravity=\"%g\" DragFactor=\"0.02\" PrtTimeLimit=\"%d\" "
                  "NumParticles=\"%d\" RandomVelocity=\"%g\" RandomDistance=\"20\" Delay=\"3\" "
                  "EmtTimeLimit=\"0\">\n    <AlphaFade AlphaInit=\"%g\" AlphaDelta=\"%g\"/>\n"
                  "    <Scale ScaleInit=\"%g\" ScaleDelta=\"%g\"/>\n  </ParticleSystem>\n</FX>\n",
                  name, texture, style, gravity, particleTime, particles, velocity, alpha,
                  alphaDelta, scale, scaleDelta);
    return text;
}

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
         Bytes(LoopingDescriptor("HotAirBig", "fx_smoke.dds", 1, -0.03, 90, 2, 0.8, 140, -1.5, 3.0,
                                 0.04))},
        {"ParticleSystems/LIGHTNING_01.xml",
         Bytes(LoopingDescriptor("LIGHTNING_01", "fx_flash.dds", 0, 0, 6, 1, 0.5, 255, -40, 2.0,
                                 0.0))},
    };
}

} // namespace VeltaraContent
