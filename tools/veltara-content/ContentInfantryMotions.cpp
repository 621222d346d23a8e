// The infantry characters' motion lists and weapon frames.
#include "ContentInfantryMotions.h"
#include "ContentSnippets.h"

#include <cstdio>

namespace VeltaraContent {

namespace {

// Seconds of the kinds of motion; each attack outlasts its last shot (the
// rifleman's fourth tracer at 2.2 s, the sniper's shot at 4.9 s, the
// grenade leaving the hand at 1.4 s).
constexpr double Idle = 2.0, Move = 1.0, Die = 1.5;
// These leave a margin after the last shot: 2.5 against 2.2, 5.2 against 4.9 and 1.8 against 1.4.
// Keep it when changing a length, or the motion ends before its shot.
constexpr double RifleAttack = 2.5, SniperAttack = 5.2, Throw = 1.8;
// Cast also times the lancer's SelfDestruct.
constexpr double AutoAttack = 1.5, RocketAttack = 1.0, LaserAttack = 1.8, Cast = 1.5;

// In this list and those below the position is the motion's number, counted from 0: Throw is 0 and
// A_Move is 13. Sorting, inserting or removing an entry renumbers what follows, so the class's
// table has to change with it.
const std::vector<AnimationLength> Rifleman = {{"Throw", Throw},
                                               {"A_Die_3", Die},
                                               {"A_Die_2", Die},
                                               {"A_Die_1", Die},
                                               {"A_Attack_Far_2", RifleAttack},
                                               {"A_Attack_Far_1", RifleAttack},
                                               {"A_Idle_3", Idle},
                                               {"A_Idle_2", Idle},
                                               {"A_Idle_1", Idle},
                                               {"A_Attack_Sit_2", RifleAttack},
                                               {"A_Attack_Sit_1", RifleAttack},
                                               {"A_Idle_Sit_2", Idle},
                                               {"A_Idle_Sit_1", Idle},
                                               {"A_Move", Move}};
// Fourteen motions like the rifleman's, and the same order from number 4 on. Only the first four
// differ: the deaths come first here and SelfDestruct takes number 3.
const std::vector<AnimationLength> Lancer = {{"A_Die_3", Die},
                                             {"A_Die_2", Die},
                                             {"A_Die_1", Die},
                                             {"SelfDestruct", Cast},
                                             {"A_Attack_Far_2", AutoAttack},
                                             {"A_Attack_Far_1", AutoAttack},
                                             {"A_Idle_3", Idle},
                                             {"A_Idle_2", Idle},
                                             {"A_Idle_1", Idle},
                                             {"A_Attack_Sit_2", AutoAttack},
                                             {"A_Attack_Sit_1", AutoAttack},
                                             {"A_Idle_Sit_2", Idle},
                                             {"A_Idle_Sit_1", Idle},
                                             {"A_Move", Move}};
// A_Move stands at number 2, between the deaths, and not at the end as in most lists. There is one
// attack for each stance, eleven motions in all.
const std::vector<AnimationLength> Marksman = {{"A_Die_3", Die},
                                               {"A_Die_2", Die},
                                               {"A_Move", Move},
                                               {"A_Die_1", Die},
                                               {"A_Attack_Far_1", SniperAttack},
                                               {"A_Idle_3", Idle},
                                               {"A_Idle_2", Idle},
                                               {"A_Idle_1", Idle},
                                               {"A_Attack_Sit_1", SniperAttack},
                                               {"A_Idle_Sit_2", Idle},
                                               {"A_Idle_Sit_1", Idle}};
// Nine motions, with the sitting attack and idles ahead of the standing ones. Here the attack
// lasts only a second.
const std::vector<AnimationLength> Grenadier = {
    {"A_Die_2", Die},       {"A_Die_1", Die},       {"A_Attack_Sit_1", RocketAttack},
    {"A_Idle_Sit_2", Idle}, {"A_Idle_Sit_1", Idle}, {"A_Attack_Far_1", RocketAttack},
    {"A_Idle_2", Idle},     {"A_Idle_1", Idle},     {"A_Move", Move}};
// Spare fills number 3 with an idle's length. It has to stay even if nothing plays it, since
// without it A_Attack_Sit_2 and everything after would move down by one.
const std::vector<AnimationLength> Marshal = {{"Cast", Cast},
                                              {"A_Die_2", Die},
                                              {"A_Die_1", Die},
                                              {"Spare", Idle},
                                              {"A_Attack_Sit_2", LaserAttack},
                                              {"A_Attack_Sit_1", LaserAttack},
                                              {"A_Attack_Far_2", LaserAttack},
                                              {"A_Attack_Far_1", LaserAttack},
                                              {"A_Idle_Sit_2", Idle},
                                              {"A_Idle_Sit_1", Idle},
                                              {"A_Idle_3", Idle},
                                              {"A_Idle_2", Idle},
                                              {"A_Idle_1", Idle},
                                              {"A_Move", Move}};
// The longest list, sixteen motions. Spare holds number 3 as in Marshal, but Cast follows it at
// number 4 instead of opening the list. The two turns last as long as an idle, and the attacks use
// AutoAttack's 1.5 seconds, not RocketAttack's.
const std::vector<AnimationLength> RocketHero = {{"A_Die_3", Die},
                                                 {"A_Die_2", Die},
                                                 {"A_Die_1", Die},
                                                 {"Spare", Idle},
                                                 {"Cast", Cast},
                                                 {"A_Attack_Sit_2", AutoAttack},
                                                 {"A_Attack_Sit_1", AutoAttack},
                                                 {"A_Attack_Far_2", AutoAttack},
                                                 {"A_Attack_Far_1", AutoAttack},
                                                 {"A_Idle_Sit_2", Idle},
                                                 {"A_Idle_Sit_1", Idle},
                                                 {"A_Turn_R", Idle},
                                                 {"A_Turn_L", Idle},
                                                 {"A_Idle_2", Idle},
                                                 {"A_Idle_1", Idle},
                                                 {"A_Move", Move}};
// No attack motions, which fits InfantryFramesText giving the characters of this list no weapon
// frame.
const std::vector<AnimationLength> Townsman = {
    {"A_Die_3", Die},   {"A_Die_2", Die},       {"A_Die_1", Die},       {"A_Idle_2", Idle},
    {"A_Idle_1", Idle}, {"A_Idle_Sit_2", Idle}, {"A_Idle_Sit_1", Idle}, {"A_Move", Move}};
// From number 2 on the names follow Marksman's order exactly; the two second attacks are put in
// front, so each shared motion has a number two higher. A_Move is 4 here and 2 there.
const std::vector<AnimationLength> Villager = {{"A_Attack_Far_2", AutoAttack},
                                               {"A_Attack_Sit_2", AutoAttack},
                                               {"A_Die_3", Die},
                                               {"A_Die_2", Die},
                                               {"A_Move", Move},
                                               {"A_Die_1", Die},
                                               {"A_Attack_Far_1", AutoAttack},
                                               {"A_Idle_3", Idle},
                                               {"A_Idle_2", Idle},
                                               {"A_Idle_1", Idle},
                                               {"A_Attack_Sit_1", AutoAttack},
                                               {"A_Idle_Sit_2", Idle},
                                               {"A_Idle_Sit_1", Idle}};

} // namespace

// Names are matched exactly, case included. The caller receives a copy, so changing the result
// leaves the shared lists as they are. Where two characters share a list, an edit to it reaches
// both.
std::vector<AnimationLength> InfantryMotions(const std::string& character) {
    if (character == "rus_rifleman")
        return Rifleman;
    if (character == "chi_lancer")
        return Lancer;
    if (character == "rus_marksman")
        return Marksman;
    if (character == "chi_grenadier")
        return Grenadier;
    if (character == "chi_marshal" || character == "chi_echo")
        return Marshal;
    if (character == "rus_seraph" || character == "rus_warden")
        return RocketHero;
    if (character == "rus_townsman" || character == "rus_scholar")
        return Townsman;
    if (character == "chi_elder" || character == "chi_farmer")
        return Villager;
    // An unknown name is not an error. InfantryFramesText also relies on this empty result to
    // leave such characters without frames.
    return {};
}

std::string InfantryFramesText(const std::string& character, double width, double height,
                               double depth) {
    // Fetched only to learn whether the character is known here; the motions themselves are not
    // used. The two unarmed civilians do have a list, so they must be ruled out by name, while
    // chi_elder and chi_farmer have attacks and get a weapon frame.
    const std::vector<AnimationLength> motions = InfantryMotions(character);
    // The unarmed civilians carry nothing.
    if (motions.empty() || character == "rus_townsman" || character == "rus_scholar")
        return "";
    // The weapon at chest height in front, the left hand beside it.
    std::string text = FrameText("dummy_weapon", 0, height * 0.7, depth / 2);
    // With width 0.6 and height 1.8 the hand lies at -0.3 across and 1.08 up, a little below the
    // weapon's 1.26.
    if (character == "rus_rifleman")
        text += FrameText("Bip01_L_Hand", -width / 2, height * 0.6, 0);
    // The smoke starts on the opposite side from the weapon, -depth / 2 against depth / 2, and
    // higher up, at 0.8 of the height against 0.7.
    if (character == "chi_grenadier")
        text += FrameText("dummy_shot_smoke", 0, height * 0.8, -depth / 2);
    return text;
}

} // namespace VeltaraContent
