// The support units' motion lists and weapon frames.
#include "ContentSupportUnits.h"
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

// Seconds of the kinds of motion. The Russian carrier's burst ends at 0.9 s,
// the Chinese one's at 1.6 s; a deploy takes a second either way.
constexpr double Idle = 2.0, Move = 1.0, Die = 1.5, Deploy = 1.0;

const std::vector<AnimationLength> RussianCarrier = {
    {"A_Die_1", Die}, {"A_Attack_Far_1", 1.2}, {"A_Move", Move}, {"A_Idle_1", Idle}};
const std::vector<AnimationLength> ChineseCarrier = {
    {"A_Die_2", Die},   {"A_Die_1", Die}, {"A_Attack_Far_1", 2.0}, {"A_Turn_R", Move},
    {"A_Turn_L", Move}, {"A_Move", Move}, {"A_Idle_2", Idle},      {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Medic = {
    {"A_Die_2", Die},       {"A_Die_1", Die},   {"A_Siege_Off", Deploy}, {"A_Idle_Sit_1", Idle},
    {"A_Siege_On", Deploy}, {"A_Turn_R", Move}, {"A_Turn_L", Move},      {"A_Move", Move},
    {"A_Idle_2", Idle},     {"A_Idle_1", Idle}, {"Spare", Idle}};
const std::vector<AnimationLength> Technician = {
    {"A_Die_2", Die},       {"A_Die_1", Die},   {"A_Siege_Off", Deploy}, {"A_Idle_Sit_1", Idle},
    {"A_Siege_On", Deploy}, {"A_Turn_R", Move}, {"A_Turn_L", Move},      {"A_Move", Move},
    {"A_Idle_3", Idle},     {"A_Idle_2", Idle}, {"A_Idle_1", Idle}};
const std::vector<AnimationLength> Mine = {
    {"A_Die_1", 0.5}, {"Spare", Idle}, {"A_Idle_1", Idle}, {"Spare", Idle}};

} // namespace

std::vector<AnimationLength> SupportUnitMotions(const std::string& character) {
    if (character == "rus_carrier")
        return RussianCarrier;
    if (character == "chi_carrier")
        return ChineseCarrier;
    if (character == "rus_ambulance" || character == "chi_healer")
        return Medic;
    if (character == "rus_repairtruck" || character == "chi_mender")
        return Technician;
    if (character == "rus_mine" || character == "chi_mine")
        return Mine;
    return {};
}

std::string SupportUnitFramesText(const std::string& character, double width, double height,
                                  double depth) {
    (void)width;
    // The gun sits on the roof's front; the shell frame just behind it.
    const double y = height, z = depth / 2;
    if (character == "rus_carrier")
        return FrameText("dummy_cannon_prim", 0, y, z) + FrameText("dummy_shell", 0, y, z / 2);
    if (character == "chi_carrier")
        return FrameText("dummy_cannon_prim", 0, y, z);
    return "";
}

} // namespace VeltaraContent
