// The unit models of the data tree: one text .x file per character that the
// unit templates name, a box with a top frame and four animation sets (idle,
// move, attack, death) of 0.5 to 2 seconds, so that every unit type has a
// model the game's .x reader loads.
#pragma once

#include <string>
#include <vector>

namespace VeltaraContent {

// The Name attributes of the Character elements of a template file's text,
// in file order.
std::vector<std::string> CharacterNames(const std::string& templateText);

// The text .x file of a character; its size follows from the name. A
// building's model also has its damage-point frames, a vehicle's its turret
// and explosion-point frames.
std::string UnitModelText(const std::string& name, bool building = false, bool vehicle = false);

// The animation sets of every unit model, named after the action slots the
// unit states play: name and length in seconds.
struct AnimationLength {
    const char* Name;
    double Seconds;
};
inline constexpr AnimationLength UnitAnimations[] = {
    {"A_Idle_1", 2.0}, {"A_Move", 1.0}, {"A_Attack_Far_1", 0.5}, {"A_Die_1", 1.5}};

} // namespace VeltaraContent
