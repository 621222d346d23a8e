// The folders of saves: a save is written into a folder aside and put in
// the place of the old one whole, a save that a kill left aside is put back,
// and a save whose level files cannot be read, or hold a value the loaders
// refuse, is refused before a load gives up the running level.
#pragma once

#include <string>

namespace BLSaveFolders {

// Puts the save written into fresh in the place of folder (neither with a
// trailing backslash); the old save goes only once the new one is in place.
// False leaves the old save.
bool PutInPlace(const std::string& fresh, const std::string& folder);
// Puts back the old save that a save killed between its two moves left
// aside, when folder is missing.
void Recover(const std::string& folder);
// Whether the save in folder (with its trailing backslash) can be loaded: its
// scene file with the match options, and the units and mission files it
// names, are there and read with their root elements, and every value that a
// loader checks with a fatal error passes that check (BL_SaveChecks.h). ""
// when it can, else what is wrong: the file, the element and the key.
// unitClassKnown, when given, is the loaders' check of a unit class name
// (BLAllUnits::IsTypeName), which this floor cannot reach.
using UnitClassCheck = bool (*)(const std::string& name);
std::string Check(const std::string& folder, UnitClassCheck unitClassKnown = nullptr);
// True when the save in folder cannot be loaded: logged ("Load game refused:
// ..."), told in a message box, and shown as "HUDTxtSaveDamaged" when the
// game interface exists. Called before a load gives up the running level.
bool RefuseDamaged(const std::string& folder, UnitClassCheck unitClassKnown = nullptr);

} // namespace BLSaveFolders
