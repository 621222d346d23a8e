// The aircraft's and the cost walkers' motions, frames and descriptors.
#include "ContentAirCost.h"
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

constexpr double Idle = 2.0, Move = 1.0, Die = 1.5;

// Dragon: its table numbers die 0, attack 1, and flight 2.
const std::vector<AnimationLength> Wyrm = {
    {"A_Die_1", Die}, {"A_Attack_Far_1", 1.0}, {"A_Move", Move}};
// Helicopter: the gun's special motion runs past its last burst at 1.0 s.
const std::vector<AnimationLength> Rotor = {
    {"A_Die_1", Die},   {"A_Attack_Far_2", 1.0}, {"A_Attack_Far_1", 1.0}, {"Gun", 1.2},
    {"A_Turn_R", Move}, {"A_Turn_L", Move},      {"A_Move", Move}};
// Bombers: one flight motion for everything but dying.
const std::vector<AnimationLength> Bomber = {{"A_Move", Move}, {"A_Die_1", Die}};
const std::vector<AnimationLength> Skyship = {
    {"A_Idle_1", Idle}, {"A_Die_2", Die},   {"A_Die_1", Die},   {"Spare", Idle},
    {"Spare", Idle},    {"Spare", Idle},    {"Spare", Idle},    {"Spare", Idle},
    {"Spare", Idle},    {"A_Turn_R", Move}, {"A_Turn_L", Move}, {"A_Move", Move}};
// Walker: both attacks run 4 s, the guns firing from 1.5 s to 4.0 s; the first idle's second sound
// comes at 2.375 s.
const std::vector<AnimationLength> Strider = {
    {"A_Die_3", Die},  {"A_Die_2", Die},        {"A_Die_1", Die},   {"A_Attack_Far_2", 4.0},
    {"Spare", Idle},   {"A_Attack_Far_1", 4.0}, {"A_Idle_3", Idle}, {"A_Idle_2", Idle},
    {"A_Idle_1", 3.0}, {"A_Move", Move}};
// Great walker: the second volley at 2.2 s, a little before the end so the
// last frame of the motion is past it.
const std::vector<AnimationLength> Colossus = {
    {"A_Move", Move},   {"A_Turn_R", Move}, {"A_Turn_L", Move},       {"A_Idle_1", Idle},
    {"A_Idle_2", Idle}, {"A_Idle_3", Idle}, {"A_Attack_Far_1", 2.25}, {"A_Die_1", Die},
    {"A_Die_2", Die},   {"A_Die_3", Die}};

// A short puff at a muzzle.
std::string Puff(const char* name) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "<FX>\n  <ParticleSystem Name=\"%s\" Texture=\"fx_smoke.dds\" RenderStyle=\"1\" "
        "Movement=\"1\" Gravity=\"-0.02\" DragFactor=\"0.02\" PrtTimeLimit=\"50\" "
        "NumParticles=\"2\" RandomVelocity=\"1.0\" RandomDistance=\"10\" Delay=\"2\" "
        "EmtTimeLimit=\"10\">\n    <AlphaFade AlphaInit=\"180\" AlphaDelta=\"-3.5\"/>\n"
        "    <Scale ScaleInit=\"1.5\" ScaleDelta=\"0.04\"/>\n  </ParticleSystem>\n</FX>\n",
        name);
    return text;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

std::vector<AnimationLength> AirCostMotions(const std::string& character) {
    if (character == "chi_wyrm")
        return Wyrm;
    if (character == "rus_rotor")
        return Rotor;
    if (character == "rus_bomber" || character == "chi_raider")
        return Bomber;
    if (character == "chi_skyship")
        return Skyship;
    if (character == "rus_strider")
        return Strider;
    if (character == "chi_colossus")
        return Colossus;
    return {};
}

std::string AirCostFramesText(const std::string& character, double width, double height,
                              double depth) {
    const double side = width / 4, front = depth / 2, y = height / 2;
    const std::string guns = FrameText("dummy_cannon_prim_L", -side, y, front) +
                             FrameText("dummy_cannon_prim_R", side, y, front);
    // The vehicles' explosion points already hold "dummy_explode" for the
    // walkers that are vehicles; the fliers and the walker get their own.
    const std::string explode = FrameText("dummy_explode", 0, y, 0);
    const std::string smoke =
        FrameText("dummy_smoke_L", -side, y, -front) + FrameText("dummy_smoke_R", side, y, -front);
    if (character == "chi_wyrm" || character == "rus_bomber" || character == "chi_raider")
        return guns + explode + smoke;
    if (character == "rus_rotor" || character == "rus_strider")
        return guns + explode;
    if (character == "chi_colossus") {
        std::string text = FrameText("dummy_cannon_L", -side, height, front) +
                           FrameText("dummy_cannon_R", side, height, front);
        // One dust point under each foot.
        const double feet[4][2] = {
            {-side, -front / 2}, {side, -front / 2}, {side, front / 2}, {-side, front / 2}};
        for (int i = 0; i < 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "dummy_dust_%02d", i + 1);
            text += FrameText(name, feet[i][0], 0, feet[i][1]);
        }
        return text;
    }
    return "";
}

std::vector<EffectFile> AirCostEffectFiles() {
    return {
        {"ParticleSystems/SHOT_SMOKE.xml", Bytes(Puff("SHOT_SMOKE"))},
        {"ParticleSystems/BlueTorch.xml",
         Bytes(LoopingDescriptor(UnitSpread, "BlueTorch", "fx_flare.dds", 0, 0, 10, 1, 0.3, 255,
                                 -20, 1.4, -0.05))},
        {"ParticleSystems/Refraction_Trail.xml",
         Bytes(LoopingDescriptor(UnitSpread, "Refraction_Trail", "fx_flash.dds", 0, 0, 12, 1, 0.2,
                                 120, -9, 1.8, 0.05))},
        {"ParticleSystems/SMOKE_TRAIL.xml",
         Bytes(LoopingDescriptor(UnitSpread, "SMOKE_TRAIL", "fx_smoke.dds", 1, -0.01, 60, 1, 0.3,
                                 160, -2.5, 1.0, 0.03))},
        {"ParticleSystems/FLAME_SHOT_STRAIGHT.xml",
         Bytes(LoopingDescriptor(UnitSpread, "FLAME_SHOT_STRAIGHT", "fx_fire.dds", 0, -0.02, 24, 3,
                                 1.0, 255, -10, 1.5, 0.08))},
        {"ParticleSystems/DUST_DIRT_01.xml",
         Bytes(LoopingDescriptor(UnitSpread, "DUST_DIRT_01", "fx_dirt.dds", 1, -0.01, 60, 1, 1.0,
                                 150, -2.5, 2.0, 0.04))},
        {"ParticleSystems/PLASMA_SHOT.xml",
         Bytes(LoopingDescriptor(UnitSpread, "PLASMA_SHOT", "fx_flare.dds", 0, 0, 8, 2, 0.2, 255,
                                 -30, 3.0, -0.1))},
    };
}

} // namespace VeltaraContent
