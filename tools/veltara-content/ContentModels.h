// The unit models of the data tree: one text .x file per character that the
// unit templates name, a shape of its kind in its side's colours with a top frame and four
// animation sets (idle, move, attack, death) of 0.5 to 2 seconds, so that every unit type has a
// model the game's .x reader loads.
#pragma once

#include <string>
#include <vector>

#include "ContentImages.h"

namespace VeltaraContent {

// The Name attributes of the Character elements of a template file's text,
// in file order.
std::vector<std::string> CharacterNames(const std::string& templateText);

// The names of the characters of the unit types whose template holds an
// element ("<Building>" for the buildings, "<FlyingHeightConst" for the
// fliers, "<Bunker>" for the bunkers), in file order.
std::vector<std::string> CharacterNamesWith(const std::string& templateText,
                                            const std::string& element);

// What a unit model looks like: a player tells the kinds apart by their shape.
enum class ModelKind { Infantry, Vehicle, Aircraft, Building };
ModelKind KindOf(bool building, bool vehicle, bool flyer);

// The side's colour of a character, from its name's prefix ("rus_", "chi_",
// any other neutral), each channel 0 to 1.
struct SideColour {
    double Red, Green, Blue;
};
SideColour SideColourOf(const std::string& name);
// The texture a character of that name wears ("unitbox_rus.dds", ...), and
// its picture: the side's colour, and the same paler for the second part;
// damaged, the variant a badly hurt unit wears ("unitbox_rus_d.dds").
std::string SideTextureName(const std::string& name);
Picture SideTexture(const SideColour& colour, bool damaged = false);

// The text .x file of a character: its kind's shape in its side's colours,
// its size following from the name. A building's model also has its
// damage-point frames, a vehicle's its turret and explosion-point frames.
std::string UnitModelText(const std::string& name, bool building = false, bool vehicle = false,
                          bool flyer = false, bool bunker = false);

// The animation sets of every unit model, named after the action slots the
// unit states play: name and length in seconds.
struct AnimationLength {
    const char* Name;
    double Seconds;
};
inline constexpr AnimationLength UnitAnimations[] = {
    {"A_Idle_1", 2.0}, {"A_Move", 1.0}, {"A_Attack_Far_1", 0.5}, {"A_Die_1", 1.5}};

} // namespace VeltaraContent
