// The pictures of the HUD's small controls: the autohide button's lit form
// (its plain form is the empty picture, so only the lit one is drawn) and the
// in-game menu's entry plate, plain and lit.
#pragma once

#include <vector>

#include "ContentInterface.h"

namespace VeltaraContent {

// The TGA pictures, written by the caller.
std::vector<InterfacePicture> HUDControlPictures();

} // namespace VeltaraContent
