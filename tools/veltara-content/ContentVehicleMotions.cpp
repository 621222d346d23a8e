// The armoured vehicles' motion lists and weapon frames.
#include "ContentVehicleMotions.h"
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

// Seconds of the kinds of motion; each attack outlasts its last shot (the
// Turtle's shell at 0.8 s, the Type 11's rockets at 1.8 s, the White Tiger's
// third burst at 0.8 s, the TOS volley's third rocket at 1.69 s, the
// Katyusha's fifth at 2.6 s, the artillery shell at 1.35 s, the Shershen's
// guns up to 1.2 s).
constexpr double Idle = 2.0, Move = 1.0, Die = 1.5;

const std::vector<AnimationLength> BattleTank = {
    {"A_Idle_1", Idle}, {"A_Die_1", Die}, {"A_Attack_Far_1", 0.5}, {"A_Move", Move}};
const std::vector<AnimationLength> HeavyTank = {{"A_Die_2", Die}, {"A_Die_1", Die},
                                                {"Spare", Idle},  {"A_Attack_Far_1", 0.5},
                                                {"A_Move", Move}, {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Shellback = {
    {"A_Die_1", Die}, {"A_Attack_Far_1", 1.2}, {"Spare", Idle},    {"Spare", Idle},
    {"A_Move", Move}, {"A_Idle_3", Idle},      {"A_Idle_2", Idle}, {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Skyguard = {
    {"A_Die_2", Die},   {"A_Die_1", Die}, {"A_Attack_Far_1", 2.2}, {"A_Turn_R", Move},
    {"A_Turn_L", Move}, {"A_Move", Move}, {"A_Idle_2", Idle},      {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Tiger = {
    {"A_Die_2", Die},        {"A_Die_1", Die},   {"A_Attack_Far_2", 1.0},
    {"A_Attack_Far_1", 1.0}, {"A_Turn_L", Move}, {"A_Turn_R", Move},
    {"A_Move", Move},        {"A_Idle_2", Idle}, {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Scorcher = {
    {"A_Die_2", Die},        {"A_Die_1", Die},   {"A_Attack_Far_2", 1.5},
    {"A_Attack_Far_1", 1.5}, {"A_Turn_R", Move}, {"A_Turn_L", Move},
    {"A_Move", Move},        {"A_Idle_2", Idle}, {"A_Idle_1", Idle}};
// The TOS and the artillery share one order.
std::vector<AnimationLength> Launcher(double attack) {
    return {{"Spare", Idle},  {"Spare", Idle},   {"A_Die_3", Die},
            {"A_Die_2", Die}, {"A_Die_1", Die},  {"A_Attack_Far_1", attack},
            {"A_Move", Move}, {"A_Idle_1", Idle}};
}
const std::vector<AnimationLength> RocketTruck = {
    {"Spare", Idle},    {"A_Die_3", Die},        {"A_Die_2", Die},
    {"A_Die_1", Die},   {"A_Attack_Far_1", 3.0}, {"A_Turn_R", Move},
    {"A_Turn_L", Move}, {"A_Move", Move},        {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Hornet = {
    {"A_Attack_Far_2", 1.5}, {"A_Die_1", Die},   {"A_Attack_Far_1", 1.5},
    {"A_Turn_R", Move},      {"A_Turn_L", Move}, {"A_Move", Move},
    {"A_Idle_3", Idle},      {"A_Idle_2", Idle}, {"A_Idle_1", Idle}};

// The turrets of both sides, in their table's order: the guns fire from
// 1/12 s every 0.3 s, the rocket leaves at 0.25 s.
const std::vector<AnimationLength> Turret = {
    {"A_Appear", 1.5},       {"A_Idle_1", Idle},      {"A_Idle_2", Idle}, {"A_Idle_3", Idle},
    {"A_Attack_Far_1", 1.0}, {"A_Attack_Far_2", 0.8}, {"A_Die_1", Die}};

} // namespace

std::vector<AnimationLength> VehicleMotions(const std::string& character) {
    if (character == "rus_battletank")
        return BattleTank;
    if (character == "rus_heavytank")
        return HeavyTank;
    if (character == "chi_shellback")
        return Shellback;
    if (character == "chi_skyguard")
        return Skyguard;
    if (character == "chi_tiger")
        return Tiger;
    if (character == "chi_scorcher")
        return Scorcher;
    if (character == "rus_volleytruck")
        return Launcher(2.0);
    if (character == "chi_mortar")
        return Launcher(1.8);
    if (character == "rus_rockettruck")
        return RocketTruck;
    if (character == "rus_hornet")
        return Hornet;
    if (character == "rus_bastion" || character == "chi_tower")
        return Turret;
    return {};
}

std::string VehicleWeaponFramesText(const std::string& character, double width, double height,
                                    double depth) {
    // The weapons sit on the roof's front, the pairs a quarter to each side.
    const double y = height, z = depth / 2, side = width / 4;
    if (character == "rus_battletank" || character == "rus_heavytank" ||
        character == "chi_shellback" || character == "chi_scorcher")
        return FrameText("dummy_cannon_prim", 0, y, z);
    if (character == "chi_skyguard" || character == "rus_volleytruck" || character == "chi_mortar")
        return FrameText("dummy_cannon_prim_L", -side, y, z) +
               FrameText("dummy_cannon_prim_R", side, y, z);
    if (character == "chi_tiger")
        return FrameText("dummy_cannon_sec_L", -side, y, z) +
               FrameText("dummy_cannon_sec_R", side, y, z);
    if (character == "rus_hornet")
        return FrameText("dummy_cannon_prim_L", -side, y, z) +
               FrameText("dummy_cannon_prim_R", side, y, z) +
               FrameText("dummy_cannon_sec_L", -side / 2, y, z) +
               FrameText("dummy_cannon_sec_R", side / 2, y, z);
    if (character == "rus_rockettruck") {
        std::string text;
        for (int k = 1; k <= 7; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "dummy_cannon_prim_%02d", k);
            text += FrameText(name, -side + (2 * side) * (k - 1) / 6, y, 0);
        }
        return text;
    }
    return "";
}

} // namespace VeltaraContent
